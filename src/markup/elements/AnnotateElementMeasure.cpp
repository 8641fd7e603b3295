/*
 * Measures distances and areas in drawing coordinates, turns the results into text and draws that
 * text with its figure. The shared base keeps the text centred on m_dTextOrigoX and m_dTextOrigoY,
 * and the element's box and position are those of the text, not of the measured points. After a
 * change of font, text or height, Measure has to run before UpdateBoundary, which reads the size
 * it leaves. The dimension line derives its strokes from two points and a signed extension length;
 * the area keeps an absolute outline. Screen and page output start from the same geometry.
 */
#include "markup/elements/AnnotateElementMeasure.h"

#include "markup/MarkupDefaults.h"
#include "markup/elements/ElementText.h"
#include "model/RecordFormat.h"
#include "platform/CodePage.h"
#include "platform/DeviceContext.h"
#include "platform/Format.h"
#include "util/Geometry.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

using namespace qx::markup;

namespace qx::markup {

// A code outside the table, as a damaged file may hold, falls back to the first unit. The element
// keeps the code it was given, so saving writes it back unchanged.
const MeasureUnit& MeasureUnitOf(int code)
{
    return code >= 0 && code < static_cast<int>(kMeasureUnits.size())
               ? kMeasureUnits[static_cast<std::size_t>(code)]
               : kMeasureUnits[0];
}

QString FormatMeasure(double value, int decimals, const char16_t* unit)
{
    // More decimals than a double holds would only print noise.
    const int places = std::clamp(decimals, 0, 17);
    // The result has a minimum width of 2 and a space before the unit: 12.5 with two places and
    // "mm" gives "12.50 mm", while 5 with none gives " 5 mm".
    return qx::CFormatQ("%2.*f ", places, value) + QString::fromUtf16(unit);
}

} // namespace qx::markup

namespace {

constexpr double kPi = std::numbers::pi;
// Rotations are stored in degrees; multiplying by this gives the radians that the trigonometric
// functions take, dividing turns atan2 results back.
constexpr double kDegree = kPi / 180.0;
// Drawing units in an inch: 1016 units are 1 inch, or 25.4 mm after the metric step, which makes
// 40 units to the millimetre.
constexpr double kInch = 1016.0;

} // namespace

// ---- shared --------------------------------------------------------------------------------

CAnnotateElementMeasure::CAnnotateElementMeasure(int type)
{
    SetKind(type);
}

int CAnnotateElementMeasure::GetText(QString* text) const
{
    if (text)
        *text = ToQString(m_text);
    return 0;
}

HRESULT CAnnotateElementMeasure::SetText(const char16_t* text)
{
    // Null counts as empty text. The text centre stays where it is, so longer text grows equally
    // to both sides.
    m_text = text ? text : u"";
    Measure();
    UpdateBoundary();
    return S_OK;
}

void CAnnotateElementMeasure::GetTextOrigo(double* x, double* y) const
{
    if (x)
        *x = m_dTextOrigoX;
    if (y)
        *y = m_dTextOrigoY;
}

void CAnnotateElementMeasure::Measure()
{
    // The font is selected first because MeasureTextCell is handed just the text and the height.
    CTrueTypeVectorize::SetFont(m_lf);
    MeasureTextCell(m_text.c_str(), m_dTextHeight, &m_dTextWidth, &m_dTextExtent);
}

double CAnnotateElementMeasure::ScaledHeight(const LOGFONTW& font) const
{
    // Call this while m_lf still holds the old font. A text height of 200 with a change from font
    // height 100 to 150 gives 300; an old height of 0 has no ratio, so the new font's height is
    // taken.
    return m_lf.lfHeight != 0 ? m_dTextHeight * font.lfHeight / m_lf.lfHeight : font.lfHeight;
}

void CAnnotateElementMeasure::UpdateBoundary()
{
    // Magnitudes are used so that a negative width or extent cannot swap the sides. Width 400 and
    // extent 100 around (1000, 500) give a box from (800, 450) to (1200, 550), and its lower-left
    // corner becomes the position.
    const double hw = std::fabs(m_dTextWidth) / 2.0;
    const double hh = std::fabs(m_dTextExtent) / 2.0;
    m_dLeft = m_dTextOrigoX - hw;
    m_dRight = m_dTextOrigoX + hw;
    m_dBottom = m_dTextOrigoY - hh;
    m_dTop = m_dTextOrigoY + hh;
    m_dX = m_dLeft;
    m_dY = m_dBottom;
}

void CAnnotateElementMeasure::MoveTo(double x, double y)
{
    // The target is meant for the lower-left corner of the box, so the centre is shifted by the
    // difference. The measured points stay where they are: moving the element moves its text.
    m_dTextOrigoX += x - m_dX;
    m_dTextOrigoY += y - m_dY;
    UpdateBoundary();
}

// The box follows from the text size and the text centre, so a box from outside is ignored.
void CAnnotateElementMeasure::SetBoundary(double, double, double, double) {}

int CAnnotateElementMeasure::RotateStep()
{
    return 0;
}

HRESULT CAnnotateElementMeasure::Pack(MarkupRecordPtr* record) const
{
    // These kinds have no packed form. The result is S_OK with an empty record, so a caller has to
    // test the record as well as the result.
    if (record)
        record->reset();
    return S_OK;
}

