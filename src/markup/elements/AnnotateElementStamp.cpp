/*
 * Keeps a stamp as two corners relative to an origin, plus rotation, colours, font and text, and
 * works out what is visible anew for each draw or export. MakeLayout turns that state into a
 * turned frame outline, a fitted text height and a text centre. Draw and Export map the outline to
 * the device or page and pass PlaceGlyphPoint as the callback that turns the glyphs to match. A
 * turned stamp takes its middle from the boundary, so a new rotation has to be followed by
 * UpdateBoundary before the next layout. Save with Load, and Pack with the record constructor,
 * each share one field order.
 */
#include "markup/elements/AnnotateElementStamp.h"

#include "markup/elements/ElementText.h"
#include "model/RecordFormat.h"
#include "platform/CodePage.h"
#include "platform/DeviceContext.h"
#include "util/Geometry.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

using namespace qx::markup;

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

} // namespace

CAnnotateElementStamp::CAnnotateElementStamp()
{
    SetKind(kStamp);
}

// The corners are stored relative to the lower left, so the stamp can move by changing the origin
// alone. They keep the order in which they were given: x1 = 30 and x2 = 10 give the origin 10,
// m_dX1 = 20 and m_dX2 = 0.
CAnnotateElementStamp::CAnnotateElementStamp(double rotation, double x1, double y1, double x2, double y2,
                                             COLORREF textColor, COLORREF backColor, const LOGFONTW* font,
                                             const char16_t* text)
    : CAnnotateElementStamp()
{
    m_dX = m_dLeft = std::min(x1, x2);
    m_dY = m_dBottom = std::min(y1, y2);
    m_dRight = std::max(x1, x2);
    m_dTop = std::max(y1, y2);
    m_dX1 = x1 - m_dX;
    m_dY1 = y1 - m_dY;
    m_dX2 = x2 - m_dX;
    m_dY2 = y2 - m_dY;
    if (text)
        m_text = text;
    if (font)
        m_lf = *font;
    m_crTextColor = textColor;
    m_crBackColor = backColor;
    m_dRotation = rotation;
}

CAnnotateElementStamp::CAnnotateElementStamp(const MARKUPELEMENTRECORD* record) : CAnnotateElementStamp()
{
    // The size check comes before the first read from the record. A constructor has no status to
    // return, so a null or unfit record leaves an element with zero corners, no text and the
    // default colours.
    if (!record || !RecordFits(*record) || FAILED(UnpackCommon(record)))
        return;
    CMarkupReader r(record->bytes);
    // One seek is enough because the fields lie back to back: five doubles, two colours and the
    // font end where the text begins.
    r.Seek(kCornersOffset);
    m_dX1 = r.ReadDouble();
    m_dY1 = r.ReadDouble();
    m_dX2 = r.ReadDouble();
    m_dY2 = r.ReadDouble();
    m_dRotation = r.ReadDouble();
    m_crTextColor = r.ReadU32();
    m_crBackColor = r.ReadU32();
    ReadFontW(r, &m_lf);
    m_text = ReadRecordText(*record, kTextOffset);
}

CAnnotateElementStamp::CAnnotateElementStamp(const CAnnotateElementStamp* source) : CAnnotateElementStamp()
{
    if (!source)
        return;
    TakeAttributes(*source);
    // The boundary is copied along with the corners and not worked out again, so both must come
    // from the same source.
    m_dX = source->m_dX;
    m_dY = source->m_dY;
    m_dLeft = source->m_dLeft;
    m_dBottom = source->m_dBottom;
    m_dRight = source->m_dRight;
    m_dTop = source->m_dTop;
    m_dX1 = source->m_dX1;
    m_dY1 = source->m_dY1;
    m_dX2 = source->m_dX2;
    m_dY2 = source->m_dY2;
    m_dRotation = source->m_dRotation;
    m_lf = source->m_lf;
    m_crTextColor = source->m_crTextColor;
    m_crBackColor = source->m_crBackColor;
    m_text = source->m_text;
}

