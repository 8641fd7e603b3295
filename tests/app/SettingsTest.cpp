/*
 * Checks the settings object against fixed expectations: its starting values, the values derived
 * from facts about the machine, the drawing-scale list it loads and saves, the export-format and
 * paper tables, the background colour, save security and the stored font record. The tests act on
 * local CSettings objects or on static functions; the global theSettings is read only to build
 * values that differ from it. The scale tests share a fixture that points two environment
 * variables at temporary folders, so a load meets just the files a test wrote. Several lookups get
 * outputs filled beforehand, which shows whether a failed call leaves them alone.
 */
#include "app/MachineFacts.h"
#include "app/Settings.h"
#include "model/RenderOptions.h"
#include "support/TempFolder.h"

#include "ScopedEnv.h"

#include <QFile>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Copies only the first DrawingScaleCount entries, so comparisons ignore what an earlier, longer
// load may have left in the array behind the count.
std::vector<DRAWINGSCALE> Scales(const CSettings& s)
{
    return {s.DrawingScales.begin(), s.DrawingScales.begin() + s.DrawingScaleCount};
}

// The scale list is looked up in the user's data folder, then in the program's folder; each test
// gets two empty folders of its own.
class DrawingScaleTest : public ::testing::Test {
protected:
    // The member order matters: both folders must exist before the variables below are initialised
    // from their paths, and the settings object comes last, so it is built with the variables in
    // place. Destruction runs the other way round, so the folders outlive the variables that name
    // them.
    qx::test::TempFolder userDir;
    qx::test::TempFolder programDir;
    ScopedEnv data{"QUORVEX_DATA_HOME", userDir.Path()};
    ScopedEnv program{"QUORVEX_PROGRAM_DIR", programDir.Path()};
    CSettings settings;
};

} // namespace

TEST(SettingsDefaults, NewObjectCarriesTheDocumentedDefaults)
{
    CSettings s;
    EXPECT_EQ(s.LastExportFormatName, "Adobe PDF");
    EXPECT_EQ(s.LastExportFormat, 1);
    EXPECT_EQ(s.ArcResolution, 60);
    EXPECT_EQ(s.TextPenTable, 1);
    EXPECT_EQ(s.StrictTypeDetection, 1);
    EXPECT_EQ(s.RasterDpi, 200);
    EXPECT_EQ(s.JpegQuality, 75);
    EXPECT_EQ(s.TiffColorCompression, 5);
    EXPECT_EQ(s.TiffMonoCompression, 4);
    EXPECT_EQ(s.FooterText, "Page &p of &P");
    EXPECT_EQ(s.HeaderText, "&f");
    EXPECT_EQ(s.WatermarkText, "Uncontrolled Copy");
    EXPECT_DOUBLE_EQ(s.CustomPaperWidth, 10160.0);
    EXPECT_DOUBLE_EQ(s.CustomPaperHeight, 10160.0);
    EXPECT_EQ(s.MarkupListColumns, -1);
    EXPECT_EQ(s.PaperSize, -1);
    EXPECT_EQ(s.CustomBackColor, 0xC0C0C0u);
    EXPECT_EQ(s.CompareBackColor, 0x0000FFu);
    EXPECT_EQ(s.SaveOnExit, 1);
    EXPECT_EQ(s.IsNT, 1);
    EXPECT_EQ(s.AreaUnitNameMm, QString::fromUtf8("mm\u00B2"));
    // Compared with another field instead of a constant, because the value depends on the memory
    // of the machine that runs the test. The units below follow its locale in the same way, and of
    // the user name only its presence can be checked.
    EXPECT_EQ(s.TransparentRasterExport, s.TransparentRaster);
    EXPECT_EQ(s.DxfImportUnits, s.Metric);
    EXPECT_FALSE(s.UserName.isEmpty());
    EXPECT_FALSE(s.Translations);
    EXPECT_TRUE(s.LastLoadPath.isEmpty());
    EXPECT_TRUE(s.SymbolFolder.isEmpty());

    EXPECT_EQ(s.PrintFont.lfHeight, 20);
    EXPECT_EQ(s.PrintFont.FaceName(), "Arial");
    // The sign belongs to the default: a LOGFONT height below zero measures the characters, one
    // above zero the whole cell, so 20 and -64 are different kinds of measure.
    EXPECT_EQ(s.WatermarkFont.lfHeight, -64);
    EXPECT_EQ(s.WatermarkFont.FaceName(), "Arial");
    EXPECT_EQ(s.WatermarkFont.lfWeight, 0);
}

