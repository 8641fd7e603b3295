// Converting a document: output size by the scaling settings, one file or one file per page with
// its log, the large-PDF questions, and outputs that cannot be written.
#include "convert/DocumentConversion.h"

#include "app/Settings.h"
#include "export/ExportTestSupport.h"
#include "model/Zuvezed.h"
#include "platform/Format.h"
#include "support/OutsideTools.h"
#include "support/RecordingPrompt.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace {

using qx::convert::ConversionResult;
using qx::PromptAnswer;

// The format numbers handed to RequestFromSettings. The conversion picks its exporter by them, and
// a number that has none, such as the 0, -1 and 20 tried further down, gives NoExporter.
constexpr int kPdf = 1;
constexpr int kSvg = 15;

// The export settings these tests change, put back after each.
class Conversion : public ::testing::Test {
protected:
    // Gives every test the same start: scale 1.0, one file with all its pages, no log, large
    // format off. UserWidth and UserHeight are not set here, so a test that fits to the user size
    // sets them itself.
    void SetUp() override
    {
        theSettings.ScalingType = 0;
        theSettings.ExportScale = 1.0;
        theSettings.MultiFile = 0;
        theSettings.MultiPage = 1;
        theSettings.ConversionLogEnabled = 0;
        theSettings.LogUnits = 0;
        theSettings.PdfLargeFormat = 0;
        theSettings.SvgCompression = 0;
        theSettings.ConvertPaperName.clear();
        theSettings.ConvertLandscape = 0;
    }
    // googletest constructs the fixture before it calls SetUp, so these members are built while
    // the settings still hold what they held before the test. A setting that a new test changes
    // belongs in one of the two lists, or its value stays behind for the tests that follow.
    qx::test::SettingsRestore m_restore{&theSettings.ScalingType,    &theSettings.MultiFile,
                                        &theSettings.MultiPage,      &theSettings.ConversionLogEnabled,
                                        &theSettings.LogUnits,       &theSettings.PdfLargeFormat,
                                        &theSettings.SvgCompression, &theSettings.ConvertLandscape};
    qx::test::SettingsRestore m_restoreOthers{&theSettings.ExportScale, &theSettings.UserWidth,
                                              &theSettings.UserHeight, &theSettings.ConvertPaperName};
    // A new fixture is made for each test, so the folder starts empty. The checks that a failed
    // conversion leaves nothing behind rely on that.
    qx::test::TempFolder m_dir;
};

// A plot of the given pages, each a frame of width x height drawing units.
std::unique_ptr<CZuvezed> Plot(int pages, int width, int height)
{
    // The corners are drawn at width - 1 and height - 1 because the extent is a highest
    // coordinate, not a size: a width of 2032 gives maxX 2031, and Source adds the 1 back. There
    // are 1016 units to the inch, so 2032 is 2 inches.
    auto m = std::make_unique<CZuvezed>();
    m->SetFileType(1);
    for (int p = 0; p < pages; ++p) {
        m->SelectPen(1 + p);
        m->Rectangle(0, 0, width - 1, height - 1);
        m->Line(0, 0, width - 1, height - 1);
        // A page break goes only between pages. One after the last page would begin a further page
        // with nothing on it.
        if (p + 1 < pages)
            m->NewPage();
    }
    m->EndDocument();
    return m;
}

// Describes the model to the conversion. The source holds a plain pointer and owns nothing, so the
// model must outlive it. The page size is taken from the first page, which is enough here because
// Plot draws its pages all in one size.
qx::convert::CONVERSIONSOURCE Source(CZuvezed& m, int pages)
{
    qx::convert::CONVERSIONSOURCE s;
    s.model = &m;
    s.pageCount = pages;
    s.pageWidth = m.GetPage(0).maxX + 1;
    s.pageHeight = m.GetPage(0).maxY + 1;
    return s;
}

