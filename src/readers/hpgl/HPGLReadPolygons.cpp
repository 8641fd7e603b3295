// Polygon mode and its buffer, area fills and outlines, rectangles, wedges, fill types, raster
// fill patterns and the transparency mode; fills crossing the input window are clipped here.
#include "readers/hpgl/HPGLRead.h"

#include "readers/hpgl/HpglHelpers.h"

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <new>

using namespace hpgl;

namespace {

// A wedge with a tiny chord angle would ask for millions of points; a tenth of a degree is far
// finer than any plotter draws.
constexpr int kMaxWedgeChords = 3600;

} // namespace

// ---- the polygon buffer ---------------------------------------------------------------------

bool HPGLRead::ResizePolyBuffer(int capacity)
{
    // Both buffers get the same size because EdgePolygonBuffer copies runs from m_polyBuffer to
    // m_outPoints without a check of its own.
    try {
        m_polyBuffer.resize(capacity);
        m_outPoints.resize(capacity);
    } catch (const std::bad_alloc&) {
        ReadFailed(qx::model::ReadFailure::OutOfMemory, "no memory for the polygon buffer");
        return false;
    }
    // The capacity is recorded only after both resizes succeeded, so it never promises room that a
    // failed allocation did not provide.
    m_nPolyCapacity = capacity;
    return true;
}

// Adds one fixed step of room. A step that would pass kPolyBufferLimit is refused with OverBound,
// and the buffer and its capacity stay as they were.
bool HPGLRead::GrowPolyBuffer()
{
    const int capacity = m_nPolyCapacity + kPolyBufferGrowth;
    if (capacity > kPolyBufferLimit) {
        ReadFailed(qx::model::ReadFailure::OverBound, "polygon with more points than the polygon bound");
        return false;
    }
    return ResizePolyBuffer(capacity);
}

// Does no bounds check: the caller must have made sure that m_nPolyCount is below the capacity.
// The record carries the current subpolygon number, which is how the fill and edge loops later
// find the runs.
void HPGLRead::AppendPolyRecord(double x, double y, int penDown)
{
    m_polyBuffer[m_nPolyCount++] = {x, y, m_nSubpolygon, penDown};
}

// Ends polygon mode but keeps the records and m_nSubpolygon, since filling and edging read both
// afterwards. When the buffer is full, the closing record is left out.
void HPGLRead::CloseSubpolygon()
{
    // Only the first subpolygon is closed back to the point where polygon mode began.
    if (m_nPolyCount < m_nPolyCapacity && m_nSubpolygon == 0)
        AppendPolyRecord(m_dPolyStartX, m_dPolyStartY, m_bPenDown ? 1 : 0);
    m_bPolygonMode = false;
    m_bStartRecorded = false;
}

void HPGLRead::OpenSubpolygon()
{
    m_bPolygonMode = true;
    // The room counted since construction is taken now, by the first polygon.
    if (m_polyBuffer.size() < size_t(m_nPolyCapacity) && !ResizePolyBuffer(m_nPolyCapacity)) {
        // With a capacity of zero the room test in CloseSubpolygon fails, so nothing is written to
        // a buffer that could not be allocated.
        m_nPolyCapacity = 0;
        m_bStartRecorded = true;
        return;
    }
    // Only subpolygon 0 empties the buffer and stores the start point. Later subpolygons add to
    // the same records, so m_nSubpolygon must have its new value before this method is called.
    if (m_nSubpolygon == 0) {
        if (m_nPolyCapacity == 0 && !GrowPolyBuffer()) {
            m_bStartRecorded = true;
            return;
        }
        m_nPolyCount = 0;
        // The pen position on entry becomes record 0 and counts as pen down, whatever the pen
        // state is.
        AppendPolyRecord(m_dPenX, m_dPenY, 1);
        m_dPolyStartX = m_dPenX;
        m_dPolyStartY = m_dPenY;
    }
    m_bStartRecorded = true;
}

void HPGLRead::ResetPolyBuffer()
{
    m_nPolyCount = 0;
    m_nSubpolygon = 0;
}