// Feeds hand-made facts to ApplyMachineDefaults, so the results do not depend on the real machine.
// One object is used throughout, which also shows that a later call replaces what an earlier one
// derived.
TEST(SettingsDefaults, MachineDependentDefaultsFollowLocaleMemoryAndLogon)
{
    CSettings s;
    qx::app::MachineFacts us;
    us.usMeasurement = true;
    us.decimalSeparator = QLatin1Char(',');
    // 200 MiB lies below the 256 MiB limit, so raster transparency is expected off for display and
    // export alike. The user name is left empty in these facts, which gives "Unknown".
    us.availableMemory = 200LL * 1024 * 1024;
    s.ApplyMachineDefaults(us);
    EXPECT_EQ(s.Metric, 0);
    EXPECT_EQ(s.DxfImportUnits, 0);
    EXPECT_EQ(s.DecimalSeparator, ",");
    EXPECT_EQ(s.TransparentRaster, 0);
    EXPECT_EQ(s.TransparentRasterExport, 0);
    EXPECT_EQ(s.GUILook, 3);
    EXPECT_EQ(s.FilledZoomWindow, 1);
    EXPECT_EQ(s.MaxBitmapSize, 128);
    EXPECT_EQ(s.UserName, "Unknown");
    // The memory of one document: a quarter of the machine, at most 2 GiB unless the setting
    // keeps the whole quarter; unknown memory sets no limit.
    EXPECT_EQ(s.DocumentMemoryMB, 0);
    // A quarter of 16 GiB is 4096 MB, which the 2 GiB limit cuts to 2048. Passing true to
    // DefaultDocumentMemoryMB lifts the limit and keeps the 4096.
    us.totalMemory = 16LL * 1024 * 1024 * 1024;
    s.ApplyMachineDefaults(us);
    EXPECT_EQ(s.DocumentMemoryMB, 2048);
    EXPECT_EQ(qx::app::DefaultDocumentMemoryMB(us.totalMemory, true), 4096);
    // A quarter of 4 GiB is 1024 MB, already below the limit, so it stays as it is.
    us.totalMemory = 4LL * 1024 * 1024 * 1024;
    s.ApplyMachineDefaults(us);
    EXPECT_EQ(s.DocumentMemoryMB, 1024);

    qx::app::MachineFacts metric;
    // One byte more than 256 MiB (268435456), the smallest amount that turns raster transparency
    // on. The facts are otherwise at their own defaults apart from the name, and those stand for
    // metric units and a decimal point.
    metric.availableMemory = 268435457;
    metric.userName = QStringLiteral("ana");
    s.ApplyMachineDefaults(metric);
    EXPECT_EQ(s.Metric, 1);
    EXPECT_EQ(s.DxfImportUnits, 1);
    EXPECT_EQ(s.DecimalSeparator, ".");
    EXPECT_EQ(s.TransparentRaster, 1);
    EXPECT_EQ(s.TransparentRasterExport, 1);
    EXPECT_EQ(s.UserName, "ana");

    // Exactly 256 MB is not "more than".
    metric.availableMemory = 268435456;
    s.ApplyMachineDefaults(metric);
    EXPECT_EQ(s.TransparentRaster, 0);
}

