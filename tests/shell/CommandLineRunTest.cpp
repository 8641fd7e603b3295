// The built program run from the command line without a display, as scripts and print rooms run
// it: what it writes, what it leaves alone and the exit status it ends with.
#include "docview/DocFixtures.h"
#include "export/ExportTestSupport.h"
#include "platform/Format.h"
#include "platform/Process.h"
#include "support/OutsideTools.h"
#include "support/RasterKitFiles.h"
#include "support/StoredZip.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <algorithm>
#include <cstdlib>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

using qx::test::TempFolder;

// A plot of n pages: page p (from 0) a line to (1000 (p + 1), 500 (p + 1)) in pen p + 1.
QByteArray Plot(int pages)
{
    QByteArray plot = "IN;";
    for (int p = 0; p < pages; ++p) {
        plot += "SP" + QByteArray::number(p + 1) + ";PU0,0;PD" + QByteArray::number(1000 * (p + 1)) + "," +
                QByteArray::number(500 * (p + 1)) + ";PU;";
        if (p + 1 < pages)
            plot += "PG;";
    }
    return plot + "SP0;";
}

class CommandLine : public ::testing::Test {
protected:
    // Runs the program in the work folder with a profile of its own and no display; the exit
    // status, or -1 when it did not end normally.
    int Run(const QStringList& arguments, const QByteArray& locale = "C.UTF-8")
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("QUORVEX_CONFIG_HOME"), profile.Path());
        env.insert(QStringLiteral("QUORVEX_DATA_HOME"), profile.File(QStringLiteral("data")));
        env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(locale));
        for (auto it = extraEnv.cbegin(); it != extraEnv.cend(); ++it)
            env.insert(it.key(), it.value());
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(work.Path());
        process.start(QStringLiteral(QX_BIN_DIR "/quorvex"), arguments);
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        stderrText = QString::fromLocal8Bit(process.readAllStandardError());
        return process.exitCode();
    }

    // Every file of the profile folder with its bytes.
    QMap<QString, QByteArray> ProfileFiles() const
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(profile.Path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                files.insert(path, f.readAll());
        }
        return files;
    }

    QStringList Files(const QString& folder) const
    {
        return QDir(work.File(folder)).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }

    TempFolder work;
    TempFolder profile;
    QString stderrText;
    QMap<QString, QString> extraEnv;
};

TEST_F(CommandLine, ConvertsAPlotToPdfWithoutAWindow)
{
    work.Write(QStringLiteral("plan.plt"), Plot(2));
    ASSERT_EQ(Run({"-c", "PDF", "plan.plt", "plan.pdf"}), 0) << stderrText.toStdString();
    const auto info = qx::test::PdfInfo(work.File(QStringLiteral("plan.pdf")));
    EXPECT_EQ(info.value(QStringLiteral("Pages")), "2");

    EXPECT_EQ(Run({"-c", "PDFX", "plan.plt", "x.pdf"}), 1);
    EXPECT_FALSE(QFile::exists(work.File(QStringLiteral("x.pdf"))));
    EXPECT_EQ(Run({"-c", "PDF", "plan.plt", "missing/plan.pdf"}), 2);
    EXPECT_FALSE(QFile::exists(work.File(QStringLiteral("missing"))));
    EXPECT_EQ(Run({"-c", "PDF", "nothing.plt", "n.pdf"}), 1);
    EXPECT_EQ(Files(QString()), (QStringList{"plan.pdf", "plan.plt"}));
}

// Most of a small conversion's time is the loader binding libraries: a conversion loads none of
// the window part's (widgets, printing, help and their databases), the graphics and font libraries
// only when it draws a picture or a font's text, and the image libraries only when a file in their
// format is read or written.
TEST_F(CommandLine, ConvertsWithoutLoadingTheWindowLibraries)
{
    work.Write(QStringLiteral("plan.plt"), Plot(1));
    extraEnv.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    extraEnv.insert(QStringLiteral("LD_DEBUG_OUTPUT"), work.File(QStringLiteral("loader")));
    // What the loader loaded in the runs since the last call.
    const auto takeLoaded = [this] {
        QByteArray loaded;
        for (const QString& name : QDir(work.Path()).entryList({QStringLiteral("loader.*")}, QDir::Files)) {
            QFile f(work.File(name));
            if (f.open(QIODevice::ReadOnly))
                loaded += f.readAll();
            f.remove();
        }
        return loaded;
    };
    ASSERT_EQ(Run({"-c", "SVG", "plan.plt", "plan.svg"}), 0) << stderrText.toStdString();
    QByteArray loaded = takeLoaded();
    EXPECT_TRUE(loaded.contains("libQt6Core.so")) << "the loader's report names what it loads";
    for (const char* library :
         {"libQt6Gui.so", "libfreetype.so", "libfontconfig.so", "libQt6Widgets.so", "libQt6PrintSupport.so",
          "libQt6Help.so", "libQt6Sql.so", "libcups.so", "qxwindow.so", "libtiff.so", "libjpeg.so",
          "libgif.so", "libpng16.so", "libdeflate.so", "libpolyclipping.so"})
        EXPECT_FALSE(loaded.contains(library)) << library;

    // Each library comes when its format does, and does its work.
    struct Case {
        const char* format;
        const char* output;
        std::vector<const char*> libraries;
        QByteArray start; // how the output file begins
    };
    const Case cases[] = {
        {"PNG", "plan.png", {"libQt6Gui.so", "libpng16.so"}, QByteArray("\x89PNG")},
        {"TIF", "plan.tif", {"libtiff.so"}, QByteArray("MM\0*", 4)},
        {"JPG", "plan.jpg", {"libjpeg.so"}, QByteArray("\xFF\xD8\xFF")},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Run({"-c", c.format, "plan.plt", c.output}), 0) << c.format << stderrText.toStdString();
        loaded = takeLoaded();
        for (const char* library : c.libraries)
            EXPECT_TRUE(loaded.contains(library)) << c.format << " " << library;
        QFile out(work.File(QString::fromLatin1(c.output)));
        ASSERT_TRUE(out.open(QIODevice::ReadOnly)) << c.format;
        EXPECT_EQ(out.read(c.start.size()), c.start) << c.format;
    }
    // A fill the input window cuts goes through the polygon clipper: a square of 2500 units cut to
    // the window's 1000 (88.58 of the drawing's units).
    work.Write(QStringLiteral("cut.plt"),
               "IN;IW0,0,1000,1000;PA-500,-500;PM0;PD2000,-500,2000,2000,-500,2000,-500,-500;PM2;FP;");
    ASSERT_EQ(Run({"-c", "SVG", "cut.plt", "cut.svg"}), 0) << stderrText.toStdString();
    EXPECT_TRUE(takeLoaded().contains("libpolyclipping.so"));
    QFile cut(work.File(QStringLiteral("cut.svg")));
    ASSERT_TRUE(cut.open(QIODevice::ReadOnly));
    EXPECT_TRUE(cut.readAll().contains("d=\"M88.58,0.09 l-88.58,0 0,88.58 88.58,0 z\""));
    // A GIF read through its library, written as a TIFF: both libraries, the picture's shape kept.
    work.Write(QStringLiteral("dot.gif"), qx::test::MakeGif(3, 2));
    ASSERT_EQ(Run({"-c", "TIF", "dot.gif", "dot.tif"}), 0) << stderrText.toStdString();
    loaded = takeLoaded();
    EXPECT_TRUE(loaded.contains("libgif.so"));
    EXPECT_TRUE(loaded.contains("libtiff.so"));
    TIFF* tif = TIFFOpen(QFile::encodeName(work.File(QStringLiteral("dot.tif"))).constData(), "r");
    ASSERT_NE(tif, nullptr);
    uint32_t width = 0, height = 0;
    EXPECT_TRUE(TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) &&
                TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height));
    TIFFClose(tif);
    // At the output's resolution: scaled, in the picture's proportions.
    EXPECT_GT(width, 0u);
    EXPECT_EQ(width * 2, height * 3);
}
// A run ends without tearing its documents down, but what it leaves on the disk is as after a
// normal exit: the process's private folder, where the writers keep their scratch files, is gone.
TEST_F(CommandLine, LeavesNoTemporaryFilesBehind)
{
    TempFolder temp;
    extraEnv.insert(QStringLiteral("TMPDIR"), temp.Path());
    const auto privateFolders = [&temp] {
        return QDir(temp.Path()).entryList({QStringLiteral("quorvex-*")}, QDir::AllEntries | QDir::Hidden);
    };
    work.Write(QStringLiteral("plan.plt"), Plot(2));
    for (const char* format : {"PDF", "SVG", "TIF"}) {
        const QString output = QStringLiteral("plan.") + QString::fromLatin1(format).toLower();
        ASSERT_EQ(Run({"-c", format, "plan.plt", output}), 0) << format << stderrText.toStdString();
        EXPECT_GT(QFileInfo(work.File(output)).size(), 0) << format;
        EXPECT_EQ(privateFolders(), QStringList()) << format;
    }
    ASSERT_EQ(Run({"-analyze", "plan.plt"}), 0) << stderrText.toStdString();
    EXPECT_GT(QFileInfo(work.File(QStringLiteral("plan.log"))).size(), 0);
    EXPECT_EQ(privateFolders(), QStringList());
}