// The request of the settings as the tests left them; a Yes to large format support is kept in
// the settings, as the window keeps it.
qx::convert::CONVERSIONREQUEST Request(const QString& path, int format, bool interactive = false)
{
    // The request is made from the settings as they are at this moment, so a test changes the
    // settings first and calls this afterwards, anew for each conversion.
    qx::convert::CONVERSIONREQUEST r = qx::convert::RequestFromSettings(theSettings, path, format);
    r.interactive = interactive;
    // The callback captures nothing and writes straight to the global settings, so it stays valid
    // however long the request is kept.
    r.largeFormatAccepted = [] { theSettings.PdfLargeFormat = 1; };
    return r;
}

// The page is 20 x 10 inches throughout, and a fit takes the smaller of the two ratios, so that
// the page keeps its proportions and lies within the paper.
TEST_F(Conversion, ScaleFollowsTheScalingType)
{
    struct Case {
        const char* name;
        int type;
        const char* paper;
        int landscape;
        double expected;
    };
    // A4 is 210 x 297 mm, or 8.2677 x 11.6929 inches. Upright, the width decides: 8.2677 / 20 =
    // 0.413386, against 11.6929 / 10 = 1.169. Turned, it is 11.6929 / 20 = 0.584646, against
    // 0.827. The user size of 10 x 10 inches gives 10 / 20 = 0.5. ExportScale is 2.5 for all rows,
    // so a row other than the first that used it would show.
    const Case cases[] = {
        {"user scale", 0, "", 0, 2.5},
        {"fit to A4", 1, "A4", 0, 0.413386},
        {"fit to A4 turned", 1, "A4", 1, 0.584646},
        {"fit to the user size", 2, "", 0, 0.5},
        {"anything else", 5, "", 0, 1.0},
    };
    theSettings.ExportScale = 2.5;
    theSettings.UserWidth = 10.0;
    theSettings.UserHeight = 10.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        theSettings.ScalingType = c.type;
        theSettings.ConvertPaperName = QString::fromLatin1(c.paper);
        theSettings.ConvertLandscape = c.landscape;
        EXPECT_NEAR(qx::convert::ConversionScale(qx::convert::RequestFromSettings(theSettings), 20.0, 10.0),
                    c.expected, 1e-6);
    }
    // A page without extent has no ratio to fit by, so the scale must come out as 1.0 and not as
    // the result of a division by zero.
    theSettings.ScalingType = 1;
    EXPECT_DOUBLE_EQ(qx::convert::ConversionScale(qx::convert::RequestFromSettings(theSettings), 0.0, 0.0),
                     1.0);
}

// Checks that the fitting scale reaches the file itself, by reading the page size back from the
// PDF in points.
TEST_F(Conversion, FittedPdfPageHasThePapersScale)
{
    // 20 x 10 inches at 1016 units to the inch, the same page as in the scale test above.
    auto m = Plot(1, 20320, 10160);
    struct Case {
        int type;
        double width;
        double height;
    };
    theSettings.ConvertPaperName = QStringLiteral("A4");
    theSettings.UserWidth = 10.0;
    theSettings.UserHeight = 10.0;
    // With A4 the scale is 0.413386, so the width is 20 * 0.413386 * 72 = 595.28 points and the
    // height half of that. With the user size the scale is 0.5, which gives 20 * 0.5 * 72 = 720 by
    // 360. The page takes the size of the scaled drawing, not that of the whole sheet of paper.
    for (const Case& c : {Case{1, 595.28, 297.64}, Case{2, 720.0, 360.0}}) {
        theSettings.ScalingType = c.type;
        const QString out = m_dir.File(QStringLiteral("fit.pdf"));
        ASSERT_EQ(qx::convert::ConvertDocument(Source(*m, 1), Request(out, kPdf)), ConversionResult::Written);
        double w = 0, h = 0;
        ASSERT_TRUE(qx::test::PdfPageSize(out, w, h));
        EXPECT_NEAR(w, c.width, 0.1);
        EXPECT_NEAR(h, c.height, 0.1);
    }
}

