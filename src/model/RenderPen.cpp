/*
 * Turns line type, width and colour into a selected pen, and draws dashed lines as separate
 * strokes of a solid one. The functions share the model's render state, which they change even
 * through a const model: the pen cache, the dash lengths and the current place in the pattern.
 * ResetPenCache comes first, SelectRenderPen then works out the dash lengths, and the drawing
 * calls use them. StyledMoveTo starts the pattern, and StyledLineTo carries it on from one segment
 * to the next.
 */
#include "model/RenderPen.h"

#include "model/Zuvezed.h"
#include "platform/DeviceContext.h"
#include "util/ColorHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qx::model {

namespace {

// Elements at even indexes are dashes, those at odd indexes gaps; only the first count entries are
// used.
struct DashPattern {
    int count;
    int nominal;
    int elements[8];
};

// The predefined line types 0-8: dash, gap, dash ... relative to a nominal pattern length.
// Line type 1 puts one dot at the start of every pattern length.
constexpr DashPattern kPatterns[9] = {
    {2, 16, {1, 16}},
    {2, 8, {1, 8}},
    {2, 16, {8, 8}},
    {2, 16, {10, 6}},
    {4, 19, {10, 4, 1, 4}},
    {4, 20, {8, 4, 4, 4}},
    {6, 21, {6, 3, 3, 3, 3, 3}},
    {6, 19, {8, 3, 1, 3, 1, 3}},
    {8, 23, {6, 3, 1, 3, 3, 3, 1, 3}},
};

// Windows pen style of line types 0-9.
constexpr int kWindowsStyles[10] = {PS_DOT,     PS_DOT,        PS_DASH,       PS_DASH,    PS_DASHDOT,
                                    PS_DASHDOT, PS_DASHDOTDOT, PS_DASHDOTDOT, PS_DASHDOT, PS_SOLID};
constexpr int kCaps[5] = {PS_ENDCAP_ROUND, PS_ENDCAP_FLAT, PS_ENDCAP_SQUARE, PS_ENDCAP_ROUND,
                          PS_ENDCAP_ROUND};

void BuildDashPattern(ZUVEZEDRENDERSTATE& st, int t, int width)
{
    // Cleared first, so each early return leaves a solid line. Both fields are set together at the
    // end, because StyledLineTo tests dashCount and DrawStyledPolyline tests dashActive.
    st.dashActive = 0;
    st.dashCount = 0;
    if (t < 0 || t > 8)
        return; // solid, and line types beyond the table draw solid too
    const LINETYPEDEF& lt = st.lineTypes[t];
    const int length = lt.patternLength;
    int count = 0;
    if (lt.userDefined) {
        count = std::clamp(lt.count, 0, 20);
        for (int i = 0; i < count; ++i) {
            const double e = lt.elements[i];
            // Elements share the pattern length in proportion to their sum: 25 out of 100 with
            // length 40 and scale 1 gives 10. Without a length or sum they are percentages of 16
            // device units, whatever the render scale.
            st.dashLengths[i] = length > 0 && lt.sum > 0
                                    ? ClampToInt(e * (static_cast<double>(length) / lt.sum) * st.renderScale)
                                    : ClampToInt(16.0 * e / 100.0);
        }
    } else {
        const DashPattern& p = kPatterns[t];
        count = p.count;
        for (int i = 0; i < count; ++i) {
            const int e = p.elements[i];
            // An element of 8 with nominal 16, pattern length 32 and scale 1 comes to 16.5 before
            // ClampToInt. Without a pattern length the pen width sets the size: 8 at width 3 gives
            // 36.
            if (e <= 1)
                st.dashLengths[i] = e; // dots stay one device unit
            else if (length > 0)
                st.dashLengths[i] =
                    ClampToInt(e * static_cast<double>(length) * st.renderScale / p.nominal + 0.5);
            else
                st.dashLengths[i] = ClampToInt(e * 1.5 * std::max(width, 1));
        }
    }
    // An element of no length is skipped while stepping; a pattern without any length at all
    // draws solid rather than never leaving its first element.
    bool any = false;
    for (int i = 0; i < count; ++i) {
        st.dashLengths[i] = std::max(st.dashLengths[i], 0);
        any = any || st.dashLengths[i] > 0;
    }
    if (!any)
        return;
    st.dashCount = static_cast<std::uint32_t>(count);
    st.dashActive = 1;
}

// Moves to the next element of positive length; the pattern has one (see BuildDashPattern).
void AdvanceDash(ZUVEZEDRENDERSTATE& st)
{
    do {
        st.dashIndex = (st.dashIndex + 1) % st.dashCount;
        st.dashRemaining = st.dashLengths[st.dashIndex];
    } while (st.dashRemaining <= 0);
}

} // namespace

