// The entry of the ZIP module: the archive library (and the cryptography library it brings)
// lives in a library of its own in the plug-in folder, loaded with the first DWF package, so
// that no start waits for them.
#pragma once

#include <QByteArray>

namespace qx::exporter {

// An archive being written to a file. Destroyed without Close, it leaves the file as it was.
class CZipWriter {
public:
    virtual ~CZipWriter() = default;
    // Adds an entry named `name` (UTF-8) holding `bytes`, deflated or stored; with a password
    // (UTF-8, not empty) the entry gets the traditional ZIP encryption. False when it cannot.
    virtual bool Add(const QByteArray& name, const QByteArray& bytes, bool compress,
                     const QByteArray& password) = 0;
    // Writes the archive; false when it could not be written.
    virtual bool Close() = 0;
};

// The module's one export: creates (or empties) the archive at the path (in the file system's
// encoding), a new writer the caller owns, null when it cannot be made.
constexpr char kZipModule[] = "qxzip.so";
constexpr char kOpenZipWriterExport[] = "qxOpenZipWriter";
using OpenZipWriterFn = CZipWriter* (*)(const QByteArray& path);

} // namespace qx::exporter
