#include "model/RenderPage.h"

#include "app/Settings.h"
#include "model/Clipper.h"
#include "model/DrawingWork.h"
#include "model/Hatch.h"
#include "model/RenderBitmap.h"
#include "model/RenderPen.h"
#include "model/RenderTransform.h"
#include "model/WorkLimit.h"
#include "model/Zuvezed.h"
#include "platform/BandThreads.h"
#include "platform/DeviceContext.h"
#include "platform/Progress.h"
#include "util/Geometry.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <new>
#include <cmath>
#include <memory>
#include <vector>

namespace qx::model {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kPatternSlots = 64;
// Fill patterns are small tiles; anything larger is not a pattern a plotter could hold.
constexpr int kMaxPatternSide = 8192;
// A sweep of many turns redraws the same circle; this many chords is more than any view shows.
constexpr long long kMaxArcChords = qx::util::kMaxFigureChords;

enum class Area { Rectangle, Polygon, PolyPolygon };

struct FillState {
    int type = 1;
    int shading = 100;
    int spacing = 0;
    int angle = 0;
    int pattern = 0;
};

// The one ink of a monochrome drawing: the colour asked for, else black on a light background
// and white on a dark one, so that the drawing never vanishes into its background.
COLORREF MonochromeInk(const RENDEROPTIONS& o)
{
    if (o.monoColour != 0xFFFFFFFFu)
        return o.monoColour & 0xFFFFFFu;
    const int luma =
        (299 * GetRValue(o.background) + 587 * GetGValue(o.background) + 114 * GetBValue(o.background)) /
        1000;
    return luma < 128 ? RGB(255, 255, 255) : RGB(0, 0, 0);
}

// Nearest-pixel resize of a monochrome tile (what a black-and-white StretchBlt does).
QImage ScaleMono(const QImage& src, int width, int height)
{
    QImage out(width, height, QImage::Format_Mono);
    if (out.isNull())
        return {};
    out.setColorTable(src.colorTable());
    out.fill(1);
    for (int y = 0; y < height; ++y) {
        const uchar* in =
            src.constScanLine(static_cast<int>(static_cast<long long>(y) * src.height() / height));
        uchar* o = out.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const int sx = static_cast<int>(static_cast<long long>(x) * src.width() / width);
            const int bit = (in[sx >> 3] >> (7 - (sx & 7))) & 1;
            if (bit)
                o[x >> 3] |= static_cast<uchar>(0x80 >> (x & 7));
            else
                o[x >> 3] &= static_cast<uchar>(~(0x80 >> (x & 7)));
        }
    }
    return out;
}

// The records of a block as a walk meets them: a block whose fill exceeds its room is passed
// over, and an unknown record ends its block. f(record, opcode, words) returns false to stop;
// ForEachRecord returns false after the page-end record or when f stopped.
template <class F> bool ForEachRecord(const RECORDBLOCK* block, F&& f)
{
    if (block->used > static_cast<std::uint32_t>(block->capacity))
        return true;
    for (std::uint32_t pos = 0; pos < block->used;) {
        const std::int32_t* r = block->words + pos;
        const int n = RecordLength(r, block->used - pos);
        if (n <= 0)
            break;
        const int op = RecordOp(r[0]);
        if (!f(r, op, n) || op == REC_PAGEEND)
            return false;
        pos += static_cast<std::uint32_t>(n);
    }
    return true;
}

// A band polls for a cancel after about as many records as a block of short lines holds.
constexpr int kRecordsPerPoll = 2048;

// A run of blocks of a page with the records the bands must see, each with the slices of rows
// its pixels may reach: every record that is not a shape reaches them all (they change the state
// later shapes are drawn with), and shapes wholly outside the picture are left out. A banded
// render sorts the page once, each thread a share of the runs, instead of every band working
// out every record's rows.
struct SortedRun {
    static constexpr int kBlocks = 4;
    // A record is kept as its block's place in the run and its word offset in that block.
    static constexpr int kOffsetBits = 29;
    static constexpr std::uint32_t kOffsetMask = (std::uint32_t{1} << kOffsetBits) - 1;
    static_assert(kBlocks <= (1 << (32 - kOffsetBits)));

    std::vector<const RECORDBLOCK*> blocks;
    std::vector<std::uint32_t> records;
    // Per record, its first slice and its last slice times 256.
    std::vector<std::uint16_t> slices;
    // The page ends in this run.
    bool pageEnd = false;
    // A block too large for the offsets: every band looks at every record of the run.
    bool whole = false;
};

// Record i of a sorted run's list.
inline const std::int32_t* RecordIn(const SortedRun& run, std::size_t i)
{
    const std::uint32_t at = run.records[i];
    return run.blocks[at >> SortedRun::kOffsetBits]->words + (at & SortedRun::kOffsetMask);
}

long long WidestTablePen(const RENDEROPTIONS& o, int dpi);

// A record weighs on a band's drawing by its words and this much more.
constexpr long long kRecordWeight = 4;

// Sorts runs of records for a banded render: a shape reaches the slices its rows, widened by as
// far as its pen can reach, touch; the band still checks each shape itself, so a band given too
// much draws the same, and the reach is never less than that check's. What the records weigh
// where they lie is added to the weights the bands are then cut by.
class BandSorter {
public:
    BandSorter(const RENDEROPTIONS& o, const RenderTransform& xf, long long tableWidest, int top, int bottom,
               const qx::RowSlices& slices)
        : m_o(o), m_xf(xf), m_tableWidest(tableWidest), m_top(top), m_bottom(bottom), m_slices(slices)
    {
    }

    void Sort(SortedRun& run, qx::BandWeights& weights) const
    {
        run.pageEnd = false;
        run.whole = false;
        for (const RECORDBLOCK* block : run.blocks)
            if (static_cast<std::uint32_t>(block->capacity) > SortedRun::kOffsetMask)
                run.whole = true;
        try {
            if (!run.whole)
                for (std::size_t i = 0; i < run.blocks.size() && !run.pageEnd; ++i)
                    run.pageEnd = !SortBlock(run, i, weights);
        } catch (const std::bad_alloc&) {
            run.whole = true;
        }
        if (!run.whole)
            return;
        // Without lists every band walks the run; only where the page ends is wanted.
        std::vector<std::uint32_t>().swap(run.records);
        std::vector<std::uint16_t>().swap(run.slices);
        run.pageEnd = false;
        for (std::size_t i = 0; i < run.blocks.size() && !run.pageEnd; ++i)
            run.pageEnd = !ForEachRecord(run.blocks[i], [](const std::int32_t*, int, int) { return true; });
    }

private:
    bool SortBlock(SortedRun& run, std::size_t index, qx::BandWeights& weights) const
    {
        const RECORDBLOCK* block = run.blocks[index];
        const std::uint32_t base = static_cast<std::uint32_t>(index) << SortedRun::kOffsetBits;
        return ForEachRecord(block, [&](const std::int32_t* r, int op, int words) {
            int first = 0, last = m_slices.Count() - 1;
            if (op < kFirstNonPrimitive) {
                Reach(r, op, words, first, last);
                if (first > last)
                    return true;
            }
            run.records.push_back(base | static_cast<std::uint32_t>(r - block->words));
            run.slices.push_back(static_cast<std::uint16_t>(first | last << 8));
            weights.Add(first, last, words + kRecordWeight);
            return true;
        });
    }

