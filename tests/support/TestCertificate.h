// A self-signed signing certificate with its key in a PKCS#12 file, made by openssl for a test.
#pragma once

#include <QString>

namespace qx::test {

// Writes "<folder>/<name>.p12" for the common name "Quorvex Test", protected by the password;
// its path, or empty when openssl is missing or failed.
QString MakeTestCertificate(const QString& folder, const QString& name, const QString& password);

} // namespace qx::test