bool CAnnotateElementStamp::RecordFits(const MARKUPELEMENTRECORD& record)
{
    return RecordTextFits(record, kTextOffset);
}

int CAnnotateElementStamp::GetText(QString* text) const
{
    if (text)
        *text = ToQString(m_text);
    return 0;
}

// The values are offsets from the element origin, not page positions; add m_dX and m_dY to get
// those. A null pointer skips that value.
void CAnnotateElementStamp::GetCorners(double* x1, double* y1, double* x2, double* y2) const
{
    if (x1)
        *x1 = m_dX1;
    if (y1)
        *y1 = m_dY1;
    if (x2)
        *x2 = m_dX2;
    if (y2)
        *y2 = m_dY2;
}

// Frame and boundary do not depend on the font, so nothing is updated here. The height in the font
// does not affect the drawn size either: the layout, Draw and Export overwrite it in their own
// copies. Save and Pack do write it out.
HRESULT CAnnotateElementStamp::SetFont(const LOGFONTW* font)
{
    if (!font)
        return E_POINTER;
    m_lf = *font;
    return S_OK;
}

void CAnnotateElementStamp::SetRotation(double degrees)
{
    m_dRotation = degrees >= 360.0 ? 0.0 : degrees;
    UpdateBoundary();
}

// Starts from the unturned frame size each time, so repeated turns do not add up in the boundary.
// GetRotatedExtent changes w and h in place, and the absolute values keep right and top from
// falling below left and bottom. The lower left stays at the origin, so the stamp's middle shifts
// when the extent changes.
void CAnnotateElementStamp::UpdateBoundary()
{
    double w = std::fabs(m_dX2 - m_dX1);
    double h = std::fabs(m_dY2 - m_dY1);
    if (m_dRotation != 0.0)
        qx::util::GetRotatedExtent(m_dRotation, w, h);
    m_dLeft = m_dX;
    m_dBottom = m_dY;
    m_dRight = m_dX + std::fabs(w);
    m_dTop = m_dY + std::fabs(h);
}

void CAnnotateElementStamp::SetBoundary(double x1, double y1, double x2, double y2)
{
    m_dX = std::min(x1, x2);
    m_dY = std::min(y1, y2);
    // Only an unturned stamp can take its size from the dragged rectangle, because only then do
    // the boundary and the frame coincide. The corners again keep the drag direction.
    if (m_dRotation == 0.0) {
        m_dLeft = m_dX;
        m_dBottom = m_dY;
        m_dRight = std::max(x1, x2);
        m_dTop = std::max(y1, y2);
        m_dX1 = x1 - m_dX;
        m_dY1 = y1 - m_dY;
        m_dX2 = x2 - m_dX;
        m_dY2 = y2 - m_dY;
        return;
    }
    // A turned stamp only moves: its frame keeps its size.
    UpdateBoundary();
}

int CAnnotateElementStamp::RotateStep()
{
    m_dRotation += 45.0;
    // The step from 315 lands on 360 and becomes 0. MakeLayout and SetBoundary compare the
    // rotation with 0 exactly, so a full turn has to be stored as 0.
    if (m_dRotation >= 360.0)
        m_dRotation = 0.0;
    UpdateBoundary();
    return 0;
}

