/*
 * Keeps a text label with an arrow leader, and draws, exports, edits and stores the two together.
 * In m_points the first point, the tip, is absolute, while the others are relative to the label's
 * origin, so moving the origin carries them along and leaves the tip in place. AbsoluteLeader
 * undoes this before the leader goes to the shared arrow routines, and PlaceLabelPoint does the
 * same job for the glyphs. Font changes run through SetFont, which measures the text before the
 * boundary and the leader's end are derived from the measured size.
 */
#include "markup/elements/AnnotateElementArrowText.h"

#include "markup/MarkupDefaults.h"
#include "markup/elements/AnnotateElementArrow.h"
#include "markup/elements/ElementText.h"
#include "model/RecordFormat.h"
#include "platform/DeviceContext.h"

#include <cmath>
#include <numbers>

using namespace qx::markup;

CAnnotateElementArrowText::CAnnotateElementArrowText(double x, double y, double textHeight, double rotation,
                                                     const LOGFONTW* font, const char16_t* text, int count,
                                                     const DPOINT* points, int headStyle, double headLength)
    : CAnnotateElementText(kArrowText)
{
    Init(x, y, textHeight, rotation, font, text, count, points, headStyle, headLength);
}

CAnnotateElementArrowText::CAnnotateElementArrowText(const MARKUPELEMENTRECORD* record)
    : CAnnotateElementText(kArrowText)
{
    // The packed record holds a head style but no head size, so the size comes from the defaults.
    // RecordFits must pass before anything is unpacked, because the count it checks sets the size
    // of the point list below.
    m_dArrowSize = theMarkupDefaults.ArrowSizeD;
    if (!record || !RecordFits(*record) || FAILED(UnpackCommon(record)))
        return;
    CMarkupReader r(record->bytes);
    r.Seek(kStyleOffset);
    m_nArrowStyle = r.ReadI32();
    const int count = r.ReadI32();
    m_points.resize(static_cast<std::size_t>(count));
    for (DPOINT& p : m_points) {
        p.x = r.ReadDouble();
        p.y = r.ReadDouble();
    }
    // The text follows the points at 16 bytes each: with 3 points it begins 48 bytes after
    // kPointsOffset.
    UnpackText(*record, kPointsOffset + 16 * static_cast<std::size_t>(count));
    // The font goes back in unchanged, so a nonzero height gives a ratio of 1 and keeps the text
    // height. The call is made to measure the text, set the boundary and fit the leader's end,
    // which is why the points must be read first.
    const LOGFONTW font = m_lf;
    SetFont(&font);
}

CAnnotateElementArrowText::CAnnotateElementArrowText(const CAnnotateElementArrowText* source)
    : CAnnotateElementText(kArrowText)
{
    if (!source)
        return;
    TakeAttributes(*source);
    // Passes no points, because Init would build a new leader from them. The finished list is
    // copied afterwards, since Init clears m_points.
    Init(source->m_dX, source->m_dY, source->m_dTextHeight, source->m_dRotation, &source->m_lf,
         source->m_text.c_str(), 0, nullptr, source->m_nArrowStyle, source->m_dArrowSize);
    m_points = source->m_points;
}

// The size test comes first because the unsigned subtraction would otherwise wrap. Dividing the
// remaining bytes avoids an overflowing product: 40 bytes after kPointsOffset hold 40 / 16 = 2
// points, so a count of 3 is refused.
bool CAnnotateElementArrowText::RecordFits(const MARKUPELEMENTRECORD& record)
{
    if (record.bytes.size() < kPointsOffset)
        return false;
    CMarkupReader r(record.bytes);
    r.Seek(kCountOffset);
    const std::int32_t count = r.ReadI32();
    if (count < 0 || static_cast<std::size_t>(count) > (record.bytes.size() - kPointsOffset) / 16)
        return false;
    return RecordTextFits(record, kPointsOffset + 16 * static_cast<std::size_t>(count));
}

