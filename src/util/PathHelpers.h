// File-name and path helpers. Paths use '/' as their only separator; '\\' and ':' are ordinary
// file-name characters on this system. Paths compare case-sensitively, as the file system does.
#pragma once

#include "platform/Types.h"

#include <QByteArray>
#include <QString>
#include <string_view>

namespace qx::util {

// The file-name part: everything after the last '/', the whole path when there is none.
QString FindFileName(const QString& path);
std::string_view FindFileNameA(std::string_view path);

// The extension: the text after the last '.' of the file name (possibly empty, never null, for a
// name ending in '.'). A null QString when the file name holds no '.' but a folder precedes it, so
// a dot in a folder name never counts. A bare name without any '.' or '/' is returned whole, as
// callers that pass a lone extension ("plt") expect.
QString FindExtension(const QString& path);

// The path with the text from the last '.' of its file name on replaced by '.' and the extension;
// '.' and the extension appended when the file name has no '.'.
QString ReplaceExtension(const QString& path, const QString& extension);

// The folder part with its trailing '/'; empty when the path has no '/'.
QString GetFolderPart(const QString& path);

// folder + '/' + name; no second '/' when the folder ends with one; the name alone for an empty
// folder.
QString JoinPath(const QString& folder, const QString& name);

// Creates every folder along the path. 0 when the last (whole) path was created, -1 otherwise,
// also when it existed already.
int CreateFolderPath(const QString& path);

// The absolute, cleaned form of a path: two spellings of one file ("out/./a.pdf", "out/a.pdf")
// give one key. Links are not followed.
QString SamePathKey(const QString& path);

// TRUE when the whole text matches the pattern: '*' any run of characters (also none), '?' exactly
// one character, every other character itself, case-sensitively.
BOOL MatchWildcard(const QString& pattern, const QString& text);

// TRUE for texts beginning with "http://", "https://" or "ftp://" (ASCII letters in any case).
BOOL IsInternetUrl(const QString& text);

// The 8-bit form of a path that a library or a mail program can open: the file system's own
// encoding of the path. TRUE when that names an existing file or folder; out is empty and the
// result FALSE otherwise.
BOOL GetShortPathA(const QString& longPath, QByteArray& out);

} // namespace qx::util