// The locale of a category is LC_ALL's, else the category's own, else LANG's; an empty variable
// counts as unset, and none at all is the C locale.
TEST(SettingsDefaults, PlainCLocaleIsToldFromTheVariables)
{
    struct Case {
        const char* all;
        const char* numeric;
        const char* lang;
        bool plain;
    };
    // The rows cover precedence and spelling. LC_ALL beats both others, so "C.UTF-8" there hides
    // de_DE, and a numeric "C" hides a German LANG. "Custom" begins with a C but is a locale of
    // its own, so comparing the first letter would not be enough.
    const Case cases[] = {
        {"", "", "", true},
        {"", "", "C.UTF-8", true},
        {"", "", "C.utf8", true},
        {"", "", "POSIX", true},
        {"", "", "de_DE.UTF-8", false},
        {"", "de_DE", "C", false},
        {"", "C", "de_DE.UTF-8", true},
        {"C.UTF-8", "de_DE", "de_DE", true},
        {"en_US.UTF-8", "C", "C", false},
        {"", "", "Custom", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.all) + "|" + c.numeric + "|" + c.lang);
        // The three variables are set for each row, even when empty, so the locale of the account
        // that runs the tests cannot decide a result.
        ScopedEnv all("LC_ALL", QString::fromLatin1(c.all));
        ScopedEnv numeric("LC_NUMERIC", QString::fromLatin1(c.numeric));
        ScopedEnv lang("LANG", QString::fromLatin1(c.lang));
        EXPECT_EQ(qx::app::IsPlainCLocale("LC_NUMERIC"), c.plain);
        // The separator is checked for plain rows only, where it must be a point.
        // CurrentMachineFacts has to be called while the three variables are still in scope.
        if (c.plain) {
            const qx::app::MachineFacts facts = qx::app::CurrentMachineFacts();
            EXPECT_EQ(facts.decimalSeparator, QLatin1Char('.'));
        }
    }
}

// A load that finds no file returns false and keeps the built-in list, yet still sets
// ScaleListPath to the user's folder, so a later save has a target.
TEST_F(DrawingScaleTest, WithoutListFileTheTwentyTwoDefaultsStay)
{
    EXPECT_FALSE(settings.LoadDrawingScales());
    const std::vector<DRAWINGSCALE> scales = Scales(settings);
    ASSERT_EQ(scales.size(), 22u);
    EXPECT_EQ(scales.front(), (DRAWINGSCALE{1, 1}));
    EXPECT_EQ(scales[7], (DRAWINGSCALE{1, 75}));
    EXPECT_EQ(scales.back(), (DRAWINGSCALE{1, 100000}));
    EXPECT_EQ(settings.ScaleListPath, userDir.File("Quorvex.oll"));
}

TEST_F(DrawingScaleTest, ListFileLinesGiveScalesInFileOrder)
{
    struct Case {
        const char* name;
        QByteArray content;
        std::vector<DRAWINGSCALE> expected;
    };
    // A line with a single number n means 1:n, so "200" gives 1:200 and "abc", read as 0, gives
    // 1:0. With a colon, the first two tokens count and the rest is dropped: " 12 : 9:5" gives
    // 12:9. Runs of colons act as one separator, so "4::5" is 4:5, while "7:" lacks its second
    // token and gives 7:0.
    const std::vector<Case> cases = {
        {"ratios and bare numbers", "1:50\n200\n2:1\n", {{1, 50}, {1, 200}, {2, 1}}},
        {"empty line is 1:0", "1:5\n\n3:4", {{1, 5}, {1, 0}, {3, 4}}},
        {"non-numbers become 0", "x:7\n 12 : 9:5\nabc\n", {{0, 7}, {12, 9}, {1, 0}}},
        {"CR LF line ends", "1:20\r\n1:30\r\n", {{1, 20}, {1, 30}}},
        {"colon runs and leading colons separate once", "::2:3\n4::5\n", {{2, 3}, {4, 5}}},
        {"missing tokens read as 0", "7:\n:\n", {{7, 0}, {0, 0}}},
        {"signs and a third token", "-2 : +3 : 9\n", {{-2, 3}}},
        {"empty file empties the list", "", {}},
    };
    // One settings object loads the files in turn, so each load must replace the previous list,
    // not add to it. The last file is empty: it counts as found, returns true and leaves no
    // scales, unlike an absent file, which leaves the list alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        userDir.Write("Quorvex.oll", c.content);
        EXPECT_TRUE(settings.LoadDrawingScales());
        EXPECT_EQ(Scales(settings), c.expected);
    }
}

