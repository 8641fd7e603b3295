#include "RenderTestSupport.h"
#include "platform/DcStretch.h"
#include "platform/DeviceContext.h"
#include "platform/PackedDib.h"
#include "platform/PixelLines.h"
#include "support/ImageCompare.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

#include <vector>

using namespace qx;
using qx::test::InkCount;
using qx::test::Pixel;
using qx::test::WhiteImage;

TEST(DeviceContext, RasterOperationsCombineBitwiseOnImages)
{
    struct Case {
        int rop2;
        QRgb expected; // pen 0x0FF0F0 (r=0xF0,g=0xF0,b=0x0F as COLORREF) over grey 0x808080
    } cases[] = {
        {R2_MASKPEN, qRgb(0x80 & 0xF0, 0x80 & 0xF0, 0x80 & 0x0F)},
        {R2_MERGEPEN, qRgb(0x80 | 0xF0, 0x80 | 0xF0, 0x80 | 0x0F)},
        {R2_XORPEN, qRgb(0x80 ^ 0xF0, 0x80 ^ 0xF0, 0x80 ^ 0x0F)},
        {R2_NOTXORPEN, qRgb(~(0x80 ^ 0xF0) & 0xFF, ~(0x80 ^ 0xF0) & 0xFF, ~(0x80 ^ 0x0F) & 0xFF)},
        {R2_NOT, qRgb(0x7F, 0x7F, 0x7F)},
        {R2_COPYPEN, qRgb(0xF0, 0xF0, 0x0F)},
        {R2_NOP, qRgb(0x80, 0x80, 0x80)},
    };
    // One-pixel lines and wide lines take different drawing paths; both combine the same way.
    for (int width : {0, 3}) {
        for (const Case& c : cases) {
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(QColor(0x80, 0x80, 0x80));
            {
                CDeviceContext dc(image);
                dc.SelectPen(DcPen::Create(PS_SOLID, width, RGB(0xF0, 0xF0, 0x0F)));
                dc.SetROP2(c.rop2);
                dc.MoveTo(0, 3);
                dc.LineTo(6, 3);
            }
            EXPECT_EQ(Pixel(image, 2, 3), c.expected & 0xFFFFFFu) << "rop2 " << c.rop2 << " width " << width;
            // The last point of a one-pixel line is not drawn.
            if (width == 0) {
                EXPECT_EQ(Pixel(image, 6, 3), 0x808080u) << "rop2 " << c.rop2;
            }
        }
    }
}

// Wide round-capped polylines are filled segment by segment on images; the painter's stroker of
// the same pen is the reference, up to one pixel at the edges.
TEST(DeviceContext, WidePolylinesCoverWhatTheStrokerCovers)
{
    struct Case {
        const char* name;
        int width;
        std::vector<POINT> points;
        bool clipped;
    } cases[] = {
        {"horizontal", 6, {{10, 40}, {150, 40}}, false},
        {"vertical odd width", 7, {{60, 5}, {60, 110}}, false},
        {"shallow diagonal", 4, {{3, 100}, {190, 71}}, false},
        {"steep diagonal", 15, {{20, 10}, {41, 115}}, false},
        {"dot of length one", 9, {{100, 60}, {101, 60}}, false},
        {"zigzag with joins", 11, {{10, 10}, {60, 100}, {110, 12}, {115, 100}, {190, 60}}, false},
        {"repeated point", 5, {{30, 30}, {30, 30}, {90, 80}}, false},
        {"leaving the picture", 20, {{-50, -40}, {100, 60}, {400, 70}}, false},
        {"clipped", 13, {{10, 10}, {180, 110}}, true},
    };
    const RECT clip{40, 20, 120, 90};
    for (const Case& c : cases) {
        QImage ours = WhiteImage(200, 120), theirs = WhiteImage(200, 120);
        {
            CDeviceContext dc(ours);
            if (c.clipped)
                dc.SetClipRect(&clip);
            dc.SelectPen(DcPen::Create(PS_SOLID, c.width, RGB(200, 0, 30)));
            dc.Polyline(c.points.data(), static_cast<int>(c.points.size()));
        }
        {
            QPainter p(&theirs);
            if (c.clipped)
                p.setClipRect(QRect(QPoint(clip.left, clip.top), QPoint(clip.right - 1, clip.bottom - 1)));
            QPen pen(QColor(200, 0, 30));
            pen.setWidth(c.width);
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            p.setPen(pen);
            std::vector<QPoint> q;
            for (const POINT& pt : c.points)
                q.emplace_back(pt.x, pt.y);
            p.drawPolyline(q.data(), static_cast<int>(q.size()));
        }
        EXPECT_GT(InkCount(ours), c.width * 5) << c.name;
        EXPECT_TRUE(qx::test::EdgesWithinOnePixel(ours, theirs)) << c.name;
    }
}