DWORD ColorDistance(COLORREF a, COLORREF b)
{
    return static_cast<DWORD>(std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
                              std::abs(GetBValue(a) - GetBValue(b)));
}

void AdjustToBackground(const CZuvezed& model, COLORREF& color)
{
    if (model.GetAdjustColors())
        color = qx::util::AdjustColorToBackground(model.RenderState().backgroundColor, color);
}

void LightenColor(int shading, COLORREF color, COLORREF& out)
{
    if (shading >= 100)
        return;
    auto channel = [shading](int v) {
        // Shading 40 turns a channel of 100 into 100 + 155 * 60 / 100 = 193. The cap at 255
        // matters for negative shading.
        return std::min(255, ClampToInt(v + (255 - v) * (100.0 - shading) / 100.0));
    };
    out = RGB(channel(GetRValue(color)), channel(GetGValue(color)), channel(GetBValue(color)));
}

void ResetPenCache(const CZuvezed& model, COLORREF color)
{
    ZUVEZEDRENDERSTATE& st = model.RenderState();
    // These values count as the pen in use, so a first request for line type 9, width 0 and this
    // colour selects nothing.
    st.curPen = -1;
    st.curWidth = 0;
    st.curLineType = 9;
    st.lineCap = 0;
    st.lineJoin = 0;
    st.curColor = color;
    st.dashCount = 0;
    st.dashActive = 0;
}

void SelectRenderPen(const CZuvezed& model, CDeviceContext& dc, std::int32_t attr, int width, COLORREF color,
                     const PENTABLEENTRY* penTable, BOOL monochrome)
{
    ZUVEZEDRENDERSTATE& st = model.RenderState();
    int t = AttrLineType(attr);
    if (penTable) {
        st.curPen = AttrPen(attr);
        // There is no range check here: the table needs an entry for each pen number the attribute
        // word can yield.
        const PENTABLEENTRY& e = penTable[st.curPen];
        if (e.width > 0 && st.fillsShown)
            width = st.scalePenTable ? ClampToInt(e.width * 1016 * st.renderScale)
                                     : ClampToInt(e.width * st.deviceDpi);
        // Table styles 1 to 4 pick the line types that kWindowsStyles maps to dash, dot, dash-dot
        // and dash-dot-dot. Other non-negative styles are solid, and a negative one keeps the
        // primitive's own type.
        if (e.style >= 0)
            t = e.style == 1 ? 2 : e.style == 2 ? 1 : e.style == 3 ? 4 : e.style == 4 ? 7 : 9;
        // All bits set means the entry has no colour of its own.
        if (!monochrome && e.color != 0xFFFFFFFFu)
            color = e.color & 0xFFFFFFu;
    }
    if (color == st.curColor && t == st.curLineType && width == st.curWidth)
        return;
    st.curWidth = width;
    st.curColor = color;
    st.curLineType = t;

    const bool windowsStyles = st.windowsLineStyles != 0;
    // The program's own dashes need a solid pen, since the stepping leaves out the gaps itself.
    // With Windows styles the pattern stays as ResetPenCache left it, empty, and the pen makes the
    // dashes.
    if (!windowsStyles)
        BuildDashPattern(st, t, width);
    const int cap = kCaps[std::clamp(st.lineCap, 0, 4)];
    const int join = st.lineJoin == 5 ? PS_JOIN_BEVEL : PS_JOIN_ROUND;
    const int style = windowsStyles ? kWindowsStyles[(t >= 0 && t <= 9) ? t : 9] : PS_SOLID;
    DcPen pen;
    // A line cap asks for a geometric pen even when those are off, because DcPen::Create is given
    // neither cap nor join.
    if ((st.geometricPens || (!windowsStyles && st.lineCap > 0)) && width > 0)
        pen = DcPen::CreateExt(style | PS_GEOMETRIC | cap | join, width, color);
    else if (st.geometricPens)
        pen = DcPen::CreateExt(style | PS_GEOMETRIC, width, color);
    else
        pen = DcPen::Create(style, width, color);
    dc.SelectPen(pen);
    if (st.fillsShown)
        dc.SelectBrush(DcBrush::Solid(color));
}

