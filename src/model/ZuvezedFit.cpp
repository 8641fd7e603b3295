// The end of a document: every page not yet fitted moves to the origin, page 0 optionally onto
// the paper the file asked for.
#include "model/Zuvezed.h"

#include "platform/Cores.h"
#include "platform/WorkerPool.h"

#include <algorithm>
#include <vector>

using namespace qx::model;

namespace {

// Pages of fewer blocks are moved on the calling thread alone.
constexpr std::size_t kBlocksPerThread = 64;
constexpr unsigned kMaxFitThreads = 8;

int ShiftCoord(std::int32_t v, std::int32_t by)
{
    return ClampToInt(static_cast<std::int64_t>(v) - by);
}

void ShiftRecord(std::int32_t* r, int op, std::int32_t dx, std::int32_t dy)
{
    const auto shiftXY = [&](int at) {
        r[at] = ShiftCoord(r[at], dx);
        r[at + 1] = ShiftCoord(r[at + 1], dy);
    };
    switch (op) {
    case REC_LINE:
    case REC_RECTANGLE:
    case REC_FILLEDRECTANGLE:
        shiftXY(2);
        shiftXY(4);
        break;
    case REC_CIRCLE:
    case REC_ARC:
    case REC_TEXTBEGIN:
        shiftXY(2);
        break;
    case REC_LINERUN: {
        // Each point moves as a line's end would, clamped alike; a clamp only brings points
        // closer together, so the steps between the moved points still fit.
        std::int64_t x = r[3], y = r[4];
        std::int32_t px = ShiftCoord(r[3], dx), py = ShiftCoord(r[4], dy);
        r[3] = px;
        r[4] = py;
        for (int i = 0; i < r[2]; ++i) {
            x += RunStepX(r[5 + i]);
            y += RunStepY(r[5 + i]);
            const std::int32_t nx = ShiftCoord(static_cast<std::int32_t>(x), dx);
            const std::int32_t ny = ShiftCoord(static_cast<std::int32_t>(y), dy);
            r[5 + i] = PackRunStep(std::int64_t{nx} - px, std::int64_t{ny} - py);
            px = nx;
            py = ny;
        }
        break;
    }
    case REC_POLYLINE:
    case REC_POLYGON:
        shiftXY(3);
        shiftXY(5);
        for (int i = 0; i < r[2]; ++i)
            shiftXY(7 + 2 * i);
        break;
    case REC_POLYPOLYGON: {
        shiftXY(4);
        shiftXY(6);
        const int first = 8 + r[2];
        for (int i = 0; i < r[3]; ++i)
            shiftXY(first + 2 * i);
        break;
    }
    case REC_BITMAP:
    case REC_COMPRESSEDBITMAP:
        shiftXY(3);
        shiftXY(5);
        break;
    case REC_ANCHOR:
        shiftXY(1);
        break;
    default:
        break;
    }
}

// Moves the records of one block, walked as the page walk walks them (an unknown opcode ends
// the block), up to a page-end record; true when one was met.
bool ShiftBlock(RECORDBLOCK* block, std::int32_t dx, std::int32_t dy)
{
    const std::uint32_t used = block->used;
    if (used > static_cast<std::uint32_t>(block->capacity))
        return false;
    std::int32_t* const words = block->words;
    std::uint32_t pos = 0;
    while (pos < used) {
        std::int32_t* r = words + pos;
        const int op = RecordOp(r[0]);
        // Most of a plot is lines: moved here without the general dispatch.
        if (op == REC_LINE && used - pos >= 6) {
            r[2] = ShiftCoord(r[2], dx);
            r[3] = ShiftCoord(r[3], dy);
            r[4] = ShiftCoord(r[4], dx);
            r[5] = ShiftCoord(r[5], dy);
            pos += 6;
            continue;
        }
        const int n = RecordLength(r, used - pos);
        if (n <= 0)
            return false;
        if (op == REC_PAGEEND)
            return true;
        ShiftRecord(r, op, dx, dy);
        pos += static_cast<std::uint32_t>(n);
    }
    return false;
}

// Moves every record of the page that starts at `first`. Only the block a page was closed in
// holds a page-end record, so the blocks up to it are the page's and each is moved on its own,
// large pages on several threads.
void ShiftPageRecords(RECORDBLOCK* first, std::int32_t dx, std::int32_t dy)
{
    std::vector<RECORDBLOCK*> blocks;
    for (RECORDBLOCK* b = first; b; b = b->next) {
        blocks.push_back(b);
        if (b->holdsPageEnd)
            break;
    }
    if (blocks.empty())
        return;
    const auto shiftRange = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            ShiftBlock(blocks[i], dx, dy);
    };
    const std::size_t last = blocks.size() - 1;
    const std::size_t threads = std::min<std::size_t>({std::size_t(qx::AllowedCoreCount()), kMaxFitThreads,
                                                       std::max<std::size_t>(1, last / kBlocksPerThread)});
    std::vector<qx::CPoolTask> helpers;
    for (std::size_t t = 1; t < threads; ++t) {
        const std::size_t from = last * t / threads, to = last * (t + 1) / threads;
        helpers.push_back(qx::RunOnWorker([&shiftRange, from, to] { shiftRange(from, to); }));
    }
    shiftRange(0, last / threads);
    for (const qx::CPoolTask& t : helpers)
        t.Wait();
    // The last block ends the page at its page-end record; where the walk cannot reach that
    // record the page runs on through the chain until one is met.
    bool ended = ShiftBlock(blocks[last], dx, dy);
    for (RECORDBLOCK* b = blocks[last]->next; b && !ended; b = b->next)
        ended = ShiftBlock(b, dx, dy);
}

} // namespace

