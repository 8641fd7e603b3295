// Rasters of a plot file read through the reader's entry points into a display list, and the
// seeding of a delta-coded strip from the strip above it.
#include "RtlTestUtil.h"

#include "readers/ReaderEntryPoints.h"
#include "model/Zuvezed.h"
#include "support/DisplayListDump.h"
#include "support/ImageCompare.h"
#include "support/RenderImage.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace qx::readers;
using qx::test::Bytes;
using qx::test::Esc;
using qx::test::RtlRun;
using qx::test::TempFolder;

namespace {

// Reads a plot through the reader's entry points into `model`.
void LoadInto(CZuvezed& model, const QByteArray& plot, bool loadRaster = true)
{
    TempFolder dir;
    const QString path = dir.Write(QStringLiteral("plot.plt"), plot);
    ReaderContextPtr ctx;
    EXPECT_EQ(OpenHpglReader(ctx, &model), S_OK);
    SetHpglLoadRasterImages(ctx.get(), loadRaster ? 1 : 0);
    EXPECT_EQ(ReadHpglFile(ctx.get(), path), S_OK);
    CloseHpglReader(ctx);
}

std::vector<std::string> LoadPlot(const QByteArray& plot, bool loadRaster)
{
    CZuvezed model;
    LoadInto(model, plot, loadRaster);
    return qx::test::DumpDisplayList(model);
}

// The page as drawn at a quarter of a plotter unit per pixel, fills shown, colour kept.
QImage RenderPlot(const QByteArray& plot)
{
    CZuvezed model;
    LoadInto(model, plot);
    if (model.GetPageCount() < 1)
        return {};
    return qx::test::RenderPageImage(model, 0.25, 10);
}

// The box of the dark pixels of an image.
QRect InkBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The box of the inked pixels, cut out and sampled on a fixed grid: two drawings of one shape
// turned the same way give the same grid, whatever their size and place on the page.
QImage InkGrid(const QImage& image, int cells)
{
    const QRect box = InkBox(image);
    QImage grid(cells, cells, QImage::Format_RGB32);
    grid.fill(Qt::white);
    if (box.isEmpty())
        return grid;
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            const int x = box.left() + (2 * i + 1) * box.width() / (2 * cells);
            const int y = box.top() + (2 * j + 1) * box.height() / (2 * cells);
            if (qGray(image.pixel(x, y)) < 128)
                grid.setPixel(i, j, qRgb(0, 0, 0));
        }
    return grid;
}

long Count(const std::vector<std::string>& lines, const char* prefix)
{
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

} // namespace

TEST(RtlLoad, LoadRasterOptionDecidesWhetherTheRasterIsRecorded)
{
    QByteArray plot = Esc("IN;SP1;PU1016,2032;~%1A~*t300R~*r16S~*r1A");
    for (int row = 0; row < 3; ++row)
        plot += Esc("~*b2W") + Bytes({0xAA, 0x55});
    plot += Esc("~*rB") + "PA0,0;PD100,0;";
    const auto on = LoadPlot(plot, true);
    EXPECT_EQ(Count(on, "bitmap rop=0xcc0020 tr=1 "), 1) << qx::test::JoinLines(on);
    EXPECT_EQ(Count(on, "line "), 1);
    const auto off = LoadPlot(plot, false);
    EXPECT_EQ(Count(off, "bitmap"), 0);
    EXPECT_EQ(Count(off, "line "), 1);
}