TEST_F(DrawingScaleTest, LongFilesAndLinesAreReadInBoundedPieces)
{
    QByteArray many;
    for (int i = 1; i <= 150; ++i)
        many += "1:" + QByteArray::number(i) + "\n";
    userDir.Write("Quorvex.oll", many);
    ASSERT_TRUE(settings.LoadDrawingScales());
    ASSERT_EQ(settings.DrawingScaleCount, 100);
    EXPECT_EQ(settings.DrawingScales[99], (DRAWINGSCALE{1, 100}));

    // 300 digits: pieces of 127, 127 and 46 bytes, each a line of its own. The numbers are far
    // beyond 32 bits and are kept at the largest scale a record holds.
    userDir.Write("Quorvex.oll", QByteArray(300, '9') + "\n");
    ASSERT_TRUE(settings.LoadDrawingScales());
    ASSERT_EQ(settings.DrawingScaleCount, 3);
    // A piece without a colon is a bare number, so it gives 1:n with n held at INT32_MAX instead
    // of wrapping round to a negative or small value.
    EXPECT_EQ(settings.DrawingScales[0], (DRAWINGSCALE{1, INT32_MAX}));
}

TEST_F(DrawingScaleTest, UserListWinsOverTheInstalledOne)
{
    programDir.Write("Quorvex.oll", "1:7\n");
    ASSERT_TRUE(settings.LoadDrawingScales());
    EXPECT_EQ(Scales(settings), (std::vector<DRAWINGSCALE>{{1, 7}}));
    // Whatever was read, the list is written back to the user's folder.
    EXPECT_EQ(settings.ScaleListPath, userDir.File("Quorvex.oll"));

    // The same object is loaded again, so the search must start afresh in the user's folder and
    // not return to the file found last time.
    userDir.Write("Quorvex.oll", "1:8\n");
    ASSERT_TRUE(settings.LoadDrawingScales());
    EXPECT_EQ(Scales(settings), (std::vector<DRAWINGSCALE>{{1, 8}}));
}

TEST_F(DrawingScaleTest, SavedListReadsBackAsItWasWritten)
{
    ASSERT_FALSE(settings.LoadDrawingScales());
    // Setting the count to zero empties the list; the loop then overwrites the default entries
    // from the front and raises the count with each one.
    settings.DrawingScaleCount = 0;
    // The values cover both written forms, a negative number, a zero and the limits of 32 bits.
    // The first element names its type, without which the loop could not deduce the type of the
    // list.
    for (DRAWINGSCALE s : {DRAWINGSCALE{1, 50}, {2, 3}, {-1, 7}, {1, 0}, {INT32_MIN, INT32_MAX}})
        settings.DrawingScales[settings.DrawingScaleCount++] = s;
    // The user's folder is made on a first save.
    ScopedEnv deeper{"QUORVEX_DATA_HOME", userDir.File("new/folder")};
    // The path is set by hand because no load has run since the variable changed, and
    // SaveDrawingScales writes to ScaleListPath.
    settings.ScaleListPath = userDir.File("new/folder/Quorvex.oll");
    ASSERT_TRUE(settings.SaveDrawingScales());

    QFile file(settings.ScaleListPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A scale whose first number is 1 is written as its second number alone, so 1:50 becomes "50"
    // and 1:0 becomes "0". Others are written with blanks round the colon, and lines end in CR LF.
    EXPECT_EQ(file.readAll(), QByteArray("50\r\n2 : 3\r\n-1 : 7\r\n0\r\n-2147483648 : 2147483647\r\n"));

    // A new object starts with the default scales, so equality can only come from the file, which
    // it finds through the changed variable. The order is kept too, since saving does not sort.
    CSettings reread;
    ASSERT_TRUE(reread.LoadDrawingScales());
    EXPECT_EQ(Scales(reread), Scales(settings));
}

TEST_F(DrawingScaleTest, UnwritableListKeepsTheOldFile)
{
    // A plain file stands where the path needs a folder, so the folder cannot be made whatever
    // rights the test runs with. Read-only permissions would not stop an administrator account.
    const QString blocker = userDir.Write("blocker", "not a folder");
    settings.ScaleListPath = blocker + "/Quorvex.oll";
    EXPECT_FALSE(settings.SaveDrawingScales());
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "not a folder");
}

