/*
 * Holds a text block as origin, rotation, font and text, together with a cached measured size of
 * the unturned block. A change of font, text or unturned boundary runs Measure and then
 * UpdateBoundary, in that order, since the boundary is built from the measured size. Draw and
 * Export pass PlaceGlyphPoint as the placer to the glyph routines, so both share one geometry,
 * while a markup exporter receives a string instead. The measured size is not written to files or
 * records, so loading, unpacking and copying end in SetFont to rebuild it.
 */
#include "markup/elements/AnnotateElementText.h"

#include "markup/elements/ElementText.h"
#include "model/RecordFormat.h"
#include "platform/CodePage.h"
#include "platform/DeviceContext.h"
#include "util/Geometry.h"
#include "util/TextHelpers.h"

#include <QPainter>
#include <cmath>
#include <numbers>

using namespace qx::markup;

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

} // namespace

CAnnotateElementText::CAnnotateElementText(int type)
{
    SetKind(type);
}

CAnnotateElementText::CAnnotateElementText(double x, double y, double textHeight, double rotation,
                                           const LOGFONTW* font, const char16_t* text)
    : CAnnotateElementText(kText)
{
    // Leaves before the font and position are taken, so only the kind is set and nothing is
    // measured.
    if (!text)
        return;
    m_text = text;
    if (font)
        m_lf = *font;
    m_dX = m_dLeft = x;
    m_dY = m_dBottom = y;
    m_dTextHeight = textHeight;
    m_dRotation = rotation;
    // SetFont takes the text height back from this field, so a fractional height ends up as a
    // whole number. Origin, rotation and text must be in place before that call, because it
    // measures the text and sets the boundary.
    m_lf.lfHeight = qx::model::ClampToInt(textHeight);
    SetFont(&m_lf);
}

CAnnotateElementText::CAnnotateElementText(const MARKUPELEMENTRECORD* record) : CAnnotateElementText(kText)
{
    if (!record || !RecordFits(*record) || FAILED(UnpackCommon(record)))
        return;
    UnpackText(*record, kTextOffset);
    // UnpackText has already put the stored text height into the font, so SetFont sees that height
    // and not the one in the packed font.
    const LOGFONTW font = m_lf;
    SetFont(&font);
}

CAnnotateElementText::CAnnotateElementText(const CAnnotateElementText* source) : CAnnotateElementText(kText)
{
    if (!source)
        return;
    TakeAttributes(*source);
    m_text = source->m_text;
    m_lf = source->m_lf;
    m_dX = m_dLeft = source->m_dX;
    m_dY = m_dBottom = source->m_dY;
    m_dInsertX = source->m_dInsertX;
    m_dInsertY = source->m_dInsertY;
    m_dTextHeight = source->m_dTextHeight;
    m_dRotation = source->m_dRotation;
    m_lf.lfHeight = qx::model::ClampToInt(m_dTextHeight);
    SetFont(&m_lf);
}

bool CAnnotateElementText::RecordFits(const MARKUPELEMENTRECORD& record)
{
    return RecordTextFits(record, kTextOffset);
}

// Font and the four doubles are read in sequence from a fixed place, but the text offset comes
// from the caller, so a derived kind can keep fields of its own in between.
void CAnnotateElementText::UnpackText(const MARKUPELEMENTRECORD& record, std::size_t textOffset)
{
    CMarkupReader r(record.bytes);
    r.Seek(kFontOffset);
    ReadFontW(r, &m_lf);
    m_dInsertX = r.ReadDouble();
    m_dInsertY = r.ReadDouble();
    m_dTextHeight = r.ReadDouble();
    m_dRotation = r.ReadDouble();
    m_text = ReadRecordText(record, textOffset);
    m_lf.lfHeight = qx::model::ClampToInt(m_dTextHeight);
}