DPOINT CAnnotateElementMeasure::PlaceGlyphPoint(double px, double py, double rotation) const
{
    // Glyph points count from a corner of the text cell; taking off half the size makes the turn
    // go round the centre. With width 400 and extent 100, the point (400, 50) turned by 90 degrees
    // lands 200 above the text centre.
    double x = px - std::fabs(m_dTextWidth) / 2.0;
    double y = py - std::fabs(m_dTextExtent) / 2.0;
    if (rotation != 0.0) {
        const double c = std::cos(rotation * kDegree);
        const double s = std::sin(rotation * kDegree);
        // The new x waits in rx because the next line still needs the old one.
        const double rx = x * c - y * s;
        y = x * s + y * c;
        x = rx;
    }
    return {x + m_dTextOrigoX, y + m_dTextOrigoY};
}

void CAnnotateElementMeasure::DrawText(const MARKUPDRAWCONTEXT& c, double rotation) const
{
    // Drawing and export both place glyph points through PlaceGlyphPoint, so a change there moves
    // the text alike on screen and page.
    DrawTextGlyphs(
        c, m_lf, m_text, m_dTextHeight, true,
        [&](double px, double py) { return PlaceGlyphPoint(px, py, rotation); }, LineColorOf(c, m_crColor));
}

void CAnnotateElementMeasure::ExportText(CExport* exporter, const PageMapping& m, double rotation) const
{
    ExportTextGlyphs(exporter, m, m_lf, m_text, m_dTextHeight, true,
                     [&](double px, double py) { return PlaceGlyphPoint(px, py, rotation); });
}

void CAnnotateElementMeasure::SaveFontAndText(CMarkupWriter& file, int version) const
{
    WriteFontAndText(file, m_lf, m_text, version, false);
}

bool CAnnotateElementMeasure::LoadFontAndText(CMarkupReader& file, int version)
{
    return ReadFontAndText(file, &m_lf, &m_text, version, false);
}

// ---- dimension line ------------------------------------------------------------------------

CAnnotateElementDimensionLine::CAnnotateElementDimensionLine(double textHeight, const LOGFONTW* font,
                                                             const DPOINT* first, const DPOINT* second,
                                                             int terminatorType, double terminatorSize,
                                                             double scale, int decimals, int measureUnit)
    : CAnnotateElementMeasure(kDimensionLine)
{
    // With a pointer missing, Init does not run and the fields keep their initial values.
    if (font && first && second)
        Init(textHeight, *font, *first, *second, terminatorType, terminatorSize, scale, decimals,
             measureUnit);
}

void CAnnotateElementDimensionLine::Init(double textHeight, const LOGFONTW& font, DPOINT a, DPOINT b,
                                         int terminatorType, double terminatorSize, double scale,
                                         int decimals, int measureUnit)
{
    // The ends are ordered left to right, and a vertical line bottom to top, so the text does not
    // stand upside down. (300, 0) and (0, 400) are swapped, and the rotation becomes about -53.13
    // degrees instead of 126.87.
    if (a.x > b.x)
        std::swap(a, b);
    const bool vertical = a.x == b.x;
    if (vertical && a.y > b.y)
        std::swap(a, b);
    m_dX1 = a.x;
    m_dY1 = a.y;
    m_dX2 = b.x;
    m_dY2 = b.y;
    m_nMeasureUnit = measureUnit;
    // BuildMeasureText reads the end points and the unit from the members, so these are set before
    // it.
    const QString text = BuildMeasureText(decimals, scale);
    // A positive length puts the text on the upper side, or to the left of a vertical line. MoveTo
    // works out a new length once the text is moved.
    m_dExtensionLine = 300.0;
    m_dExtensionLineExtension = theMarkupDefaults.DimExt;
    m_dExtensionLineOffset = theMarkupDefaults.DimOffset;
    m_dDimTextOffset = theMarkupDefaults.DimTextOffset;
    m_nTerminatorType = terminatorType;
    m_dTerminatorSize = terminatorSize;
    m_text = FromQString(text);
    m_lf = font;
    m_dTextHeight = textHeight;
    // The font height is kept in step with the text height, because ScaledHeight later takes its
    // ratio from this pair.
    m_lf.lfHeight = qx::model::ClampToInt(textHeight);
    Measure();
    const double dx = m_dX2 - m_dX1, dy = m_dY2 - m_dY1;
    // Points that practically coincide have no usable direction; rounding remains would otherwise
    // turn the text at random.
    m_dRotation = std::fabs(dx) < 1e-6 && std::fabs(dy) < 1e-6 ? 0.0 : std::atan2(dy, dx) / kDegree;
    // Comes last, since it needs the rotation and the measured text size.
    PlaceText(vertical);
}

HRESULT CAnnotateElementDimensionLine::SetFont(const LOGFONTW* font)
{
    if (!font)
        return E_POINTER;
    // Has to come before m_lf is overwritten, as the old font height is half of the ratio.
    m_dTextHeight = ScaledHeight(*font);
    m_lf = *font;
    Measure();
    // The taller or lower text needs a new distance from the line, so it is placed again over the
    // middle of the line, at the present extension length.
    PlaceText(m_dX2 - m_dX1 == 0.0);
    return S_OK;
}

