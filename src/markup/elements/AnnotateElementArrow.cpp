/*
 * Draws, exports and stores a polyline that carries a head at its first point. The base class
 * holds and maps the points; Draw and Export pass the mapped points on to DrawShaftAndHead and
 * ExportShaftAndHead, which both take the head from HeadGeometry. Those two are static and use no
 * element state, so the arrow label can share them for its leader. The stream and the packed
 * record both keep style, size and points in that order, so a change to one writer needs the same
 * change in its reader.
 */
#include "markup/elements/AnnotateElementArrow.h"

#include "markup/MarkupDefaults.h"
#include "platform/DeviceContext.h"

#include <QPainter>
#include <cmath>

using namespace qx::markup;

namespace {

// The 4-byte style and the 8-byte size fill the 12 bytes of kHeadSize, so the point count starts
// at kCommonSize + 12. The record constructor and Pack both depend on this layout.
constexpr std::size_t kHeadStyleOffset = MARKUPELEMENTRECORD::kCommonSize;
constexpr std::size_t kHeadSizeOffset = kHeadStyleOffset + 4;
constexpr std::size_t kCountOffset = kHeadStyleOffset + CAnnotateElementArrow::kHeadSize;

} // namespace

CAnnotateElementArrow::CAnnotateElementArrow(int count, const DPOINT* points, int headStyle, double headSize)
    : CAnnotateElementPoints(kArrow, 0, nullptr)
{
    SetPoints(count, points, headStyle, headSize);
}

// The base looks for the point list at kCountOffset, behind the head. A null record, or one that
// ends before the count, leaves the head fields as the base constructor set them.
CAnnotateElementArrow::CAnnotateElementArrow(const MARKUPELEMENTRECORD* record)
    : CAnnotateElementPoints(kArrow, record, kCountOffset)
{
    if (!record || record->bytes.size() < kCountOffset)
        return;
    CMarkupReader r(record->bytes);
    r.Seek(kHeadStyleOffset);
    m_nArrowStyle = r.ReadI32();
    m_dArrowSize = r.ReadDouble();
}

CAnnotateElementArrow::CAnnotateElementArrow(const CAnnotateElementArrow* source)
    : CAnnotateElementPoints(kArrow, 0, nullptr)
{
    if (!source)
        return;
    TakeAttributes(*source);
    SetPoints(source->GetPointCount(), source->m_points.data(), source->m_nArrowStyle, source->m_dArrowSize);
}

// Hides the base's two-argument overload, hence the qualified call below.
void CAnnotateElementArrow::SetPoints(int count, const DPOINT* points, int headStyle, double headSize)
{
    m_dArrowSize = headSize;
    CAnnotateElementPoints::SetPoints(count, points);
    m_nArrowStyle = headStyle;
}

// The angle runs from the tip towards the next point, so the barbs lie back along the shaft. With
// p0 (0,0), p1 (100,0), length 10 and inset 9 the barbs are near (9.81, 1.95) and (9.81, -1.95)
// and the shaft starts at (9, 0). Coinciding points give angle 0, a head along the x axis.
CAnnotateElementArrow::Head CAnnotateElementArrow::HeadGeometry(const DPOINT& p0, const DPOINT& p1,
                                                                double length, double inset)
{
    constexpr double kHalfHead = 0.19634954084936207; // pi/16: a head of 22.5 degrees
    const double a = std::atan2(p1.y - p0.y, p1.x - p0.x);
    return {{p0.x + length * std::cos(a + kHalfHead), p0.y + length * std::sin(a + kHalfHead)},
            {p0.x + length * std::cos(a - kHalfHead), p0.y + length * std::sin(a - kHalfHead)},
            {p0.x + inset * std::cos(a), p0.y + inset * std::sin(a)}};
}

int CAnnotateElementArrow::Draw(MARKUPDRAWCONTEXT* c)
{
    // A local copy in device units: DrawShaftAndHead may move its first point, and m_points must
    // not change.
    DevicePoints d;
    if (!c || !MapToDevice(*c, m_dX, m_dY, m_points, &d))
        return 0;
    return DrawShaftAndHead(*c, d.points, m_nArrowStyle, m_dArrowSize, m_nLineWidth, m_crColor);
}

