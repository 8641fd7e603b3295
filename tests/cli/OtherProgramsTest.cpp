// Files written by other programs (plotutils, gnuplot, hp2xx, ImageMagick), converted by the
// built program as a user converts them, and measured in the pictures it writes. The programs are
// run by the tests; a test without its program skips.
#include "support/OutsideTools.h"
#include "support/ProgramRun.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTransform>

#include <tiffio.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using qx::test::HaveTools;
using qx::test::TempFolder;

namespace {

// Runs of ink (grey below 128) along a row or a column: first pixel and length.
struct InkRun {
    int first;
    int length;
};

bool Ink(const QImage& img, int x, int y)
{
    return qGray(img.pixel(x, y)) < 128;
}

std::vector<InkRun> RowRuns(const QImage& img, int y)
{
    std::vector<InkRun> runs;
    for (int x = 0; x < img.width(); ++x)
        if (Ink(img, x, y) && (x == 0 || !Ink(img, x - 1, y)))
            runs.push_back({x, 1});
        else if (Ink(img, x, y))
            ++runs.back().length;
    return runs;
}

std::vector<InkRun> ColumnRuns(const QImage& img, int x)
{
    std::vector<InkRun> runs;
    for (int y = 0; y < img.height(); ++y)
        if (Ink(img, x, y) && (y == 0 || !Ink(img, x, y - 1)))
            runs.push_back({y, 1});
        else if (Ink(img, x, y))
            ++runs.back().length;
    return runs;
}

QRect InkBox(const QImage& img, const QRect& area)
{
    QRect box;
    const QRect within = area & img.rect();
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (Ink(img, x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

// A TIFF page as libtiff decodes it.
QImage ReadTiff(const QString& path)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return {};
    std::uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    QImage img(int(w), int(h), QImage::Format_RGB32);
    std::vector<std::uint32_t> raster(std::size_t(w) * h);
    if (img.isNull() || !TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) {
        TIFFClose(tif);
        return {};
    }
    TIFFClose(tif);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint32_t p = raster[std::size_t(y) * w + x];
            img.setPixel(int(x), int(y), qRgb(TIFFGetR(p), TIFFGetG(p), TIFFGetB(p)));
        }
    return img;
}

class OtherPrograms : public ::testing::Test {
protected:
    TempFolder work, profile;
    QString stderrText;

    void SetRaster(int dpi, int bits)
    {
        QSettings stored(profile.File(QStringLiteral("Quorvex.ini")), QSettings::IniFormat);
        stored.setValue(QStringLiteral("Export/RasterDPI"), dpi);
        stored.setValue(QStringLiteral("Export/RasterBitsPerPixel"), bits);
    }

    // quorvex -c format input output in the work folder; the exit status.
    int Convert(const QString& format, const QString& input, const QString& output)
    {
        return qx::test::RunQuorvex(work.Path(), profile.Path(),
                                    {QStringLiteral("-c"), format, input, output}, stderrText);
    }

    // The picture a conversion wrote: PNG and the like through Qt, TIFF through libtiff, a raster
    // PDF's page image through pdfimages.
    QImage Picture(const QString& format, const QString& output)
    {
        const QString path = work.File(output);
        if (format == QLatin1String("TIF"))
            return ReadTiff(path);
        if (format == QLatin1String("PDFRASTER")) {
            const QString prefix = work.File(QStringLiteral("extracted"));
            qx::test::RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-png"), path, prefix});
            return QImage(prefix + QStringLiteral("-000.png")).convertToFormat(QImage::Format_RGB32);
        }
        return QImage(path).convertToFormat(QImage::Format_RGB32);
    }

    // Runs an outside program in the work folder; its standard output, or a failed test.
    QByteArray Tool(const QString& program, const QStringList& arguments, const QByteArray& input = {})
    {
        QProcess process;
        process.setWorkingDirectory(work.Path());
        process.start(program, arguments);
        process.write(input);
        process.closeWriteChannel();
        const bool ended = process.waitForFinished(60000);
        EXPECT_TRUE(ended && process.exitCode() == 0)
            << program.toStdString() << ": " << process.readAllStandardError().toStdString();
        return process.readAllStandardOutput();
    }
};

// The P1-P2 diagonal of the last IP and the widths of every PW of a plot, in the order written.
struct PlotWidths {
    double diagonal = 0;
    std::vector<double> widths;
};

PlotWidths ReadWidths(const QByteArray& plot)
{
    PlotWidths out;
    static const QRegularExpression ip(QStringLiteral("IP(-?[0-9.]+),(-?[0-9.]+),(-?[0-9.]+),(-?[0-9.]+)"));
    static const QRegularExpression pw(QStringLiteral("PW([0-9.]+)"));
    const QString text = QString::fromLatin1(plot);
    for (auto it = ip.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out.diagonal = std::hypot(m.captured(3).toDouble() - m.captured(1).toDouble(),
                                  m.captured(4).toDouble() - m.captured(2).toDouble());
    }
    for (auto it = pw.globalMatch(text); it.hasNext();)
        out.widths.push_back(it.next().captured(1).toDouble());
    return out;
}

constexpr int kDpi = 200;

// Plotter units (1016 an inch) as pixels of a page at kDpi.
double Pixels(double plotterUnits)
{
    return plotterUnits * kDpi / 1016.0;
}

} // namespace

TEST_F(OtherPrograms, RelativePenWidthsArePerCentOfTheDiagonal)
{
    SetRaster(kDpi, 24);
    struct Case {
        const char* name;
        QByteArray plot;
        double percent; // the width the edges are drawn with
    };
    std::vector<Case> cases = {
        {"own plot",
         "IN;PS10000,10000;IP0,0,10000,10000;WU1;PW0.5;SP1;PU1000,1000;PD9000,1000,9000,9000,1000,9000,"
         "1000,1000;PU3000,3000;PD7000,3000,7000,7000,3000,7000,3000,3000;PU;",
         0.5},
    };
    if (HaveTools({"pic2plot"})) {
        // The boxes' edges are drawn with the first width written.
        const QByteArray plot =
            Tool(QStringLiteral("pic2plot"), {QStringLiteral("-T"), QStringLiteral("hpgl")},
                 ".PS\nbox wid 5 ht 4\nbox wid 3 ht 2 \"A\" at last box.c\n.PE\n");
        ASSERT_FALSE(ReadWidths(plot).widths.empty());
        cases.push_back({"pic2plot box", plot, ReadWidths(plot).widths.front()});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        work.Write(QStringLiteral("plot.plt"), c.plot);
        ASSERT_EQ(Convert(QStringLiteral("PNG"), QStringLiteral("plot.plt"), QStringLiteral("plot.png")), 0)
            << stderrText.toStdString();
        const QImage png = Picture(QStringLiteral("PNG"), QStringLiteral("plot.png"));
        const QRect box = InkBox(png, png.rect());
        ASSERT_FALSE(box.isEmpty());
        // Each drawing is one box inside another. The page ends at the outer box's middle lines, which
        // cuts its edges in half; the inner box's edges are whole. Three eighths down the page, above
        // any text, the row crosses the left and right edges of both.
        const std::vector<InkRun> runs = RowRuns(png, box.top() + box.height() * 3 / 8);
        ASSERT_EQ(runs.size(), 4u);
        const double expected = Pixels(c.percent * ReadWidths(c.plot).diagonal / 100);
        for (const InkRun& r : {runs[1], runs[2]})
            EXPECT_NEAR(r.length, expected, 0.1 * expected) << "edge at " << r.first;
    }
}

TEST_F(OtherPrograms, PlotutilsGraphCurveHasTheWidthItAsksFor)
{
    if (!HaveTools({"graph"}))
        GTEST_SKIP() << "plotutils is not installed (scripts/deps.sh installs it)";
    SetRaster(kDpi, 24);
    // A level curve across the middle of the frame, drawn wider than the frame and its ticks.
    const QByteArray plot =
        Tool(QStringLiteral("graph"),
             {QStringLiteral("-T"), QStringLiteral("hpgl"), QStringLiteral("-W"), QStringLiteral("0.01"),
              QStringLiteral("-y"), QStringLiteral("0"), QStringLiteral("2")},
             "0 1\n10 1\n");
    const PlotWidths widths = ReadWidths(plot);
    ASSERT_FALSE(widths.widths.empty());
    const double curve = *std::max_element(widths.widths.begin(), widths.widths.end());
    work.Write(QStringLiteral("graph.plt"), plot);
    ASSERT_EQ(Convert(QStringLiteral("PNG"), QStringLiteral("graph.plt"), QStringLiteral("graph.png")), 0)
        << stderrText.toStdString();
    const QImage png = Picture(QStringLiteral("PNG"), QStringLiteral("graph.png"));
    ASSERT_FALSE(png.isNull());
    const double expected = Pixels(curve * widths.diagonal / 100);
    // The middle column crosses the frame's top and bottom and the curve between them.
    const std::vector<InkRun> runs = ColumnRuns(png, png.width() / 2);
    ASSERT_GE(runs.size(), 3u);
    const InkRun* thickest = &runs.front();
    for (const InkRun& r : runs)
        if (r.length > thickest->length)
            thickest = &r;
    EXPECT_NEAR(thickest->length, expected, 0.1 * expected);
    EXPECT_NEAR(thickest->first + thickest->length / 2.0, png.height() / 2.0, png.height() / 10.0);
}

TEST_F(OtherPrograms, TwelvePointCapitalsStandAtSevenTenthsOfTheirSize)
{
    // At 600 dpi a pixel of rounding is well inside the tolerance.
    constexpr int dpi = 600;
    SetRaster(dpi, 24);
    // Stroke weight 9999 draws with the pen's own width, here a thin one; corner dots fix the page.
    work.Write(QStringLiteral("label.plt"), "IN;SP1;PW0.1;PU0,0;PD0,0;PU3000,1500;PD3000,1500;PU500,500;"
                                            "SD1,21,2,1,4,12,5,0,6,9999,7,48;SS;LBHHHH\x03;");
    ASSERT_EQ(Convert(QStringLiteral("PNG"), QStringLiteral("label.plt"), QStringLiteral("label.png")), 0)
        << stderrText.toStdString();
    const QImage png = Picture(QStringLiteral("PNG"), QStringLiteral("label.png"));
    const QRect caps = InkBox(png, png.rect().adjusted(3, 3, -3, -3));
    ASSERT_FALSE(caps.isEmpty());
    // The stroke's own thickness (the left stem of the first H) is not part of the height.
    const std::vector<InkRun> stem = RowRuns(png, caps.center().y() - caps.height() / 4);
    ASSERT_FALSE(stem.empty());
    const double capHeight = caps.height() - stem.front().length;
    const double expected = 0.7 * 12 / 72 * dpi;
    EXPECT_NEAR(capHeight, expected, 0.05 * expected);
}

TEST_F(OtherPrograms, GnuplotLegendEntriesDoNotOverlap)
{
    if (!HaveTools({"gnuplot"}))
        GTEST_SKIP() << "gnuplot is not installed (scripts/deps.sh installs it)";
    SetRaster(kDpi, 24);
    // Three curves and their key outside the plot on the right. Without border and tics the key is
    // the only ink right of the curves: one entry (label and sample line) per curve.
    Tool(QStringLiteral("gnuplot"),
         {QStringLiteral("-e"),
          QStringLiteral("set terminal pcl5; set output 'keys.pcl'; unset border; unset tics; "
                         "set key outside right top; plot [0:6] sin(x) title 'first', "
                         "cos(x) title 'second', x/6 title 'third'")});
    ASSERT_EQ(Convert(QStringLiteral("PNG"), QStringLiteral("keys.pcl"), QStringLiteral("keys.png")), 0)
        << stderrText.toStdString();
    const QImage png = Picture(QStringLiteral("PNG"), QStringLiteral("keys.png"));
    ASSERT_FALSE(png.isNull());
    // The widest run of empty columns in the right half separates the curves from the key.
    std::vector<bool> inkColumn(png.width(), false);
    for (int x = 0; x < png.width(); ++x)
        for (int y = 0; y < png.height() && !inkColumn[x]; ++y)
            inkColumn[x] = Ink(png, x, y);
    int gapEnd = -1, widest = 0;
    for (int x = png.width() / 2, run = 0; x < png.width(); ++x) {
        run = inkColumn[x] ? 0 : run + 1;
        if (run > widest && x + 1 < png.width() && inkColumn[x + 1]) {
            widest = run;
            gapEnd = x + 1;
        }
    }
    ASSERT_GT(gapEnd, 0) << "no key right of the curves";
    const QRect key = InkBox(png, QRect(gapEnd, 0, png.width() - gapEnd, png.height()));
    // Entries whose ink boxes are disjoint leave empty rows between them: three bands of ink rows.
    int bands = 0;
    bool inBand = false;
    for (int y = key.top(); y <= key.bottom(); ++y) {
        bool ink = false;
        for (int x = key.left(); x <= key.right() && !ink; ++x)
            ink = Ink(png, x, y);
        bands += ink && !inBand;
        inBand = ink;
    }
    EXPECT_EQ(bands, 3);
}

TEST_F(OtherPrograms, Hp2xxRasterWithoutResetOpensAndDrawsThePlot)
{
    if (!HaveTools({"hp2xx"}))
        GTEST_SKIP() << "hp2xx is not installed (scripts/deps.sh installs it)";
    SetRaster(75, 24);
    work.Write(
        QStringLiteral("plan.plt"),
        "IN;SP1;PU0,0;PD4000,0,4000,3000,0,3000,0,0;PU;PD4000,3000;PU0,3000;PD4000,0;PU2000,1500;CI800;");
    // hp2xx's default PCL output: no reset in front, the raster set-up first.
    Tool(QStringLiteral("hp2xx"),
         {QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("pcl"), QStringLiteral("-f"),
          QStringLiteral("plan.pcl"), QStringLiteral("plan.plt")});
    ASSERT_FALSE(qx::test::FileContents(work.File(QStringLiteral("plan.pcl")))
                     .startsWith("\x1b"
                                 "E"));
    ASSERT_EQ(Convert(QStringLiteral("PNG"), QStringLiteral("plan.pcl"), QStringLiteral("theirs.png")), 0)
        << stderrText.toStdString();
    ASSERT_EQ(Convert(QStringLiteral("PNG"), QStringLiteral("plan.plt"), QStringLiteral("ours.png")), 0)
        << stderrText.toStdString();

    // Both inks cropped to their boxes and brought to one size; each must lie (within a pixel)
    // on the other. A target pixel is ink when any pixel shrunk into it is, so that thin lines
    // survive the shrink.
    const auto mask = [](const QImage& img) {
        const QRect box = InkBox(img, img.rect());
        QImage shrunk(200, 150, QImage::Format_RGB32);
        shrunk.fill(Qt::white);
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (Ink(img, x, y))
                    shrunk.setPixel((x - box.left()) * 200 / box.width(),
                                    (y - box.top()) * 150 / box.height(), qRgb(0, 0, 0));
        return shrunk;
    };
    // A raster job is read as a plotter reads it, its rows along the paper's length: a picture
    // standing the other way than the plot is turned back (the drawing is the same either way round).
    QImage raster = Picture(QStringLiteral("PNG"), QStringLiteral("theirs.png"));
    const QImage plot = Picture(QStringLiteral("PNG"), QStringLiteral("ours.png"));
    const QRect rasterInk = InkBox(raster, raster.rect()), plotInk = InkBox(plot, plot.rect());
    if ((rasterInk.width() > rasterInk.height()) != (plotInk.width() > plotInk.height()))
        raster = raster.transformed(QTransform().rotate(90));
    const QImage theirs = mask(raster);
    const QImage ours = mask(plot);
    const auto covered = [](const QImage& a, const QImage& b) {
        int ink = 0, near = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                if (!Ink(a, x, y))
                    continue;
                ++ink;
                bool found = false;
                for (int dy = -1; dy <= 1 && !found; ++dy)
                    for (int dx = -1; dx <= 1 && !found; ++dx)
                        found = b.rect().contains(x + dx, y + dy) && Ink(b, x + dx, y + dy);
                near += found;
            }
        return ink ? double(near) / ink : 0.0;
    };
    EXPECT_GE(covered(theirs, ours), 0.9);
    EXPECT_GE(covered(ours, theirs), 0.9);
}

