// Outside programs as judges of written files: pdfinfo's fields of a PDF, xmllint's verdict.
#pragma once

#include <QMap>
#include <QString>

namespace qx::test {

// pdfinfo's "Key: value" lines (values trimmed); empty when pdfinfo refuses the file.
QMap<QString, QString> PdfInfo(const QString& path);
// Width and height of page 1 in points from pdfinfo's "Page size"; false when there is none.
bool PdfPageSize(const QString& path, double& width, double& height);
// xmllint --noout accepts the file.
bool XmlWellFormed(const QString& path);

} // namespace qx::test