    // The plotter box that the band's own test maps for a shape other than a line, as x1, y1, x2,
    // y2; false for shapes of other kinds.
    static bool ShapeBox(const std::int32_t* r, int op, int words, std::array<double, 4>& box)
    {
        switch (op) {
        case REC_POLYLINE:
        case REC_POLYGON:
            if (r[2] <= 0)
                return false;
            box = {double(r[3]), double(r[4]), double(r[5]), double(r[6])};
            return true;
        case REC_RECTANGLE:
        case REC_FILLEDRECTANGLE:
            box = {double(r[2]), double(r[3]), double(r[4]), double(r[5])};
            return true;
        case REC_CIRCLE:
        case REC_ARC: {
            const double cx = r[2], cy = r[3], radius = r[4];
            box = {cx - radius, cy - radius, cx + radius, cy + radius};
            return true;
        }
        case REC_POLYPOLYGON:
            if (words < 8)
                return false;
            box = {double(r[4]), double(r[5]), double(r[6]), double(r[7])};
            return true;
        default:
            return false;
        }
    }

    // The slices a shape may draw in (none when first > last); shapes of other kinds reach all.
    void Reach(const std::int32_t* r, int op, int words, int& first, int& last) const
    {
        const long long width = m_o.showFills ? RenderTransform::Trunc(AttrWidth(r[1]) * m_o.scale) : 0;
        long long top = 0, bottom = 0, reach = 0;
        if (op == REC_LINE) {
            // As the band's own test before it clips a line.
            const POINT a = m_xf.MapInt(r[2], r[3]), b = m_xf.MapInt(r[4], r[5]);
            top = std::min(a.y, b.y);
            bottom = std::max(a.y, b.y);
            reach = std::max(width, m_tableWidest) / 2 + 2;
        } else if (op == REC_LINERUN) {
            // The rows of all its lines; each is tested again as a line where it is drawn.
            int x = r[3], y = r[4];
            if (!m_xf.Rotated()) {
                // Unturned, a row depends on y alone and never goes back as y grows: the
                // highest and lowest y give the run's first and last rows.
                int low = y, high = y;
                for (int i = 0; i < r[2]; ++i) {
                    y += RunStepY(r[5 + i]);
                    low = std::min(low, y);
                    high = std::max(high, y);
                }
                const long long a = m_xf.MapInt(x, low).y, b = m_xf.MapInt(x, high).y;
                top = std::min(a, b);
                bottom = std::max(a, b);
            } else {
                top = bottom = m_xf.MapInt(x, y).y;
                for (int i = 0; i < r[2]; ++i) {
                    x += RunStepX(r[5 + i]);
                    y += RunStepY(r[5 + i]);
                    const long long py = m_xf.MapInt(x, y).y;
                    top = std::min(top, py);
                    bottom = std::max(bottom, py);
                }
            }
            reach = std::max(width, m_tableWidest) / 2 + 2;
        } else if (std::array<double, 4> plotted; ShapeBox(r, op, words, plotted)) {
            const RECT box = m_xf.MapBox(plotted[0], plotted[1], plotted[2], plotted[3]);
            top = box.top;
            bottom = box.bottom;
            // A whole pen width, more than the band's own test allows for.
            reach = std::max(width, m_tableWidest) + 2;
        } else {
            return;
        }
        const long long lo = std::max<long long>(top - reach, m_top);
        const long long hi = std::min<long long>(bottom + reach, m_bottom);
        if (lo > hi) {
            first = 1;
            last = 0;
            return;
        }
        first = m_slices.SliceOf(static_cast<int>(lo));
        last = m_slices.SliceOf(static_cast<int>(hi));
    }

    const RENDEROPTIONS& m_o;
    const RenderTransform& m_xf;
    long long m_tableWidest;
    int m_top;
    int m_bottom;
    const qx::RowSlices& m_slices;
};

// Where a walk over sorted runs stands: the run, and the record of its list.
struct SortedPlace {
    std::size_t run = 0;
    std::size_t record = 0;
};

// A band of a banded render while it is drawn. A thread whose band is done takes over the lower
// rows of a band still drawing, from the record that band has come to: the band draws the records
// before it in all its rows and the rest only in the rows it keeps, the taker only the rest, so
// every row still gets every record in the order of one pass.
struct BandShare {
    int firstSlice = 0;
    int lastSlice = 0;
    // The rows of its slices, which the band's tests and the clip of its context follow.
    RECT rows{};
    // Records before this place were drawn by the band the rows were taken from; of those the
    // walk follows only the ones that set state.
    SortedPlace from;
    // Records of the page the walk has passed, for the choice of a band to take from.
    std::atomic<std::size_t> passed{0};
    // A thread waits for the band to give away its lower rows.
    std::atomic<bool> asked{false};
    int result = 1;
    // The rest is under the sharing's lock.
    bool drawing = false;
    // A thread asked and has not yet taken the answer: no other thread asks meanwhile.
    bool pending = false;
    bool answered = false;
    // Asked, the band gave slices givenFirst..givenLast from givenFrom on; or it had too little
    // left to share, and is not asked again.
    bool given = false;
    bool spent = false;
    int givenFirst = 0;
    int givenLast = 0;
    SortedPlace givenFrom;
};

// The bands of one banded render and the hand-over of rows between their threads.
class BandSharing {
public:
    // A band is worth sharing while what it has left weighs this part of the page or more: its
    // taker first passes over all the records before the place where it takes over.
    static constexpr long long kLeastShare = 32;

    BandSharing(const qx::BandWeights& weights, const qx::RowSlices& slices, const RECT& clip,
                const std::vector<SortedRun>& runs)
        : m_costs(weights), m_slices(slices), m_clip(clip), m_runStarts(runs.size() + 1, 0)
    {
        for (std::size_t k = 0; k < runs.size(); ++k)
            m_runStarts[k + 1] = m_runStarts[k] + runs[k].records.size();
        m_allSlices = static_cast<std::uint16_t>((m_slices.Count() - 1) << 8);
    }

    // A band of the first cut, before any thread draws.
    BandShare& Add(int firstSlice, int lastSlice)
    {
        BandShare& share = m_shares.emplace_back();
        Place(share, firstSlice, lastSlice);
        return share;
    }
    // The slices of a record that every band must see: a record that sets state.
    std::uint16_t AllSlices() const { return m_allSlices; }
    std::size_t Passed(std::size_t run, std::size_t record) const { return m_runStarts[run] + record; }

    // The thread of band `share` starts drawing it.
    void Start(BandShare& share)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        share.drawing = true;
    }
    // The band, asked at `place` (the next record it draws), gives its lower rows to the asking
    // thread where enough is left; true when its own rows shrank.
    bool Answer(BandShare& share, SortedPlace place, const std::vector<SortedRun>& runs)
    {
        // What is left of the band, where it lies: the records of the rest of the page that reach
        // its slices (none known when a run of the rest has no index).
        qx::BandWeights rest(m_slices.Count());
        for (std::size_t k = place.run; k < runs.size(); ++k) {
            const SortedRun& run = runs[k];
            if (run.whole) {
                rest = qx::BandWeights(m_slices.Count());
                break;
            }
            for (std::size_t i = k == place.run ? place.record : 0; i < run.records.size(); ++i) {
                const int slices = run.slices[i];
                const int first = std::max(slices & 0xFF, share.firstSlice);
                const int last = std::min(slices >> 8, share.lastSlice);
                if (first <= last)
                    rest.Add(first, last, RecordLength(RecordIn(run, i), UINT32_MAX) + kRecordWeight);
            }
            if (run.pageEnd)
                break;
        }
        const qx::BandCosts costs(rest);
        std::lock_guard<std::mutex> hold(m_lock);
        share.asked.store(false, std::memory_order_relaxed);
        share.answered = true;
        share.given = share.lastSlice > share.firstSlice && Worth(costs.Total());
        if (share.given) {
            const int upper = qx::HalveBand(costs, share.firstSlice, share.lastSlice);
            share.givenFirst = upper + 1;
            share.givenLast = share.lastSlice;
            share.givenFrom = place;
            share.lastSlice = upper;
            share.rows.bottom = m_slices.LastRow(upper);
        }
        m_changed.notify_all();
        return share.given;
    }
    // What the bands' walks gave: the first that was not 1, once every thread is done.
    int Result() const
    {
        for (const BandShare& share : m_shares)
            if (share.result != 1)
                return share.result;
        return 1;
    }
    // The band is drawn, or its walk stopped.
    void Done(BandShare& share)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        share.drawing = false;
        if (share.asked.load(std::memory_order_relaxed)) {
            share.asked.store(false, std::memory_order_relaxed);
            share.answered = true;
            share.given = false;
        }
        m_changed.notify_all();
    }
    // For a thread whose band is done: the lower rows of the band with the most left to draw,
    // or null when no band has enough left to be worth sharing.
    BandShare* Take()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        for (;;) {
            BandShare* most = nullptr;
            long long mostLeft = 0;
            bool waiting = false;
            for (BandShare& share : m_shares) {
                if (!share.drawing || share.spent)
                    continue;
                if (share.pending) {
                    waiting = true;
                    continue;
                }
                const long long left = Left(share);
                if (!most || left > mostLeft) {
                    most = &share;
                    mostLeft = left;
                }
            }
            if (!most || !Worth(mostLeft)) {
                // Another thread's ask may yet give a band of its own to take from.
                if (!waiting)
                    return nullptr;
                m_changed.wait(hold);
                continue;
            }
            most->pending = true;
            most->answered = false;
            most->asked.store(true, std::memory_order_release);
            m_changed.wait(hold, [most] { return most->answered; });
            most->pending = false;
            // Threads that waited for this answer look again.
            m_changed.notify_all();
            if (!most->given) {
                most->spent = true;
                continue;
            }
            BandShare& taken = m_shares.emplace_back();
            Place(taken, most->givenFirst, most->givenLast);
            taken.from = most->givenFrom;
            taken.passed.store(Passed(taken.from.run, taken.from.record), std::memory_order_relaxed);
            taken.drawing = true;
            return &taken;
        }
    }