void StyledMoveTo(const CZuvezed& model, CDeviceContext& dc, int x, int y)
{
    ZUVEZEDRENDERSTATE& st = model.RenderState();
    st.dashIndex = 0;
    if (st.dashCount > 0) {
        st.dashRemaining = st.dashLengths[0];
        // A pattern may begin with an element of no length; the line then starts in the next one
        // that has a length, which can be a gap.
        if (st.dashRemaining <= 0)
            AdvanceDash(st);
    }
    st.dashX = x;
    st.dashY = y;
    dc.MoveTo(x, y);
}

void StyledLineTo(const CZuvezed& model, CDeviceContext& dc, int x, int y)
{
    ZUVEZEDRENDERSTATE& st = model.RenderState();
    if (st.dashCount == 0) {
        dc.LineTo(x, y);
        st.dashX = x;
        st.dashY = y;
        return;
    }
    StepDashedLine(model, dc, x, y);
}

// Walks one unit at a time along the longer axis, so dash lengths count steps on that axis, not
// true distance. Needs a non-empty pattern and a StyledMoveTo before it. With dashes 5, 3 a level
// line from 0 to 20 draws 0-5, 8-13 and 16-20, and the next segment begins with 1 unit of dash
// left.
void StepDashedLine(const CZuvezed& model, CDeviceContext& dc, int x, int y)
{
    ZUVEZEDRENDERSTATE& st = model.RenderState();
    // Widened before subtracting, as the difference of two int coordinates can exceed the int
    // range.
    const long long dx = static_cast<long long>(x) - st.dashX;
    const long long dy = static_cast<long long>(y) - st.dashY;
    const bool yMajor = std::llabs(dx) < std::llabs(dy);
    // References into the render state: stepping them moves the stored position, which the next
    // segment starts from.
    std::int32_t& major = yMajor ? st.dashY : st.dashX;
    std::int32_t& minor = yMajor ? st.dashX : st.dashY;
    const long long c = yMajor ? std::llabs(dy) : std::llabs(dx);
    const long long d = yMajor ? std::llabs(dx) : std::llabs(dy);
    const int sign1 = (yMajor ? dy : dx) < 0 ? -1 : 1;
    const int sign2 = (yMajor ? dx : dy) < 0 ? -1 : 1;
    long long err = c;
    for (long long i = 0; i < c; ++i) {
        // The minor axis moves exactly d times in c steps, so the walk ends on x, y. For 4 across
        // and 2 down, err goes 4, 2, 0 and the minor axis moves on the second and fourth steps.
        err -= d;
        if (err <= 0) {
            minor += sign2;
            err += c;
        }
        major += sign1;
        if (--st.dashRemaining <= 0) {
            const bool wasDash = (st.dashIndex & 1u) == 0;
            AdvanceDash(st);
            const bool isDash = (st.dashIndex & 1u) == 0;
            // Also true when a pattern with an odd number of elements wraps from its last dash to
            // its first.
            if (wasDash == isDash)
                continue; // a skipped element of no length: the dash or gap goes on
            if (isDash)
                dc.MoveTo(st.dashX, st.dashY); // the gap ends here
            else
                dc.LineTo(st.dashX, st.dashY); // the dash ends here
            // The stroke or move to the end point has just been made, so the closing LineTo would
            // add nothing.
            if (i == c - 1)
                return;
        }
    }
    // The segment ends inside a dash: draw it up to the corner, and leave the rest of its length
    // for the next segment.
    if ((st.dashIndex & 1u) == 0)
        dc.LineTo(st.dashX, st.dashY);
}

void DrawStyledPolyline(const CZuvezed& model, CDeviceContext& dc, POINT* points, int count)
{
    if (!points || count <= 0)
        return;
    if (model.RenderState().dashActive) {
        StyledMoveTo(model, dc, points[0].x, points[0].y);
        for (int i = 1; i < count; ++i)
            StyledLineTo(model, dc, points[i].x, points[i].y);
        return;
    }
    // One-pixel lines leave out their end point, so a line of no length is widened to a dot.
    if (count == 2 && points[0] == points[1])
        points[1].x += 1;
    // Used for solid lines and Windows styles. The widening above writes to the caller's array, so
    // the points may come back changed.
    dc.Polyline(points, count);
}

} // namespace qx::model
