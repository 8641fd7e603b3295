// The identify tool's queries: which record lies under a point, its identify text and the points
// the view highlights it with.
#include "model/Zuvezed.h"
#include "model/ZuvezedQueryHelpers.h"

#include "platform/Format.h"
#include "util/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

using namespace qx::model;
using qx::util::DistancePointToArc;
using qx::util::DistancePointToCircle;
using qx::util::DistancePointToSegment;
using qx::util::PointInPolygonInt;

namespace {

// The kinds that stand for a whole text when they lie inside a text group, and that HitTest can
// pass over while staying in the same block. Rectangles, circles and arcs are not among them, even
// inside a group.
bool IsStroke(int op)
{
    return op == REC_LINE || op == REC_POLYLINE || op == REC_POLYGON || op == REC_POLYPOLYGON;
}

// Whether the record lies under (x, y); half is half the tolerance.
bool RecordHit(const std::int32_t* r, int op, double x, double y, int half)
{
    // The comparison is strict, so with half at 0 (a tolerance of 1, halved as an integer) not
    // even a point exactly on the segment counts.
    const auto nearSegment = [&](double ax, double ay, double bx, double by) {
        return DistancePointToSegment(x, y, ax, ay, bx, by) < half;
    };
    // Expects the box words as low x, low y, high x, high y. They are widened to double first, so
    // growing a box near the integer limits cannot overflow.
    const auto outsideBox = [&](const std::int32_t* box, int grow) {
        return x < static_cast<double>(box[0]) - grow || x > static_cast<double>(box[2]) + grow ||
               y < static_cast<double>(box[1]) - grow || y > static_cast<double>(box[3]) + grow;
    };
    switch (op) {
    case REC_LINE:
        return nearSegment(r[2], r[3], r[4], r[5]);
    // Only the four edges count; a point well inside an unfilled rectangle misses it.
    case REC_RECTANGLE:
        return nearSegment(r[2], r[3], r[2], r[5]) || nearSegment(r[2], r[5], r[4], r[5]) ||
               nearSegment(r[4], r[5], r[4], r[3]) || nearSegment(r[4], r[3], r[2], r[3]);
    // The corners may be recorded in either order, hence min and max. The upper bounds are
    // exclusive: x corners 100 and 40 with half 10 accept x from 30 up to, but not including, 110.
    case REC_FILLEDRECTANGLE: {
        const double x0 = std::min(r[2], r[4]) - static_cast<double>(half);
        const double x1 = std::max(r[2], r[4]) + static_cast<double>(half);
        const double y0 = std::min(r[3], r[5]) - static_cast<double>(half);
        const double y1 = std::max(r[3], r[5]) + static_cast<double>(half);
        return x >= x0 && x < x1 && y >= y0 && y < y1;
    }
    case REC_CIRCLE:
        return DistancePointToCircle(x, y, r[2], r[3], r[4]) < half;
    // Start and sweep are doubles taking two words each, at words 5 and 7.
    case REC_ARC:
        return DistancePointToArc(x, y, r[2], r[3], r[4], ReadRecordDouble(r + 5), ReadRecordDouble(r + 7)) <
               half;
    case REC_POLYLINE: {
        // Nothing of the polyline comes nearer than its box.
        if (outsideBox(r + 3, half))
            return false;
        const std::span<const POINT> pts = RecordPoints(r);
        // Starts at the second point, so a polyline of fewer than two points is never hit.
        for (std::size_t i = 1; i < pts.size(); ++i)
            if (nearSegment(pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y))
                return true;
        return false;
    }
    case REC_POLYGON:
        // Inside by the even-odd rule, whatever the tolerance; never outside the box.
        return !outsideBox(r + 3, 0) &&
               PointInPolygonInt(RecordPoints(r), static_cast<int>(x), static_cast<int>(y));
    // The box sits one word later than a polygon's, because the number of polygons comes before
    // the number of points.
    case REC_POLYPOLYGON:
        return !outsideBox(r + 4, 0) &&
               PointInPolygonInt(RecordPoints(r), static_cast<int>(x), static_cast<int>(y));
    // The tolerance plays no part here. The corners are ordered first, and the upper edges are
    // excluded.
    case REC_BITMAP:
    case REC_COMPRESSEDBITMAP:
        return x >= std::min(r[3], r[5]) && x < std::max(r[3], r[5]) && y >= std::min(r[4], r[6]) &&
               y < std::max(r[4], r[6]);
    default:
        return false;
    }
}

// The opcode goes into the top byte and the lower 24 bits stay zero. Both bitmap forms report as
// REC_BITMAP, so a caller need not tell them apart.
int ReportedKind(int op)
{
    return (op == REC_COMPRESSEDBITMAP ? REC_BITMAP : op) << 24;
}

// Lengths, coordinates and areas in the unit the user reads them in.
struct IdentifyUnits {
    // 1016 units make an inch, so one unit is 0.025 mm and 40 units read as 1 mm.
    double length = 25.4 / 1016.0; // per plotter unit
    // The square of the length factor: 645.16 is 25.4 squared, so 1600 square units read as 1 mm².
    double area = 645.16 / (1016.0 * 1016.0);
    double penWidth = 25.4 / 1016.0;
    QString lengthUnit;
    QString areaUnit;
    QString penUnit;

