// The classes-root store: document types, their shell commands and the file extensions they own,
// kept as the registry's key tree (keys separated by '\\', a default value and named values per
// key) in an INI file in the profile folder. The association logic and the browser fallback work
// on it; the desktop's own file associations are not touched by it.
#pragma once

#include "platform/Types.h"

#include <QString>

namespace qx::util {

constexpr long ERROR_SUCCESS = 0;
constexpr long ERROR_FILE_NOT_FOUND = 2;

// The document type the program registers its extensions for.
inline constexpr char16_t kDocumentType[] = u"Quorvex.Document";

// The file of the store (in the profile folder).
QString ClassesRootFile();

// The key's default value (named value: a null or empty name) into out. ERROR_SUCCESS when the
// key exists, ERROR_FILE_NOT_FOUND otherwise; out is empty when the key exists but the value does
// not.
long ReadClassesRootValue(const QString& keyPath, const QString& valueName, QString& out);
long ReadClassesRootDefault(const QString& keyPath, QString& out);

// Sets the key's default value (valueName null or empty) or a named value, creating the key.
BOOL SetClassesRootValue(const QString& keyPath, const QString& value, const QString& valueName = QString());

// Registers an extension ("plt" or ".plt") for the program's document type, with the document
// type's icon and open, print and print-to commands when full is set. An extension that belongs
// to another document type keeps its owner; the call still succeeds.
BOOL RegisterFileAssociation(const QString& extension, BOOL full);

} // namespace qx::util