private:
    void Place(BandShare& share, int firstSlice, int lastSlice) const
    {
        share.firstSlice = firstSlice;
        share.lastSlice = lastSlice;
        share.rows = {m_clip.left, m_slices.FirstRow(firstSlice), m_clip.right, m_slices.LastRow(lastSlice)};
    }
    // What the band has left to draw: its weight in the part of the page it has not passed.
    long long Left(const BandShare& share) const
    {
        const std::size_t records = m_runStarts.back();
        const std::size_t passed = std::min(share.passed.load(std::memory_order_relaxed), records);
        if (records == 0)
            return 0;
        return static_cast<long long>(static_cast<double>(m_costs(share.firstSlice, share.lastSlice)) *
                                      static_cast<double>(records - passed) / static_cast<double>(records));
    }
    bool Worth(long long left) const { return left * kLeastShare >= m_costs.Total() && left > 0; }

    qx::BandCosts m_costs;
    const qx::RowSlices& m_slices;
    const RECT m_clip;
    // The records of the runs before each run.
    std::vector<std::size_t> m_runStarts;
    std::uint16_t m_allSlices = 0;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<BandShare> m_shares;
};

class PageRenderer {
public:
    // With a band, only records that reach its rows are drawn (the device is clipped to them);
    // stop is raised by whichever band sees the user cancel or the render's steps run out, and
    // only the polling band asks for the cancel. Every band counts its steps against work.
    PageRenderer(CZuvezed& model, CDeviceContext& dc, const RENDEROPTIONS& options, const RECT& clip,
                 const RenderTransform& transform, const RECT* band = nullptr,
                 std::atomic<bool>* stop = nullptr, bool poll = true, CWorkLimit* work = nullptr)
        : m_model(model), m_dc(dc), m_o(options), m_clip(clip), m_xf(transform), m_st(model.RenderState()),
          m_band(band), m_stop(stop), m_poll(poll), m_work(work)
    {
        m_clipper.SetRect(clip);
        if (band)
            m_tableWidest = WidestTablePen(options, dc.LogPixelsX());
        const int resolution = options.arcResolution > 0 ? options.arcResolution : 60;
        m_arcStep = 2 * kPi / resolution;
        m_diagonal = std::hypot(PictureWidth(), PictureRows());
        m_unclipped = clip;
        if (band) {
            m_unclipped.top = std::max(m_unclipped.top, band->top);
            m_unclipped.bottom = std::min(m_unclipped.bottom, band->bottom);
        }
    }
    ~PageRenderer() { WorkHit(); }
    PageRenderer(const PageRenderer&) = delete;
    PageRenderer& operator=(const PageRenderer&) = delete;

    int Walk(COLORREF initialColor);
    // Draws the records a banded render sorted that reach the slices of `share`, whose rows are
    // this renderer's band; when asked, gives the lower of them to another thread.
    int WalkSorted(const std::vector<SortedRun>& runs, BandShare& share, BandSharing& sharing,
                   COLORREF initialColor);

private:
    // One record; false ends the walk with result.
    bool Step(const std::int32_t* r, int op, int words, int& result);
    // The walk is to end: a band saw the user cancel, or this band polls and sees it now, or the
    // render's steps ran out.
    bool Stopped();
    // Counts steps of drawing: a record, the points it draws (one step for eight). They are kept
    // here and added to the render's count only where the walk looks at that count (WorkHit) and
    // when the renderer ends: the bands of a render then do not all write one counter for every
    // record, and every look still sees all the steps charged before it.
    void Charge(std::int64_t units) { m_charged += units; }
    bool WorkHit()
    {
        if (!m_work)
            return false;
        if (m_charged != 0) {
            m_work->Charge(m_charged);
            m_charged = 0;
        }
        return m_work->Hit();
    }
    // Draws a stroke with the pen selected, counting what its width fills of this band.
    void Stroke(POINT* points, int count)
    {
        Charge(StrokeSteps(points, count, m_dc.GetPen().width, PictureWidth(), PictureRows(), m_diagonal));
        DrawStyledPolyline(m_model, m_dc, points, count);
    }
    void Stroke(POINT* points, const int* counts, int outlines)
    {
        int first = 0;
        for (int i = 0; i < outlines; ++i) {
            Charge(StrokeSteps(points + first, counts[i], m_dc.GetPen().width, PictureWidth(), PictureRows(),
                               m_diagonal));
            first += counts[i];
        }
        m_dc.PolyPolyline(points, counts, outlines);
    }
    double PictureWidth() const { return double(m_clip.right) - m_clip.left + 1; }
    // The rows this renderer draws: its band's, or the whole picture's.
    double PictureRows() const
    {
        return m_band ? double(m_band->bottom) - m_band->top + 1 : double(m_clip.bottom) - m_clip.top + 1;
    }
    void Primitive(const std::int32_t* r, int op);
    // Only sets up the colour and attributes of a primitive (the first line of a run).
    static constexpr int kRunSetup = -1;
    // The pen of a line run, selected at the first of its lines that is drawn: every line of
    // the run has the same colour and attributes. While the device draws the pen's lines
    // straight into its pixels, they go there without the set-up of a stroke each.
    struct RunPen {
        bool selected = false;
        bool direct = false;
        CPixelLines lines;
        // The stroke steps of the lines drawn directly.
        std::int64_t steps = 0;
    };
    // A line between two mapped points; run is the pen of the line run it belongs to.
    void Line(POINT from, POINT to, RunPen* run = nullptr);
    // A line of a run whose pen draws straight into the pixels, that the clip and the band
    // leave as it is. Kept out of the run's loop, which is slower with it inlined.
    Q_NEVER_INLINE void DirectLine(POINT from, POINT to, RunPen& run)
    {
        // A line whose sides come to less than a step's pixels counts no step, as StrokeSteps
        // would find: most lines of a sheet fitted to the window are that short, and skip the call.
        if (SegmentSides(from, to) >= kLineSidesPerStep) {
            const POINT ends[2] = {from, to};
            run.steps += StrokeSteps(ends, 2, m_dc.GetPen().width, PictureWidth(), PictureRows(), m_diagonal);
        }
        // As Stroke draws a one-pixel solid line: a line of no length is a dot (the most common
        // line of a sheet fitted to the window).
        run.lines.SegmentOrDot(from, to);
    }
    void Rectangle(const std::int32_t* r, bool filled);
    // A circle is the arc of a full turn from angle 0.
    void ArcRecord(double cx, double cy, double radius, double start, double sweep, bool circle = false);
    void Poly(const std::int32_t* r, bool polygon);
    void PolyPolygonRecord(const std::int32_t* r, int words);
    void FillArea(Area area, POINT* points, int count, const int* counts, int polygons,
                  const std::int32_t* source);
    void DrawArea(Area area, POINT* points, int count, const int* counts, int polygons);
    void Hatch(Area area, POINT* points, int count, const int* counts, int polygons,
               const std::int32_t* source, double a1, double s1, double a2, double s2);
    void FillType(const std::int32_t* r);
    void FillPattern(const std::int32_t* r, int words);
    void Select(const PENTABLEENTRY* penTable)
    {
        SelectRenderPen(m_model, m_dc, m_attr, m_width, m_color, penTable, m_o.monochrome);
    }
    bool Reject(double x1, double y1, double x2, double y2) const
    {
        return Rejected(m_xf.MapBox(x1, y1, x2, y2), m_clip);
    }
    // A record whose box, widened by the pen, misses this thread's band draws nothing in it.
    bool OutsideBand(const RECT& box) const
    {
        if (!m_band)
            return false;
        const long long grow = m_dc.GetPen().width / 2 + 2;
        return box.bottom + grow < m_band->top || box.top - grow > m_band->bottom;
    }
    // Rows top to bottom lie beyond this band by more than the record's pen can reach (its own
    // width, or the widest the pen table may give it).
    bool FarFromBand(long long top, long long bottom) const
    {
        const long long reach = std::max<long long>(m_width, m_tableWidest) / 2 + 2;
        return bottom + reach < m_band->top || top - reach > m_band->bottom;
    }
    bool OutsideBand(double x1, double y1, double x2, double y2) const
    {
        return m_band && OutsideBand(m_xf.MapBox(x1, y1, x2, y2));
    }
    // The point lies within the clip and this band's rows: the clip leaves a line between two
    // such points as it is, and the band tests pass it.
    bool Unclipped(POINT p) const { return Within(m_unclipped, p); }
    static bool Within(const RECT& r, POINT p)
    {
        return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
    }

