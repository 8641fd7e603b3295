#include "RenderTestSupport.h"
#include "app/Settings.h"
#include "readers/FileLoad.h"
#include "model/RenderPage.h"
#include "model/RenderTransform.h"
#include "model/WorkLimit.h"
#include "model/Zuvezed.h"
#include "platform/BandThreads.h"
#include "platform/DeviceContext.h"
#include "platform/Progress.h"
#include "support/RealisticPlot.h"
#include "support/RecordingPrompt.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace qx;
using namespace qx::model;
using qx::test::InkCount;
using qx::test::Pixel;
using qx::test::WhiteImage;

namespace {

constexpr double kPi = 3.141592653589793;

// A one-page model spanning (0,0)-(width,height) (two dots mark the extent) with what `draw`
// records in between.
std::unique_ptr<CZuvezed> Page(int width, int height, const std::function<void(CZuvezed&)>& draw)
{
    auto model = std::make_unique<CZuvezed>();
    model->Line(0, 0, 0, 0);
    model->Line(width, height, width, height);
    draw(*model);
    model->EndDocument();
    return model;
}

RENDEROPTIONS Options(double scale)
{
    RENDEROPTIONS o;
    GetRenderOptions(theSettings, o);
    o.scale = scale;
    o.showFills = 1;
    o.background = 0xFFFFFF;
    o.monoColour = 0xFFFFFFFFu;
    return o;
}

QImage Render(CZuvezed& model, const RENDEROPTIONS& o, int width, int height, int* result = nullptr)
{
    QImage image = WhiteImage(width, height);
    CDeviceContext dc(image);
    const int r = RenderPage(model, dc, o);
    if (result)
        *result = r;
    return image;
}

// The page drawn in bands on several threads, or in one pass (a context clipped to the whole
// picture draws in one pass).
QImage RenderInBands(CZuvezed& model, const RENDEROPTIONS& o, QSize size, bool bands)
{
    QImage image = WhiteImage(size.width(), size.height());
    CDeviceContext dc(image);
    const RECT whole{0, 0, size.width(), size.height()};
    if (!bands)
        dc.SetClipRect(&whole);
    const int count = RenderBandCount(model, dc, RECT{0, 0, size.width() - 1, size.height() - 1});
    EXPECT_EQ(count > 1, bands);
    EXPECT_EQ(RenderPage(model, dc, o), 1);
    return image;
}

// A realistic plot of about `bytes` bytes (tests/support/RealisticPlot.h), loaded into model.
void LoadRealisticPlot(CZuvezed& model, std::size_t bytes, unsigned seed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plot.plt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const std::string text = qx::test::MakeRealisticPlot(bytes, seed);
        f.write(text.data(), qint64(text.size()));
    }
    ASSERT_EQ(LoadDrawingFile(path, 0, &model, 0), S_OK);
}

// A pen table that widens every pen: bands must reach as far as the widest pen.
std::vector<PENTABLEENTRY> WidePenTable()
{
    std::vector<PENTABLEENTRY> wide(kPenCount);
    for (PENTABLEENTRY& e : wide)
        e.width = 0.3;
    return wide;
}

// A 1-bit DIB: white with the given cells black (x, y from the top).
PackedDib MonoDib(int width, int height, const std::vector<POINT>& black = {}, bool allBlack = false)
{
    PackedDib dib = PackedDib::Create(width, height, 1);
    dib.SetPaletteEntry(0, 0, 0, 0);
    dib.SetPaletteEntry(1, 255, 255, 255);
    for (int y = 0; y < height; ++y)
        std::memset(dib.ScanLine(y), allBlack ? 0x00 : 0xFF, dib.Stride());
    for (const POINT& p : black)
        dib.ScanLineFromTop(p.y)[p.x >> 3] &= static_cast<BYTE>(~(0x80 >> (p.x & 7)));
    return dib;
}

} // namespace

TEST(RenderPage, PointsLandWhereTheTransformPutsThem)
{
    auto model = Page(1000, 500, [](CZuvezed& m) { m.Line(101, 51, 101, 51); });
    RENDEROPTIONS o = Options(0.5);
    o.offsetX = 3;
    o.offsetY = 7;
    const QImage upright = Render(*model, o, 520, 270);
    // (trunc(101 * 0.5) + 3, trunc((500 - 51) * 0.5) + 7)
    EXPECT_EQ(Pixel(upright, 53, 231), 0u);
    EXPECT_EQ(InkCount(upright, QRect(40, 220, 30, 30)), 1);

    o.mirrorTopBottom = 1;
    const QImage flipped = Render(*model, o, 520, 270);
    EXPECT_EQ(Pixel(flipped, 53, 32), 0u);
    EXPECT_EQ(InkCount(flipped, QRect(40, 20, 30, 30)), 1);

    int result = -1;
    Render(*model, Options(1), 10, 10, &result);
    EXPECT_EQ(result, 1);
    RENDEROPTIONS missing = Options(1);
    missing.page = 3;
    Render(*model, missing, 10, 10, &result);
    EXPECT_EQ(result, 0);
}

