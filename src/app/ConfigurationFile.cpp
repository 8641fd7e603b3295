// The plot and convert configuration files of unattended runs: a header line and one keyword a
// line, each overwriting one or more settings for the rest of the run.

#include "app/Settings.h"
#include "platform/CodePage.h"
#include "platform/Format.h"
#include "util/TextFileLines.h"
#include "util/TextHelpers.h"

#include <QByteArray>
#include <QFile>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

namespace {

// Compared byte by byte with the first line, so upper and lower case matter here, unlike in the
// keywords.
constexpr char kPlotHeader[] = "[Quorvex Plot Configuration]";
constexpr char kConvertHeader[] = "[Quorvex Convert Configuration]";
// Lines are read through a buffer of this many bytes; a longer line comes in pieces of 127
// characters, each handled as a line of its own, as the files have always been read.
constexpr qint64 kLineBuffer = 128;
// The comma is among them, so a Token value ends at its first comma, while Rest and List values
// keep theirs.
constexpr std::string_view kSeparators = " \t=,";

// How a keyword takes its value.
enum class Take { Token, Rest, List };

// One keyword line taken apart. A keyword without anything after it has no value.
struct KeywordLine {
    // Both views point into the line just read and hold only until the next one is read, so a row
    // has to copy what it keeps.
    std::string_view token;
    std::string_view rest;
    bool hasToken = false;
    bool hasRest = false;
};

bool IsSeparator(char c)
{
    return kSeparators.find(c) != std::string_view::npos;
}

// Folds only the letters a to z, whatever the locale; other bytes have to be equal.
bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

// Only ON, YES and TRUE count; "1" does not.
bool IsTrueKeyword(std::string_view value)
{
    return EqualsNoCase(value, "ON") || EqualsNoCase(value, "YES") || EqualsNoCase(value, "TRUE");
}

// atoi: leading blanks, an optional sign and the leading digits; no digits give 0. Clamped.
int ToInt(std::string_view v)
{
    size_t i = 0;
    while (i < v.size() && (v[i] == ' ' || v[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < v.size() && (v[i] == '-' || v[i] == '+'))
        negative = v[i++] == '-';
    // n stops growing at 2147483648, so a long run of digits cannot overflow it. That is one more
    // than INT_MAX because INT_MIN needs it once the sign is applied: "-99999999999" gives
    // -2147483648, and "99999999999" is clamped to 2147483647.
    long long n = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i)
        n = std::min<long long>(n * 10 + (v[i] - '0'), static_cast<long long>(INT_MAX) + 1);
    n = negative ? -n : n;
    return static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX));
}

// The leading decimal number; no number gives 0. Always with '.' as decimal point.
double ToReal(std::string_view v)
{
    // The view is part of a longer line and has no terminating zero of its own, so the parser gets
    // a copy that ends where the value ends.
    return qx::CParseDouble(std::string(v).c_str());
}

QString ToText(std::string_view v)
{
    return qx::AnsiToUnicode(QByteArrayView(v.data(), qsizetype(v.size())));
}

// FACE,HEIGHT,STYLE. A missing height or style leaves that part as it was; no style resets what
// an earlier line set.
void ApplyFont(LOGFONTW& font, std::string_view rest)
{
    // "Arial,12,Bold" gives the parts "Arial", "12" and "Bold"; "Arial,,Italic" has an empty
    // second part, so the height stays.
    std::string_view parts[3];
    int count = 0;
    size_t start = 0;
    while (count < 3) {
        // Only the first two commas split. The third part runs to the end of the line, with any
        // commas in it.
        const size_t comma = count < 2 ? rest.find(',', start) : std::string_view::npos;
        parts[count++] = rest.substr(start, comma == std::string_view::npos ? rest.npos : comma - start);
        if (comma == std::string_view::npos)
            break;
        // After a trailing comma start equals the length of rest, which substr still accepts; the
        // part is then empty.
        start = comma + 1;
    }
    if (!parts[0].empty())
        font.SetFaceName(ToText(parts[0]));
    if (count > 1 && !parts[1].empty())
        font.lfHeight = ToInt(parts[1]);
    if (count > 2) {
        if (EqualsNoCase(parts[2], "Italic")) {
            font.lfItalic = 1;
        } else if (EqualsNoCase(parts[2], "Bold")) {
            font.lfWeight = 700;
        } else if (EqualsNoCase(parts[2], "Bold Italic")) {
            font.lfItalic = 1;
            font.lfWeight = 700;
        }
    }
}