std::vector<DPOINT> CAnnotateElementStamp::GetFramePoints(double l, double t, double r, double b, double rx,
                                                          double ry)
{
    constexpr double kStep = 0.08726646259971647; // 5 degrees
    std::vector<DPOINT> p;
    p.reserve(kFramePointCount);
    // Walks one rounded corner clockwise by decreasing angle. It starts 5 degrees past the tangent
    // point, which has already been added. Rounding decides whether the end angle itself still
    // passes the strict comparison; if it does, it falls on the tangent point added next, so the
    // shape stays the same.
    auto corner = [&](double cx, double cy, double from, double above) {
        for (double a = from * kDegree; a > above * kDegree; a -= kStep)
            p.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    };
    p.push_back({l + rx, t});
    p.push_back({r - rx, t});
    corner(r - rx, t - ry, 85.0, 0.0);
    p.push_back({r, t - ry});
    p.push_back({r, b + ry});
    corner(r - rx, b + ry, -5.0, -90.0);
    p.push_back({r - rx, b});
    p.push_back({l + rx, b});
    corner(l + rx, b + ry, -95.0, -180.0);
    p.push_back({l, b + ry});
    p.push_back({l, t - ry});
    corner(l + rx, t - ry, 175.0, 90.0);
    // Repeats the first point, because Export draws the outline as a polyline, which does not
    // close itself.
    p.push_back(p.front());
    return p;
}

double CAnnotateElementStamp::FitHeight(double height, double frameWidth, double textWidth)
{
    // Width is taken to grow in proportion to height. A height of 40 with a text 200 wide in a
    // frame of 100 gives 40 * 0.9 * 100 / 200 = 18, which makes the text about 90 wide. The zero
    // test guards the division.
    if (textWidth > frameWidth && textWidth != 0.0)
        return height * 0.9 * frameWidth / textWidth;
    return height;
}

CAnnotateElementStamp::Layout CAnnotateElementStamp::MakeLayout(bool drawing) const
{
    Layout l;
    const double ax = m_dX + m_dX1, ay = m_dY + m_dY1, bx = m_dX + m_dX2, by = m_dY + m_dY2;
    const double left = std::min(ax, bx), right = std::max(ax, bx);
    const double bottom = std::min(ay, by), top = std::max(ay, by);
    // Exactly 90 or 270 degrees counts as a quarter turn, and only when drawing. A frame 200 wide
    // and 50 high then gets radius 40 and a starting text height of 160; in an export, or at
    // another angle, it gets 10 and 40.
    const bool quarter = drawing && (m_dRotation == 90.0 || m_dRotation == 270.0);
    const double radius = 0.2 * (quarter ? right - left : top - bottom);
    l.frame = GetFramePoints(left, top, right, bottom, radius, radius);
    // The middle of the boundary, which is where a turned frame has to sit. The boundary is
    // already the turned extent, so this differs from the middle of the unturned frame whenever
    // the extent has changed.
    const DPOINT m{m_dX + (m_dRight - m_dLeft) / 2.0, m_dY + (m_dTop - m_dBottom) / 2.0};
    if (m_dRotation != 0.0) {
        const DPOINT centre{left + (right - left) / 2.0, bottom + (top - bottom) / 2.0};
        const double c = std::cos(m_dRotation * kDegree);
        const double s = std::sin(m_dRotation * kDegree);
        // Each point is taken relative to the unturned middle, turned anticlockwise with y up, and
        // set down around the boundary's middle.
        for (DPOINT& p : l.frame) {
            const double dx = p.x - centre.x;
            const double dy = p.y - centre.y;
            p = {m.x + dx * c - dy * s, m.y + dx * s + dy * c};
        }
    }
    // Measured on a copy of the vectoriser: fitting never changes the stamp's font.
    LOGFONTW font = m_lf;
    CTrueTypeVectorize measure;
    double t = 0.8 * (quarter ? right - left : top - bottom);
    font.lfHeight = qx::model::ClampToInt(t);
    measure.SetFont(font);
    measure.MeasureTextCell(m_text.c_str(), t, &l.textWidth, &l.textBoxHeight);
    // The limit is the unturned frame width, since the text runs along that side at any rotation.
    // After shrinking, the text is measured again because PlaceGlyphPoint centres it by the final
    // width and cell height.
    if (l.textWidth > right - left) {
        t = FitHeight(t, right - left, l.textWidth);
        font.lfHeight = qx::model::ClampToInt(t);
        measure.SetFont(font);
        measure.MeasureTextCell(m_text.c_str(), t, &l.textWidth, &l.textBoxHeight);
    }
    // The unrounded height is kept for placing the glyphs; the font record can hold only a whole
    // number.
    l.textHeight = t;
    l.textCentre = m_dRotation != 0.0 ? m : DPOINT{m_dX + (right - left) / 2.0, m_dY + (top - bottom) / 2.0};
    return l;
}

