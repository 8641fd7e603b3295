// The conversion log in both forms, and whole conversions into SVG files: Begin, the replay and
// End, as the conversion commands run them.
#include "model/ConversionLog.h"
#include "ExportTestSupport.h"
#include "app/Settings.h"
#include "export/ExporterFactory.h"
#include "export/SvgExport.h"
#include "export/ExportReplay.h"
#include "readers/FileLoad.h"
#include "model/Zuvezed.h"
#include "platform/Format.h"
#include "platform/PackedDib.h"
#include "readers/hpgl/rtl/RTLRaster.h"
#include "support/ReaderFiles.h"
#include "support/RecordingExport.h"
#include "support/RecordingPrompt.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The restorer is built with the fixture, before SetUp changes the scaling type, so the four
// listed settings return to their earlier values after each test. Other global state that a test
// changes has to be put back by that test.
class LogSettings : public ::testing::Test {
protected:
    void SetUp() override { theSettings.ScalingType = 0; }
    qx::test::SettingsRestore restore{&theSettings.ConversionLogEnabled, &theSettings.LogUnits,
                                      &theSettings.ScalingType, &theSettings.SvgCompression};
    QTemporaryDir dir;
};

// The horizontal extent of 2032 and the vertical one of 1016 are two inches by one, which makes
// the sizes in the log easy to follow. The same triangle is drawn before and after the fill type
// is set, to cover both states.
void MakeDrawing(CZuvezed& m, int pages)
{
    m.SetFileType(1);
    for (int p = 0; p < pages; ++p) {
        m.SelectPen(1);
        m.SetPenColor(int(RGB(255, 0, 0)));
        m.SetPenWidth(10);
        m.SetLineType(9, 0);
        m.Line(0, 0, 2032, 1016);
        m.Circle(1016, 508, 200);
        const POINT tri[4] = {{0, 0}, {500, 0}, {250, 400}, {0, 0}};
        m.Polygon(4, tri);
        m.SetFillType(3, 50, 45);
        m.Polygon(4, tri);
        m.Arc(500, 500, 300, 0.0, 1.5);
        // A new page is started just between pages; one more after the last would add an empty
        // page to the count.
        if (p + 1 < pages)
            m.NewPage();
    }
    m.EndDocument();
}

TEST_F(LogSettings, ReplayWritesTheLogBesideTheOutput)
{
    theSettings.ConversionLogEnabled = 1;
    theSettings.LogUnits = 0;
    CZuvezed m;
    MakeDrawing(m, 5);
    CRecordingExport dev(90);
    const QString out = dir.path() + "/plan.svg";
    dev.Begin(out, 0, 0, 100, 100, 1);
    EXPORTOPTIONS o;
    // The switches are filled from the settings first and the page is chosen afterwards, so that
    // the choice cannot be overwritten. Pages count from 0, so 2 is the third.
    qx::model::GetExportSwitches(theSettings, o);
    o.page = 2;
    CExportReplay::ExportPage(m, &dev, &o);
    const std::string log = qx::test::ReadFileBytes(out + ".log");
    const std::string name = QFile::encodeName(out).toStdString();
    const double w = m.GetPage(2).maxX, h = m.GetPage(2).maxY;
    // The common part states all five pages of the document, while the one exported page is
    // numbered page_1: sections count the pages written, not their place in the drawing. The input
    // size goes from 1016 units per inch to millimetres; the output size passes through the
    // device's 90 units per inch and comes back to the same value.
    const std::string expected =
        "[common]\r\npages=5\r\nunits=mm\r\n\r\n[page_1]\r\nFilename=" + name + "\r\n" +
        qx::CFormat("Width_input=%2.4f\r\nHeight_input=%2.4f\r\n", w / 1016 * 25.4, h / 1016 * 25.4) +
        qx::CFormat("Width_output=%2.4f\r\nHeight_output=%2.4f\r\n", w * 90 / 1016 / 90 * 25.4,
                    h * 90 / 1016 / 90 * 25.4);
    EXPECT_EQ(log, expected);
}