// PM 0 starts a new polygon, PM 1 ends one subpolygon and begins the next, PM 2 leaves polygon
// mode. ReadInt gives INT16_MIN when there is no value, and PM then acts as PM 0. Modes 1 and 2
// outside polygon mode are ignored.
void HPGLRead::CmdPM()
{
    int mode = ReadInt();
    if (mode == INT16_MIN)
        mode = 0;
    if (mode == 0) {
        m_nSubpolygon = 0;
        OpenSubpolygon();
        m_bSavedPenDown = m_bPenDown;
    } else if (mode == 1 && m_bPolygonMode) {
        // The order matters: the closing must still see the old number, because only number 0 gets
        // a closing record, and the opening must see the new one, or it would empty the buffer.
        CloseSubpolygon();
        ++m_nSubpolygon;
        OpenSubpolygon();
    } else if (mode == 2 && m_bPolygonMode) {
        CloseSubpolygon();
        // The pen returns to where polygon mode began, with the up or down state saved at PM 0, so
        // drawing goes on as if the polygon had not moved it.
        m_dPenX = m_dPolyStartX;
        m_dPenY = m_dPolyStartY;
        m_bPenDown = m_bSavedPenDown;
    }
}

// ---- fills and outlines -------------------------------------------------------------------

void HPGLRead::FillPolygonBuffer()
{
    // A fill requested while polygon mode is still on ends the polygon first, as PM 2 would, but
    // without moving the pen back.
    if (m_bPolygonMode)
        CloseSubpolygon();
    if (m_nMergeControl == 170 || m_nPolyCount <= 0 || m_bWhitePen)
        return;
    std::vector<POINT> points;
    std::vector<int> counts;
    try {
        // Room for all records is taken at once, so the later additions to points do not
        // reallocate outside this try block.
        points.reserve(m_nPolyCount);
    } catch (const std::bad_alloc&) {
        ReadFailed(qx::model::ReadFailure::OutOfMemory, "no memory for a polygon");
        return;
    }
    // Without a PM 1 all records form one contour, pen-up records included. Fewer than three
    // points enclose no area.
    if (m_nSubpolygon == 0) {
        if (m_nPolyCount < 3)
            return;
        for (int i = 0; i < m_nPolyCount; ++i)
            points.push_back(ToPlotter(m_polyBuffer[i].x, m_polyBuffer[i].y));
        PaintFill(1, &m_nPolyCount, points.data());
        return;
    }
    // j walks through the records once, while number follows the subpolygon they belong to. Each
    // pass of the loop consumes one run of equal numbers.
    int j = 0;
    int firstRun = -1;
    for (int number = 0; number <= m_nSubpolygon && j < m_nPolyCount; ++number) {
        // Subpolygon numbers only grow through the buffer: numbers without records are empty runs
        // and are stepped over at once (a file of many PM 1 would otherwise cost quadratic time).
        if (m_polyBuffer[j].subpolygon < number)
            break;
        // For records numbered 0, 0, 0, 5, 5, 5 the second pass starts with number 1, finds 5 at j
        // and jumps straight to 5.
        if (m_polyBuffer[j].subpolygon > number)
            number = m_polyBuffer[j].subpolygon;
        const int start = j;
        while (j < m_nPolyCount && m_polyBuffer[j].subpolygon == number)
            ++j;
        const int length = j - start;
        if (number == 0)
            firstRun = length;
        // A run that is too short is left out of both points and counts. The two must stay in
        // step, because counts alone tells where each contour begins in points.
        if (length < 3)
            continue;
        for (int i = start; i < j; ++i)
            points.push_back(ToPlotter(m_polyBuffer[i].x, m_polyBuffer[i].y));
        counts.push_back(length);
    }
    if (counts.empty())
        return;
    // A first run followed by too little to form another contour is painted alone.
    if (firstRun >= 3 && m_nPolyCount - firstRun < 3) {
        PaintFill(1, &firstRun, points.data());
        return;
    }
    PaintFill(static_cast<int>(counts.size()), counts.data(), points.data());
}