void CAnnotateElementDimensionLine::PlaceText(bool vertical)
{
    const double half = std::hypot(m_dX2 - m_dX1, m_dY2 - m_dY1) / 2.0;
    const double r = m_dRotation * kDegree;
    // For a vertical line the base already includes the extension to the left; otherwise it is the
    // midpoint of the measured points and the whole distance is added below.
    const DPOINT base = vertical ? DPOINT{m_dX1 - (m_dExtensionLine + m_dExtensionLineOffset), m_dY1 + half}
                                 : DPOINT{m_dX1 + std::cos(r) * half, m_dY1 + std::sin(r) * half};
    // The side of n, whichever way the line was measured.
    double a = r;
    // The angle is brought to the normal on the upper side: a rotation of 0 gives -90 and then 90
    // degrees, and -53.13 gives -143.13 and then 36.87.
    if (a > kPi / 2 && a < 3 * kPi / 2)
        a += kPi;
    a -= kPi / 2;
    if (a < 0)
        a += kPi;
    double descent = 0.0;
    // GetFontMetrics gets a height but no font, so the font is selected here too.
    CTrueTypeVectorize::SetFont(m_lf);
    GetFontMetrics(m_dTextHeight, nullptr, &descent, nullptr);
    m_dTextAdjustHeight = std::fabs(m_dTextExtent) - descent;
    if (vertical) {
        m_dTextOrigoX = base.x - (m_dTextAdjustHeight + m_dDimTextOffset);
        m_dTextOrigoY = base.y;
    } else {
        // Distance from the measured line to the text centre. With extension 300, offset 40,
        // adjusted height 100 and text offset 20 it is 460, so the text for (0, 0) to (1000, 0) is
        // centred on (500, 460).
        const double d = m_dExtensionLine + m_dExtensionLineOffset + m_dTextAdjustHeight + m_dDimTextOffset;
        m_dTextOrigoX = base.x + d * std::cos(a);
        m_dTextOrigoY = base.y + d * std::sin(a);
    }
    UpdateBoundary();
}

void CAnnotateElementDimensionLine::UpdateBoundary()
{
    const double w = m_dTextWidth;
    const double h = m_dTextExtent;
    if (m_dRotation == 0.0) {
        CAnnotateElementMeasure::UpdateBoundary();
        return;
    }
    double rw = w, rh = h;
    // rw and rh go in as the upright size and come back as the size of the turned text's box. The
    // lines and end points do not enter the box.
    qx::util::GetRotatedExtent(m_dRotation, rw, rh);
    m_dLeft = m_dTextOrigoX - std::fabs(rw) / 2.0;
    m_dRight = m_dTextOrigoX + std::fabs(rw) / 2.0;
    m_dBottom = m_dTextOrigoY - std::fabs(rh) / 2.0;
    m_dTop = m_dTextOrigoY + std::fabs(rh) / 2.0;
    m_dX = m_dLeft;
    m_dY = m_dBottom;
}

QString CAnnotateElementDimensionLine::BuildMeasureText(int decimals, double scale) const
{
    const MeasureUnit& unit = MeasureUnitOf(m_nMeasureUnit);
    // Both components are converted before the root is taken. 3048 by 4064 units at scale 1 are 3
    // by 4 inches and give 5; a metric unit with factor 1 gives 127.
    double dx = std::fabs(m_dX2 - m_dX1) / kInch * scale;
    double dy = std::fabs(m_dY2 - m_dY1) / kInch * scale;
    if (unit.metric) {
        dx *= 25.4;
        dy *= 25.4;
    }
    dx *= unit.factor;
    dy *= unit.factor;
    return FormatMeasure(std::sqrt(dx * dx + dy * dy), decimals, unit.unit);
}

void CAnnotateElementDimensionLine::SetMeasureUnit(int measureUnit, int decimals, double scale)
{
    m_nMeasureUnit = measureUnit;
    // The unit is stored first because the text is built from the member. The text is rebuilt
    // whatever m_bCustomText holds, so a caller that wants to keep its own wording has to test
    // that flag.
    m_text = FromQString(BuildMeasureText(decimals, scale));
    Measure();
    UpdateBoundary();
}

void CAnnotateElementDimensionLine::GetPoints(double* x1, double* y1, double* x2, double* y2) const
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

DimensionLineFields CAnnotateElementDimensionLine::GetFields() const
{
    // Font and text are not among these fields; a caller that copies an element through them has
    // to carry both separately.
    DimensionLineFields f;
    f.textHeight = m_dTextHeight;
    f.rotation = m_dRotation;
    f.first = {m_dX1, m_dY1};
    f.second = {m_dX2, m_dY2};
    f.terminatorType = m_nTerminatorType;
    f.terminatorSize = m_dTerminatorSize;
    f.measureUnit = m_nMeasureUnit;
    f.extensionLine = m_dExtensionLine;
    f.extensionLineOffset = m_dExtensionLineOffset;
    f.extensionLineExtension = m_dExtensionLineExtension;
    f.dimTextOffset = m_dDimTextOffset;
    f.textOrigoX = m_dTextOrigoX;
    f.textOrigoY = m_dTextOrigoY;
    f.textAdjustHeight = m_dTextAdjustHeight;
    f.customText = m_bCustomText;
    return f;
}

void CAnnotateElementDimensionLine::SetFields(const DimensionLineFields& f)
{
    // The values are taken as they are, without PlaceText, so a placement chosen by hand survives.
    // Rotation and extension length are not checked against the points: the caller supplies a
    // matching set.
    m_dTextHeight = f.textHeight;
    m_dRotation = f.rotation;
    m_dX1 = f.first.x;
    m_dY1 = f.first.y;
    m_dX2 = f.second.x;
    m_dY2 = f.second.y;
    m_nTerminatorType = f.terminatorType;
    m_dTerminatorSize = f.terminatorSize;
    m_nMeasureUnit = f.measureUnit;
    m_dExtensionLine = f.extensionLine;
    m_dExtensionLineOffset = f.extensionLineOffset;
    m_dExtensionLineExtension = f.extensionLineExtension;
    m_dDimTextOffset = f.dimTextOffset;
    m_dTextOrigoX = f.textOrigoX;
    m_dTextOrigoY = f.textOrigoY;
    m_dTextAdjustHeight = f.textAdjustHeight;
    m_bCustomText = f.customText;
    // Text width and extent are not part of the fields, so they are measured from the font and
    // text, which must be in place by now.
    Measure();
    UpdateBoundary();
}