    CZuvezed& m_model;
    CDeviceContext& m_dc;
    const RENDEROPTIONS& m_o;
    const RECT& m_clip;
    const RenderTransform& m_xf;
    ZUVEZEDRENDERSTATE& m_st;
    CClipper m_clipper;
    double m_arcStep = 0;
    // The picture's diagonal, which cuts every stroke's charged length.
    double m_diagonal = 0;
    int m_words = 0;
    const RECT* m_band;
    std::atomic<bool>* m_stop;
    bool m_poll;
    CWorkLimit* m_work;
    // Steps charged since the count was last looked at.
    std::int64_t m_charged = 0;
    long long m_tableWidest = 0;
    // The clip narrowed to this band's rows (see Unclipped).
    RECT m_unclipped{};

    COLORREF m_color = 0;
    bool m_visible = true;
    bool m_inText = false;
    std::int32_t m_attr = 0;
    int m_width = 0;
    FillState m_fill;
    std::array<std::shared_ptr<const QImage>, kPatternSlots> m_patterns;
    std::vector<POINT> m_points;
    // The records that set state in a run a band takes over from another, before the place it
    // draws from.
    std::vector<const std::int32_t*> m_stateRecords;
    TurnTable m_circles{2 * kPi};
    std::vector<double> m_doubles;
    std::vector<int> m_counts;
};

// The widths SelectRenderPen may take from the pen table, whichever scaling it uses.
long long WidestTablePen(const RENDEROPTIONS& o, int dpi)
{
    long long widest = 0;
    if (o.penTable && o.showFills)
        for (int pen = 0; pen < kPenCount; ++pen) {
            const double w = o.penTable[pen].width;
            if (w > 0)
                widest = std::max<long long>(widest,
                                             std::max(ClampToInt(w * 1016 * o.scale), ClampToInt(w * dpi)));
        }
    return widest;
}

int PageRenderer::Walk(COLORREF initialColor)
{
    m_color = initialColor;
    // A cancel raised before this render belongs to an earlier operation: it is dropped, and only
    // a new one ends the walk.
    ProgressSink& progress = Progress();
    if (m_poll)
        progress.ClearCancel();
    // The blocks are walked as a page walk walks them, but a line run reaches Step whole.
    bool first = true, stopped = false, failed = false;
    int result = 1;
    for (const RECORDBLOCK* block = m_model.GetPage(m_o.page).firstBlock; block; block = block->next) {
        const bool more = ForEachRecord(block, [&](const std::int32_t* r, int op, int words) {
            if (!first && r == block->words && Stopped()) {
                stopped = true;
                return false;
            }
            first = false;
            failed = !Step(r, op, words, result);
            return !failed;
        });
        if (failed)
            return result;
        if (stopped || !more)
            break;
    }
    return 1;
}

bool PageRenderer::Stopped()
{
    if (m_stop && m_stop->load(std::memory_order_relaxed))
        return true;
    if (WorkHit()) {
        if (m_stop)
            m_stop->store(true, std::memory_order_relaxed);
        return true;
    }
    if (m_poll && Progress().SetProgress(-1) == FALSE) {
        if (m_stop)
            m_stop->store(true, std::memory_order_relaxed);
        return true;
    }
    return false;
}

int PageRenderer::WalkSorted(const std::vector<SortedRun>& runs, BandShare& share, BandSharing& sharing,
                             COLORREF initialColor)
{
    m_color = initialColor;
    int result = 1;
    int sincePoll = 0;
    const int firstSlice = share.firstSlice;
    int lastSlice = share.lastSlice;
    const SortedPlace from = share.from;
    // Gives the lower rows away at the record `at`, if asked: the band and the device's clip keep
    // the upper rows.
    const auto answer = [&](std::size_t run, std::size_t at) {
        share.passed.store(sharing.Passed(run, at), std::memory_order_relaxed);
        if (!share.asked.load(std::memory_order_acquire) || !sharing.Answer(share, {run, at}, runs))
            return;
        lastSlice = share.lastSlice;
        m_unclipped.bottom = std::min(m_clip.bottom, share.rows.bottom);
        const RECT rows{0, share.rows.top, m_dc.Image()->width(), share.rows.bottom + 1};
        m_dc.SetClipRect(&rows);
    };
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const SortedRun& run = runs[k];
        if (k != 0 && Stopped())
            return 1;
        // Records before `from` only set state here.
        const std::size_t drawFrom = k < from.run ? SIZE_MAX : k == from.run ? from.record : 0;
        if (run.whole) {
            // A run the index could not describe: every record of it is looked at.
            for (const RECORDBLOCK* block : run.blocks) {
                if (Stopped())
                    return 1;
                bool going = true;
                ForEachRecord(block, [&](const std::int32_t* r, int op, int words) {
                    if (drawFrom != 0 && op < kFirstNonPrimitive)
                        return true;
                    going = Step(r, op, words, result);
                    return going;
                });
                if (!going)
                    return result;
            }
        } else {
            std::size_t i = 0;
            const std::size_t end = std::min(drawFrom, run.records.size());
            if (end > 0) {
                // Only the records that set state: they lie far apart in the display list, so
                // each is read some records ahead of its step.
                m_stateRecords.clear();
                for (; i < end; ++i)
                    if (run.slices[i] == sharing.AllSlices())
                        m_stateRecords.push_back(RecordIn(run, i));
                constexpr std::size_t kAhead = 16;
                for (std::size_t n = 0; n < m_stateRecords.size(); ++n) {
                    if (n + kAhead < m_stateRecords.size())
                        __builtin_prefetch(m_stateRecords[n + kAhead]);
                    const std::int32_t* r = m_stateRecords[n];
                    const int op = RecordOp(r[0]);
                    if (op >= kFirstNonPrimitive && !Step(r, op, RecordLength(r, UINT32_MAX), result))
                        return result;
                }
            }
            for (; i < run.records.size(); ++i) {
                const int slices = run.slices[i];
                if ((slices & 0xFF) > lastSlice || (slices >> 8) < firstSlice)
                    continue;
                // As often as a walk polls per block of short records.
                if (++sincePoll == kRecordsPerPoll) {
                    sincePoll = 0;
                    if (Stopped())
                        return 1;
                    answer(k, i);
                    if ((slices & 0xFF) > lastSlice)
                        continue;
                }
                const std::int32_t* r = RecordIn(run, i);
                if (!Step(r, RecordOp(r[0]), RecordLength(r, UINT32_MAX), result))
                    return result;
            }
        }
        if (run.pageEnd)
            break;
    }
    return 1;
}

