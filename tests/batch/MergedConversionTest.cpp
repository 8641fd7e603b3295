// Merging drawings into one output: the page total announced against the pages written when
// inputs are missing or unreadable, page sizes by the scaling and rotation settings, where
// missing inputs are looked for, and outputs that cannot be written.
#include "batch/BatchConvert.h"
#include "convert/MergedConversion.h"

#include "app/Settings.h"
#include "docview/RecordingFrame.h"
#include "docview/WindowRequest.h"
#include "export/ExportTestSupport.h"
#include "support/OutsideTools.h"
#include "support/RecordingExport.h"
#include "support/RecordingPrompt.h"
#include "support/TempFolder.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using qx::test::TempFolder;

// Output format numbers, passed as the second argument of WindowRequest by the tests that go
// through ConvertFromCommandLine.
constexpr int kPdf = 1;
constexpr int kHpRtl = 10;
constexpr int kTiff = 16;

// A one-page plot: a frame of w x h plotter units in pen 1.
QByteArray Frame(int w, int h)
{
    // Coordinates run from 0 to w - 1, so Frame(4000, 2000) draws to 3999,1999. The size checks
    // below compare with the full w and h, and their tolerances absorb the missing unit.
    const QByteArray x = QByteArray::number(w - 1), y = QByteArray::number(h - 1);
    return "IN;SP1;PU0,0;PD" + x + ",0," + x + "," + y + ",0," + y + ",0,0;PU;SP0;";
}

// The conversion settings are global, so the fixture puts them into a known state before each test
// and holds the means to put them back afterwards.
class Merge : public ::testing::Test {
protected:
    // The baseline is all pages, fixed scale 1.0, no rotation, portrait and no paper name. Each
    // test then changes just the settings it is about.
    void SetUp() override
    {
        theSettings.IncludeAllPages = 1;
        theSettings.ScalingType = 0;
        theSettings.ExportScale = 1.0;
        theSettings.InitRotated = 0;
        theSettings.InitRotation = 0;
        theSettings.UseRotateInstruction = 0;
        theSettings.ConvertLandscape = 0;
        theSettings.ConvertPaperName.clear();
    }

    // Runs the merge into a recording device; its calls land in calls.
    BOOL RunWithLog(qx::convert::MERGEJOB& job, std::vector<std::string>& calls);

    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // "Line" does not pick up "Polyline" calls. Order is kept.
    static std::vector<std::string> Of(const std::vector<std::string>& calls, const std::string& op)
    {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.rfind(op, 0) == 0)
                out.push_back(c);
        return out;
    }

    // Built with the fixture, so it has the addresses before SetUp assigns anything. A test that
    // changes a further setting must add it here, or the change may leak into later tests.
    qx::test::SettingsRestore m_restore{
        &theSettings.IncludeAllPages, &theSettings.ScalingType,          &theSettings.InitRotated,
        &theSettings.InitRotation,    &theSettings.UseRotateInstruction, &theSettings.ConvertLandscape,
        &theSettings.ExportScale,     &theSettings.ConvertPaperName,     &theSettings.ProgramFolder};
    TempFolder dir;
};

// A recording device whose calls outlive it: the run deletes its device.
class LoggingExport : public CRecordingExport {
public:
    // The log is held by reference, so the vector has to outlive the device.
    explicit LoggingExport(std::vector<std::string>& log) : m_log(log) { SetMultiPage(1); }
    // The log is filled only here, replacing whatever it held. Until the device is destroyed the
    // caller's vector shows nothing of the run.
    ~LoggingExport() override { m_log = Calls(); }

private:
    std::vector<std::string>& m_log;
};

// Replaces the job's device factory and ignores the format number it is given. The lambda keeps a
// reference to calls, so the job must not be run again once that vector is gone. Callers read
// calls right after the return, which relies on the run having destroyed its device by then.
BOOL Merge::RunWithLog(qx::convert::MERGEJOB& job, std::vector<std::string>& calls)
{
    job.makeExporter = [&calls](int, std::unique_ptr<CExport>& device) {
        device = std::make_unique<LoggingExport>(calls);
        return S_OK;
    };
    return qx::convert::RunMergedConversion(job);
}