HRESULT CZuvezed::EndDocument()
{
    NewPage();
    FitPages();
    m_blockMemory.ReleaseSpare();
    return S_OK;
}

void CZuvezed::FitPages()
{
    const int pages = std::min<int>(m_pageIndex, kMaxPages);
    auto needsFit = [&](int p) { return m_pages[p].loaded && !m_pages[p].fitted && m_pages[p].firstBlock; };

    // The paper the file asked for, turned like page 0, becomes page 0's extent.
    bool paperMode = false;
    if (pages > 0 && needsFit(0)) {
        PAGEINFO& p0 = m_pages[0];
        const std::int64_t w = static_cast<std::int64_t>(p0.maxX) - p0.minX;
        const std::int64_t h = static_cast<std::int64_t>(p0.maxY) - p0.minY;
        int pw = 0, ph = 0;
        const BOOL given = GetPaperSize(0, pw, ph);
        if ((w > h && pw < ph) || (h > w && ph < pw))
            std::swap(pw, ph);
        paperMode = m_loadOptions.showFilePaperSize && given && pw != 0 && ph != 0;
        if (paperMode) {
            const int bigW = ClampToInt(std::max<std::int64_t>(w, pw));
            const int bigH = ClampToInt(std::max<std::int64_t>(h, ph));
            if (p0.minX < 0 && p0.minY < 0) {
                p0.maxX = bigW;
                p0.maxY = bigH;
            } else if (p0.minX < 0) {
                p0.minY = 0;
                p0.maxX = bigW;
                p0.maxY = bigH;
            } else if (p0.minY < 0) {
                p0.minX = 0;
                p0.maxX = bigW;
                p0.maxY = bigH;
            } else {
                p0.minX = p0.minY = 0;
                p0.maxX = pw;
                p0.maxY = ph;
            }
        }
    }

    for (int p = 0; p < pages; ++p) {
        if (!needsFit(p))
            continue;
        PAGEINFO& page = m_pages[p];
        const std::int32_t dx = page.minX;
        const std::int32_t dy = page.minY;
        if (dx != 0 || dy != 0)
            ShiftPageRecords(page.firstBlock, dx, dy);
        // The minima stay: they tell the shift applied, from which the replay restores the
        // file's own placement. Page 0 in paper mode already holds its size.
        if (!(paperMode && p == 0)) {
            page.maxX = ShiftCoord(page.maxX, page.minX);
            page.maxY = ShiftCoord(page.maxY, page.minY);
        }
        page.fitted = 1;
    }
}