TEST_F(DrawingScaleTest, SortOrdersByFirstThenSecond)
{
    userDir.Write("Quorvex.oll", "1:100\n1:50\n2:1\n1:1\n-3:4\n");
    ASSERT_TRUE(settings.LoadDrawingScales());
    settings.SortDrawingScales();
    // Both numbers compare as signed integers, so -3:4 comes first, and among the scales starting
    // with 1 the second number decides: 1, 50, 100.
    EXPECT_EQ(Scales(settings), (std::vector<DRAWINGSCALE>{{-3, 4}, {1, 1}, {1, 50}, {1, 100}, {2, 1}}));
}

TEST(ExportFormats, KeywordsNameFormatsCaseInsensitivelyAndWhole)
{
    // 0 means no such format. The keyword must match as a whole and is not trimmed, so "pd" and
    // "pdf " fail, and a display name such as "Adobe PDF" is no keyword; FindExportFormatByName
    // takes those.
    const std::vector<std::pair<QString, int>> cases = {
        {"pdf", 1},     {"PDFRASTER", 2}, {"Jpeg", 11},
        {"jpg", 11},    {"TIF", 16},      {"tiff", 16},
        {"GBR", 8},     {"gerber", 8},    {"cals", 6},
        {"HPGL", 9},    {"plt", 9},       {"hprtl", 10},
        {"JPEG2K", 12}, {"wmf", 19},      {"JPEG2000", 0},
        {"EPS", 0},     {"", 0},          {"pd", 0},
        {"pdf ", 0},    {"Adobe PDF", 0}, {QString::fromUtf8("p\u017Fd"), 0},
    };
    for (const auto& [keyword, format] : cases)
        EXPECT_EQ(CSettings::GetExportFormatFromName(keyword), format) << keyword.toStdString();
}

TEST(ExportFormats, DisplayNamesMapBackWhole)
{
    EXPECT_EQ(CSettings::FindExportFormatByName("adobe pdf raster"), 2);
    // The shorter name must give 1 although the name of format 2 begins with the same words.
    // Format numbers start at 1, so the count of 19 is also the highest number.
    EXPECT_EQ(CSettings::FindExportFormatByName("Adobe PDF"), 1);
    EXPECT_EQ(CSettings::FindExportFormatByName("Windows Metafile"), 19);
    EXPECT_EQ(CSettings::FindExportFormatByName("Adobe"), 0);
    EXPECT_EQ(CSettings::GetExportFormatCount(), 19);
}

TEST(ExportFormats, InfoAndExtensionOfRowsAndOutsideTheTable)
{
    CSettings s;
    QString name = "keep", ext = "keep";
    // The flags start as TRUE so that a FALSE afterwards proves the call wrote it.
    BOOL multi = TRUE, raster = TRUE, rasterDocs = TRUE;
    EXPECT_TRUE(s.GetExportFormatInfo(4, name, ext, multi, raster, rasterDocs));
    EXPECT_EQ(name, "AutoDesk DWF");
    EXPECT_EQ(ext, "dwf");
    EXPECT_FALSE(multi);
    EXPECT_FALSE(raster);
    EXPECT_TRUE(rasterDocs);

    // 0 and 20 lie just outside the valid range of 1 to 19. A failed lookup leaves both strings as
    // they were but clears the three flags, so callers must check the result before using the
    // name.
    for (int outside : {0, 20, -1}) {
        name = "keep";
        ext = "keep";
        multi = raster = rasterDocs = TRUE;
        EXPECT_FALSE(s.GetExportFormatInfo(outside, name, ext, multi, raster, rasterDocs));
        EXPECT_EQ(name, "keep");
        EXPECT_EQ(ext, "keep");
        EXPECT_FALSE(multi || raster || rasterDocs);
        s.GetExportFormatExtension(outside, ext);
        EXPECT_EQ(ext, "keep");
    }

    // The extension of format 15 depends on SvgCompression of this object, so it cannot be taken
    // from the table alone.
    s.GetExportFormatExtension(15, ext);
    EXPECT_EQ(ext, "svg");
    s.SvgCompression = 1;
    s.GetExportFormatExtension(15, ext);
    EXPECT_EQ(ext, "svgz");
}