    IdentifyUnits(BOOL metric, double userScale, const QString* userUnitName)
    {
        if (!metric) {
            length = penWidth = 1.0 / 1016.0;
            area = 1.0 / (1016.0 * 1016.0);
        }
        penUnit = lengthUnit = metric ? QStringLiteral("mm") : QStringLiteral("\"");
        areaUnit = metric ? QStringLiteral("mm²") : QStringLiteral("sq.in.");
        // A user scale takes effect only together with a unit name. Areas take its square: at
        // scale 2 in metric, 40 units read as 2 and 1600 square units as 4. The pen width keeps
        // its own factor and unit.
        if (userScale != 0.0 && userUnitName) {
            length *= userScale;
            area *= userScale * userScale;
            lengthUnit = *userUnitName;
            areaUnit = *userUnitName + (metric ? QStringLiteral("²") : QString());
        }
    }
};

QByteArray Utf8(const QString& s)
{
    return s.toUtf8();
}

// The attribute words shown with a text group: those of its first stroke.
void GroupPenWords(RecordRef begin, std::int32_t& word0, std::int32_t& word1)
{
    // Both words stay zero if the group ends before any primitive is met.
    word0 = word1 = 0;
    bool inGroup = false;
    // The walker starts at a block's first record, so everything up to and including the group's
    // begin record is skipped before strokes are looked for. The walk can go on into the next
    // block, which covers a group that spans two.
    RecordWalker w(begin.block);
    while (w.Next()) {
        const std::int32_t* r = w.Record();
        if (!inGroup) {
            inGroup = w.CurrentBlock() == begin.block && w.Offset() == begin.offset;
            continue;
        }
        const int op = w.Opcode();
        if (op == REC_TEXTEND)
            return;
        if (op < kFirstNonPrimitive) {
            word0 = r[0];
            word1 = r[1];
            return;
        }
    }
}

} // namespace

// Passing the last answer back as previous asks for another record under the same point. No state
// is kept between calls: with overlapping lines A and B in one block, recorded in that order, an
// empty previous gives A, and A gives B.
RecordRef CZuvezed::HitTest(RecordRef previous, int& kind, int x, int y, int page, int tolerance) const
{
    kind = 0;
    // The blocks are searched from the page's last back to its first, each from its first record:
    // the answer is the first hit of the latest block holding one. One forward walk finds it.
    RecordRef answer, blockAnswer;
    int answerKind = 0, blockKind = 0, previousKind = 0;
    bool previousHit = false, blockDone = false;
    RecordRef group;
    const RECORDBLOCK* block = nullptr;
    RecordWalker w = WalkPage(page);
    while (w.Next()) {
        // On entering a new block the finished block's answer is banked, replacing that of earlier
        // blocks; a block without a hit leaves the banked one alone.
        if (w.CurrentBlock() != block) {
            if (blockAnswer) {
                answer = blockAnswer;
                answerKind = blockKind;
            }
            block = w.CurrentBlock();
            blockAnswer = {};
            blockDone = false;
        }
        const std::int32_t* r = w.Record();
        const int op = w.Opcode();
        const RecordRef here{block, w.Offset(), w.Segment()};
        // Group tracking comes before the blockDone test, and the group is not cleared at a block
        // change. Otherwise strokes after a skipped begin or end record, or in a following block,
        // would be given to the wrong text or to none.
        if (op == REC_TEXTBEGIN) {
            group = here;
            continue;
        }
        if (op == REC_TEXTEND) {
            group = {};
            continue;
        }
        if (blockDone)
            continue;
        const bool primitive = op < kFirstNonPrimitive;
        // A tolerance of 0 means automatic: a pen width of 10 gives 40, so a hit lies closer than
        // 20 units. Word 1 holds pen attributes only in primitives; in other records it means
        // something else, so they use a flat 30.
        const int t = tolerance != 0 ? tolerance : (primitive ? AttrWidth(r[1]) + 30 : 30);
        if (!RecordHit(r, op, x, y, t / 2))
            continue;
        RecordRef hit = here;
        int hitKind = ReportedKind(op);
        // A stroke of a text answers with the group's begin record, so the whole text is
        // identified and passing it over skips all its strokes at once.
        if (IsStroke(op) && group) {
            hit = group;
            hitKind = REC_TEXTBEGIN << 24;
        }
        if (previous && hit == previous) {
            previousHit = true;
            previousKind = hitKind;
            // Passing a stroke over goes on in its block; any other kind ends the block's walk.
            if (!IsStroke(op))
                blockDone = true;
            continue;
        }
        blockAnswer = hit;
        blockKind = hitKind;
        blockDone = true;
    }
    // The page's last block has no successor to bank its answer in the loop, so it is done here.
    if (blockAnswer) {
        answer = blockAnswer;
        answerKind = blockKind;
    }
    if (answer) {
        kind = answerKind;
        return answer;
    }
    // When nothing but the previous record lies under the point, it is returned again instead of
    // an empty answer.
    if (previousHit) {
        kind = previousKind;
        return previous;
    }
    return {};
}

