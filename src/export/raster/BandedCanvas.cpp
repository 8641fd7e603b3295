#include "export/raster/BandedCanvas.h"

#include "platform/BandThreads.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <new>
#include <system_error>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Kept calls are drawn once they hold this much memory, so that a page of millions of strokes
// does not keep all of them. Two batches live at once (one kept, one played) and each is used
// again once played, so a small batch also keeps the memory the calls pass through warm instead
// of asking the system for fresh pages, which it must clear first.
constexpr std::size_t kMostKeptBytes = std::size_t{8} << 20;

// Rows a page held as calls is drawn in at a time (two such bands live at once): enough rows that
// the calls are not gone through too often, few enough that the bands stay a small part of the page.
constexpr std::size_t kRowsBandBytes = std::size_t{16} << 20;

// Faults fresh memory in ahead of its first writes. Only advice: where the system cannot, the
// writes fault it in themselves. Asked for a huge page at a time: the system holds the process's
// map while it clears what one call asks for, and the drawing thread must not wait that long to
// map memory of its own.
void Populate(void* memory, std::size_t bytes, const std::atomic<bool>& stop)
{
#ifdef MADV_POPULATE_WRITE
    constexpr std::uintptr_t kStep = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t end = (start + bytes) / page * page;
    for (std::uintptr_t at = (start + page - 1) / page * page;
         at < end && !stop.load(std::memory_order_relaxed);) {
        const std::uintptr_t next = std::min(end, (at + kStep) / kStep * kStep);
        if (::madvise(reinterpret_cast<void*>(at), next - at, MADV_POPULATE_WRITE) != 0)
            return;
        at = next;
    }
#else
    (void)memory;
    (void)bytes;
    (void)stop;
#endif
}

int ClampRow(long long row)
{
    return int(std::clamp<long long>(row, INT_MIN, INT_MAX));
}

} // namespace

CBandedCanvas::CBandedCanvas(qx::CDeviceContext& dc, QImage& page, int bands) : m_dc(dc), m_page(page)
{
    if (page.depth() == 32)
        m_bands =
            bands > 0 ? std::min(bands, qx::kMaxBands) : qx::BandsForPicture(page.width(), page.height());
    // Taken here, on the thread that owns the picture: bits() may detach it.
    if (Kept())
        m_pixels = page.bits();
}

const std::size_t CBandedCanvas::kHeldCalls = kMostKeptBytes / sizeof(Call) + 1;

void CBandedCanvas::HoldCalls(std::size_t mostBytes)
{
    m_hold = Kept() && m_held.empty() && m_kept.calls.empty();
    m_mostHeldBytes = mostBytes;
    if (!m_hold)
        return;
    // While the calls are kept the workers have nothing to do: they fault in the memory the
    // first batch and the bands of the rows will be written to, which this thread would
    // otherwise wait for on every first write.
    PrepareCalls();
    if (m_readyBands[0])
        return;
    const std::size_t bytes = std::size_t(RowsPerBand(m_page, 0)) * std::size_t(m_page.bytesPerLine());
    for (LargeBlock& band : m_readyBands)
        band.reset(static_cast<uchar*>(qx::AllocateLarge(bytes)));
    if (!m_readyBands[0] || !m_readyBands[1]) {
        DropReadyMemory();
        return;
    }
    m_readyBandBytes = bytes;
    uchar* const first = m_readyBands[0].get();
    uchar* const second = m_readyBands[1].get();
    try {
        m_populateBands = qx::RunOnWorker([first, second, bytes, stop = &m_stopPopulating] {
            Populate(first, bytes, *stop);
            Populate(second, bytes, *stop);
        });
    } catch (const std::bad_alloc&) {
        m_populateBands = {};
    }
}

void CBandedCanvas::PrepareCalls()
{
    m_populate.Wait();
    try {
        m_nextCalls.reserve(kHeldCalls);
        void* const room = m_nextCalls.data();
        const std::size_t bytes = m_nextCalls.capacity() * sizeof(Call);
        m_populate =
            qx::RunOnWorker([room, bytes, stop = &m_stopPopulating] { Populate(room, bytes, *stop); });
    } catch (const std::bad_alloc&) {
        m_populate = {};
    }
}

