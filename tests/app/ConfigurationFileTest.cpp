/*
 * Writes small configuration files, reads them with the plot or convert reader of CSettings and
 * checks the members that result. RunCases puts the matching header line before the text of a case
 * and starts from a fresh CSettings, so no case sees the values of another. The keyword tests run
 * once per locale; the header test writes whole files itself to see which ones a reader refuses.
 */
#include "app/Settings.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>

namespace {

const QByteArray kPlot = "[Quorvex Plot Configuration]\n";
const QByteArray kConvert = "[Quorvex Convert Configuration]\n";

struct ConfigCase {
    const char* name;
    QByteArray text;
    std::function<void(const CSettings&)> check;
};

void RunCases(bool plot, const std::vector<ConfigCase>& cases)
{
    qx::test::TempFolder dir;
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.name);
        CSettings s;
        const QString path = dir.Write(QStringLiteral("cfg.txt"), (plot ? kPlot : kConvert) + c.text);
        // The assertion leaves RunCases at once, so the remaining cases of the table do not run
        // after a refused file.
        ASSERT_TRUE(plot ? s.ReadPlotConfiguration(path) : s.ReadConvertConfiguration(path));
        // A new object has SaveOnExit at 1, so 0 proves that the reader cleared it.
        EXPECT_EQ(s.SaveOnExit, 0);
        c.check(s);
    }
}

// The readers must not follow the user's locale: "0.5" stays a half under a comma locale.
class ConfigurationFile : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // A null locale only asks for the current name. The name is copied because a later
        // setlocale call may overwrite the returned text.
        m_old = std::setlocale(LC_ALL, nullptr);
        // On failure setlocale returns null and keeps the old locale; skipping avoids a pass that
        // never ran under the wanted one. TearDown runs after a skip too.
        if (!std::setlocale(LC_ALL, GetParam()))
            GTEST_SKIP() << GetParam() << " is not installed";
    }
    void TearDown() override { std::setlocale(LC_ALL, m_old.c_str()); }
    std::string m_old;
};

} // namespace

TEST_P(ConfigurationFile, PlotKeywords)
{
    RunCases(
        true,
        {
            {"scale is a percentage", "SCALE=50\n",
             [](const CSettings& s) {
                 // The percentage is divided by 100, so 50 becomes 0.5.
                 EXPECT_DOUBLE_EQ(s.PrintScale, 0.5);
                 EXPECT_EQ(s.FitToPage, 0);
             }},
            {"scale fit keeps the scale", "scale fit\n",
             [](const CSettings& s) {
                 EXPECT_EQ(s.FitToPage, 1);
                 EXPECT_DOUBLE_EQ(s.PrintScale, 1.0);
             }},
            {"only ON YES TRUE are true", "MONOCHROME=1\nCENTER=0\nPOSTER yes\n",
             [](const CSettings& s) {
                 // The digit 1 does not count as true, and POSTER shows that a blank separates
                 // keyword and value as well as "=" does.
                 EXPECT_EQ(s.PrintMonochrome, 0);
                 EXPECT_EQ(s.CenterOnPage, 0);
                 EXPECT_EQ(s.PosterMode, 1);
             }},
            {"header rest and footer alone", "HEADER=Page &p of &P\nFOOTER\n",
             [](const CSettings& s) {
                 EXPECT_EQ(s.HeaderText, "Page &p of &P");
                 EXPECT_EQ(s.EnableHeader, 1);
                 // FOOTER without a text turns the footer off but does not empty FooterText.
                 EXPECT_EQ(s.EnableFooter, 0);
                 EXPECT_EQ(s.FooterText, "Page &p of &P");
             }},
            {"token ends at a blank", "PENTABLE=/pens/Plot Pens.qpt\n",
             [](const CSettings& s) {
                 EXPECT_EQ(s.ConfigPenTableFile, "/pens/Plot");
                 EXPECT_EQ(s.UsePenTable, 1);
             }},
            {"paper code, short name, unknown", "PAPERSIZE=9\nPAPERSIZE=a3\nPAPERSIZE=Foo\n",
             [](const CSettings& s) {
                 // The three lines act in turn: "a3" sets the paper name in capitals while
                 // PaperSize ends at 9, and the unknown "Foo" disturbs neither.
                 EXPECT_EQ(s.PaperSize, 9);
                 EXPECT_EQ(s.PrintPaperName, "A3");
             }},
            {"font list", "FONT=Arial,24,Bold Italic\n",
             [](const CSettings& s) {
                 EXPECT_EQ(s.PrintFont.FaceName(), "Arial");
                 EXPECT_EQ(s.PrintFont.lfHeight, 24);
                 EXPECT_EQ(s.PrintFont.lfWeight, 700);
                 EXPECT_EQ(s.PrintFont.lfItalic, 1);
             }},
            {"watermark position in millimetres", "WATERMARKFIXEDPOS=25.4,50.8\nWATERMARKCOLOR=#FF8000\n",
             [](const CSettings& s) {
                 EXPECT_EQ(s.WatermarkFixed, 1);
                 // Positions are held in inches: 25.4 / 25.4 = 1.0 and 50.8 / 25.4 = 2.0.
                 EXPECT_DOUBLE_EQ(s.WatermarkLeft, 1.0);
                 EXPECT_DOUBLE_EQ(s.WatermarkBottom, 2.0);
                 // The text gives red first, the member holds red in the lowest byte, so FF 80 00
                 // turns into 0x0080FF.
                 EXPECT_EQ(s.WatermarkColor, 0x0080FFu);
             }},
            {"rotation and orientation ranges", "ROTATION=0\nORIENTATION = 2\nCOPIES=3\n",
             [](const CSettings& s) {
                 EXPECT_EQ(s.InitRotated, 0);
                 EXPECT_EQ(s.Orientation, 1);
                 EXPECT_EQ(s.PlotCopies, 3);
             }},
            {"comments, other sections, long lines",
             "; SCALE=10\n[Other]\n# COPIES=9\nPRINTERNAME=" + QByteArray(140, 'x') + "\nROTATION 270\n",
             [](const CSettings& s) {
                 // The commented SCALE and COPIES lines leave the defaults of 1, whereas keywords
                 // below "[Other]" are still read.
                 EXPECT_EQ(s.PrintScale, 1.0);
                 EXPECT_EQ(s.PlotCopies, 1);
                 // A line counts up to 127 characters. "PRINTERNAME=" takes 12 of them, so 115 of
                 // the 140 letters remain.
                 EXPECT_EQ(s.PlotPrinterName, QString(127 - 12, u'x'));
                 EXPECT_EQ(s.InitRotation, 270);
             }},
        });
}