TEST(RtlLoad, DeltaStripTakesItsSeedFromTheStripAbove)
{
    // RO 180, one-pixel 24-bit strips of two rows: the second strip starts where the first one
    // ended, so its first delta row repeats the first strip's last row. A first strip has no
    // strip above and starts from white.
    const QByteArray cid = Esc("~*v6W") + Bytes({0, 3, 8, 8, 8, 8});
    auto strip = [](const QByteArray& row0) {
        return Esc("~*r1S~*r2T~*r1A~*b0M~*b3W") + row0 + Esc("~*b3M~*b0W");
    };
    RtlRun run;
    run.Run(Esc("RO180;~%0A") + cid + strip(Bytes({10, 20, 30})) + Esc("~*b3M~*b0W~*b0W~*rB"));
    ASSERT_EQ(run.sink.Bitmaps().size(), 2u);
    const auto pixel = [](const qx::PackedDib& dib, int rowFromTop) {
        const BYTE* p = dib.ScanLineFromTop(rowFromTop);
        return std::vector<int>{p[2], p[1], p[0]}; // red, green, blue
    };
    EXPECT_EQ(pixel(run.sink.Bitmaps()[0], 1), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(pixel(run.sink.Bitmaps()[1], 0), (std::vector<int>{10, 20, 30}));

    RtlRun first;
    first.Run(Esc("RO180;~%0A") + cid + Esc("~*r1S~*r2T~*r1A~*b3M~*b0W~*b0W~*rB"));
    ASSERT_EQ(first.sink.Bitmaps().size(), 1u);
    EXPECT_EQ(pixel(first.sink.Bitmaps()[0], 0), (std::vector<int>{255, 255, 255}));
}

TEST(RtlLoad, TurnedRastersShowThePictureTurnedLikeTheDrawingNeverMirrored)
{
    // An F of 16 x 24 dots at 100 dpi (10.16 plotter units per dot), its bars on the edges of an
    // 8 x 8 grid over its box, drawn once as a raster at the pen and once as filled rectangles
    // over the same place. The plot setup decides how the raster is turned against the
    // drawing; through the loader and the renderer it must arrive turned exactly that way (a
    // turn of 90 is a quarter turn counter-clockwise on the page), never mirrored by the
    // reversed corners some setups give it.
    constexpr int kW = 16, kH = 24, kCells = 8;
    auto ink = [](int x, int y) { return x < 4 || y < 6 || (y >= 12 && y < 15 && x < 10); };
    QByteArray raster = Esc("~%1A~*t100R~*r16S~*r1A");
    for (int y = 0; y < kH; ++y) {
        int bits = 0;
        for (int x = 0; x < kW; ++x)
            if (ink(x, y))
                bits |= 0x8000 >> x;
        raster += Esc("~*b2W") + Bytes({bits >> 8, bits & 0xFF});
    }
    raster += Esc("~*rB");
    // The same F in plotter units, y upward from the raster's top edge at y = 4000.
    auto rect = [](double x1, double y1, double x2, double y2) {
        return QByteArray("PU") + QByteArray::number(qRound(x1)) + "," + QByteArray::number(qRound(y1)) +
               ";RA" + QByteArray::number(qRound(x2)) + "," + QByteArray::number(qRound(y2)) + ";";
    };
    const double k = 1016.0 / 100;
    const QByteArray vectors = rect(2000, 4000 - kH * k, 2000 + 4 * k, 4000) +
                               rect(2000, 4000 - 6 * k, 2000 + kW * k, 4000) +
                               rect(2000, 4000 - 15 * k, 2000 + 10 * k, 4000 - 12 * k);

    struct Case {
        const char* setup;
        int turn; // degrees counter-clockwise
    } cases[] = {
        {"", 90},                    // portrait at RO 0: the raster is turned
        {"RO90;", 0},                // portrait at RO 90
        {"RO180;", 0},               // portrait at RO 180
        {"RO270;", 180},             // portrait at RO 270
        {"PS8000,12000;", 180},      // landscape at RO 0: both corners reversed
        {"PS8000,12000;RO90;", 270}, // landscape at RO 90: the height reversed
    };
    for (const Case& c : cases) {
        const QByteArray head = QByteArray("IN;") + c.setup + "SP1;FT1;";
        const QImage drawn = RenderPlot(head + vectors);
        const QImage scanned = RenderPlot(head + "PU2000,4000;" + raster);
        ASSERT_FALSE(drawn.isNull()) << c.setup;
        ASSERT_FALSE(scanned.isNull()) << c.setup;
        const QImage expected = InkGrid(drawn, kCells).transformed(QTransform().rotate(-c.turn));
        EXPECT_TRUE(qx::test::ImagesMatch(InkGrid(scanned, kCells), expected)) << c.setup;
    }
}

// A raster's picture holds the rows its data sent, as wide as their data reach, whatever size it
// declared: a few bytes declaring 65535 rows of 65535 pixels must not clear four gigabits of
// blank rows.
TEST(RtlLoad, APictureEndsWithTheRowsItsDataSentNotTheHeightItDeclared)
{
    QByteArray tenRows;
    for (int row = 0; row < 10; ++row)
        tenRows += Esc("~*b2W") + Bytes({0xAA, 0x55});
    // Two bytes of Group 4 code: sixteen rows that repeat the white row above, then the code ends.
    const QByteArray g4 = Esc("~*b8M~*b6W") + Bytes({0, 0, 0, 0, 0xFF, 0xFF});
    struct Case {
        const char* name;
        QByteArray plot;
        int pictures;
        int rows;
        int width;
    };
    // Two bytes of PackBits: one run of 128 bytes, at 8 bits a pixel 128 pixels.
    QByteArray runRows;
    for (int row = 0; row < 300; ++row)
        runRows += Esc("~*b2W") + Bytes({0x81, 0x07});
    const QByteArray eightBits = Esc("~*v6W") + Bytes({0, 1, 8, 8, 8, 8});
    const Case cases[] = {
        {"ten rows of two bytes of a raster declared 65535 x 65535",
         Esc("IN;~%0A~*t300R~*r65535S~*r65535T~*r1A~*b0M") + tenRows + Esc("~*b60000Y~*rB"), 1, 10, 16},
        {"300 rows of a run of 128 pixels of a raster declared 32767 wide",
         Esc("IN;~%0A~*t300R") + eightBits + Esc("~*r32767S~*r1A~*b2M") + runRows + Esc("~*rB"), 1, 128, 300},
        {"no rows of a raster declared 65535 rows high", Esc("IN;~%0A~*t300R~*r65535S~*r65535T~*r1A~*rB"), 0,
         0, 0},
        {"Group 4 code ending after sixteen rows of 100000 declared",
         Esc("IN;~%0A~*t300R~*r1000S~*r100000T~*r1A") + g4 + Esc("~*rB"), 1, 16, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RtlRun run;
        run.Run(c.plot);
        ASSERT_EQ(static_cast<int>(run.sink.Bitmaps().size()), c.pictures);
        if (c.pictures == 0)
            continue;
        // The picture is turned for the page: its rows may run either way.
        const qx::PackedDib& dib = run.sink.Bitmaps()[0];
        EXPECT_EQ(std::min(dib.Width(), dib.RowCount()), c.rows);
        EXPECT_EQ(std::max(dib.Width(), dib.RowCount()), c.width);
    }
}

// A raster scaled to a destination size keeps its scale when its rows end before the width it
// declares: the picture kept as wide as its data reach covers only its part of the destination,
// at the same size per pixel as an unscaled or full-width one.
TEST(RtlLoad, AScaledRasterWhoseRowsEndEarlyKeepsItsScale)
{
    // Declared 200 x 40 pixels at 100 dpi; every row sends a PackBits run of ten black bytes
    // (80 pixels), or of 25 (the whole row).
    auto raster = [](const char* scaling, int runBytes) {
        QByteArray plot = Esc("IN;SP1;PU0,0;~%1A~*t100R~*r200S~*r40T") + Esc(scaling) + Esc("~*b2M");
        for (int row = 0; row < 40; ++row)
            plot += Esc("~*b2W") + Bytes({257 - runBytes, 0xFF});
        return plot + Esc("~*rB");
    };
    struct Case {
        const char* name;
        QByteArray plot;
        int pixels;         // along the rows
        double unitsPerDot; // plotter units a pixel covers
    };
    const Case cases[] = {
        {"rows of 80 pixels scaled to 2 x 0.4 inches", raster("~*t1440H~*t288V~*r3A", 10), 80, 10.16},
        {"rows of 80 pixels scaled to 4 x 0.8 inches", raster("~*t2880H~*t576V~*r3A", 10), 80, 20.32},
        {"rows of 80 pixels scaled to 4 inches, no height given", raster("~*t2880H~*r3A", 10), 80, 20.32},
        {"full rows scaled to 4 x 0.8 inches", raster("~*t2880H~*t576V~*r3A", 25), 200, 20.32},
        {"rows of 80 pixels unscaled", raster("~*r1A", 10), 80, 10.16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RtlRun run;
        run.Run(c.plot);
        const auto lines = run.Of("Bitmap");
        ASSERT_EQ(lines.size(), 1u);
        ASSERT_EQ(run.sink.Bitmaps().size(), 1u);
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        ASSERT_EQ(std::sscanf(lines[0].c_str(), "Bitmap %d %d %d %d", &x1, &y1, &x2, &y2), 4);
        const qx::PackedDib& dib = run.sink.Bitmaps()[0];
        // The picture is turned for the page: its rows may run either way.
        const bool rowsAcross = dib.Width() == c.pixels;
        const int along = rowsAcross ? std::abs(x2 - x1) : std::abs(y2 - y1);
        const int down = rowsAcross ? std::abs(y2 - y1) : std::abs(x2 - x1);
        EXPECT_EQ(std::max(dib.Width(), dib.RowCount()), c.pixels);
        EXPECT_NEAR(along, c.pixels * c.unitsPerDot, 2.0);
        EXPECT_NEAR(down, 40 * c.unitsPerDot, 2.0);
    }
}

// Rows that end before the width their raster declares are its left part: the picture draws
// them where the same rows sent at their full width are drawn, however the setup turns it.
TEST(RtlLoad, ARasterWhoseRowsEndEarlyDrawsWhereItsFullRowsWould)
{
    // An F of 16 x 24 dots at 100 dpi in a raster declared 200 dots wide, its rows sent as two
    // bytes each or with the blank rest of the row as well.
    auto raster = [](const char* scaling, bool fullRows) {
        QByteArray plot = Esc("~%1A~*t100R~*r200S~*r24T") + Esc(scaling) + Esc("~*b0M");
        for (int y = 0; y < 24; ++y) {
            int bits = 0;
            for (int x = 0; x < 16; ++x)
                if (x < 4 || y < 6 || (y >= 12 && y < 15 && x < 10))
                    bits |= 0x8000 >> x;
            QByteArray row = Bytes({bits >> 8, bits & 0xFF});
            if (fullRows)
                row += QByteArray(23, '\0');
            plot += Esc("~*b") + QByteArray::number(row.size()) + "W" + row;
        }
        return plot + Esc("~*rB");
    };
    // A light frame that holds the whole declared raster gives both plots one page.
    const QByteArray frame =
        "SP4;PU-2500,-2500;PD8500,-2500,8500,8500,-2500,8500,-2500,-2500;PU;SP1;PU2000,4000;";
    const char* const setups[] = {
        "", "RO90;", "RO180;", "RO270;", "PS8000,12000;", "PS8000,12000;RO90;", "PS8000,12000;RO270;"};
    const char* const scalings[] = {"~*r1A", "~*t2880H~*t690V~*r3A"};
    for (const char* setup : setups)
        for (const char* scaling : scalings) {
            SCOPED_TRACE(std::string(setup) + " " + scaling);
            const QByteArray head = QByteArray("IN;") + setup + frame;
            const QImage full = RenderPlot(head + raster(scaling, true));
            const QImage trimmed = RenderPlot(head + raster(scaling, false));
            ASSERT_FALSE(full.isNull());
            ASSERT_EQ(trimmed.size(), full.size());
            const QRect expected = InkBox(full), got = InkBox(trimmed);
            ASSERT_FALSE(expected.isEmpty());
            EXPECT_NEAR(got.left(), expected.left(), 2);
            EXPECT_NEAR(got.top(), expected.top(), 2);
            EXPECT_NEAR(got.right(), expected.right(), 2);
            EXPECT_NEAR(got.bottom(), expected.bottom(), 2);
        }
}