void CAnnotateElementText::PackText(MarkupRecordPtr& record, std::size_t textOffset) const
{
    CMarkupWriter w(record->bytes, kFontOffset);
    WriteFontW(w, m_lf);
    for (double d : {m_dInsertX, m_dInsertY, m_dTextHeight, m_dRotation})
        w.WriteDouble(d);
    // The seek skips whatever lies between the doubles and the text. Filling such a gap is up to
    // the caller.
    w.Seek(textOffset);
    WriteRecordText(w, m_text);
}

// The order matters: the height is needed for measuring, and the measured size for the boundary. A
// caller may pass the element's own font, as the constructors do.
HRESULT CAnnotateElementText::SetFont(const LOGFONTW* font)
{
    if (!font)
        return E_POINTER;
    m_lf = *font;
    m_dTextHeight = m_lf.lfHeight;
    CTrueTypeVectorize::SetFont(m_lf);
    Measure();
    UpdateBoundary();
    return S_OK;
}

// Gives the font to the vectoriser again because SetBoundary changes the height in m_lf without
// going through SetFont. The result is the size before rotation.
void CAnnotateElementText::Measure()
{
    CTrueTypeVectorize::SetFont(m_lf);
    MeasureText(m_text.c_str(), m_dTextHeight, &m_dMeasuredWidth, &m_dMeasuredHeight);
}

// The measured size is independent of the angle, so only the boundary changes. RotateStep relies
// on the wrap here: 315 + 45 = 360 becomes 0.
int CAnnotateElementText::SetRotation(double angle)
{
    m_dRotation = angle >= 360.0 ? 0.0 : angle;
    UpdateBoundary();
    return 0;
}

int CAnnotateElementText::RotateStep()
{
    return SetRotation(m_dRotation + 45.0);
}