TEST_F(CommandLine, LeavesTheProfileAsItWas)
{
    work.Write(QStringLiteral("a.plt"), Plot(1));
    work.Write(QStringLiteral("m.olmx"),
               "<OLMarkupFormat><Header><Version>10</Version></Header></OLMarkupFormat>");
    work.Write(QStringLiteral("cfg.txt"), "[Quorvex Convert Configuration]\nSCALINGTYPE=2\nUSERWIDTH=10\n");
    // A first run that stores its log switch gives the profile something to keep.
    ASSERT_EQ(Run({"-c", "PDF", "a.plt", "o.pdf", "-lf"}), 0) << stderrText.toStdString();
    const auto before = ProfileFiles();
    ASSERT_FALSE(before.isEmpty());

    ASSERT_EQ(Run({"-c", "PDF", "a.plt", "o.pdf", "-lxml", "m.olmx"}), 0);
    EXPECT_EQ(ProfileFiles(), before);
    EXPECT_FALSE(QFile::exists(work.File(QStringLiteral("a.qxm"))));

    ASSERT_EQ(Run({"-ci", "cfg.txt", "PDF", "a.plt", "o.pdf", "-lf-"}), 0);
    EXPECT_EQ(ProfileFiles(), before) << "a configuration stores nothing, not even the log switch";

    ASSERT_EQ(Run({"-c", "PDF", "a.plt", "o.pdf", "-lf-"}), 0);
    const auto after = ProfileFiles();
    ASSERT_EQ(after.keys(), before.keys());
    for (const QString& file : before.keys()) {
        QByteArray expected = before[file];
        expected.replace("Log=1", "Log=0");
        EXPECT_EQ(after[file], expected) << file.toStdString();
    }
}

TEST_F(CommandLine, OneFilePerPageWithTheConversionLog)
{
    work.Write(QStringLiteral("plan.plt"), Plot(3));
    QDir(work.Path()).mkdir(QStringLiteral("out"));
    for (const char* unit : {"-lu0", "-lu1"}) {
        SCOPED_TRACE(unit);
        ASSERT_EQ(Run({"-c", "SVG", "plan.plt", "out/plan.svg", "-mf", "-lf", unit}, "de_DE.UTF-8"), 0)
            << stderrText.toStdString();
        EXPECT_EQ(Files(QStringLiteral("out")),
                  (QStringList{"plan.svg.log", "plan_001.svg", "plan_002.svg", "plan_003.svg"}));
        for (int p = 1; p <= 3; ++p)
            EXPECT_TRUE(qx::test::XmlWellFormed(
                work.File(QStringLiteral("out/plan_%1.svg").arg(p, 3, 10, QChar('0')))));
        const std::string log = qx::test::ReadFileBytes(work.File(QStringLiteral("out/plan.svg.log")));
        const bool inch = std::string(unit) == "-lu1";
        const std::string common =
            qx::CFormat("[common]\r\npages=3\r\nunits=%s\r\n\r\n[page_1]\r\n", inch ? "inch" : "mm");
        EXPECT_EQ(log.substr(0, common.size()), common);
        const std::string page2 =
            "[page_2]\r\nFilename=" +
            QFile::encodeName(work.File(QStringLiteral("out/plan_002.svg"))).toStdString() +
            "\r\nWidth_input=";
        EXPECT_NE(log.find(page2), std::string::npos);
        const double u = inch ? 1.0 : 25.4;
        EXPECT_NE(
            log.find(qx::CFormat("Width_input=%2.4f\r\nHeight_input=%2.4f\r\nWidth_output=%2.4f\r\n"
                                 "Height_output=%2.4f\r\n\r\n[page_3]",
                                 2001.0 / 1016 * u, 1001.0 / 1016 * u, 2001.0 / 1016 * u, 1001.0 / 1016 * u)),
            std::string::npos);
        EXPECT_EQ(log.find("BitsPerPixel"), std::string::npos);
        EXPECT_EQ(log.find(','), std::string::npos);
        QDir(work.File(QStringLiteral("out"))).removeRecursively();
        QDir(work.Path()).mkdir(QStringLiteral("out"));
    }
    // A page file that cannot be written (a folder holds its name) has no section in the log:
    // the log names the files that are there.
    QDir(work.Path()).mkpath(QStringLiteral("out/plan_002.svg"));
    EXPECT_EQ(Run({"-c", "SVG", "plan.plt", "out/plan.svg", "-mf", "-lf"}), 2);
    EXPECT_TRUE(stderrText.contains(QStringLiteral("plan_002.svg"))) << stderrText.toStdString();
    const std::string log = qx::test::ReadFileBytes(work.File(QStringLiteral("out/plan.svg.log")));
    EXPECT_NE(log.find("[page_1]\r\nFilename="), std::string::npos) << log;
    EXPECT_EQ(log.find("[page_2]"), std::string::npos) << log;
    EXPECT_NE(log.find("\r\n\r\n[page_3]\r\nFilename=" +
                       QFile::encodeName(work.File(QStringLiteral("out/plan_003.svg"))).toStdString()),
              std::string::npos)
        << log;
    QDir(work.File(QStringLiteral("out"))).removeRecursively();
    QDir(work.Path()).mkdir(QStringLiteral("out"));
    // One file: the PDF holds every page, the SVG the current one. The log switch given above
    // was stored; this run stores it off again.
    ASSERT_EQ(Run({"-c", "PDF", "plan.plt", "out/all.pdf", "-mf-", "-lf-"}), 0);
    EXPECT_EQ(qx::test::PdfInfo(work.File(QStringLiteral("out/all.pdf"))).value(QStringLiteral("Pages")),
              "3");
    ASSERT_EQ(Run({"-c", "SVG", "plan.plt", "out/one.svg"}), 0);
    EXPECT_EQ(Files(QStringLiteral("out")), (QStringList{"all.pdf", "one.svg"}));
}

