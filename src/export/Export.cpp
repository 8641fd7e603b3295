/*
 * Holds what the output writers share: drawing operations that succeed without output by default,
 * stored settings, dash and hatch arithmetic, and the life of the output file. Circles and arcs
 * become chords and hatch fills become two-point pieces, and both go back through the device's own
 * virtual Polygon or Polyline, so a writer that overrides those two gets them as well. Begin opens
 * the output and clears the kept failure, FailOutput records one during the replay, and End
 * commits the file or discards it accordingly. Dash lengths and user patterns share one table of
 * line types, which must be filled before StretchedDash or UserDash is asked for a pattern.
 */
#include "export/Export.h"

#include "model/Hatch.h"
#include "platform/DeviceContext.h"
#include "platform/PackedDib.h"
#include "util/Chords.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <numbers>
#include <vector>

namespace qx::exporter {

namespace {

// HP-GL/2 line ends 0-5 and joins 0-7 as pen caps and joins; unknown kinds draw round.
constexpr int kCapOfLineEnd[6] = {CExport::kCapRound, CExport::kCapFlat,  CExport::kCapSquare,
                                  CExport::kCapRound, CExport::kCapRound, CExport::kCapRound};
constexpr int kJoinOfLineJoin[8] = {CExport::kJoinRound, CExport::kJoinRound, CExport::kJoinRound,
                                    CExport::kJoinRound, CExport::kJoinRound, CExport::kJoinBevel,
                                    CExport::kJoinRound, CExport::kJoinRound};

// A count computed from geometry, kept inside what a loop counter can hold.
long long ClampCount(double n)
{
    // Written as a negated comparison so that NaN lands here too and counts as 0. Negative input
    // gives -1, which lets callers tell an empty range from a zero count.
    if (!(n > 0))
        return n < 0 ? -1 : 0;
    // The bound comes before the cast because converting a double beyond the range of long long is
    // undefined. Fractions are cut off: 3.7 gives 3.
    return n >= 1e15 ? static_cast<long long>(1e15) : static_cast<long long>(n);
}

} // namespace

int NearestPaletteIndex(int red, int green, int blue)
{
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (int i = 0; i < 256; ++i) {
        const EXPORTPALETTEENTRY& e = ExportPalette[std::size_t(i)];
        const int d = std::abs(e.red - red) + std::abs(e.green - green) + std::abs(e.blue - blue);
        // An exact match ends the search early. Otherwise the strict comparison below keeps the
        // lower index when two entries are equally near.
        if (d == 0)
            return i;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

HRESULT ApproximateArc(CExport& device, double cx, double cy, double radius, double start, double sweep,
                       int resolution, bool closed)
{
    // Keeps the division below away from zero and from negative chord angles.
    if (resolution < 1)
        resolution = 1;
    // The chord count is rounded down, so chords may be slightly longer than asked. A quarter
    // circle at resolution 90 gives 90 / 4 = 22.5, hence 22 chords of about 4.09 degrees. The sign
    // of the sweep matters only for the step, not for the count.
    long long n = ClampCount(std::fabs(sweep * 180.0 / std::numbers::pi / (360.0 / resolution)));
    // A sweep shorter than one chord still draws a single chord, and the division for the step
    // needs a count above zero.
    if (n <= 0)
        n = 1;
    // Vector outputs keep the chords their resolution gives; only a corrupt sweep or chord angle
    // meets the fixed ceiling on the chords of one figure.
    n = std::min(n, qx::util::kMaxFigureChords);
    std::vector<DPOINT> points;
    try {
        points.resize(std::size_t(n) + 1);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    const double step = sweep / double(n);
    double a = start;
    for (long long i = 0; i < n; ++i) {
        points[std::size_t(i)] = {cx + radius * std::cos(a), cy + radius * std::sin(a)};
        a += step;
    }
    // The last point is computed from the end angle itself, not from the running sum, so rounding
    // errors added up over many steps cannot leave a gap at the end of the arc.
    const double end = start + sweep;
    points[std::size_t(n)] = {cx + radius * std::cos(end), cy + radius * std::sin(end)};
    const int count = int(n + 1);
    return closed ? device.Polygon(points.data(), count) : device.Polyline(points.data(), count);
}

int IsInsidePolygon(int count, const DPOINT* points, double x, double y)
{
    int inside = 0;
    // The variable j trails i by one and starts at the last vertex, so the closing edge is tested
    // even when the outline does not repeat its first point. A count of 0 skips the loop and
    // answers 0.
    for (int i = 0, j = count - 1; i < count; j = i++) {
        const double xi = points[i].x, yi = points[i].y, xj = points[j].x, yj = points[j].y;
        // Counts the edges that cross the horizontal through the point to its right. Each edge
        // includes its lower end and excludes its upper one, so a vertex shared by a rising pair
        // counts once and level edges never count. Comparing products avoids a division. In the
        // square from (0,0) to (4,4), the point (1,2) meets only the edge at x = 4 and is inside.
        if ((yi <= y && y < yj && (xj - xi) * (y - yi) > (yj - yi) * (x - xi)) ||
            (yj <= y && y < yi && (xj - xi) * (y - yi) < (yj - yi) * (x - xi)))
            inside ^= 1;
    }
    return inside;
}

bool HasCornerInside(int outlineCount, const DPOINT* outline, int ringCount, const DPOINT* ring)
{
    // Only corners are tested, so the order of the arguments matters: a ring that surrounds the
    // outline has no corner inside it and gives false.
    for (int i = 0; i < ringCount; ++i)
        if (IsInsidePolygon(outlineCount, outline, ring[i].x, ring[i].y))
            return true;
    return false;
}

} // namespace qx::exporter

using namespace qx::exporter;

CExport::CExport(const qx::exporter::ExporterSettings& settings) : m_ExportSettings(settings) {}
CExport::~CExport() = default;

HRESULT CExport::Begin(const QString& path, double, double, double, double, int pageCount)
{
    m_Output.Discard();
    if (FAILED(m_Output.Open(path)))
        return E_FAIL;
    // Stored only once the file is open, so a failed Begin leaves the earlier path, page count and
    // failure state as they were.
    SetOutput(path, pageCount);
    return S_OK;
}

HRESULT CExport::End()
{
    if (!m_Output.IsOpen())
        return E_FAIL;
    // Also for writers that open their file only now: a page the replay could not finish
    // leaves the output incomplete.
    if (FAILED(m_hrOutputFailure)) {
        m_Output.Discard();
        return E_FAIL;
    }
    return m_Output.Commit();
}

void CExport::FailOutput(HRESULT cause)
{
    // The first cause wins. A caller that passes a success code still gets E_FAIL recorded,
    // because End looks at this value to decide whether to discard.
    if (SUCCEEDED(m_hrOutputFailure))
        m_hrOutputFailure = FAILED(cause) ? cause : E_FAIL;
    m_Output.SetFailed();
}

void CExport::SetOutput(const QString& path, int pageCount)
{
    // Clearing the failure here gives each output a fresh start. A writer with its own Begin must
    // call this too, or a failure from an earlier output would make the next End fail.
    m_hrOutputFailure = S_OK;
    m_strOutputPath = path;
    m_nPageCount = pageCount;
}

HRESULT CExport::NewPage()
{
    return S_OK;
}
HRESULT CExport::SetPageExtent(double, double, double, double)
{
    return S_OK;
}
HRESULT CExport::SetColor(BYTE, BYTE, BYTE)
{
    return S_OK;
}
HRESULT CExport::SetLineWidth(double)
{
    return S_OK;
}
HRESULT CExport::SetRop2(int)
{
    return S_OK;
}
HRESULT CExport::SetLineType(int)
{
    return S_OK;
}
HRESULT CExport::SelectPen(int)
{
    return S_OK;
}
HRESULT CExport::SetLayer(int)
{
    return S_OK;
}

HRESULT CExport::SetFill(int on, COLORREF background, COLORREF foreground, int patternWidth,
                         int patternHeight, const BYTE* patternBits)
{
    m_bFill = on;
    m_crFillBackground = background;
    m_crFillForeground = foreground;
    m_nPatternWidth = patternWidth;
    m_nPatternHeight = patternHeight;
    m_pPatternBits = patternBits;
    return S_OK;
}

HRESULT CExport::Line(double, double, double, double)
{
    return S_OK;
}
HRESULT CExport::Polyline(const DPOINT*, int)
{
    return S_OK;
}
HRESULT CExport::Polygon(const DPOINT*, int)
{
    return S_OK;
}

HRESULT CExport::Circle(double cx, double cy, double radius, BYTE filled)
{
    // Passing this device on means the chords reach the derived writer's own Polygon or Polyline.
    return ApproximateArc(*this, cx, cy, radius, 0.0, 2.0 * std::numbers::pi, m_nArcResolution, filled != 0);
}

HRESULT CExport::Rectangle(double, double, double, double, BYTE)
{
    return S_OK;
}

HRESULT CExport::Arc(double cx, double cy, double radius, double start, double sweep)
{
    return ApproximateArc(*this, cx, cy, radius, start, sweep, m_nArcResolution, false);
}

HRESULT CExport::PolyPolygon(const DPOINT*, const int*, int)
{
    return S_OK;
}
HRESULT CExport::PolyPolyline(const DPOINT*, const int*, int)
{
    return S_OK;
}
HRESULT CExport::Image(double, double, double, double, const BYTE*, std::size_t, DWORD, int)
{
    return S_OK;
}
HRESULT CExport::Text(double, double, double, double, double, const char*, int)
{
    return S_OK;
}

HRESULT CExport::SetLineAttributes(int lineEnd, int lineJoin, int miterLimit)
{
    // The range check guards the table lookup; kinds outside it fall back to round, as the unknown
    // ones within it do.
    m_nLineCap = (lineEnd >= 0 && lineEnd < 6) ? kCapOfLineEnd[lineEnd] : kCapRound;
    m_nLineJoin = (lineJoin >= 0 && lineJoin < 8) ? kJoinOfLineJoin[lineJoin] : kJoinRound;
    m_nMiterLimit = miterLimit;
    return S_OK;
}

HRESULT CExport::SetFillMode(int)
{
    return S_OK;
}
HRESULT CExport::SetFont(const LOGFONTW*)
{
    return S_OK;
}
HRESULT CExport::TextOut(double, double, const char*)
{
    return S_OK;
}

HRESULT CExport::SetUsedPens(int count, const int* flags)
{
    // Null flags are accepted with a count of 0, which marks every pen unused.
    if (count < 0 || (count > 0 && !flags))
        return E_INVALIDARG;
    // Pens beyond the table do not exist in any drawing; their flags are dropped.
    count = std::min(count, kPens);
    // Cleared first so that a shorter list leaves no flags behind from a longer one set before.
    m_UsedPens.fill(0);
    std::copy(flags, flags + count, m_UsedPens.begin());
    m_nUsedPens = count;
    return S_OK;
}

int CExport::IsPenUsed(int pen) const
{
    return (pen >= 0 && pen < m_nUsedPens) ? m_UsedPens[std::size_t(pen)] : 0;
}

HRESULT CExport::SetPermissions(int allowPrint, int allowCopy, int allowModify)
{
    // All three together give 15, not the 7 that the single bits add up to. Otherwise bit 1 is
    // print, 2 modify and 4 copy, which is not the parameter order: print and copy without modify
    // give 5.
    if (allowPrint && allowCopy && allowModify)
        m_nPermissions = kAllPermissions;
    else
        m_nPermissions = (allowPrint ? 1 : 0) | (allowModify ? 2 : 0) | (allowCopy ? 4 : 0);
    return S_OK;
}

HRESULT CExport::SetPassword(const char16_t* password)
{
    if (!password)
        return E_POINTER;
    m_strPassword = QString::fromUtf16(password);
    return S_OK;
}

HRESULT CExport::SetTransparency(int flag)
{
    m_bTransparency = flag;
    return S_OK;
}

HRESULT CExport::SetBitmapCount(int count)
{
    m_nBitmapCount = count;
    return S_OK;
}

HRESULT CExport::SetAdjustColors(int flag)
{
    m_bAdjustColors = flag;
    return S_OK;
}

HRESULT CExport::SetBackgroundColor(COLORREF color)
{
    m_crBackground = color;
    return S_OK;
}

HRESULT CExport::SetArcResolution(int segments)
{
    m_nArcResolution = segments;
    return S_OK;
}

HRESULT CExport::SetUseWindowsLineStyles(int flag)
{
    m_bWindowsLineStyles = flag;
    return S_OK;
}

HRESULT CExport::SetDeferredMonochrome()
{
    m_bDeferredMonochrome = 1;
    return S_OK;
}

void CExport::SetThumbnail(const BYTE* dib, std::size_t dibSize)
{
    m_pThumbnail = dib;
    // The size follows the pointer, so a null thumbnail always reports 0 bytes.
    m_nThumbnailSize = dib ? dibSize : 0;
}

HRESULT CExport::ResetUserLineTypes()
{
    // Only the user patterns are dropped. The pattern lengths stay, so StretchedDash still answers
    // for a type whose length was set.
    for (USERLINETYPE& u : m_UserLineTypes)
        u.defined = 0;
    return S_OK;
}

HRESULT CExport::SetUserLineTypeLength(int index, double length)
{
    // An index outside the table is ignored and still reported as success, unlike in
    // DefineUserLineType.
    if (index >= 0 && index < kUserLineTypes)
        m_UserLineTypes[std::size_t(index)].length = length;
    return S_OK;
}

int CExport::StretchedDash(int lineType, int* out) const
{
    if (lineType < 0 || lineType >= kUserLineTypes)
        return 0;
    const double length = m_UserLineTypes[std::size_t(lineType)].length;
    if (length == 0.0)
        return 0;
    const LineTypeDash& p = kLineTypeDashes[lineType];
    for (int i = 0; i < p.count; ++i) {
        const int e = p.elements[i];
        if (e <= 1) {
            out[i] = e;
        } else {
            // Spreads the length over the period and rounds to the nearest unit. Line type 4 (10,
            // 4, 1, 4 with period 19) at length 38 has a factor of 2 and gives 20, 8, 1, 8; the
            // dot keeps its single unit, so the result can be shorter than the length held.
            const double v = length / p.period * e + 0.5;
            // A dash of 0 or less would never end; an endless one is no pattern.
            out[i] = !(v == v) || v < 1.0 ? 1 : v > double(1 << 24) ? 1 << 24 : int(v);
        }
    }
    return p.count;
}

int CExport::UserDash(int lineType, int* out) const
{
    if (lineType < 0 || lineType >= kUserLineTypes || !m_UserLineTypes[std::size_t(lineType)].defined)
        return 0;
    const USERLINETYPE& u = m_UserLineTypes[std::size_t(lineType)];
    // The length is divided by the sum of the elements, so a zero sum must take the fixed scale.
    // Elements 60, 25, 15 at length 50 have a scale of 0.5 and become 30, 12, 7, since fractions
    // are cut off.
    const double scale = (u.length > 0 && u.sum != 0) ? u.length / u.sum : 0.32;
    const int count = std::clamp(u.count, 0, USERLINETYPE::kMaxElements);
    for (int i = 0; i < count; ++i) {
        const double v = std::trunc(u.elements[i] * scale);
        // The negated test sends NaN, zero and negative elements to 1, and the upper bound keeps
        // the conversion to int within range.
        out[i] = !(v >= 1.0) ? 1 : v > 1e9 ? 1000000000 : int(v);
    }
    return count;
}

std::string CExport::DashText(const int* elements, int count, char sep)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i)
            text += sep;
        text += std::to_string(elements[i]);
    }
    return text;
}