HRESULT CAnnotateElementText::SetText(const QString& text)
{
    // QString and char16_t both count UTF-16 units, so the size carries over unchanged.
    m_text.assign(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
    Measure();
    UpdateBoundary();
    return S_OK;
}

HRESULT CAnnotateElementText::GetFont(LOGFONTW* font)
{
    if (!font)
        return E_POINTER;
    // Also updates the stored font, not just the copy handed out. The cast cuts towards zero, so
    // -12.7 becomes -12.
    m_lf.lfHeight = static_cast<LONG>(m_dTextHeight);
    *font = m_lf;
    return S_OK;
}

int CAnnotateElementText::GetText(QString* text) const
{
    if (text)
        *text = ToQString(m_text);
    return 0;
}

void CAnnotateElementText::GetInsertPoint(double* x, double* y) const
{
    if (x)
        *x = m_dInsertX;
    if (y)
        *y = m_dInsertY;
}

// The origin stays the lower left corner at any angle, and the block extends right and up from it.
// Absolute values are used because a measured size may be negative.
void CAnnotateElementText::UpdateBoundary()
{
    double w = m_dMeasuredWidth;
    double h = m_dMeasuredHeight;
    if (m_dRotation != 0.0)
        qx::util::GetRotatedExtent(m_dRotation, w, h);
    m_dLeft = m_dX;
    m_dBottom = m_dY;
    m_dRight = m_dX + std::fabs(w);
    m_dTop = m_dY + std::fabs(h);
}

void CAnnotateElementText::SetBoundary(double x1, double y1, double x2, double y2)
{
    m_dX = std::min(x1, x2);
    m_dY = std::min(y1, y2);
    // The rectangle's height is shared among the lines, where each line feed adds one. A height of
    // 50 with two line feeds gives 50 / 3, stored as -16; a negative font height means character
    // height rather than cell height. The width is not fitted: the right edge comes from measuring
    // again. A turned block only moves.
    if (m_dRotation == 0.0) {
        int lines = 1;
        for (char16_t c : m_text)
            lines += c == u'\n';
        m_dTextHeight = std::trunc(-(std::fabs(y2 - y1) / lines));
        m_lf.lfHeight = qx::model::ClampToInt(m_dTextHeight);
        Measure();
    }
    UpdateBoundary();
}

DPOINT CAnnotateElementText::PlaceGlyphPoint(double px, double py) const
{
    const double r = m_dRotation;
    if (r == 0.0)
        return {m_dX + px, m_dY + py};
    const double w = m_dMeasuredWidth;
    const double h = std::fabs(m_dMeasuredHeight);
    const double c = std::cos(r * kDegree);
    const double s = std::sin(r * kDegree);
    // Turning about the block's corner swings it past the origin, and the shift d brings it back.
    // At 90 degrees a block 100 wide and 20 high covers x from -20 to 0, so x gets 20 added and
    // the far corner (100, 20) lands on (0, 100).
    if (r == 90.0 || r == 180.0 || r == 270.0) {
        const DPOINT d = r == 90.0 ? DPOINT{h, 0.0} : r == 180.0 ? DPOINT{w, h} : DPOINT{0.0, w};
        return {m_dX + px * c - py * s + d.x, m_dY + px * s + py * c + d.y};
    }
    // At other angles the block turns about its middle, which is then set in the middle of the
    // turned extent. UpdateBoundary uses the same extent, so glyphs and boundary stay aligned.
    double ew = w;
    double eh = h;
    qx::util::GetRotatedExtent(r, ew, eh);
    const double u = px - w / 2.0;
    const double v = py - h / 2.0;
    return {m_dX + ew / 2.0 + u * c - v * s, m_dY + eh / 2.0 + u * s + v * c};
}

void CAnnotateElementText::DrawGlyphs(const MARKUPDRAWCONTEXT& c, const Placer& place, bool opaque) const
{
    std::vector<POINT> device;
    // Fills the shared device buffer, which is overwritten by each call.
    auto map = [&](const DPOINT* points, int n) {
        device.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const DPOINT p = place(points[i].x, points[i].y);
            device[static_cast<std::size_t>(i)] = DeviceIntPoint(ModelToDevice(c, p.x, p.y));
        }
    };
    if (opaque) {
        const double w = m_dMeasuredWidth;
        const double h = std::fabs(m_dMeasuredHeight);
        // The box goes through the same placer as the glyphs and so turns with them. It has to be
        // painted first, or it would cover the text.
        const DPOINT box[5] = {{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}};
        map(box, 5);
        const int count = 5;
        if (c.graphics) {
            // Full opacity even on a transparent element: the box hides what lies below.
            const QColor back(GetRValue(c.background), GetGValue(c.background), GetBValue(c.background));
            DrawGlyphContours(c, device, &count, 1, back);
        } else if (c.dc) {
            // Copy mode makes the box replace what is below, whatever mix mode the caller had set.
            // That mode is restored before the glyphs are drawn.
            const int oldRop = c.dc->SetROP2(R2_COPYPEN);
            const qx::DcPen oldPen = c.dc->SelectPen(qx::DcPen::Create(qx::PS_SOLID, 1, c.background));
            const qx::DcBrush oldBrush = c.dc->SelectBrush(qx::DcBrush::Solid(c.background));
            c.dc->Polygon(device.data(), count);
            c.dc->SelectBrush(oldBrush);
            c.dc->SelectPen(oldPen);
            c.dc->SetROP2(oldRop);
        }
    }
    // Under the winding rule, overlapping contours that run the same way stay filled, where
    // alternate filling would leave gaps.
    const int oldMode = c.dc ? c.dc->SetPolyFillMode(qx::WINDING) : 0;
    DrawTextGlyphs(c, m_lf, m_text, m_dTextHeight, false, place, LineColorOf(c, m_crColor));
    if (c.dc)
        c.dc->SetPolyFillMode(oldMode);
}

void CAnnotateElementText::ExportGlyphs(CExport* exporter, const PageMapping& m, const Placer& place) const
{
    ExportTextGlyphs(exporter, m, m_lf, m_text, m_dTextHeight, false, place);
}