TEST_F(LogSettings, AllPagesGetOneSectionEach)
{
    theSettings.ConversionLogEnabled = 1;
    theSettings.LogUnits = 1;
    CZuvezed m;
    MakeDrawing(m, 3);
    CRecordingExport dev(1016);
    dev.SetMultiPage(1);
    dev.Begin(dir.path() + "/all.pdf", 0, 0, 100, 100, 3);
    EXPORTOPTIONS o;
    qx::model::GetExportSwitches(theSettings, o);
    // Page -1 asks for every page, which here go into the single output of a multi-page device.
    o.page = -1;
    CExportReplay::ExportPage(m, &dev, &o);
    const std::string log = qx::test::ReadFileBytes(dir.path() + "/all.pdf.log");
    EXPECT_NE(log.find("units=inch\r\n"), std::string::npos);
    const auto p1 = log.find("[page_1]"), p2 = log.find("\r\n\r\n[page_2]"),
               p3 = log.find("\r\n\r\n[page_3]");
    // A failed search gives npos, the largest possible value, so the first two comparisons alone
    // would not notice a missing section. Together with the check on the third they prove that all
    // three exist and stand in order.
    EXPECT_LT(p1, p2);
    EXPECT_LT(p2, p3);
    EXPECT_NE(p3, std::string::npos);
    EXPECT_EQ(log.find("[page_4]"), std::string::npos);
}

TEST_F(LogSettings, CommandsOwnLogSuppressesTheReplaysLog)
{
    theSettings.ConversionLogEnabled = 1;
    CZuvezed m;
    MakeDrawing(m, 1);
    std::FILE* own = std::tmpfile();
    ASSERT_NE(own, nullptr);
    std::FILE* before = theSettings.ConversionLog;
    // As long as the settings hold an open log, the replay leaves the logging to the command that
    // owns it and creates no file beside the output.
    theSettings.ConversionLog = own;
    CRecordingExport dev;
    dev.Begin(dir.path() + "/x.svg", 0, 0, 1, 1, 1);
    EXPORTOPTIONS o;
    qx::model::GetExportSwitches(theSettings, o);
    CExportReplay::ExportPage(m, &dev, &o);
    // The old pointer goes back before the file is closed, so that the settings never hold a
    // closed stream.
    theSettings.ConversionLog = before;
    std::fclose(own);
    EXPECT_FALSE(QFile::exists(dir.path() + "/x.svg.log"));
}

TEST_F(LogSettings, OneFilePerPageForm)
{
    theSettings.LogUnits = 0;
    CZuvezed m;
    MakeDrawing(m, 3);
    const QString logPath = dir.path() + "/plan.svg.log";
    std::FILE* log = std::fopen(QFile::encodeName(logPath).constData(), "wb");
    ASSERT_NE(log, nullptr);
    const QString out = dir.path() + "/plan.svg";
    // The common part is written once, followed by a section for each page. Output sizes are given
    // in device units with their resolution: 180 and 90 at 90 to the inch are two inches and one,
    // or 50.8 and 25.4 mm.
    qx::model::WritePerFileLogCommon(log, m, 3, theSettings.LogUnits != 0);
    for (int p = 0; p < 3; ++p)
        qx::model::WritePerFileLogPage(log, m, p, out, 180.0, 90.0, 90, theSettings.LogUnits != 0);
    // Closing flushes the buffered text, which has to happen before the file is read back.
    std::fclose(log);
    const std::string text = qx::test::ReadFileBytes(logPath);
    // Searching backwards from position 0 can match nowhere but at the start, so this tests how
    // the text begins.
    EXPECT_EQ(text.rfind("[common]\r\npages=3\r\nunits=mm\r\n\r\n[page_1]\r\n", 0), 0u) << text;
    for (int n = 1; n <= 3; ++n) {
        // Page indices start at 0 but file numbers at 1, so the names run from plan_001 to
        // plan_003.
        const std::string name =
            QFile::encodeName(dir.path() + qx::CFormatQ("/plan_%03d.svg", n)).toStdString();
        EXPECT_NE(text.find("Filename=" + name + "\r\n"), std::string::npos) << text;
    }
    const std::string outputLines = "Width_output=50.8000\r\nHeight_output=25.4000\r\n\r\n";
    std::size_t count = 0;
    for (auto at = text.find(outputLines); at != std::string::npos; at = text.find(outputLines, at + 1))
        ++count;
    EXPECT_EQ(count, 3u);
    // This form counts one unit more than maxX for the input width, unlike the replay's log, which
    // uses maxX itself. A maxX of 2032 would give 2033/1016 inches, or 50.8250 mm.
    EXPECT_NE(text.find(qx::CFormat("Width_input=%2.4f\r\n", (m.GetPage(0).maxX + 1) / 1016.0 * 25.4)),
              std::string::npos);
}

