// White-space trimming in place and the code pages of font character sets.
#pragma once

#include "platform/Types.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace qx::util {

// White space is the C locale's: blank, tab, line feed, vertical tab, form feed, carriage return;
// no other character counts, in wide texts either.
bool IsCWhiteSpace(char16_t c);

// In place on NUL-terminated texts; null in, null out; each returns its argument.
// TrimLeft removes leading white space. TrimRight removes trailing white space but never the first
// character, so a text of blanks keeps one. RemoveWhiteSpace removes every white-space character.
char16_t* TrimLeftW(char16_t* text);
char* TrimLeftA(char* text);
char16_t* TrimRightW(char16_t* text);
char* TrimRightA(char* text);
char16_t* RemoveWhiteSpaceW(char16_t* text);
char* RemoveWhiteSpaceA(char* text);
// The same on strings held in memory.
QString& TrimLeftW(QString& text);
QString& TrimRightW(QString& text);
QString& RemoveWhiteSpaceW(QString& text);
QByteArray& TrimLeftA(QByteArray& text);
QByteArray& TrimRightA(QByteArray& text);
QByteArray& RemoveWhiteSpaceA(QByteArray& text);

// The Windows code page of a font character set; 0 (the ANSI code page) for the ANSI set and every
// set without a table entry.
int CharsetToCodePage(int charset);

// Text of a font converted with the code page of the font's character set (lfCharSet), as the
// binary markup files store it.
QString ConvertToWideForFont(int charset, QByteArrayView text);
QByteArray ConvertToNarrowForFont(int charset, QStringView text);
// The same for any font record with an lfCharSet field (LOGFONTW).
template <typename LogFont> QString ConvertToWideForFont(const LogFont& font, QByteArrayView text)
{
    return ConvertToWideForFont(static_cast<int>(font.lfCharSet), text);
}
template <typename LogFont> QByteArray ConvertToNarrowForFont(const LogFont& font, QStringView text)
{
    return ConvertToNarrowForFont(static_cast<int>(font.lfCharSet), text);
}

} // namespace qx::util
