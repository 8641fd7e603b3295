// printf-style formatting that never follows the user's locale: every number we write into a
// file, a log or a stored setting uses '.' as its decimal separator.
#pragma once

#include <QString>
#include <string>

namespace qx {

// The bytes printf would give in the "C" locale, whatever the process locale is.
std::string CFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The same as a QString (the bytes are ASCII for numeric formats; %s arguments are taken as UTF-8).
QString CFormatQ(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The text CFormat("%.<decimals>f", v) gives, appended to out: for writers that put millions of
// numbers into a file, without the format parsing and locale switch of the printf family. Width
// fields do not matter to them: "%4.2f" never pads, its shortest text has four characters.
void AppendFixed(std::string& out, double v, int decimals);
// The text CFormat("%lld", v) gives, appended to out.
void AppendInt(std::string& out, long long v);

// strtod in the "C" locale; *ok tells whether the whole text (after blanks) was a number.
double CParseDouble(const char* text, bool* ok = nullptr);

} // namespace qx