TEST_F(CommandLine, ConfigurationScalesTheOutput)
{
    // 20 x 10 inches fitted into 10 x 10 inches.
    work.Write(QStringLiteral("a.plt"), "IN;SP1;PU0,0;PD20319,10159;PU;SP0;");
    work.Write(
        QStringLiteral("cfg.txt"),
        "[Quorvex Convert Configuration]\nSCALINGTYPE=2\nUSERWIDTH=10\nUSERHEIGHT=10\nPENTABLE=none.qpt\n");
    ASSERT_EQ(Run({"-ci", "cfg.txt", "PDF", "a.plt", "a.pdf"}), 0) << stderrText.toStdString();
    double w = 0, h = 0;
    ASSERT_TRUE(qx::test::PdfPageSize(work.File(QStringLiteral("a.pdf")), w, h));
    EXPECT_NEAR(w, 720.0, 0.5);
    EXPECT_NEAR(h, 360.0, 0.5);
    EXPECT_TRUE(stderrText.contains(QStringLiteral("pen table"))) << "the unreadable pen table is reported";

    EXPECT_EQ(Run({"-ci", "missing.txt", "PDF", "a.plt", "b.pdf"}), 1);
}

TEST_F(CommandLine, ReportsBesideTheInput)
{
    QDir(work.Path()).mkdir(QStringLiteral("a"));
    work.Write(QStringLiteral("a/b.plt"), "IN;SP1;PU0,0;PD16799,11879;SP2;PD0,0;PU;SP0;");
    ASSERT_EQ(Run({"-analyze", "a/b.plt"}, "de_DE.UTF-8"), 0) << stderrText.toStdString();
    EXPECT_EQ(qx::test::ReadFileBytes(work.File(QStringLiteral("a/b.log"))),
              "Extents : 420.0000\t297.0000\r\nPages   : 1\r\nPens    : 1 2 \r\n");

    work.Write(QStringLiteral("scan.cal"), qx::test::CalsPage(400, 300, 200));
    ASSERT_EQ(Run({"-logonly", "scan.cal"}), 0);
    const std::string scan = qx::test::ReadFileBytes(work.File(QStringLiteral("scan.log")));
    EXPECT_NE(scan.find("[page_1]\r\nBitsPerPixel=1\r\nResolution=200\r\nWidth_input="), std::string::npos);
    ASSERT_EQ(Run({"-logonly", "a/b.plt"}), 0);
    EXPECT_EQ(
        qx::test::ReadFileBytes(work.File(QStringLiteral("a/b.log"))),
        "[common]\r\npages=1\r\nunits=mm\r\n\r\n[page_1]\r\nWidth_input=420.0000\r\nHeight_input=297.0000\r\n\r\n");

    EXPECT_EQ(Run({"-analyze", "none.plt"}), 1);
    EXPECT_FALSE(QFile::exists(work.File(QStringLiteral("none.log"))));
}

TEST_F(CommandLine, ListsGiveEveryInputItsOwnOutput)
{
    QDir(work.Path()).mkpath(QStringLiteral("in"));
    QDir(work.Path()).mkpath(QStringLiteral("out"));
    for (const char* name : {"in/a.plt", "in/b.plt", "in/c.plot"})
        work.Write(QString::fromLatin1(name), Plot(1));
    work.Write(QStringLiteral("list.txt"), "in/a.plt\n\n  in/b.plt\nin/missing.plt\nin/b.plt  \r\n" +
                                               QFile::encodeName(work.File(QStringLiteral("in/c.plot"))) +
                                               "\n");
    EXPECT_EQ(Run({"-c", "PDF", "list.txt", "out", "-f"}), 1) << "the missing path is reported";
    EXPECT_EQ(Files(QStringLiteral("out")), (QStringList{"a.pdf", "b.pdf", "c.pdf"}));
    for (const QString& f : Files(QStringLiteral("out")))
        EXPECT_EQ(qx::test::PdfInfo(work.File("out/" + f)).value(QStringLiteral("Pages")), "1")
            << f.toStdString();

    EXPECT_EQ(Run({"-c", "PDF", "nolist.txt", "out", "-f"}), 1);
}

TEST_F(CommandLine, PatternsConvertEveryMatch)
{
    QDir(work.Path()).mkpath(QStringLiteral("in/sub.plt"));
    QDir(work.Path()).mkpath(QStringLiteral("out"));
    for (const char* name : {"in/a.plt", "in/b.plt", "in/c.hpg"})
        work.Write(QString::fromLatin1(name), Plot(2));
    ASSERT_EQ(Run({"-c", "PDF", "in/*.plt", "out"}), 0) << stderrText.toStdString();
    EXPECT_EQ(Files(QStringLiteral("out")), (QStringList{"a.pdf", "b.pdf"}));

    QDir(work.File(QStringLiteral("out"))).removeRecursively();
    QDir(work.Path()).mkpath(QStringLiteral("out"));
    EXPECT_EQ(Run({"-c", "PDF", "in/*.dwg", "out"}), 0);
    EXPECT_TRUE(Files(QStringLiteral("out")).isEmpty());
}