TEST_F(LogSettings, RefusedInputNamesItsCauseOnceInTheLogAndOnStderr)
{
    // The raster limit and the memory budget are not among the settings the fixture restores, so
    // they are saved here and put back at the end.
    const std::size_t savedLimit = CRTLRaster::ByteLimit();
    const int savedBudget = theSettings.DocumentMemoryMB;
    struct Case {
        const char* name;
        QByteArray file;
        std::size_t rasterLimit;
        int budgetMb;
        const char* cause;
    };
    // A raster of 3 MB against a budget of 1 MB.
    const QByteArray wide = qx::test::Esc("IN;SP1;PU0,0;PD4000,4000;PU;~%0A") +
                            qx::test::RunLengthRaster(100) + qx::test::Esc("~%0B");
    // Each file meets a different cause: a page cut short, a raster bound of 64 bytes, and a
    // budget of 1 MB. The cases that are not about the raster bound keep its saved value.
    const std::vector<Case> cases = {
        {"cut.cal", qx::test::CalsFile("000064,000032", 64, 32, 6), savedLimit, 0,
         "truncated: coded page ends before its last row"},
        {"tall.plt", qx::test::PlotWithRaster(), 64, 0,
         "over a bound: raster image larger than the raster bound"},
        {"wide.plt", wide, savedLimit, 1,
         "over the memory budget: raster image over the document's memory budget"},
    };
    theSettings.ConversionLogEnabled = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRTLRaster::SetByteLimit(c.rasterLimit);
        theSettings.DocumentMemoryMB = c.budgetMb;
        const QString input = dir.path() + "/" + c.name;
        QFile f(input);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.file);
        f.close();
        // The prompt has to exist before the load, because that is when the cause is reported.
        qx::test::RecordingPrompt prompt;
        CZuvezed m;
        // The options are taken from the settings at this moment, so the budget must already be
        // set.
        m.SetLoadOptions(qx::model::LoadOptions::FromSettings(theSettings));
        // Loading still succeeds when content is refused. The cause travels with the model, which
        // is how both forms of the log can name it later.
        ASSERT_EQ(qx::model::LoadDrawingFile(input, 0, &m, 0), S_OK);
        EXPECT_EQ(prompt.notes, QStringList{input + ": " + c.cause});

        // Every page into one file, and one file per page: the cause heads each log once.
        CRecordingExport dev;
        dev.SetMultiPage(1);
        const QString out = input + ".svg";
        dev.Begin(out, 0, 0, 100, 100, 1);
        EXPORTOPTIONS o;
        qx::model::GetExportSwitches(theSettings, o);
        o.page = -1;
        CExportReplay::ExportPage(m, &dev, &o);
        const std::string line = std::string("failure=") + c.cause + "\r\n";
        const std::string log = qx::test::ReadFileBytes(out + ".log");
        // The failure line must directly follow the units line and precede the first page.
        // Comparing with the last place where units occurs also shows that the common part was not
        // written twice.
        EXPECT_EQ(log.find("units=mm\r\n" + line + "\r\n[page_1]"), log.rfind("units"));
        // The first and last occurrence coincide, so the cause is named once.
        EXPECT_EQ(log.find("failure="), log.rfind("failure="));

        std::FILE* own = std::tmpfile();
        ASSERT_NE(own, nullptr);
        qx::model::WritePerFileLogCommon(own, m, 1, theSettings.LogUnits != 0);
        // The same stream is read after being written, which requires repositioning in between;
        // rewinding also brings the reading to the start. One byte less than the zeroed array is
        // read, so the text stays terminated.
        std::rewind(own);
        char text[256] = {};
        EXPECT_GT(std::fread(text, 1, sizeof text - 1, own), 0u);
        std::fclose(own);
        EXPECT_EQ(std::string(text), "[common]\r\npages=1\r\nunits=mm\r\n" + line + "\r\n");
        // The load gave the one note, and writing both logs has added none.
        EXPECT_EQ(prompt.notes.size(), 1);
    }
    CRTLRaster::SetByteLimit(savedLimit);
    theSettings.DocumentMemoryMB = savedBudget;
}