TEST_F(Merge, PagesWrittenAreThePagesAnnounced)
{
    const QString a = dir.Write(QStringLiteral("a.plt"), Frame(4000, 2000));
    const QString b = dir.Write(QStringLiteral("b.plt"), Frame(3000, 3000));
    // Two kinds of bad input: junk.plt exists but holds 64 bytes of value 1, while missing.plt is
    // only a path and is never written.
    const QString junk = dir.Write(QStringLiteral("junk.plt"), QByteArray(64, '\x01'));
    const QString missing = dir.File(QStringLiteral("missing.plt"));
    struct Case {
        const char* name;
        int allPages;
        std::vector<QString> files;
        int total;
        // Which pages (from 0) are written without any drawing.
        std::vector<int> emptyPages;
    };
    // With all pages, bad inputs drop out of the total: junk, a, missing, b gives 2. With first
    // pages only, the position matters: a bad first input is dropped (junk, a, b gives 2), but a
    // bad later one keeps its place as an empty page (a, junk, b gives 3, with page 1 empty).
    const std::vector<Case> cases = {
        {"all pages", 1, {a, b, a}, 3, {}},
        {"all pages, unreadable and missing inputs count nothing", 1, {junk, a, missing, b}, 2, {}},
        {"first pages, unreadable first: the total shrinks", 0, {junk, a, b}, 2, {}},
        {"first pages, unreadable second: an empty page stands in", 0, {a, junk, b}, 3, {1}},
        {"first pages, missing last", 0, {a, b, missing}, 3, {2}},
    };
    for (const Case& c : cases) {
        theSettings.IncludeAllPages = c.allPages;
        std::vector<std::string> calls;
        qx::convert::MERGEJOB job;
        job.files = c.files;
        job.request = qx::convert::RequestFromSettings(theSettings, dir.File(QStringLiteral("out")));
        ASSERT_TRUE(RunWithLog(job, calls)) << c.name;
        const auto begins = Of(calls, "Begin");
        ASSERT_EQ(begins.size(), 1u) << c.name;
        // The total is the last field of the recorded Begin call. The leading space makes the
        // whole number match, so an expected 2 is not satisfied by 12.
        EXPECT_TRUE(begins[0].ends_with(" " + std::to_string(c.total))) << c.name << ": " << begins[0];
        EXPECT_EQ(Of(calls, "NewPage").size(), std::size_t(c.total)) << c.name;
        ASSERT_EQ(Of(calls, "End").size(), 1u) << c.name;
        // The drawing calls between page ends.
        int page = 0;
        // NewPage closes a page, so drawing recorded before the first one belongs to page 0. Line,
        // NewPage, NewPage, Line gives counts 1, 0, 1 for a total of 3.
        std::vector<int> drawn(std::size_t(c.total), 0);
        for (const std::string& call : calls) {
            if (call.rfind("NewPage", 0) == 0)
                ++page;
            else if (page < c.total && (call.rfind("Line", 0) == 0 || call.rfind("Polyline", 0) == 0))
                ++drawn[std::size_t(page)];
        }
        for (int p = 0; p < c.total; ++p) {
            // Checked in both directions: a listed page must have no drawing, and a page not
            // listed must have some.
            const bool empty = std::find(c.emptyPages.begin(), c.emptyPages.end(), p) != c.emptyPages.end();
            EXPECT_EQ(drawn[std::size_t(p)] == 0, empty) << c.name << ", page " << p;
        }
    }
}

