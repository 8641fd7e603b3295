#include "app/Settings.h"
#include "app/BackgroundColor.h"

#include "app/MachineFacts.h"
#include "app/ReplaceFile.h"
#include "app/TranslationStrings.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/ProfileStore.h"
#include "platform/Prompt.h"
#include "util/SystemHelpers.h"
#include "util/TextFileLines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

CSettings theSettings;

namespace {

constexpr std::array<std::int32_t, CSettings::kDefaultDrawingScaleCount> kDefaultScaleSeconds = {
    1,   2,   5,   10,  20,   25,   50,   75,   100,  150,   200,
    250, 400, 500, 750, 1000, 1250, 2000, 2500, 5000, 10000, 100000};

// The list file keeps the program's name with its own extension.
constexpr const char* kScaleListFileName = "Quorvex.oll";

// A decimal number the way atoi reads it (leading white space, a sign, digits up to the first
// other character, 0 without digits), kept inside the 32 bits a drawing scale holds instead of
// overflowing.
std::int32_t ScaleNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), std::int64_t{INT32_MAX} + 1);
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(negative ? -value : value, INT32_MIN, INT32_MAX));
}

} // namespace

CSettings::CSettings()
    : UserName(QStringLiteral("Unknown")), SerifFontName(QStringLiteral("Times New Roman")),
      DialogFontName(QStringLiteral("MS Sans Serif")), DefaultFontName(QStringLiteral("Arial")),
      UnitNameMm(QStringLiteral("mm")), UnitNameInch(QStringLiteral("in")),
      AreaUnitNameMm(QStringLiteral("mm\u00B2")), AreaUnitNameInch(QStringLiteral("sq.in")),
      DecimalSeparator(QStringLiteral(".")), LastExportFormatName(QStringLiteral("Adobe PDF")),
      HeaderText(QStringLiteral("&f")), FooterText(QStringLiteral("Page &p of &P")),
      WatermarkText(QStringLiteral("Uncontrolled Copy"))
{
    SetDefaultDrawingScales();
    PrintFont.lfHeight = 20;
    PrintFont.SetFaceName(DefaultFontName);
    WatermarkFont.lfHeight = -64;
    WatermarkFont.SetFaceName(DefaultFontName);
    ApplyMachineDefaults(qx::app::CurrentMachineFacts());
}

CSettings::~CSettings() = default;

void CSettings::ApplyMachineDefaults(const qx::app::MachineFacts& facts)
{
    Metric = facts.usMeasurement ? 0 : 1;
    DxfImportUnits = Metric == 1 ? 1 : 0;
    DecimalSeparator = QStringLiteral(".");
    if (!facts.decimalSeparator.isNull())
        DecimalSeparator = QString(facts.decimalSeparator);
    // Every version question answers as the newest system the program knows, so in effect only
    // the memory test is left: transparent rasters need room for their masks.
    IsNT = qx::util::IsWindowsNT();
    const bool modern = qx::util::IsWindows2000OrLater();
    MaxBitmapSize = modern ? 128 : 32;
    GUILook = qx::util::IsWindowsXPOrLater() ? 3 : 0;
    FilledZoomWindow = qx::util::IsWindowsXPOrLater();
    TransparentRaster = modern && facts.availableMemory > 268435456LL ? 1 : 0;
    TransparentRasterExport = TransparentRaster;
    // A quarter of the machine leaves room for the rest of the program and for other documents;
    // beyond 2 GiB a document gains nothing a page can show, while a file that expands (rows,
    // chords, archive entries) would only take longer to be refused.
    DocumentMemoryMB = static_cast<int>(qx::app::DefaultDocumentMemoryMB(facts.totalMemory, false));
    UserName = facts.userName.isEmpty() ? QStringLiteral("Unknown") : facts.userName;
}

void CSettings::SetDefaultDrawingScales()
{
    DrawingScales.fill(DRAWINGSCALE{});
    for (int i = 0; i < kDefaultDrawingScaleCount; ++i)
        DrawingScales[i] = DRAWINGSCALE{1, kDefaultScaleSeconds[i]};
    DrawingScaleCount = kDefaultDrawingScaleCount;
}

BOOL CSettings::LoadDrawingScales()
{
    // The list the user edits lives in the user's data folder (the drawing-scale dialog writes it
    // back to ScaleListPath); the copy installed with the program is only the first default.
    ScaleListPath = qx::UserDataFolder() + QLatin1Char('/') + QLatin1String(kScaleListFileName);
    QFile file(ScaleListPath);
    if (!qx::util::OpenRegularFile(file)) {
        file.setFileName(qx::ProgramFolder() + QLatin1Char('/') + QLatin1String(kScaleListFileName));
        if (!qx::util::OpenRegularFile(file))
            return FALSE;
    }
    DrawingScaleCount = 0;
    // Lines are read in pieces of at most 127 bytes, each piece counting as a line, so an
    // overlong line can never overrun the buffer.
    while (!file.atEnd() && DrawingScaleCount < kMaxDrawingScales) {
        char line[128] = {};
        // Nothing read before the end means the file cannot be read any further (an I/O error);
        // trying again would never finish.
        if (file.readLine(line, sizeof line) <= 0)
            break;
        DrawingScales[DrawingScaleCount++] = ParseDrawingScale(line);
    }
    return TRUE;
}

void CSettings::SortDrawingScales()
{
    const int count = std::clamp(DrawingScaleCount, 0, kMaxDrawingScales);
    std::sort(DrawingScales.begin(), DrawingScales.begin() + count,
              [](const DRAWINGSCALE& a, const DRAWINGSCALE& b) {
                  return a.first != b.first ? a.first < b.first : a.second < b.second;
              });
}