TEST(ConversionLogNames, PageFileNames)
{
    using qx::model::PageFileName;
    // The number, padded to three digits, goes in front of the last dot of the file name. A dot in
    // a folder name does not count, and a name that merely starts with a dot has no extension, so
    // there the number goes at the end.
    EXPECT_EQ(PageFileName("/out/plan.tif", 1), "/out/plan_001.tif");
    EXPECT_EQ(PageFileName("/out/plan.v2.tif", 12), "/out/plan.v2_012.tif");
    EXPECT_EQ(PageFileName("/out.d/plan", 3), "/out.d/plan_003");
    EXPECT_EQ(PageFileName("/out/.svg", 3), "/out/.svg_003");
}

TEST(ExporterFactory, FormatsWithoutAWriterFail)
{
    std::unique_ptr<CExport> dev;
    // Starting from 7 makes it visible whether the factory touches the flag; creating the SVG
    // writer must leave it as it was.
    int vectorPdf = 7;
    EXPECT_EQ(qx::exporter::CreateExporter(0, dev, vectorPdf,
                                           qx::exporter::ExporterSettings::FromSettings(theSettings)),
              E_FAIL);
    EXPECT_EQ(qx::exporter::CreateExporter(20, dev, vectorPdf,
                                           qx::exporter::ExporterSettings::FromSettings(theSettings)),
              E_FAIL);
    EXPECT_EQ(dev, nullptr);
    ASSERT_EQ(qx::exporter::CreateExporter(15, dev, vectorPdf,
                                           qx::exporter::ExporterSettings::FromSettings(theSettings)),
              S_OK);
    ASSERT_NE(dynamic_cast<CSvgExport*>(dev.get()), nullptr);
    EXPECT_EQ(dev->GetUnitsPerInch(), 90);
    EXPECT_EQ(vectorPdf, 7);
    // The query and the factory must agree on every format from 1 to 19, and a device must exist
    // exactly when creation succeeded. The pointer is new in each round, so it cannot still hold
    // an earlier device.
    for (int format = 1; format <= 19; ++format) {
        std::unique_ptr<CExport> d;
        const HRESULT hr = qx::exporter::CreateExporter(
            format, d, vectorPdf, qx::exporter::ExporterSettings::FromSettings(theSettings));
        EXPECT_EQ(SUCCEEDED(hr), qx::exporter::HasExporter(format)) << format;
        EXPECT_EQ(d != nullptr, SUCCEEDED(hr)) << format;
    }
}