void CBandedCanvas::DropReadyMemory()
{
    // A page given up right after it was made (its size changed) does not wait for all of it.
    m_stopPopulating = true;
    m_populate.Wait();
    m_populateBands.Wait();
    m_stopPopulating = false;
    decltype(m_nextCalls)().swap(m_nextCalls);
    for (LargeBlock& band : m_readyBands)
        band.reset();
    m_readyBandBytes = 0;
}

int CBandedCanvas::RowsPerBand(const QImage& page, int bandRows)
{
    const int height = page.height();
    const std::size_t rows = bandRows > 0
                                 ? std::size_t(bandRows)
                                 : kRowsBandBytes / std::size_t(std::max<qsizetype>(page.bytesPerLine(), 1));
    return int(std::clamp<std::size_t>(rows, 1, std::size_t(std::max(height, 1))));
}

void CBandedCanvas::Begin()
{
    if (!m_kept.calls.empty())
        return;
    // A held batch is not used again: its calls get the room a batch may fill at once, instead of
    // being copied while it grows and keeping up to twice that room. The room made ready while
    // the last batch was kept is taken, and the next made ready while this one is.
    if (m_hold) {
        m_populate.Wait();
        if (m_nextCalls.capacity() >= kHeldCalls)
            m_kept.calls.swap(m_nextCalls);
        else
            m_kept.calls.reserve(kHeldCalls);
        decltype(m_nextCalls)().swap(m_nextCalls);
        PrepareCalls();
    }
    m_kept.pens.push_back(m_dc.GetPen());
    m_kept.brushes.push_back(m_dc.GetBrush());
    m_kept.calls.push_back({Op::Pen, 0, -1, int(m_kept.pens.size() - 1)});
    m_kept.calls.push_back({Op::Brush, 0, -1, int(m_kept.brushes.size() - 1)});
    m_kept.calls.push_back({Op::Rop2, 0, -1, m_dc.GetROP2()});
    m_kept.calls.push_back({Op::FillMode, 0, -1, m_dc.GetPolyFillMode()});
    m_kept.calls.push_back({Op::TextColor, 0, -1, int(m_dc.GetTextColor())});
    m_kept.calls.push_back({Op::BkColor, 0, -1, int(m_dc.GetBkColor())});
    m_kept.calls.push_back({Op::MoveTo, 0, -1, m_current.x, m_current.y});
}

qx::DcPen CBandedCanvas::SelectPen(const qx::DcPen& pen)
{
    if (Kept()) {
        Begin();
        m_kept.pens.push_back(pen);
        m_kept.calls.push_back({Op::Pen, 0, -1, int(m_kept.pens.size() - 1)});
    }
    return m_dc.SelectPen(pen);
}

qx::DcBrush CBandedCanvas::SelectBrush(const qx::DcBrush& brush)
{
    if (Kept()) {
        Begin();
        m_kept.brushes.push_back(brush);
        m_kept.calls.push_back({Op::Brush, 0, -1, int(m_kept.brushes.size() - 1)});
    }
    return m_dc.SelectBrush(brush);
}

int CBandedCanvas::SetROP2(int rop2)
{
    if (Kept()) {
        Begin();
        m_kept.calls.push_back({Op::Rop2, 0, -1, rop2});
    }
    return m_dc.SetROP2(rop2);
}

int CBandedCanvas::SetPolyFillMode(int mode)
{
    if (Kept()) {
        Begin();
        m_kept.calls.push_back({Op::FillMode, 0, -1, mode});
    }
    return m_dc.SetPolyFillMode(mode);
}

COLORREF CBandedCanvas::SetTextColor(COLORREF color)
{
    if (Kept()) {
        Begin();
        m_kept.calls.push_back({Op::TextColor, 0, -1, int(color)});
    }
    return m_dc.SetTextColor(color);
}