// A wide round-capped polyline puts down exactly the pixels whose centres lie within half the pen
// width of one of its segments, worked out here pixel by pixel in whole numbers at twice the scale
// (p, q a centre's offsets from a segment's start): inside the disc about an end, p^2 + q^2 <= w^2,
// or the band beside the segment, (dy p - dx q)^2 <= w^2 |d|^2 and 0 <= dx p + dy q <= 2 |d|^2.
TEST(DeviceContext, WidePolylinesGiveExactlyThePixelsWithinHalfTheirWidth)
{
    const auto within = [](const std::vector<POINT>& points, int w, long long x, long long y) {
        for (std::size_t i = 1; i < points.size(); ++i) {
            const long long x0 = points[i - 1].x, y0 = points[i - 1].y;
            const long long dx = points[i].x - x0, dy = points[i].y - y0;
            if (dx == 0 && dy == 0)
                continue;
            const long long p = 2 * (x - x0) + 1, q = 2 * (y - y0) + 1, len2 = dx * dx + dy * dy;
            const long long cross = dy * p - dx * q, along = dx * p + dy * q;
            if (p * p + q * q <= w * w ||
                (p - 2 * dx) * (p - 2 * dx) + (q - 2 * dy) * (q - 2 * dy) <= w * w ||
                (cross * cross <= w * w * len2 && along >= 0 && along <= 2 * len2))
                return true;
        }
        return false;
    };
    struct Case {
        const char* name;
        std::vector<POINT> points;
        bool clipped;
    };
    std::vector<Case> cases = {
        {"level", {{10, 40}, {150, 40}}, false},
        {"upright", {{60, 5}, {60, 110}}, false},
        {"upright upwards", {{60, 110}, {60, 5}}, false},
        {"shallow", {{3, 100}, {190, 71}}, false},
        {"steep", {{20, 10}, {41, 115}}, false},
        {"diagonal", {{20, 20}, {100, 100}}, false},
        {"one pixel long", {{100, 60}, {101, 60}}, false},
        {"shorter than the pen", {{100, 60}, {102, 57}, {101, 58}, {104, 61}}, false},
        {"turning back on itself", {{30, 30}, {90, 35}, {30, 40}, {90, 45}}, false},
        {"joints at every angle",
         {{10, 10}, {60, 100}, {110, 12}, {115, 100}, {190, 60}, {190, 60}, {20, 60}},
         false},
        {"leaving the picture", {{-50, -40}, {100, 60}, {400, 70}, {150, 300}}, false},
        {"clipped", {{10, 10}, {180, 110}, {20, 100}, {100, 5}}, true},
    };
    // Random walks of short strokes, as a drawing is made of.
    unsigned seed = 12345;
    const auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % unsigned(n));
    };
    for (int walk = 0; walk < 4; ++walk) {
        std::vector<POINT> points{{100, 60}};
        for (int i = 0; i < 30; ++i)
            points.push_back({std::clamp(points.back().x + next(41) - 20, -10, 210),
                              std::clamp(points.back().y + next(41) - 20, -10, 130)});
        cases.push_back({"random walk", points, walk % 2 == 1});
    }
    const RECT clip{40, 20, 120, 90};
    for (const Case& c : cases) {
        for (int w : {2, 3, 4, 5, 6, 7, 9, 16, 33}) {
            QImage image = WhiteImage(200, 120);
            {
                CDeviceContext dc(image);
                if (c.clipped)
                    dc.SetClipRect(&clip);
                dc.SelectPen(DcPen::Create(PS_SOLID, w, RGB(200, 0, 30)));
                dc.Polyline(c.points.data(), static_cast<int>(c.points.size()));
            }
            int wrong = 0, inked = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const bool shown =
                        !c.clipped || (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom);
                    const bool expected = shown && within(c.points, w, x, y);
                    const bool ink = Pixel(image, x, y) != 0xFFFFFFu;
                    wrong += ink != expected;
                    inked += ink;
                }
            }
            EXPECT_EQ(wrong, 0) << c.name << ", width " << w;
            EXPECT_GT(inked, 0) << c.name << ", width " << w;
        }
    }
}