// A conversion as the commands run it: device from the factory, Begin, replay, End.
class SvgConversion : public LogSettings {
protected:
    HRESULT Convert(CZuvezed& m, const QString& out, int compress)
    {
        // The factory receives its settings as they are at the call, so the compression has to be
        // set first.
        theSettings.SvgCompression = compress;
        std::unique_ptr<CExport> dev;
        int vectorPdf = 0;
        const HRESULT made = qx::exporter::CreateExporter(
            15, dev, vectorPdf, qx::exporter::ExporterSettings::FromSettings(theSettings));
        if (FAILED(made))
            return made;
        // Converts model units at 1016 per inch to the device's own, for example 2032 units to 180
        // at 90 per inch.
        const double s = double(dev->GetUnitsPerInch()) / 1016.0;
        HRESULT hr = dev->Begin(out, 0, 0, m.GetPage(0).maxX * s, m.GetPage(0).maxY * s, 1);
        if (FAILED(hr))
            return hr;
        EXPORTOPTIONS o;
        qx::model::GetExportSwitches(theSettings, o);
        CExportReplay::ExportPage(m, dev.get(), &o);
        // The result of End is the result of the conversion, since an error in writing may show up
        // no earlier than here.
        return dev->End();
    }
};

TEST_F(SvgConversion, DrawingBecomesAValidSvgFile)
{
    CZuvezed m;
    MakeDrawing(m, 1);
    const QString out = dir.path() + "/plan.svg";
    ASSERT_EQ(Convert(m, out, 0), S_OK);
    const std::string doc = qx::test::ReadFileBytes(out);
    EXPECT_NE(doc.find("<line "), std::string::npos);
    EXPECT_NE(doc.find("stroke:#FF0000"), std::string::npos);
    QProcess lint;
    // The xmllint program must be installed: if it cannot start, the wait fails and so does the
    // test. It parses the file without output or network access and exits with 0 when the XML is
    // well formed.
    lint.start("xmllint", {"--noout", "--nonet", out});
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
}

TEST_F(SvgConversion, BmpFileGivesAnEmptyPageOfItsSize)
{
    QImage picture(40, 20, QImage::Format_RGB888);
    picture.fill(QColor(200, 30, 30));
    // At 100 dpi the 40 by 20 pixels measure 0.4 by 0.2 inches, which is about 36 by 18 in the
    // SVG's units of 90 per inch.
    picture.setDotsPerMeterX(3937); // 100 dpi
    picture.setDotsPerMeterY(3937);
    const QString bmp = dir.path() + "/scan.bmp";
    ASSERT_TRUE(picture.save(bmp, "BMP"));
    CZuvezed m;
    ASSERT_EQ(qx::model::LoadDrawingFile(bmp, 0, &m, 0), S_OK);
    ASSERT_GT(m.GetPage(0).maxX, 0);
    const QString out = dir.path() + "/scan.svg";
    ASSERT_EQ(Convert(m, out, 0), S_OK);
    const std::string doc = qx::test::ReadFileBytes(out);
    // The writer has no images: the page keeps its size and stays empty.
    EXPECT_NE(doc.find(qx::CFormat("viewBox=\"0 0 %2.2f %2.2f\"", m.GetPage(0).maxX * 90 / 1016.0,
                                   m.GetPage(0).maxY * 90 / 1016.0)),
              std::string::npos)
        << doc;
    EXPECT_EQ(doc.find("<path"), std::string::npos);
    EXPECT_EQ(doc.find("<line"), std::string::npos);
}

TEST_F(SvgConversion, UnwritableOutputFailsAndLeavesNoFile)
{
    CZuvezed m;
    MakeDrawing(m, 1);
    const QString out = dir.path() + "/missing/plan.svg";
    // Both the plain and the compressed form must report the failure.
    EXPECT_EQ(Convert(m, out, 0), E_FAIL);
    EXPECT_EQ(Convert(m, out, 1), E_FAIL);
    EXPECT_FALSE(QFile::exists(out));
    // Hidden entries are listed too, so neither a temporary file nor a newly made folder may be
    // left behind.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

} // namespace