// The clamp-free mapping of line runs and outlines must put every whole-number point where the
// clamped one does, for any transform it takes, out to the ends of the int range; transforms that
// could leave the range or that turn the page are not taken.
TEST(RenderPage, PlainMappingPutsPointsWhereTheClampedOneDoes)
{
    struct Case {
        double scale;
        int pageWidth, pageHeight;
        bool mirror, flip;
        std::int32_t offsetX, offsetY;
        double rotation;
        bool plain;
    } cases[] = {
        {0.0134, 45350, 35233, false, false, 0, 0, 0, true},
        {0.0134, 45350, 35233, true, true, -4, 17, 0, true},
        {0.25, INT_MAX, INT_MAX, true, false, 536870912, -536870912, 0, true},
        {-0.25, INT_MAX, 3, false, true, -536870912, 536870912, 0, true},
        {1e-9, 7, 7, true, true, 1, -1, 0, true},
        {0.2500001, 1000, 1000, false, false, 0, 0, 0, false},
        {0.1, 1000, 1000, false, false, 536870913, 0, 0, false},
        {0.1, 1000, 1000, false, false, 0, -536870913, 0, false},
        {0.1, 1000, 1000, false, false, 0, 0, 90, false},
        {2.5, 1000, 1000, true, false, 0, 0, 0, false},
    };
    std::mt19937 random(5);
    std::vector<std::int32_t> xy = {0,       0,       INT_MAX, INT_MIN, INT_MIN, INT_MAX, INT_MAX,
                                    INT_MAX, INT_MIN, INT_MIN, -1,      1,       45350,   35233};
    for (int i = 0; i < 2000; ++i)
        xy.push_back(i % 2 ? std::uniform_int_distribution<std::int32_t>(-70000, 70000)(random)
                           : static_cast<std::int32_t>(random()));
    const int n = static_cast<int>(xy.size() / 2);
    for (const Case& c : cases) {
        RENDEROPTIONS o = Options(c.scale);
        o.mirrorLeftRight = c.mirror;
        o.mirrorTopBottom = c.flip;
        o.offsetX = c.offsetX;
        o.offsetY = c.offsetY;
        o.rotation = c.rotation;
        const RenderTransform xf(o, c.pageWidth, c.pageHeight, c.pageWidth, c.pageHeight);
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " offset " << c.offsetX << "," << c.offsetY
                                        << " turned " << c.rotation);
        EXPECT_EQ(xf.Plain(), c.plain);
        std::vector<POINT> poly(static_cast<std::size_t>(n));
        xf.MapPolyPoints(xy.data(), n, poly.data());
        int differing = 0;
        for (int i = 0; i < n; ++i) {
            const std::int32_t x = xy[2 * std::size_t(i)], y = xy[2 * std::size_t(i) + 1];
            differing += !(poly[std::size_t(i)] == xf.MapPoly(x, y));
            if (xf.Plain())
                differing += !(xf.MapPlain(x, y) == xf.MapInt(x, y));
        }
        EXPECT_EQ(differing, 0);
    }
}

TEST(RenderPage, ArcsBecomeChordsOfTheArcResolution)
{
    RENDEROPTIONS o = Options(1);
    const RenderTransform xf(o, 1000, 1000, 1000, 1000);
    const double step = 2 * kPi / 60;
    struct Case {
        double sweep;
        std::size_t points;
    } cases[] = {{2 * kPi, 61}, {kPi / 2, 16}, {-kPi / 2, 16}, {0.01, 2}};
    std::vector<POINT> points;
    for (const Case& c : cases) {
        FlattenArc(xf, 500, 500, 100, 0, c.sweep, step, 1 << 16, points);
        EXPECT_EQ(points.size(), c.points) << c.sweep;
    }
    FlattenArc(xf, 500, 500, 100, 0, kPi / 2, step, 1 << 16, points);
    EXPECT_EQ(points.front(), (POINT{600, 500}));
    EXPECT_EQ(points.back(), (POINT{500, 400})); // y up becomes y down
}

// Circles take their points from a table of the full turn's angles: the same points, to the
// pixel, as flattening each circle on its own, whatever the zoom, turn, radius and chord count,
// and however the circles of different counts follow one another through one table.
TEST(RenderPage, TabledCirclesKeepTheArcPoints)
{
    struct View {
        double scale, rotation;
        int mirror, flip;
    } views[] = {{0.013, 0, 0, 0}, {0.3, 0, 1, 0}, {1, 37.5, 0, 1}, {7.3, 90, 1, 1}, {0.05, -12, 0, 0}};
    const double radii[] = {0.4, 3, 50, 777, 12345, 3e6};
    const int resolutions[] = {60, 7, 360, 5000};
    for (const View& v : views) {
        RENDEROPTIONS o = Options(v.scale);
        o.rotation = v.rotation;
        o.mirrorLeftRight = v.mirror;
        o.mirrorTopBottom = v.flip;
        const RenderTransform xf(o, 40000, 30000, 41000, 31000);
        TurnTable table(2 * kPi);
        for (const int resolution : resolutions)
            for (const double radius : radii) {
                const double step = 2 * kPi / resolution;
                std::vector<POINT> own, tabled;
                FlattenArc(xf, 20001.5, 14999, radius, 0, 2 * kPi, step, qx::util::kMaxFigureChords, own);
                table.Flatten(xf, 20001.5, 14999, radius, step, qx::util::kMaxFigureChords, tabled);
                EXPECT_EQ(tabled, own)
                    << v.scale << " " << v.rotation << " r " << radius << " res " << resolution;
            }
    }
}

TEST(RenderPage, ShadedFills)
{
    const POINT square[5] = {{100, 100}, {300, 100}, {300, 300}, {100, 300}, {100, 100}};
    auto shaded = [&](int shading) {
        auto model = Page(400, 400, [&](CZuvezed& m) {
            m.SetFillType(10, shading, 0);
            m.Polygon(5, square);
        });
        return Render(*model, Options(1), 401, 401);
    };
    EXPECT_EQ(InkCount(shaded(0), QRect(90, 90, 220, 220)), 0); // not even an outline
    const QImage solid = shaded(100);
    EXPECT_EQ(Pixel(solid, 200, 200), 0u);
    EXPECT_EQ(Pixel(shaded(50), 200, 200), 0x7F7F7Fu);
}

TEST(RenderPage, SketchModeDrawsOutlinesOnePixelWide)
{
    const POINT triangle[3] = {{100, 100}, {300, 100}, {200, 300}};
    auto model = Page(400, 400, [&](CZuvezed& m) {
        m.SetPenWidth(40);
        m.Polygon(3, triangle);
        m.FilledRectangle(50, 350, 150, 380);
        m.Line(250, 350, 350, 350);
        // Two open rings of a poly-polygon: L shapes whose closing edges are missing.
        const POINT rings[6] = {{320, 120}, {320, 180}, {380, 180}, {320, 220}, {320, 280}, {380, 280}};
        const int counts[2] = {3, 3};
        m.PolyPolygon(rings, counts, 2);
    });
    RENDEROPTIONS o = Options(1);
    o.showFills = 0;
    const QImage image = Render(*model, o, 401, 401);
    // The polygon's points as an open polyline: the edge from the last point back is missing.
    EXPECT_EQ(Pixel(image, 200, 300), 0u);                  // first edge
    EXPECT_EQ(InkCount(image, QRect(200, 200, 100, 1)), 1); // second edge, one pixel wide
    EXPECT_EQ(InkCount(image, QRect(100, 200, 100, 1)), 0); // no closing edge
    // The filled rectangle is an outline; lines are one pixel wide.
    EXPECT_EQ(InkCount(image, QRect(60, 30, 80, 10)), 0);
    EXPECT_EQ(InkCount(image, QRect(300, 45, 1, 10)), 1);
    // Poly-polygon rings as polylines: their sides are there, the closing diagonals and the
    // insides are not.
    EXPECT_EQ(Pixel(image, 320, 250), 0u);
    EXPECT_EQ(Pixel(image, 350, 220), 0u);
    EXPECT_EQ(InkCount(image, QRect(340, 222, 1, 50)), 0); // no closing edge, no fill

    o.showFills = 1;
    const QImage filled = Render(*model, o, 401, 401);
    EXPECT_GT(InkCount(filled, QRect(60, 30, 80, 10)), 700);
    EXPECT_GT(InkCount(filled, QRect(300, 20, 1, 60)), 30);
    EXPECT_EQ(Pixel(filled, 340, 230), 0u); // the ring is filled
}