// Moves the middle of the text cell to zero before turning, so that the text spins about its own
// middle, and only then adds the text centre. Turning after that last shift would swing the text
// around the page origin.
DPOINT CAnnotateElementStamp::PlaceGlyphPoint(const Layout& l, double px, double py) const
{
    double qx = px - std::fabs(l.textWidth) / 2.0;
    double qy = py - std::fabs(l.textBoxHeight) / 2.0;
    if (m_dRotation != 0.0) {
        const double c = std::cos(m_dRotation * kDegree);
        const double s = std::sin(m_dRotation * kDegree);
        // Held in a temporary because the next line still needs the old qx.
        const double rx = qx * c - qy * s;
        qy = qx * s + qy * c;
        qx = rx;
    }
    return {qx + l.textCentre.x, qy + l.textCentre.y};
}

int CAnnotateElementStamp::Draw(MARKUPDRAWCONTEXT* c)
{
    if (!c)
        return 0;
    const Layout l = MakeLayout(true);
    std::vector<POINT> frame;
    frame.reserve(l.frame.size());
    for (const DPOINT& p : l.frame)
        frame.push_back(DeviceIntPoint(ModelToDevice(*c, p.x, p.y)));
    const int n = static_cast<int>(frame.size());
    // The alpha applies to the colours built for the painter and the glyphs. The pens and brushes
    // of the device context branch take the plain colours.
    const int alpha = m_bTransparent ? 200 : 255;
    auto color = [alpha](COLORREF cr) { return QColor(GetRValue(cr), GetGValue(cr), GetBValue(cr), alpha); };
    auto place = [&](double px, double py) { return PlaceGlyphPoint(l, px, py); };
    LOGFONTW font = m_lf;
    font.lfHeight = qx::model::ClampToInt(l.textHeight);
    if (c->graphics) {
        QPainter& painter = c->graphics->Painter();
        painter.save();
        QPen pen(color(m_crTextColor));
        pen.setWidthF(3.0);
        std::vector<QPoint> q;
        for (const POINT& p : frame)
            q.emplace_back(p.x, p.y);
        // Fill and outline are separate passes, the fill without a pen, so the outline lies on top
        // of the fill along the edge.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color(m_crBackColor));
        painter.drawPolygon(q.data(), n);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(q.data(), n);
        painter.restore();
        DrawTextGlyphs(*c, font, m_text, l.textHeight, true, place, color(m_crTextColor));
        return 1;
    }
    if (!c->dc)
        return 0;
    qx::DcPen oldPen = c->dc->SelectPen(qx::DcPen::Create(qx::PS_SOLID, 3, m_crTextColor));
    qx::DcBrush oldBrush = c->dc->SelectBrush(qx::DcBrush::Solid(m_crBackColor));
    c->dc->Polygon(frame.data(), n);
    // The frame needs the thick pen and the back colour; the glyphs get a thin pen and a brush in
    // the text colour. What these calls return is dropped because the original pen and brush are
    // already held in oldPen and oldBrush, which go back at the end.
    c->dc->SelectPen(qx::DcPen::Create(qx::PS_SOLID, 1, m_crTextColor));
    c->dc->SelectBrush(qx::DcBrush::Solid(m_crTextColor));
    const int oldMode = c->dc->SetPolyFillMode(qx::WINDING);
    DrawTextGlyphs(*c, font, m_text, l.textHeight, true, place, color(m_crTextColor));
    c->dc->SetPolyFillMode(oldMode);
    c->dc->SelectBrush(oldBrush);
    c->dc->SelectPen(oldPen);
    return 1;
}