TEST_F(Merge, WritesRealMultiPageFiles)
{
    const QString a = dir.Write(QStringLiteral("a.plt"), Frame(4000, 2000));
    const QString b = dir.Write(QStringLiteral("b.plt"), Frame(3000, 3000));
    const QString junk = dir.Write(QStringLiteral("junk.plt"), QByteArray(64, '\x01'));
    qx::test::RecordingFrame frame;

    const QString tiff = dir.File(QStringLiteral("all.tif"));
    const QString tiffFiles[] = {a, b, a};
    ASSERT_TRUE(ConvertFromCommandLine(qx::docview::WindowRequest(tiff, kTiff), 3, tiffFiles));
    QProcess info;
    // Needs the tiffinfo tool on the path; if it cannot be started, waitForFinished returns false
    // and the test stops here. It prints one directory heading for each page.
    info.start(QStringLiteral("tiffinfo"), {tiff});
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_EQ(
        QString::fromLatin1(info.readAllStandardOutput()).count(QStringLiteral("TIFF Directory at offset")),
        3);

    // With first pages only, the unreadable second input still takes up a page, hence three pages
    // from two good drawings.
    theSettings.IncludeAllPages = 0;
    const QString pdf = dir.File(QStringLiteral("all.pdf"));
    const QString pdfFiles[] = {a, junk, b};
    ASSERT_TRUE(ConvertFromCommandLine(qx::docview::WindowRequest(pdf, kPdf), 3, pdfFiles));
    EXPECT_EQ(qx::test::PdfInfo(pdf).value(QStringLiteral("Pages")), QStringLiteral("3"));
    QProcess check;
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    ASSERT_TRUE(check.waitForFinished(30000));
    // qpdf exits with 0 only when the check finds neither errors nor warnings.
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();

    // A run with the window's request shows its progress and leaves the status bar as it found it.
    EXPECT_EQ(frame.With(QStringLiteral("BeginProgress")).size(), 2);
    EXPECT_EQ(frame.calls.back(), QStringLiteral("EndProgress"));
    EXPECT_FALSE(frame.With(QStringLiteral("SetStatusMessage Converting File...")).isEmpty());
}

// Each page of a raster plot file is a raster of the page's own size, announced by a page size of
// its own: a later page larger than the first is not cut to the first one's size.
TEST_F(Merge, RasterPlotPagesKeepTheirOwnSizes)
{
    const QString wide = dir.Write(QStringLiteral("wide.plt"), Frame(4000, 2000));
    const QString tall = dir.Write(QStringLiteral("tall.plt"), Frame(3000, 6000));
    const QString out = dir.File(QStringLiteral("all.plt"));
    const QString files[] = {wide, tall, wide};
    ASSERT_TRUE(ConvertFromCommandLine(qx::docview::WindowRequest(out, kHpRtl), 3, files));
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Latin-1 maps each byte to one character, so the raster data passes through unchanged and the
    // commands around it can be searched as text.
    const QString plot = QString::fromLatin1(file.readAll());
    // Raster width and height in pixels, and the page size (height first) in plotter units.
    std::vector<std::pair<int, int>> rasters, sizes;
    for (const auto& m : QRegularExpression(QStringLiteral("\x1b\\*r(\\d+)s(\\d+)T")).globalMatch(plot))
        rasters.emplace_back(m.captured(1).toInt(), m.captured(2).toInt());
    // The captures are swapped to store width first, like the rasters: PS2000,4000; becomes the
    // pair 4000, 2000.
    for (const auto& m : QRegularExpression(QStringLiteral("PS(\\d+),(\\d+);")).globalMatch(plot))
        sizes.emplace_back(m.captured(2).toInt(), m.captured(1).toInt());
    ASSERT_EQ(rasters.size(), 3u) << plot.left(200).toStdString();
    const double plotterUnitsPerInch = 1016.0;
    // The resolution is taken from the first page's width instead of being assumed. If that raster
    // were 1181 pixels wide, 4000 / 1016 = 3.94 inches would give about 300 dpi, and the second
    // page would have to be about 886 by 1772 pixels. The first width therefore matches by
    // construction; the other values carry the test.
    const double dpi = rasters[0].first / (4000 / plotterUnitsPerInch);
    const double drawn[3][2] = {{4000, 2000}, {3000, 6000}, {4000, 2000}};
    for (std::size_t p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        EXPECT_NEAR(rasters[p].first, drawn[p][0] / plotterUnitsPerInch * dpi, 2.0);
        EXPECT_NEAR(rasters[p].second, drawn[p][1] / plotterUnitsPerInch * dpi, 2.0);
    }
    ASSERT_EQ(sizes.size(), 3u);
    for (std::size_t p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        // At 1016 units to the inch, 12 units are about 0.3 mm, which leaves room for rounding to
        // whole pixels.
        EXPECT_NEAR(sizes[p].first, drawn[p][0], 12.0);
        EXPECT_NEAR(sizes[p].second, drawn[p][1], 12.0);
    }
}