bool PageRenderer::Step(const std::int32_t* r, int op, int words, int& result)
{
    if (op == REC_LINERUN) {
        // Drawn as the line records it stands for. They share the run's colour and attributes,
        // which are set up once, and each point is mapped once for the two lines meeting there.
        m_words = 6;
        std::int32_t line[6];
        int x = r[3], y = r[4];
        RunSegmentRecord(r, 0, x, y, line);
        Primitive(line, kRunSetup);
        // The steps of the run are counted once at its end: nothing looks at the count before
        // the next record.
        RunPen pen;
        if (m_visible) {
            // The transform and the unclipped rows are the loop's own copies: the pixels it
            // writes cannot be taken for them, so they stay in registers. Each point is mapped
            // and tested once, for the two lines that meet there.
            const RenderTransform xf = m_xf;
            const RECT unclipped = m_unclipped;
            const auto walk = [&](auto map) {
                POINT from = map(line[2], line[3]);
                bool fromInside = Within(unclipped, from);
                for (int i = 0;;) {
                    const POINT to = map(x, y);
                    const bool toInside = Within(unclipped, to);
                    if (pen.direct && fromInside && toInside)
                        DirectLine(from, to, pen);
                    else
                        Line(from, to, &pen);
                    if (++i == r[2])
                        break;
                    from = to;
                    fromInside = toInside;
                    x += RunStepX(r[5 + i]);
                    y += RunStepY(r[5 + i]);
                }
            };
            if (xf.Plain())
                walk([&xf](int px, int py) { return xf.MapPlain(px, py); });
            else
                walk([&xf](int px, int py) { return xf.MapInt(px, py); });
        }
        Charge(r[2] + pen.steps);
        return true;
    }
    m_words = words;
    Charge(1);
    if (op < kFirstNonPrimitive) {
        Primitive(r, op);
        return true;
    }
    m_visible = true;
    switch (op) {
    case REC_BITMAP:
    case REC_COMPRESSEDBITMAP: {
        const BitmapDrawContext context{m_model, m_dc, m_o, m_xf, m_clip, m_color};
        result = DrawBitmapRecord(context, r);
        if (result != 1)
            return false;
        break;
    }
    case REC_FILLTYPE:
        FillType(r);
        break;
    case REC_ROP2:
        if (!m_o.singleColour && !m_model.GetMergeMode())
            m_dc.SetROP2(r[1]);
        break;
    case REC_TEXTBEGIN:
        m_inText = true;
        break;
    case REC_TEXTEND:
        m_inText = false;
        break;
    case REC_FILLPATTERN:
        FillPattern(r, m_words);
        break;
    case REC_LINEATTRIBUTES:
        if (m_o.lineAttributes) {
            m_st.lineCap = r[1];
            m_st.lineJoin = r[2];
            m_st.curLineType = -1;
        }
        break;
    case REC_USERLINETYPESRESET:
        m_model.ResetUserLineTypes();
        m_st.curLineType = -1;
        break;
    case REC_USERLINETYPE:
        if (m_o.userLineTypes)
            m_model.DefineUserLineTypeEntry(r[1], r[2], r + 3);
        break;
    case REC_LINETYPE:
        if (r[1] >= 0 && r[1] <= 8)
            m_st.lineTypes[r[1]].patternLength = r[2];
        m_st.curLineType = -1;
        break;
    case REC_FILLMODE:
        m_dc.SetPolyFillMode(r[1]);
        break;
    default:
        break;
    }
    return true;
}

void PageRenderer::Primitive(const std::int32_t* r, int op)
{
    const COLORREF recordColor = RecordColor(r[0]);
    m_attr = r[1];
    if (!m_o.monochrome) {
        m_color = recordColor;
        if (m_o.grayscale) {
            const int g = static_cast<int>(0.299 * GetRValue(recordColor) + 0.587 * GetGValue(recordColor) +
                                           0.114 * GetBValue(recordColor));
            m_color = static_cast<COLORREF>(g) * 0x010101u;
        }
    } else if (!m_o.singleColour) {
        // Paper white (what erasing fills draw with) keeps its colour, as in colour views; every
        // other colour is the ink, also one that happens to equal a dark background.
        if (ColorDistance(recordColor, RGB(255, 255, 255)) >= 10)
            m_color = MonochromeInk(m_o);
        else
            m_color = recordColor;
    }
    AdjustToBackground(m_model, m_color);
    if (m_o.penVisible)
        m_visible = m_o.penVisible[AttrPen(m_attr)] != 0;
    m_width = m_o.showFills ? RenderTransform::Trunc(AttrWidth(m_attr) * m_o.scale) : 0;
    if (!m_visible)
        return;
    switch (op) {
    case REC_LINE:
        Line(m_xf.MapInt(r[2], r[3]), m_xf.MapInt(r[4], r[5]));
        break;
    case REC_RECTANGLE:
    case REC_FILLEDRECTANGLE:
        Rectangle(r, op == REC_FILLEDRECTANGLE);
        break;
    case REC_CIRCLE:
        ArcRecord(r[2], r[3], r[4], 0, 2 * kPi, true);
        break;
    case REC_POLYLINE:
    case REC_POLYGON:
        Poly(r, op == REC_POLYGON);
        break;
    case REC_POLYPOLYGON:
        PolyPolygonRecord(r, m_words);
        break;
    case REC_ARC:
        ArcRecord(r[2], r[3], r[4], ReadRecordDouble(r + 5), ReadRecordDouble(r + 7));
        break;
    default:
        break;
    }
}

void PageRenderer::Line(POINT from, POINT to, RunPen* run)
{
    POINT ends[2] = {from, to};
    // A line of a run whose pen draws into the pixels, with both ends within the clip and this
    // band's rows, passes every test below unchanged (it is neither far from the band nor cut):
    // most lines of a sheet fitted to the window go straight to their pixels.
    if (!run || !run->direct || !Unclipped(from) || !Unclipped(to)) {
        // Most records of a large page are lines: those far from this band are passed over
        // before clipping and pen selection. Leaving out the selection is safe: a record hands
        // the device back with the pen and brush of the pen state it selected, so the next one
        // selects by content alone.
        if (m_band && FarFromBand(std::min(ends[0].y, ends[1].y), std::max(ends[0].y, ends[1].y)))
            return;
        if (m_clipper.ClipSegment(ends[0].x, ends[0].y, ends[1].x, ends[1].y) == CClipper::Outside)
            return;
        // Selecting the same pen again changes nothing.
        if (!run || !run->selected) {
            Select(m_o.penTable);
            if (run) {
                run->selected = true;
                run->direct = !m_model.RenderState().dashActive && m_dc.TakePixelLines(run->lines);
            }
        }
        if (OutsideBand(RECT{std::min(ends[0].x, ends[1].x), std::min(ends[0].y, ends[1].y),
                             std::max(ends[0].x, ends[1].x), std::max(ends[0].y, ends[1].y)}))
            return;
        if (!run || !run->direct) {
            Stroke(ends, 2);
            return;
        }
    }
    DirectLine(ends[0], ends[1], *run);
}