// Two inputs of one name (sheet.hpg and sheet.plt of a folder, sheet.plt of two folders of a list)
// have one output in the output folder: the first keeps it, the later one is named and not
// converted over it. An input listed twice is only converted again.
TEST_F(CommandLine, AnOutputIsNotWrittenOverByALaterInputOfTheSameName)
{
    for (const char* folder : {"in", "a", "b", "out"})
        QDir(work.Path()).mkpath(QString::fromLatin1(folder));
    work.Write(QStringLiteral("in/sheet.hpg"), Plot(2));
    work.Write(QStringLiteral("in/sheet.plt"), Plot(1));
    work.Write(QStringLiteral("in/other.plt"), Plot(1));
    work.Write(QStringLiteral("a/sheet.plt"), Plot(3));
    work.Write(QStringLiteral("b/sheet.plt"), Plot(1));
    work.Write(QStringLiteral("list.txt"), "a/sheet.plt\nb/sheet.plt\n" +
                                               QFile::encodeName(work.File(QStringLiteral("a/sheet.plt"))) +
                                               "\nin/other.plt\n");
    struct Case {
        QStringList arguments;
        QString first;
        QString later;
        int pages;
    };
    const Case cases[] = {
        {{"-c", "PDF", "in/sheet.*", "out"}, "in/sheet.hpg", "in/sheet.plt", 2},
        {{"-c", "PDF", "list.txt", "out", "-f"}, "a/sheet.plt", "b/sheet.plt", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        QDir(work.File(QStringLiteral("out"))).removeRecursively();
        QDir(work.Path()).mkpath(QStringLiteral("out"));
        EXPECT_EQ(Run(c.arguments), 2) << stderrText.toStdString();
        EXPECT_EQ(stderrText.count(QStringLiteral("cannot write")), 1) << stderrText.toStdString();
        EXPECT_TRUE(
            stderrText.contains(QStringLiteral("cannot write: out/sheet.pdf is the output of the input ") +
                                c.first + QStringLiteral(" too: ") + c.later))
            << stderrText.toStdString();
        EXPECT_EQ(
            qx::test::PdfInfo(work.File(QStringLiteral("out/sheet.pdf"))).value(QStringLiteral("Pages")),
            QString::number(c.pages));
    }
    EXPECT_EQ(Files(QStringLiteral("out")), (QStringList{"other.pdf", "sheet.pdf"}));
}

// The width of every page of a PDF in points, in page order.
QList<int> PageWidths(const QString& pdf)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"),
               {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("99"), pdf});
    info.waitForFinished(30000);
    QList<int> widths;
    const QRegularExpression size(QStringLiteral("^Page +\\d+ size: +([0-9.]+) x"));
    for (const QString& line : QString::fromLatin1(info.readAllStandardOutput()).split(u'\n'))
        if (const auto m = size.match(line); m.hasMatch())
            widths << qRound(m.captured(1).toDouble());
    return widths;
}

TEST_F(CommandLine, MergesPatternsAndListsIntoOneFile)
{
    QDir(work.Path()).mkpath(QStringLiteral("in/sub.plt"));
    work.Write(QStringLiteral("in/c.plt"), Plot(3));
    work.Write(QStringLiteral("in/B.plt"), Plot(2));
    work.Write(QStringLiteral("in/a.plt"), Plot(1));
    const auto profileBefore = ProfileFiles();
    ASSERT_EQ(Run({"-cm", "PDF", "in/*.plt", "all.pdf"}), 0) << stderrText.toStdString();
    // a, B, c: sorted with capitals counting as small letters; the folder sub.plt is no input.
    const int w1 = qRound(1000 / 1016.0 * 72), w2 = qRound(2000 / 1016.0 * 72),
              w3 = qRound(3000 / 1016.0 * 72);
    EXPECT_EQ(PageWidths(work.File(QStringLiteral("all.pdf"))), (QList<int>{w1, w1, w2, w1, w2, w3}));
    QProcess check;
    check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), work.File(QStringLiteral("all.pdf"))});
    ASSERT_TRUE(check.waitForFinished(30000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
    EXPECT_EQ(ProfileFiles(), profileBefore) << "a merge stores no setting";

    // A project file of version 1.0 serves as a list: its header, blank lines, lines beginning
    // with white space and missing files are no inputs.
    work.Write(QStringLiteral("list.qpr"), "Quorvex Project File v.1.0\nFiles : 3\n\nin/c.plt\n  in/B.plt\n"
                                           "in/missing.plt\nin/a.plt\n");
    EXPECT_EQ(Run({"-cm", "PDF", "list.qpr", "list.pdf"}), 1) << "the missing file is reported";
    EXPECT_EQ(PageWidths(work.File(QStringLiteral("list.pdf"))), (QList<int>{w1, w2, w3, w1}));

    EXPECT_EQ(Run({"-cm", "PDF", "in/*.plt", "nowhere/all.pdf"}), 2);
    EXPECT_FALSE(QFile::exists(work.File(QStringLiteral("nowhere"))));
    EXPECT_EQ(Run({"-cm", "PDF", "in/*.dwg", "none.pdf"}), 0);
    EXPECT_FALSE(QFile::exists(work.File(QStringLiteral("none.pdf"))));
}

} // namespace

namespace {

TEST_F(CommandLine, RasterPdfShowsTheRasterDevicesPage)
{
    work.Write(QStringLiteral("plan.plt"), Plot(1));
    ASSERT_EQ(Run({"-c", "PDFRASTER", "plan.plt", "plain.pdf"}), 0) << stderrText.toStdString();
    EXPECT_EQ(
        qx::RunProgram(QStringLiteral("qpdf"), {"--check", work.File(QStringLiteral("plain.pdf"))}).exitCode,
        0);

    work.Write(QStringLiteral("cfg.txt"), "[Quorvex Convert Configuration]\nRASTERDPI=200\nRASTERBPP=24\n");
    ASSERT_EQ(Run({"-ci", "cfg.txt", "PDFRASTER", "plan.plt", "out.pdf"}), 0) << stderrText.toStdString();
    ASSERT_EQ(Run({"-ci", "cfg.txt", "PNG", "plan.plt", "out.png"}), 0) << stderrText.toStdString();
    // Ghostscript places the page's image pixel for pixel at the raster's own resolution;
    // pdftoppm resamples images by up to a pixel, so it cannot judge an exact match.
    const auto render = qx::RunProgram(QStringLiteral("gs"),
                                       {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=ppmraw", "-r200",
                                        "-sOutputFile=" + work.File(QStringLiteral("render.ppm")),
                                        work.File(QStringLiteral("out.pdf"))});
    ASSERT_EQ(render.exitCode, 0) << render.standardError.toStdString();
    const QImage shown =
        QImage(work.File(QStringLiteral("render.ppm"))).convertToFormat(QImage::Format_RGB32);
    const QImage drawn = QImage(work.File(QStringLiteral("out.png"))).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(drawn.isNull());
    // The page box is in whole points, rounded up: the picture lies in its lower left corner.
    ASSERT_GE(shown.width(), drawn.width());
    ASSERT_GE(shown.height(), drawn.height());
    ASSERT_LE(shown.width() - drawn.width() + shown.height() - drawn.height(), 6);
    const int dy = shown.height() - drawn.height();
    int differing = 0, ink = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb a = shown.pixel(x, y + dy), b = drawn.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) > 1 || std::abs(qGreen(a) - qGreen(b)) > 1 ||
                std::abs(qBlue(a) - qBlue(b)) > 1)
                ++differing;
            if ((b & 0xFFFFFF) != 0xFFFFFF)
                ++ink;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(ink, 0) << "the plot's line is on the page";
}

} // namespace