TEST(ExportFormats, SaveAsFilterListsNameTwoBlanksAndPattern)
{
    CSettings s;
    QString filter = "old";
    s.BuildExportFilter(filter, FALSE);
    EXPECT_TRUE(filter.startsWith("Adobe PDF  (*.pdf)|*.pdf|Adobe PDF Raster  (*.pdf)|*.pdf|"));
    EXPECT_TRUE(filter.endsWith("Windows Metafile  (*.wmf)|*.wmf||"));
    EXPECT_TRUE(filter.contains("|Scalable Vector Graphics  (*.svg)|*.svg|"));
    // Each of the 19 formats adds a name and a pattern, both followed by a bar, and one more bar
    // ends the list: 39 in all.
    EXPECT_EQ(filter.count('|'), 2 * 19 + 1);

    s.SvgCompression = 1;
    s.BuildExportFilter(filter, FALSE);
    EXPECT_TRUE(filter.contains("|Scalable Vector Graphics  (*.svgz)|*.svgz|"));

    // Raster documents get only the formats that can take a raster page.
    s.BuildExportFilter(filter, TRUE);
    QStringList names;
    // The split gives names at even places and patterns at odd ones. The closing double bar leaves
    // empty parts at the end, which the loop skips. Each name is cut two characters before its
    // bracket to drop the two blanks.
    const QStringList parts = filter.split('|');
    for (int i = 0; i + 1 < parts.size(); i += 2)
        if (!parts[i].isEmpty())
            names << parts[i].left(parts[i].indexOf('(') - 2);
    std::vector<int> formats;
    for (const QString& n : names)
        formats.push_back(CSettings::FindExportFormatByName(n));
    // Formats 3, 5, 7, 8 and 15 are absent. Turning the names back into numbers checks membership
    // and order together.
    EXPECT_EQ(formats, (std::vector<int>{1, 2, 4, 6, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19}));
    EXPECT_TRUE(filter.endsWith("||"));
}

TEST(ExportFormats, OpenFilterAddsCustomExtensionsInSemicolonForm)
{
    CSettings s;
    QString filter;
    s.BuildOpenFilter(filter);
    // Every supported type first, then all files once, then the types one by one.
    EXPECT_TRUE(filter.startsWith("All Supported Files|*.plt;*.hpg;*.hpgl;*plt;*.hp2;*.pcl;*.rtl;*.pdf;"));
    EXPECT_TRUE(filter.contains(
        "*.zip;*.qpr|All Files (*.*)|*.*|Plot Files|*.plt|HP-GL/2|*.hpg;*.hpgl;*plt;*.hp2;*.pcl;*.rtl|"));
    EXPECT_TRUE(filter.endsWith("|ZIP Files|*.zip|Quorvex Project Files|*.qpr|"));

    // Commas are accepted as input, but BuildOpenFilter turns them into semicolons and stores that
    // form back in the settings, so the call changes the object it is made on.
    s.CustomExtensions = "*.abc,*.def";
    s.BuildOpenFilter(filter);
    EXPECT_TRUE(filter.startsWith("All Supported Files|*.abc;*.def;*.plt;"));
    EXPECT_TRUE(filter.contains("|All Files (*.*)|*.*|Custom|*.abc;*.def|Plot Files|"));
    EXPECT_EQ(s.CustomExtensions, "*.abc;*.def");
}