void HPGLRead::PaintFill(int runs, const int* counts, POINT* points)
{
    // A single contour goes through EmitPolygon, which also drops a doubled last point; several
    // contours are passed on together so that they can form holes.
    const auto paint = [&] {
        if (runs == 1)
            EmitPolygon(counts[0], points);
        else
            EmitPolyPolygon(runs, counts, points);
    };
    // White shading is only visible as an opaque overpaint, so it is painted solid white, and
    // only while transparency is off.
    if (m_nFillType == 10 && m_nShadingLevel == 0) {
        if (m_bTransparency)
            return;
        // Only the fill type and pen colour given to the output change here; m_nFillType and
        // m_nShadingLevel keep their values. After painting, the colour comes back from the pen
        // table and the shading is set again, so later drawing is not left white.
        SetFillType(1, 0, 0);
        SetPenColor(0xFFFFFF);
        paint();
        SetPenColor(m_pens[m_nCurrentPen].color);
        SetFillType(10, 0, 0);
        return;
    }
    paint();
}

// Draws the pen-down records of each subpolygon as a polyline. The records stay in the buffer, so
// the same polygon can be both filled and edged.
void HPGLRead::EdgePolygonBuffer()
{
    if (m_bPolygonMode)
        CloseSubpolygon();
    if (m_nPolyCount < 3 || m_bWhitePen)
        return;
    int j = 0;
    for (int number = 0; number <= m_nSubpolygon && j < m_nPolyCount; ++number) {
        if (m_polyBuffer[j].subpolygon != number) {
            // An empty run only passes over the pen-up records at j; the numbers up to the next
            // record's are empty as well.
            if (m_polyBuffer[j].subpolygon < number)
                break;
            while (j < m_nPolyCount && m_polyBuffer[j].penDown == 0)
                ++j;
            if (j >= m_nPolyCount || m_polyBuffer[j].subpolygon < number)
                break;
            number = m_polyBuffer[j].subpolygon;
        }
        // s is the first record of the pen-down run and r its length.
        int s = j;
        int r = 0;
        while (j < m_nPolyCount && m_polyBuffer[j].subpolygon == number && m_polyBuffer[j].penDown == 1) {
            ++r;
            ++j;
        }
        while (j < m_nPolyCount && m_polyBuffer[j].penDown == 0)
            ++j;
        if (r == 0)
            continue;
        // A lone pen-down record is the end of a line whose start is the record before it. With a
        // pen-up move in record 4 and a pen-down point in record 5, s becomes 4 and r becomes 2,
        // which draws the segment from 4 to 5. Record 0 has no predecessor and is left as it is.
        if (r == 1 && s > 0) {
            --s;
            r = 2;
        }
        for (int i = 0; i < r; ++i)
            m_outPoints[i] = ToPlotter(m_polyBuffer[s + i].x, m_polyBuffer[s + i].y);
        EmitPolyline(r, m_outPoints.data());
    }
}

void HPGLRead::EmitPolygon(int n, POINT* points)
{
    if (n <= 0)
        return;
    // The last point is dropped when it repeats the one before, as happens when the plot returns
    // to the start itself and CloseSubpolygon then adds the start again.
    if (n >= 2 && points[n - 1] == points[n - 2])
        --n;
    if (m_bWindowActive) {
        int minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
        for (int i = 1; i < n; ++i) {
            minX = std::min(minX, points[i].x);
            maxX = std::max(maxX, points[i].x);
            minY = std::min(minY, points[i].y);
            maxY = std::max(maxY, points[i].y);
        }
        // Clipping is done only when the bounding box leaves the window; touching the edge still
        // counts as inside. With a window from 0 to 100, a largest x of 100 is painted directly
        // and 101 is clipped.
        if (minX < m_nWinX1 || maxX > m_nWinX2 || minY < m_nWinY1 || maxY > m_nWinY2) {
            ClipPolygonToWindow(n, points);
            return;
        }
    }
    Polygon(n, points);
}

