// How the geometric kinds draw, export and hit-test: outlines, fill styles and hatches, the
// arrow head, the cloud's arcs and the erasers.
#include "markup/elements/AnnotateElementArrow.h"
#include "markup/elements/AnnotateElementEllipse.h"
#include "markup/elements/AnnotateElementEraser.h"
#include "markup/elements/AnnotateElementLine.h"
#include "markup/elements/AnnotateElementPolygon.h"
#include "markup/elements/AnnotateElementPolygonEraser.h"
#include "markup/elements/AnnotateElementPolyline.h"
#include "markup/elements/AnnotateElementRectangle.h"
#include "markup/elements/AnnotateElementRectangleEraser.h"
#include "markup/elements/AnnotateElementRevisionCloud.h"
#include "platform/DeviceContext.h"
#include "support/RecordingExport.h"
#include "RecordedCalls.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kPage = 2000;

// Exports at scale 1 without offsets or turns unless told.
std::vector<std::string> Exported(const CAnnotateElement& e, double rotation = 0.0, double scale = 1.0)
{
    CRecordingExport out;
    e.Export(&out, scale, 0, 0, rotation, kPage, kPage, FALSE, FALSE);
    return out.Calls();
}

QImage Page(QRgb fill)
{
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

MARKUPDRAWCONTEXT Context(qx::CDeviceContext* dc, int xOffset = 0, int yOffset = 0)
{
    MARKUPDRAWCONTEXT c;
    c.dc = dc;
    c.zoom = 1.0;
    c.xOffset = xOffset;
    c.yOffset = yOffset;
    c.pageWidth = 200;
    c.pageHeight = 200;
    return c;
}

const DPOINT kTriangle[] = {{100, 100}, {500, 100}, {300, 500}, {100, 100}};

} // namespace

TEST(ElementShapes, EllipseIsSixtyPointsClosedOnTheFirst)
{
    CAnnotateElementEllipse ellipse(0, 0, 400, 200);
    ellipse.SetFillStyle(0);
    const auto calls = Exported(ellipse);
    ASSERT_EQ(calls.size(), 1u);
    const auto points = PointsOfCall(calls[0]);
    ASSERT_EQ(points.size(), 60u);
    EXPECT_EQ(points[59], points[0]);
    EXPECT_EQ(points[0], (DPOINT{400, 100}));
    // 59 vertices 6 degrees apart: the closing edge spans twice the others.
    const double edge = std::hypot(points[1].x - points[0].x, points[1].y - points[0].y);
    const double closing = std::hypot(points[59].x - points[58].x, points[59].y - points[58].y);
    EXPECT_NEAR(closing / edge, 2.0, 0.05);
}

TEST(ElementShapes, TurnedViewKeepsTheRectangleAxisParallel)
{
    CAnnotateElementRectangle rect(300, 200, 900, 600);
    rect.SetFillStyle(0);
    const auto calls = Exported(rect, 45.0);
    ASSERT_EQ(calls.size(), 1u);
    const auto p = PointsOfCall(calls[0]);
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[0].x, p[1].x);
    EXPECT_EQ(p[1].y, p[2].y);
    EXPECT_EQ(p[2].x, p[3].x);
    EXPECT_EQ(p[3].y, p[0].y);
    EXPECT_EQ(p[4], p[0]);
    // The ellipse, in contrast, turns point by point.
    CAnnotateElementEllipse ellipse(300, 200, 900, 600);
    ellipse.SetFillStyle(0);
    const auto turned = PointsOfCall(Exported(ellipse, 45.0)[0]);
    const auto straight = PointsOfCall(Exported(ellipse, 0.0)[0]);
    EXPECT_GT(std::fabs((turned[15].y - turned[0].y) - (straight[15].y - straight[0].y)), 10.0);
}

