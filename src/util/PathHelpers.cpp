/*
 * Splits, joins and compares paths as text, and touches the file system only to create folders and
 * to test that a path exists. The splitting routines search from the end for the last '/' or '.',
 * and lean on a failed search giving -1. Wildcard and URL tests work on the characters alone,
 * without regard to locale.
 */
#include "util/PathHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>

namespace qx::util {

QString FindFileName(const QString& path)
{
    // With no '/' the search gives -1, so the slice starts at 0 and returns the whole path.
    return path.sliced(path.lastIndexOf(u'/') + 1);
}

std::string_view FindFileNameA(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

QString ReplaceExtension(const QString& path, const QString& extension)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot before the last '/' belongs to a folder: "a.b/c" with "pdf" becomes "a.b/c.pdf", while
    // "x/a.plt" becomes "x/a.pdf". With neither character both are -1 and the extension is
    // appended.
    return (dot > slash ? path.left(dot) : path) + u'.' + extension;
}

QString FindExtension(const QString& path)
{
    // Whichever of '.' and '/' comes first from the end decides, so "a.b/c" stops at the '/' and
    // gives null.
    for (qsizetype i = path.size(); i-- > 0;) {
        if (path[i] == u'.') {
            // sliced() of the end gives a null string; an empty extension is not "no extension".
            QString ext = path.sliced(i + 1);
            return ext.isNull() ? QStringLiteral("") : ext;
        }
        if (path[i] == u'/')
            return QString();
    }
    return path.isNull() ? QStringLiteral("") : path;
}

QString GetFolderPart(const QString& path)
{
    return path.left(path.lastIndexOf(u'/') + 1);
}

QString JoinPath(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    if (folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

QString SamePathKey(const QString& path)
{
    // A relative path is completed with the current folder, so keys are comparable only while that
    // stays the same.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

int CreateFolderPath(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    // Each prefix ending before a '/' (a leading '/' gives none); failures there are expected for
    // folders that exist already.
    for (qsizetype i = 1; i + 2 <= encoded.size(); ++i) {
        if (encoded[i] == '/')
            ::mkdir(encoded.left(i).constData(), 0777);
    }
    return ::mkdir(encoded.constData(), 0777) == 0 ? 0 : -1;
}

BOOL MatchWildcard(const QString& pattern, const QString& text)
{
    // Greedy scan that remembers the last '*' and retries from one character further on a
    // mismatch: linear in practice and never recursive, whatever the pattern.
    qsizetype p = 0;
    qsizetype t = 0;
    qsizetype starP = -1;
    qsizetype starT = 0;
    while (t < text.size()) {
        // A '*' in the pattern is kept out of the literal comparison; otherwise a '*' in the text
        // would use it up as an ordinary character.
        if (p < pattern.size() && (pattern[p] == u'?' || (pattern[p] != u'*' && pattern[p] == text[t]))) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starT = t;
        } else if (starP >= 0) {
            // The last '*' takes one more character and the rest of the pattern starts afresh.
            // With "*.plt" and "a.b.plt", the first '.' matches, 'p' fails against 'b', and the
            // retries reach the second '.'.
            p = starP + 1;
            t = ++starT;
        } else {
            return FALSE;
        }
    }
    // Stars left over at the end of the text match nothing and do no harm.
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size() ? TRUE : FALSE;
}

BOOL IsInternetUrl(const QString& text)
{
    // Only the text is folded to lower case, so the prefixes must be given in lower case.
    const auto startsWithAscii = [&text](std::u16string_view prefix) {
        if (text.size() < static_cast<qsizetype>(prefix.size()))
            return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            char16_t c = text[static_cast<qsizetype>(i)].unicode();
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c - u'A' + u'a');
            if (c != prefix[i])
                return false;
        }
        return true;
    };
    return startsWithAscii(u"http://") || startsWithAscii(u"ftp://") || startsWithAscii(u"https://") ? TRUE
                                                                                                     : FALSE;
}

BOOL GetShortPathA(const QString& longPath, QByteArray& out)
{
    out.clear();
    if (longPath.isEmpty() || !QFileInfo::exists(longPath))
        return FALSE;
    out = QFile::encodeName(longPath);
    return TRUE;
}

} // namespace qx::util