TEST(RenderPage, HiddenPenHidesLinesButNotBitmaps)
{
    auto model = Page(200, 200, [](CZuvezed& m) {
        m.SelectPen(3);
        m.Line(10, 100, 190, 100);
        m.Bitmap(20, 20, 60, 60, MonoDib(4, 4, {}, true), static_cast<int>(SRCCOPY), 0);
    });
    std::vector<std::int32_t> visible(kPenTableEntries, 1);
    visible[3] = 0;
    RENDEROPTIONS o = Options(1);
    o.penVisible = visible.data();
    const QImage image = Render(*model, o, 201, 201);
    EXPECT_EQ(InkCount(image, QRect(0, 100, 201, 1)), 0);
    EXPECT_EQ(Pixel(image, 40, 160), 0u);
}

TEST(RenderPage, ThumbnailKeepsThePageProportions)
{
    auto model = Page(10159, 5079, [](CZuvezed& m) { m.Line(0, 0, 10159, 5079); });
    PackedDib thumb;
    ASSERT_EQ(CreatePageThumbnail(*model, 0, 320, Options(1), thumb), S_OK);
    EXPECT_EQ(thumb.Width(), 320);
    EXPECT_EQ(thumb.RowCount(), 160);
    EXPECT_EQ(thumb.BitCount(), 24);
    const QImage picture = thumb.ToQImage();
    EXPECT_EQ(Pixel(picture, 0, 0), 0u); // the frame
    EXPECT_EQ(Pixel(picture, 160, 2), 0xFFFFFFu);
    EXPECT_GT(InkCount(picture, QRect(100, 40, 120, 80)), 40); // the diagonal
    CZuvezed empty;
    EXPECT_EQ(CreatePageThumbnail(empty, 0, 320, Options(1), thumb), E_OUTOFMEMORY);
}

TEST(RenderPage, BitmapFillsItsDeviceRectangleExactly)
{
    auto model = Page(119, 69, [](CZuvezed& m) {
        m.Bitmap(0, 0, 99, 49, MonoDib(7, 3, {}, true), static_cast<int>(SRCCOPY), 0);
    });
    RENDEROPTIONS o = Options(1);
    o.mirrorTopBottom = 1;
    for (int trb : {0, 1}) {
        o.transparentRaster = trb;
        const QImage image = Render(*model, o, 120, 70);
        EXPECT_EQ(InkCount(image, QRect(0, 0, 100, 50)), 5000) << trb;
        EXPECT_EQ(InkCount(image, QRect(100, 0, 18, 69)) + InkCount(image, QRect(0, 50, 100, 18)), 0) << trb;
    }
}

TEST(RenderPage, MirrorAndFlipTurnBitmapsLikeTheDrawing)
{
    // 2 x 2: top row A B, bottom row C D.
    const QRgb A = 0xFF0000, B = 0x00FF00, C = 0x0000FF, D = 0xFFFF00;
    PackedDib dib = PackedDib::Create(2, 2, 24);
    auto put = [&](int x, int yTop, QRgb c) {
        BYTE* p = dib.ScanLineFromTop(yTop) + 3 * x;
        p[0] = static_cast<BYTE>(qBlue(c));
        p[1] = static_cast<BYTE>(qGreen(c));
        p[2] = static_cast<BYTE>(qRed(c));
    };
    put(0, 0, A);
    put(1, 0, B);
    put(0, 1, C);
    put(1, 1, D);
    auto model =
        Page(99, 49, [&](CZuvezed& m) { m.Bitmap(0, 0, 99, 49, dib.Clone(), static_cast<int>(SRCCOPY), 0); });
    struct Case {
        int mirror, flip;
        QRgb topLeft, bottomRight;
    } cases[] = {{0, 0, A, D}, {1, 0, B, C}, {0, 1, C, B}, {1, 1, D, A}};
    for (const Case& c : cases) {
        RENDEROPTIONS o = Options(1);
        o.mirrorLeftRight = c.mirror;
        o.mirrorTopBottom = c.flip;
        const QImage image = Render(*model, o, 100, 50);
        EXPECT_EQ(Pixel(image, 5, 5), c.topLeft) << c.mirror << c.flip;
        EXPECT_EQ(Pixel(image, 94, 44), c.bottomRight) << c.mirror << c.flip;
    }
}

TEST(RenderPage, CompressedBitmapDrawsLikeThePlainOne)
{
    std::vector<POINT> diagonal;
    for (int i = 0; i < 256; ++i)
        diagonal.push_back({i, i});
    auto plain = Page(400, 400, [&](CZuvezed& m) {
        m.Bitmap(10, 10, 300, 300, MonoDib(256, 256, diagonal), static_cast<int>(SRCCOPY), 0);
    });
    auto packed = Page(400, 400, [&](CZuvezed& m) {
        m.CompressedBitmap(10, 10, 300, 300, MonoDib(256, 256, diagonal), 0, 0);
    });
    ASSERT_TRUE(packed->GetBitmapEntry(0)->IsCompressed());
    for (double scale : {0.5, 1.0, 2.0}) {
        RENDEROPTIONS o = Options(scale);
        const QImage a = Render(*plain, o, 800, 800);
        const QImage b = Render(*packed, o, 800, 800);
        EXPECT_EQ(a, b) << scale;
        EXPECT_GT(InkCount(a), 100) << scale;
        // A repaint draws the same from the kept inflated picture.
        EXPECT_EQ(Render(*packed, o, 800, 800), b);
    }
}