void CBandedCanvas::Draw(Call call, long long top, long long bottom, bool pen)
{
    // Beyond its line a stroke reaches no further than its width (a miter or a square end), a
    // fill's outline as far; one pixel lines by a pixel. More is only more work for a band.
    const long long grow = pen ? 2LL * std::max(m_dc.GetPen().width, 1) + 2 : 0;
    call.top = ClampRow(top - grow);
    call.bottom = ClampRow(bottom + grow);
    m_kept.calls.push_back(call);
    const std::size_t bytes = m_kept.calls.size() * sizeof(Call) + m_kept.points.size() * sizeof(POINT) +
                              m_kept.counts.size() * sizeof(int);
    if (bytes >= kMostKeptBytes)
        Hand();
}

void CBandedCanvas::KeepPoints(const POINT* points, int count, long long& top, long long& bottom)
{
    top = LLONG_MAX;
    bottom = LLONG_MIN;
    for (int i = 0; i < count; ++i) {
        m_kept.points.push_back(points[i]);
        top = std::min<long long>(top, points[i].y);
        bottom = std::max<long long>(bottom, points[i].y);
    }
}

void CBandedCanvas::MoveTo(int x, int y)
{
    m_current = {x, y};
    if (!Kept()) {
        m_dc.MoveTo(x, y);
        return;
    }
    Begin();
    m_kept.calls.push_back({Op::MoveTo, 0, -1, x, y});
}

void CBandedCanvas::LineTo(int x, int y)
{
    const POINT from = m_current;
    m_current = {x, y};
    if (!Kept()) {
        m_dc.LineTo(x, y);
        return;
    }
    Begin();
    Draw({Op::LineTo, 0, -1, x, y}, std::min(from.y, y), std::max(from.y, y));
}

void CBandedCanvas::Shape(Op op, void (qx::CDeviceContext::*draw)(const POINT*, int), const POINT* points,
                          int count)
{
    if (!Kept() || !points || count < 0) {
        (m_dc.*draw)(points, count);
        return;
    }
    Begin();
    const int first = int(m_kept.points.size());
    long long top = 0, bottom = 0;
    KeepPoints(points, count, top, bottom);
    Draw({op, 0, -1, first, count}, top, bottom);
}

void CBandedCanvas::Shapes(Op op, void (qx::CDeviceContext::*draw)(const POINT*, const int*, int),
                           const POINT* points, const int* counts, int shapeCount)
{
    if (!Kept() || !points || !counts || shapeCount <= 0) {
        (m_dc.*draw)(points, counts, shapeCount);
        return;
    }
    Begin();
    long long total = 0;
    for (int i = 0; i < shapeCount; ++i)
        total += std::max(counts[i], 0);
    const int first = int(m_kept.points.size());
    const int firstCount = int(m_kept.counts.size());
    m_kept.counts.insert(m_kept.counts.end(), counts, counts + shapeCount);
    long long top = 0, bottom = 0;
    KeepPoints(points, int(total), top, bottom);
    Draw({op, 0, -1, first, firstCount, shapeCount}, top, bottom);
}

void CBandedCanvas::Polyline(const POINT* points, int count)
{
    // Plots are mostly single segments: kept without a place in the points, a third less memory.
    if (Kept() && points && count == 2) {
        Begin();
        Draw({Op::Line, 0, -1, points[0].x, points[0].y, points[1].x, points[1].y},
             std::min(points[0].y, points[1].y), std::max(points[0].y, points[1].y));
        return;
    }
    Shape(Op::Polyline, &qx::CDeviceContext::Polyline, points, count);
}

void CBandedCanvas::Polygon(const POINT* points, int count)
{
    Shape(Op::Polygon, &qx::CDeviceContext::Polygon, points, count);
}

void CBandedCanvas::PolyPolygon(const POINT* points, const int* counts, int polygonCount)
{
    Shapes(Op::PolyPolygon, &qx::CDeviceContext::PolyPolygon, points, counts, polygonCount);
}

void CBandedCanvas::PolyPolyline(const POINT* points, const int* counts, int polylineCount)
{
    Shapes(Op::PolyPolyline, &qx::CDeviceContext::PolyPolyline, points, counts, polylineCount);
}