// A null text leaves the label empty and skips position, font and measuring, yet leader and head
// are still set. Only a count of 2, the tip and the label's end, builds a leader; with any other
// count the list stays empty.
void CAnnotateElementArrowText::Init(double x, double y, double textHeight, double rotation,
                                     const LOGFONTW* font, const char16_t* text, int count,
                                     const DPOINT* points, int headStyle, double headLength)
{
    SetKind(kArrowText);
    m_text.clear();
    m_points.clear();
    if (text) {
        m_text = text;
        if (font)
            m_lf = *font;
        m_dX = m_dLeft = x;
        m_dY = m_dBottom = y;
        m_dInsertX = m_dInsertY = 0.0;
        m_dTextHeight = textHeight;
        // Setting the height before the copy is taken makes old and new height equal in SetFont,
        // so a fractional text height survives unless the whole number is 0. SetFont also measures
        // the width that the leader below needs.
        m_lf.lfHeight = qx::model::ClampToInt(textHeight);
        m_dRotation = rotation;
        const LOGFONTW own = m_lf;
        SetFont(&own);
    }
    if (count == 2 && points) {
        const DPOINT p0 = points[0];
        const DPOINT q = points[1];
        // A turned label gets a straight leader of two points, without the level stroke.
        if (m_dRotation != 0.0 && m_dRotation != 360.0) {
            m_points = {p0, {q.x - m_dX, q.y - m_dY}};
        } else {
            // The last segment runs level just under the label, across its width.
            double g = (q.x - p0.x) / 5.0;
            // For a tip on the right the stroke is at least as long as the label. With the tip 20
            // to the right and a width of 30, a fifth would be only -4, so g becomes -30.
            if (g < 0.0)
                g = std::min(g, -m_dMeasuredWidth);
            const double d = m_nLineWidth + 10;
            // Example with tip (0,0), q and origin both (100,50), width 30 and line width 1: g is
            // 20 and d is 11, so the stored points are (0,0), (-20,-11) and (30,-11). With the tip
            // at (200,0) g is -30, and the stroke runs from 30 back to 0.
            const double third = g > 0.0 ? q.x - m_dX + m_dMeasuredWidth : q.x - m_dX;
            m_points = {p0, {q.x - g - m_dX, q.y - m_dY - d}, {third, q.y - m_dY - d}};
        }
    }
    m_nArrowStyle = headStyle;
    m_dArrowSize = headLength;
}

HRESULT CAnnotateElementArrowText::SetFont(const LOGFONTW* font)
{
    if (!font)
        return E_POINTER;
    // Both heights are read before m_lf is overwritten, since the text height scales by their
    // ratio: height 10 with a font going from 20 to 30 becomes 15.
    const int n = font->lfHeight;
    const int o = m_lf.lfHeight;
    m_lf = *font;
    // A font of height 0 has no ratio to the old one: the text then takes the new height.
    m_dTextHeight = o != 0 ? m_dTextHeight * n / o : n;
    Measure();
    UpdateBoundary();
    FollowLabelWidth();
    return S_OK;
}

HRESULT CAnnotateElementArrowText::SetText(const QString& text)
{
    // The leader is refitted whatever the base returns, and the base's result is handed on.
    const HRESULT hr = CAnnotateElementText::SetText(text);
    FollowLabelWidth();
    return hr;
}

// Points after the tip are relative to the origin, so the width itself is the x of the label's
// right end. If the last two x values are -20 and 30, a new width of 45 moves the 30 to 45; with
// 30 and 0 nothing changes.
void CAnnotateElementArrowText::FollowLabelWidth()
{
    // The leader of an upright label ends in a level stroke under the text. Coming in from the
    // left, that stroke ends at the label's right end, which follows the label's width; coming in
    // from the right, it ends at the label's start, which a new width does not move.
    if (m_dRotation == 0.0 && m_points.size() == 3 && m_points[1].x < m_points[2].x)
        m_points[2].x = m_dMeasuredWidth;
}