// Takes quarter turns only. Any other angle is ignored, 0 included, so a later "ROTATION 0" does
// not undo an earlier 90.
void ApplyRotation(CSettings& s, int degrees)
{
    if (degrees == 90 || degrees == 180 || degrees == 270) {
        s.InitRotated = 1;
        s.InitRotation = degrees;
    }
}

// Ties a keyword to the form of value it takes and to the code that stores it. The lambdas capture
// nothing, which lets them convert to the plain function pointer; the settings reach them as an
// argument.
struct KeywordRow {
    const char* keyword;
    Take take;
    // Called with the value, or with an empty one and hasValue false when the line has none.
    void (*apply)(CSettings& s, std::string_view value, bool hasValue);
};

// For rows that do nothing when the value is missing. The body is a single macro argument, so a
// comma in it has to stand inside parentheses; braces do not protect it.
#define QX_ON_VALUE(body)                                                                                    \
    [](CSettings& s, std::string_view v, bool has) {                                                         \
        if (has) {                                                                                           \
            body;                                                                                            \
        }                                                                                                    \
    }

// The keywords must be in upper case, because SplitLine upper-cases what it reads and the
// comparison is exact. Lines are applied as they come, so a later one overrides an earlier one:
// WATERMARKFIXEDPOS and WATERMARKVPOS set WatermarkFixed to opposite values, and the last of them
// decides.
const KeywordRow kPlotKeywords[] = {
    {"SCALEPENTABLE", Take::Token, QX_ON_VALUE(s.ScalePenTable = IsTrueKeyword(v))},
    {"TEXTPENTABLE", Take::Token, QX_ON_VALUE(s.TextPenTable = IsTrueKeyword(v))},
    {"PENTABLE", Take::Token, QX_ON_VALUE(s.ConfigPenTableFile = ToText(v); s.UsePenTable = 1)},
    {"SCALE", Take::Token, QX_ON_VALUE(
         if (EqualsNoCase(v, "FIT")) { s.FitToPage = 1; } else {
             // The file gives a percentage: 50 is stored as 0.5. An explicit scale also ends an
             // earlier FIT, which would otherwise stay set beside it.
             s.PrintScale = ToReal(v) / 100.0;
             s.FitToPage = 0;
         })},
    {"CENTER", Take::Token, QX_ON_VALUE(s.CenterOnPage = IsTrueKeyword(v))},
    {"HEADER", Take::Rest, [](CSettings& s, std::string_view v, bool has) {
         // The line itself is the switch: "HEADER=Plan 7" stores the text and turns the header on,
         // while "HEADER" or "HEADER=" turns it off and keeps the text already set. FOOTER works
         // the same way.
         if (has)
             s.HeaderText = ToText(v);
         s.EnableHeader = has ? 1 : 0;
     }},
    {"FOOTER", Take::Rest, [](CSettings& s, std::string_view v, bool has) {
         if (has)
             s.FooterText = ToText(v);
         s.EnableFooter = has ? 1 : 0;
     }},
    {"HEADERPOS", Take::Token, QX_ON_VALUE(
         if (EqualsNoCase(v, "UL")) s.HeaderPosition = 0;
         else if (EqualsNoCase(v, "UM")) s.HeaderPosition = 1;
         else if (EqualsNoCase(v, "UR")) s.HeaderPosition = 2)},
    {"FOOTERPOS", Take::Token, QX_ON_VALUE(
         if (EqualsNoCase(v, "LL")) s.FooterPosition = 0;
         else if (EqualsNoCase(v, "LM")) s.FooterPosition = 1;
         else if (EqualsNoCase(v, "LR")) s.FooterPosition = 2)},
    {"MONOCHROME", Take::Token, QX_ON_VALUE(s.PrintMonochrome = IsTrueKeyword(v))},
    {"POSTER", Take::Token, QX_ON_VALUE(s.PosterMode = IsTrueKeyword(v))},
    {"FONT", Take::List, QX_ON_VALUE(ApplyFont(s.PrintFont, v))},
    {"COPIES", Take::Token, QX_ON_VALUE(s.PlotCopies = ToInt(v))},
    {"HORZOFFSET", Take::Token, QX_ON_VALUE(s.XOffset = ToReal(v))},
    {"VERTOFFSET", Take::Token, QX_ON_VALUE(s.YOffset = ToReal(v))},
    {"ROTATION", Take::Token, QX_ON_VALUE(ApplyRotation(s, ToInt(v)))},
    {"USEROINSTRUCTION", Take::Token, QX_ON_VALUE(s.UseRotateInstruction = IsTrueKeyword(v))},
    {"PORTNAME", Take::Rest, QX_ON_VALUE(s.PlotPortName = ToText(v))},
    {"DRIVERNAME", Take::Rest, QX_ON_VALUE(s.PlotDriverName = ToText(v))},
    {"PRINTERNAME", Take::Rest, QX_ON_VALUE(s.PlotPrinterName = ToText(v))},
    {"ORIENTATION", Take::Rest, QX_ON_VALUE(
         const int o = ToInt(v);
         if (o == 1 || o == 2) s.Orientation = o)},
    {"PAPERBIN", Take::Rest, QX_ON_VALUE(s.PrintPaperBin = ToText(v))},
    {"PAPERSIZE", Take::Rest, QX_ON_VALUE(
         const int code = ToInt(v);
         PAPERINFO info;
         if (code >= 1 && code <= 118) s.PaperSize = code;
         else if (CSettings::FindPaperSize(std::string(v).c_str(), info) && info.shortName)
             s.PrintPaperName = QString::fromLatin1(info.shortName))},
    {"WATERMARKTEXT", Take::Rest, [](CSettings& s, std::string_view v, bool has) {
         // As with HEADER, a line without text only turns the watermark off.
         if (has)
             s.WatermarkText = ToText(v);
         s.WatermarkEnable = has ? 1 : 0;
     }},
    {"WATERMARKCOLOR", Take::Rest, QX_ON_VALUE(s.WatermarkColor = CSettings::ParseHexColor(ToText(v)))},
    {"WATERMARKROTATION", Take::Rest, QX_ON_VALUE(s.WatermarkRotation = ToInt(v))},
    {"WATERMARKFIXEDPOS", Take::Rest, QX_ON_VALUE(
         // The file gives millimetres, the settings hold inches.
         s.WatermarkFixed = 1;
         const size_t comma = v.find(',');
         s.WatermarkLeft = ToReal(v.substr(0, comma)) / 25.4;
         if (comma != std::string_view::npos && comma + 1 < v.size())
             s.WatermarkBottom = ToReal(v.substr(comma + 1)) / 25.4)},
    {"WATERMARKVPOS", Take::Rest, QX_ON_VALUE(s.WatermarkVPos = ToInt(v); s.WatermarkFixed = 0)},
    {"WATERMARKORDER", Take::Rest, QX_ON_VALUE(s.WatermarkOrder = ToInt(v))},
    {"WATERMARKFONT", Take::List, QX_ON_VALUE(ApplyFont(s.WatermarkFont, v))},
};