// A model held by a static object is destroyed at exit, after everything the renderer created
// later; clearing the inflated-bitmap cache from its destructor must still be safe then.
TEST(RenderPageDeathTest, ModelDestroyedAtExitAfterTheBitmapCacheWasFilled)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static std::unique_ptr<CZuvezed> kept = std::make_unique<CZuvezed>();
            kept->Line(0, 0, 400, 400);
            kept->CompressedBitmap(10, 10, 300, 300, MonoDib(256, 256, {{3, 3}}), 0, 0);
            kept->EndDocument();
            if (!kept->GetBitmapEntry(0)->IsCompressed() ||
                InkCount(Render(*kept, Options(1), 400, 400)) == 0)
                std::exit(3);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(RenderPage, TransparentBitmapShowsTheDrawingThroughItsWhite)
{
    auto model = Page(200, 200, [](CZuvezed& m) {
        m.Line(0, 100, 200, 100);
        m.Bitmap(50, 50, 150, 150, MonoDib(10, 10, {{5, 5}}), static_cast<int>(SRCCOPY), 1);
    });
    RENDEROPTIONS o = Options(1);
    {
        o.transparentRaster = 1;
        const QImage image = Render(*model, o, 201, 201);
        EXPECT_EQ(Pixel(image, 70, 100), 0u);  // the line under the white
        EXPECT_EQ(Pixel(image, 105, 105), 0u); // the bitmap's own black
    }
    {
        o.transparentRaster = 0;
        const QImage image = Render(*model, o, 201, 201);
        EXPECT_EQ(Pixel(image, 70, 100), 0xFFFFFFu); // opaque
        EXPECT_EQ(Pixel(image, 105, 105), 0u);
    }
}

namespace {
// Raises cancel after the render's first poll.
class CancelAfterFirstPoll : public ProgressSink {
public:
    BOOL SetProgress(int) override { return ++m_calls > 1 ? FALSE : TRUE; }
    void BeginProgress() override { m_calls = 0; }
    void RequestCancel() override {}
    void ClearCancel() override {}

private:
    int m_calls = 0;
};

// A cancel left over from an earlier operation, and Escape pressed at the given poll of this one
// (0: never).
class StaleCancelThenEscape : public ProgressSink {
public:
    explicit StaleCancelThenEscape(int escapeAtPoll) : m_escapeAt(escapeAtPoll) { m_cancel = true; }
    BOOL SetProgress(int) override
    {
        if (++m_calls == m_escapeAt)
            m_cancel = true;
        return m_cancel ? FALSE : TRUE;
    }
    void BeginProgress() override {}
    void RequestCancel() override { m_cancel = true; }
    void ClearCancel() override { m_cancel = false; }

private:
    int m_escapeAt = 0;
    int m_calls = 0;
    bool m_cancel = false;
};
} // namespace

TEST(RenderPage, RenderAfterACancelRunsToItsEndAndCanItselfBeCancelled)
{
    auto model = Page(400, 400, [](CZuvezed& m) {
        m.Line(10, 100, 390, 100);
        std::vector<POINT> many(9000, POINT{5, 5}); // a block of its own
        m.Polyline(9000, many.data());
        m.Line(10, 200, 390, 200);
    });
    ASSERT_GE(model->GetBlockCount(), 3);
    for (const auto& [escapeAt, lastLineDrawn] : {std::pair{0, true}, std::pair{1, false}}) {
        StaleCancelThenEscape sink(escapeAt);
        SetProgressSink(&sink);
        int result = 0;
        const QImage image = Render(*model, Options(1), 401, 401, &result);
        SetProgressSink(nullptr);
        EXPECT_EQ(result, 1);
        EXPECT_GT(InkCount(image, QRect(0, 300, 401, 1)), 300) << escapeAt;
        EXPECT_EQ(InkCount(image, QRect(0, 200, 401, 1)) > 300, lastLineDrawn) << escapeAt;
    }
}

TEST(RenderPage, CancelEndsTheWalkAfterTheCurrentBlock)
{
    auto model = Page(400, 400, [](CZuvezed& m) {
        m.Line(10, 100, 390, 100);
        std::vector<POINT> many(9000, POINT{5, 5}); // a record that takes a block of its own
        m.Polyline(9000, many.data());
        m.Line(10, 200, 390, 200);
    });
    ASSERT_GE(model->GetBlockCount(), 3);
    const QImage whole = Render(*model, Options(1), 401, 401);
    EXPECT_GT(InkCount(whole, QRect(0, 200, 401, 1)), 300);
    EXPECT_GT(InkCount(whole, QRect(0, 300, 401, 1)), 300);

    CancelAfterFirstPoll sink;
    SetProgressSink(&sink);
    int result = 0;
    const QImage cut = Render(*model, Options(1), 401, 401, &result);
    SetProgressSink(nullptr);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(InkCount(cut, QRect(0, 200, 401, 1)), 0);
    EXPECT_GT(InkCount(cut, QRect(0, 300, 401, 1)), 300);
}

// Large pages are drawn in bands on several threads: the picture is the one a single pass draws
// (a context clipped to the whole picture draws in one pass), and a cancel still ends the drawing.
TEST(RenderPage, BandsOnSeveralThreadsDrawWhatOnePassDraws)
{
    CZuvezed model;
    ASSERT_NO_FATAL_FAILURE(LoadRealisticPlot(model, 1500000, 5));
    const QSize size(1600, 1400);
    const double fit = std::min(1600.0 / model.GetPage(0).maxX, 1400.0 / model.GetPage(0).maxY);
    const std::vector<PENTABLEENTRY> wide = WidePenTable();
    // The first rows belong to the calling thread's band however many bands there are.
    const QRect firstRows(0, 0, size.width(), size.height() / qx::kMaxBands);
    struct Case {
        double scale;
        bool widePens;
        // The first rows hold ink (at three times the fit they show none of the drawing).
        bool firstRowsInked;
    } cases[] = {{fit, false, true}, {3 * fit, false, false}, {fit, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << (c.widePens ? " wide pens" : ""));
        RENDEROPTIONS o = Options(c.scale);
        if (c.widePens)
            o.penTable = wide.data();
        const QImage banded = RenderInBands(model, o, size, true);
        const QImage single = RenderInBands(model, o, size, false);
        EXPECT_GT(InkCount(banded), 10000);
        EXPECT_TRUE(banded == single);
        EXPECT_EQ(InkCount(banded, firstRows) > 0, c.firstRowsInked);

        CancelAfterFirstPoll sink;
        SetProgressSink(&sink);
        QImage cut = WhiteImage(size.width(), size.height());
        {
            CDeviceContext dc(cut);
            EXPECT_EQ(RenderPage(model, dc, o), 1);
        }
        SetProgressSink(nullptr);
        // Only the calling thread polls for the cancel, so its band stops at its second poll
        // whatever the scheduler does. The other bands stop when they next look at the stop it
        // raises: a band whose thread ran while the calling thread waited for a core may have
        // finished by then, so nothing is certain of their rows.
        if (c.firstRowsInked) {
            EXPECT_LT(InkCount(cut, firstRows), InkCount(banded, firstRows));
        }
    }
}

