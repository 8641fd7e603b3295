// Text between UTF-16 and the 8-bit code pages of stored files and fonts. The "ANSI" code page of
// the program is Windows-1252 on every system; fonts name their code pages by Windows number.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace qx {

constexpr int kAnsiCodePage = 1252;

// The iconv name of a Windows code page number, or null when we do not know the number.
const char* CodePageCharset(int codePage);

// Bytes of a code page to text. Unknown code pages are read as Windows-1252. Bytes a single-byte
// page leaves undefined become the character with the same number (as Windows reads 0x81 in
// 1252); a broken multi-byte sequence becomes U+FFFD for its first byte.
QString ConvertFromCodePage(int codePage, QByteArrayView bytes);
// Text to bytes of a code page; a character the page cannot hold becomes '?'. Unknown pages as above.
QByteArray ConvertToCodePage(int codePage, const QString& text);

inline QString AnsiToUnicode(QByteArrayView bytes)
{
    return ConvertFromCodePage(kAnsiCodePage, bytes);
}
inline QByteArray UnicodeToAnsi(const QString& text)
{
    return ConvertToCodePage(kAnsiCodePage, text);
}

// Wide text as files store it: UTF-16 little-endian code units, no byte-order mark.
QByteArray ToUtf16Le(const QString& text);
// The code units of UTF-16 little-endian bytes; an odd last byte is no unit.
QString FromUtf16Le(QByteArrayView bytes);

} // namespace qx