// Some keywords are shared with the plot table but fill other settings: SCALE goes to ExportScale
// here and knows no FIT, and PAPERSIZE is kept as text. TIFFCOMPRESSION sets the colour and the
// mono value alike; ReadConvertConfiguration afterwards corrects the colour one alone.
// CUSTOMBACKCOLOR is read as a decimal number, not as the hexadecimal text that WATERMARKCOLOR
// takes.
const KeywordRow kConvertKeywords[] = {
    {"DWFCOMPRESSION", Take::Token, QX_ON_VALUE(s.DwfCompression = IsTrueKeyword(v))},
    {"SCALEPENTABLE", Take::Token, QX_ON_VALUE(s.ScalePenTable = IsTrueKeyword(v))},
    {"PENTABLE", Take::Token, QX_ON_VALUE(s.ConfigPenTableFile = ToText(v); s.UsePenTable = 1)},
    {"TEXTPENTABLE", Take::Token, QX_ON_VALUE(s.TextPenTable = IsTrueKeyword(v))},
    {"SCALINGTYPE", Take::Token, QX_ON_VALUE(s.ScalingType = ToInt(v))},
    {"PAPERINDEX", Take::Token, QX_ON_VALUE(s.PaperIndex = ToInt(v))},
    {"PAPERSIZE", Take::Token, QX_ON_VALUE(s.ConvertPaperName = ToText(v))},
    {"KEEPPAPERSIZE", Take::Token, QX_ON_VALUE(s.ConvertKeepPaperSize = IsTrueKeyword(v))},
    {"LANDSCAPE", Take::Token, QX_ON_VALUE(s.ConvertLandscape = IsTrueKeyword(v))},
    {"SCALE", Take::Token, QX_ON_VALUE(s.ExportScale = ToReal(v) / 100.0)},
    {"USERWIDTH", Take::Token, QX_ON_VALUE(s.UserWidth = ToReal(v))},
    {"USERHEIGHT", Take::Token, QX_ON_VALUE(s.UserHeight = ToReal(v))},
    {"MONOCHROME", Take::Token, QX_ON_VALUE(s.Monochrome = IsTrueKeyword(v))},
    {"METRIC", Take::Token, QX_ON_VALUE(s.Metric = IsTrueKeyword(v))},
    {"RASTERDPI", Take::Token, QX_ON_VALUE(s.RasterDpi = ToInt(v))},
    {"CREATEMULTIPAGE", Take::Token, QX_ON_VALUE(s.MultiPage = IsTrueKeyword(v))},
    {"CREATEMULTIFILE", Take::Token, QX_ON_VALUE(s.MultiFile = IsTrueKeyword(v))},
    {"LOGFILE", Take::Token, QX_ON_VALUE(s.ConversionLogEnabled = IsTrueKeyword(v))},
    {"LOGFILEUNIT", Take::Token, QX_ON_VALUE(s.LogUnits = ToInt(v))},
    {"PDFCOMPRESSION", Take::Token, QX_ON_VALUE(s.PdfCompression = IsTrueKeyword(v))},
    {"SVGCOMPRESSION", Take::Token, QX_ON_VALUE(s.SvgCompression = IsTrueKeyword(v))},
    {"RASTERBPP", Take::Token, QX_ON_VALUE(s.RasterBitsPerPixel = ToInt(v))},
    {"TIFFCOMPRESSION", Take::Token, QX_ON_VALUE(s.TiffColorCompression = s.TiffMonoCompression = ToInt(v))},
    {"ROTATION", Take::Token, QX_ON_VALUE(ApplyRotation(s, ToInt(v)))},
    {"USEBACKCOLOR", Take::Token, QX_ON_VALUE(s.UseActiveBackColor = IsTrueKeyword(v))},
    {"SETBACKCOLORINDEX", Take::Token, QX_ON_VALUE(s.BackColorIndex = ToInt(v))},
    {"CUSTOMBACKCOLOR", Take::Token, QX_ON_VALUE(s.CustomBackColor = static_cast<COLORREF>(ToInt(v)))},
    {"USEROINSTRUCTION", Take::Token, QX_ON_VALUE(s.UseRotateInstruction = IsTrueKeyword(v))},
    {"RASTERINVERT", Take::Token, QX_ON_VALUE(s.InvertRaster = IsTrueKeyword(v))},
};