TEST(ElementShapes, FillStylesExportOutlineFillAndHatches)
{
    CAnnotateElementRectangle rect(0, 0, 1000, 500);
    rect.SetHatchSpacing(40.0);
    rect.SetFillStyle(0);
    const std::string outline = Exported(rect)[0];
    const auto ring = PointsOfCall(outline);
    ASSERT_EQ(Op(outline), "Polyline");

    rect.SetColor(RGB(255, 0, 0));
    rect.SetFillColor(RGB(255, 0, 0));
    rect.SetFillStyle(1);
    auto calls = Exported(rect);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(Op(calls[0]), "Polygon");

    rect.SetFillColor(RGB(0, 0, 255));
    calls = Exported(rect);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0], "SetColor 0 0 255");
    EXPECT_EQ(Op(calls[1]), "Polygon");
    EXPECT_EQ(calls[2], "SetColor 255 0 0");
    EXPECT_EQ(calls[3], outline);

    struct HatchCase {
        int style;
        double angle1, angle2;
        bool second;
    };
    const HatchCase cases[] = {
        {2, 0.0, 0.0, false},
        {3, -1.5707963267948966, 0.0, false},
        {4, 0.0, -1.5707963267948966, true},
        {5, -0.7853981633974483, 0.0, false},
        {6, -0.7853981633974483, 2.356194490192345, true},
    };
    for (const HatchCase& h : cases) {
        SCOPED_TRACE(h.style);
        rect.SetFillStyle(h.style);
        const double scale = 0.5;
        CRecordingExport expected;
        const auto scaledRing = PointsOfCall(Exported(rect, 0.0, scale)[0]);
        expected.Polyline(scaledRing.data(), 5);
        expected.HatchFillPolygon(scaledRing.data(), 5, h.angle1, 40.0 * scale, h.angle2,
                                  h.second ? 40.0 * scale : 0.0);
        calls = Exported(rect, 0.0, scale);
        EXPECT_GT(calls.size(), 5u);
        EXPECT_EQ(calls, expected.Calls());
    }
    rect.SetFillStyle(7);
    EXPECT_TRUE(Exported(rect).empty());

    // A shape from a broken file asking for billions of hatch lines keeps only its outline.
    CAnnotateElementRectangle huge(0, 0, 1e12, 1e12);
    huge.SetFillStyle(6);
    huge.SetHatchSpacing(1e-9);
    calls = Exported(huge);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(Op(calls[0]), "Polyline");
}

TEST(ElementShapes, FilledPolygonIsHitInsideOnlyAndAnOutlineNearItsEdges)
{
    CAnnotateElementPolygon polygon(4, kTriangle);
    polygon.SetLineWidth(40);
    struct HitCase {
        double x, y;
        int tolerance;
        bool filled;
        bool outline;
    };
    const HitCase cases[] = {
        {300, 250, 0, true, false},   // inside, far from the edges
        {300, 250, 1000, true, true}, // a huge tolerance reaches the edges, not the fill
        {300, 95, 0, false, true},    // within half the line width below the base
        {300, 75, 0, false, false},   // beyond it
        {300, 75, 30, false, true},   // unless the tolerance is larger
        {90, 480, 1000, false, true}, // outside the box, near with a huge tolerance
        {110, 480, 50, false, false}, // inside the box, outside the triangle
        {499, 101, 0, true, true},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " t" + std::to_string(c.tolerance));
        polygon.SetFillStyle(3);
        EXPECT_EQ(bool(polygon.HitTest(c.x, c.y, c.tolerance)), c.filled);
        polygon.SetFillStyle(0);
        EXPECT_EQ(bool(polygon.HitTest(c.x, c.y, c.tolerance)), c.outline);
    }
    // A polyline is an outline; a single point is never hit.
    CAnnotateElementPolyline polyline(4, kTriangle);
    EXPECT_TRUE(polyline.HitTest(300, 105, 10));
    EXPECT_FALSE(polyline.HitTest(300, 250, 10));
    CAnnotateElementPolyline dot(1, kTriangle);
    EXPECT_FALSE(dot.HitTest(100, 100, 10));
}

TEST(ElementShapes, DrawingAddsTheOffsetsAndFillsWithTheSelectedBrush)
{
    QImage image = Page(qRgb(255, 255, 255));
    qx::CDeviceContext dc(image);
    dc.SelectPen(qx::DcPen::Create(qx::PS_SOLID, 1, RGB(0, 0, 255)));
    dc.SelectBrush(qx::DcBrush::Solid(RGB(255, 0, 0)));
    CAnnotateElementRectangle rect(10, 150, 50, 190); // device 10..50 x 10..50 on a 200 page
    rect.SetFillStyle(1);
    MARKUPDRAWCONTEXT c = Context(&dc, 100, 60);
    EXPECT_EQ(rect.Draw(&c), 1);
    EXPECT_EQ(image.pixel(130, 90), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(30, 30), qRgb(255, 255, 255));

    // The anti-aliased path builds its own tools from the handed colours.
    QImage smooth = Page(qRgb(255, 255, 255));
    qx::CDeviceContext aa(smooth);
    aa.SetAntialiasing(true);
    const std::uint32_t line = 0xFF0000FF;
    const std::uint32_t fill = 0xFF00FF00;
    MARKUPDRAWCONTEXT g = Context(nullptr, 100, 60);
    g.graphics = &aa;
    g.argbPenColor = &line;
    g.argbFillColor = &fill;
    EXPECT_EQ(rect.Draw(&g), 1);
    EXPECT_EQ(smooth.pixel(130, 90), qRgb(0, 255, 0));
    EXPECT_EQ(smooth.pixel(30, 30), qRgb(255, 255, 255));

    // Hatches: lines across the inside, neither empty nor solid, on both paths.
    rect.SetHatchSpacing(8.0);
    for (int style : {2, 3}) {
        for (bool antialiased : {false, true}) {
            SCOPED_TRACE(std::to_string(style) + (antialiased ? " smooth" : " plain"));
            QImage hatched = Page(qRgb(255, 255, 255));
            qx::CDeviceContext hdc(hatched);
            hdc.SetAntialiasing(antialiased);
            hdc.SelectPen(qx::DcPen::Create(qx::PS_SOLID, 1, RGB(0, 0, 255)));
            MARKUPDRAWCONTEXT h = Context(antialiased ? nullptr : &hdc);
            if (antialiased) {
                h.graphics = &hdc;
                h.argbPenColor = &line;
            }
            rect.SetFillStyle(style);
            EXPECT_EQ(rect.Draw(&h), 1);
            int ink = 0;
            for (int k = 14; k <= 46; ++k) {
                // Across the lines: down a column for horizontal ones, along a row for vertical.
                const QRgb px = style == 2 ? hatched.pixel(30, k) : hatched.pixel(k, 30);
                ink += px != qRgb(255, 255, 255);
            }
            EXPECT_GT(ink, 0);
            EXPECT_LT(ink, 33);
        }
    }
}