// Returns 1 with text filled, or 0 with text and pen left as they were, when the reference fails
// its checks or the record is of a kind not described.
int CZuvezed::DescribeRecord(RecordRef record, QString& text, BOOL metric, int& pen, double userScale,
                             const QString* userUnitName) const
{
    // Backs r when the reference names one segment of a line run, so it has to live as long as r
    // is used.
    std::int32_t line[6];
    const std::int32_t* r = CheckedRecord(record, line);
    if (!r)
        return 0;
    const IdentifyUnits u(metric, userScale, userUnitName);
    const auto len = [&](double v) { return v * u.length; };
    // Held in named variables because the format calls take raw pointers into these bytes.
    const QByteArray lengthUnit = Utf8(u.lengthUnit);
    const QByteArray areaUnit = Utf8(u.areaUnit);
    const int op = RecordOp(r[0]);
    QString kindPart;
    switch (op) {
    case REC_LINE: {
        // The ends are converted before the distance is taken, so the length is already in the
        // displayed unit.
        const double x1 = len(r[2]), y1 = len(r[3]), x2 = len(r[4]), y2 = len(r[5]);
        kindPart = qx::CFormatQ("Line\nX1: %2.4f\nY1: %2.4f\nX2: %2.4f\nY2: %2.4f\nLength: %2.4f %s", x1, y1,
                                x2, y2, qx::util::PointDistance(x1, y1, x2, y2), lengthUnit.constData());
        break;
    }
    case REC_RECTANGLE:
    case REC_FILLEDRECTANGLE:
        kindPart = qx::CFormatQ("%sRectangle\nX1: %2.4f\nY1: %2.4f\nX2: %2.4f\nY2: %2.4f",
                                op == REC_FILLEDRECTANGLE ? "Filled " : "", len(r[2]), len(r[3]), len(r[4]),
                                len(r[5]));
        break;
    case REC_CIRCLE:
        kindPart = qx::CFormatQ("Circle\nX: %2.4f\nY: %2.4f\nRadius: %2.4f", len(r[2]), len(r[3]), len(r[4]));
        break;
    case REC_POLYLINE: {
        const std::span<const POINT> pts = RecordPoints(r);
        kindPart = qx::CFormatQ("Polyline\nPoints : %d\nLength : %2.4f %s", static_cast<int>(pts.size()),
                                len(qx::util::PolylineLengthInt(pts)), lengthUnit.constData());
        break;
    }
    case REC_POLYGON: {
        const std::span<const POINT> pts = RecordPoints(r);
        kindPart = qx::CFormatQ("Polygon\nPoints : %d\nArea   : %2.4f %s\nLength : %2.4f %s",
                                static_cast<int>(pts.size()), qx::util::PolygonAreaInt(pts) * u.area,
                                areaUnit.constData(), len(qx::util::PolygonPerimeterInt(pts)),
                                lengthUnit.constData());
        break;
    }
    case REC_POLYPOLYGON: {
        const std::span<const POINT> pts = RecordPoints(r);
        kindPart = qx::CFormatQ("PolyPolygon \nPolygons : %d\nPoints   : %d\nArea     : %2.4f %s", r[2],
                                static_cast<int>(pts.size()), qx::util::PolygonAreaInt(pts) * u.area,
                                areaUnit.constData());
        break;
    }
    case REC_ARC:
        // Angles are stored in radians and shown in degrees: a sweep of pi/2 prints as 90.00.
        kindPart = qx::CFormatQ("Arc\nX: %2.4f\nY: %2.4f\nStart: %4.2f°\nSweep: %4.2f°\nRadius: %2.4f",
                                len(r[2]), len(r[3]), ReadRecordDouble(r + 5) * 180.0 / std::numbers::pi,
                                ReadRecordDouble(r + 7) * 180.0 / std::numbers::pi, len(r[4]));
        break;
    case REC_BITMAP:
    case REC_COMPRESSEDBITMAP: {
        // Without a table entry the size and bit count are shown as 0, while the placement still
        // comes from the record.
        const BITMAPENTRY* e = GetBitmapEntry(r[7]);
        text = qx::CFormatQ(
            "RTL Raster Image\nX1: %2.4f\nY1: %2.4f\nX2: %2.4f\nY2: %2.4f\n\nColumns  : %d\nRows     : "
            "%d\nBitCount : %d",
            len(r[3]), len(r[4]), len(r[5]), len(r[6]), e ? static_cast<int>(e->width) : 0,
            e ? static_cast<int>(e->height) : 0, e ? static_cast<int>(e->bitCount) : 0);
        // An image has no pen, so this returns before the pen lines are added and leaves the
        // caller's pen value untouched.
        return 1;
    }
    case REC_TEXTBEGIN:
        kindPart = QStringLiteral("Text\n") + TextOfRecord(r);
        break;
    default:
        return 0;
    }
    std::int32_t word0 = r[0], word1 = r[1];
    if (op == REC_TEXTBEGIN)
        GroupPenWords(record, word0, word1);
    // The low byte is red, so 0x0000FF prints as ff.00.00.
    const COLORREF c = RecordColor(word0);
    pen = AttrPen(word1);
    // The pen width is not a drawing length: it stays in the unit the pen table shows it in.
    text = kindPart + qx::CFormatQ("\n\nPen   : %d\nColor : %02x.%02x.%02x\nWidth : %2.4f %s", pen,
                                   static_cast<unsigned>(c & 0xFF), static_cast<unsigned>((c >> 8) & 0xFF),
                                   static_cast<unsigned>((c >> 16) & 0xFF), AttrWidth(word1) * u.penWidth,
                                   Utf8(u.penUnit).constData());
    return 1;
}