void PageRenderer::Rectangle(const std::int32_t* r, bool filled)
{
    const double x1 = r[2], y1 = r[3], x2 = r[4], y2 = r[5];
    if (Reject(x1, y1, x2, y2))
        return;
    Select(m_o.penTable);
    if (OutsideBand(x1, y1, x2, y2))
        return;
    // All four corners are mapped, so a rectangle on a page turned by any angle keeps its shape.
    POINT ring[5] = {m_xf.MapInt(x1, y1), m_xf.MapInt(x1, y2), m_xf.MapInt(x2, y2), m_xf.MapInt(x2, y1), {}};
    ring[4] = ring[0];
    if (filled && m_o.showFills)
        FillArea(Area::Rectangle, ring, 5, nullptr, 0, nullptr);
    else
        m_dc.Polyline(ring, 5);
}

void PageRenderer::ArcRecord(double cx, double cy, double radius, double start, double sweep, bool circle)
{
    if (!std::isfinite(start) || !std::isfinite(sweep))
        return;
    if (Reject(cx - radius, cy - radius, cx + radius, cy + radius))
        return;
    try {
        if (circle)
            m_circles.Flatten(m_xf, cx, cy, radius, m_arcStep, kMaxArcChords, m_points);
        else
            FlattenArc(m_xf, cx, cy, radius, start, sweep, m_arcStep, kMaxArcChords, m_points);
    } catch (const std::bad_alloc&) {
        return;
    }
    Charge(static_cast<std::int64_t>(m_points.size()) / 8);
    Select(m_o.penTable);
    if (OutsideBand(cx - radius, cy - radius, cx + radius, cy + radius))
        return;
    Stroke(m_points.data(), static_cast<int>(m_points.size()));
}

void PageRenderer::Poly(const std::int32_t* r, bool polygon)
{
    const int n = r[2];
    if (n <= 0 || Reject(r[3], r[4], r[5], r[6]))
        return;
    // Text strokes keep the font's own look unless the pen table is to govern them too.
    Select(m_inText && !m_o.textPenTable ? nullptr : m_o.penTable);
    if (OutsideBand(r[3], r[4], r[5], r[6]))
        return;
    try {
        m_points.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        return;
    }
    Charge(n / 8);
    const std::int32_t* p = r + 7;
    m_xf.MapPolyPoints(p, n, m_points.data());
    if (polygon && m_o.showFills)
        FillArea(Area::Polygon, m_points.data(), n, nullptr, 0, p);
    else
        Stroke(m_points.data(), n);
}

void PageRenderer::PolyPolygonRecord(const std::int32_t* r, int words)
{
    const int k = r[2];
    const int n = r[3];
    if (k <= 0 || n <= 0 || words < 8LL + k + 2LL * n || Reject(r[4], r[5], r[6], r[7]))
        return;
    try {
        m_points.resize(static_cast<std::size_t>(n));
        m_counts.resize(static_cast<std::size_t>(k));
    } catch (const std::bad_alloc&) {
        return;
    }
    // Counts that claim more points than the record holds are cut to what is there.
    int left = n;
    for (int i = 0; i < k; ++i) {
        const int c = std::clamp(r[8 + i], 0, left);
        m_counts[static_cast<std::size_t>(i)] = c;
        left -= c;
    }
    Charge(n / 8);
    const std::int32_t* p = r + 8 + k;
    m_xf.MapPolyPoints(p, n, m_points.data());
    Select(m_o.penTable);
    if (OutsideBand(r[4], r[5], r[6], r[7]))
        return;
    if (m_o.showFills)
        FillArea(Area::PolyPolygon, m_points.data(), n - left, m_counts.data(), k, p);
    else
        Stroke(m_points.data(), m_counts.data(), k);
}

void PageRenderer::DrawArea(Area area, POINT* points, int count, const int* counts, int polygons)
{
    // The outlines of a poly-polygon close each on its own; counted as one outline, its edges
    // between them add a few more crossings only.
    Charge(FillSteps(points, count, PictureRows()));
    if (WorkHit())
        return;
    if (area == Area::PolyPolygon)
        m_dc.PolyPolygon(points, counts, polygons);
    else
        m_dc.Polygon(points, count);
}

void PageRenderer::Hatch(Area area, POINT* points, int count, const int* counts, int polygons,
                         const std::int32_t* source, double a1, double s1, double a2, double s2)
{
    // Every hatch line is cut by every edge of the area.
    Charge(HatchSteps(HatchLines(points, count, s1) + HatchLines(points, count, s2), count));
    if (area == Area::Rectangle) {
        HatchFillPolygonInt(m_dc, points, count, a1, s1, a2, s2);
        return;
    }
    try {
        m_doubles.resize(static_cast<std::size_t>(count) * 2);
    } catch (const std::bad_alloc&) {
        return;
    }
    for (int i = 0; i < count; ++i)
        m_xf.MapDouble(source[2 * i], source[2 * i + 1], m_doubles[2 * static_cast<std::size_t>(i)],
                       m_doubles[2 * static_cast<std::size_t>(i) + 1]);
    if (area == Area::Polygon)
        HatchFillPolygon(m_dc, m_doubles.data(), count, a1, s1, a2, s2);
    else
        HatchFillPolyPolygon(m_dc, m_doubles.data(), counts, polygons, a1, s1, a2, s2);
}

void PageRenderer::FillArea(Area area, POINT* points, int count, const int* counts, int polygons,
                            const std::int32_t* source)
{
    const int shading = m_fill.shading;
    const DcPen recordPen = m_dc.GetPen();
    COLORREF penColor = m_st.curColor;
    if (shading < 100 && !m_o.monochrome) {
        COLORREF light = m_color;
        LightenColor(shading, m_color, light);
        m_dc.SelectBrush(DcBrush::Solid(light));
        penColor = light;
    }
    m_dc.SelectPen(m_st.geometricPens ? DcPen::CreateExt(PS_GEOMETRIC, 0, penColor)
                                      : DcPen::Create(PS_SOLID, 0, penColor));

    const double spacing = m_fill.spacing * m_o.scale;
    const double angle = m_fill.angle * kPi / 180;
    switch (m_fill.type) {
    case 3:
        Hatch(area, points, count, counts, polygons, source, -angle, spacing, 0, 0);
        break;
    case 4: {
        // Two families at right angles. The poly-polygon placement turns with the sign of an
        // angle; the single-polygon placement does not.
        const double first = m_fill.angle == 0 ? 0 : -angle;
        const double second = area == Area::PolyPolygon ? first + kPi / 2 : CrossingHatchAngle(first);
        Hatch(area, points, count, counts, polygons, source, first, spacing, second, spacing);
        break;
    }
    case 11: {
        const int index = m_fill.pattern;
        if (index >= 0 && index < kPatternSlots && m_patterns[static_cast<std::size_t>(index)]) {
            m_dc.SetTextColor(m_st.curColor);
            m_dc.SetBrushOrg(0, 0);
            const DcBrush old =
                m_dc.SelectBrush(DcBrush::Pattern(m_patterns[static_cast<std::size_t>(index)]));
            DrawArea(area, points, count, counts, polygons);
            m_dc.SelectBrush(old);
        } else {
            DrawArea(area, points, count, counts, polygons);
        }
        break;
    }
    default:
        if (shading > 0)
            DrawArea(area, points, count, counts, polygons);
        break;
    }
    m_dc.SelectPen(recordPen);
    if (shading < 100 && m_o.showFills)
        m_dc.SelectBrush(DcBrush::Solid(m_st.curColor));
}