HRESULT CExport::DefineUserLineType(int index, int count, const int* elements)
{
    // Tested before the index, so a count of 0 succeeds with any index and leaves an existing
    // pattern in place.
    if (count == 0)
        return S_FALSE;
    if (index < 0 || index >= kUserLineTypes || count < 0 || count > USERLINETYPE::kMaxElements || !elements)
        return E_INVALIDARG;
    USERLINETYPE& u = m_UserLineTypes[std::size_t(index)];
    u.defined = 1;
    u.count = count;
    // Summed in 64 bits because twenty 32-bit elements can exceed the 32-bit field; the total is
    // clamped when it is stored.
    long long sum = 0;
    for (int i = 0; i < count; ++i) {
        u.elements[i] = elements[i];
        sum += elements[i];
    }
    u.sum = static_cast<std::int32_t>(std::clamp<long long>(sum, INT32_MIN, INT32_MAX));
    return S_OK;
}

HRESULT CExport::HatchFillPolygon(const DPOINT* points, int count, double angle1, double spacing1,
                                  double angle2, double spacing2)
{
    if (!points || count <= 0)
        return E_INVALIDARG;
    // A single outline is handled as a list of one, so both entry points share the same cutting
    // code.
    return HatchDirections(points, &count, 1, angle1, spacing1, angle2, spacing2);
}