DRAWINGSCALE CSettings::ParseDrawingScale(std::string_view text)
{
    // C text: whatever follows a NUL byte is not part of it.
    text = text.substr(0, text.find('\0'));
    if (text.find(':') == std::string_view::npos)
        return DRAWINGSCALE{1, ScaleNumber(text)};
    // The first two tokens between colons; runs of colons are one separator and leading ones are
    // skipped. A token that is not there reads as 0.
    std::string_view tokens[2];
    std::size_t at = 0;
    for (std::string_view& token : tokens) {
        at = text.find_first_not_of(':', at);
        if (at == std::string_view::npos)
            break;
        const std::size_t end = std::min(text.find(':', at), text.size());
        token = text.substr(at, end - at);
        at = end;
    }
    return DRAWINGSCALE{ScaleNumber(tokens[0]), ScaleNumber(tokens[1])};
}

QByteArray CSettings::FormatDrawingScales() const
{
    // Windows text: CR LF after every line; a scale of first 1 is kept as its second number alone.
    QByteArray bytes;
    const int count = std::clamp(DrawingScaleCount, 0, kMaxDrawingScales);
    for (int i = 0; i < count; ++i) {
        const DRAWINGSCALE& s = DrawingScales[static_cast<std::size_t>(i)];
        if (s.first != 1)
            bytes += QByteArray::number(s.first) + " : ";
        bytes += QByteArray::number(s.second) + "\r\n";
    }
    return bytes;
}

BOOL CSettings::SaveDrawingScales() const
{
    if (ScaleListPath.isEmpty())
        return FALSE;
    // The user's data folder may not exist yet on a first run.
    QDir().mkpath(QFileInfo(ScaleListPath).absolutePath());
    return qx::app::ReplaceFileContents(ScaleListPath, FormatDrawingScales()) ? TRUE : FALSE;
}

void CSettings::ResetSaveSecurity()
{
    AllowPrinting = 1;
    AllowModifications = 1;
    AllowCopying = 1;
    SavePassword.clear();
}

const QString& CSettings::GetTranslatedString(int group, int id) const
{
    if (Translations)
        return Translations->GetString(group, id);
    static const QString empty;
    return empty;
}

COLORREF CSettings::GetBackgroundColor(int fileType) const
{
    return qx::app::BackgroundColorFor(fileType, BackColorIndex, CustomBackColor);
}

COLORREF qx::app::BackgroundColorFor(int fileType, int backColorIndex, COLORREF customBackColor)
{
    constexpr COLORREF white = 0xFFFFFF;
    // Only the vector formats (HPGL/2, DXF, CGM) have a background of their own; raster and
    // document pages are always drawn on paper white.
    if (fileType != 1 && fileType != 15 && fileType != 20)
        return white;
    switch (backColorIndex) {
    case 1:
        return 0x000000;
    case 2:
        return customBackColor;
    default:
        return white;
    }
}

// ---- export format table ---------------------------------------------------------------------

namespace {

struct ExportFormatRow {
    const char* name;
    const char* extension;
    bool multiPage;
    bool raster;
    bool rasterDocuments;
    const char* keyword;
    const char* keyword2;
};

// Format number n is row n - 1. The display names are also how the last used format is
// remembered ("lexpfs"), so they must never change.
constexpr std::array<ExportFormatRow, 19> kExportFormats = {{
    {"Adobe PDF", "pdf", true, false, true, "PDF", nullptr},
    {"Adobe PDF Raster", "pdf", true, true, true, "PDFRASTER", nullptr},
    {"Adobe Postscript", "ps", false, false, false, "PS", nullptr},
    {"AutoDesk DWF", "dwf", false, false, true, "DWF", nullptr},
    {"AutoDesk DXF", "dxf", false, false, false, "DXF", nullptr},
    {"CALS Group 4", "cal", false, true, true, "CAL", "CALS"},
    {"CGM Binary", "cgm", false, false, false, "CGM", nullptr},
    {"Gerber RS-274X", "gbr", false, false, false, "GERBER", "GBR"},
    {"HPGL/2", "plt", true, false, true, "PLT", "HPGL"},
    {"HP-RTL Raster", "plt", true, true, true, "HPRTL", nullptr},
    {"JPEG Raster", "jpg", false, true, true, "JPG", "JPEG"},
    {"JPEG-2000 Raster", "j2k", false, true, true, "JPEG2K", nullptr},
    {"Paintbrush PCX", "pcx", false, true, true, "PCX", nullptr},
    {"Portable Network Graphics", "png", false, true, true, "PNG", nullptr},
    {"Scalable Vector Graphics", "svg", false, false, false, "SVG", nullptr},
    {"TIFF Raster", "tif", true, true, true, "TIF", "TIFF"},
    {"Windows BMP", "bmp", false, true, true, "BMP", nullptr},
    {"Windows Enhanced Metafile", "emf", false, false, true, "EMF", nullptr},
    {"Windows Metafile", "wmf", false, false, true, "WMF", nullptr},
}};

constexpr int kSvgFormat = 15;

// Keywords and names are plain ASCII; a character outside ASCII can never match one (it would
// not survive the conversion to the 8-bit code page either), and folding stays ASCII-only so
// that no Unicode case rule makes two different words equal.
bool EqualsAsciiNoCase(QStringView text, const char* ascii)
{
    const std::size_t n = std::strlen(ascii);
    if (static_cast<std::size_t>(text.size()) != n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = text[static_cast<qsizetype>(i)].unicode();
        if (c >= 0x80)
            return false;
        const auto lower = [](int ch) { return ch >= 'A' && ch <= 'Z' ? ch + ('a' - 'A') : ch; };
        if (lower(c) != lower(static_cast<unsigned char>(ascii[i])))
            return false;
    }
    return true;
}

} // namespace

