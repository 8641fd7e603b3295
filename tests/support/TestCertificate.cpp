/*
 * Runs openssl twice: once for a new key with a self-signed certificate valid for two days, once
 * to pack both into the PKCS#12 file.
 */
#include "support/TestCertificate.h"

#include "support/OutsideTools.h"

#include <QFile>

namespace qx::test {

QString MakeTestCertificate(const QString& folder, const QString& name, const QString& password)
{
    if (!HaveTools({"openssl"}))
        return {};
    const QString key = folder + u'/' + name + QStringLiteral(".key.pem");
    const QString cert = folder + u'/' + name + QStringLiteral(".cert.pem");
    const QString p12 = folder + u'/' + name + QStringLiteral(".p12");
    // -nodes leaves the key file unencrypted, so the second run can read it without asking for a
    // passphrase.
    RunTool(QStringLiteral("openssl"), {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                                        "-subj", "/CN=Quorvex Test", "-keyout", key, "-out", cert});
    RunTool(QStringLiteral("openssl"),
            {"pkcs12", "-export", "-inkey", key, "-in", cert, "-out", p12, "-passout", "pass:" + password});
    // The file's existence decides the answer, not the results of the runs.
    return QFile::exists(p12) ? p12 : QString();
}

} // namespace qx::test