TEST_P(ConfigurationFile, ConvertKeywords)
{
    RunCases(false, {
                        {"colour TIFF falls back to no compression", "RASTERBPP=24\nTIFFCOMPRESSION=4\n",
                         [](const CSettings& s) {
                             // One TIFFCOMPRESSION value feeds both members, and RASTERBPP decides
                             // the colour one: at 24 bits 4 becomes 1, at 1 bit it stays 4.
                             EXPECT_EQ(s.TiffMonoCompression, 4);
                             EXPECT_EQ(s.TiffColorCompression, 1);
                         }},
                        {"mono TIFF keeps Group 4", "RASTERBPP=1\nTIFFCOMPRESSION=4\n",
                         [](const CSettings& s) { EXPECT_EQ(s.TiffColorCompression, 4); }},
                        {"scale and sizes", "SCALE=12.5\nUSERWIDTH 8.25\nCUSTOMBACKCOLOR=255\nLOGFILE=on\n",
                         [](const CSettings& s) {
                             EXPECT_DOUBLE_EQ(s.ExportScale, 0.125);
                             EXPECT_DOUBLE_EQ(s.UserWidth, 8.25);
                             // The colour is a plain decimal number here, 255 being 0xFF.
                             EXPECT_EQ(s.CustomBackColor, 0xFFu);
                             EXPECT_EQ(s.ConversionLogEnabled, 1);
                         }},
                    });
}

INSTANTIATE_TEST_SUITE_P(Locales, ConfigurationFile, ::testing::Values("C", "de_DE.UTF-8"));

TEST(ConfigurationFileHeader, WrongOrMissingHeaderChangesNothing)
{
    qx::test::TempFolder dir;
    struct Case {
        QByteArray text;
        bool plot;
        bool accepted;
    };
    // The header must match in case and belong to the reader that is called; trailing blanks and a
    // carriage return are tolerated.
    const Case cases[] = {
        {"[quorvex plot configuration]\nSCALE=50\n", true, false},
        {"[Quorvex Plot Configuration]   \r\nSCALE=50\n", true, true},
        {"[Quorvex Plot Configuration]\nSCALE=50\n", false, false},
        {"", true, false},
    };
    for (const Case& c : cases) {
        CSettings s;
        const QString path = dir.Write(QStringLiteral("c.txt"), c.text);
        const BOOL read = c.plot ? s.ReadPlotConfiguration(path) : s.ReadConvertConfiguration(path);
        EXPECT_EQ(read, c.accepted ? TRUE : FALSE) << c.text.constData();
        // A refused file must leave the object at its defaults, SaveOnExit included, even though a
        // valid SCALE line follows the header.
        EXPECT_EQ(s.SaveOnExit, c.accepted ? 0 : 1);
        EXPECT_DOUBLE_EQ(s.PrintScale, c.accepted ? 0.5 : 1.0);
    }
    CSettings s;
    // A file that does not exist and a folder are refused like a wrong header.
    EXPECT_FALSE(s.ReadPlotConfiguration(dir.File(QStringLiteral("missing.txt"))));
    EXPECT_FALSE(s.ReadPlotConfiguration(dir.Path()));
}