// Turns the label's far corner and uses the absolute values as extents, with the origin as the
// lower left corner. A label of 30 by 10 at 90 degrees gives (-10, 30), hence a box 10 wide and 30
// high. The leader is not included.
void CAnnotateElementArrowText::UpdateBoundary()
{
    double w = m_dMeasuredWidth;
    double h = m_dMeasuredHeight;
    if (m_dRotation != 0.0) {
        const double a = m_dRotation * std::numbers::pi / 180.0;
        const double c = std::cos(a);
        const double s = std::sin(a);
        const double rw = w * c - h * s;
        const double rh = w * s + h * c;
        w = rw;
        h = rh;
    }
    m_dLeft = m_dX;
    m_dBottom = m_dY;
    m_dRight = m_dX + std::fabs(w);
    m_dTop = m_dY + std::fabs(h);
}

void CAnnotateElementArrowText::SetBoundary(double x1, double y1, double x2, double y2)
{
    // Not resized: the base's placement.
    CAnnotateElement::SetBoundary(x1, y1, x2, y2);
}

int CAnnotateElementArrowText::RotateStep()
{
    m_dRotation += 90.0;
    // Wraps to exactly 0, which the other methods compare against: 270 goes to 0, and so does 300.
    // The measured size is that of the unturned text, so it needs no new measuring.
    if (m_dRotation >= 360.0)
        m_dRotation = 0.0;
    UpdateBoundary();
    return 0;
}

// Maps a point of the upright label to model coordinates. At quarter turns the shift d brings the
// turned text back into the box of UpdateBoundary: with 30 by 10 at 90 degrees, (30,0) turns to
// (0,30) and lands at (10,30) from the origin. Other angles turn about the origin without a shift.
DPOINT CAnnotateElementArrowText::PlaceLabelPoint(double px, double py) const
{
    const double a = m_dRotation;
    if (a == 0.0)
        return {m_dX + px, m_dY + py};
    const double w = m_dMeasuredWidth;
    const double h = m_dMeasuredHeight;
    const double r = a * std::numbers::pi / 180.0;
    const double c = std::cos(r);
    const double s = std::sin(r);
    DPOINT d{0.0, 0.0};
    if (a == 90.0)
        d = {std::fabs(h), 0.0};
    else if (a == 180.0)
        d = {std::fabs(w), std::fabs(h)};
    else if (a == 270.0)
        d = {0.0, w};
    return {m_dX + px * c - py * s + d.x, m_dY + px * s + py * c + d.y};
}

std::vector<DPOINT> CAnnotateElementArrowText::AbsoluteLeader() const
{
    std::vector<DPOINT> points = m_points;
    // Starts at 1 because the tip is already absolute.
    for (std::size_t i = 1; i < points.size(); ++i) {
        points[i].x += m_dX;
        points[i].y += m_dY;
    }
    return points;
}

int CAnnotateElementArrowText::Draw(MARKUPDRAWCONTEXT* c)
{
    if (!c)
        return 0;
    // Without text the leader is not drawn either, and the call still counts as done.
    if (m_text.empty())
        return 1;
    const Placer place = [this](double px, double py) { return PlaceLabelPoint(px, py); };
    // The pen in the label's colour is needed only when the glyphs go to the dc. It is taken out
    // again before the leader, which is drawn with the dc's own pen.
    if (c->dc && !c->graphics) {
        const qx::DcPen old = c->dc->SelectPen(qx::DcPen::Create(qx::PS_SOLID, 0, m_crColor));
        DrawGlyphs(*c, place, false);
        c->dc->SelectPen(old);
    } else {
        DrawGlyphs(*c, place, false);
    }
    std::vector<POINT> shaft;
    for (const DPOINT& p : AbsoluteLeader())
        shaft.push_back(DeviceIntPoint(ModelToDevice(*c, p.x, p.y)));
    return CAnnotateElementArrow::DrawShaftAndHead(*c, shaft, m_nArrowStyle, m_dArrowSize, m_nLineWidth,
                                                   m_crColor);
}