// Every band counts its steps towards the one limit of the render: past it, banded and one-pass
// renders alike stop short of the whole picture and say so once; within it they draw the whole.
TEST(RenderPage, BandsAndOnePassStopAtTheStepsTheRenderMayTake)
{
    // Lines only: no fill on the way looks at the steps before the walk does.
    CZuvezed model;
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> at(0, 20000), step(-300, 300);
    model.Line(0, 0, 0, 0);
    model.Line(20000, 20000, 20000, 20000);
    for (int i = 0; i < 300000; ++i) {
        const int x = at(rng), y = at(rng);
        model.Line(x, y, x + step(rng), y + step(rng));
    }
    model.EndDocument();
    const QSize size(1600, 1400);
    const RENDEROPTIONS o = Options(1400.0 / 20000);
    const QImage whole = RenderInBands(model, o, size, false);
    struct Case {
        std::int64_t steps;
        bool stopped;
    } cases[] = {{std::int64_t{1} << 40, false}, {20000, true}};
    for (const Case& c : cases)
        for (const bool bands : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.steps << (bands ? " bands" : " one pass"));
            SetWorkAllowed(model, c.steps);
            qx::test::RecordingPrompt prompt;
            const std::int64_t cutsBefore = RenderWorkCuts(model);
            const QImage image = RenderInBands(model, o, size, bands);
            EXPECT_EQ(RenderWorkCuts(model) - cutsBefore, c.stopped ? 1 : 0);
            EXPECT_EQ(prompt.texts.size(), c.stopped ? 1 : 0);
            if (c.stopped)
                EXPECT_LT(InkCount(image), InkCount(whole) / 2);
            else
                EXPECT_TRUE(image == whole);
        }
}

// A page long to walk is drawn in bands even into a picture the size of a window's view (its
// first paint at fit zoom), as long as a band keeps at least 32 rows; the pixels are those of one
// pass, also turned and under a pen table that widens every pen.
TEST(RenderPage, AHeavyPageIsDrawnInBandsIntoASmallPicture)
{
    CZuvezed model;
    ASSERT_NO_FATAL_FAILURE(LoadRealisticPlot(model, 4500000, 7));
    const std::vector<PENTABLEENTRY> wide = WidePenTable();
    struct Case {
        QSize size;
        double rotation;
        bool penTable;
    } cases[] = {
        {{610, 449}, 0, false}, {{610, 449}, 90, true}, {{200, 64}, 0, false}, {{64, 300}, 30, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " " << c.rotation);
        RENDEROPTIONS o = Options(std::min(double(c.size.width()) / model.GetPage(0).maxX,
                                           double(c.size.height()) / model.GetPage(0).maxY));
        o.rotation = c.rotation;
        if (c.penTable)
            o.penTable = wide.data();
        const QImage banded = RenderInBands(model, o, c.size, true);
        const QImage single = RenderInBands(model, o, c.size, false);
        EXPECT_GT(InkCount(banded), c.size.width() * c.size.height() / 20);
        EXPECT_TRUE(banded == single);
    }
    // Bands thinner than 32 rows are not worth their threads.
    QImage strip = WhiteImage(610, 63);
    CDeviceContext dc(strip);
    EXPECT_EQ(RenderBandCount(model, dc, RECT{0, 0, 609, 62}), 1);
}

namespace {

// A page of 20,000 plotter units drawn in bands gives the pixels of one pass, at the fit of a
// picture of `size` and three times that, turned by 45 degrees and moved, and turned by 90 under a
// pen table that widens every pen; each picture holds at least `ink` inked pixels and some white.
void ExpectBandsDrawWhatOnePassDraws(CZuvezed& model, QSize size, int ink)
{
    const double fit = size.height() / 20000.0;
    std::vector<PENTABLEENTRY> wide(kPenCount);
    for (PENTABLEENTRY& e : wide)
        e.width = 0.5;
    struct Case {
        double scale;
        double rotation;
        bool penTable;
    } cases[] = {{fit, 0, false}, {3 * fit, 0, false}, {fit, 45, false}, {fit, 90, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " " << c.rotation << " " << c.penTable);
        RENDEROPTIONS o = Options(c.scale);
        o.rotation = c.rotation;
        o.offsetX = c.rotation == 45 ? 500 : 0;
        if (c.penTable)
            o.penTable = wide.data();
        const QImage banded = RenderInBands(model, o, size, true);
        const QImage single = RenderInBands(model, o, size, false);
        EXPECT_GT(InkCount(banded), ink);
        EXPECT_LT(InkCount(banded), size.width() * size.height() - 1000);
        EXPECT_TRUE(banded == single);
    }
}

} // namespace