TEST_F(OtherPrograms, ShrunkPicturesKeepTheirOnePixelLines)
{
    const bool pdf = HaveTools({"pdfimages"});
    SetRaster(kDpi, 8);
    for (const bool grey : {false, true})
        for (int offset = 0; offset < 4; ++offset) {
            // 400 dpi, white, one black column: half of it falls between the samples of a 2:1
            // shrink, whichever half that is.
            QImage picture(400, 100, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
            picture.fill(Qt::white);
            for (int y = 0; y < picture.height(); ++y)
                picture.setPixelColor(100 + offset, y, Qt::black);
            picture.setDotsPerMeterX(qRound(400 / 0.0254));
            picture.setDotsPerMeterY(qRound(400 / 0.0254));
            ASSERT_TRUE(picture.save(work.File(QStringLiteral("line.png"))));
            for (const char* format : {"PNG", "TIF", "PDFRASTER"}) {
                if (!pdf && std::string_view(format) == "PDFRASTER")
                    continue;
                SCOPED_TRACE(std::string(format) + (grey ? " grey" : " colour") + " offset " +
                             std::to_string(offset));
                const QString out = QStringLiteral("out.") + QString::fromLatin1(format).toLower();
                ASSERT_EQ(Convert(QString::fromLatin1(format), QStringLiteral("line.png"), out), 0)
                    << stderrText.toStdString();
                const QImage shown = Picture(QString::fromLatin1(format), out);
                ASSERT_EQ(shown.size(), QSize(200, 50));
                const std::vector<InkRun> runs = RowRuns(shown, shown.height() / 2);
                ASSERT_EQ(runs.size(), 1u);
                EXPECT_EQ(runs[0].first, (100 + offset) / 2);
                EXPECT_LT(qGray(shown.pixel(runs[0].first, shown.height() / 2)), 64);
                QFile::remove(work.File(out));
            }
        }
}

TEST_F(OtherPrograms, EveryRasterWriterGivesABilevelPageItsOwnSize)
{
    QImage page(640, 480, QImage::Format_Mono);
    page.fill(1);
    for (int y = 0; y < 480; ++y)
        page.setPixel(639, y, 0); // the last column, which a page one pixel too wide moves inwards
    page.setDotsPerMeterX(qRound(kDpi / 0.0254));
    page.setDotsPerMeterY(qRound(kDpi / 0.0254));
    ASSERT_TRUE(page.save(work.File(QStringLiteral("bilevel.png"))));
    for (const int bits : {1, 24}) {
        SetRaster(kDpi, bits);
        for (const char* format : {"PNG", "TIF", "BMP", "JPG"}) {
            SCOPED_TRACE(std::string(format) + " at " + std::to_string(bits) + " bits");
            const QString out = QStringLiteral("page.") + QString::fromLatin1(format).toLower();
            ASSERT_EQ(Convert(QString::fromLatin1(format), QStringLiteral("bilevel.png"), out), 0)
                << stderrText.toStdString();
            const QImage shown = Picture(QString::fromLatin1(format), out);
            ASSERT_EQ(shown.size(), QSize(640, 480));
            EXPECT_LT(qGray(shown.pixel(639, 240)), 128);
            EXPECT_GT(qGray(shown.pixel(638, 240)), 128);
        }
    }
}

TEST_F(OtherPrograms, ImageMagickIconOfAnySizeConvertsPixelExact)
{
    if (!HaveTools({"convert"}))
        GTEST_SKIP() << "ImageMagick is not installed (scripts/deps.sh installs it)";
    Tool(QStringLiteral("convert"), {QStringLiteral("logo:"), QStringLiteral("-resize"),
                                     QStringLiteral("64x48!"), QStringLiteral("logo.ico")});
    Tool(QStringLiteral("convert"), {QStringLiteral("logo.ico"), QStringLiteral("theirs.png")});
    const QImage theirs =
        QImage(work.File(QStringLiteral("theirs.png"))).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(theirs.size(), QSize(64, 48));
    // An icon states no resolution and is read at 72 dpi: a conversion at 72 dpi keeps its pixels.
    SetRaster(72, 24);
    ASSERT_EQ(Convert(QStringLiteral("PNG"), QStringLiteral("logo.ico"), QStringLiteral("ours.png")), 0)
        << stderrText.toStdString();
    const QImage ours = Picture(QStringLiteral("PNG"), QStringLiteral("ours.png"));
    ASSERT_EQ(ours.size(), theirs.size());
    int differing = 0;
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x)
            differing += ours.pixel(x, y) != theirs.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

TEST_F(OtherPrograms, OneBitPagesKeepTheLinesOfEveryPenColour)
{
    // Six upright lines, one per pen: black, yellow, cyan, magenta, light grey and orange.
    QByteArray plot = "IN;NP8;PC1,0,0,0;PC2,255,255,0;PC3,0,255,255;PC4,255,0,255;PC5,200,200,200;"
                      "PC6,255,128,0;WU0;";
    for (int pen = 1; pen <= 6; ++pen)
        plot += QStringLiteral("SP%1;PW0.5;PU%2,0;PD%2,2000;").arg(pen).arg(500 * pen).toLatin1();
    work.Write(QStringLiteral("pens.plt"), plot + "PU;SP0;");
    SetRaster(kDpi, 1);
    struct Case {
        const char* format;
        const char* file;
    } const cases[] = {{"TIF", "pens.tif"}, {"BMP", "pens.bmp"}, {"PNG", "pens.png"}, {"CAL", "pens.cal"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        ASSERT_EQ(
            Convert(QString::fromLatin1(c.format), QStringLiteral("pens.plt"), QString::fromLatin1(c.file)),
            0)
            << stderrText.toStdString();
        QImage page;
        if (std::string_view(c.format) == "CAL") {
            if (!HaveTools({"convert"}))
                continue;
            Tool(QStringLiteral("convert"), {QStringLiteral("CAL:pens.cal"), QStringLiteral("cal.png")});
            page = QImage(work.File(QStringLiteral("cal.png"))).convertToFormat(QImage::Format_RGB32);
        } else {
            page = Picture(QString::fromLatin1(c.format), QString::fromLatin1(c.file));
        }
        ASSERT_FALSE(page.isNull());
        const std::vector<InkRun> runs = RowRuns(page, page.height() / 2);
        ASSERT_EQ(runs.size(), 6u) << "every pen's line is ink";
        for (std::size_t i = 1; i < runs.size(); ++i)
            EXPECT_NEAR(runs[i].first - runs[i - 1].first, Pixels(500), 2.0);
    }
}