#undef QX_ON_VALUE

// The keyword (upper-cased) and both value forms of a trimmed line; false when it holds none.
bool SplitLine(std::string_view line, std::string& keyword, KeywordLine& out)
{
    size_t p = 0;
    while (p < line.size() && IsSeparator(line[p]))
        ++p;
    // A blank line, or one made of separators only, has no keyword.
    if (p == line.size())
        return false;
    size_t end = p;
    while (end < line.size() && !IsSeparator(line[end]))
        ++end;
    keyword.assign(line.substr(p, end - p));
    for (char& c : keyword)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    // The rest begins after the one separator that ended the keyword.
    const size_t restStart = std::min(end + 1, line.size());
    // Further separators stay in rest, since free text may begin with them; only the token skips
    // them. "SCALE = 50" gives the rest "= 50" and the token "50".
    out.rest = line.substr(restStart);
    out.hasRest = !out.rest.empty();
    size_t q = restStart;
    while (q < line.size() && IsSeparator(line[q]))
        ++q;
    size_t tokenEnd = q;
    while (tokenEnd < line.size() && !IsSeparator(line[tokenEnd]))
        ++tokenEnd;
    out.token = line.substr(q, tokenEnd - q);
    // Rest can hold something while the token is empty, for instance when only separators follow
    // the keyword, so each form has its own flag.
    out.hasToken = !out.token.empty();
    return true;
}