TEST_F(CommandLine, PrintsWithoutAWindowAndKeepsTheProfile)
{
    work.Write(QStringLiteral("plan.plt"), Plot(2));
    extraEnv.insert(QStringLiteral("QUORVEX_TEST_PRINTER"), work.File(QStringLiteral("printed.pdf")));
    // A first run stores a profile to compare with.
    ASSERT_EQ(Run({"-c", "PDF", "plan.plt", "o.pdf", "-lf"}), 0) << stderrText.toStdString();
    const auto before = ProfileFiles();

    ASSERT_EQ(Run({"-p", "plan.plt"}), 0) << stderrText.toStdString();
    EXPECT_EQ(qx::test::PdfInfo(work.File(QStringLiteral("printed.pdf"))).value(QStringLiteral("Pages")),
              "2");
    EXPECT_EQ(ProfileFiles(), before);
    // The next run (a hot folder's next file) keeps the first one's file.
    ASSERT_EQ(Run({"-p", "plan.plt"}), 0) << stderrText.toStdString();
    EXPECT_EQ(qx::test::PdfInfo(work.File(QStringLiteral("printed.pdf"))).value(QStringLiteral("Pages")),
              "2");
    EXPECT_EQ(qx::test::PdfInfo(work.File(QStringLiteral("printed_2.pdf"))).value(QStringLiteral("Pages")),
              "2");

    // -pt names the printer: here a PDF file of its own.
    ASSERT_EQ(Run({"-pt", "plan.plt", work.File(QStringLiteral("to.pdf"))}), 0) << stderrText.toStdString();
    EXPECT_EQ(qx::test::PdfInfo(work.File(QStringLiteral("to.pdf"))).value(QStringLiteral("Pages")), "2");

    // A configuration that names a PDF file is a printer too: a hot folder prints every file
    // with it, and each print (each copy) keeps its file instead of replacing the one before.
    work.Write(QStringLiteral("one.plt"), Plot(1));
    work.Write(QStringLiteral("cfg.txt"), "[Quorvex Plot Configuration]\nPRINTERNAME=" +
                                              work.File(QStringLiteral("cfg.pdf")).toUtf8() + "\n");
    ASSERT_EQ(Run({"-pi", "cfg.txt", "plan.plt"}), 0) << stderrText.toStdString();
    EXPECT_EQ(qx::test::PdfInfo(work.File(QStringLiteral("cfg.pdf"))).value(QStringLiteral("Pages")), "2");
    ASSERT_EQ(Run({"-pi", "cfg.txt", "one.plt"}), 0) << stderrText.toStdString();
    EXPECT_EQ(qx::test::PdfInfo(work.File(QStringLiteral("cfg.pdf"))).value(QStringLiteral("Pages")), "2");
    EXPECT_EQ(qx::test::PdfInfo(work.File(QStringLiteral("cfg_2.pdf"))).value(QStringLiteral("Pages")), "1");
    work.Write(QStringLiteral("copies.txt"), "[Quorvex Plot Configuration]\nCOPIES=2\nPRINTERNAME=" +
                                                 work.File(QStringLiteral("copy.pdf")).toUtf8() + "\n");
    ASSERT_EQ(Run({"-pi", "copies.txt", "one.plt"}), 0) << stderrText.toStdString();
    EXPECT_EQ(qx::test::PdfInfo(work.File(QStringLiteral("copy.pdf"))).value(QStringLiteral("Pages")), "1");
    EXPECT_EQ(qx::test::PdfInfo(work.File(QStringLiteral("copy_2.pdf"))).value(QStringLiteral("Pages")), "1");
    EXPECT_EQ(ProfileFiles(), before);

    // An unreadable configuration ends the run at once: nobody is there to see a window.
    EXPECT_EQ(Run({"-pi", "missing.cfg", "plan.plt"}), 1);
    EXPECT_EQ(ProfileFiles(), before);
}

// A plot configuration that names no printer prints on the application's printer with its own
// paper, as it would on a printer it named; each copy keeps its file.
TEST_F(CommandLine, APlotConfigurationsPaperReachesTheApplicationsPrinter)
{
    work.Write(QStringLiteral("plan.plt"), Plot(2));
    struct Case {
        const char* name;
        QByteArray lines;
        int shorter, longer; // the paper's sides in points
    };
    for (const Case& c : {Case{"paper code", "PAPERSIZE=8\n", 842, 1191},
                          Case{"paper name", "PAPERSIZE=a3\nCOPIES=2\n", 842, 1191},
                          Case{"no paper", "COPIES=2\n", 595, 842}}) {
        SCOPED_TRACE(c.name);
        const QString folder = QString::fromLatin1(c.name).replace(u' ', u'-');
        ASSERT_TRUE(QDir(work.Path()).mkpath(folder));
        extraEnv.insert(QStringLiteral("QUORVEX_TEST_PRINTER"), work.File(folder + QStringLiteral("/p.pdf")));
        work.Write(QStringLiteral("cfg.txt"), "[Quorvex Plot Configuration]\n" + c.lines);
        ASSERT_EQ(Run({"-pi", "cfg.txt", "plan.plt"}), 0) << stderrText.toStdString();
        const QStringList printed = Files(folder);
        EXPECT_EQ(printed.size(), c.lines.contains("COPIES=2") ? 2 : 1) << printed.join(u' ').toStdString();
        for (const QString& file : printed) {
            const QString path = work.File(folder + u'/' + file);
            double w = 0, h = 0;
            ASSERT_TRUE(qx::test::PdfPageSize(path, w, h)) << file.toStdString();
            EXPECT_EQ(qRound(std::min(w, h)), c.shorter) << file.toStdString();
            EXPECT_EQ(qRound(std::max(w, h)), c.longer) << file.toStdString();
            EXPECT_EQ(qx::test::PdfInfo(path).value(QStringLiteral("Pages")), QStringLiteral("2"));
        }
    }
}