void CAnnotateElementDimensionLine::SetLayout(double extensionLineExtension, double extensionLineOffset,
                                              double dimTextOffset, int terminatorType, double terminatorSize)
{
    m_dExtensionLineExtension = extensionLineExtension;
    m_dExtensionLineOffset = extensionLineOffset;
    m_dDimTextOffset = dimTextOffset;
    m_nTerminatorType = terminatorType;
    m_dTerminatorSize = terminatorSize;
    // Moving to the present position leaves the text where it is, but works out m_dExtensionLine
    // again from the new offsets.
    MoveTo(m_dX, m_dY);
}

void CAnnotateElementDimensionLine::MoveTo(double x, double y)
{
    // The base moves the text first, as what follows reads the new text centre.
    CAnnotateElementMeasure::MoveTo(x, y);
    const double tx = m_dTextOrigoX, ty = m_dTextOrigoY;
    const double c = qx::util::DistancePointToSegment(tx, ty, m_dX1, m_dY1, m_dX2, m_dY2);
    const double t = m_dTextAdjustHeight + m_dDimTextOffset;
    // The foot of the perpendicular on the line through both points: on the segment it is where
    // the perpendicular meets it; past an end the side still follows the line, so the extension
    // line does not jump as the text passes the end.
    DPOINT foot{m_dX1, m_dY1};
    const double dx = m_dX2 - m_dX1, dy = m_dY2 - m_dY1;
    const double length2 = dx * dx + dy * dy;
    // Coinciding points would divide by zero; the foot then stays on the first point.
    if (length2 > 0.0) {
        // u is 0 at the first point and 1 at the second, and lies outside that range past the
        // ends. For (0, 0) to (1000, 0) and text at (250, 460) it is 0.25, so the foot is (250,
        // 0).
        const double u = ((tx - m_dX1) * dx + (ty - m_dY1) * dy) / length2;
        foot = {m_dX1 + u * dx, m_dY1 + u * dy};
    }
    // The sign has to agree with the normal in FigurePoints: left of a vertical line and above
    // others is positive.
    const bool negative = m_dX1 == m_dX2 ? tx > foot.x : foot.y > ty;
    // Distance 460, offset 40 and text part 120 give 300, the reverse of PlaceText. On the other
    // side they give -540: the dimension line then lies 580 from the points and the text 460, so
    // the text still stands above its line.
    m_dExtensionLine = negative ? -(c - m_dExtensionLineOffset + t) : c - (m_dExtensionLineOffset + t);
}

std::array<DPOINT, 8> CAnnotateElementDimensionLine::FigurePoints() const
{
    const double dx = m_dX2 - m_dX1, dy = m_dY2 - m_dY1;
    const double alpha = std::fabs(dx) < 1e-6 && std::fabs(dy) < 1e-6 ? 0.0 : std::atan2(dy, dx);
    // The normal points to the left of the direction from first to second point, which for ends
    // ordered by Init is upwards, or left for a vertical line.
    const DPOINT n{std::cos(alpha + kPi / 2), std::sin(alpha + kPi / 2)};
    const double e = std::fabs(m_dExtensionLine);
    double d0 = m_dExtensionLineOffset;
    double d1 = m_dExtensionLineOffset + e;
    double d2 = m_dExtensionLineOffset + e + m_dExtensionLineExtension;
    // A negative length moves the three distances to the other side together, so the gap at the
    // measured point changes sides as well.
    if (m_dExtensionLine < 0) {
        d0 = -d0;
        d1 = -d1;
        d2 = -d2;
    }
    std::array<DPOINT, 8> f;
    const DPOINT ends[2] = {{m_dX1, m_dY1}, {m_dX2, m_dY2}};
    for (int k = 0; k < 2; ++k) {
        const DPOINT p = ends[k];
        // Four points for each end: the measured point, the start of the extension line, the end
        // of the dimension line and the tip of the extension line. With offset 40, length 300 and
        // overhang 50 they lie at 0, 40, 340 and 390.
        f[4 * k] = p;
        f[4 * k + 1] = {p.x + d0 * n.x, p.y + d0 * n.y};
        f[4 * k + 2] = {p.x + d1 * n.x, p.y + d1 * n.y};
        f[4 * k + 3] = {p.x + d2 * n.x, p.y + d2 * n.y};
    }
    return f;
}