void CBandedCanvas::Ellipse(int left, int top, int right, int bottom)
{
    if (!Kept()) {
        m_dc.Ellipse(left, top, right, bottom);
        return;
    }
    Begin();
    Draw({Op::Ellipse, 0, -1, left, top, right, bottom}, std::min(top, bottom), std::max(top, bottom));
}

void CBandedCanvas::Rectangle(int left, int top, int right, int bottom)
{
    if (!Kept()) {
        m_dc.Rectangle(left, top, right, bottom);
        return;
    }
    Begin();
    Draw({Op::Rectangle, 0, -1, left, top, right, bottom}, std::min(top, bottom), std::max(top, bottom));
}

void CBandedCanvas::FillRect(const RECT& rect, const qx::DcBrush& brush)
{
    if (!Kept()) {
        m_dc.FillRect(rect, brush);
        return;
    }
    Begin();
    m_kept.brushes.push_back(brush);
    const int first = int(m_kept.points.size());
    m_kept.points.push_back({rect.left, rect.top});
    m_kept.points.push_back({rect.right, rect.bottom});
    Draw({Op::FillRect, 0, -1, first, int(m_kept.brushes.size() - 1)}, std::min(rect.top, rect.bottom),
         std::max(rect.top, rect.bottom), false);
}

void CBandedCanvas::Play(const Batch& batch, qx::CDeviceContext& dc, int top, int bottom,
                         const CallOrder* order)
{
    const POINT* points = batch.points.data();
    const int* counts = batch.counts.data();
    const auto play = [&](const Call& k) {
        if (k.op >= Op::LineTo && (k.bottom < top || k.top > bottom)) {
            // A line this band does not show still moves the pen on.
            if (k.op == Op::LineTo)
                dc.MoveTo(int(k.a), k.b);
            return;
        }
        switch (k.op) {
        case Op::Pen:
            dc.SelectPen(batch.pens[std::size_t(k.a)]);
            break;
        case Op::Brush:
            dc.SelectBrush(batch.brushes[std::size_t(k.a)]);
            break;
        case Op::Rop2:
            dc.SetROP2(int(k.a));
            break;
        case Op::FillMode:
            dc.SetPolyFillMode(int(k.a));
            break;
        case Op::TextColor:
            dc.SetTextColor(COLORREF(k.a));
            break;
        case Op::BkColor:
            dc.SetBkColor(COLORREF(k.a));
            break;
        case Op::MoveTo:
            dc.MoveTo(int(k.a), k.b);
            break;
        case Op::LineTo:
            dc.LineTo(int(k.a), k.b);
            break;
        case Op::Line: {
            const POINT line[2] = {{LONG(k.a), LONG(k.b)}, {LONG(k.c), LONG(k.d)}};
            dc.Polyline(line, 2);
            break;
        }
        case Op::Polyline:
            dc.Polyline(points + k.a, k.b);
            break;
        case Op::Polygon:
            dc.Polygon(points + k.a, k.b);
            break;
        case Op::PolyPolygon:
            dc.PolyPolygon(points + k.a, counts + k.b, k.c);
            break;
        case Op::PolyPolyline:
            dc.PolyPolyline(points + k.a, counts + k.b, k.c);
            break;
        case Op::Ellipse:
            dc.Ellipse(int(k.a), k.b, k.c, k.d);
            break;
        case Op::Rectangle:
            dc.Rectangle(int(k.a), k.b, k.c, k.d);
            break;
        case Op::FillRect: {
            const POINT* corners = points + k.a;
            dc.FillRect(RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y},
                        batch.brushes[std::size_t(k.b)]);
            break;
        }
        }
    };
    if (!order) {
        for (const Call& k : batch.calls)
            play(k);
        return;
    }
    const std::vector<std::uint32_t>& always = order->always;
    const std::vector<std::uint32_t>& draws = order->draws;
    for (std::size_t i = 0, j = 0; i < always.size() || j < draws.size();) {
        const bool fromAlways = j == draws.size() || (i < always.size() && always[i] < draws[j]);
        play(batch.calls[fromAlways ? always[i++] : draws[j++]]);
    }
}