namespace {

// A plot two inches wide and one high: a diagonal in pen 1.
const QByteArray kWidePlot = "IN;SP1;PU0,0;PD2031,1015;PU;SP0;";

// The share of plainly red pixels in the left or the right half of a PDF page, as pdftoppm shows it.
double RedShare(const QString& pdf, int page, bool left)
{
    const QString base = pdf + QStringLiteral("-page%1").arg(page);
    const auto render =
        qx::RunProgram(QStringLiteral("pdftoppm"), {"-r", "36", "-f", QString::number(page), "-l",
                                                    QString::number(page), "-png", "-singlefile", pdf, base});
    const QImage shown = QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
    if (render.exitCode != 0 || shown.isNull())
        return -1;
    const int from = left ? shown.width() / 10 : shown.width() * 6 / 10;
    const int to = left ? shown.width() * 4 / 10 : shown.width() * 9 / 10;
    int red = 0, all = 0;
    for (int y = shown.height() / 10; y < shown.height() * 9 / 10; ++y)
        for (int x = from; x < to; ++x, ++all) {
            const QRgb p = shown.pixel(x, y);
            red += qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80;
        }
    return all ? double(red) / all : -1;
}

} // namespace

TEST_F(CommandLine, ConversionsBurnTheDrawingsMarkup)
{
    work.Write(QStringLiteral("a.plt"), kWidePlot);
    // The markup file beside the drawing marks its left half; XML markup given with -lxml the right.
    const QString beside = work.File(QStringLiteral("a.qxm"));
    ASSERT_TRUE(qx::test::WriteRectangleMarkup(beside, 0, 0, 1000, 1015));
    const QByteArray besideBytes = qx::test::FileContents(beside);
    {
        CAnnotate xml;
        ASSERT_NE(qx::test::AddRedRectangle(xml, 1031, 0, 2031, 1015), nullptr);
        ASSERT_EQ(xml.SaveXmlFile(work.File(QStringLiteral("m.olmx"))), S_OK);
    }
    struct Case {
        QStringList arguments;
        bool left, right;
    };
    const Case cases[] = {
        {{"-c", "PDF", "a.plt", "a.pdf"}, true, false},
        {{"-c", "PDF", "a.plt", "b.pdf", "-lxml", "m.olmx"}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        ASSERT_EQ(Run(c.arguments), 0) << stderrText.toStdString();
        const QString out = work.File(c.arguments[3]);
        EXPECT_NEAR(RedShare(out, 1, true), c.left ? 1.0 : 0.0, 0.1);
        EXPECT_NEAR(RedShare(out, 1, false), c.right ? 1.0 : 0.0, 0.1);
    }
    // The run wrote no markup of its own.
    EXPECT_EQ(qx::test::FileContents(beside), besideBytes);

    // Without a markup file the drawing converts alone.
    QFile::remove(beside);
    ASSERT_EQ(Run({"-c", "PDF", "a.plt", "c.pdf"}), 0) << stderrText.toStdString();
    EXPECT_NEAR(RedShare(work.File(QStringLiteral("c.pdf")), 1, true), 0.0, 0.01);
    EXPECT_FALSE(QFile::exists(beside));

    // A markup file that cannot be read is named, and fails the run; the drawing is written.
    work.Write(QStringLiteral("a.qxm"), "not a markup file");
    EXPECT_EQ(Run({"-c", "PDF", "a.plt", "d.pdf"}), 1);
    EXPECT_TRUE(
        stderrText.contains(QStringLiteral("cannot read the markup file, converting without it: a.qxm")))
        << stderrText.toStdString();
    EXPECT_NEAR(RedShare(work.File(QStringLiteral("d.pdf")), 1, true), 0.0, 0.01);
    EXPECT_EQ(qx::test::FileContents(beside), QByteArray("not a markup file"));

    // So does an XML markup file given with -lxml that is not there, for one file as for a
    // pattern's.
    QFile::remove(beside);
    QDir(work.Path()).mkpath(QStringLiteral("pat"));
    const std::pair<QStringList, QString> unread[] = {
        {{"-c", "PDF", "a.plt", "e.pdf", "-lxml", "gone.olmx"}, "gone.olmx"},
        {{"-lxml", "gone.olmx", "-c", "PDF", "a.pl?", "pat"}, "gone.olmx"},
    };
    for (const auto& [arguments, named] : unread) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        EXPECT_EQ(Run(arguments), 1) << stderrText.toStdString();
        EXPECT_TRUE(stderrText.contains(QStringLiteral("cannot read the XML markup: ") + named))
            << stderrText.toStdString();
    }
    EXPECT_TRUE(QFileInfo(work.File(QStringLiteral("pat/a.pdf"))).isFile());
}

TEST_F(CommandLine, MergeBurnsEachInputsMarkupElseTheDefaultFile)
{
    QDir(work.Path()).mkpath(QStringLiteral("v1.2"));
    for (const char* name : {"x.plt", "y.plt", "v1.2/plan"})
        work.Write(QString::fromLatin1(name), kWidePlot);
    const auto leftHalf = [this](const char* name) {
        return qx::test::WriteRectangleMarkup(work.File(QString::fromLatin1(name)), 0, 0, 1000, 1015);
    };
    const auto rightHalf = [this](const char* name) {
        return qx::test::WriteRectangleMarkup(work.File(QString::fromLatin1(name)), 1031, 0, 2031, 1015);
    };
    ASSERT_TRUE(leftHalf("x.qxm"));
    ASSERT_TRUE(leftHalf("v1.2/plan.qxm"));
    // Named after the folder's dot, not the file's: no input's markup.
    ASSERT_TRUE(rightHalf("v1.qxm"));
    ASSERT_TRUE(rightHalf("default.qxm"));
    {
        QSettings stored(profile.File(QStringLiteral("Quorvex.ini")), QSettings::IniFormat);
        stored.setValue(QStringLiteral("Markup (Unicode)/DefaultFile"),
                        work.File(QStringLiteral("default.qxm")));
    }
    work.Write(QStringLiteral("list.txt"), "x.plt\ny.plt\nv1.2/plan\n");
    ASSERT_EQ(Run({"-cm", "PDF", "list.txt", "all.pdf"}), 0) << stderrText.toStdString();
    const QString merged = work.File(QStringLiteral("all.pdf"));
    EXPECT_EQ(qx::test::PdfInfo(merged).value(QStringLiteral("Pages")), "3");
    EXPECT_EQ(qx::RunProgram(QStringLiteral("qpdf"), {"--check", merged}).exitCode, 0);
    struct Page {
        int page;
        bool left, right;
    };
    // x its own markup, y the default one, v1.2/plan its own.
    for (const Page& p : {Page{1, true, false}, Page{2, false, true}, Page{3, true, false}}) {
        EXPECT_NEAR(RedShare(merged, p.page, true), p.left ? 1.0 : 0.0, 0.1) << p.page;
        EXPECT_NEAR(RedShare(merged, p.page, false), p.right ? 1.0 : 0.0, 0.1) << p.page;
    }
}

namespace {

// The kind of a file system entry without following a link: 'f' file, 'l' link, 'p' FIFO, 'c'
// character device, '-' nothing.
char EntryKind(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return '-';
    return S_ISREG(st.st_mode)    ? 'f'
           : S_ISLNK(st.st_mode)  ? 'l'
           : S_ISFIFO(st.st_mode) ? 'p'
           : S_ISCHR(st.st_mode)  ? 'c'
                                  : '?';
}

} // namespace