// Each band draws only the records sorted to it by their rows: lines and polylines crossing the
// band edges with pens up to far wider than a band's margin, zoomed, turned and under a pen table,
// and a second page whose records must stay out of the first.
TEST(RenderPage, BandsSortedByRowsDrawWhatOnePassDraws)
{
    CZuvezed model;
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> at(0, 20000), step(-3000, 3000), width(0, 400);
    model.Line(0, 0, 0, 0);
    model.Line(20000, 20000, 20000, 20000);
    for (int i = 0; i < 100000; ++i) {
        if (i % 700 == 0) {
            model.SelectPen(1 + i / 700 % 8);
            model.SetPenWidth(width(rng));
        }
        const int x = at(rng), y = at(rng);
        if (i % 3 != 0) {
            model.Line(x, y, x + step(rng), y + step(rng));
        } else {
            POINT p[4] = {{x, y}, {x + step(rng), y + step(rng)}, {x + step(rng), y}, {x, y + step(rng)}};
            model.Polyline(4, p);
        }
    }
    // Chains of lines, each continuing the last, with steps both short and too long to share a
    // record.
    std::uniform_int_distribution<int> far(-40000, 40000);
    for (int chain = 0; chain < 40; ++chain) {
        int x = at(rng), y = at(rng);
        for (int i = 0; i < 50; ++i) {
            const int nx = std::clamp(x + (i % 17 == 16 ? far(rng) : step(rng)), -5000, 25000);
            const int ny = std::clamp(y + step(rng), -5000, 25000);
            model.Line(x, y, nx, ny);
            x = nx;
            y = ny;
        }
    }
    model.NewPage();
    model.FilledRectangle(0, 0, 20000, 20000);
    model.EndDocument();

    ExpectBandsDrawWhatOnePassDraws(model, QSize(1200, 1000), 100000);
}

namespace {

// Only the calling thread polls for a cancel: each of its polls taking a while, its band is the
// last to be done and the other threads take over its lower rows, and then each other's.
class SlowPolls : public ProgressSink {
public:
    BOOL SetProgress(int) override
    {
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        return TRUE;
    }
    void BeginProgress() override {}
    void RequestCancel() override {}
    void ClearCancel() override {}
};

} // namespace

// A band whose rows another thread takes over part way gives the pixels of one pass: records that
// set state before the place of the hand-over (fills, raster operations, fill modes) hold for the
// taker, and no record is left out of a row.
TEST(RenderPage, RowsHandedOverBetweenBandsDrawWhatOnePassDraws)
{
    CZuvezed model;
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> at(0, 20000), step(-400, 400), width(0, 40);
    model.Line(0, 0, 0, 0);
    model.Line(20000, 20000, 20000, 20000);
    for (int pen = 1; pen <= 8; ++pen) {
        model.SelectPen(pen);
        model.SetPenColor(static_cast<int>(0x1F3F7Fu * static_cast<unsigned>(pen) & 0xFFFFFFu));
    }
    for (int i = 0; i < 40000; ++i) {
        const int phase = i / 3000;
        switch (i % 3000) {
        case 0:
            model.SelectPen(1 + phase % 8);
            // Masking pens are one pixel wide: the painter strokes wider ones, and its edges
            // under a band's clip are not always the pixels of one pass.
            model.SetRop2(phase % 3 == 0 ? R2_MASKPEN : R2_COPYPEN);
            model.SetPenWidth(phase % 3 == 0 ? 0 : width(rng));
            break;
        case 1000:
            model.SetFillType(phase % 2 ? 3 : 1, 120 + phase % 5 * 40, phase % 4 * 30);
            break;
        case 2000:
            model.SetFillMode(phase % 2);
            break;
        default:
            break;
        }
        const int x = at(rng), y = at(rng);
        if (i % 29 == 0) {
            model.FilledRectangle(x, y, x + std::abs(step(rng)), y + std::abs(step(rng)));
        } else if (i % 31 == 0) {
            const POINT p[5] = {{x, y},
                                {x + step(rng), y + step(rng)},
                                {x, y + step(rng)},
                                {x + step(rng), y},
                                {x + step(rng), y + step(rng)}};
            model.Polygon(5, p);
        } else {
            model.Line(x, y, x + step(rng), y + step(rng));
        }
    }
    model.EndDocument();

    SlowPolls slow;
    SetProgressSink(&slow);
    ExpectBandsDrawWhatOnePassDraws(model, QSize(1200, 1000), 100000);
    SetProgressSink(nullptr);
}

// Rectangles, circles, arcs and areas go to the bands their boxes reach, however far those lie
// from the points the records start with: each band draws its part of a shape that crosses its
// edges, zoomed, turned and under a pen table.
TEST(RenderPage, ShapesCrossingBandEdgesAreDrawnInEveryBandTheyReach)
{
    auto model = Page(20000, 20000, [](CZuvezed& m) {
        // Enough records for bands: dots in a corner, none continuing the one before.
        for (int i = 0; i < 40000; ++i)
            m.Line(i % 2 * 10, 0, i % 2 * 10, 0);
        std::mt19937 rng(8);
        std::uniform_int_distribution<int> at(2000, 18000), radii(500, 4000), width(0, 300);
        for (int i = 0; i < 200; ++i) {
            if (i % 10 == 0) {
                m.SelectPen(1 + i / 10 % 8);
                m.SetPenWidth(width(rng));
            }
            const int x = at(rng), y = at(rng), r = radii(rng);
            switch (i % 5) {
            case 0:
                m.Circle(x, y, r);
                break;
            case 1:
                m.Arc(x, y, r, i * 0.1, -2.5);
                break;
            case 2:
                m.Rectangle(x - r, y - r, x + r, y + r / 2);
                break;
            case 3:
                m.SetFillType(3, 150, 45);
                m.FilledRectangle(x, y - r, x + r, y + r);
                m.SetFillType(1, 0, 0);
                break;
            default: {
                const POINT p[7] = {{x, y}, {x + r, y}, {x, y + r}, {x, y}, {x - r, y}, {x, y - r}, {x, y}};
                const int counts[2] = {4, 3};
                m.PolyPolygon(p, counts, 2);
                break;
            }
            }
        }
    });
    ASSERT_GE(model->GetBlockCount(), 8);
    ExpectBandsDrawWhatOnePassDraws(*model, QSize(1000, 1000), 50000);
}