TEST(DeviceContext, FillModesDifferOnASelfOverlappingStar)
{
    // A pentagram: its inner pentagon is covered twice.
    const POINT star[5] = {{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}};
    auto render = [&](int mode) {
        QImage image = WhiteImage(100, 100);
        CDeviceContext dc(image);
        dc.SelectPen(DcPen::Create(PS_NULL, 0, 0));
        dc.SelectBrush(DcBrush::Solid(0));
        dc.SetPolyFillMode(mode);
        dc.Polygon(star, 5);
        return image;
    };
    const QImage alternate = render(ALTERNATE);
    const QImage winding = render(WINDING);
    EXPECT_EQ(Pixel(alternate, 50, 50), 0xFFFFFFu); // the centre is outside by the even-odd rule
    EXPECT_EQ(Pixel(winding, 50, 50), 0u);
    EXPECT_EQ(Pixel(alternate, 50, 10), 0u); // a point of the star is inside either way
    EXPECT_EQ(Pixel(winding, 50, 10), 0u);
}

// Outlines of many edges are filled row by row outside the painter; every pixel must be the one
// the painter's aliased fill gives: stars whose spikes cross the same rows, self-overlapping
// scribbles, outlines reaching past each side of the image, both fill rules, with and without an
// outline pen, one outline and several.
TEST(DeviceContext, ManyEdgedFillsGiveThePaintersPixels)
{
    struct Shape {
        const char* name;
        std::vector<POINT> points;
        std::vector<int> counts;
    };
    std::vector<Shape> shapes;
    const auto star = [](int n, double cx, double cy, double outer, double inner) {
        std::vector<POINT> p;
        for (int i = 0; i < n; ++i) {
            const double r = i % 2 ? inner : outer;
            const double a = 2 * 3.141592653589793 * i / n;
            p.push_back({int(std::lround(cx + r * std::cos(a))), int(std::lround(cy + r * std::sin(a)))});
        }
        return p;
    };
    shapes.push_back({"star", star(600, 150, 100, 95, 5), {600}});
    shapes.push_back({"star past every side", star(400, 150, 100, 260, 30), {400}});
    shapes.push_back({"star past the left", star(300, 10, 100, 120, 10), {300}});
    std::uint32_t seed = 12345;
    const auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % std::uint32_t(range));
    };
    std::vector<POINT> scribble;
    for (int i = 0; i < 500; ++i)
        scribble.push_back({next(340) - 20, next(240) - 20});
    shapes.push_back({"scribble", scribble, {500}});
    std::vector<POINT> rings = star(200, 100, 100, 80, 60);
    const std::vector<POINT> inner = star(120, 180, 110, 70, 40);
    rings.insert(rings.end(), inner.begin(), inner.end());
    shapes.push_back({"overlapping rings", rings, {200, 120}});
    for (const Shape& shape : shapes) {
        for (const int mode : {ALTERNATE, WINDING}) {
            for (const bool pen : {false, true}) {
                SCOPED_TRACE(testing::Message() << shape.name << (mode == WINDING ? " winding" : " even-odd")
                                                << (pen ? " with a pen" : ""));
                QImage ours = WhiteImage(300, 200);
                {
                    CDeviceContext dc(ours);
                    dc.SelectPen(pen ? DcPen::Create(PS_SOLID, 0, RGB(200, 0, 0))
                                     : DcPen::Create(PS_NULL, 0, 0));
                    dc.SelectBrush(DcBrush::Solid(RGB(0, 0, 160)));
                    dc.SetPolyFillMode(mode);
                    if (shape.counts.size() == 1)
                        dc.Polygon(shape.points.data(), int(shape.points.size()));
                    else
                        dc.PolyPolygon(shape.points.data(), shape.counts.data(), int(shape.counts.size()));
                }
                QImage theirs = WhiteImage(300, 200);
                {
                    QPainter p(&theirs);
                    p.setPen(pen ? QPen(QColor(200, 0, 0), 0) : QPen(Qt::NoPen));
                    p.setBrush(QColor(0, 0, 160));
                    QPainterPath path;
                    path.setFillRule(mode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
                    std::size_t at = 0;
                    for (const int n : shape.counts) {
                        path.moveTo(shape.points[at].x, shape.points[at].y);
                        for (int i = 1; i < n; ++i)
                            path.lineTo(shape.points[at + std::size_t(i)].x,
                                        shape.points[at + std::size_t(i)].y);
                        path.closeSubpath();
                        at += std::size_t(n);
                    }
                    if (shape.counts.size() == 1) {
                        std::vector<QPoint> polygon;
                        for (const POINT& q : shape.points)
                            polygon.emplace_back(q.x, q.y);
                        p.drawPolygon(polygon.data(), int(polygon.size()), path.fillRule());
                    } else {
                        p.drawPath(path);
                    }
                }
                EXPECT_GT(InkCount(ours), 1000);
                int differing = 0;
                for (int y = 0; y < ours.height(); ++y)
                    for (int x = 0; x < ours.width(); ++x)
                        differing += Pixel(ours, x, y) != Pixel(theirs, x, y);
                EXPECT_EQ(differing, 0);
            }
        }
    }
}