int CSettings::GetExportFormatCount()
{
    return static_cast<int>(kExportFormats.size());
}

BOOL CSettings::GetExportFormatInfo(int format, QString& name, QString& extension, BOOL& multiPage,
                                    BOOL& raster, BOOL& rasterDocuments) const
{
    multiPage = FALSE;
    raster = FALSE;
    rasterDocuments = FALSE;
    if (format < 1 || format > GetExportFormatCount())
        return FALSE;
    const ExportFormatRow& row = kExportFormats[static_cast<std::size_t>(format - 1)];
    name = QLatin1String(row.name);
    extension =
        format == kSvgFormat && SvgCompression ? QStringLiteral("svgz") : QLatin1String(row.extension);
    multiPage = row.multiPage ? TRUE : FALSE;
    raster = row.raster ? TRUE : FALSE;
    rasterDocuments = row.rasterDocuments ? TRUE : FALSE;
    return TRUE;
}

void CSettings::GetExportFormatExtension(int format, QString& extension) const
{
    QString name;
    QString ext;
    BOOL multiPage, raster, rasterDocuments;
    if (GetExportFormatInfo(format, name, ext, multiPage, raster, rasterDocuments))
        extension = ext;
}

int CSettings::GetExportFormatFromName(const QString& keyword)
{
    for (std::size_t i = 0; i < kExportFormats.size(); ++i) {
        const ExportFormatRow& row = kExportFormats[i];
        if (EqualsAsciiNoCase(keyword, row.keyword) ||
            (row.keyword2 && EqualsAsciiNoCase(keyword, row.keyword2)))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

int CSettings::FindExportFormatByName(const QString& name)
{
    for (std::size_t i = 0; i < kExportFormats.size(); ++i)
        if (EqualsAsciiNoCase(name, kExportFormats[i].name))
            return static_cast<int>(i) + 1;
    return 0;
}

void CSettings::BuildExportFilter(QString& filter, BOOL rasterDocumentsOnly) const
{
    filter.clear();
    for (int format = 1; format <= GetExportFormatCount(); ++format) {
        QString name;
        QString ext;
        BOOL multiPage, raster, rasterDocuments;
        GetExportFormatInfo(format, name, ext, multiPage, raster, rasterDocuments);
        if (rasterDocumentsOnly && !rasterDocuments)
            continue;
        // Callers cut the chosen entry two characters before its "(" to get the display name
        // back, so the two blanks are part of the format.
        filter += name + QStringLiteral("  (*.") + ext + QStringLiteral(")|*.") + ext + QLatin1Char('|');
    }
    filter += QLatin1Char('|');
}

void CSettings::BuildOpenFilter(QString& filter)
{
    QString types;
    if (!CustomExtensions.isEmpty()) {
        CustomExtensions.replace(QLatin1Char(','), QLatin1Char(';'));
        types += QStringLiteral("Custom|") + CustomExtensions + QLatin1Char('|');
    }
    // "*plt" without a dot is how the list has always been; it also matches names like "xplt".
    // Plot files also come as .hpgl, and wrapped in PCL or as HP-RTL rasters.
    types += QStringLiteral(
        "Plot Files|*.plt|HP-GL/2|*.hpg;*.hpgl;*plt;*.hp2;*.pcl;*.rtl|Adobe PDF|*.pdf|Adobe Postscript|*.ps;*.eps|"
        "AutoCAD DXF|*.dxf|Computer Graphics Metafile|*.cgm|Raster Files|*.tif;*.tiff;*.bmp;*.gif;"
        "*.jpg;*.jp2;*.j2k;*.png;*.cal;*.cg4;*.mil;*.dcx;*.pcx;*.sff;*.tga|ZIP Files|*.zip|");
    types += QStringLiteral("Quorvex Project Files|*.qpr|");
    // Every pattern of the list once, in the order the list names them, as the first entry: a
    // new user finds every drawing without choosing a type first.
    QStringList every;
    const QStringList parts = types.split(QLatin1Char('|'));
    for (qsizetype i = 1; i < parts.size(); i += 2)
        for (const QString& pattern : parts[i].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!every.contains(pattern))
                every << pattern;
    filter = QStringLiteral("All Supported Files|") + every.join(QLatin1Char(';')) + QLatin1Char('|') +
             QStringLiteral("All Files (*.*)|*.*|") + types;
}

// ---- paper table -----------------------------------------------------------------------------

namespace {

// Portrait sizes (the shorter side first) except Slide and Ledger, which have always been stored
// wider than high. Long names keep their uneven blanks: they are shown and compared as they are.
constexpr std::array<PAPERINFO, 40> kPapers = {{
    {0, 841, 1189, "ISO A0 (841 x 1189 mm)", "A0"},
    {0, 594, 841, "ISO A1 (594 x 841 mm)", "A1"},
    {0, 420, 594, "ISO A2 (420 x 594 mm)", "A2"},
    {0, 322, 445, "ISO A3 Extra  (322 x 445 mm)", "A3-Extra"},
    {0, 297, 420, "ISO A3 (297 x 420 mm)", "A3"},
    {0, 236, 322, "ISO A4 Extra  (236 x 322 mm)", "A4-Extra"},
    {0, 210, 330, "ISO A4 Plus  (210 x 330 mm)", "A4-Plus"},
    {0, 210, 297, "ISO A4 (210 x 297 mm)", "A4"},
    {0, 174, 235, "ISO A5 Extra  (174 x 235 mm)", "A5-Extra"},
    {0, 148, 210, "ISO A5 (148 x 210 mm)", "A5"},
    {0, 105, 148, "ISO A6 (105 x 148 mm)", "A6"},
    {0, 1000, 1414, "ISO B0 (1000 x 1414 mm)", "B0"},
    {0, 707, 1000, "ISO B1 (707 x 1000 mm)", "B1"},
    {0, 500, 707, "ISO B2 (500 x 707 mm)", "B2"},
    {0, 353, 500, "ISO B3 (353 x 500 mm)", "B3"},
    {0, 250, 353, "ISO B4 (250 x 353 mm)", "B4"},
    {0, 201, 276, "ISO B5 Extra  (201 x 276 mm)", "B5-Extra"},
    {0, 176, 250, "ISO B5 (176 x 250 mm)", "B5"},
    {0, 125, 176, "ISO B6 (125 x 176 mm)", "B6"},
    {0, 162, 229, "ISO C6 (162 x 229 mm)", "C6"},
    {1, 8.5, 11, "Engineering A (8.5 x 11 inch)", "Engineering-A"},
    {1, 11, 17, "Engineering B (11 x 17 inch)", "Engineering-B"},
    {1, 17, 22, "Engineering C (17 x 22 inch)", "Engineering-C"},
    {1, 22, 34, "Engineering D (22 x 34 inch)", "Engineering-D"},
    {1, 34, 44, "Engineering E (34 x 44 inch)", "Engineering-E"},
    {1, 9, 12, "Architectural A (9 x 12 inch)", "Architectural-A"},
    {1, 12, 18, "Architectural B (12 x 18 inch)", "Architectural-B"},
    {1, 18, 24, "Architectural C (18 x 24 inch)", "Architectural-C"},
    {1, 24, 36, "Architectural D (24 x 36 inch)", "Architectural-D"},
    {1, 36, 48, "Architectural E (36 x 48 inch)", "Architectural-E"},
    {1, 30, 42, "Architectural E2(30 x 42 inch)", "Architectural-E2"},
    {1, 8.5, 11, "Letter  (8.5 x 11 inch)", "Letter"},
    {1, 8.5, 14, "Legal   (8.5 x 14 inch)", "Legal"},
    {1, 11, 17, "Tabloid (11 x 17 inch)", "Tabloid"},
    {1, 11, 7.33, "Slide   (11 x 7.33 inch)", "Slide"},
    {1, 17, 11, "Ledger  (17 x 11 inch)", "Ledger"},
    {1, 7.25, 10.5, "Executive (7.25 x 10.5 inch)", "Executive"},
    {1, 5.5, 8.5, "Statement (5.5 x 8,5 inch)", "Statement"},
    {0, 594, 1189, "ISO A1F (594 x 1189 mm)", "A1F"},
    {0, 297, 594, "ISO A3F (297 x 594 mm)", "A3F"},
}};

double ToMillimetres(const PAPERINFO& p, double v)
{
    return p.unit == 0 ? v : v * 25.4;
}

// Open bounds: a size exactly 5 % off no longer counts as the paper.
bool Within5Percent(double expected, double value)
{
    return expected - 0.05 * expected < value && value < expected + 0.05 * expected;
}

} // namespace

int CSettings::GetPaperSizeCount()
{
    return static_cast<int>(kPapers.size());
}

BOOL CSettings::GetPaperSize(int index, PAPERINFO& info)
{
    if (index < 0 || index >= GetPaperSizeCount())
        return FALSE;
    info = kPapers[static_cast<std::size_t>(index)];
    return TRUE;
}

BOOL CSettings::GetPaperShortName(int index, QString& name)
{
    PAPERINFO info;
    if (!GetPaperSize(index, info))
        return FALSE;
    name = QLatin1String(info.shortName);
    return TRUE;
}

BOOL CSettings::FindPaperSize(const char* shortName, PAPERINFO& info)
{
    if (!shortName)
        return FALSE;
    return FindPaperSizeW(QString::fromLatin1(shortName), info);
}

BOOL CSettings::FindPaperSizeW(const QString& shortName, PAPERINFO& info)
{
    for (const PAPERINFO& p : kPapers) {
        if (EqualsAsciiNoCase(shortName, p.shortName)) {
            info = p;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CSettings::GetPaperSizeName(double width, double height, QString& name)
{
    const PAPERINFO* chosen = nullptr;
    std::uint32_t best = UINT32_MAX;
    for (const PAPERINFO& p : kPapers) {
        const double w = ToMillimetres(p, p.width);
        const double h = ToMillimetres(p, p.height);
        if ((w == width && h == height) || (h == width && w == height)) {
            chosen = &p;
            best = 0;
            break;
        }
    }
    const double area = std::sqrt(width * width * height * height);
    if (!chosen) {
        for (const PAPERINFO& p : kPapers) {
            const double diff =
                std::fabs(ToMillimetres(p, p.width) * ToMillimetres(p, p.height) - area) + 0.5;
            // Whole square millimetres; a difference beyond 32 bits (or no number at all)
            // counts as the largest distance.
            const std::uint32_t d = diff < 4294967295.0 ? static_cast<std::uint32_t>(diff) : UINT32_MAX;
            if (d < best) {
                best = d;
                chosen = &p;
            }
        }
    }
    if (!chosen || !(0.075 * area > best))
        return FALSE;
    name = QLatin1String(chosen->longName);
    const double w = ToMillimetres(*chosen, chosen->width);
    const double h = ToMillimetres(*chosen, chosen->height);
    const bool fits = (Within5Percent(w, width) && Within5Percent(h, height)) ||
                      (Within5Percent(w, height) && Within5Percent(h, width));
    return fits ? TRUE : FALSE;
}

// ---- profile persistence ---------------------------------------------------------------------

namespace {

const QString kWorkspace = QStringLiteral("Workspace (Unicode)");
const QString kPrint = QStringLiteral("Print (Unicode)");
const QString kExport = QStringLiteral("Export");
const QString kWatermark = QStringLiteral("Watermark (Unicode)");
const QString kImport = QStringLiteral("Import");

enum class Section { Workspace, Print, Export, Watermark, Import };

const QString& SectionName(Section s)
{
    switch (s) {
    case Section::Workspace:
        return kWorkspace;
    case Section::Print:
        return kPrint;
    case Section::Export:
        return kExport;
    case Section::Watermark:
        return kWatermark;
    case Section::Import:
        break;
    }
    return kImport;
}

// How a member is stored.
enum class Stored {
    Dword,      // int, two's complement
    Color,      // COLORREF as a DWORD
    Double4,    // text "%2.4f"
    Double8,    // text "%2.8f"
    Hundredths, // double as a DWORD holding value x 100, rounded to the nearest
    Text,       // string
    Font,       // 92-byte font record
};

enum RowFlags : unsigned {
    kNormal = 0,
    kFirstPass = 1, // read by the start-up pass only (needed before the main frame exists)
    kReadOnly = 2,  // read, never written back
};

struct ProfileRow {
    Section section;
    const char* name;
    Stored stored;
    int CSettings::*intMember = nullptr;
    COLORREF CSettings::*colorMember = nullptr;
    double CSettings::*doubleMember = nullptr;
    QString CSettings::*textMember = nullptr;
    LOGFONTW CSettings::*fontMember = nullptr;
    unsigned flags = kNormal;
};

constexpr ProfileRow Int(Section s, const char* name, int CSettings::*m, unsigned flags = kNormal)
{
    return {s, name, Stored::Dword, m, nullptr, nullptr, nullptr, nullptr, flags};
}
constexpr ProfileRow Color(Section s, const char* name, COLORREF CSettings::*m)
{
    return {s, name, Stored::Color, nullptr, m, nullptr, nullptr, nullptr, kNormal};
}
constexpr ProfileRow Dbl(Section s, const char* name, double CSettings::*m, Stored form = Stored::Double4)
{
    return {s, name, form, nullptr, nullptr, m, nullptr, nullptr, kNormal};
}
constexpr ProfileRow Text(Section s, const char* name, QString CSettings::*m)
{
    return {s, name, Stored::Text, nullptr, nullptr, nullptr, m, nullptr, kNormal};
}
constexpr ProfileRow Font(Section s, const char* name, LOGFONTW CSettings::*m)
{
    return {s, name, Stored::Font, nullptr, nullptr, nullptr, nullptr, m, kNormal};
}

constexpr Section W = Section::Workspace;
constexpr Section P = Section::Print;
constexpr Section E = Section::Export;
constexpr Section M = Section::Watermark;
constexpr Section I = Section::Import;
using S = CSettings;

// Every stored setting, in the order it is written. Names are the profile's own spelling and
// are case-sensitive.
const ProfileRow kProfileRows[] = {
    Int(W, "Metric", &S::Metric),
    Int(W, "CoordinatePrecision", &S::CoordinatePrecision),
    Int(W, "ArcResolution", &S::ArcResolution),
    Int(W, "LoadRTLImages", &S::LoadRTLImages),
    Int(W, "TextPenTable", &S::TextPenTable),
    Int(W, "GUILook6", &S::GUILook, kFirstPass),
    Int(W, "useribbon", &S::UseRibbon, kFirstPass),
    Int(W, "mlistcols", &S::MarkupListColumns, kFirstPass),
    Int(W, "mlisthide", &S::MarkupListExclude, kFirstPass),
    Int(W, "allowexplorer", &S::AllowExplorer, kFirstPass),
    Int(W, "pagethumb", &S::PageThumbnails, kFirstPass),
    Int(W, "AdjustColor", &S::AdjustColor),
    Int(W, "Monochrome", &S::Monochrome),
    Int(W, "Grayscale", &S::Grayscale),
    Int(W, "LastFileType", &S::LastFileType),
    Int(W, "lexpf", &S::LastExportFormat),
    Text(W, "lexpfs", &S::LastExportFormatName),
    Int(W, "MinimizeRedraws", &S::MinimizeRedraws),
    Int(W, "UsePenTable", &S::UsePenTable),
    Int(W, "ScalePenTable", &S::ScalePenTable),
    Int(W, "ShowUsedPens", &S::ShowUsedPens),
    Int(W, "AutoLoadPenTable", &S::AutoLoadPenTable),
    Text(W, "AutoLoadPenTableName", &S::AutoLoadPenTableName),
    Int(W, "bss", &S::MaxBitmapSize),
    Int(W, "UseWindowsLineStyles", &S::UseWindowsLineStyles),
    Int(W, "UseRotateInstruction", &S::UseRotateInstruction),
    Color(W, "cbcolor", &S::CustomBackColor),
    Int(W, "bkix", &S::BackColorIndex),
    Dbl(W, "MagnifierScale", &S::MagnifierScale),
    Int(W, "MagnifierScaleRelative", &S::MagnifierScaleRelative),
    Int(W, "sv", &S::SnapModes),
    Int(W, "SnapFlag", &S::SnapEnabled),
    Color(W, "compbkcolor", &S::CompareBackColor),
    Color(W, "compovcolor", &S::CompareOverlayColor),
    Int(W, "compsavedpi", &S::CompareSaveDpi),
    Dbl(W, "compsavescale", &S::CompareSaveScale),
    Int(W, "InitRotated", &S::InitRotated),
    Int(W, "InitRotation", &S::InitRotation),
    Int(W, "InitZoomType", &S::InitZoomType),
    Text(W, "LastLoadPath", &S::LastLoadPath),
    Text(W, "LastImpPath", &S::LastImpPath),
    Text(W, "LastProjectPath", &S::LastProjectPath),
    Text(W, "LastExportPath", &S::LastExportPath),
    Text(W, "LastBatchPath", &S::LastBatchPath),
    Text(W, "cff", &S::CustomExtensions),
    Text(W, "slf", &S::SymbolFolder),
    Text(W, "hpf", &S::HotFolder),
    Text(W, "hpfi", &S::HotFolderPlotConfig),
    Int(W, "ehpf", &S::HotFolderEnabled),
    Int(W, "ShowUnknownFormatMessage", &S::ShowUnknownFormatMessage),
    Int(W, "UseUserUnits", &S::UseUserUnits),
    Dbl(W, "UserUnitScale", &S::UserUnitScale, Stored::Double8),
    Text(W, "UserUnitName", &S::UserUnitName),
    Int(W, "MDITabs", &S::MDITabs),
    Int(W, "MDILoc", &S::MDITabsOnTop),
    Int(W, "AA", &S::AntiAlias),
    Int(W, "TRB", &S::TransparentRaster),
    Int(W, "DocumentMemoryMB", &S::DocumentMemoryMB),

    Int(P, "Monochrome", &S::PrintMonochrome),
    Int(P, "HeaderPosition", &S::HeaderPosition),
    Int(P, "FooterPosition", &S::FooterPosition),
    Int(P, "colorhf", &S::ColorHeaderFooter),
    Dbl(P, "HeaderDist", &S::HeaderDistance),
    Dbl(P, "FooterDist", &S::FooterDistance),
    Dbl(P, "RealScale", &S::PrintScale),
    Int(P, "Fit", &S::FitToPage),
    Int(P, "Center", &S::CenterOnPage),
    Int(P, "PosterMode", &S::PosterMode),
    Int(P, "PrintPortion", &S::PrintPortion),
    Int(P, "Orientation", &S::Orientation),
    Int(P, "PaperSize", &S::PaperSize),
    Text(P, "Header", &S::HeaderText),
    Text(P, "Footer", &S::FooterText),
    Int(P, "EnableHeader", &S::EnableHeader),
    Int(P, "EnableFooter", &S::EnableFooter),
    Int(P, "par", &S::AutoRotate),
    Dbl(P, "XOffs", &S::XOffset),
    Dbl(P, "YOffs", &S::YOffset),
    Int(P, "BatchPrintUsePenTable", &S::BatchPrintUsePenTable),
    Text(P, "BatchPrintPenTableFile", &S::BatchPrintPenTableFile),
    Int(P, "BatchConvertUsePenTable", &S::BatchConvertUsePenTable),
    Text(P, "BatchConvertPenTableFile", &S::BatchConvertPenTableFile),
    Int(P, "BPUPC", &S::BatchPrintUsePenControl),
    Int(P, "BCUPC", &S::BatchConvertUsePenControl),
    Text(P, "BPPCF", &S::BatchPrintPenControlFile),
    Text(P, "BCPCF", &S::BatchConvertPenControlFile),
    Int(P, "BatchPrintCopies", &S::BatchPrintCopies),
    Int(P, "BatchPrintDirect", &S::BatchPrintDirect),
    Int(P, "bpcollate", &S::BatchPrintCollate),
    Int(P, "LastUsedResolution", &S::LastUsedResolution),

    Int(E, "DWF Compression", &S::DwfCompression),
    Int(E, "PDF Compression", &S::PdfCompression),
    Int(E, "SVG Compression", &S::SvgCompression),
    Int(E, "TIFFCC", &S::TiffColorCompression),
    Int(E, "TIFFMC", &S::TiffMonoCompression),
    Int(E, "JQ", &S::JpegQuality),
    Int(E, "JQ2000", &S::Jpeg2000Level),
    Int(E, "TRB", &S::TransparentRasterExport),
    Int(E, "PDFG4Enable", &S::PdfG4Enable),
    Int(E, "SaveAsOpenFolder", &S::SaveAsOpenFolder),
    Int(E, "ScalingType", &S::ScalingType),
    Int(E, "PaperIndex", &S::PaperIndex),
    Dbl(E, "Scale", &S::ExportScale, Stored::Hundredths),
    Int(E, "RasterDPI", &S::RasterDpi),
    Int(E, "RasterBitsPerPixel", &S::RasterBitsPerPixel),
    Int(E, "MultiPage", &S::MultiPage),
    Int(E, "csmap", &S::IncludeAllPages),
    Dbl(E, "jpegscale", &S::JpegScale, Stored::Hundredths),
    Int(E, "jpegscaling", &S::JpegScalingType),
    Int(E, "jpeguserx", &S::JpegUserWidth),
    Int(E, "jpegusery", &S::JpegUserHeight),
    Int(E, "jpegdpi", &S::JpegDpi),
    Int(E, "MultiFile", &S::MultiFile),
    Int(E, "pdftransp", &S::PdfTransparency),
    Int(E, "pdflargem", &S::PdfLargeFormat),
    Int(E, "Markup", &S::IncludeMarkup),
    Int(E, "FPS", &S::UseFilePaperSize),
    Int(E, "rt", &S::LineWidthIncrease),
    Int(E, "exprot", &S::ExportRotation),
    Int(E, "exprasterinv", &S::InvertRaster),
    Int(E, "exporgfolder", &S::ExportToOriginalFolder),
    Int(E, "AcadR12", &S::AcadR12),
    Int(E, "AcadIgnore", &S::AcadIgnoreWhite),
    Int(E, "dxftext", &S::DxfMText),
    Int(E, "Log", &S::ConversionLogEnabled),
    Int(E, "IntelTIFF", &S::IntelTiff),
    Int(E, "HPEnc", &S::HpglEncoded),
    Int(E, "pdfstd", &S::PdfStandard),
    Dbl(E, "UserWidth", &S::UserWidth),
    Dbl(E, "UserHeight", &S::UserHeight),
    Dbl(W, "hpgldefpen", &S::HpglDefaultPenWidth),

    Text(M, "Text", &S::WatermarkText),
    Int(M, "Order", &S::WatermarkOrder),
    Int(M, "Enable", &S::WatermarkEnable),
    Color(M, "Color", &S::WatermarkColor),
    Font(M, "Font", &S::WatermarkFont),
    Int(M, "rot", &S::WatermarkRotation),
    Int(M, "vpos", &S::WatermarkVPos),
    Int(M, "fixed", &S::WatermarkFixed),
    Dbl(M, "left", &S::WatermarkLeft),
    Dbl(M, "bottom", &S::WatermarkBottom),
    Font(P, "Print Font", &S::PrintFont),

    Int(W, "fsf", &S::FixedSpaceDefaultFont),
    Int(W, "xpzw", &S::FilledZoomWindow),
    Int(W, "AllowClipping", &S::AllowClipping),
    Int(W, "DefPaper", &S::DefaultPaper),
    Int(W, "UseDefPaper", &S::UseDefaultPaper),
    Int(W, "CadZP", &S::WheelZoomPan),
    Int(W, "mwcz", &S::WheelZoomCentered),
    Int(W, "Clipboard", &S::ClipboardFormat),
    Int(W, "SI", &S::SingleInstance, kFirstPass),
    Int(W, "editm", &S::EditAfterCreate),
    Int(W, "printrip", &S::PrintRip),
    Int(W, "printrasterlimit", &S::RipMemoryLimit),
    Int(W, "drwoptimize", &S::OptimizedRedraw),
    Dbl(W, "CustomW", &S::CustomPaperWidth),
    Dbl(W, "CustomH", &S::CustomPaperHeight),
    Int(W, "ShowTips", &S::ShowTips),
    Int(W, "UseUL", &S::UseUL),
    Int(W, "UseLA", &S::UseLA),
    Int(W, "Tol", &S::SnapBoxSize),
    Int(W, "remp", &S::RememberPrinter),
    Int(W, "lwps", &S::ShowFilePaperSize),
    Int(W, "fmm", &S::ForceMergeMode),
    Int(W, "shd", &S::StrictTypeDetection),
    Int(W, "dsdiv", &S::DefaultScaleFirst),
    Int(W, "dsmul", &S::DefaultScaleSecond),
    Int(W, "measuredlg", &S::ShowMeasureReport),
    Int(W, "mtooltip", &S::MeasureTooltip),
    Int(W, "MeasureLast", &S::MeasureLast),
    Int(W, "usemapi", &S::UseMapi),
    Int(E, "CWB", &S::UseActiveBackColor),
    Int(W, "HideExplorer", &S::HideExplorer, kReadOnly),
    Int(W, "HideLocation", &S::HideLocation, kReadOnly),
    Int(W, "IncludeHidden", &S::IncludeHidden, kReadOnly),

    Int(I, "pdfdpi", &S::PdfImportDpi),
    Int(I, "pdfbpp", &S::PdfImportBpp),
    Int(I, "psdpi", &S::PsImportDpi),
    Int(I, "psdc", &S::PsDisablePageCropping),
    Int(I, "psbpp", &S::PsImportBpp),
    Int(I, "dxfu", &S::DxfImportUnits),
    Text(I, "dxff", &S::DxfFontFolder),
};

// Values beyond the 32 bits of a stored number are kept at its limits.
int ClampToInt(double v)
{
    if (!(v == v))
        return 0;
    return static_cast<int>(std::clamp(v, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

// A percentage kept as a whole number: rounded, since 0.29 x 100 is a hair below 29 in binary and
// a cut would lose a percent at every save.
int HundredthsOf(double v)
{
    return ClampToInt(std::round(v * 100.0));
}

// A stored double that is not a number (or not a finite one) reads as 0.0, like text that holds
// no digits: an infinite scale or offset would only break the drawing code that uses it.
double ParseStoredDouble(const QString& text)
{
    const double v = qx::CParseDouble(text.toLatin1().constData());
    return std::isfinite(v) ? v : 0.0;
}

void ReadRow(CSettings& s, const ProfileRow& row, const qx::ProfileStore& store)
{
    const QString& section = SectionName(row.section);
    const QString name = QLatin1String(row.name);
    // A value the profile does not hold leaves the member as it is (its default, or what an
    // earlier pass or the main frame set).
    if (!store.HasValue(section, name))
        return;
    switch (row.stored) {
    case Stored::Dword:
        s.*row.intMember = store.GetProfileInt(section, name, s.*row.intMember);
        break;
    case Stored::Color:
        s.*row.colorMember =
            static_cast<COLORREF>(store.GetProfileInt(section, name, static_cast<int>(s.*row.colorMember)));
        break;
    case Stored::Double4:
    case Stored::Double8:
        s.*row.doubleMember = ParseStoredDouble(store.GetProfileString(section, name));
        break;
    case Stored::Hundredths:
        s.*row.doubleMember = store.GetProfileInt(section, name, HundredthsOf(s.*row.doubleMember)) / 100.0;
        break;
    case Stored::Text:
        s.*row.textMember = store.GetProfileString(section, name, s.*row.textMember);
        break;
    case Stored::Font: {
        QByteArray bytes;
        if (store.GetProfileBinary(section, name, bytes))
            (s.*row.fontMember).OverwriteFromBytes(bytes);
        break;
    }
    }
}

bool WriteRow(const CSettings& s, const ProfileRow& row, qx::ProfileStore& store)
{
    const QString& section = SectionName(row.section);
    const QString name = QLatin1String(row.name);
    switch (row.stored) {
    case Stored::Dword:
        return store.WriteProfileInt(section, name, s.*row.intMember);
    case Stored::Color:
        return store.WriteProfileInt(section, name, static_cast<int>(s.*row.colorMember));
    case Stored::Double4:
        return store.WriteProfileString(section, name, qx::CFormatQ("%2.4f", s.*row.doubleMember));
    case Stored::Double8:
        return store.WriteProfileString(section, name, qx::CFormatQ("%2.8f", s.*row.doubleMember));
    case Stored::Hundredths:
        return store.WriteProfileInt(section, name, HundredthsOf(s.*row.doubleMember));
    case Stored::Text:
        return store.WriteProfileString(section, name, s.*row.textMember);
    case Stored::Font:
        return store.WriteProfileBinary(section, name, (s.*row.fontMember).ToBytes());
    }
    return false;
}

// The folder of sample drawings, below the Documents folder, where open dialogs start.
constexpr const char* kSampleFolderName = "Quorvex Samples";

// Major, minor, revision and build of the program's own version ("7.0.0.12"); without a version
// all four stay 0.
void ReadProgramVersion(CSettings& s)
{
    WORD major = 0;
    WORD minor = 0;
    WORD third = 0;
    WORD fourth = 0;
    if (FAILED(qx::util::GetModuleVersion(QString(), major, minor, third, fourth)))
        return;
    s.VersionMajor = major;
    s.VersionMinor = minor;
    s.VersionBuild = fourth;
    // The third number is the revision, shown as a letter: 1 is A, 2 is B; none for 0 or
    // "negative" revisions.
    const auto letter = static_cast<std::int8_t>(third & 0xFF);
    s.VersionLetter = letter > 0 ? static_cast<char>(64 + letter) : 0;
}

} // namespace

void CSettings::LoadStartupSettings()
{
    qx::ProfileStore& store = qx::Profile();
    for (const ProfileRow& row : kProfileRows)
        if (row.flags & kFirstPass)
            ReadRow(*this, row, store);

    ProgramFolder = qx::ProgramFolder();
    if (!ProgramFolder.endsWith(QLatin1Char('/')))
        ProgramFolder += QLatin1Char('/');
    ReadProgramVersion(*this);
    PageWord = QStringLiteral("Page");

    TextResourcePath = ProgramFolder + QStringLiteral("Quorvex.TextResources");
    Translations = std::make_unique<CTranslationStrings>();
    if (!Translations->LoadFile(TextResourcePath))
        qx::ShowMessage(QStringLiteral("Missing Text Resource File!"), QStringLiteral("Error"),
                        qx::PromptIcon::Warning);

    const QString documents = qx::DocumentsFolder();
    // The symbol libraries are the user's documents; the folder is made when it is first used.
    SymbolFolder = documents + QStringLiteral("/Quorvex Symbols");
    SamplesFolder = documents + QLatin1Char('/') + QLatin1String(kSampleFolderName);
    LastLoadPath = SamplesFolder;

    // The sibling programs are installed beside this one.
    PdfEncrypterPath = ProgramFolder + QStringLiteral("vaVEDOrizivava");
    PdfSignPath = ProgramFolder + QStringLiteral("viVIVOriv");
}

void CSettings::LoadFromRegistry()
{
    qx::ProfileStore& store = qx::Profile();
    // An older print scale, stored as a percentage; a "RealScale" of its own wins below.
    const int legacyScale = store.GetProfileInt(kPrint, QStringLiteral("Scale"), 0);
    if (legacyScale != 0)
        PrintScale = legacyScale / 100.0;
    for (const ProfileRow& row : kProfileRows)
        if (!(row.flags & kFirstPass))
            ReadRow(*this, row, store);
}

BOOL CSettings::SaveToRegistry()
{
    // Runs that took their settings from a configuration file, and unattended runs, leave the
    // profile as it was.
    if (!SaveOnExit)
        return TRUE;
    qx::ProfileStore& store = qx::Profile();
    bool ok = true;
    for (const ProfileRow& row : kProfileRows)
        if (!(row.flags & kReadOnly))
            ok = WriteRow(*this, row, store) && ok;
    return ok && store.Flush() ? TRUE : FALSE;
}