namespace {

// The terminators at A2 and B2 in device or output coordinates; v points from B2 to A2.
struct Terminators {
    // The last entry repeats the first, so the caller picks the form by count: three points leave
    // the arrow open, four close it.
    std::array<DPOINT, 4> arrowA; // W1, tip, W2, W1
    std::array<DPOINT, 4> arrowB;
    std::array<DPOINT, 2> slashA;
    std::array<DPOINT, 2> slashB;
    double v = 0.0;
};

// The points must be mapped already: arrow and slash then follow the page's rotation and
// mirroring. slashHalf is separate because Draw cuts it to whole pixels and Export does not.
Terminators TerminatorGeometry(const DPOINT& a2, const DPOINT& b2, double s, double slashHalf)
{
    constexpr double kWing = 0.19634954084936207; // pi/16
    Terminators t;
    t.v = std::atan2(a2.y - b2.y, a2.x - b2.x);
    const double v = t.v;
    // The wings lie back from each tip towards the other end. With a2 at (100, 0), b2 at (0, 0)
    // and size 10, the wings of a2 are at about (90.19, -1.95) and (90.19, 1.95).
    const DPOINT wa1{a2.x - s * std::cos(v + kWing), a2.y - s * std::sin(v + kWing)};
    const DPOINT wa2{a2.x - s * std::cos(v - kWing), a2.y - s * std::sin(v - kWing)};
    const DPOINT wb1{b2.x + s * std::cos(v + kWing), b2.y + s * std::sin(v + kWing)};
    const DPOINT wb2{b2.x + s * std::cos(v - kWing), b2.y + s * std::sin(v - kWing)};
    t.arrowA = {wa1, a2, wa2, wa1};
    t.arrowB = {wb1, b2, wb2, wb1};
    // The stroke lies at 45 degrees to the dimension line and reaches equally far to both sides of
    // its end.
    const DPOINT slash{slashHalf * std::cos(v + kPi / 4), slashHalf * std::sin(v + kPi / 4)};
    t.slashA = {DPOINT{a2.x - slash.x, a2.y - slash.y}, DPOINT{a2.x + slash.x, a2.y + slash.y}};
    t.slashB = {DPOINT{b2.x - slash.x, b2.y - slash.y}, DPOINT{b2.x + slash.x, b2.y + slash.y}};
    return t;
}

template <std::size_t N> std::array<POINT, N> Ints(const std::array<DPOINT, N>& points)
{
    std::array<POINT, N> out;
    for (std::size_t i = 0; i < N; ++i)
        out[i] = DeviceIntPoint(points[i]);
    return out;
}

} // namespace

