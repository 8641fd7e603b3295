/*
 * Maps element points to device or page coordinates and renders them as closed shapes, open
 * polylines or background-coloured cover strokes. On the device, MapToDevice first fills a
 * DevicePoints, then DrawClosedShape or DrawOpenPolyline paints it, through the QPainter when the
 * context has graphics and otherwise through the plain dc. Export runs in parallel: MapToPage
 * yields doubles and ExportClosedShape sends them to the output device. FillStyleHatch and
 * HatchFits decide for both routes whether a shape is hatched. The remaining helpers scale and
 * format measurements and test whether a point lies near a polyline.
 */
#include "markup/elements/ElementDrawing.h"

#include "app/Settings.h"
#include "model/Hatch.h"
#include "model/RecordFormat.h"
#include "platform/DeviceContext.h"
#include "platform/Format.h"
#include "util/Geometry.h"

#include <QPainter>
#include <QPoint>
#include <algorithm>
#include <cmath>
#include <new>

namespace qx::markup {

// Pairs casts an array of DPOINT to a flat array of doubles. That holds only while the struct is
// exactly two doubles, so an added field must stop the build here.
static_assert(sizeof(DPOINT) == 2 * sizeof(double), "hatch functions read points as pairs of doubles");

namespace {

// n points are seen as 2n doubles, x before y. The pointer refers to the vector's own storage and
// goes stale when the vector is resized or destroyed.
const double* Pairs(const std::vector<DPOINT>& points)
{
    return reinterpret_cast<const double*>(points.data());
}

std::vector<QPoint> ToQPoints(const std::vector<POINT>& points)
{
    std::vector<QPoint> q;
    q.reserve(points.size());
    for (const POINT& p : points)
        q.emplace_back(p.x, p.y);
    return q;
}

// A null argb selects the fallback. The ARGB value keeps its alpha and may be translucent, while
// the colour built from a COLORREF is opaque.
QColor FromArgb(const std::uint32_t* argb, COLORREF fallback)
{
    if (argb)
        return QColor::fromRgba(*argb);
    return QColor(GetRValue(fallback), GetGValue(fallback), GetBValue(fallback));
}

// Hatch lines of one family across a shape: enough for the densest hatch of a whole sheet, yet a
// shape from a broken file (huge coordinates, a spacing near 0) cannot keep the drawing busy for
// minutes. Beyond it a hatch would paint the area solid anyway; the outline is still drawn.
constexpr double kMaxHatchLines = 100000.0;

// The points must not be empty, because the first one seeds the bounds; both callers return on an
// empty list before they get here.
bool HatchFits(std::span<const DPOINT> points, double spacing)
{
    double minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (const DPOINT& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Hatch lines are anchored to the origin, so they run from there across the shape; the
    // hatch functions draw spacings below one unit one unit apart.
    const double reach = std::max({std::fabs(minX), std::fabs(maxX), std::fabs(minY), std::fabs(maxY)});
    // A shape from (0,0) to (300,400) with spacing 10 has reach 400 and diagonal 500, so it counts
    // (800 + 500) / 10 = 130 lines. A spacing of 0.01 counts as 1, giving 1300, which also keeps a
    // spacing of 0 from dividing by zero.
    const double lines =
        (2.0 * reach + std::hypot(maxX - minX, maxY - minY)) / std::max(std::fabs(spacing), 1.0);
    return lines <= kMaxHatchLines;
}

} // namespace

int DeviceInt(double v)
{
    return qx::model::ClampToInt(v);
}

POINT DeviceIntPoint(const DPOINT& p)
{
    return {DeviceInt(p.x), DeviceInt(p.y)};
}

// The position x, y is added to each relative point before the mapping, so rotation and mirroring
// apply to the final model point. On success both lists have the length of relative and the same
// index means the same point.
bool MapToDevice(const MARKUPDRAWCONTEXT& c, double x, double y, std::span<const DPOINT> relative,
                 DevicePoints* out)
{
    try {
        out->exact.resize(relative.size());
        out->points.resize(relative.size());
    } catch (const std::bad_alloc&) {
        // The first resize may have succeeded before the second one threw. Clearing both keeps the
        // lists equal in length, and the draw functions treat an empty list as nothing to draw.
        out->exact.clear();
        out->points.clear();
        return false;
    }
    for (std::size_t i = 0; i < relative.size(); ++i) {
        out->exact[i] = ModelToDevice(c, x + relative[i].x, y + relative[i].y);
        out->points[i] = DeviceIntPoint(out->exact[i]);
    }
    return true;
}

// Page counterpart of MapToDevice. There is no truncated copy, since the exporter takes the points
// as doubles.
bool MapToPage(const PageMapping& m, double x, double y, std::span<const DPOINT> relative,
               std::vector<DPOINT>* out)
{
    try {
        out->resize(relative.size());
    } catch (const std::bad_alloc&) {
        out->clear();
        return false;
    }
    for (std::size_t i = 0; i < relative.size(); ++i)
        (*out)[i] = m(x + relative[i].x, y + relative[i].y);
    return true;
}

// The result is reset first, so a style that does not hatch leaves both spacings at 0. Styles 2, 3
// and 5 fill one family and leave spacing2 at 0; style 4 with spacing 8 gives lines at 0 and at
// -pi/2, each 8 apart, which makes a grid.
bool FillStyleHatch(int fillStyle, double spacing, HatchFamilies* f)
{
    constexpr double kDown = -1.5707963267948966;    // -pi/2
    constexpr double kFalling = -0.7853981633974483; // -pi/4
    constexpr double kRising = 2.356194490192345;    // 3pi/4
    *f = HatchFamilies{};
    switch (fillStyle) {
    case 2:
        *f = {0.0, spacing, 0.0, 0.0};
        return true;
    case 3:
        *f = {kDown, spacing, 0.0, 0.0};
        return true;
    case 4:
        *f = {0.0, spacing, kDown, spacing};
        return true;
    case 5:
        *f = {kFalling, spacing, 0.0, 0.0};
        return true;
    case 6:
        *f = {kFalling, spacing, kRising, spacing};
        return true;
    default:
        return false;
    }
}

QColor LineColorOf(const MARKUPDRAWCONTEXT& c, COLORREF fallback)
{
    return FromArgb(c.argbPenColor, fallback);
}

QColor FillColorOf(const MARKUPDRAWCONTEXT& c, COLORREF fallback)
{
    return FromArgb(c.argbFillColor, fallback);
}

QPen OutlinePen(const MARKUPDRAWCONTEXT& c, const CAnnotateElement& e)
{
    COLORREF color = 0;
    int lineWidth = 0;
    e.GetAttributes(&color, nullptr, nullptr, &lineWidth, nullptr, nullptr, nullptr, nullptr);
    QPen pen(LineColorOf(c, color));
    // Rounding up keeps thin lines visible when zoomed out: line width 3 at zoom 0.25 is 0.75 and
    // becomes 1. A line width of 0 stays 0, which Qt draws as a cosmetic one-pixel line.
    pen.setWidthF(static_cast<float>(std::ceil(lineWidth * c.zoom)));
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Returns 0 when there is neither a painter nor a dc to draw on. An empty list or an unknown fill
// style draws nothing but still returns 1. The dc route selects no pen or brush itself, so it
// draws with those the caller has selected.
int DrawClosedShape(const MARKUPDRAWCONTEXT& c, const CAnnotateElement& e, const DevicePoints& d,
                    int solidCount)
{
    COLORREF color = 0;
    COLORREF fillColor = 0;
    int fillStyle = 0;
    e.GetAttributes(&color, &fillColor, &fillStyle, nullptr, nullptr, nullptr, nullptr, nullptr);
    const int n = static_cast<int>(d.points.size());
    if (n == 0)
        return 1;
    HatchFamilies h;
    // The spacing grows with the zoom so the hatch keeps its proportion to the shape: 5 at zoom 2
    // becomes 10 device units.
    const bool hatchStyle = FillStyleHatch(fillStyle, e.GetHatchSpacing() * c.zoom, &h);
    if (fillStyle != 0 && fillStyle != 1 && !hatchStyle)
        return 1;
    // Testing spacing1 is enough, because a second family, where there is one, has the same
    // spacing. When the test fails the outline is still drawn.
    const bool hatched = hatchStyle && HatchFits(d.exact, h.spacing1);

    if (c.graphics) {
        QPainter& painter = c.graphics->Painter();
        painter.save();
        const std::vector<QPoint> q = ToQPoints(d.points);
        const QPen outline = OutlinePen(c, e);
        if (fillStyle == 1) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(FillColorOf(c, fillColor));
            painter.drawPolygon(q.data(), n, Qt::OddEvenFill);
            // The fill was drawn without a pen, so the outline needs a pass of its own; it is
            // skipped when it would have the fill's colour. The ARGB values decide when both are
            // given, otherwise the element's plain colours do.
            const bool sameColors =
                c.argbPenColor && c.argbFillColor ? *c.argbPenColor == *c.argbFillColor : color == fillColor;
            if (!sameColors) {
                painter.setPen(outline);
                painter.setBrush(Qt::NoBrush);
                painter.drawPolygon(q.data(), n);
            }
        } else {
            painter.setPen(outline);
            painter.setBrush(Qt::NoBrush);
            // A polyline does not close itself, so the outline is complete only because the last
            // point repeats the first.
            painter.drawPolyline(q.data(), n);
            if (hatched) {
                QPen hatchPen(LineColorOf(c, color));
                // Hatch lines stay 1 wide whatever the element's line width and the zoom.
                hatchPen.setWidthF(1.0);
                qx::model::HatchFillPolygonGdiPlus(painter, hatchPen, Pairs(d.exact), n, h.angle1, h.spacing1,
                                                   h.angle2, h.spacing2);
            }
        }
        painter.restore();
        return 1;
    }
    if (!c.dc)
        return 0;
    if (fillStyle == 1) {
        // Polygon closes the figure itself, so a rectangle of five points can pass 4 here and
        // leave out the repeated corner. The minimum keeps a solidCount larger than the list from
        // reading past its end.
        c.dc->Polygon(d.points.data(), std::min(solidCount, n));
        return 1;
    }
    c.dc->Polyline(d.points.data(), n);
    if (hatched)
        qx::model::HatchFillPolygon(*c.dc, Pairs(d.exact), n, h.angle1, h.spacing1, h.angle2, h.spacing2);
    return 1;
}

// Returns 0 without an exporter; an empty list or an unknown fill style exports nothing and
// returns 1. The points are already mapped to the page, so the hatch limit is measured in page
// units and the spacing has to be scaled to match them.
int ExportClosedShape(CExport* exporter, const CAnnotateElement& e, std::span<const DPOINT> points,
                      double scale)
{
    if (!exporter)
        return 0;
    COLORREF color = 0;
    COLORREF fillColor = 0;
    int fillStyle = 0;
    e.GetAttributes(&color, &fillColor, &fillStyle, nullptr, nullptr, nullptr, nullptr, nullptr);
    const int n = static_cast<int>(points.size());
    if (n == 0)
        return 1;
    HatchFamilies h;
    const bool hatchStyle = FillStyleHatch(fillStyle, e.GetHatchSpacing() * scale, &h);
    const bool hatched = hatchStyle && HatchFits(points, h.spacing1);
    if (fillStyle == 1) {
        if (fillColor == color) {
            exporter->Polygon(points.data(), n);
        } else {
            // The exporter has one current colour, so it is switched for the fill and set to the
            // line colour for the outline, which also leaves the line colour set afterwards. The
            // other branches set no colour and use the one the exporter already has.
            SetExportColor(exporter, fillColor);
            exporter->Polygon(points.data(), n);
            SetExportColor(exporter, color);
            exporter->Polyline(points.data(), n);
        }
    } else if (fillStyle == 0 || hatchStyle) {
        exporter->Polyline(points.data(), n);
        if (hatched)
            exporter->HatchFillPolygon(points.data(), n, h.angle1, h.spacing1, h.angle2, h.spacing2);
    }
    return 1;
}

int DrawOpenPolyline(const MARKUPDRAWCONTEXT& c, const CAnnotateElement& e, const DevicePoints& d)
{
    const int n = static_cast<int>(d.points.size());
    if (n == 0)
        return 1;
    if (c.graphics) {
        QPainter& painter = c.graphics->Painter();
        painter.save();
        QPen pen = OutlinePen(c, e);
        // The line style is applied after the width and joins are set, so it works on the finished
        // outline pen. This happens on the painter route only; on the dc route the pen the caller
        // selected must carry the style.
        e.ApplyLineStyle(&pen);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const std::vector<QPoint> q = ToQPoints(d.points);
        painter.drawPolyline(q.data(), n);
        painter.restore();
        return 1;
    }
    if (!c.dc)
        return 0;
    c.dc->Polyline(d.points.data(), n);
    return 1;
}

void SetExportColor(CExport* exporter, COLORREF color)
{
    exporter->SetColor(static_cast<BYTE>(GetRValue(color)), static_cast<BYTE>(GetGValue(color)),
                       static_cast<BYTE>(GetBValue(color)));
}

// Sets the dc, the mapping values and the background. The graphics and ARGB fields are not touched
// here and stay as MARKUPDRAWCONTEXT's own initialisation leaves them.
MARKUPDRAWCONTEXT ImageContext(qx::CDeviceContext* dc, double zoom, int xOffset, int yOffset, double rotation,
                               int pageWidth, int pageHeight, BOOL mirrorX, BOOL mirrorY, COLORREF background)
{
    MARKUPDRAWCONTEXT c;
    c.dc = dc;
    c.zoom = zoom;
    c.xOffset = xOffset;
    c.yOffset = yOffset;
    c.rotation = rotation;
    c.pageWidth = pageWidth;
    c.pageHeight = pageHeight;
    c.mirrorX = mirrorX;
    c.mirrorY = mirrorY;
    c.background = background;
    return c;
}

void PaintOver(qx::CDeviceContext& dc, const std::vector<POINT>& points, COLORREF background, int penWidth,
               bool filled)
{
    if (points.empty())
        return;
    const int n = static_cast<int>(points.size());
    const qx::DcPen oldPen = dc.SelectPen(qx::DcPen::Create(qx::PS_SOLID, penWidth, background));
    // A raster operation left on the dc could blend the pen with the pixels below instead of
    // replacing them. The old mode is kept and put back at the end, as are the pen and brush, so
    // the caller's dc state survives.
    const int oldRop = dc.SetROP2(R2_COPYPEN);
    if (filled) {
        const qx::DcBrush oldBrush = dc.SelectBrush(qx::DcBrush::Solid(background));
        dc.Polygon(points.data(), n);
        dc.SelectBrush(oldBrush);
    } else {
        dc.Polyline(points.data(), n);
    }
    dc.SetROP2(oldRop);
    dc.SelectPen(oldPen);
}

QString InfoNumber(double value)
{
    return qx::CFormatQ("%2.4f", value);
}

QString InfoLabel(int number)
{
    return theSettings.GetTranslatedString(3, number);
}

// 1016 plotter units make one inch, so 1016 becomes 1.0, or 25.4 when metric. The factor is for
// lengths; an area needs it squared.
double InfoFactor(BOOL metric)
{
    return metric ? 25.4 / 1016.0 : 1.0 / 1016.0;
}

// A scale of 0 means that none is set; multiplying by it would turn the measure into 0. With
// metric and scale 2, 1016 units become 50.8.
double InfoScale(BOOL metric, double scale)
{
    return scale != 0.0 ? InfoFactor(metric) * scale : InfoFactor(metric);
}

QString LengthUnit(BOOL metric)
{
    return metric ? QStringLiteral("mm") : QStringLiteral("\"");
}

QString AreaUnit(BOOL metric)
{
    return metric ? QStringLiteral("mm\u00B2") : QStringLiteral("sq.in.");
}

// Tests the segment between each point and the one before it, so a list of fewer than two points
// never hits. A closed shape must repeat its first point for the closing side to count. A distance
// equal to the tolerance is a hit.
bool NearPolyline(std::span<const DPOINT> points, double x, double y, double tolerance)
{
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (qx::util::DistancePointToSegment(x, y, points[i - 1].x, points[i - 1].y, points[i].x,
                                             points[i].y) <= tolerance)
            return true;
    }
    return false;
}

} // namespace qx::markup