void PageRenderer::FillType(const std::int32_t* r)
{
    m_fill.type = r[1];
    m_fill.shading = 100;
    switch (m_fill.type) {
    case 3:
    case 4:
        m_fill.spacing = r[2];
        m_fill.angle = r[3];
        break;
    case 10:
        m_fill.shading = r[2];
        break;
    case 11:
        m_fill.pattern = r[2];
        break;
    default:
        break;
    }
}

void PageRenderer::FillPattern(const std::int32_t* r, int words)
{
    const int index = r[2];
    const int bpp = r[3];
    const int width = r[4];
    const int height = r[5];
    if (index < 0 || index >= kPatternSlots || bpp != 1)
        return;
    auto& slot = m_patterns[static_cast<std::size_t>(index)];
    slot.reset();
    if (width <= 0 || height <= 0 || width > kMaxPatternSide || height > kMaxPatternSide)
        return;
    const std::size_t bytes = static_cast<std::size_t>(std::max(words - 6, 0)) * 4;
    QImage tile = CreateMonoBitmap(width, height, reinterpret_cast<const BYTE*>(r + 6), bytes);
    if (tile.isNull())
        return;
    if (m_o.scale < 1 && !m_o.printQuality) {
        // Patterns shrink with the zoom so that a zoomed-out view keeps their look.
        const double d = m_dc.LogPixelsX() / 1016.0;
        const int w = std::clamp(RenderTransform::Trunc(width * m_o.scale / d), 4, kMaxPatternSide);
        const int h = std::clamp(RenderTransform::Trunc(height * m_o.scale / d), 4, kMaxPatternSide);
        tile = ScaleMono(tile, w, h);
        if (tile.isNull())
            return;
    }
    slot = std::make_shared<const QImage>(std::move(tile));
}

} // namespace

namespace {

// Pages of at least this many display-list blocks (64 KiB each, some 10,000 lines where lines
// continue each other) are worth drawing on several threads.
constexpr int kMinBlocksForBands = 8;
// Pages of at least this many blocks (some 4 MB of display list) take long enough to walk that
// even a window-sized picture is drawn on several threads.
constexpr int kMinBlocksForSmallBands = 64;

} // namespace

int RenderBandCount(const CZuvezed& model, const CDeviceContext& dc, const RECT& clip)
{
    if (!dc.IsPlainImage() || model.GetBlockCount() < kMinBlocksForBands || model.GetBitmapCount() > 0)
        return 1;
    const long long width =
        std::max(0, std::min(clip.right, dc.Image()->width() - 1) - std::max(clip.left, 0) + 1);
    const long long height =
        std::max(0, std::min(clip.bottom, dc.Image()->height() - 1) - std::max(clip.top, 0) + 1);
    if (model.GetBlockCount() >= kMinBlocksForSmallBands)
        return qx::BandsForHeavyPicture(width, height);
    return qx::BandsForPicture(width, height);
}

namespace {

// One pass over the page into dc, set up and handed back as the caller gave it; with runs, over
// the records sorted for the band.
int DrawWith(CZuvezed& model, CDeviceContext& dc, const RENDEROPTIONS& options, const RECT& clip,
             const RenderTransform& transform, COLORREF initial, const RECT* band, std::atomic<bool>* stop,
             bool poll, CWorkLimit* work, const std::vector<SortedRun>* runs = nullptr,
             BandShare* share = nullptr, BandSharing* sharing = nullptr)
{
    const DcBrush oldBrush = dc.SelectBrush(DcBrush::Solid(initial));
    const DcPen oldPen = dc.SelectPen(DcPen::Create(PS_SOLID, 0, initial));
    const COLORREF oldBackground = dc.GetBkColor();
    if (options.background != 0)
        dc.SetBkColor(options.background);
    int oldRop = R2_COPYPEN;
    if (!options.singleColour) {
        oldRop = dc.SetROP2(R2_COPYPEN);
        if (model.GetMergeMode())
            oldRop = dc.SetROP2(R2_MASKPEN);
    }
    dc.SetPolyFillMode(ALTERNATE);

    PageRenderer renderer(model, dc, options, clip, transform, band, stop, poll, work);
    const int result = runs ? renderer.WalkSorted(*runs, *share, *sharing, initial) : renderer.Walk(initial);

    // Every way out hands the device back as it came: raster operation, pen, brush, background.
    if (!options.singleColour)
        dc.SetROP2(oldRop);
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
    dc.SetBkColor(oldBackground);
    return result;
}

} // namespace

void GetRenderOptions(const CSettings& settings, RENDEROPTIONS& options)
{
    options.arcResolution = settings.ArcResolution;
    options.textPenTable = settings.TextPenTable;
    options.antiAlias = settings.AntiAlias;
    options.transparentRaster = settings.TransparentRaster;
    options.scalePenTable = settings.ScalePenTable;
    options.windowsLineStyles = settings.UseWindowsLineStyles;
    options.lineAttributes = settings.UseLA;
    options.userLineTypes = settings.UseUL;
    options.geometricPrintPens = settings.IsNT;
}

