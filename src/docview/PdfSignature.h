// Signing the open PDF with the sibling signer: the parameter file it reads and its run.
#pragma once

#include <QByteArray>
#include <QString>

class CGetSignatureData;

namespace qx::docview {

// The signer's parameter file: UTF-16LE with its byte-order mark, nine lines ended by CR LF
// (document, output, certificate file, password, reason, location, contact info, image file,
// placement). With the certificate taken from the store, the certificate file and password
// lines stay empty.
QByteArray SignatureParameters(const QString& document, const CGetSignatureData& data);

// Writes the parameters to a private file (prefix "qxp", mode 0600), runs the signer with that
// file as its one argument and waits at most timeoutMs; the file is removed in every case.
// Empty when the signer answered 0, else why it did not sign, for the user.
QString RunPdfSigner(const QString& signer, const QByteArray& parameters, int timeoutMs);

} // namespace qx::docview