void CBandedCanvas::Batch::Clear()
{
    calls.clear();
    points.clear();
    counts.clear();
    pens.clear();
    brushes.clear();
}

std::size_t CBandedCanvas::Batch::Bytes() const
{
    return calls.size() * sizeof(Call) + points.size() * sizeof(POINT) + counts.size() * sizeof(int) +
           pens.size() * sizeof(qx::DcPen) + brushes.size() * sizeof(qx::DcBrush);
}

void CBandedCanvas::PlayBands(const Batch& batch) const
{
    uchar* const pixels = m_pixels;
    const std::vector<RECT> rows = qx::SplitIntoBands(0, m_page.width() - 1, 0, m_page.height() - 1, m_bands);
    const auto play = [&](int b) {
        const RECT& band = rows[std::size_t(b)];
        qx::CBandContext context(pixels, m_page, int(band.top), int(band.bottom));
        Play(batch, context.Dc(), int(band.top), int(band.bottom));
    };
    qx::CBandThreads threads(int(rows.size()), play);
    play(0);
    threads.Finish(play);
}

bool CBandedCanvas::StartPlayer()
{
    if (m_player.joinable())
        return true;
    try {
        m_player = std::thread([this] { PlayHanded(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void CBandedCanvas::PlayHanded()
{
    for (;;) {
        Batch* batch = nullptr;
        {
            std::unique_lock lock(m_lock);
            m_changed.wait(lock, [this] { return m_ending || !m_handed.empty(); });
            if (m_handed.empty())
                return;
            // Batches are only added behind it, which leaves it where it is.
            batch = &m_handed.front();
        }
        const std::size_t bytes = batch->Bytes();
        PlayBands(*batch);
        batch->Clear();
        Batch drawn;
        {
            const std::lock_guard lock(m_lock);
            drawn = std::exchange(m_spare, std::move(*batch));
            m_handed.pop_front();
            m_handedBytes -= bytes;
        }
        m_changed.notify_all();
        // The spare before it is given up here, with no one waiting on the lock for that.
    }
}

void CBandedCanvas::Wait()
{
    std::unique_lock lock(m_lock);
    m_changed.wait(lock, [this] { return m_handed.empty(); });
}

void CBandedCanvas::Hold()
{
    const std::size_t bytes = m_kept.Bytes();
    try {
        m_held.push_back(std::move(m_kept));
    } catch (const std::bad_alloc&) {
        Release();
        return;
    }
    m_kept = Batch{};
    m_heldBytes += bytes;
    if (m_heldBytes > m_mostHeldBytes)
        Release();
}

void CBandedCanvas::Release()
{
    m_hold = false;
    // The page is drawn as a whole now: neither more held calls nor bands will need that room.
    DropReadyMemory();
    if (!StartPlayer()) {
        for (Batch& batch : m_held) {
            PlayBands(batch);
            batch = Batch{};
        }
        m_held.clear();
        m_heldBytes = 0;
        return;
    }
    // Drawn in order while the next calls are kept, each given up once drawn. The batches not
    // yet drawn may take as much as the held ones were allowed to: the calls that follow are
    // kept and handed while the player works through them, not after.
    {
        const std::lock_guard lock(m_lock);
        m_handed.swap(m_held);
        m_handedBytes = m_heldBytes;
        m_mostHandedBytes = m_mostHeldBytes;
    }
    m_heldBytes = 0;
    m_changed.notify_all();
}

bool CBandedCanvas::Settle()
{
    if (m_hold && !m_kept.calls.empty())
        Hold();
    return m_hold;
}

void CBandedCanvas::Hand()
{
    if (m_hold) {
        Hold();
        if (m_hold || m_kept.calls.empty())
            return;
    }
    if (!StartPlayer()) {
        PlayBands(m_kept);
        m_kept.Clear();
        return;
    }
    const std::size_t bytes = m_kept.Bytes();
    {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [&] { return m_handed.empty() || m_handedBytes + bytes <= m_mostHandedBytes; });
        m_handed.push_back(std::move(m_kept));
        m_handedBytes += bytes;
        m_kept = std::exchange(m_spare, Batch{});
    }
    m_changed.notify_all();
}

void CBandedCanvas::Flush()
{
    if (!m_kept.calls.empty())
        Hand();
    if (m_hold)
        Release();
    Wait();
}

void CBandedCanvas::FreeLarge::operator()(uchar* memory) const
{
    std::free(memory);
}

struct CBandedCanvas::Rows::Band {
    // Set by Draw before it is read.
    LargeBlock pixels;
    int group = -1;
    std::thread worker;
    void Join()
    {
        if (worker.joinable())
            worker.join();
    }
};

CBandedCanvas::Rows::Rows(CBandedCanvas& canvas, int bandRows)
    : m_canvas(canvas), m_stride(canvas.m_page.bytesPerLine()), m_rows(RowsPerBand(canvas.m_page, bandRows))
{
    const std::size_t bytes = std::size_t(m_rows) * std::size_t(m_stride);
    // The bands made ready while the calls were kept, when they are of this size.
    const bool ready = canvas.m_readyBands[0] && canvas.m_readyBandBytes == bytes;
    if (ready)
        canvas.m_populateBands.Wait();
    try {
        for (int i = 0; i < 2; ++i) {
            auto& band = m_bands[i];
            band = std::make_unique<Band>();
            if (ready)
                band->pixels = std::move(canvas.m_readyBands[i]);
            else
                band->pixels.reset(static_cast<uchar*>(qx::AllocateLarge(bytes)));
            if (!band->pixels)
                throw std::bad_alloc();
        }
    } catch (const std::bad_alloc&) {
        m_bands[0].reset();
        m_bands[1].reset();
        return;
    }
    // No call comes while the rows are read: the room made ready for more goes back, and bands
    // of another size.
    canvas.DropReadyMemory();
    m_covered = canvas.FirstCallCoversPage();
    Sort();
    Start(*m_bands[0], 0);
}

bool CBandedCanvas::FirstCallCoversPage() const
{
    if (m_held.empty())
        return false;
    const Batch& batch = m_held.front();
    int rop2 = R2_COPYPEN;
    for (const Call& k : batch.calls) {
        if (k.op == Op::Rop2) {
            rop2 = int(k.a);
            continue;
        }
        if (k.op < Op::LineTo)
            continue;
        if (k.op != Op::FillRect || rop2 != R2_COPYPEN)
            return false;
        // A solid fill of a rectangle holding the page sets each of its pixels to the colour.
        const POINT* corners = batch.points.data() + k.a;
        const qx::DcBrush& brush = batch.brushes[std::size_t(k.b)];
        return brush.style == qx::BS_SOLID && corners[0].x <= 0 && corners[0].y <= 0 &&
               corners[1].x >= m_page.width() && corners[1].y >= m_page.height();
    }
    return false;
}

void CBandedCanvas::Rows::Sort()
{
    const int height = m_canvas.m_page.height();
    const std::size_t groups = std::size_t((height + m_rows - 1) / m_rows);
    // The bands a draw is played in: those its rows reach.
    const auto each = [&](const Call& k, const auto& take) {
        if (k.bottom < k.top || k.bottom < 0 || k.top >= height)
            return;
        const std::size_t first = std::size_t(std::max(k.top, 0) / m_rows);
        const std::size_t last = std::min(std::size_t(k.bottom / m_rows), groups - 1);
        for (std::size_t g = first; g <= last; ++g)
            take(g);
    };
    const std::deque<Batch>& held = m_canvas.m_held;
    try {
        m_always.assign(held.size(), {});
        m_draws.assign(groups, std::vector<std::vector<std::uint32_t>>(held.size()));
        std::vector<std::size_t> sizes(groups);
        for (std::size_t b = 0; b < held.size(); ++b) {
            const std::vector<Call, qx::LargeAllocator<Call>>& calls = held[b].calls;
            std::size_t always = 0;
            std::fill(sizes.begin(), sizes.end(), 0);
            for (const Call& k : calls) {
                // The state, and the pen's moves: a line a band does not show still moves its pen.
                if (k.op <= Op::LineTo)
                    ++always;
                else
                    each(k, [&](std::size_t g) { ++sizes[g]; });
            }
            m_always[b].reserve(always);
            for (std::size_t g = 0; g < groups; ++g)
                m_draws[g][b].reserve(sizes[g]);
            for (std::size_t i = 0; i < calls.size(); ++i) {
                if (calls[i].op <= Op::LineTo)
                    m_always[b].push_back(std::uint32_t(i));
                else
                    each(calls[i], [&](std::size_t g) { m_draws[g][b].push_back(std::uint32_t(i)); });
            }
        }
    } catch (const std::bad_alloc&) {
        m_always.clear();
        m_draws.clear();
    }
}

CBandedCanvas::Rows::~Rows()
{
    for (auto& band : m_bands)
        if (band)
            band->Join();
}

void CBandedCanvas::Rows::Start(Band& band, int group)
{
    band.group = group;
    try {
        band.worker = std::thread([this, &band] { Draw(band); });
    } catch (const std::system_error&) {
        Draw(band);
    }
}

void CBandedCanvas::Rows::Draw(Band& band) const
{
    const QImage& page = m_canvas.m_page;
    const int top = band.group * m_rows;
    const int bottom = std::min(top + m_rows, page.height()) - 1;
    // A page starts as the system's fresh memory, all zero, before the calls draw on it; unless
    // the first of them paints every pixel anyway.
    if (!m_covered)
        std::fill_n(band.pixels.get(), std::size_t(bottom - top + 1) * std::size_t(m_stride), uchar(0));
    // The band's memory stands where the page's rows top..bottom would: every call is drawn at
    // its place on the page, clipped to rows the band holds. Counted as an address, not as a
    // pointer into the band, since it lies before the band's memory.
    auto* const pixels = reinterpret_cast<uchar*>(reinterpret_cast<std::uintptr_t>(band.pixels.get()) -
                                                  std::uintptr_t(top) * std::uintptr_t(m_stride));
    const std::vector<RECT> rows = qx::SplitIntoBands(0, page.width() - 1, top, bottom, m_canvas.m_bands);
    const bool sorted = !m_draws.empty();
    const auto play = [&](int b) {
        const RECT& part = rows[std::size_t(b)];
        for (std::size_t i = 0; i < m_canvas.m_held.size(); ++i) {
            qx::CBandContext context(pixels, page, int(part.top), int(part.bottom));
            if (sorted) {
                const CallOrder order{m_always[i], m_draws[std::size_t(band.group)][i]};
                Play(m_canvas.m_held[i], context.Dc(), int(part.top), int(part.bottom), &order);
            } else {
                Play(m_canvas.m_held[i], context.Dc(), int(part.top), int(part.bottom));
            }
        }
    };
    qx::CBandThreads threads(int(rows.size()), play);
    play(0);
    threads.Finish(play);
}

const QRgb* CBandedCanvas::Rows::Row(int y)
{
    if (!m_bands[0] || y < 0 || y >= m_canvas.m_page.height())
        return nullptr;
    const int group = y / m_rows;
    Band& band = *m_bands[group & 1];
    if (group != m_current) {
        band.Join();
        if (band.group != group) {
            band.group = group;
            Draw(band);
        }
        m_current = group;
        // The next rows are drawn while these are read.
        Band& next = *m_bands[(group + 1) & 1];
        next.Join();
        if ((group + 1) * m_rows < m_canvas.m_page.height())
            Start(next, group + 1);
    }
    return reinterpret_cast<const QRgb*>(band.pixels.get() +
                                         std::size_t(y - group * m_rows) * std::size_t(m_stride));
}

CBandedCanvas::~CBandedCanvas()
{
    DropReadyMemory();
    {
        const std::lock_guard lock(m_lock);
        m_ending = true;
    }
    m_changed.notify_all();
    // The player draws what was handed before it ends.
    if (m_player.joinable())
        m_player.join();
}