TEST(DeviceContext, PatternBrushRepeatsFromItsOrigin)
{
    // A 4 x 4 tile with a single 0 bit at its top-left cell: 0 bits take the text colour.
    const BYTE rows[8] = {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    auto tile = std::make_shared<const QImage>(CreateMonoBitmap(4, 4, rows, sizeof rows));
    QImage image = WhiteImage(16, 16);
    {
        CDeviceContext dc(image);
        dc.SetTextColor(RGB(255, 0, 0));
        dc.SetBkColor(RGB(255, 255, 255));
        dc.SetBrushOrg(1, 2);
        dc.SelectBrush(DcBrush::Pattern(tile));
        dc.SelectPen(DcPen::Create(PS_NULL, 0, 0));
        dc.Rectangle(0, 0, 17, 17);
    }
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool ink = (x - 1) % 4 == 0 && (y - 2) % 4 == 0;
            EXPECT_EQ(Pixel(image, x, y), ink ? 0xFF0000u : 0xFFFFFFu) << x << "," << y;
        }
}

TEST(DeviceContext, RectangleCoversCellsUpToButNotIncludingTheFarCorner)
{
    QImage image = WhiteImage(20, 20);
    {
        CDeviceContext dc(image);
        dc.SelectPen(DcPen::Create(PS_SOLID, 0, 0));
        dc.SelectBrush(DcBrush::Solid(RGB(0, 0, 255)));
        dc.Rectangle(2, 3, 12, 8);
    }
    EXPECT_EQ(InkCount(image), 10 * 5);
    EXPECT_EQ(Pixel(image, 2, 3), 0u);
    EXPECT_EQ(Pixel(image, 11, 7), 0u);
    EXPECT_EQ(Pixel(image, 5, 5), 0x0000FFu);
}

TEST(DeviceContext, StretchedDibFillsTheDestinationAndMirrorsWithNegativeExtent)
{
    // 2 x 1 picture: left pixel red, right pixel blue (bottom-up rows, BGR bytes).
    PackedDib dib = PackedDib::Create(2, 1, 24);
    BYTE* row = dib.ScanLine(0);
    row[2] = 255; // red
    row[3] = 255; // blue
    QImage image = WhiteImage(30, 10);
    {
        CDeviceContext dc(image);
        dc.StretchDIBits(0, 0, 10, 5, 0, 0, 2, 1, dib, SRCCOPY);
        dc.StretchDIBits(19, 5, -10, 5, 0, 0, 2, 1, dib, SRCCOPY);
    }
    EXPECT_EQ(Pixel(image, 0, 0), 0xFF0000u);
    EXPECT_EQ(Pixel(image, 9, 4), 0x0000FFu);
    EXPECT_EQ(Pixel(image, 10, 0), 0xFFFFFFu);
    EXPECT_EQ(Pixel(image, 10, 5), 0x0000FFu); // mirrored copy starts with the right pixel
    EXPECT_EQ(Pixel(image, 19, 9), 0xFF0000u);
    EXPECT_EQ(Pixel(image, 20, 9), 0xFFFFFFu);
}

TEST(DeviceContext, HalftoneShrinkKeepsAOnePixelLineVisible)
{
    // 64 x 64, white with one black column; shrunk to 8 x 8.
    PackedDib dib = PackedDib::Create(64, 64, 1);
    dib.SetPaletteEntry(0, 0, 0, 0);
    dib.SetPaletteEntry(1, 255, 255, 255);
    for (int y = 0; y < 64; ++y) {
        BYTE* row = dib.ScanLine(y);
        std::fill(row, row + 8, 0xFF);
        row[3] = 0xEF; // pixel 27 black
    }
    auto shrink = [&](int mode) {
        QImage image = WhiteImage(8, 8);
        CDeviceContext dc(image);
        dc.SetStretchBltMode(mode);
        dc.StretchDIBits(0, 0, 8, 8, 0, 0, 64, 64, dib, SRCCOPY);
        return image;
    };
    const QImage halftone = shrink(HALFTONE);
    const QImage nearest = shrink(COLORONCOLOR);
    const int grey = qRed(halftone.pixel(3, 4));
    EXPECT_LT(grey, 255);
    EXPECT_GT(grey, 200);            // one pixel in eight is black
    EXPECT_EQ(InkCount(nearest), 0); // sampling misses the line
}