// MultiFile stays 0 from SetUp, so only MultiPage decides here. ConversionReadsEveryPage must
// agree with what the conversion does, since it tells beforehand whether pages other than the
// current one are needed.
TEST_F(Conversion, OneFileHoldsAllPagesOnlyWhenMultiPage)
{
    auto m = Plot(2, 2032, 1016);
    for (int multiPage : {1, 0}) {
        theSettings.MultiPage = multiPage;
        const QString out = m_dir.File(QStringLiteral("plan%1.pdf").arg(multiPage));
        ASSERT_EQ(qx::convert::ConvertDocument(Source(*m, 2), Request(out, kPdf)), ConversionResult::Written);
        EXPECT_EQ(qx::test::PdfInfo(out).value(QStringLiteral("Pages")), multiPage ? "2" : "1");
        EXPECT_EQ(qx::convert::ConversionReadsEveryPage(Request(out, kPdf)), multiPage == 1);
    }
    // A single-page format takes the current page only.
    const QString svg = m_dir.File(QStringLiteral("plan.svg"));
    // MultiPage is still 0 from the last turn of the loop, and the current page is the second one,
    // counted from 0.
    auto source = Source(*m, 2);
    source.currentPage = 1;
    EXPECT_FALSE(qx::convert::ConversionReadsEveryPage(Request(svg, kSvg)));
    ASSERT_EQ(qx::convert::ConvertDocument(source, Request(svg, kSvg)), ConversionResult::Written);
    EXPECT_TRUE(qx::test::XmlWellFormed(svg));
    // The filter leaves out the PDFs written above. The exact list shows that the name was kept as
    // given, with no page number added, although the model has two pages.
    EXPECT_EQ(QDir(m_dir.Path()).entryList({QStringLiteral("*.svg")}, QDir::Files), QStringList{"plan.svg"});
}

// Each page goes to a file of its own, numbered from 001 before the extension, while one log
// beside them covers the whole run and is named after the requested output with .log added.
TEST_F(Conversion, OneFilePerPageWithItsOwnLog)
{
    theSettings.MultiFile = 1;
    theSettings.ConversionLogEnabled = 1;
    auto m = Plot(3, 2032, 1016);
    for (int inches : {0, 1}) {
        SCOPED_TRACE(inches);
        theSettings.LogUnits = inches;
        // Each unit gets its own folder, so the file list checked below holds the files of one run
        // only.
        QDir(m_dir.Path()).mkpath(QStringLiteral("out%1").arg(inches));
        const QString out = m_dir.File(QStringLiteral("out%1/plan.svg").arg(inches));
        // German writes a decimal comma. The locale is in force during the conversion, so a number
        // formatted by the locale would show up in the log.
        qx::test::ScopedLocale german("de_DE.UTF-8");
        EXPECT_TRUE(qx::convert::ConversionReadsEveryPage(Request(out, kSvg)));
        ASSERT_EQ(qx::convert::ConvertDocument(Source(*m, 3), Request(out, kSvg)), ConversionResult::Written);
        // The log belongs to one conversion. Once that returns, the settings must no longer point
        // to it.
        EXPECT_EQ(theSettings.ConversionLog, nullptr);
        // The list is sorted by name, and the dot sorts before the underscore, which puts the log
        // ahead of the pages.
        EXPECT_EQ(QDir(m_dir.File(QStringLiteral("out%1").arg(inches))).entryList(QDir::Files),
                  (QStringList{"plan.svg.log", "plan_001.svg", "plan_002.svg", "plan_003.svg"}));
        const std::string log = qx::test::ReadFileBytes(out + ".log");
        // A page is 2032 x 1016 units, which is 2 x 1 inches: the log says 2.0000 and 1.0000 in
        // inches, 50.8000 and 25.4000 in mm.
        const double u = inches ? 1.0 : 25.4;
        std::string expected = qx::CFormat("[common]\r\npages=3\r\nunits=%s\r\n\r\n", inches ? "inch" : "mm");
        for (int p = 1; p <= 3; ++p) {
            // Chopping 4 characters takes ".svg" off, so plan.svg becomes plan_001.svg for the
            // first page. The log carries the full path, in the encoding used for file names.
            expected +=
                qx::CFormat("[page_%d]\r\nFilename=%s\r\n", p,
                            QFile::encodeName(out.chopped(4) + qx::CFormatQ("_%03d.svg", p)).constData());
            expected += qx::CFormat("Width_input=%2.4f\r\nHeight_input=%2.4f\r\n", 2.0 * u, 1.0 * u);
            // The scale is 1.0 from SetUp, so the output size equals the input size.
            expected += qx::CFormat("Width_output=%2.4f\r\nHeight_output=%2.4f\r\n\r\n", 2.0 * u, 1.0 * u);
        }
        EXPECT_EQ(log, expected);
    }
}