int CAnnotateElementText::Draw(MARKUPDRAWCONTEXT* c)
{
    if (!c)
        return 0;
    // Empty text counts as drawn, and an opaque element paints no box for it.
    if (m_text.empty())
        return 1;
    DrawGlyphs(
        *c, [this](double px, double py) { return PlaceGlyphPoint(px, py); },
        (m_dwFlags & kFlagOpaqueText) != 0);
    return 1;
}

int CAnnotateElementText::Export(CExport* exporter, double scale, double xOffset, double yOffset,
                                 double rotation, int pageWidth, int pageHeight, BOOL mirrorX,
                                 BOOL mirrorY) const
{
    if (!exporter)
        return 0;
    if (m_text.empty())
        return 1;
    if (exporter->IsMarkupExport()) {
        // The device places the text itself: the unmapped origin, the font at the output size.
        LOGFONTW font = m_lf;
        font.lfHeight = qx::model::ClampToInt(m_dTextHeight * scale);
        // Escapement is in tenths of a degree, so 45 degrees becomes 450. The height and angle go
        // into a copy, leaving the element's own font alone.
        font.lfEscapement = qx::model::ClampToInt(m_dRotation * 10.0);
        exporter->SetFont(&font);
        const QByteArray text = qx::UnicodeToAnsi(ToQString(m_text));
        exporter->TextOut(m_dX * scale, m_dY * scale, text.constData());
        return 1;
    }
    const PageMapping m{scale, xOffset, yOffset, rotation, pageWidth, pageHeight, mirrorX, mirrorY};
    ExportGlyphs(exporter, m, [this](double px, double py) { return PlaceGlyphPoint(px, py); });
    return 1;
}

void CAnnotateElementText::SaveFontAndText(CMarkupWriter& file, int version) const
{
    WriteFontAndText(file, m_lf, m_text, version, true);
}

// Passes the same final argument as SaveFontAndText; the two must agree for a file to read back.
bool CAnnotateElementText::LoadFontAndText(CMarkupReader& file, int version)
{
    return ReadFontAndText(file, &m_lf, &m_text, version, true);
}

HRESULT CAnnotateElementText::Save(CMarkupWriter& file, int version)
{
    SaveCommon(file, version);
    for (double d : {m_dInsertX, m_dInsertY, m_dTextHeight, m_dRotation})
        file.WriteDouble(d);
    SaveFontAndText(file, version);
    return S_OK;
}

HRESULT CAnnotateElementText::Load(CMarkupReader& file, int version)
{
    LoadCommon(file, version);
    m_text.clear();
    m_dInsertX = file.ReadDouble();
    m_dInsertY = file.ReadDouble();
    m_dTextHeight = file.ReadDouble();
    m_dRotation = file.ReadDouble();
    if (!LoadFontAndText(file, version) || file.Failed())
        return E_FAIL;
    // The separately stored height takes precedence over the one in the font just read. SetFont
    // then measures the text and sets the boundary, which a failed load never reaches.
    m_lf.lfHeight = qx::model::ClampToInt(m_dTextHeight);
    SetFont(&m_lf);
    return S_OK;
}

int CAnnotateElementText::GetInfoText(QString* text, BOOL, double, const char16_t*)
{
    if (text)
        GetInfoHeader(text);
    return 0;
}

HRESULT CAnnotateElementText::Pack(MarkupRecordPtr* record) const
{
    if (!record)
        return E_POINTER;
    // The size covers the text with its terminator but not the common part: two units need 1529 +
    // 6 - 1405 = 130 bytes. The common fields and then the text fields are filled in before the
    // caller's record is replaced.
    MarkupRecordPtr packed =
        NewRecord(kTextOffset + 2 * (m_text.size() + 1) - MARKUPELEMENTRECORD::kCommonSize);
    if (!packed)
        return E_OUTOFMEMORY;
    CAnnotateElement::Pack(&packed);
    PackText(packed, kTextOffset);
    *record = std::move(packed);
    return S_OK;
}