TEST(DeviceContext, BlackOnWhiteShrinkKeepsADarkLineInEveryColumn)
{
    // 64 x 64 pictures, white with one dark column, shrunk 8:1 with the line at each of the eight
    // places of its cell: 1-bit, 8-bit grey and 24-bit colour.
    const auto picture = [](int bits, int column, QRgb line) {
        PackedDib dib = PackedDib::Create(64, 64, bits);
        for (int i = 0; bits <= 8 && i < (1 << bits); ++i)
            dib.SetPaletteEntry(i, i, i, i);
        if (bits == 1)
            dib.SetPaletteEntry(1, 255, 255, 255);
        for (int y = 0; y < 64; ++y) {
            BYTE* row = dib.ScanLine(y);
            for (int x = 0; x < 64; ++x) {
                const QRgb p = x == column ? line : qRgb(255, 255, 255);
                if (bits == 1) {
                    if (qGray(p) > 128)
                        row[x / 8] |= BYTE(0x80 >> (x % 8));
                } else if (bits == 8) {
                    row[x] = BYTE(qGray(p));
                } else {
                    row[3 * x] = BYTE(qBlue(p));
                    row[3 * x + 1] = BYTE(qGreen(p));
                    row[3 * x + 2] = BYTE(qRed(p));
                }
            }
        }
        return dib;
    };
    struct Case {
        int bits;
        QRgb line;
    };
    const Case cases[] = {{1, qRgb(0, 0, 0)}, {8, qRgb(40, 40, 40)}, {24, qRgb(200, 0, 0)}};
    for (const Case& c : cases)
        for (int offset = 0; offset < 8; ++offset) {
            SCOPED_TRACE(std::to_string(c.bits) + " bits, column " + std::to_string(24 + offset));
            const PackedDib dib = picture(c.bits, 24 + offset, c.line);
            QImage image = WhiteImage(8, 8);
            CDeviceContext dc(image);
            EXPECT_EQ(dc.SetStretchBltMode(BLACKONWHITE), BLACKONWHITE); // the mode a context starts with
            dc.StretchDIBits(0, 0, 8, 8, 0, 0, 64, 64, dib, SRCCOPY);
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(Pixel(image, x, 4), x == 3 ? c.line & 0xFFFFFFu : 0xFFFFFFu) << "cell " << x;
        }
}