void HPGLRead::EmitPolyPolygon(int k, const int* counts, const POINT* points)
{
    if (!m_bWindowActive) {
        PolyPolygon(points, counts, k);
        return;
    }
    // The contours lie one after another in points, so the sum of their lengths is the number of
    // points to measure.
    int total = 0;
    for (int i = 0; i < k; ++i)
        total += counts[i];
    if (total <= 0)
        return;
    int minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (int i = 1; i < total; ++i) {
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    // A box that lies outside, or only touches a window edge, shares no area with the window and
    // paints nothing.
    if (m_nWinX1 >= maxX || minX >= m_nWinX2 || m_nWinY1 >= maxY || minY >= m_nWinY2)
        return;
    // Contours wholly inside go out in one call, which keeps them together as a single shape.
    if (minX >= m_nWinX1 && maxX <= m_nWinX2 && minY >= m_nWinY1 && maxY <= m_nWinY2) {
        PolyPolygon(points, counts, k);
        return;
    }
    ClipPolyPolygonToWindow(k, counts, points);
}

void HPGLRead::ClipPolygonToWindow(int n, const POINT* points)
{
    ClipToWindow(1, &n, points);
}

void HPGLRead::ClipPolyPolygonToWindow(int k, const int* counts, const POINT* points)
{
    ClipToWindow(k, counts, points);
}

void HPGLRead::ClipToWindow(int contours, const int* counts, const POINT* points)
{
    using namespace ClipperLib;
    try {
        Paths subject(contours);
        // p is not reset between contours: it runs on through the whole array, so the counts must
        // add up to the number of points supplied.
        const POINT* p = points;
        for (int c = 0; c < contours; ++c) {
            subject[c].reserve(counts[c]);
            for (int i = 0; i < counts[c]; ++i, ++p)
                subject[c].emplace_back(p->x, p->y);
        }
        const Path window = {{m_nWinX1, m_nWinY1},
                             {m_nWinX2, m_nWinY1},
                             {m_nWinX2, m_nWinY2},
                             {m_nWinX1, m_nWinY2},
                             {m_nWinX1, m_nWinY1}};
        Clipper clipper;
        // The last argument marks the paths as closed, which makes Clipper treat them as areas
        // instead of lines.
        clipper.AddPaths(subject, ptSubject, true);
        clipper.AddPath(window, ptClip, true);
        Paths result;
        if (!clipper.Execute(ctIntersection, result, pftEvenOdd, pftEvenOdd))
            return;
        // Holes come out as contours of their own and are painted as such.
        std::vector<POINT> out;
        // An intersection cannot reach beyond the subject's own 32-bit coordinates, so converting
        // the 64-bit results back loses nothing. The vector out is reused to save allocations.
        for (const Path& path : result) {
            out.clear();
            for (const IntPoint& ip : path)
                out.push_back({static_cast<std::int32_t>(ip.X), static_cast<std::int32_t>(ip.Y)});
            if (!out.empty())
                Polygon(static_cast<int>(out.size()), out.data());
        }
    } catch (const std::exception&) {
        // Out of memory or a contour the kit refuses: the rest of the fill is not drawn.
    }
}

void HPGLRead::CmdFP()
{
    int rule = ReadInt();
    if (rule == INT16_MIN)
        rule = 0;
    // The mode is passed on only when it changes; m_nLastFillMode must therefore always match what
    // was last given to SetFillMode.
    if (rule != m_nLastFillMode) {
        SetFillMode(rule);
        m_nLastFillMode = rule;
    }
    FillPolygonBuffer();
}

void HPGLRead::CmdEP()
{
    EdgePolygonBuffer();
}

// ---- rectangles and wedges ----------------------------------------------------------------

void HPGLRead::CmdEA()
{
    // The parameters are read first, and the polygon buffer is emptied even when they are
    // incomplete and no rectangle is drawn.
    const int n = ReadParams(2);
    ResetPolyBuffer();
    if (n == 2) {
        const POINT a = ToPlotter(m_dPenX, m_dPenY);
        const POINT b = ToPlotter(P[0], P[1]);
        Rectangle(a.x, a.y, b.x, b.y);
    }
}

void HPGLRead::CmdER()
{
    if (ReadParams(2) != 2)
        return;
    const POINT a = ToPlotter(m_dPenX, m_dPenY);
    // The offset is added to the pen position before the conversion, so both corners pass through
    // the same mapping. The pen itself does not move.
    const POINT b = ToPlotter(m_dPenX + P[0], m_dPenY + P[1]);
    Rectangle(a.x, a.y, b.x, b.y);
}

void HPGLRead::CmdRA()
{
    const int n = ReadParams(2);
    ResetPolyBuffer();
    if (n == 2 && m_nMergeControl != 165) {
        const POINT a = ToPlotter(m_dPenX, m_dPenY);
        const POINT b = ToPlotter(P[0], P[1]);
        FilledRectangle(a.x, a.y, b.x, b.y);
    }
}

void HPGLRead::CmdRR()
{
    const int n = ReadParams(2);
    ResetPolyBuffer();
    if (n == 2 && m_nMergeControl != 165) {
        const POINT a = ToPlotter(m_dPenX, m_dPenY);
        // Here the parameters are an offset from the pen, where RA takes them as the opposite
        // corner itself.
        const POINT b = ToPlotter(m_dPenX + P[0], m_dPenY + P[1]);
        FilledRectangle(a.x, a.y, b.x, b.y);
    }
}

// The parameters are radius, start angle, sweep and an optional chord angle, all angles in
// degrees. The pen position is the centre, and fewer than three parameters draw nothing.
void HPGLRead::DrawWedge(bool filled)
{
    const int params = ReadParams(4);
    if (params < 3)
        return;
    m_nSubpolygon = 0;
    m_bPolygonMode = false;
    const double r = P[0];
    const double g = std::fmod(P[1] * kDegToRad, kFullTurn);
    double s = P[2] * kDegToRad;
    double step = params == 4 ? P[3] * kDegToRad : kChordStep;
    if (step == 0)
        step = kChordStep;
    // The sign of the sweep gives the direction, so a negative sweep negates the step. Either way
    // the sweep is limited to one full turn.
    if (s >= 0) {
        if (s > kFullTurn)
            s = kFullTurn;
    } else {
        step = -step;
        if (s < -kFullTurn)
            s = -kFullTurn;
    }
    // Only whole chords are counted; the rest is covered by the end point added after the loop. A
    // sweep of 90 degrees with the default 4 gives 22.5, so n is 22. Limiting n also bounds the
    // memory taken below.
    const int n = ClampToInt(0, std::fabs(s / step), kMaxWedgeChords);
    // Tested on the parameter in degrees, where 360 is exact. A full circle leaves out the centre,
    // so no radius lines are drawn.
    const bool closed = P[2] == 360;
    const double cx = m_dPenX, cy = m_dPenY;
    std::vector<POINT> pts;
    // Besides the n chord ends there are at most four points: the start, the end and the centre
    // twice. The 90 degree example has 26.
    pts.reserve(n + 4);
    const auto at = [&](double a) { return ToPlotter(cx + r * std::cos(a), cy + r * std::sin(a)); };
    if (!closed)
        pts.push_back(ToPlotter(cx, cy));
    pts.push_back(at(g));
    double a = g;
    for (int k = 0; k < n; ++k) {
        a += step;
        pts.push_back(at(a));
    }
    // The end is computed from the angles themselves, not from the summed steps, so rounding in
    // the loop cannot shift it.
    pts.push_back(at(g + s));
    if (!closed)
        pts.push_back(ToPlotter(cx, cy));
    if (filled)
        EmitPolygon(static_cast<int>(pts.size()), pts.data());
    else
        EmitPolyline(static_cast<int>(pts.size()), pts.data());
}

void HPGLRead::CmdEW()
{
    DrawWedge(false);
}
void HPGLRead::CmdWG()
{
    DrawWedge(true);
}

// ---- fill attributes ----------------------------------------------------------------------

void HPGLRead::CmdFT()
{
    // Every FT puts the level back to 100, so a level left by an earlier type 10 cannot trigger
    // the white overpaint in PaintFill.
    m_nShadingLevel = 100;
    const int type = ReadInt();
    const auto intOr0 = [this] {
        const int v = ReadInt();
        return v == INT16_MIN ? 0 : v;
    };
    // FT without a type selects solid fill, type 1.
    if (type == INT16_MIN) {
        m_nFillType = 1;
        SetFillType(1, 0, 0);
        return;
    }
    m_nFillType = type;
    switch (type) {
    case 3:
    case 4: {
        int spacing = intOr0();
        // The spacing is given in user units while scaling is on and is converted with the y
        // factor. The clamp keeps a huge product within int.
        if (m_bScaling)
            spacing = ClampToInt(INT32_MIN, spacing * m_dSy, INT32_MAX);
        const int angle = intOr0();
        SetFillType(type, spacing, angle);
        break;
    }
    case 10: {
        // The level is cut to a whole number: 0.5 becomes 0, which PaintFill handles as white.
        double level = 100;
        ReadReal(level);
        m_nShadingLevel = ClampToInt(INT32_MIN, level, INT32_MAX);
        SetFillType(10, m_nShadingLevel, 0);
        break;
    }
    case 11: {
        // The two values are read in separate statements because C++ does not fix the order in
        // which call arguments are evaluated, and the stream order matters.
        const int index = intOr0();
        const int second = intOr0();
        SetFillType(11, index, second);
        break;
    }
    case 21:
    case 22:
        SetFillType(type, intOr0(), 0);
        break;
    default:
        SetFillType(type, 0, 0);
        break;
    }
}

void HPGLRead::CmdAC()
{
    // Without two parameters the anchor is the point 0, 0, converted like any other coordinate.
    double x = 0, y = 0;
    if (ReadParams(2) == 2) {
        x = P[0];
        y = P[1];
    }
    const POINT p = ToPlotter(x, y);
    SetAnchorCorner(p.x, p.y);
}

void HPGLRead::CmdRF()
{
    const int index = ReadInt();
    if (index == INT16_MIN)
        return;
    const int w = ReadInt();
    const int h = ReadInt();
    // Without a size there is nothing to define; the pixel values left in the stream are passed
    // over by the main loop.
    if (w <= 0 || h <= 0)
        return;
    // Each row is padded to an even number of bytes: a width of 8 needs 1 byte and takes 2, a
    // width of 17 needs 3 and takes 4.
    int rowBytes = (w + 7) / 8;
    if (rowBytes & 1)
        ++rowBytes;
    std::vector<BYTE> bits;
    // Rows are allocated as their values arrive, and a pixel list that ends early defines no
    // pattern, so a size taken from a damaged file costs neither memory nor time.
    for (int row = 0; row < h; ++row) {
        bits.resize(static_cast<std::size_t>(row + 1) * rowBytes, 0);
        BYTE* line = bits.data() + static_cast<std::size_t>(row) * rowBytes;
        for (int x = 0; x < w; ++x) {
            const int v = ReadInt();
            if (v == INT16_MIN)
                return;
            // Any positive value sets the pixel, the leftmost in the highest bit. Pixel 10 goes to
            // byte 1 with mask 0x20.
            if (v > 0)
                line[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
        }
    }
    // Set bits mark the background pen, clear bits the drawing pen.
    for (BYTE& b : bits)
        b = static_cast<BYTE>(~b);
    DefineFillPattern(index, w, h, static_cast<int>(bits.size()), bits.data());
}

void HPGLRead::CmdSV()
{
    // The value after a 1 is read only to move past it; nothing is kept from this command.
    if (ReadInt() == 1)
        ReadInt();
}

void HPGLRead::CmdTR()
{
    // TR without a value switches transparency on, and values other than 0 and 1 change nothing.
    // The white pen flag, which makes polygon fills and edges draw nothing, is taken from the pen
    // selected at this moment.
    const int v = ReadInt();
    if (v == 0) {
        m_bTransparency = false;
        m_bWhitePen = false;
    } else if (v == 1 || v == INT16_MIN) {
        m_bTransparency = true;
        m_bWhitePen = m_pens[m_nCurrentPen].color == 0xFFFFFF;
    }
}