TEST_F(Merge, EmptyListAndEmptyOutputName)
{
    qx::test::RecordingPrompt prompt;
    const QString out = dir.File(QStringLiteral("none.pdf"));
    // An empty list counts as success, and the null array goes with a count of 0. No output file
    // is created.
    EXPECT_TRUE(ConvertFromCommandLine(qx::docview::WindowRequest(out, kPdf), 0, nullptr));
    EXPECT_FALSE(QFile::exists(out));

    const QString a = dir.Write(QStringLiteral("a.plt"), Frame(1000, 1000));
    CBatchConvert dialog;
    dialog.OnInitDialog();
    dialog.InsertFile(0, a);
    // The GetSingleFile assertion below confirms that the dialog is in single-output mode after
    // this click.
    dialog.findChild<QCheckBox*>(QStringLiteral("1263"))->click();
    // Start asks for the name and keeps the dialog open; the run itself says nothing more.
    dialog.accept();
    EXPECT_EQ(prompt.texts, QStringList{QStringLiteral("Please specify a file")});
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // Cleared so that the later check sees only what the run itself says.
    prompt.texts.clear();
    // An empty list would be a different case, so the test first makes sure that a file is listed
    // and the missing output name is what makes the run fail.
    ASSERT_EQ(dialog.GetFileCount(), 1);
    ASSERT_TRUE(dialog.GetSingleFile());
    EXPECT_FALSE(dialog.RunBatchConversion(nullptr, nullptr));
    EXPECT_TRUE(prompt.texts.isEmpty()) << prompt.texts.join(u'\n').toStdString();
    // The input is still the only file in the folder, so no output was created there under some
    // other name.
    EXPECT_TRUE(QDir(dir.Path()).entryList(QDir::Files) == QStringList{QStringLiteral("a.plt")});
}

TEST_F(Merge, OutputThatCannotBeWrittenFailsTheRun)
{
    const QString a = dir.Write(QStringLiteral("a.plt"), Frame(1000, 1000));
    qx::test::RecordingFrame frame;
    qx::test::RecordingPrompt prompt;
    // The folder named missing is never created, so the output cannot be opened.
    const QString out = dir.File(QStringLiteral("missing/out.pdf"));
    const QString files[] = {a, a};
    EXPECT_FALSE(ConvertFromCommandLine(qx::docview::WindowRequest(out, kPdf), 2, files));
    // Exactly one message is expected, although two inputs were to be merged.
    EXPECT_EQ(prompt.texts,
              QStringList{QStringLiteral(
                  "Can't create or overwrite file. File is probably opened by another application.")});
    EXPECT_EQ(prompt.captions, QStringList{QStringLiteral("Quorvex Error")});
    EXPECT_FALSE(QFile::exists(out));
    // Progress has to be closed on the failing path too.
    EXPECT_EQ(frame.calls.back(), QStringLiteral("EndProgress"));

    // A write that fails on the way leaves no file either.
    qx::convert::MERGEJOB job;
    job.files = {a, a};
    job.request = qx::convert::RequestFromSettings(theSettings, dir.File(QStringLiteral("out.rec")));
    job.makeExporter = [](int, std::unique_ptr<CExport>& device) {
        auto recording = std::make_unique<CRecordingExport>();
        recording->SetMultiPage(1);
        recording->SetWriteFile(true);
        // Both calls are made to fail, so the test does not depend on which of them the frame is
        // drawn with.
        recording->FailOn("Line", E_FAIL);
        recording->FailOn("Polyline", E_FAIL);
        device = std::move(recording);
        return S_OK;
    };
    EXPECT_FALSE(qx::convert::RunMergedConversion(job));
    EXPECT_FALSE(QFile::exists(job.request.path));
}