// A picture stretched over a page larger than a band is drawn a band of rows at a time; the page
// gets the pixels the whole stretch computed at once gives, also where the cells of a shrink, a
// mirror or the transparent colour meet a band's edge.
TEST(DeviceContext, AStretchOverALargePageDrawsTheSamePixelsBandByBand)
{
    const auto picture = [](int width, int height) {
        PackedDib dib = PackedDib::Create(width, height, 24);
        for (int y = 0; y < height; ++y) {
            BYTE* row = dib.ScanLine(y);
            for (int x = 0; x < width; ++x) {
                row[3 * x] = BYTE((x * 7 + y * 3) & 0xFF);
                row[3 * x + 1] = BYTE((x ^ y) & 0xFF);
                row[3 * x + 2] = BYTE((y * 5) & 0xFF);
            }
        }
        return dib;
    };
    struct Case {
        const char* name;
        int sourceWidth, sourceHeight;
        int mode;
        bool mirrorY;
        bool transparent;
    };
    const Case cases[] = {
        {"enlarged", 31, 47, COLORONCOLOR, false, false},
        {"shrunk to averages, mirrored", 700, 9000, HALFTONE, true, false},
        {"shrunk to the darkest", 700, 9000, BLACKONWHITE, false, false},
        {"enlarged with a transparent colour", 31, 47, COLORONCOLOR, false, true},
    };
    // 1100 x 4000 pixels: more than one band.
    const QRect dest(3, 5, 1100, 4000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PackedDib dib = picture(c.sourceWidth, c.sourceHeight);
        QImage page(dest.right() + 4, dest.bottom() + 6, QImage::Format_RGB32);
        page.fill(qRgb(10, 200, 30));
        const int y = c.mirrorY ? dest.bottom() : dest.top();
        const int height = c.mirrorY ? -dest.height() : dest.height();
        // Black, the colour of the picture's bottom-left pixel, is the transparent one.
        const COLORREF key = RGB(0, 0, 0);
        {
            CDeviceContext dc(page);
            dc.SetStretchBltMode(c.mode);
            if (c.transparent)
                dc.StretchDIBitsTransparent(dest.left(), y, dest.width(), height, dib, SRCCOPY, nullptr, key);
            else
                dc.StretchDIBits(dest.left(), y, dest.width(), height, 0, 0, dib.Width(), dib.RowCount(), dib,
                                 SRCCOPY);
        }
        DibStretch st;
        st.sw = dib.Width();
        st.sh = dib.RowCount();
        st.dest = dest;
        st.mirrorY = c.mirrorY;
        st.areaAverage = c.mode == HALFTONE;
        st.keepDark = c.mode == BLACKONWHITE;
        const QImage whole = StretchDibRegion(dib, st, dest);
        ASSERT_FALSE(whole.isNull());
        int wrong = 0, keyed = 0;
        for (int row = 0; row < dest.height(); ++row)
            for (int col = 0; col < dest.width(); ++col) {
                QRgb expected = whole.pixel(col, row) & 0xFFFFFFu;
                if (c.transparent && expected == 0) {
                    expected = qRgb(10, 200, 30) & 0xFFFFFFu;
                    ++keyed;
                }
                wrong += (page.pixel(dest.left() + col, dest.top() + row) & 0xFFFFFFu) != expected;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(keyed > 0, c.transparent);
        EXPECT_EQ(Pixel(page, dest.left() - 1, dest.top()), qRgb(10, 200, 30) & 0xFFFFFFu);
        EXPECT_EQ(Pixel(page, dest.left(), dest.bottom() + 1), qRgb(10, 200, 30) & 0xFFFFFFu);
    }
}

namespace {

// A vector device that keeps what the painter hands its engine: each stroke or fill with the
// pen it was drawn with, in drawing order.
class RecordingEngine : public QPaintEngine {
public:
    struct Call {
        char kind; // 'S' a stroked path or polyline, 'F' a filled polygon, 'E' anything else
        QRgb color;
        QPainterPath path;
    };
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & DirtyPen)
            m_pen = state.pen();
        if (state.state() & DirtyBrush)
            m_brush = state.brush();
    }
    Type type() const override { return QPaintEngine::User; }
    void drawPath(const QPainterPath& path) override
    {
        calls.push_back({m_brush.style() == Qt::NoBrush ? 'S' : 'F', m_pen.color().rgb(), path});
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        QPainterPath path;
        path.addPolygon(QPolygonF(QList<QPointF>(points, points + count)));
        calls.push_back({mode == PolylineMode ? 'S' : 'F', m_pen.color().rgb(), path});
    }
    void drawLines(const QLineF* lines, int count) override
    {
        for (int i = 0; i < count; ++i) {
            QPainterPath path(lines[i].p1());
            path.lineTo(lines[i].p2());
            calls.push_back({'S', m_pen.color().rgb(), path});
        }
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { calls.push_back({'E', 0, {}}); }
    std::vector<Call> calls;

private:
    QPen m_pen;
    QBrush m_brush;
};

class RecordingDevice : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &engine; }
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
        case PdmHeight:
            return 1000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 600;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 1000;
        }
    }
    mutable RecordingEngine engine;
};

// The segments a path strokes, as start and end points.
std::vector<std::pair<QPointF, QPointF>> Segments(const QPainterPath& path)
{
    std::vector<std::pair<QPointF, QPointF>> out;
    for (int i = 1; i < path.elementCount(); ++i)
        if (path.elementAt(i).isLineTo())
            out.emplace_back(QPointF(path.elementAt(i - 1)), QPointF(path.elementAt(i)));
    return out;
}

} // namespace

