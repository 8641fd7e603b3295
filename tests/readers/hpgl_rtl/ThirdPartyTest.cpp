// Raster streams written by other programs: which pass the plot-file probe, and whether the
// raster read from them shows the picture they were made from.
#include "RtlTestUtil.h"
#include "model/Zuvezed.h"
#include "readers/hpgl/HpglTestUtil.h"
#include "support/RenderImage.h"

#include <cstdio>
#include <cstdlib>

#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using qx::test::RtlRun;
using qx::test::TempFolder;

namespace {

// Succeeds only when the tool ended within 60 seconds, on its own and with exit code 0. A tool
// that cannot be started gives false too, because waitForFinished() then has nothing to wait for;
// after a timeout the QProcess destructor kills what is still running.
bool RunTool(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// 40 x 20, black on white, nothing symmetric about it: a block and a lone dot.
QImage Picture()
{
    // A new QImage holds undefined pixels, so the fill has to come before the drawing. The block
    // covers x 5 to 20 and y 5 to 15 inclusive, 16 x 11 pixels; with the dot near the top right, a
    // mirrored or wrongly turned copy cannot match.
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int y = 5; y <= 15; ++y)
        for (int x = 5; x <= 20; ++x)
            img.setPixel(x, y, qRgb(0, 0, 0));
    img.setPixel(33, 2, qRgb(0, 0, 0));
    return img;
}

// The plot-file probe, run by a reader with the raster interpreter installed.
bool Probe(const QString& path, bool strict)
{
    // The raster interpreter is installed before the input is opened, so the probe runs with it in
    // place. False means either a refusal or a file that did not open.
    myParser reader;
    hpgl::rtl::Install(reader);
    if (!reader.OpenInput(path))
        return false;
    const bool yes = strict ? reader.DetectStrict() : reader.DetectLenient();
    reader.CloseInput();
    return yes;
}

// Feeds the whole file to the interpreter in one call. The result is false only when the file
// cannot be opened; what the run produced is read from run afterwards.
bool RunFile(RtlRun& run, const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    run.Run(f.readAll());
    return true;
}

} // namespace

TEST(RtlThirdParty, ImageMagickRasterPassesBothProbesAndShowsThePicture)
{
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty())
        GTEST_SKIP() << "ImageMagick is not installed";
    TempFolder dir;
    const QImage picture = Picture();
    const QString png = dir.File(QStringLiteral("pic.png"));
    const QString pcl = dir.File(QStringLiteral("pic.pcl"));
    ASSERT_TRUE(picture.save(png));
    // The pcl: prefix makes ImageMagick write PCL whatever the file name says. The picture is pure
    // black and white already, so -monochrome has no grey to dither and the pixels can later be
    // compared one by one.
    ASSERT_TRUE(RunTool(convert, {png, QStringLiteral("-monochrome"), QStringLiteral("pcl:") + pcl}));

    // A raster job: the reset followed by raster set-up, which the strict probe accepts too.
    EXPECT_TRUE(Probe(pcl, false));
    EXPECT_TRUE(Probe(pcl, true));

    RtlRun run;
    ASSERT_TRUE(RunFile(run, pcl));
    ASSERT_EQ(run.sink.Bitmaps().size(), 1u);
    const qx::PackedDib& dib = run.sink.Bitmaps()[0];
    // Portrait at RO 0: turned a quarter counter-clockwise, as the vectors of such a plot are.
    ASSERT_EQ(dib.Width(), picture.height());
    ASSERT_EQ(dib.RowCount(), picture.width());
    const QImage shown = dib.ToQImage();
    // Pixel (x, y) of the picture is looked up at (y, 39 - x): the dot at (33, 2) must be at (2,
    // 6). Dividing the grey by 128 leaves 0 for dark and 1 for light, so only a change of side
    // counts. The size checks above keep both lookups inside their images.
    int wrong = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            wrong += qGray(picture.pixel(x, y)) / 128 != qGray(shown.pixel(y, picture.width() - 1 - x)) / 128;
    EXPECT_EQ(wrong, 0);
}