TEST(ElementShapes, ArrowHeadFollowsTheMappedShaft)
{
    const DPOINT shaft[] = {{0, 0}, {1016, 0}};
    // Barbs 200 long at 11.25 degrees; a closed head pulls the drawn shaft 180 into it.
    const auto h = CAnnotateElementArrow::HeadGeometry({0, 0}, {1016, 0}, 200.0, 200.0 - 40 / 2.0);
    EXPECT_NEAR(std::hypot(h.barb1.x, h.barb1.y), 200.0, 1e-9);
    EXPECT_NEAR(std::atan2(h.barb1.y, h.barb1.x) * 180 / M_PI, 11.25, 1e-9);
    EXPECT_NEAR(std::atan2(h.barb2.y, h.barb2.x) * 180 / M_PI, -11.25, 1e-9);
    EXPECT_EQ(h.shaftStart, (DPOINT{180, 0}));

    CAnnotateElementArrow arrow(2, shaft, CAnnotateElementArrow::kFilledHead, 200.0);
    arrow.SetLineWidth(40);
    auto calls = Exported(arrow);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "Polyline 2: 0.00,0.00 1016.00,0.00"); // the exported shaft starts at the tip
    ASSERT_EQ(Op(calls[1]), "Polygon");
    const auto head = PointsOfCall(calls[1]);
    ASSERT_EQ(head.size(), 3u);
    EXPECT_EQ(head[1], (DPOINT{0, 0}));
    EXPECT_NEAR(head[0].x, 196.16, 0.01);
    EXPECT_NEAR(head[0].y, 39.02, 0.01);
    EXPECT_NEAR(head[2].y, -39.02, 0.01);

    arrow.SetPoints(2, shaft, CAnnotateElementArrow::kClosedHead, 200.0);
    calls = Exported(arrow);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(PointsOfCall(calls[1]).size(), 4u);
    arrow.SetPoints(2, shaft, 3, 200.0);
    EXPECT_EQ(Exported(arrow).size(), 1u);

    // Drawn at zoom 1: an open head reaches the barb ends; a kind 3 head draws the shaft only.
    for (int kind : {0, 3}) {
        QImage image = Page(qRgb(255, 255, 255));
        qx::CDeviceContext dc(image);
        dc.SelectPen(qx::DcPen::Create(qx::PS_SOLID, 1, RGB(0, 0, 0)));
        const DPOINT across[] = {{10, 100}, {190, 100}};
        CAnnotateElementArrow a(2, across, kind, 100.0);
        MARKUPDRAWCONTEXT c = Context(&dc);
        EXPECT_EQ(a.Draw(&c), 1);
        EXPECT_EQ(image.pixel(100, 100), qRgb(0, 0, 0));
        // The upper barb runs from the tip to (108, 80): through about (59, 90), y running down.
        bool ink = false;
        for (int y = 88; y <= 92; ++y)
            ink = ink || image.pixel(59, y) == qRgb(0, 0, 0);
        EXPECT_EQ(ink, kind == 0) << kind;
    }
}