// Lines that continue each other are stored as one run, whose one-pixel solid lines go straight
// into the pixels; the same lines stored apart (every other one first, so none continues the one
// before) are each drawn as a stroke of their own. Both give the same pixels: a dot for a line of
// no length, lines cut at the picture's edges, the mask pen of merged pens, and the pens a run
// strokes as before (wide, dashed).
TEST(RenderPage, ALineRunDrawsWhatItsLinesDrawApart)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> shortStep(-40, 40), longStep(-4000, 4000), place(0, 20000);
    std::vector<std::vector<POINT>> runs(60);
    for (std::vector<POINT>& run : runs) {
        run.push_back({place(rng), place(rng) * 3 / 4});
        for (int i = 0; i < 400; ++i) {
            const POINT& p = run.back();
            const bool jump = i % 37 == 0;
            run.push_back({std::clamp(p.x + (jump ? longStep(rng) : shortStep(rng)), 0, 20000),
                           std::clamp(p.y + (jump ? longStep(rng) : shortStep(rng)), 0, 15000)});
        }
    }
    struct Case {
        BOOL merge;
        int width;
        int lineType;
    } cases[] = {{FALSE, 0, -1}, {TRUE, 0, -1}, {FALSE, 200, -1}, {FALSE, 0, 2}};
    for (const Case& c : cases) {
        const auto record = [&](bool apart) {
            return Page(20000, 15000, [&](CZuvezed& m) {
                m.SetMergeMode(c.merge);
                m.SetPenWidth(c.width);
                if (c.lineType >= 0)
                    m.SetLineType(c.lineType, 0);
                int colour = 0;
                for (const std::vector<POINT>& run : runs) {
                    m.SetPenColor(colour++ % 2 ? 0x2040C0 : 0x00A000);
                    for (std::size_t first : {std::size_t{1}, std::size_t{2}})
                        for (std::size_t i = first; i < run.size(); i += apart ? 2 : 1)
                            if (apart || first == 1)
                                m.Line(run[i - 1].x, run[i - 1].y, run[i].x, run[i].y);
                }
            });
        };
        auto joined = record(false);
        auto apart = record(true);
        RENDEROPTIONS o = Options(0.02);
        // The page reaches past the picture's left and top edges.
        o.offsetX = -30;
        o.offsetY = -20;
        const QImage together = Render(*joined, o, 380, 280);
        EXPECT_GT(InkCount(together), 5000) << c.width << " " << c.lineType;
        EXPECT_TRUE(together == Render(*apart, o, 380, 280))
            << c.merge << " " << c.width << " " << c.lineType;
        // A clip within the picture (a view repainting part of itself) cuts both alike.
        const RECT inner{60, 40, 300, 220};
        o.clipRect = &inner;
        const QImage clipped = Render(*joined, o, 380, 280);
        EXPECT_EQ(InkCount(clipped, QRect(0, 0, 380, 30)), 0);
        EXPECT_TRUE(clipped == Render(*apart, o, 380, 280)) << c.merge << " " << c.width << " " << c.lineType;
    }
}

TEST(RenderPage, MonochromeDrawsBitmapInkInTheCurrentColour)
{
    // A black-on-white and a white-on-black 1-bit bitmap after a red line sets the colour.
    PackedDib inverted = MonoDib(4, 4, {}, true);
    inverted.SetPaletteEntry(0, 0, 0, 0);
    inverted.SetPaletteEntry(1, 255, 255, 255);
    auto model = Page(200, 100, [&](CZuvezed& m) {
        m.SetPenColor(RGB(200, 0, 0));
        m.Line(0, 90, 10, 90);
        m.Bitmap(20, 20, 60, 60, MonoDib(4, 4, {}, true), static_cast<int>(SRCCOPY), 0);
        m.Bitmap(120, 20, 160, 60, std::move(inverted), static_cast<int>(SRCCOPY), 0);
    });
    RENDEROPTIONS o = Options(1);
    o.monochrome = 1;
    o.monoColour = RGB(0, 0, 255);
    o.transparentRaster = 1;
    const QImage image = Render(*model, o, 201, 101);
    EXPECT_EQ(Pixel(image, 40, 60), 0x0000FFu); // ink of the first bitmap in the mono colour
    EXPECT_EQ(Pixel(image, 140, 60), 0x0000FFu);
    o.transparentRaster = 0;
    EXPECT_EQ(Pixel(Render(*model, o, 201, 101), 40, 60), 0u); // screen copy keeps its colours
}

TEST(RenderPage, SingleColourCombinesBitmapsByAnd)
{
    auto model = Page(200, 100, [](CZuvezed& m) {
        m.Bitmap(20, 20, 80, 80, MonoDib(4, 4, {{1, 1}}), static_cast<int>(SRCCOPY), 0);
    });
    RENDEROPTIONS o = Options(1);
    o.singleColour = 1;
    o.transparentRaster = 1;
    QImage image(201, 101, QImage::Format_RGB32);
    image.fill(QColor(0, 255, 0));
    {
        CDeviceContext dc(image);
        dc.SetROP2(R2_XORPEN);
        RenderPage(*model, dc, o);
        EXPECT_EQ(dc.GetROP2(), R2_XORPEN); // the caller's raster operation stays
    }
    EXPECT_EQ(Pixel(image, 60, 60), 0x00FF00u); // white AND green
    EXPECT_EQ(Pixel(image, 40, 40), 0u);        // the black cell
}

TEST(RenderPage, QuarterTurnKeepsShapesAndBitmapsInPlace)
{
    // A 200 x 100 page turned by 90 degrees is 100 x 200 on the device.
    auto model = Page(200, 100, [](CZuvezed& m) {
        m.Rectangle(10, 10, 60, 40);
        m.Bitmap(100, 20, 180, 80, MonoDib(8, 6, {}, true), static_cast<int>(SRCCOPY), 0);
    });
    RENDEROPTIONS o = Options(1);
    o.rotation = 90;
    const QImage image = Render(*model, o, 120, 220);
    // A quarter turn maps (x, y) to (y, x) here: the bitmap's box is (20, 100)-(80, 180).
    const int bitmapInk = InkCount(image, QRect(0, 95, 120, 95));
    EXPECT_GT(bitmapInk, 61 * 81 - 200);
    EXPECT_LE(bitmapInk, 61 * 81);
    EXPECT_EQ(Pixel(image, 50, 140), 0u);
    // The rectangle's outline runs round a 30 x 50 box near (10, 10)-(40, 60) (the corner dot
    // of the page extent sits at the origin).
    EXPECT_EQ(InkCount(image, QRect(1, 1, 119, 89)), 2 * (30 + 50));
    EXPECT_EQ(InkCount(image, QRect(0, 30, 120, 1)), 2);
    EXPECT_EQ(InkCount(image, QRect(25, 1, 1, 89)), 2);
}