TEST_F(CommandLine, OutputsNeverReplaceAnInputOrWhatIsNoRegularFile)
{
    // A text PDF written by an earlier run, a plot, and names that lead back to them.
    work.Write(QStringLiteral("plan.plt"), Plot(2));
    ASSERT_EQ(Run({"-c", "PDF", "plan.plt", "same.pdf"}), 0) << stderrText.toStdString();
    QDir(work.Path()).mkpath(QStringLiteral("dir"));
    ASSERT_TRUE(QFile::copy(work.File(QStringLiteral("same.pdf")), work.File(QStringLiteral("dir/a.pdf"))));
    work.Write(QStringLiteral("dir/a.plt"), Plot(1));
    work.Write(QStringLiteral("dir/b.plt"), Plot(1));
    work.Write(QStringLiteral("self.hpgl"), Plot(1));
    ASSERT_TRUE(QFile::link(work.File(QStringLiteral("same.pdf")), work.File(QStringLiteral("link.pdf"))));
    ASSERT_EQ(::link(QFile::encodeName(work.File(QStringLiteral("self.hpgl"))).constData(),
                     QFile::encodeName(work.File(QStringLiteral("hard.hpgl"))).constData()),
              0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(work.File(QStringLiteral("out.pdf"))).constData(), 0600), 0);
    // A pseudo-terminal is a character device this test may own; no device the system needs.
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    const QString device = QString::fromLocal8Bit(::ptsname(terminal));

    // The drawing's own markup file and a markup list are inputs too.
    ASSERT_TRUE(qx::test::WriteRectangleMarkup(work.File(QStringLiteral("plan.qxm")), 0, 0, 100, 100));
    work.Write(QStringLiteral("list.txt"), "plan.qxm\n-nosave\n");

    const QStringList kept = {"same.pdf", "self.hpgl", "dir/a.pdf", "dir/a.plt",
                              "plan.plt", "plan.qxm",  "list.txt"};
    QMap<QString, QByteArray> before;
    for (const QString& name : kept)
        before[name] = qx::test::FileContents(work.File(name));

    struct Case {
        QStringList arguments;
        // The stderr line's text after "cannot write: ".
        QString said;
        QStringList written;
    };
    const QString input = QStringLiteral(" is the same file as the input ");
    const Case cases[] = {
        {{"-c", "PDF", "same.pdf", "same.pdf"}, "same.pdf" + input + "same.pdf", {}},
        {{"-c", "PDF", "./same.pdf", "link.pdf"}, "link.pdf" + input + "./same.pdf", {}},
        {{"-c", "PLT", "self.hpgl", "self.hpgl"}, "self.hpgl" + input + "self.hpgl", {}},
        {{"-c", "PLT", "self.hpgl", "hard.hpgl"}, "hard.hpgl" + input + "self.hpgl", {}},
        // The run goes on with its other outputs: b.plt is written, neither a.pdf nor a.plt
        // takes the place of the PDF that is one of the matches.
        {{"-c", "PDF", "dir/*", "dir"}, "dir/a.pdf" + input + "dir/a.pdf", {"dir/b.pdf"}},
        {{"-cm", "PDF", "dir/*.pdf", "dir/a.pdf"}, "dir/a.pdf" + input + "dir/a.pdf", {}},
        {{"-c", "SVG", "plan.plt", "plan.qxm"}, "plan.qxm" + input + "plan.qxm", {}},
        {{"-cm", "PDF", "plan.p*", "plan.qxm"}, "plan.qxm" + input + "plan.qxm", {}},
        {{"-ml", "list.txt", "-c", "PDF", "plan.plt", "list.txt"}, "list.txt" + input + "list.txt", {}},
        {{"-c", "PDF", "plan.plt", "out.pdf"}, "out.pdf is not a regular file", {}},
        {{"-c", "PDF", "plan.plt", device}, device + " is not a regular file", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        EXPECT_EQ(Run(c.arguments), 2) << stderrText.toStdString();
        EXPECT_TRUE(stderrText.contains(QStringLiteral("cannot write: ") + c.said))
            << stderrText.toStdString();
        for (const QString& name : kept)
            EXPECT_EQ(qx::test::FileContents(work.File(name)), before[name]) << name.toStdString();
        for (const QString& name : c.written)
            EXPECT_EQ(EntryKind(work.File(name)), 'f') << name.toStdString();
        EXPECT_EQ(EntryKind(work.File(QStringLiteral("link.pdf"))), 'l');
        EXPECT_EQ(EntryKind(work.File(QStringLiteral("out.pdf"))), 'p');
        EXPECT_EQ(EntryKind(device), 'c');
    }
    ::close(terminal);

    // The report beside an input named like a report would be the input itself.
    work.Write(QStringLiteral("r.log"), Plot(1));
    const QByteArray plot = qx::test::FileContents(work.File(QStringLiteral("r.log")));
    EXPECT_EQ(Run({"-analyze", "r.log"}), 2);
    EXPECT_EQ(qx::test::FileContents(work.File(QStringLiteral("r.log"))), plot);
}