// Returns 1 for an empty shaft, which leaves nothing to draw, and 0 when the context has neither
// graphics nor dc. The caller's shaft is modified when the head is closed or filled.
int CAnnotateElementArrow::DrawShaftAndHead(const MARKUPDRAWCONTEXT& cx, std::vector<POINT>& shaft, int style,
                                            double size, int lineWidth, COLORREF color)
{
    const MARKUPDRAWCONTEXT* c = &cx;
    const int n = static_cast<int>(shaft.size());
    if (n == 0)
        return 1;
    const POINT tip = shaft[0];
    // The head needs a second point for its direction; an unknown style draws the shaft alone.
    const bool headed = n >= 2 && style >= kOpenHead && style <= kFilledHead;
    POINT head[4];
    if (headed) {
        // Size and line width scale with the zoom. Size 10, line width 4 and zoom 2 give a length
        // of 20 and an inset of 20 - 4 = 16, which is still inside the head, whose base crosses
        // the shaft about 19.6 from the tip.
        const double length = size * c->zoom;
        const DPOINT p0{double(tip.x), double(tip.y)};
        const Head h = HeadGeometry(p0, DPOINT{double(shaft[1].x), double(shaft[1].y)}, length,
                                    length - lineWidth * c->zoom / 2.0);
        head[0] = DeviceIntPoint(h.barb1);
        head[1] = tip;
        head[2] = DeviceIntPoint(h.barb2);
        // Repeats the first barb so that a four-point polyline closes the triangle.
        head[3] = head[0];
        // A closed or filled head covers the shaft's end, whose round cap would poke through.
        if (style != kOpenHead)
            shaft[0] = DeviceIntPoint(h.shaftStart);
    }

    // When a context has both targets, graphics wins and dc is not touched.
    if (c->graphics) {
        QPainter& painter = c->graphics->Painter();
        painter.save();
        QPen pen(LineColorOf(*c, color));
        // Rounded up, so a width of 3 at zoom 0.5 becomes 2 and a thin line does not fade when
        // zoomed out. A width of 0 stays 0, which Qt draws as a one-pixel cosmetic pen.
        pen.setWidthF(static_cast<float>(std::ceil(lineWidth * c->zoom)));
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        std::vector<QPoint> q;
        for (const POINT& p : shaft)
            q.emplace_back(p.x, p.y);
        painter.drawPolyline(q.data(), n);
        if (headed) {
            const QPoint qh[3] = {{head[0].x, head[0].y}, {head[1].x, head[1].y}, {head[2].x, head[2].y}};
            if (style == kOpenHead) {
                painter.drawPolyline(qh, 3);
            } else {
                // The fill is laid down without a pen, then the shared drawPolygon below adds the
                // outline. The brush must be cleared again first, or that call would fill a second
                // time.
                if (style == kFilledHead) {
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(LineColorOf(*c, color));
                    painter.drawPolygon(qh, 3, Qt::OddEvenFill);
                    painter.setPen(pen);
                    painter.setBrush(Qt::NoBrush);
                }
                painter.drawPolygon(qh, 3);
            }
        }
        painter.restore();
        return 1;
    }
    if (!c->dc)
        return 0;
    // Lines here use the pen already selected in the dc; the colour argument only reaches the
    // brush of a filled head.
    c->dc->Polyline(shaft.data(), n);
    if (headed) {
        if (style == kOpenHead) {
            c->dc->Polyline(head, 3);
        } else if (style == kClosedHead) {
            c->dc->Polyline(head, 4);
        } else {
            // The previous brush goes back in, so the caller's dc keeps its selection.
            const qx::DcBrush old = c->dc->SelectBrush(qx::DcBrush::Solid(color));
            c->dc->Polygon(head, 3);
            c->dc->SelectBrush(old);
        }
    }
    return 1;
}

int CAnnotateElementArrow::Export(CExport* exporter, double scale, double xOffset, double yOffset,
                                  double rotation, int pageWidth, int pageHeight, BOOL mirrorX,
                                  BOOL mirrorY) const
{
    const PageMapping m{scale, xOffset, yOffset, rotation, pageWidth, pageHeight, mirrorX, mirrorY};
    std::vector<DPOINT> points;
    if (!MapForExport(exporter, m, &points))
        return 0;
    // The points are already in page units, so the head size has to be scaled to match them.
    ExportShaftAndHead(exporter, points, m_nArrowStyle, m_dArrowSize * scale);
    return 1;
}

// Unlike drawing, the shaft keeps its full length up to the tip, so the inset passed is 0 and
// shaftStart is not used. The exporter must not be null.
void CAnnotateElementArrow::ExportShaftAndHead(CExport* exporter, const std::vector<DPOINT>& points,
                                               int style, double length)
{
    const int n = static_cast<int>(points.size());
    if (n == 0)
        return;
    exporter->Polyline(points.data(), n);
    if (n < 2 || style < kOpenHead || style > kFilledHead)
        return;
    const Head h = HeadGeometry(points[0], points[1], length, 0.0);
    const DPOINT head[4] = {h.barb1, points[0], h.barb2, h.barb1};
    if (style == kOpenHead)
        exporter->Polyline(head, 3);
    else if (style == kClosedHead)
        exporter->Polyline(head, 4);
    else
        exporter->Polygon(head, 3);
}

HRESULT CAnnotateElementArrow::Save(CMarkupWriter& file, int version)
{
    SaveCommon(file, version);
    file.WriteI32(m_nArrowStyle);
    file.WriteDouble(m_dArrowSize);
    SavePointList(file);
    return S_OK;
}

// The read order is fixed: common part, style, size from version 9 on, then points. On failure the
// element may already be partly overwritten.
HRESULT CAnnotateElementArrow::Load(CMarkupReader& file, int version)
{
    LoadCommon(file, version);
    m_nArrowStyle = file.ReadI32();
    // Files before version 9 kept no head size: such arrows take today's default.
    m_dArrowSize = version >= 9 ? file.ReadDouble() : theMarkupDefaults.ArrowSizeD;
    const HRESULT hr = LoadPointList(file);
    // An error from the point list is passed on as it is; otherwise the reader's state reveals a
    // read that failed earlier, such as in the head fields.
    return FAILED(hr) ? hr : (file.Failed() ? E_FAIL : S_OK);
}

int CAnnotateElementArrow::GetInfoText(QString* text, BOOL, double, const char16_t*)
{
    if (text)
        GetInfoHeader(text);
    return 0;
}

HRESULT CAnnotateElementArrow::Pack(MarkupRecordPtr* record) const
{
    if (!record)
        return E_POINTER;
    MarkupRecordPtr packed;
    // Asks for kHeadSize extra bytes ahead of the point list; the writer below fills them with
    // style and size. The caller's record is replaced only after everything has succeeded.
    const HRESULT hr = PackPointList(&packed, kHeadSize);
    if (FAILED(hr))
        return hr;
    CMarkupWriter w(packed->bytes, kHeadStyleOffset);
    w.WriteI32(m_nArrowStyle);
    w.WriteDouble(m_dArrowSize);
    *record = std::move(packed);
    return S_OK;
}