TEST(PaperTable, LookupsByIndexAndShortName)
{
    PAPERINFO a4;
    ASSERT_TRUE(CSettings::GetPaperSize(7, a4));
    EXPECT_EQ(CSettings::GetPaperSizeCount(), 40);

    // Index -1 marks names that must not be found. Case is ignored, but blanks, a mere beginning
    // such as "A" and an accented letter must not pass for A4.
    const std::vector<std::pair<QString, int>> cases = {
        {"A4", 7},
        {"a4", 7},
        {"Engineering-A", 20},
        {"engineering-a", 20},
        {"a3f", 39},
        {"A4 ", -1},
        {" A4", -1},
        {"", -1},
        {"A", -1},
        {QString::fromUtf8("\u00C44"), -1},
    };
    for (const auto& [name, index] : cases) {
        SCOPED_TRACE(name.toStdString());
        PAPERINFO found;
        const BOOL ok = CSettings::FindPaperSizeW(name, found);
        ASSERT_EQ(ok, index >= 0 ? TRUE : FALSE);
        if (index >= 0) {
            PAPERINFO expected;
            ASSERT_TRUE(CSettings::GetPaperSize(index, expected));
            EXPECT_EQ(found.longName, expected.longName);
        }
    }
    // FindPaperSize takes the same short names as FindPaperSizeW. The width of 8.5 goes with unit
    // 1, so sizes are in the unit of their row and are not converted to millimetres.
    PAPERINFO byNarrow;
    EXPECT_TRUE(CSettings::FindPaperSize("letter", byNarrow));
    EXPECT_STREQ(byNarrow.longName, "Letter  (8.5 x 11 inch)");
    EXPECT_EQ(byNarrow.unit, 1);
    EXPECT_DOUBLE_EQ(byNarrow.width, 8.5);

    PAPERINFO untouched;
    untouched.width = 99;
    // Valid indices run from 0 to 39, so 40 is the first one past the end. On failure the caller's
    // record and name stay as they were.
    EXPECT_FALSE(CSettings::GetPaperSize(40, untouched));
    EXPECT_FALSE(CSettings::GetPaperSize(-1, untouched));
    EXPECT_EQ(untouched.width, 99);

    QString shortName = "keep";
    EXPECT_TRUE(CSettings::GetPaperShortName(30, shortName));
    EXPECT_EQ(shortName, "Architectural-E2");
    shortName = "keep";
    EXPECT_FALSE(CSettings::GetPaperShortName(40, shortName));
    EXPECT_EQ(shortName, "keep");
}