HRESULT CExport::HatchFillPolyPolygon(const DPOINT* points, const int* counts, int polygonCount,
                                      double angle1, double spacing1, double angle2, double spacing2)
{
    if (!points || !counts)
        return E_INVALIDARG;
    return HatchDirections(points, counts, polygonCount, angle1, spacing1, angle2, spacing2);
}

// The hatch lines of one or two directions. Each line is taken as infinite and cut by every edge
// (consecutive points of one outline, never from one outline to the next); the crossings, sorted
// along the line, pair up into the pieces inside, so holes stay open.
HRESULT CExport::HatchDirections(const DPOINT* points, const int* counts, int polygonCount, double angle1,
                                 double spacing1, double angle2, double spacing2)
{
    struct Direction {
        double angle;
        double spacing;
    };
    Direction directions[2];
    int directionCount = 0;
    // A spacing of 0 switches a direction off. With both off the fill succeeds and draws nothing.
    if (spacing1 != 0.0)
        directions[directionCount++] = {angle1, spacing1};
    if (std::fabs(spacing2) > 1e-6)
        directions[directionCount++] = {angle2, spacing2};

    std::size_t total = 0;
    for (int p = 0; p < polygonCount; ++p)
        total += std::size_t(std::max(counts[p], 0));
    // Must come before the first point is read below. Negative counts were taken as 0, so an empty
    // list ends here as a success.
    if (total == 0)
        return S_OK;
    double minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (std::size_t i = 1; i < total; ++i) {
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    const double height = maxY - minY;

    std::vector<DPOINT> crossings;
    const auto drawLine = [&](double x1, double y1, double x2, double y2, bool vertical) {
        crossings.clear();
        std::size_t first = 0;
        for (int p = 0; p < polygonCount; ++p) {
            const std::size_t n = std::size_t(std::max(counts[p], 0));
            // Starting one past the first point pairs each point only with its predecessor in the
            // same outline. No closing edge is added, which is why outlines must repeat their
            // first point.
            for (std::size_t i = first + 1; i < first + n; ++i) {
                double x = 0.0, y = 0.0;
                if (qx::model::IntersectSegments(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y,
                                                 x1, y1, x2, y2, x, y))
                    crossings.push_back({x, y});
            }
            first += n;
        }
        // On a vertical line all crossings share one x, so only y can order them; on other lines x
        // rises or falls steadily along the line.
        if (vertical)
            std::stable_sort(crossings.begin(), crossings.end(),
                             [](const DPOINT& a, const DPOINT& b) { return a.y < b.y; });
        else
            std::stable_sort(crossings.begin(), crossings.end(),
                             [](const DPOINT& a, const DPOINT& b) { return a.x < b.x; });
        // Crossings 0 and 1 bound the first piece, 2 and 3 the next, and the gap between is a hole
        // or the outside. An odd one left over is dropped: five crossings give two pieces.
        const std::size_t pairs = crossings.size() / 2;
        for (std::size_t k = 0; k < pairs; ++k) {
            const HRESULT hr = Polyline(&crossings[2 * k], 2);
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    };

    try {
        for (int d = 0; d < directionCount; ++d) {
            const double a = directions[d].angle;
            double s = directions[d].spacing;
            // Lines closer than the output tells apart only cover the same ground again; drawn
            // that far apart, a spacing from the drawing cannot ask for an unbounded number of
            // lines.
            const double finest = GetFinestStep();
            if (s > 0.0 && s < finest)
                s = finest;
            // An edge adds at most one crossing per line, so this room is enough and the vector
            // does not grow while lines are drawn.
            crossings.reserve(total);
            if (std::fabs(a) < 1e-6) {
                // Level lines start one spacing above the lowest point. For height 10 and spacing
                // 4 that is 3 lines, at 4, 8 and 12 above it; the last one lies above the area and
                // meets no edge.
                const long long n = ClampCount(std::trunc(height / s) + 1.0);
                for (long long k = 0; k < n; ++k) {
                    const double y = minY + double(k + 1) * s;
                    const HRESULT hr = drawLine(minX - s, y, maxX + s, y, false);
                    if (FAILED(hr))
                        return hr;
                }
                continue;
            }
            if (s <= 0.0)
                return S_OK;
            // The spacing is measured across the lines, while the loop moves along x. Spacing 10
            // at 30 degrees therefore needs a step of 10 / 0.5 = 20.
            double step = std::fabs(s / std::sin(a));
            // The lines are anchored to the output origin, not to the area, so that areas next
            // to each other continue each other's hatch.
            double topX = 0.0, bottomX = 0.0;
            const bool vertical = qx::model::IsVerticalAngle(a);
            if (vertical) {
                step = s;
            } else {
                // The sideways run of a line from one spacing below the area to one above it.
                // Height 80 with spacing 10 at 45 degrees gives about 100.
                const double t = std::fabs((height + 2.0 * s) / std::tan(a));
                if (a < std::numbers::pi / 2) {
                    topX = -t;
                } else {
                    bottomX = -t;
                    // The lower ends start this far to the left of 0, so the sweep has to run that
                    // much further for them to reach the right edge.
                    maxX += t;
                }
            }
            const long long n = ClampCount(std::trunc((maxX - topX) / step) + 2.0);
            if (n < 0)
                return S_OK;
            for (long long k = 0; k < n; ++k) {
                const HRESULT hr = drawLine(topX + double(k) * step, maxY + s, bottomX + double(k) * step,
                                            minY - s, vertical);
                if (FAILED(hr))
                    return hr;
            }
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CExport::DrawTransparentDib(qx::CDeviceContext& dc, double x1, double y1, double x2, double y2,
                                    const BYTE* dib, std::size_t dibSize, DWORD rop)
{
    const qx::PackedDib picture = qx::PackedDib::FromBytes(dib, dibSize);
    if (picture.isNull())
        return E_INVALIDARG;
    // Limits the value before the cast, since converting a double beyond the range of int is
    // undefined.
    const auto trunc = [](double v) {
        return v >= 2147483647.0 ? 2147483647 : v <= -2147483648.0 ? INT32_MIN : int(v);
    };
    const int left = std::min(trunc(x1), trunc(x2));
    const int right = std::max(trunc(x1), trunc(x2));
    const int top = std::min(trunc(y1), trunc(y2));
    const int bottom = std::max(trunc(y1), trunc(y2));
    // Both corners belong to the picture, hence the extra 1: from 10 to 19 is 10 pixels. The sum
    // is done in 64 bits because corners at the two ends of the int range lie further apart than
    // an int can hold.
    const std::int64_t width = std::int64_t(right) - left + 1;
    const std::int64_t height = std::int64_t(bottom) - top + 1;
    if (width > INT32_MAX || height > INT32_MAX)
        return E_OUTOFMEMORY;
    dc.StretchDIBitsTransparent(left, top, int(width), int(height), picture, rop, nullptr, 0xFFFFFF);
    return S_OK;
}