TEST_F(CommandLine, InputsLeftOutAreNamedAndFailTheRun)
{
    QDir(work.Path()).mkpath(QStringLiteral("in"));
    work.Write(QStringLiteral("in/a.plt"), Plot(1));
    work.Write(QStringLiteral("in/b.plt"), Plot(1));
    // No reader takes an empty file.
    work.Write(QStringLiteral("in/c.plt"), QByteArray());
    work.Write(QStringLiteral("scan.cal"), qx::test::CalsPage(400, 300, 200));
    work.Write(QStringLiteral("list.txt"), "in/a.plt\nin/gone.plt\n");
    work.Write(QStringLiteral("bad.txt"), "in/c.plt\n");
    // Inputs of a merge, one with a markup file beside it that is no markup.
    QDir(work.Path()).mkpath(QStringLiteral("mk"));
    work.Write(QStringLiteral("mk/a.plt"), Plot(1));
    work.Write(QStringLiteral("mk/b.plt"), Plot(1));
    work.Write(QStringLiteral("mk/b.qxm"), "not a markup file");
    // A drawing named in Latin-1 by an older system, beside one named in UTF-8. No text names it,
    // so the work folder's clean-up cannot remove it: it goes by its bytes.
    QDir(work.Path()).mkpath(QStringLiteral("lat"));
    work.Write(QStringLiteral("lat/b\u00e9.plt"), Plot(1));
    const QByteArray latin1 = QFile::encodeName(work.File(QStringLiteral("lat"))) + "/caf\xe9.plt";
    const auto removeLatin1 = qScopeGuard([&latin1] { ::unlink(latin1.constData()); });
    {
        std::FILE* file = std::fopen(latin1.constData(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs(Plot(1).constData(), file);
        std::fclose(file);
    }
    // Archives of as many drawings as are opened from one archive, and of three more.
    for (const int drawings : {100, 103}) {
        std::vector<std::pair<QByteArray, QByteArray>> entries;
        for (int i = 0; i < drawings; ++i)
            entries.emplace_back(QByteArray("plot") + QByteArray::number(i) + ".plt", Plot(1));
        work.Write(QStringLiteral("set%1.zip").arg(drawings), qx::test::StoredZip(entries));
    }

    struct Case {
        QStringList arguments;
        int status;
        QStringList named; // on stderr
        QString output;
        int pages; // of the output; 0: no output
    };
    const Case cases[] = {
        {{"-cm", "PDF", "in/*.plt", "all.pdf", "-lf"}, 1, {"cannot open: in/c.plt"}, "all.pdf", 2},
        {{"-cm", "PDF", "list.txt", "list.pdf", "-lf"}, 1, {"cannot open: in/gone.plt"}, "list.pdf", 1},
        {{"-cm", "PDF", "bad.txt", "none.pdf"}, 1, {"cannot open: in/c.plt"}, "none.pdf", 0},
        {{"-cm", "PDF", "mk/*.plt", "mk.pdf"},
         1,
         {"cannot read the markup file, converting without it: mk/b.qxm"},
         "mk.pdf",
         2},
        {{"-c", "PDF", "lat/*.plt", "lat"}, 1, {"cannot open: lat/caf"}, "lat/b\u00e9.pdf", 1},
        {{"-cm", "PDF", "lat/*.plt", "lat.pdf"}, 1, {"cannot open: lat/caf"}, "lat.pdf", 1},
        // A pattern in a folder that is not there matches nothing because nothing could be read.
        {{"-c", "PDF", "gone/*.plt", "in"}, 1, {"cannot read the folder: gone"}, QString(), 0},
        {{"-cm", "PDF", "gone/*.plt", "gone.pdf"}, 1, {"cannot read the folder: gone"}, "gone.pdf", 0},
        {{"-c", "PDF", "set100.zip", "set100.pdf"}, 0, {}, "set100.pdf", 1},
        {{"-c", "PDF", "set103.zip", "set103.pdf"},
         1,
         {"holds 3 more drawings than the 100 that are opened from one archive"},
         "set103.pdf",
         1},
        {{"-ci", "missing.cfg", "PDF", "in/a.plt", "cfg.pdf"},
         1,
         {"cannot read the configuration", "missing.cfg"},
         "cfg.pdf",
         0},
        {{"-cmi", "missing.cfg", "PDF", "in/*.plt", "cfgm.pdf"}, 1, {"missing.cfg"}, "cfgm.pdf", 0},
        {{"-c", "PDF", "in/a.plt"}, 1, {"no output named", "usage: quorvex -c FORMAT"}, QString(), 0},
        {{"-c"}, 1, {"no output format named", "usage: quorvex -c FORMAT"}, QString(), 0},
        {{"-cm", "PDF"}, 1, {"no input named", "usage: quorvex -cm FORMAT"}, QString(), 0},
        {{"-ci"}, 1, {"no configuration file named", "usage: quorvex -ci CONFIGURATION"}, QString(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        EXPECT_EQ(Run(c.arguments), c.status) << stderrText.toStdString();
        for (const QString& text : c.named)
            EXPECT_TRUE(stderrText.contains(text)) << stderrText.toStdString();
        if (c.output.isEmpty())
            continue;
        const QString out = work.File(c.output);
        if (c.pages == 0) {
            EXPECT_FALSE(QFile::exists(out));
            continue;
        }
        EXPECT_EQ(qx::test::PdfInfo(out).value(QStringLiteral("Pages")), QString::number(c.pages));
    }
    // The conversion log of the merge names the input it left out, a file of the pattern that is
    // no drawing as much as a line of the list that names no file.
    const std::string log = qx::test::ReadFileBytes(work.File(QStringLiteral("all.pdf.log")));
    EXPECT_NE(log.find("[skipped]\r\nFilename=in/c.plt\r\n"), std::string::npos) << log;
    // The page written is named by its full path, as a single conversion names it.
    EXPECT_NE(log.find("]\r\nFilename=" +
                       QFile::encodeName(work.File(QStringLiteral("all.pdf"))).toStdString() + "\r\n"),
              std::string::npos)
        << log;
    const std::string listLog = qx::test::ReadFileBytes(work.File(QStringLiteral("list.pdf.log")));
    EXPECT_NE(listLog.find("[skipped]\r\nFilename=in/gone.plt\r\n"), std::string::npos) << listLog;

    // A raster page in a format that leaves rasters out is written as it is, and said.
    for (const char* format : {"SVG", "DXF", "PS", "CGM"}) {
        SCOPED_TRACE(format);
        const QString out = QStringLiteral("scan.") + QString::fromLatin1(format).toLower();
        EXPECT_EQ(Run({"-c", format, "scan.cal", out, "-lf"}), 0) << stderrText.toStdString();
        EXPECT_TRUE(stderrText.contains(QStringLiteral("warning: ")) &&
                    stderrText.contains(QStringLiteral("page 1 holds only raster pictures")))
            << stderrText.toStdString();
        EXPECT_NE(qx::test::ReadFileBytes(work.File(out + QStringLiteral(".log")))
                      .find("Note=page 1 holds only raster"),
                  std::string::npos);
    }
    EXPECT_EQ(Run({"-c", "PDF", "scan.cal", "scan.pdf"}), 0);
    EXPECT_FALSE(stderrText.contains(QStringLiteral("raster pictures"))) << "a PDF carries the raster";
}

// The libraries of sound, downloads, raw printing, PDF reading, graphics and fonts are not loaded
// at start: the program does not link them, and the part that needs one loads it from the plug-in
// folder (the graphics and font libraries on the first call of one of their functions).
TEST_F(CommandLine, LargeLibrariesWaitForThePartThatUsesThem)
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral(QX_BIN_DIR "/quorvex")});
    if (!readelf.waitForFinished(60000) || readelf.exitCode() != 0)
        GTEST_SKIP() << "readelf is needed";
    const QByteArray needed = readelf.readAllStandardOutput();
    ASSERT_TRUE(needed.contains("(NEEDED)"));
    for (const char* library : {"libcurl", "libcups", "libpoppler", "libQt6Multimedia", "libQt6Gui",
                                "libfreetype", "libfontconfig", "libpng16", "libdeflate", "libpolyclipping"})
        EXPECT_FALSE(needed.contains(library)) << library;

    work.Write(QStringLiteral("plan.plt"), Plot(1));
    ASSERT_EQ(Run({"-c", "PDF", "plan.plt", "plan.pdf"}), 0) << stderrText.toStdString();
    ASSERT_EQ(Run({"-c", "PNG", "plan.pdf", "back.png"}), 0) << stderrText.toStdString();
    EXPECT_FALSE(QImage(work.File(QStringLiteral("back.png"))).isNull());
}