int CAnnotateElementDimensionLine::Draw(MARKUPDRAWCONTEXT* c)
{
    if (!c)
        return 0;
    if (!m_text.empty())
        DrawText(*c, m_dRotation);
    std::array<DPOINT, 8> f = FigurePoints();
    for (DPOINT& p : f) {
        // Points are rounded before the terminators are worked out, so arrowheads sit on the same
        // pixels as the line ends.
        const POINT q = DeviceIntPoint(ModelToDevice(*c, p.x, p.y));
        p = {double(q.x), double(q.y)};
    }
    const DPOINT a1 = f[1], a2 = f[2], a3 = f[3], b1 = f[5], b2 = f[6], b3 = f[7];
    const double s = m_dTerminatorSize * c->zoom;
    const double penWidth = m_nLineWidth * c->zoom;
    const Terminators t = TerminatorGeometry(a2, b2, s, std::trunc(s / 2.0));
    // A closed or filled arrow covers the line's end, whose cap would poke through.
    DPOINT lineA = a2, lineB = b2;
    if (m_nTerminatorType == kClosedArrow || m_nTerminatorType == kFilledArrow) {
        // With size 20 and pen width 4 the line stops 18 pixels behind the tip, still inside the
        // head, whose base is about 19.6 back. v runs from B2 to A2, hence the opposite signs for
        // the two ends.
        const double back = s - penWidth / 2.0;
        lineA = {std::trunc(a2.x - back * std::cos(t.v)), std::trunc(a2.y - back * std::sin(t.v))};
        lineB = {std::trunc(b2.x + back * std::cos(t.v)), std::trunc(b2.y + back * std::sin(t.v))};
    }
    const int radius = DeviceInt(s / 2.0);
    const int diameter = DeviceInt(s);
    const POINT pa2 = DeviceIntPoint(a2), pb2 = DeviceIntPoint(b2);
    // The circle's box, kept in range for a size from a damaged file.
    auto circleBox = [&](const POINT& p) {
        // The sums are made in double, because adding two ints near their limit would overflow
        // before DeviceInt sees the result.
        const int left = DeviceInt(double(p.x) - radius), top = DeviceInt(double(p.y) - radius);
        return RECT{left, top, DeviceInt(double(left) + diameter), DeviceInt(double(top) + diameter)};
    };

    if (c->graphics) {
        QPainter& painter = c->graphics->Painter();
        painter.save();
        const QColor color = LineColorOf(*c, m_crColor);
        QPen pen(color);
        // Rounding up keeps a thin line from fading when zoomed out: 0.3 becomes 1 pixel.
        pen.setWidthF(std::ceil(penWidth));
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        auto q = [](const DPOINT& p) { return QPointF(p.x, p.y); };
        painter.drawLine(q(a1), q(a3));
        painter.drawLine(q(b1), q(b3));
        painter.drawLine(q(lineA), q(lineB));
        for (const auto* arrow : {&t.arrowA, &t.arrowB}) {
            const std::array<POINT, 4> p = Ints(*arrow);
            const QPoint poly[4] = {{p[0].x, p[0].y}, {p[1].x, p[1].y}, {p[2].x, p[2].y}, {p[3].x, p[3].y}};
            switch (m_nTerminatorType) {
            case kOpenArrow:
                painter.drawPolyline(poly, 3);
                break;
            case kClosedArrow:
                painter.drawPolyline(poly, 4);
                break;
            case kFilledArrow:
                painter.setBrush(color);
                painter.drawPolygon(poly, 3);
                // The fill is taken off again so that it applies to this arrowhead alone.
                painter.setBrush(Qt::NoBrush);
                break;
            default:
                break;
            }
        }
        if (m_nTerminatorType == kFilledCircle) {
            painter.setBrush(color);
            for (const POINT& p : {pa2, pb2}) {
                const RECT r = circleBox(p);
                painter.drawEllipse(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
            }
        } else if (m_nTerminatorType == kSlash) {
            for (const auto* slash : {&t.slashA, &t.slashB}) {
                const std::array<POINT, 2> p = Ints(*slash);
                painter.drawLine(p[0].x, p[0].y, p[1].x, p[1].y);
            }
        }
        painter.restore();
        return 1;
    }
    if (!c->dc)
        return 0;
    qx::CDeviceContext& dc = *c->dc;
    for (const auto& [from, to] : {std::pair{a1, a3}, std::pair{b1, b3}, std::pair{lineA, lineB}}) {
        // The three strokes use the pen that the caller selected, so they keep its line style.
        dc.MoveTo(DeviceInt(from.x), DeviceInt(from.y));
        dc.LineTo(DeviceInt(to.x), DeviceInt(to.y));
    }
    // Terminators get a solid pen, as a dashed one would break up such small shapes. The brush is
    // not changed here: filled forms use the one in the device context.
    const qx::DcPen old =
        dc.SelectPen(qx::DcPen::Create(qx::PS_SOLID, DeviceInt(std::ceil(penWidth)), c->penColor));
    for (const auto* arrow : {&t.arrowA, &t.arrowB}) {
        const std::array<POINT, 4> p = Ints(*arrow);
        if (m_nTerminatorType == kOpenArrow)
            dc.Polyline(p.data(), 3);
        else if (m_nTerminatorType == kClosedArrow)
            dc.Polyline(p.data(), 4);
        else if (m_nTerminatorType == kFilledArrow)
            dc.Polygon(p.data(), 3);
    }
    if (m_nTerminatorType == kFilledCircle) {
        for (const POINT& p : {pa2, pb2}) {
            const RECT r = circleBox(p);
            dc.Ellipse(r.left, r.top, r.right, r.bottom);
        }
    } else if (m_nTerminatorType == kSlash) {
        for (const auto* slash : {&t.slashA, &t.slashB}) {
            const std::array<POINT, 2> p = Ints(*slash);
            dc.MoveTo(p[0].x, p[0].y);
            dc.LineTo(p[1].x, p[1].y);
        }
    }
    // Puts the caller's pen back before the new one goes out of use.
    dc.SelectPen(old);
    return 1;
}

int CAnnotateElementDimensionLine::Export(CExport* exporter, double scale, double xOffset, double yOffset,
                                          double rotation, int pageWidth, int pageHeight, BOOL mirrorX,
                                          BOOL mirrorY) const
{
    if (!exporter)
        return 0;
    const PageMapping m{scale, xOffset, yOffset, rotation, pageWidth, pageHeight, mirrorX, mirrorY};
    std::array<DPOINT, 8> f = FigurePoints();
    // Mapping comes first and nothing is rounded, so the terminators below are built in page
    // coordinates.
    for (DPOINT& p : f)
        p = m(p.x, p.y);
    const DPOINT a1 = f[1], a2 = f[2], a3 = f[3], b1 = f[5], b2 = f[6], b3 = f[7];
    exporter->Line(a1.x, a1.y, a3.x, a3.y);
    exporter->Line(b1.x, b1.y, b3.x, b3.y);
    // The line runs right to both tips here, for closed and filled arrows too; the shortening in
    // Draw belongs to its wide pen.
    exporter->Line(a2.x, a2.y, b2.x, b2.y);
    const double s = m_dTerminatorSize * scale;
    const Terminators t = TerminatorGeometry(a2, b2, s, s / 2.0);
    for (const auto* arrow : {&t.arrowA, &t.arrowB}) {
        if (m_nTerminatorType == kOpenArrow)
            exporter->Polyline(arrow->data(), 3);
        else if (m_nTerminatorType == kClosedArrow)
            exporter->Polyline(arrow->data(), 4);
        else if (m_nTerminatorType == kFilledArrow)
            exporter->Polygon(arrow->data(), 3);
    }
    if (m_nTerminatorType == kFilledCircle) {
        exporter->Circle(a2.x, a2.y, s / 2.0, 1);
        exporter->Circle(b2.x, b2.y, s / 2.0, 1);
    } else if (m_nTerminatorType == kSlash) {
        exporter->Polyline(t.slashA.data(), 2);
        exporter->Polyline(t.slashB.data(), 2);
    }
    if (!m_text.empty()) {
        // Always outlines, where the text stands: exporting never moves it.
        exporter->SetLineWidth(0);
        ExportText(exporter, m, m_dRotation);
    }
    return 1;
}

HRESULT CAnnotateElementDimensionLine::Save(CMarkupWriter& file, int version)
{
    // The fields have no tags: Load finds them by this order and these widths alone.
    SaveCommon(file, version);
    file.WriteDouble(m_dTextHeight);
    file.WriteDouble(m_dRotation);
    SaveFontAndText(file, version);
    for (double d : {m_dX1, m_dY1, m_dX2, m_dY2})
        file.WriteDouble(d);
    file.WriteI32(m_nTerminatorType);
    file.WriteDouble(m_dTerminatorSize);
    file.WriteI32(m_nMeasureUnit);
    for (double d : {m_dExtensionLine, m_dExtensionLineOffset, m_dExtensionLineExtension, m_dDimTextOffset,
                     m_dTextOrigoX, m_dTextOrigoY, m_dTextAdjustHeight})
        file.WriteDouble(d);
    file.WriteI32(m_bCustomText);
    return S_OK;
}

HRESULT CAnnotateElementDimensionLine::Load(CMarkupReader& file, int version)
{
    LoadCommon(file, version);
    m_dTextHeight = file.ReadDouble();
    m_dRotation = file.ReadDouble();
    // Without the text's end the reader's place is unknown, so the remaining fields are not read.
    if (!LoadFontAndText(file, version))
        return E_FAIL;
    // What was stored after the text is the placement the user left: it overrides the default.
    DimensionLineFields f;
    f.textHeight = m_dTextHeight;
    f.rotation = m_dRotation;
    f.first.x = file.ReadDouble();
    f.first.y = file.ReadDouble();
    f.second.x = file.ReadDouble();
    f.second.y = file.ReadDouble();
    f.terminatorType = file.ReadI32();
    f.terminatorSize = file.ReadDouble();
    f.measureUnit = file.ReadI32();
    f.extensionLine = file.ReadDouble();
    f.extensionLineOffset = file.ReadDouble();
    f.extensionLineExtension = file.ReadDouble();
    f.dimTextOffset = file.ReadDouble();
    f.textOrigoX = file.ReadDouble();
    f.textOrigoY = file.ReadDouble();
    f.textAdjustHeight = file.ReadDouble();
    f.customText = file.ReadI32();
    // Font and text are in the members by now, as SetFields needs them for measuring. It runs
    // before the reader is tested, so after E_FAIL the element holds changed values.
    SetFields(f);
    return file.Failed() ? E_FAIL : S_OK;
}

int CAnnotateElementDimensionLine::GetInfoText(QString* text, BOOL, double, const char16_t*)
{
    // The measured value is not repeated here, so metric, scale and unit name go unused.
    if (text)
        GetInfoHeader(text);
    return 0;
}

// ---- area ----------------------------------------------------------------------------------

CAnnotateElementArea::CAnnotateElementArea(double textHeight, const LOGFONTW* font, int count,
                                           const DPOINT* points, int measureUnit, double scale, int decimals)
    : CAnnotateElementMeasure(kArea)
{
    if (font && points && count > 0)
        Init(textHeight, *font, count, points, measureUnit, scale, decimals);
}

void CAnnotateElementArea::Init(double textHeight, const LOGFONTW& font, int count, const DPOINT* points,
                                int measureUnit, double scale, int decimals)
{
    m_nMeasureUnit = measureUnit;
    // A negative count becomes an empty range instead of an end before its start. The points are
    // copied and stay absolute.
    m_points.assign(points, points + std::max(count, 0));
    double minX = 0.0, minY = 0.0;
    if (!m_points.empty()) {
        minX = m_points[0].x;
        minY = m_points[0].y;
        for (const DPOINT& p : m_points) {
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
        }
    }
    // Needs the outline and the unit, both set above.
    m_text = FromQString(BuildAreaText(decimals, scale));
    m_lf = font;
    m_dTextHeight = textHeight;
    m_lf.lfHeight = qx::model::ClampToInt(textHeight);
    Measure();
    // The text block starts at the outline's leftmost x, half a text height below its lowest point.
    m_dTextOrigoX = minX + m_dTextWidth / 2.0;
    // The origin is the text's centre, so a full extent down leaves half of it as the gap. With
    // lowest values (1000, 500), width 400 and extent 100 the centre is (1200, 400) and the box
    // runs from (1000, 350) to (1400, 450).
    m_dTextOrigoY = minY - m_dTextExtent;
    UpdateBoundary();
}

HRESULT CAnnotateElementArea::SetFont(const LOGFONTW* font)
{
    if (!font)
        return E_POINTER;
    // Read before m_lf changes. The text centre stays, so the new size spreads around it, unlike a
    // dimension line, which places its text again.
    m_dTextHeight = ScaledHeight(*font);
    m_lf = *font;
    Measure();
    UpdateBoundary();
    return S_OK;
}

void CAnnotateElementArea::SetFields(double textHeight, double textOrigoX, double textOrigoY, int measureUnit,
                                     BOOL customText, BOOL includePerimeter)
{
    m_dTextHeight = textHeight;
    m_dTextOrigoX = textOrigoX;
    m_dTextOrigoY = textOrigoY;
    m_nMeasureUnit = measureUnit;
    m_bCustomText = customText;
    m_bIncludePerimeter = includePerimeter;
    // The text itself is not rebuilt for the new unit or perimeter flag; it is measured as it
    // stands, so font and text have to be set beforehand.
    Measure();
    UpdateBoundary();
}

void CAnnotateElementArea::SetOutline(int count, const DPOINT* points)
{
    // The old points are dropped before the copy, so the source must not lie in this element's own
    // outline. Text and box stay as they were; SetMeasureUnit brings the text up to date.
    m_points.clear();
    if (count > 0 && points)
        m_points.assign(points, points + count);
}

QString CAnnotateElementArea::BuildAreaText(int decimals, double scale) const
{
    const MeasureUnit& unit = MeasureUnitOf(m_nMeasureUnit);
    // Area takes the scale and the inch divisor twice, length once. A rectangle of 2032 by 1016
    // units is 2 square inches, at scale 2 it is 8, and a metric unit with factor 1 makes that
    // 5161.28.
    double area = PolygonArea(m_points) / (kInch * kInch) * scale * scale;
    double perimeter = PolylineLength(m_points) / kInch * scale;
    if (unit.metric) {
        area *= 645.16;
        perimeter *= 25.4;
    }
    // A length factor of 0.1 has to count as 0.01 for an area.
    area *= unit.factor * unit.factor;
    perimeter *= unit.factor;
    QString text = FormatMeasure(area, decimals, unit.areaUnit);
    // The outliner starts a new line at the line feed and goes back to its start at the return.
    if (m_bIncludePerimeter)
        text += QStringLiteral("\n\r") + FormatMeasure(perimeter, decimals, unit.unit);
    return text;
}

void CAnnotateElementArea::SetMeasureUnit(int measureUnit, int decimals, double scale)
{
    m_nMeasureUnit = measureUnit;
    // Built after the unit is stored, since the text comes from the member. The text centre is
    // kept.
    m_text = FromQString(BuildAreaText(decimals, scale));
    Measure();
    UpdateBoundary();
}

int CAnnotateElementArea::Draw(MARKUPDRAWCONTEXT* c)
{
    if (!c)
        return 0;
    DevicePoints d;
    // The origin is zero because the outline is held absolute, unlike kinds that store points
    // relative to their position.
    if (!MapToDevice(*c, 0.0, 0.0, m_points, &d))
        return E_OUTOFMEMORY;
    // The shape goes first so that a fill cannot cover the text.
    DrawClosedShape(*c, *this, d, static_cast<int>(d.points.size()));
    if (m_text.empty())
        return 1;
    if (c->dc && !c->graphics) {
        // On a plain device context the glyphs need a thin solid pen and a brush in the text
        // colour. Both old objects are put back afterwards, for the elements that follow.
        const qx::DcPen oldPen = c->dc->SelectPen(qx::DcPen::Create(qx::PS_SOLID, 1, c->penColor));
        const qx::DcBrush oldBrush = c->dc->SelectBrush(qx::DcBrush::Solid(c->penColor));
        DrawText(*c, 0.0);
        c->dc->SelectBrush(oldBrush);
        c->dc->SelectPen(oldPen);
    } else {
        DrawText(*c, 0.0);
    }
    return 1;
}

int CAnnotateElementArea::Export(CExport* exporter, double scale, double xOffset, double yOffset,
                                 double rotation, int pageWidth, int pageHeight, BOOL mirrorX,
                                 BOOL mirrorY) const
{
    if (!exporter)
        return 0;
    const PageMapping m{scale, xOffset, yOffset, rotation, pageWidth, pageHeight, mirrorX, mirrorY};
    std::vector<DPOINT> points;
    if (!MapToPage(m, 0.0, 0.0, m_points, &points))
        return E_OUTOFMEMORY;
    ExportClosedShape(exporter, *this, points, scale);
    if (!m_text.empty()) {
        // Width and colour are set again for the text, after the shape has been put out with its
        // own settings.
        exporter->SetLineWidth(0);
        SetExportColor(exporter, m_crColor);
        ExportText(exporter, m, 0.0);
    }
    return 1;
}

BOOL CAnnotateElementArea::HitTest(double x, double y, int tolerance) const
{
    // The element's box encloses the text alone, so the outline is tested separately: a point
    // inside it counts as a hit. The tolerance does not widen the outline.
    return CAnnotateElement::HitTest(x, y, tolerance) || PointInPolygon(m_points, x, y);
}

HRESULT CAnnotateElementArea::Save(CMarkupWriter& file, int version)
{
    SaveCommon(file, version);
    file.WriteDouble(m_dTextHeight);
    SaveFontAndText(file, version);
    // The points stand between the text and the text centre, and Load relies on that order.
    WritePointList(file, m_points);
    file.WriteDouble(m_dTextOrigoX);
    file.WriteDouble(m_dTextOrigoY);
    file.WriteI32(m_nMeasureUnit);
    file.WriteI32(m_bCustomText);
    file.WriteI32(m_bIncludePerimeter);
    return S_OK;
}

HRESULT CAnnotateElementArea::Load(CMarkupReader& file, int version)
{
    LoadCommon(file, version);
    // Emptied first, so a failure before the point list does not leave the old outline beside new
    // values.
    m_points.clear();
    m_dTextHeight = file.ReadDouble();
    if (!LoadFontAndText(file, version))
        return E_FAIL;
    if (!ReadPointList(file, &m_points))
        return E_FAIL;
    m_dTextOrigoX = file.ReadDouble();
    m_dTextOrigoY = file.ReadDouble();
    m_nMeasureUnit = file.ReadI32();
    m_bCustomText = file.ReadI32();
    // For version 8 and below the flag is 0 and the reader does not move on; reading it there
    // would take bytes that belong to what follows.
    m_bIncludePerimeter = version > 8 ? file.ReadI32() : 0;
    // Width and extent are not read from the file, so they are measured before the box is built.
    Measure();
    UpdateBoundary();
    return file.Failed() ? E_FAIL : S_OK;
}

int CAnnotateElementArea::GetInfoText(QString* text, BOOL metric, double scale, const char16_t* unitName)
{
    if (!text)
        return 0;
    GetInfoHeader(text);
    // Worked out anew from the outline, in the unit chosen by metric and not by m_nMeasureUnit. A
    // square of 1016 units is 1 square inch, or 645.16 in metric.
    double area = PolygonArea(m_points) / kInch / kInch;
    double perimeter = PolylineLength(m_points) / kInch;
    QString areaUnit = AreaUnit(metric);
    const QString perimeterUnit = LengthUnit(metric);
    if (metric) {
        area *= 645.16;
        perimeter *= 25.4;
    }
    // A scale of 0 means none is set: the area stays at drawing size and the caller's unit name is
    // not used.
    if (scale != 0.0) {
        area *= scale * scale;
        if (unitName)
            areaUnit = QString::fromUtf16(unitName);
    }
    *text += qx::CFormatQ("\nPoints   : %d\nArea     : %2.4f ", static_cast<int>(m_points.size()), area) +
             areaUnit + qx::CFormatQ("\nPerimeter: %2.4f ", perimeter) + perimeterUnit;
    return 0;
}