TEST_F(Merge, PageSizeFollowsScalingAndRotation)
{
    // 10 x 20 inches.
    const QString tall = dir.Write(QStringLiteral("tall.plt"), Frame(10160, 20320));
    // A4 in inches, about 8.27 by 11.69.
    const double a4w = 210.0 / 25.4, a4h = 297.0 / 25.4;
    struct Case {
        const char* name;
        int scaling;
        int landscape;
        int rotation;
        double width, height;
    };
    // Fitting uses the smaller of the two ratios. On A4 portrait these are 0.827 and 0.585, so the
    // page becomes about 5940 by 11880 units; on landscape they are 1.169 and 0.413, giving about
    // 4200 by 8400. The page takes the size of the scaled drawing, not of the paper.
    const std::vector<Case> cases = {
        {"fixed scale", 0, 0, 0, 10160, 20320},
        {"fit to A4", 1, 0, 0, 10160 * std::min(a4w / 10, a4h / 20), 20320 * std::min(a4w / 10, a4h / 20)},
        {"fit to A4 landscape", 1, 1, 0, 10160 * std::min(a4h / 10, a4w / 20),
         20320 * std::min(a4h / 10, a4w / 20)},
        {"begun turned by the initial rotation", 0, 0, 90, 20320, 10160},
    };
    theSettings.ConvertPaperName = QStringLiteral("A4");
    for (const Case& c : cases) {
        theSettings.ScalingType = c.scaling;
        theSettings.ConvertLandscape = c.landscape;
        // The flag and the angle are separate settings, and both are set on every pass so that
        // nothing carries over from the case before.
        theSettings.InitRotated = c.rotation != 0;
        theSettings.InitRotation = c.rotation;
        std::vector<std::string> calls;
        qx::convert::MERGEJOB job;
        job.files = {tall};
        job.request = qx::convert::RequestFromSettings(theSettings, dir.File(QStringLiteral("out")));
        ASSERT_TRUE(RunWithLog(job, calls)) << c.name;
        const auto begins = Of(calls, "Begin");
        ASSERT_EQ(begins.size(), 1u);
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        int total = 0;
        // The numbers are taken from the first space after "/out", so digits or spaces in the
        // temporary folder's path cannot be read as page coordinates.
        const std::string args = begins[0].substr(begins[0].find(' ', begins[0].find("/out")));
        ASSERT_EQ(std::sscanf(args.c_str(), "%lf %lf %lf %lf %d", &x0, &y0, &x1, &y1, &total), 5)
            << begins[0];
        // 0.2 percent of 10160 is about 20 units.
        EXPECT_NEAR(x1, c.width, c.width * 0.002) << c.name;
        EXPECT_NEAR(y1, c.height, c.height * 0.002) << c.name;
    }
}

TEST_F(Merge, MissingInputsAreLookedForBesideTheProgramAndInTheCurrentFolder)
{
    TempFolder program;
    TempFolder current;
    theSettings.ProgramFolder = program.Path();
    program.Write(QStringLiteral("moved.plt"), Frame(1000, 1000));
    current.Write(QStringLiteral("here.plt"), Frame(1000, 1000));
    // Both paths name a folder that is not expected to exist, so an input can be found only by its
    // file name in another folder.
    const QString moved = QStringLiteral("/nowhere/moved.plt");
    const QString here = QStringLiteral("/nowhere/here.plt");
    // The last argument is false here and true below, where here.plt exists only in the current
    // folder.
    EXPECT_EQ(qx::convert::LocateInput(moved, theSettings.ProgramFolder, false),
              program.File(QStringLiteral("moved.plt")));
    // The current folder belongs to the whole process, so it is put back before the run and before
    // the temporary folder goes away.
    const QString oldCurrent = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(current.Path()));
    EXPECT_EQ(qx::convert::LocateInput(here, theSettings.ProgramFolder, true),
              QDir(current.Path()).filePath(QStringLiteral("here.plt")));
    QDir::setCurrent(oldCurrent);

    std::vector<std::string> calls;
    qx::convert::MERGEJOB job;
    job.files = {moved};
    job.request = qx::convert::RequestFromSettings(theSettings, dir.File(QStringLiteral("out")));
    ASSERT_TRUE(RunWithLog(job, calls));
    // In all-pages mode a missing input adds no page, so this one page shows that the run found
    // moved.plt through the program folder setting.
    EXPECT_EQ(Of(calls, "NewPage").size(), 1u);
}

} // namespace