// On a printer or PDF file every call is a path of its own. Strokes of one pen whose union is
// the joined stroke (hairlines, round ends and joins) are drawn as one path holding the same
// segments, before anything else is drawn; pens whose joints would look different are not.
TEST(DeviceContext, VectorDevicesGetStrokesOfOnePenAsOnePath)
{
    struct Case {
        const char* name;
        DcPen pen;
        bool joined;
    } cases[] = {
        {"hairline", DcPen::Create(PS_SOLID, 0, RGB(255, 0, 0)), true},
        {"wide round", DcPen::Create(PS_SOLID, 8, RGB(255, 0, 0)), true},
        {"wide flat ends", DcPen::CreateExt(PS_GEOMETRIC | PS_ENDCAP_FLAT, 8, RGB(255, 0, 0)), false},
        {"dashed", DcPen::Create(PS_DASH, 1, RGB(255, 0, 0)), false},
    };
    const std::vector<std::pair<QPointF, QPointF>> drawn = {
        {{10, 10}, {50, 10}}, {{50, 10}, {50, 60}}, {{50, 60}, {90, 90}}, {{200, 200}, {300, 220}}};
    for (const Case& c : cases) {
        RecordingDevice device;
        {
            CDeviceContext dc(device);
            dc.SelectPen(c.pen);
            dc.MoveTo(10, 10);
            dc.LineTo(50, 10);
            const POINT on[3] = {{50, 10}, {50, 60}, {90, 90}};
            dc.Polyline(on, 3);
            const POINT apart[2] = {{200, 200}, {300, 220}};
            dc.Polyline(apart, 2);
            // A second pen's strokes follow the first's, and a fill lies over both.
            dc.SelectPen(DcPen::Create(PS_SOLID, 0, RGB(0, 0, 255)));
            dc.MoveTo(0, 500);
            dc.LineTo(100, 500);
            const POINT box[4] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};
            dc.Polygon(box, 4);
            // Left in the context when it ends, a stroke is still drawn.
            dc.MoveTo(0, 600);
            dc.LineTo(100, 600);
        }
        const auto& calls = device.engine.calls;
        std::vector<std::pair<QPointF, QPointF>> red;
        std::size_t at = 0;
        while (at < calls.size() && calls[at].color == qRgb(255, 0, 0)) {
            EXPECT_EQ(calls[at].kind, 'S') << c.name;
            for (const auto& s : Segments(calls[at].path))
                red.push_back(s);
            ++at;
        }
        EXPECT_EQ(red, drawn) << c.name;
        EXPECT_EQ(at == 1, c.joined) << c.name << ": " << at << " red paths";
        ASSERT_EQ(calls.size(), at + 3) << c.name;
        EXPECT_EQ(calls[at].kind, 'S');
        EXPECT_EQ(calls[at].color, qRgb(0, 0, 255));
        EXPECT_EQ(calls[at + 1].kind, 'F');
        EXPECT_EQ(Segments(calls[at + 2].path),
                  (std::vector<std::pair<QPointF, QPointF>>{{{0, 600}, {100, 600}}}));
    }
}

// Lines under a painter moved by whole pixels (a page centred on the paper) take the direct
// pixel writers and land where the painter would put them, clipped where the clip was set.
TEST(DeviceContext, LinesUnderAMovedPainterLandMovedAndClipped)
{
    const QPoint move(7, 4);
    for (int width : {0, 5}) {
        for (bool clipAfterMove : {false, true}) {
            // The lines, their points shifted by `shift`, under a painter moved by `painterMove`.
            const auto draw = [&](QPoint painterMove, QPoint shift, const RECT& clip) {
                QImage image = WhiteImage(100, 80);
                CDeviceContext dc(image);
                if (!clipAfterMove)
                    dc.SetClipRect(&clip);
                dc.Painter().translate(painterMove);
                if (clipAfterMove)
                    dc.SetClipRect(&clip);
                dc.SelectPen(DcPen::Create(PS_SOLID, width, RGB(0, 0, 255)));
                POINT line[3] = {{0, 0}, {60, 30}, {5, 45}};
                for (POINT& p : line)
                    p = {p.x + shift.x(), p.y + shift.y()};
                dc.Polyline(line, 3);
                dc.MoveTo(2 + shift.x(), 20 + shift.y());
                dc.LineTo(90 + shift.x(), 20 + shift.y());
                return image;
            };
            const QImage moved = draw(move, {}, RECT{10, 10, 70, 50});
            // The reference: the points and (where it was set after the move) the clip moved by
            // hand, under a painter that does not move.
            const QImage expected =
                draw({}, move, clipAfterMove ? RECT{17, 14, 77, 54} : RECT{10, 10, 70, 50});
            EXPECT_EQ(moved, expected) << "width " << width << " clip after move " << clipAfterMove;
            EXPECT_GT(InkCount(moved), width > 1 ? 400 : 100);
            // Nothing outside the clip.
            const QRect kept = clipAfterMove ? QRect(17, 14, 60, 40) : QRect(10, 10, 60, 40);
            for (int y = 0; y < 80; ++y)
                for (int x = 0; x < 100; ++x)
                    if (!kept.contains(x, y))
                        ASSERT_EQ(Pixel(moved, x, y), 0xFFFFFFu) << x << "," << y;
        }
    }
}