// One line of the file as the line buffer gives it, trailing white space removed; false at the
// end of the file.
bool ReadLine(QFile& file, QByteArray& line)
{
    char buffer[kLineBuffer];
    // readLine keeps one byte of the buffer for a terminating zero, hence at most 127 characters a
    // call. The count includes the newline, so an empty line still gives 1 and is not taken for
    // the end of the file.
    const qint64 n = file.readLine(buffer, kLineBuffer);
    // A read error (-1) ends the file just as its real end does.
    if (n <= 0)
        return false;
    line = QByteArray(buffer, static_cast<qsizetype>(n));
    return true;
}

// Checks the header, then looks up each line's keyword in rows and lets the matching row change
// the settings. Up to the header check nothing has been changed, so FALSE leaves the settings as
// they were.
BOOL ReadConfiguration(CSettings& settings, const QString& path, const char* header,
                       std::span<const KeywordRow> rows)
{
    QFile file(path);
    if (!qx::util::OpenRegularFile(file))
        return FALSE;
    QByteArray line;
    if (!ReadLine(file, line))
        return FALSE;
    // Removes the line end as well, so files with LF and with CR LF both match the header.
    qx::util::TrimRightA(line);
    if (line != header)
        return FALSE;

    std::string keyword;
    while (ReadLine(file, line)) {
        // These marks count in the first column only. An indented ";SCALE 50" gets past this test,
        // but its keyword ";SCALE" matches no row.
        if (line.startsWith('[') || line.startsWith(';') || line.startsWith('#'))
            continue;
        qx::util::TrimRightA(line);
        KeywordLine parts;
        if (!SplitLine(std::string_view(line.constData(), size_t(line.size())), keyword, parts))
            continue;
        for (const KeywordRow& row : rows) {
            // The whole keyword has to match, so SCALE does not catch SCALEPENTABLE and the order
            // of the rows is free.
            if (keyword != row.keyword)
                continue;
            // Rest and List are handed over alike; a List row splits its value at the commas
            // itself.
            if (row.take == Take::Token)
                row.apply(settings, parts.token, parts.hasToken);
            else
                row.apply(settings, parts.rest, parts.hasRest);
            break;
        }
    }
    // Unknown keywords and values that cannot be used are passed over; TRUE says only that the
    // file was opened and its header matched.
    return TRUE;
}

} // namespace

BOOL CSettings::ReadPlotConfiguration(const QString& path)
{
    if (!ReadConfiguration(*this, path, kPlotHeader, kPlotKeywords))
        return FALSE;
    // Keeps the file's values to this run: with SaveOnExit off, StoreCommandLineSwitches also
    // returns without writing to the profile.
    SaveOnExit = 0;
    return TRUE;
}

// The colour depth and the TIFF compression may stand in the file in either order, so they are
// checked against each other only after all lines are applied. The check also covers values that
// were set before the file was read.
BOOL CSettings::ReadConvertConfiguration(const QString& path)
{
    if (!ReadConfiguration(*this, path, kConvertHeader, kConvertKeywords))
        return FALSE;
    // Colour TIFFs only take the compressions that keep every colour.
    if (RasterBitsPerPixel > 1 && TiffColorCompression != 1 && TiffColorCompression != 5 &&
        TiffColorCompression != 32773)
        TiffColorCompression = 1;
    SaveOnExit = 0;
    return TRUE;
}

COLORREF CSettings::ParseHexColor(const QString& value)
{
    // mid gives an empty string past the end, so a short value simply has fewer digits: "#FF"
    // yields "FF".
    const auto pair = [&](qsizetype from) { return value.mid(from, 2); };
    // Turns red, green, blue text into the COLORREF order, where red is the lowest byte: "#FF8000"
    // becomes "0080FF", that is 0x0080FF. The first character is skipped without being looked at.
    const QString hex = pair(5) + pair(3) + pair(1);
    // Reads the leading hexadecimal digits, as an unsigned conversion would.
    COLORREF color = 0;
    for (const QChar c : hex) {
        const char16_t u = c.unicode();
        int digit = -1;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        // Digits read so far are kept. As blue comes first in hex, a bad character there, as in
        // "#FF80G0", ends the loop at once and gives 0.
        if (digit < 0)
            break;
        // There are at most six digits, so the value stays within 24 bits.
        color = color * 16 + static_cast<COLORREF>(digit);
    }
    return color;
}