TEST(ElementShapes, CloudArcsFollowTheRectangle)
{
    std::vector<DPOINT> points;
    CAnnotateElementRevisionCloud square(0, 0, 800, 800);
    ASSERT_EQ(square.GetCloudPoints(&points), 1);
    EXPECT_EQ(points.size(), 444u); // 4 corner arcs of 47 points, 8 half arcs of 32
    // The arcs meet where they started (arc points are whole units, so within one).
    EXPECT_NEAR(points.front().x, points.back().x, 1.0);
    EXPECT_NEAR(points.front().y, points.back().y, 1.0);
    CAnnotateElementRevisionCloud backwards(800, 800, 0, 0);
    std::vector<DPOINT> same;
    backwards.GetCloudPoints(&same);
    EXPECT_EQ(same, points);

    struct LayoutCase {
        double w, h;
        int nx, ny;
        double s;
    };
    for (const LayoutCase& c :
         {LayoutCase{800, 800, 8, 8, 100}, LayoutCase{1000, 300, 20, 6, 50}, LayoutCase{1010, 300, 20, 6, 50},
          LayoutCase{1060, 300, 22, 6, 1060.0 / 22}}) {
        CAnnotateElementRevisionCloud::Layout l;
        ASSERT_TRUE(CAnnotateElementRevisionCloud::CloudLayout(c.w, c.h, &l));
        EXPECT_EQ(l.nx, c.nx) << c.w;
        EXPECT_EQ(l.ny, c.ny) << c.w;
        EXPECT_DOUBLE_EQ(l.s, c.s) << c.w;
    }
    // Flat, broken or absurdly thin rectangles give no outline instead of a division by zero
    // or a huge allocation.
    CAnnotateElementRevisionCloud::Layout l;
    EXPECT_FALSE(CAnnotateElementRevisionCloud::CloudLayout(0, 300, &l));
    EXPECT_FALSE(CAnnotateElementRevisionCloud::CloudLayout(NAN, 300, &l));
    EXPECT_FALSE(CAnnotateElementRevisionCloud::CloudLayout(1e-9, 1e9, &l));
    CAnnotateElementRevisionCloud flat(0, 0, 800, 0);
    EXPECT_EQ(flat.GetCloudPoints(&points), 0);
    EXPECT_EQ(flat.Export(nullptr, 1, 0, 0, 0, kPage, kPage, FALSE, FALSE), 0);

    square.SetFillStyle(1);
    square.SetColor(RGB(1, 2, 3));
    square.SetFillColor(RGB(1, 2, 3));
    const auto calls = Exported(square);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(PointsOfCall(calls[0]).size(), 444u);
}

TEST(ElementShapes, ErasersPaintTheBackgroundOpaquely)
{
    const DPOINT stroke[] = {{20, 100}, {180, 100}};
    const DPOINT area[] = {{20, 20}, {120, 20}, {70, 120}, {20, 20}};
    CAnnotateElementEraser eraser(2, stroke);
    eraser.SetLineWidth(10);
    CAnnotateElementRectangleEraser box(150, 150, 30, 130);
    CAnnotateElementPolygonEraser polygon(4, area);
    struct Probe {
        CAnnotateElement* element;
        int x, y; // device pixel inside what it covers
    };
    const Probe probes[] = {{&eraser, 100, 102}, {&box, 90, 60}, {&polygon, 70, 150}};
    for (const Probe& p : probes) {
        for (COLORREF background : {RGB(0, 0, 0), RGB(255, 255, 255)}) {
            SCOPED_TRACE(QString::fromUtf16(p.element->GetTypeName()).toStdString());
            QImage image = Page(qRgb(128, 128, 128));
            qx::CDeviceContext dc(image);
            dc.SetROP2(R2_MASKPEN); // what a transparent element would be drawn with
            p.element->SetTransparent(TRUE);
            MARKUPDRAWCONTEXT c = Context(&dc);
            EXPECT_EQ(p.element->Draw(&c), 0); // erasers paint only through DrawImage
            EXPECT_EQ(p.element->DrawImage(&dc, 1.0, 0, 0, 0.0, 200, 200, nullptr, FALSE, FALSE, background),
                      1);
            const QRgb want = background ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
            EXPECT_EQ(image.pixel(p.x, p.y), want);
            EXPECT_EQ(image.pixel(195, 5), qRgb(128, 128, 128));
            EXPECT_EQ(dc.GetROP2(), R2_MASKPEN);
        }
    }
    // Exported, the covering kinds are filled polygons (the container set the colour).
    const auto calls = Exported(box);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "Polygon 5: 150.00,150.00 150.00,130.00 30.00,130.00 30.00,150.00 150.00,150.00");
    EXPECT_EQ(Op(Exported(eraser)[0]), "Polyline");

    // The polygon eraser is hit inside only, whatever its fill and the tolerance.
    for (int fill : {0, 1, 3}) {
        polygon.SetFillStyle(fill);
        EXPECT_TRUE(polygon.HitTest(70, 50, 0));
        EXPECT_FALSE(polygon.HitTest(70, 18, 1000));
        EXPECT_FALSE(polygon.HitTest(25, 110, 1000));
    }
}
