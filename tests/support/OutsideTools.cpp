/*
 * Starts command line programs, waits for them and hands back what they print. Run reports trouble
 * as false, which PdfInfo turns into an empty map and XmlWellFormed into a plain no; RunTool
 * instead records a test failure itself.
 */
#include "support/OutsideTools.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace qx::test {

namespace {

bool Run(const QString& program, const QStringList& arguments, QByteArray& output)
{
    QProcess process;
    process.start(program, arguments);
    // waitForFinished is also false when the program could not be started, so a missing tool and
    // one that runs over 60 seconds end here alike.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return false;
    output = process.readAllStandardOutput();
    return process.exitCode() == 0;
}

} // namespace

QMap<QString, QString> PdfInfo(const QString& path)
{
    QMap<QString, QString> fields;
    QByteArray output;
    if (!Run(QStringLiteral("pdfinfo"), {path}, output))
        return fields;
    for (const QString& line : QString::fromUtf8(output).split(QLatin1Char('\n'))) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // Splits at the first colon, so a time such as 10:20:30 in the value stays whole. Lines
        // without a colon or without a key are skipped.
        if (colon > 0)
            fields.insert(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    }
    return fields;
}

bool PdfPageSize(const QString& path, double& width, double& height)
{
    // Anchored at the start only, so "595 x 842 pts (A4)" matches too. A missing field gives an
    // empty string, which does not match, and width and height then keep their old values.
    static const QRegularExpression size(QStringLiteral("^([0-9.]+) x ([0-9.]+) pts"));
    const QRegularExpressionMatch m = size.match(PdfInfo(path).value(QStringLiteral("Page size")));
    if (!m.hasMatch())
        return false;
    width = m.captured(1).toDouble();
    height = m.captured(2).toDouble();
    return true;
}

bool XmlWellFormed(const QString& path)
{
    QByteArray output;
    return Run(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path}, output);
}

bool HaveTools(std::initializer_list<const char*> tools)
{
    for (const char* t : tools)
        if (QStandardPaths::findExecutable(QString::fromLatin1(t)).isEmpty())
            return false;
    return true;
}

QByteArray RunTool(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return p.readAllStandardOutput();
}

QByteArray FileContents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace qx::test