TEST(RenderPage, ATurnedShapeIsDrawnInEveryWindowItReaches)
{
    // Turned by 45 degrees a square's stored corners become two tips of a diamond; the other two
    // tips lie far outside the box of those two, yet a window there must still show the square.
    auto model = Page(400, 400, [](CZuvezed& m) { m.FilledRectangle(0, 0, 400, 400); });
    RENDEROPTIONS o = Options(1);
    o.rotation = 45;
    o.offsetX = 300;
    o.offsetY = 300;
    const QImage whole = Render(*model, o, 900, 900);
    QRect ink;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x)
            if (Pixel(whole, x, y) != 0xFFFFFFu)
                ink |= QRect(x, y, 1, 1);
    ASSERT_GT(ink.width(), 500);
    ASSERT_GT(ink.height(), 500);
    const QPoint centre = ink.center();
    // A small window just inside each tip of the diamond.
    for (const QPoint tip : {QPoint(centre.x(), ink.top() + 12), QPoint(centre.x(), ink.bottom() - 12),
                             QPoint(ink.left() + 12, centre.y()), QPoint(ink.right() - 12, centre.y())}) {
        const RECT window{tip.x() - 4, tip.y() - 4, tip.x() + 4, tip.y() + 4};
        RENDEROPTIONS clipped = o;
        clipped.clipRect = &window;
        const QImage part = Render(*model, clipped, 900, 900);
        EXPECT_GT(InkCount(part, QRect(tip.x() - 4, tip.y() - 4, 9, 9)), 40) << tip.x() << "," << tip.y();
    }
}

TEST(RenderPage, RasterFillPatternTilesFromTheDeviceOrigin)
{
    // 4 x 4 tile, rows padded to 16 bits; the one clear bit is drawn in the pen colour.
    const BYTE tile[8] = {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const POINT square[5] = {{20, 20}, {80, 20}, {80, 80}, {20, 80}, {20, 20}};
    auto model = Page(100, 100, [&](CZuvezed& m) {
        m.DefineFillPattern(1, 4, 4, sizeof tile, tile);
        m.SetFillType(11, 1, 0);
        m.SetPenColor(RGB(255, 0, 0));
        m.Polygon(5, square);
    });
    const QImage image = Render(*model, Options(1), 101, 101);
    for (int y = 30; y < 70; ++y)
        for (int x = 30; x < 70; ++x)
            ASSERT_EQ(Pixel(image, x, y), x % 4 == 0 && y % 4 == 0 ? 0xFF0000u : 0xFFFFFFu) << x << "," << y;
}

TEST(RenderPage, DxfColoursNearTheBackgroundAreReplaced)
{
    auto model = Page(100, 100, [](CZuvezed& m) {
        m.SetPenColor(RGB(250, 250, 250));
        m.Line(10, 50, 90, 50);
    });
    EXPECT_EQ(Pixel(Render(*model, Options(1), 101, 101), 50, 50), 0xFAFAFAu);
    model->SetFileType(15);
    const QImage image = Render(*model, Options(1), 101, 101);
    EXPECT_EQ(Pixel(image, 50, 50), 0u); // the complement of the white background
    EXPECT_TRUE(model->GetAdjustColors());
}

TEST(RenderPage, HatchFillsUseTheRecordSpacingAtTheViewScale)
{
    // Spacing 20 plotter units at scale 0.5: a line every 10 device rows across the rectangle,
    // which lies at (50,50)-(150,150) on the device.
    auto hatched = [](int type, int angle = 0) {
        auto model = Page(400, 400, [&](CZuvezed& m) {
            m.SetFillType(type, 20, angle);
            m.FilledRectangle(100, 100, 300, 300);
        });
        return Render(*model, Options(0.5), 201, 201);
    };
    std::vector<int> rows, columns;
    const QImage single = hatched(3);
    for (int y = 1; y < 200; ++y) // rows 0 and 200 hold the page's extent dots
        if (InkCount(single, QRect(0, y, 201, 1)))
            rows.push_back(y);
    EXPECT_EQ(rows, (std::vector<int>{60, 70, 80, 90, 100, 110, 120, 130, 140, 150}));
    EXPECT_EQ(InkCount(single, QRect(0, 100, 201, 1)), 100);
    EXPECT_EQ(InkCount(single, QRect(0, 50, 201, 1)), 0); // no outline

    const QImage cross = hatched(4);
    for (int x = 0; x < 201; ++x) // row 55 lies between two horizontal lines
        if (Pixel(cross, x, 55) != 0xFFFFFFu)
            columns.push_back(x);
    EXPECT_EQ(columns, (std::vector<int>{50, 60, 70, 80, 90, 100, 110, 120, 130, 140}));
    EXPECT_EQ(InkCount(cross, QRect(0, 100, 201, 1)), 100);

    // Turned by a right angle a cross hatch is the same grid: lines across as well as up.
    const QImage turned = hatched(4, 90);
    int across = 0, up = 0;
    for (int y = 51; y < 150; ++y)
        across += InkCount(turned, QRect(51, y, 98, 1)) >= 90;
    for (int x = 51; x < 150; ++x)
        up += InkCount(turned, QRect(x, 51, 1, 98)) >= 90;
    EXPECT_GE(across, 9);
    EXPECT_GE(up, 9);
}

TEST(RenderPage, TextStrokesKeepTheirOwnPenUnlessTheTextPenTableIsOn)
{
    std::vector<PENTABLEENTRY> table(kPenTableEntries);
    table[1].color = RGB(255, 0, 0);
    auto model = Page(200, 200, [](CZuvezed& m) {
        m.SelectPen(1);
        m.SetPenColor(0);
        m.BeginText("A", 1, 50, 150, 0, 10, 10, 1);
        const POINT stroke[3] = {{50, 150}, {100, 150}, {150, 150}};
        m.Polyline(3, stroke);
        m.Line(50, 100, 150, 100);
        m.EndText();
    });
    for (int textPenTable : {0, 1}) {
        RENDEROPTIONS o = Options(1);
        o.penTable = table.data();
        o.textPenTable = textPenTable;
        const QImage image = Render(*model, o, 201, 201);
        EXPECT_EQ(Pixel(image, 120, 50), textPenTable ? 0xFF0000u : 0u) << textPenTable; // polyline
        EXPECT_EQ(Pixel(image, 120, 100), 0xFF0000u) << textPenTable;                    // line
    }
}
