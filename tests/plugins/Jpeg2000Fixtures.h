// JPEG 2000 test files made by the outside encoder, and the outside decoder as the judge of
// pixels.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace qx::test {

// Runs an outside program to its end; true when it exited with 0.
inline bool ToolSucceeds(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// The same picture, compared as 32-bit colours.
inline bool SamePixels(const QImage& a, const QImage& b)
{
    return a.size() == b.size() &&
           a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

// A JP2 box: 32-bit length, type, body.
inline QByteArray Jp2Box(const char* type, const QByteArray& body)
{
    QByteArray box;
    const std::uint32_t length = std::uint32_t(8 + body.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        box.append(char((length >> shift) & 0xFF));
    box.append(type, 4);
    return box + body;
}

// A resolution box body naming the same dots per inch both ways, as 10,000 * dpi / 254 grid points
// per metre with exponent 2.
inline QByteArray ResolutionBody(int dpi)
{
    const std::uint16_t num = std::uint16_t(dpi * 100), den = 254;
    QByteArray b;
    for (int twice = 0; twice < 2; ++twice) {
        b.append(char(num >> 8)).append(char(num & 0xFF));
        b.append(char(den >> 8)).append(char(den & 0xFF));
    }
    b.append(char(0)).append(char(0));
    b[8] = 2;
    b[9] = 2;
    return b;
}

// The JP2 file with the given boxes appended inside its header box (lengths adjusted). Empty
// when the file has no header box.
inline QByteArray WithHeaderBoxes(const QByteArray& jp2, const QByteArray& boxes)
{
    for (qsizetype pos = 0; pos + 8 <= jp2.size();) {
        const auto u = [&](qsizetype at) { return std::uint32_t(std::uint8_t(jp2[at])); };
        const std::uint32_t length = (u(pos) << 24) | (u(pos + 1) << 16) | (u(pos + 2) << 8) | u(pos + 3);
        if (length < 8)
            return {};
        if (jp2.mid(pos + 4, 4) == "jp2h") {
            QByteArray out = jp2.left(pos) + Jp2Box("jp2h", jp2.mid(pos + 8, length - 8) + boxes);
            return out + jp2.mid(pos + length);
        }
        pos += length;
    }
    return {};
}

} // namespace qx::test
