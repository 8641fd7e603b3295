// Outside programs as judges of written files: pdfinfo's fields of a PDF, xmllint's verdict.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <initializer_list>

namespace qx::test {

// pdfinfo's "Key: value" lines (values trimmed); empty when pdfinfo refuses the file.
QMap<QString, QString> PdfInfo(const QString& path);
// Width and height of page 1 in points from pdfinfo's "Page size"; false when there is none.
bool PdfPageSize(const QString& path, double& width, double& height);
// xmllint --noout accepts the file.
bool XmlWellFormed(const QString& path);

// Every named program is on the search path (tests that need them skip without).
bool HaveTools(std::initializer_list<const char*> tools);
// Runs a program to its end and answers its standard output; a failed run fails the test.
QByteArray RunTool(const QString& program, const QStringList& arguments);
// A file's bytes; empty when it cannot be read.
QByteArray FileContents(const QString& path);

} // namespace qx::test