// Short one-pixel lines are drawn from a table: every line of up to nine pixels each way, from
// points inside the picture, on its edges and beyond them, under a painter moved or not, gives
// the pixels of Bresenham's walk (a segment leaves its end out and a segment of no length draws
// nothing; SegmentOrDot draws the start of one).
TEST(DeviceContext, ShortLinesGiveTheWalksPixels)
{
    const QRgb ink = qRgb(0x35, 0xC4, 0x5A);
    const QRect area(0, 0, 24, 20);
    for (const QPoint move : {QPoint(0, 0), QPoint(3, -2)}) {
        for (const POINT from : {POINT{12, 10}, POINT{0, 0}, POINT{23, 19}, POINT{3, 17}, POINT{-2, 5}}) {
            for (int dy = -9; dy <= 9; ++dy) {
                for (int dx = -9; dx <= 9; ++dx) {
                    const POINT to{from.x + dx, from.y + dy};
                    for (const bool dot : {false, true}) {
                        QImage drawn = WhiteImage(area.width(), area.height());
                        {
                            CDeviceContext dc(drawn);
                            dc.Painter().translate(move);
                            dc.SelectPen(DcPen::Create(PS_SOLID, 1, RGB(0x35, 0xC4, 0x5A)));
                            CPixelLines lines;
                            ASSERT_TRUE(dc.TakePixelLines(lines));
                            if (dot)
                                lines.SegmentOrDot(from, to);
                            else
                                lines.Segment(from, to);
                        }
                        QImage expected = WhiteImage(area.width(), area.height());
                        const QPoint a = QPoint(from.x, from.y) + move, b = QPoint(to.x, to.y) + move;
                        pixel::Bresenham(a.x(), a.y(), b.x(), b.y(), area,
                                         [&](int x, int y) { expected.setPixel(x, y, ink); });
                        if (dot && a == b && area.contains(a))
                            expected.setPixel(a, ink);
                        ASSERT_EQ(drawn, expected) << "from " << a.x() << "," << a.y() << " to " << b.x()
                                                   << "," << b.y() << (dot ? " or dot" : "");
                    }
                }
            }
        }
    }
}

// A thin polyline is drawn by the pixel writer in one go; it must put down exactly the pixels of
// its segments drawn one at a time (each leaving out its last point, so a joint is drawn once, by
// the segment it starts), under every raster operation, also where segments leave the picture.
TEST(DeviceContext, ThinPolylineGivesThePixelsOfItsSegments)
{
    const std::vector<POINT> zigzag = {{2, 2},  {30, 5},   {4, 20},  {37, 37},
                                       {37, 3}, {-20, 10}, {15, 60}, {20, 21}};
    const std::vector<POINT> spike = {{5, 5}, {5, 5}, {25, 5}, {25, 30}, {5, 5}};
    for (const auto& points : {zigzag, spike}) {
        for (int rop2 : {R2_COPYPEN, R2_XORPEN, R2_MASKPEN, R2_NOT}) {
            const auto draw = [&](bool whole) {
                QImage image(40, 40, QImage::Format_RGB32);
                image.fill(QColor(0x80, 0x90, 0xA0));
                CDeviceContext dc(image);
                dc.SelectPen(DcPen::Create(PS_SOLID, 1, RGB(0x35, 0xC4, 0x5A)));
                dc.SetROP2(rop2);
                if (whole) {
                    dc.Polyline(points.data(), static_cast<int>(points.size()));
                } else {
                    for (std::size_t i = 1; i < points.size(); ++i) {
                        dc.MoveTo(points[i - 1].x, points[i - 1].y);
                        dc.LineTo(points[i].x, points[i].y);
                    }
                }
                return image;
            };
            const QImage whole = draw(true);
            EXPECT_EQ(whole, draw(false)) << "rop2 " << rop2 << ", " << points.size() << " points";
            int changed = 0;
            for (int y = 0; y < whole.height(); ++y)
                for (int x = 0; x < whole.width(); ++x)
                    changed += Pixel(whole, x, y) != 0x8090A0u;
            EXPECT_GT(changed, 40) << "rop2 " << rop2;
        }
    }
}