// TRUE means there are points to highlight. FALSE can still come with a kind set, for images,
// texts, arcs and polypolygons, so a caller has to look at kind before treating it as nothing
// found.
BOOL CZuvezed::GetRecordGeometry(RecordRef record, int& kind, std::vector<POINT>& points, int& pen,
                                 int& lineType, int& width, COLORREF& color) const
{
    points.clear();
    kind = pen = lineType = width = 0;
    color = 0;
    std::int32_t line[6];
    const std::int32_t* r = CheckedRecord(record, line);
    if (!r)
        return FALSE;
    const int op = RecordOp(r[0]);
    // Images and texts report their kind alone; pen, line type, width and colour stay 0.
    if (op >= kFirstNonPrimitive) {
        if (op != REC_BITMAP && op != REC_COMPRESSEDBITMAP && op != REC_TEXTBEGIN)
            return FALSE;
        kind = ReportedKind(op);
        return FALSE;
    }
    kind = op << 24;
    color = RecordColor(r[0]);
    pen = AttrPen(r[1]);
    lineType = AttrLineType(r[1]);
    width = AttrWidth(r[1]);
    try {
        switch (op) {
        case REC_LINE:
        case REC_RECTANGLE:
        case REC_FILLEDRECTANGLE:
            points = {POINT{r[2], r[3]}, POINT{r[4], r[5]}};
            break;
        case REC_CIRCLE:
            // The second point is not a position: its x carries the radius. Centre (500, 300) with
            // radius 50 gives (500, 300) and (50, 0).
            points = {POINT{r[2], r[3]}, POINT{r[4], 0}};
            break;
        case REC_POLYLINE:
        case REC_POLYGON: {
            const std::span<const POINT> pts = RecordPoints(r);
            points.assign(pts.begin(), pts.end());
            break;
        }
        // Arcs and polypolygons yield no points, though their kind and pen attributes are already
        // filled in.
        default:
            break;
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory thus reads as a record without points, not as a partial outline.
        points.clear();
    }
    return points.empty() ? FALSE : TRUE;
}

// Turns a reference into readable record words, or null if it does not fit its block. The result
// points into the block or into line. The block pointer itself is followed, so the block must
// still exist.
const std::int32_t* CZuvezed::CheckedRecord(RecordRef record, std::int32_t (&line)[6]) const
{
    const RECORDBLOCK* b = record.block;
    if (!b || b->used > static_cast<std::uint32_t>(b->capacity) || record.offset >= b->used)
        return nullptr;
    const std::int32_t* r = b->words + record.offset;
    if (RecordLength(r, b->used - record.offset) <= 0)
        return nullptr;
    // A plain record has only segment 0; any other number is refused.
    if (RecordOp(r[0]) != REC_LINERUN)
        return record.segment == 0 ? r : nullptr;
    if (record.segment >= static_cast<std::uint32_t>(r[2]))
        return nullptr;
    // A run stores steps relative to the point before, so a segment's ends are known only after
    // walking from the start. Each pass overwrites line, and the last leaves the wanted one:
    // segment 2 takes three passes.
    int x = r[3], y = r[4];
    for (std::uint32_t i = 0; i <= record.segment; ++i)
        RunSegmentRecord(r, static_cast<int>(i), x, y, line);
    return line;
}