namespace {

// The ink of a picture (anything clearly darker than white), turned back from the quarter turn a
// portrait raster gets: pixel (x, y) of the picture is pixel (y, width - 1 - x) of the bitmap.
QImage InkOfTurned(const QImage& shown)
{
    // Width and height swap: a 20 x 40 bitmap gives a 40 x 20 picture. Greys below 200 become pure
    // black and the rest pure white, the same threshold as in Ink(), which lets the two results be
    // compared by exact pixel value.
    QImage ink(shown.height(), shown.width(), QImage::Format_RGB32);
    for (int y = 0; y < ink.height(); ++y)
        for (int x = 0; x < ink.width(); ++x)
            ink.setPixel(
                x, y, qGray(shown.pixel(y, ink.width() - 1 - x)) < 200 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return ink;
}

QImage Ink(const QImage& picture)
{
    QImage ink(picture.size(), QImage::Format_RGB32);
    for (int y = 0; y < ink.height(); ++y)
        for (int x = 0; x < ink.width(); ++x)
            ink.setPixel(x, y, qGray(picture.pixel(x, y)) < 200 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return ink;
}

// Expects a picture already reduced to pure black and white by Ink() or InkOfTurned(), as a pixel
// counts only at grey 0. Uniting with the null starting rectangle yields the other one, so the
// first inked pixel sets the box; a picture without ink returns an empty box.
QRect InkBox(const QImage& ink)
{
    QRect box;
    for (int y = 0; y < ink.height(); ++y)
        for (int x = 0; x < ink.width(); ++x)
            if (qGray(ink.pixel(x, y)) == 0)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

TEST(RtlThirdParty, ImageMagickLogoIsAStrictRasterJobAndShowsTheLogo)
{
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert-im6.q16"));
    if (convert.isEmpty())
        GTEST_SKIP() << "ImageMagick is not installed (scripts/deps.sh installs it)";
    TempFolder dir;
    const QString pcl = dir.File(QStringLiteral("logo.pcl"));
    const QString png = dir.File(QStringLiteral("logo.png"));
    ASSERT_TRUE(RunTool(convert, {QStringLiteral("logo:"), QStringLiteral("pcl:") + pcl}));
    ASSERT_TRUE(RunTool(convert, {QStringLiteral("logo:"), png}));
    EXPECT_TRUE(Probe(pcl, true));

    RtlRun run;
    ASSERT_TRUE(RunFile(run, pcl));
    ASSERT_EQ(run.sink.Bitmaps().size(), 1u);
    // The file's own resolution (75 dpi) is one pixel per pixel of ImageMagick's picture.
    const QImage theirs = Ink(QImage(png));
    const QImage ours = InkOfTurned(run.sink.Bitmaps()[0].ToQImage());
    ASSERT_EQ(ours.size(), theirs.size());
    // Fewer than half a percent of the pixels may land on the other side of the threshold: for a
    // 640 x 480 picture, fewer than 1536. Both sides of the comparison are 64-bit so that a larger
    // picture does not overflow them.
    qint64 differing = 0;
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x)
            differing += ours.pixel(x, y) != theirs.pixel(x, y);
    EXPECT_LT(differing, qint64(ours.width()) * ours.height() / 200);
}

TEST(RtlThirdParty, Hp2xxRasterIsAStrictRasterJobAndTakesTheWidthOfItsRows)
{
    const QString hp2xx = QStandardPaths::findExecutable(QStringLiteral("hp2xx"));
    if (hp2xx.isEmpty())
        GTEST_SKIP() << "hp2xx is not installed (scripts/deps.sh installs it)";
    TempFolder dir;
    const QString plt = dir.Write(QStringLiteral("box.plt"), "IN;SP1;PU0,0;PD1000,0,1000,500,0,500,0,0;PU;");
    const QString pcl = dir.File(QStringLiteral("box.pcl"));
    ASSERT_TRUE(RunTool(hp2xx, {QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("pcl"),
                                QStringLiteral("-i"), QStringLiteral("-f"), pcl, plt}));
    EXPECT_TRUE(Probe(pcl, false));
    EXPECT_TRUE(Probe(pcl, true));

    RtlRun run;
    ASSERT_TRUE(RunFile(run, pcl));
    // No source width is sent: the rows are as wide as their data (75 bytes, 600 pixels).
    ASSERT_EQ(run.sink.Bitmaps().size(), 1u);
    const QImage theirs = InkOfTurned(run.sink.Bitmaps()[0].ToQImage());
    EXPECT_EQ(theirs.width(), 600);

    // hp2xx scales the plot to its page; the outline must still be the plot's: a frame twice as
    // wide as high, inked along its edges and empty inside.
    CZuvezed model;
    qx::test::LoadPlot(model, plt);
    // A plotter unit is 1/1016 inch, so the factor renders at 75 pixels per inch and the 1000
    // units become about 74 pixels. The absolute size does not matter: only the proportions are
    // compared, both close to 2.
    const QRect ourBox = InkBox(Ink(qx::test::RenderPageImage(model, 75.0 / 1016.0, 4)));
    const QRect box = InkBox(theirs);
    ASSERT_FALSE(box.isEmpty());
    ASSERT_FALSE(ourBox.isEmpty());
    EXPECT_NEAR(double(box.width()) / box.height(), double(ourBox.width()) / ourBox.height(), 0.1);
    const QPoint centre = box.center();
    EXPECT_EQ(qGray(theirs.pixel(centre)), 255);
    // QRect's right() and bottom() are the last column and row inside the box, so the four points
    // lie on the edge pixels themselves and none just outside.
    for (const QPoint edge : {QPoint(box.left(), centre.y()), QPoint(box.right(), centre.y()),
                              QPoint(centre.x(), box.top()), QPoint(centre.x(), box.bottom())})
        EXPECT_EQ(qGray(theirs.pixel(edge)), 0) << edge.x() << "," << edge.y();
}

TEST(RtlThirdParty, AResetEndsAnOpenRasterAtTheResolutionItWasSentAt)
{
    // 600 x 150 pixels at 75 dpi, no explicit end: the closing ESC E ends it, 8 x 2 inches.
    QByteArray job = qx::test::Esc("~E~*t75R~*r600S~*r1A");
    const QByteArray row = qx::test::Esc("~*b75W") + QByteArray(75, '\x55');
    for (int i = 0; i < 150; ++i)
        job += row;
    job += qx::test::Esc("~E");
    RtlRun run;
    run.Run(job);
    const std::vector<std::string> bitmaps = run.Of("Bitmap");
    ASSERT_EQ(bitmaps.size(), 1u);
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ASSERT_EQ(std::sscanf(bitmaps[0].c_str(), "Bitmap %d %d %d %d", &x1, &y1, &x2, &y2), 4);
    // The corners may come in either order and the raster may lie turned, so the absolute extents
    // are compared as long and short side: 8128 and 2032 units of 1/1016 inch, give or take 2.
    const int w = std::abs(x2 - x1), h = std::abs(y2 - y1);
    EXPECT_NEAR(std::max(w, h), 8 * 1016, 2);
    EXPECT_NEAR(std::min(w, h), 2 * 1016, 2);
}

TEST(RtlThirdParty, TheStrictProbeTakesRasterJobsAndStillRefusesTextPostScriptAndPdf)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool strict;
    };
    // The accepted jobs go from the reset straight to RTL, set-up or resolution commands and on to
    // a row of data; the refused ones have text after the reset or no reset at all. A reset alone
    // is therefore not enough for the strict probe.
    const Case cases[] = {
        {"reset, enter RTL", qx::test::Esc("~E~%1A~*r1A~*b1W\x80~*rC"), true},
        {"reset, set-up, raster start", qx::test::Esc("~E~&l26A~&l0L~9~&a0V~*r1A~*b1W\x80~*rB"), true},
        {"reset, resolution", qx::test::Esc("~E~*t300R~*r1A~*b1W\x80~*rB"), true},
        {"reset, then text", qx::test::Esc("~EHello, this is a letter.\r\n"), false},
        {"reset, set-up, then text", qx::test::Esc("~E~&l0O~(s12HDear reader\r\n"), false},
        {"PostScript", "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 612 792\nnewpath 0 0 moveto showpage\n", false},
        {"PDF", "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n", false},
        {"plain text", "The quick brown fox jumps over the lazy dog.\n", false},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        const QString path = dir.Write(QStringLiteral("job.bin"), c.bytes);
        EXPECT_EQ(Probe(path, true), c.strict) << c.name;
    }
}

TEST(RtlThirdParty, ARasterSetUpFollowedByAWholeRowIsAJobWithoutTheReset)
{
    const QByteArray row = QByteArray(75, '\x0f');
    struct Case {
        const char* name;
        QByteArray bytes;
        bool job;
    };
    // A job without the reset needs both a set-up command and a row whose announced bytes are all
    // there: 75W followed by 75 bytes passes, by 40 bytes does not, and 0W is no row to go by.
    // Text or a font command after the set-up also means a refusal. Both probes must agree on all
    // of these.
    const Case cases[] = {
        {"resolution, start, compression and row in one", qx::test::Esc("~*t75R~*r1A~*b0m75W") + row, true},
        {"start, compression, then the row", qx::test::Esc("~*r1A~*b0M~*b75W") + row, true},
        {"width and height first", qx::test::Esc("~*r600s2T~*r1A~*b75W") + row, true},
        {"the row cut short", qx::test::Esc("~*t75R~*r1A~*b75W") + row.left(40), false},
        {"an empty row only", qx::test::Esc("~*t75R~*r1A~*b0W~*rB"), false},
        {"a row without set-up first", qx::test::Esc("~*b75W") + row, false},
        {"set-up, then text", qx::test::Esc("~*t75RHello, this is a letter.\r\n"), false},
        {"set-up, then a font", qx::test::Esc("~*t75R~(s12H~*b75W") + row, false},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        const QString path = dir.Write(QStringLiteral("job.bin"), c.bytes);
        EXPECT_EQ(Probe(path, true), c.job) << c.name;
        EXPECT_EQ(Probe(path, false), c.job) << c.name << " (lenient)";
    }
}

TEST(RtlThirdParty, Hp2xxDefaultRasterPassesBothProbesAndDrawsLikeWithTheReset)
{
    const QString hp2xx = QStandardPaths::findExecutable(QStringLiteral("hp2xx"));
    if (hp2xx.isEmpty())
        GTEST_SKIP() << "hp2xx is not installed (scripts/deps.sh installs it)";
    TempFolder dir;
    const QString plt = dir.Write(QStringLiteral("box.plt"), "IN;SP1;PU0,0;PD1000,0,1000,500,0,500,0,0;PU;");
    const QString pcl = dir.File(QStringLiteral("box.pcl"));
    ASSERT_TRUE(RunTool(hp2xx, {QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("pcl"),
                                QStringLiteral("-f"), pcl, plt}));
    QFile f(pcl);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_TRUE(bytes.startsWith("\x1b*t")) << "hp2xx's default output starts with its raster set-up";
    EXPECT_TRUE(Probe(pcl, true));
    EXPECT_TRUE(Probe(pcl, false));

    RtlRun plain, reset;
    plain.Run(bytes);
    // The string is split because E is a hexadecimal digit: written in one piece, \x1bE would be
    // read as a single escape instead of ESC followed by E.
    reset.Run("\x1b"
              "E" +
              bytes);
    ASSERT_EQ(plain.sink.Bitmaps().size(), 1u);
    ASSERT_EQ(reset.sink.Bitmaps().size(), 1u);
    EXPECT_EQ(plain.Of("Bitmap"), reset.Of("Bitmap"));
    EXPECT_EQ(plain.sink.Bitmaps()[0].ToQImage(), reset.sink.Bitmaps()[0].ToQImage());
}