namespace {

// RenderPage with its steps counted against work.
int RenderWithin(CZuvezed& model, CDeviceContext& dc, const RENDEROPTIONS& options, CWorkLimit* work)
{
    const PAGEINFO& page = model.GetPage(options.page);
    int width = page.maxX;
    int height = page.maxY;
    if (!page.firstBlock)
        return 0;
    ZUVEZEDRENDERSTATE& st = model.RenderState();
    // DXF drawings come with colours meant for a black screen.
    if (model.GetFileType() == 15)
        model.SetAdjustColors(TRUE);
    st.fillsShown = options.showFills;
    st.backgroundColor = options.background;
    st.scalePenTable = options.scalePenTable;
    st.windowsLineStyles = options.windowsLineStyles;
    int rotatedWidth = width;
    int rotatedHeight = height;
    qx::util::GetRotatedExtentInt(options.rotation, rotatedWidth, rotatedHeight);

    RECT clip;
    if (options.clipRect) {
        clip = *options.clipRect;
    } else {
        const QPaintDevice* device = dc.Painter().device();
        clip = {0, 0, device->width() - 1, device->height() - 1};
    }

    COLORREF initial = 0;
    if (options.singleColour) {
        initial = options.monoColour == 0xFFFFFFFFu ? 0 : (options.monoColour & 0xFFFFFFu);
    } else {
        if (options.monochrome)
            initial = MonochromeInk(options);
        AdjustToBackground(model, initial);
    }
    ResetPenCache(model, initial);
    st.renderScale = options.scale;
    st.deviceDpi = dc.LogPixelsX();
    st.geometricPens = options.printQuality && options.geometricPrintPens ? 1 : 0;

    const RenderTransform transform(options, width, height, rotatedWidth, rotatedHeight);
    model.ResetUserLineTypes();
    int bands = RenderBandCount(model, dc, clip);
    if (bands <= 1)
        return DrawWith(model, dc, options, clip, transform, initial, nullptr, nullptr, true, work);

    // Large pictures are drawn in horizontal bands at once, each thread through its own context
    // over the same pixels, clipped to its rows, with its own copy of the renderer state. Every
    // band maps and clips the geometry exactly as one pass would, so the pixels are the same. The
    // calling thread draws the first band with the model's own state and polls for a cancel.
    const int top = std::max(clip.top, 0);
    const int bottom = std::min(clip.bottom, dc.Image()->height() - 1);
    // The rows are cut into bands of whole slices once the records are sorted, where the bands'
    // shares of the records weigh about the same.
    const qx::RowSlices slices(top, bottom, qx::kMaxRowSlices);
    bands = std::min(bands, slices.Count());
    std::unique_ptr<BandSharing> sharing;
    // The bands of the first cut, band b for the thread of slot b.
    std::vector<BandShare*> cut;
    // The page's blocks in runs, sorted first, each thread taking the next run, so that a band
    // then looks only at the records that reach its rows.
    std::vector<SortedRun> runs;
    try {
        std::vector<const RECORDBLOCK*> chain;
        for (const RECORDBLOCK* b = page.firstBlock; b; b = b->next)
            chain.push_back(b);
        runs.resize((chain.size() + SortedRun::kBlocks - 1) / SortedRun::kBlocks);
        for (std::size_t i = 0; i < chain.size(); ++i)
            runs[i / SortedRun::kBlocks].blocks.push_back(chain[i]);
    } catch (const std::bad_alloc&) {
        return DrawWith(model, dc, options, clip, transform, initial, nullptr, nullptr, true, work);
    }
    const BandSorter sorter(options, transform, WidestTablePen(options, dc.LogPixelsX()), top, bottom,
                            slices);
    // What each thread's sorted runs weigh where, slot b for the thread of band b.
    std::vector<qx::BandWeights> weights(static_cast<std::size_t>(bands), qx::BandWeights(slices.Count()));
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> nextRun{0};
    // Runs from here on lie beyond the page's end.
    std::atomic<std::size_t> endRun{runs.size()};
    // A cancel raised before this render belongs to an earlier operation.
    Progress().ClearCancel();
    const auto sortRuns = [&](bool poll, qx::BandWeights& weight) {
        for (bool first = true;; first = false) {
            const std::size_t i = nextRun.fetch_add(1);
            if (i >= endRun.load() || stop.load(std::memory_order_relaxed))
                return;
            if (poll && !first && Progress().SetProgress(-1) == FALSE) {
                stop.store(true);
                return;
            }
            sorter.Sort(runs[i], weight);
            if (runs[i].pageEnd) {
                std::size_t end = endRun.load();
                while (i + 1 < end && !endRun.compare_exchange_weak(end, i + 1)) {
                }
            }
        }
    };
    // Drawing starts once every run up to the page's end is sorted and the bands are cut.
    std::mutex sortLock;
    std::condition_variable sortDone;
    int sorting = bands;
    const auto cutBands = [&] {
        qx::BandWeights total(slices.Count());
        for (const qx::BandWeights& w : weights)
            total.Add(w);
        sharing = std::make_unique<BandSharing>(total, slices, clip, runs);
        for (const auto& [first, last] : qx::BalanceBands(total, bands))
            cut.push_back(&sharing->Add(first, last));
    };
    const auto sortShare = [&](bool poll, int band) {
        sortRuns(poll, weights[static_cast<std::size_t>(band)]);
        std::unique_lock<std::mutex> hold(sortLock);
        if (--sorting == 0) {
            cutBands();
            sortDone.notify_all();
        }
        sortDone.wait(hold, [&] { return sorting == 0; });
    };

    // Every band starts from the state the page starts with.
    const ZUVEZEDRENDERSTATE start = st;
    std::vector<ZUVEZEDRENDERSTATE> states(static_cast<std::size_t>(bands), st);
    const QImage* image = dc.Image();
    // Taken before any thread starts: bits() may detach the picture.
    uchar* const pixels = dc.Image()->bits();
    // A band through a context of its own, with the renderer state of slot `state` (the calling
    // thread's first band has the model's own state and context).
    const auto drawShare = [&](BandShare& share, int state, bool poll) {
        CBandContext band(pixels, *image, share.rows.top, share.rows.bottom);
        ZUVEZEDRENDERSTATE* const previous = CZuvezed::t_bandState;
        states[static_cast<std::size_t>(state)] = start;
        CZuvezed::t_bandState = &states[static_cast<std::size_t>(state)];
        share.result = DrawWith(model, band.Dc(), options, clip, transform, initial, &share.rows, &stop, poll,
                                work, &runs, &share, sharing.get());
        CZuvezed::t_bandState = previous;
        sharing->Done(share);
    };
    // Once its band is drawn, a thread takes over rows of the bands still drawing.
    const auto takeShares = [&](int state, bool poll) {
        while (!stop.load())
            if (BandShare* share = sharing->Take())
                drawShare(*share, state, poll);
            else
                return;
    };
    const auto drawBand = [&](int b) {
        if (stop.load())
            return;
        BandShare& share = *cut[static_cast<std::size_t>(b)];
        sharing->Start(share);
        drawShare(share, b, false);
        takeShares(b, false);
    };
    CBandThreads threads(bands, [&](int b) {
        sortShare(false, b);
        drawBand(b);
    });
    {
        std::lock_guard<std::mutex> hold(sortLock);
        sorting -= static_cast<int>(threads.Unstarted().size());
    }
    sortShare(true, 0);
    if (!stop.load()) {
        BandShare& first = *cut.front();
        sharing->Start(first);
        const RECT clipRows{0, first.rows.top, image->width(), first.rows.bottom + 1};
        dc.SetClipRect(&clipRows);
        first.result = DrawWith(model, dc, options, clip, transform, initial, &first.rows, &stop, true, work,
                                &runs, &first, sharing.get());
        dc.SetClipRect(nullptr);
        sharing->Done(first);
        // The model's own state stays as the first band leaves it.
        takeShares(0, true);
    }
    // Bands that found no thread are drawn here after the first.
    threads.Finish(drawBand);
    return sharing ? sharing->Result() : 1;
}

} // namespace

int RenderPage(CZuvezed& model, CDeviceContext& dc, const RENDEROPTIONS& options)
{
    // However deep the zoom, one render takes no more steps than the document's file may.
    CWorkLimit work;
    work.Begin(WorkAllowed(model));
    const int result = RenderWithin(model, dc, options, &work);
    if (work.Hit())
        ReportRenderWorkLimit(model);
    return result;
}

HRESULT CreatePageThumbnail(CZuvezed& model, int page, int size, const RENDEROPTIONS& switches,
                            PackedDib& out)
{
    int pageWidth = 0, pageHeight = 0;
    model.GetPageSize(page, pageWidth, pageHeight);
    // An unloaded page has no size to scale from; callers know one failure result only.
    if (pageWidth <= 0 || pageHeight <= 0 || size <= 0)
        return E_OUTOFMEMORY;
    const double scale =
        std::min(static_cast<double>(size) / pageWidth, static_cast<double>(size) / pageHeight);
    const int width = RenderTransform::Trunc(pageWidth * scale + 0.9);
    const int height = RenderTransform::Trunc(pageHeight * scale + 0.9);
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return E_OUTOFMEMORY;
    image.fill(Qt::white);
    {
        CDeviceContext dc(image);
        dc.SetStretchBltMode(HALFTONE);
        dc.SelectPen(DcPen::Create(PS_SOLID, 1, 0));
        dc.SelectBrush(DcBrush::Solid(0xFFFFFF));
        dc.Rectangle(0, 0, width, height);
        const int offsetX = (width - RenderTransform::Trunc(pageWidth * scale)) / 2;
        const int offsetY = (height - RenderTransform::Trunc(pageHeight * scale)) / 2;
        const RECT clip{0, 0, width, height};
        RENDEROPTIONS o = switches;
        o.scale = scale;
        o.offsetX = offsetX;
        o.offsetY = offsetY;
        o.rotation = 0;
        o.clipRect = &clip;
        o.printQuality = FALSE;
        o.showFills = TRUE;
        o.mirrorLeftRight = FALSE;
        o.mirrorTopBottom = FALSE;
        o.singleColour = FALSE;
        o.grayscale = FALSE;
        o.background = 0xFFFFFF;
        o.penTable = nullptr;
        o.penVisible = nullptr;
        o.page = page;
        o.monoColour = 0xFFFFFFFFu;
        RenderPage(model, dc, o);
    }
    PackedDib dib = PackedDib::FromQImage(image.convertToFormat(QImage::Format_BGR888));
    if (dib.isNull() || dib.BitCount() != 24)
        return E_OUTOFMEMORY;
    out = std::move(dib);
    return S_OK;
}

} // namespace qx::model