// Each row converts one page of the given width and 10 inches height, and states which question
// comes up, what the answer leads to and what the file then holds.
TEST_F(Conversion, LargePdfQuestions)
{
    struct Case {
        const char* name;
        int inches;
        int largeFormat;
        bool interactive;
        std::deque<PromptAnswer> answers;
        ConversionResult result;
        const char* question; // the second line of the one question, or none
        const char* userUnit;
        // The width as the page box states it, before a reader applies the user unit. With a unit
        // of 4 a page of 300 inches is stated as 300 * 72 / 4 = 5400 points, hence the 300 * 18 in
        // the rows.
        double pageWidth; // points, 0 when no file
    };
    const char* askLarge =
        "Do you want to enable large format support (only available with Acrobat 7 or higher) ? ";
    const char* askScale = "Press Retry to automatically adjust scaling, or press Cancel to abort.";
    // At 300 inches the user unit is enough, and the question is whether it may be used. At 2000
    // inches the question is about scaling although large format is on; Retry brings the width
    // down to 40 inches, 2880 points, with no user unit. Unattended runs ask nothing: with the
    // setting off, the page is written at its full 21600 points.
    const Case cases[] = {
        {"yes enables the user unit",
         300,
         0,
         true,
         {PromptAnswer::Yes},
         ConversionResult::Written,
         askLarge,
         "/UserUnit 4",
         300 * 18.0},
        {"no writes nothing",
         300,
         0,
         true,
         {PromptAnswer::No},
         ConversionResult::Declined,
         askLarge,
         nullptr,
         0},
        {"setting on asks nothing",
         300,
         1,
         true,
         {},
         ConversionResult::Written,
         nullptr,
         "/UserUnit 4",
         300 * 18.0},
        {"retry fits 40 inches",
         2000,
         1,
         true,
         {PromptAnswer::Retry},
         ConversionResult::Written,
         askScale,
         nullptr,
         40 * 72.0},
        {"cancel writes nothing",
         2000,
         1,
         true,
         {PromptAnswer::Cancel},
         ConversionResult::Declined,
         askScale,
         nullptr,
         0},
        {"unattended asks nothing, setting off",
         300,
         0,
         false,
         {},
         ConversionResult::Written,
         nullptr,
         nullptr,
         300 * 72.0},
        {"unattended uses the unit when allowed",
         300,
         1,
         false,
         {},
         ConversionResult::Written,
         nullptr,
         "/UserUnit 4",
         300 * 18.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for every row, because a Yes in an earlier row switches the setting on.
        theSettings.PdfLargeFormat = c.largeFormat;
        auto m = Plot(1, c.inches * 1016, 10160);
        const QString out = m_dir.File(QStringLiteral("large.pdf"));
        // The rows share one file name. Without this, the file of the row before would still be
        // there when a declined conversion is checked for having written nothing.
        QFile::remove(out);
        qx::test::RecordingPrompt prompt(c.answers);
        EXPECT_EQ(qx::convert::ConvertDocument(Source(*m, 1), Request(out, kPdf, c.interactive)), c.result);
        if (c.question) {
            ASSERT_EQ(prompt.Questions().size(), 1u);
            EXPECT_EQ(prompt.Questions()[0].caption, "PDF Exporter");
            EXPECT_EQ(
                prompt.Questions()[0].text,
                QStringLiteral("The created PDF will have extents that exceed Acrobat's capability, and it "
                               "will be displayed as blank.\n") +
                    QString::fromLatin1(c.question));
        } else {
            EXPECT_TRUE(prompt.Questions().empty());
        }
        EXPECT_EQ(QFile::exists(out), c.pageWidth > 0);
        if (c.pageWidth > 0) {
            const std::string bytes = qx::test::ReadFileBytes(out);
            // Checked both ways: a page that needs no user unit, or is not allowed one, must not
            // carry the entry at all. The search runs over the raw bytes of the file, so it finds
            // the entry only where it is written uncompressed.
            EXPECT_EQ(bytes.find("/UserUnit") != std::string::npos, c.userUnit != nullptr);
            if (c.userUnit) {
                EXPECT_NE(bytes.find(c.userUnit), std::string::npos);
            }
            double w = 0, h = 0;
            ASSERT_TRUE(qx::test::PdfPageSize(out, w, h));
            EXPECT_NEAR(w, c.pageWidth, 0.5);
        }
    }
    EXPECT_EQ(theSettings.PdfLargeFormat, 1) << "Yes keeps large format support on";
}

// Such a number is refused before an output is created, so the folder stays empty after each one.
TEST_F(Conversion, FormatsWithoutWriterWriteNothing)
{
    auto m = Plot(1, 1016, 1016);
    for (int format : {0, -1, 20}) {
        const QString out = m_dir.File(QStringLiteral("x.out"));
        EXPECT_EQ(qx::convert::ConvertDocument(Source(*m, 1), Request(out, format)),
                  ConversionResult::NoExporter);
        EXPECT_TRUE(QDir(m_dir.Path()).isEmpty());
    }
}

// The folder "missing" is never made, so the output cannot be opened. The conversion must report
// that, and must not create the folder to get round it.
TEST_F(Conversion, AnOutputThatCannotBeCreatedFailsAndLeavesNothing)
{
    auto m = Plot(3, 1016, 1016);
    for (int multiFile : {0, 1}) {
        SCOPED_TRACE(multiFile);
        theSettings.MultiFile = multiFile;
        const QString out = m_dir.File(QStringLiteral("missing/plan.pdf"));
        {
            // The inner braces end this prompt before the next one is made, so each records the
            // questions of its own run. This run is not interactive: the failure shows in the
            // result only.
            qx::test::RecordingPrompt prompt;
            EXPECT_EQ(qx::convert::ConvertDocument(Source(*m, 3), Request(out, kPdf)),
                      ConversionResult::OutputFailed);
            EXPECT_TRUE(prompt.Questions().empty());
        }
        qx::test::RecordingPrompt prompt;
        EXPECT_EQ(qx::convert::ConvertDocument(Source(*m, 3), Request(out, kPdf, true)),
                  ConversionResult::OutputFailed);
        // With one file per page, each of the three pages fails on its own and is reported on its
        // own, so a failed page does not stop the ones after it. A single file for all pages fails
        // once.
        ASSERT_EQ(prompt.Questions().size(), multiFile ? 3u : 1u);
        EXPECT_EQ(prompt.Questions()[0].caption, "Quorvex Error");
        EXPECT_EQ(prompt.Questions()[0].text,
                  "Can't create or overwrite file. File is probably opened by another application.");
        EXPECT_TRUE(QDir(m_dir.Path()).isEmpty());
    }
}

TEST_F(Conversion, OverlaysShareTheDrawingsPage)
{
    auto m = Plot(1, 2032, 2032);
    auto a = Plot(1, 1016, 1016);
    auto b = Plot(1, 508, 508);
    auto source = Source(*m, 1);
    // The source takes plain pointers to the overlays' models, so a and b must live until the
    // conversion is done.
    source.overlays = {{a.get(), 1.0, 0.5, 0.5}, {b.get(), 2.0, 1.0, 0.0}};
    const QString out = m_dir.File(QStringLiteral("ov.pdf"));
    ASSERT_EQ(qx::convert::ConvertDocument(source, Request(out, kPdf, true)), ConversionResult::Written);
    EXPECT_EQ(qx::test::PdfInfo(out).value(QStringLiteral("Pages")), "1");
    double w = 0, h = 0;
    ASSERT_TRUE(qx::test::PdfPageSize(out, w, h));
    // The drawing is 2032 units or 2 inches wide, and 2 * 72 = 144 points. The overlays add no
    // page and leave the width as it is.
    EXPECT_NEAR(w, 144.0, 0.1);
}

} // namespace