TEST(PaperTable, NameBySizeNearestAreaWithinFivePercent)
{
    struct Case {
        double w, h;
        const char* name; // nullptr: nothing written
        BOOL fits;
    };
    // Area picks the name, and the sides, in either order, decide the result. 150 x 420 is 63000
    // mm², about 1% off A4's 62370, so A4 is named but does not fit. 200 x 400 is 80000, about 4%
    // above Legal. 100 x 100 has no paper near enough, so nothing is written. Letter and
    // Engineering A are both 8.5 x 11 inch; this lookup gives the latter.
    const Case cases[] = {
        {210, 297, "ISO A4 (210 x 297 mm)", TRUE},
        {297, 210, "ISO A4 (210 x 297 mm)", TRUE},
        {212, 300, "ISO A4 (210 x 297 mm)", TRUE},
        {215.9, 279.4, "Engineering A (8.5 x 11 inch)", TRUE},
        {279.4, 215.9, "Engineering A (8.5 x 11 inch)", TRUE},
        {150, 420, "ISO A4 (210 x 297 mm)", FALSE},
        {200, 400, "Legal   (8.5 x 14 inch)", FALSE},
        {100, 100, nullptr, FALSE},
        {0, 0, nullptr, FALSE},
        {1e12, 1e12, nullptr, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        QString name = "untouched";
        EXPECT_EQ(CSettings::GetPaperSizeName(c.w, c.h, name), c.fits);
        EXPECT_EQ(name, c.name ? QString::fromLatin1(c.name) : QStringLiteral("untouched"));
    }
}

TEST(Background, VectorFilesFollowTheChoiceOthersAreWhite)
{
    CSettings s;
    s.CustomBackColor = 0x00FF00;
    struct Case {
        int bkix;
        int fileType;
        COLORREF expected;
    };
    // For the file types 1, 15 and 20 index 2 gives the custom colour; index 1 gives black, shown
    // here for type 1. Indices outside these two give white, and so do types 2 and 5 whatever the
    // index.
    const Case cases[] = {
        {2, 1, 0x00FF00}, {2, 15, 0x00FF00}, {2, 20, 0x00FF00}, {2, 2, 0xFFFFFF},   {1, 1, 0x000000},
        {1, 5, 0xFFFFFF}, {0, 1, 0xFFFFFF},  {3, 1, 0xFFFFFF},  {-1, 15, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        s.BackColorIndex = c.bkix;
        EXPECT_EQ(s.GetBackgroundColor(c.fileType), c.expected)
            << "bkix " << c.bkix << " type " << c.fileType;
    }
}

TEST(RenderOptionsFromSettings, TakeArcResolutionAndTextPenTableOfThisObject)
{
    // A settings object other than the program's own must hand out its own values.
    CSettings s;
    // Both values are derived from the global object so that they are sure to differ from it;
    // equal values would let a read from the wrong object pass.
    s.ArcResolution = theSettings.ArcResolution + 17;
    s.TextPenTable = theSettings.TextPenTable ? 0 : 1;
    RENDEROPTIONS options;
    qx::model::GetRenderOptions(s, options);
    EXPECT_EQ(options.arcResolution, s.ArcResolution);
    EXPECT_EQ(options.textPenTable, s.TextPenTable);
}

TEST(SaveSecurity, ResetAllowsEverythingAndForgetsThePassword)
{
    CSettings s;
    s.AllowPrinting = s.AllowModifications = s.AllowCopying = 0;
    s.SavePassword = "secret";
    s.ResetSaveSecurity();
    EXPECT_EQ(s.AllowPrinting + s.AllowModifications + s.AllowCopying, 3);
    EXPECT_TRUE(s.SavePassword.isEmpty());
}

// The record is five 4-byte numbers, eight single bytes and 32 UTF-16 units for the face name: 20
// + 8 + 64 = 92 bytes. The offsets below follow from that.
TEST(FontRecord, StoredFormIsNinetyTwoLittleEndianBytes)
{
    LOGFONTW f;
    f.lfHeight = -64;
    f.lfWeight = 700;
    f.lfItalic = 1;
    f.lfCharSet = 177;
    f.SetFaceName("Arial");
    const QByteArray b = f.ToBytes();
    ASSERT_EQ(b.size(), 92);
    // -64 is FFFFFFC0 in two's complement, lowest byte first; the weight 700 is 02BC, stored as BC
    // 02. The lengths are passed because a QByteArray built from a bare literal would stop at the
    // first zero byte.
    EXPECT_EQ(b.left(4), QByteArray("\xC0\xFF\xFF\xFF", 4));
    EXPECT_EQ(b.mid(16, 4), QByteArray("\xBC\x02\x00\x00", 4));
    EXPECT_EQ(static_cast<unsigned char>(b[20]), 1);
    // The cast is needed where char is signed: 177 would otherwise read as -79.
    EXPECT_EQ(static_cast<unsigned char>(b[23]), 177);
    EXPECT_EQ(b.mid(28, 12), QByteArray("A\0r\0i\0a\0l\0\0\0", 12));

    LOGFONTW back;
    back.OverwriteFromBytes(b);
    EXPECT_EQ(back, f);

    // A short block changes only the fields it covers; a longer one is cut at 92 bytes.
    LOGFONTW partial = f;
    // Four bytes cover the height alone (hex 14 is 20), so weight and face name keep their values.
    partial.OverwriteFromBytes(QByteArray("\x14\x00\x00\x00", 4));
    EXPECT_EQ(partial.lfHeight, 20);
    EXPECT_EQ(partial.lfWeight, 700);
    EXPECT_EQ(partial.FaceName(), "Arial");
    LOGFONTW longer;
    longer.OverwriteFromBytes(b + QByteArray(50, 'x'));
    EXPECT_EQ(longer, f);

    LOGFONTW cut;
    cut.SetFaceName(QString(40, 'x'));
    // The name field holds 32 units and the last is kept for the terminating zero, so 31 of the 40
    // letters remain.
    EXPECT_EQ(cut.FaceName().size(), 31);
}

TEST(MachineFacts, ThisMachineReportsItsMemorySoThatDocumentsGetABudget)
{
    // /proc/meminfo states a size of 0: a reader that trusts that sees no memory, and every
    // document then runs without a budget.
    const qx::app::MachineFacts facts = qx::app::CurrentMachineFacts();
    EXPECT_GT(facts.totalMemory, 0);
    EXPECT_GT(facts.availableMemory, 0);
    EXPECT_LE(facts.availableMemory, facts.totalMemory);
    // An unknown total would give a budget of 0, which means no limit, so a value above 0 shows
    // that the memory size really reached the calculation.
    EXPECT_GT(qx::app::DefaultDocumentMemoryMB(facts.totalMemory, false), 0);
}