int CAnnotateElementStamp::Export(CExport* exporter, double scale, double xOffset, double yOffset,
                                  double rotation, int pageWidth, int pageHeight, BOOL mirrorX,
                                  BOOL mirrorY) const
{
    if (!exporter)
        return 0;
    const PageMapping m{scale, xOffset, yOffset, rotation, pageWidth, pageHeight, mirrorX, mirrorY};
    // False selects the export layout, which takes radius and text height from the frame's height
    // even at a quarter turn.
    const Layout l = MakeLayout(false);
    if (l.frame.empty())
        return 0;
    std::vector<DPOINT> frame;
    frame.reserve(l.frame.size());
    for (const DPOINT& p : l.frame)
        frame.push_back(m(p.x, p.y));
    const int n = static_cast<int>(frame.size());
    SetExportColor(exporter, m_crBackColor);
    exporter->Polygon(frame.data(), n);
    // Set once for both the outline and the glyphs that follow.
    SetExportColor(exporter, m_crTextColor);
    exporter->Polyline(frame.data(), n);
    LOGFONTW font = m_lf;
    font.lfHeight = qx::model::ClampToInt(l.textHeight);
    ExportTextGlyphs(exporter, m, font, m_text, l.textHeight, true,
                     [&](double px, double py) { return PlaceGlyphPoint(l, px, py); });
    return 1;
}

HRESULT CAnnotateElementStamp::Save(CMarkupWriter& file, int version)
{
    // The order and types written here are the file format, so a change has to be made in Load as
    // well. The final argument to WriteFontAndText must match the one Load passes.
    SaveCommon(file, version);
    for (double d : {m_dX1, m_dY1, m_dX2, m_dY2, m_dRotation})
        file.WriteDouble(d);
    file.WriteU32(m_crTextColor);
    file.WriteU32(m_crBackColor);
    WriteFontAndText(file, m_lf, m_text, version, false);
    return S_OK;
}

HRESULT CAnnotateElementStamp::Load(CMarkupReader& file, int version)
{
    LoadCommon(file, version);
    // Cleared first so that a failed read cannot leave the previous text behind. The other fields
    // may already be overwritten when E_FAIL is returned.
    m_text.clear();
    m_dX1 = file.ReadDouble();
    m_dY1 = file.ReadDouble();
    m_dX2 = file.ReadDouble();
    m_dY2 = file.ReadDouble();
    m_dRotation = file.ReadDouble();
    m_crTextColor = file.ReadU32();
    m_crBackColor = file.ReadU32();
    if (!ReadFontAndText(file, &m_lf, &m_text, version, false))
        return E_FAIL;
    return file.Failed() ? E_FAIL : S_OK;
}

int CAnnotateElementStamp::GetInfoText(QString* text, BOOL, double, const char16_t*)
{
    if (text)
        GetInfoHeader(text);
    return 0;
}

HRESULT CAnnotateElementStamp::Pack(MarkupRecordPtr* record) const
{
    if (!record)
        return E_POINTER;
    // NewRecord is given only the bytes beyond the common part. The text needs two bytes per unit
    // plus a terminator, so a text of two units asks for 1545 + 6 - 1405 = 146 bytes.
    MarkupRecordPtr packed =
        NewRecord(kTextOffset + 2 * (m_text.size() + 1) - MARKUPELEMENTRECORD::kCommonSize);
    if (!packed)
        return E_OUTOFMEMORY;
    // The qualified name calls the base version directly; a plain call would come back to this
    // method. The caller's record is replaced only at the end, so running out of memory leaves it
    // as it was.
    CAnnotateElement::Pack(&packed);
    CMarkupWriter w(packed->bytes, kCornersOffset);
    for (double d : {m_dX1, m_dY1, m_dX2, m_dY2, m_dRotation})
        w.WriteDouble(d);
    w.WriteU32(m_crTextColor);
    w.WriteU32(m_crBackColor);
    WriteFontW(w, m_lf);
    WriteRecordText(w, m_text);
    *record = std::move(packed);
    return S_OK;
}