int CAnnotateElementArrowText::Export(CExport* exporter, double scale, double xOffset, double yOffset,
                                      double rotation, int pageWidth, int pageHeight, BOOL mirrorX,
                                      BOOL mirrorY) const
{
    if (!exporter)
        return 0;
    const PageMapping m{scale, xOffset, yOffset, rotation, pageWidth, pageHeight, mirrorX, mirrorY};
    std::vector<DPOINT> leader = AbsoluteLeader();
    for (DPOINT& p : leader)
        p = m(p.x, p.y);
    // The leader goes out before the line width is set to 0 for the glyphs, so it keeps the
    // exporter's current width. The width is not put back here.
    CAnnotateElementArrow::ExportShaftAndHead(exporter, leader, m_nArrowStyle, m_dArrowSize * scale);
    if (!m_text.empty()) {
        exporter->SetLineWidth(0);
        ExportGlyphs(exporter, m, [this](double px, double py) { return PlaceLabelPoint(px, py); });
    }
    return 1;
}

HRESULT CAnnotateElementArrowText::Save(CMarkupWriter& file, int version)
{
    SaveCommon(file, version);
    for (double d : {m_dInsertX, m_dInsertY, m_dTextHeight, m_dRotation})
        file.WriteDouble(d);
    SaveFontAndText(file, version);
    // The head length sits between the text and the style, and Load tests for the same version.
    if (version >= 10)
        file.WriteDouble(m_dArrowSize);
    file.WriteI32(m_nArrowStyle);
    WritePointList(file, m_points);
    return S_OK;
}

HRESULT CAnnotateElementArrowText::Load(CMarkupReader& file, int version)
{
    LoadCommon(file, version);
    m_text.clear();
    m_points.clear();
    m_dInsertX = file.ReadDouble();
    m_dInsertY = file.ReadDouble();
    m_dTextHeight = file.ReadDouble();
    m_dRotation = file.ReadDouble();
    if (!LoadFontAndText(file, version))
        return E_FAIL;
    // Older files kept no head length: such labels take today's default.
    m_dArrowSize = version >= 10 ? file.ReadDouble() : theMarkupDefaults.ArrowSizeD;
    m_nArrowStyle = file.ReadI32();
    if (!ReadPointList(file, &m_points))
        return E_FAIL;
    // Before version 7 the tip was stored relative to the origin too.
    if (version < 7 && !m_points.empty()) {
        // Needs the origin to be loaded already: a stored x of 20 with the origin at 100 becomes
        // 120.
        m_points[0].x += m_dX;
        m_points[0].y += m_dY;
    }
    // Comes after the points, so that a leader from the left ends at the width measured now, not
    // at the one in the file.
    const LOGFONTW font = m_lf;
    SetFont(&font);
    return file.Failed() ? E_FAIL : S_OK;
}

HRESULT CAnnotateElementArrowText::Pack(MarkupRecordPtr* record) const
{
    if (!record)
        return E_POINTER;
    // Each point takes 16 bytes and each UTF-16 unit 2, with one more unit for the terminator.
    // Three points and five characters need 48 + 12 = 60 bytes after kPointsOffset; the common
    // part is subtracted because NewRecord is given only the size beyond it.
    const std::size_t textOffset = kPointsOffset + 16 * m_points.size();
    MarkupRecordPtr packed =
        NewRecord(textOffset + 2 * (m_text.size() + 1) - MARKUPELEMENTRECORD::kCommonSize);
    if (!packed)
        return E_OUTOFMEMORY;
    CAnnotateElement::Pack(&packed);
    PackText(packed, textOffset);
    CMarkupWriter w(packed->bytes, kStyleOffset);
    w.WriteI32(m_nArrowStyle);
    WritePointList(w, m_points);
    *record = std::move(packed);
    return S_OK;
}
