// How each sink call becomes display-list records, page extents and pen-table entries, and how
// the end of a document moves every page to the origin.
#include "model/Zuvezed.h"
#include "model/WorkLimit.h"

#include "platform/Format.h"
#include "platform/Progress.h"
#include "util/Chords.h"

#include <libdeflate.h>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace qx::model;

namespace {

// Larger records cannot be addressed by the block's 32-bit word counts.
constexpr std::int64_t kMaxRecordWords = INT_MAX / 2;

std::int32_t OpWord(int op, std::int32_t color = 0)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(op) << 24) |
                                     (static_cast<std::uint32_t>(color) & 0xFFFFFFu));
}

// Words taking `length` bytes plus a terminating 0 byte.
std::int64_t ByteWords(int length)
{
    return (static_cast<std::int64_t>(std::max(length, 0)) + 4) / 4;
}

void CopyBytes(std::int32_t* dst, std::int64_t words, const void* src, int length)
{
    auto* bytes = reinterpret_cast<unsigned char*>(dst);
    std::fill_n(bytes, words * 4, 0);
    if (src && length > 0)
        std::memcpy(bytes, src, static_cast<std::size_t>(length));
}

// How far a stroke's ink reaches beyond the points it joins: half its width. A page sized from
// the extents would otherwise cut a border line along its centre.
std::int64_t StrokeReach(std::int32_t width)
{
    return (std::clamp<std::int64_t>(width, 0, 0xFFFF) + 1) / 2;
}

} // namespace

// ---- primitives ------------------------------------------------------------------------------

inline HRESULT CZuvezed::WriteBox(int op, int x1, int y1, int x2, int y2)
{
    if (Discarding())
        return S_OK;
    std::int32_t* r = Reserve(6);
    if (!r)
        return E_OUTOFMEMORY;
    r[0] = OpWord(op, m_attrColor);
    r[1] = MakeAttr(m_attrWidth, m_attrLineType, m_attrPen);
    r[2] = x1;
    r[3] = y1;
    r[4] = x2;
    r[5] = y2;
    // A filled rectangle is drawn without an outline; only strokes carry ink past their ends.
    if (op == REC_FILLEDRECTANGLE) {
        Extend(x1, y1);
        Extend(x2, y2);
    } else {
        ExtendStroke(x1, y1, x2, y2);
    }
    CountPen();
    return S_OK;
}

void CZuvezed::ExtendStroke(int x1, int y1, int x2, int y2)
{
    const std::int64_t reach = StrokeReach(m_attrWidth);
    Extend(ClampToInt(std::min<std::int64_t>(x1, x2) - reach),
           ClampToInt(std::min<std::int64_t>(y1, y2) - reach));
    Extend(ClampToInt(std::max<std::int64_t>(x1, x2) + reach),
           ClampToInt(std::max<std::int64_t>(y1, y2) + reach));
}

HRESULT CZuvezed::Line(int x1, int y1, int x2, int y2)
{
    if (ExtendRun(x1, y1, x2, y2))
        return S_OK;
    const HRESULT hr = WriteBox(REC_LINE, x1, y1, x2, y2);
    if (SUCCEEDED(hr) && !Discarding()) {
        m_runRecord = m_writePos - 6;
        m_runEndX = x2;
        m_runEndY = y2;
    }
    return hr;
}

// Most lines of a plot start where the one before ended, with the same pen: such a line joins
// the line (or run) written last as one more step of a run, a word instead of six. Only the
// record just written can grow, in its own block.
bool CZuvezed::ExtendRun(int x1, int y1, int x2, int y2)
{
    std::int32_t* r = m_runRecord;
    if (!r || Discarding() || m_recordingCut || x1 != m_runEndX || y1 != m_runEndY)
        return false;
    const bool run = RecordOp(r[0]) == REC_LINERUN;
    if (r + (run ? r[2] + 5 : 6) != m_writePos || (run && r[2] >= kMaxRunLines))
        return false;
    if (r[0] != OpWord(run ? REC_LINERUN : REC_LINE, m_attrColor) ||
        r[1] != MakeAttr(m_attrWidth, m_attrLineType, m_attrPen))
        return false;
    const std::int64_t dx = std::int64_t{x2} - x1, dy = std::int64_t{y2} - y1;
    if (!FitsRunStep(dx, dy) || static_cast<std::int64_t>(m_currentBlock->used) + 1 + 4 >= kBlockWords)
        return false;
    if (!run) {
        // The line becomes a run of one step, of the same six words.
        const std::int64_t fx = std::int64_t{r[4]} - r[2], fy = std::int64_t{r[5]} - r[3];
        if (!FitsRunStep(fx, fy))
            return false;
        r[0] = OpWord(REC_LINERUN, m_attrColor);
        r[4] = r[3];
        r[3] = r[2];
        r[2] = 1;
        r[5] = PackRunStep(fx, fy);
    }
    r[5 + r[2]] = PackRunStep(dx, dy);
    ++r[2];
    ++m_writePos;
    ++m_currentBlock->used;
    m_runEndX = x2;
    m_runEndY = y2;
    ExtendStroke(x1, y1, x2, y2);
    CountPen();
    return true;
}

HRESULT CZuvezed::Rectangle(int x1, int y1, int x2, int y2)
{
    return WriteBox(REC_RECTANGLE, x1, y1, x2, y2);
}

HRESULT CZuvezed::FilledRectangle(int x1, int y1, int x2, int y2)
{
    return WriteBox(REC_FILLEDRECTANGLE, x1, y1, x2, y2);
}

HRESULT CZuvezed::Circle(int cx, int cy, int radius)
{
    if (Discarding())
        return S_OK;
    std::int32_t* r = Reserve(5);
    if (!r)
        return E_OUTOFMEMORY;
    r[0] = OpWord(REC_CIRCLE, m_attrColor);
    r[1] = MakeAttr(m_attrWidth, m_attrLineType, m_attrPen);
    r[2] = cx;
    r[3] = cy;
    r[4] = radius;
    const std::int64_t reach = std::int64_t(radius) + StrokeReach(m_attrWidth);
    Extend(ClampToInt(cx - reach), ClampToInt(cy - reach));
    Extend(ClampToInt(cx + reach), ClampToInt(cy + reach));
    CountPen();
    return S_OK;
}

HRESULT CZuvezed::Arc(int cx, int cy, int radius, double start, double sweep)
{
    if (Discarding())
        return S_OK;
    // An angle that is not a number cannot be drawn or measured; such an arc is dropped.
    if (!std::isfinite(start) || !std::isfinite(sweep))
        return S_OK;
    std::int32_t* r = Reserve(9);
    if (!r)
        return E_OUTOFMEMORY;
    r[0] = OpWord(REC_ARC, m_attrColor);
    r[1] = MakeAttr(m_attrWidth, m_attrLineType, m_attrPen);
    r[2] = cx;
    r[3] = cy;
    r[4] = radius;
    WriteRecordDouble(r + 5, start);
    WriteRecordDouble(r + 7, sweep);

    // The extents follow the chords the renderer will draw, sampled at the arc resolution.
    int resolution = m_loadOptions.arcResolution;
    if (resolution <= 0)
        resolution = 60;
    const double step = 2.0 * std::numbers::pi / resolution;
    // Sweeps of many turns repeat the same points; the bound keeps a hostile sweep from
    // spinning here.
    const double turns = std::floor(std::fabs(sweep / step));
    int n = turns >= double(qx::util::kMaxFigureChords) ? int(qx::util::kMaxFigureChords)
                                                        : static_cast<int>(turns);
    if (n == 0)
        n = 1;
    const double inc = sweep / n;
    double a = start;
    const std::int64_t reach = StrokeReach(m_attrWidth);
    const auto extendStroke = [&](std::int64_t x, std::int64_t y) {
        Extend(ClampToInt(x - reach), ClampToInt(y - reach));
        Extend(ClampToInt(x + reach), ClampToInt(y + reach));
    };
    for (int j = 0; j < n; ++j, a += inc)
        extendStroke(ClampToInt(cx + radius * std::cos(a)), ClampToInt(cy + radius * std::sin(a)));
    extendStroke(static_cast<std::int64_t>(ClampToInt(radius * std::cos(start + sweep))) + cx,
                 static_cast<std::int64_t>(ClampToInt(radius * std::sin(start + sweep))) + cy);
    CountPen();
    return S_OK;
}

// Copies the points as x y pairs to pairs[] and their bounding box to box[0..3].
static void WriteBoxAndPoints(std::int32_t* box, std::int32_t* pairs, const POINT* points, int count)
{
    int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
    for (int i = 0; i < count; ++i) {
        const int x = points[i].x, y = points[i].y;
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
        pairs[2 * i] = x;
        pairs[2 * i + 1] = y;
    }
    box[0] = minX;
    box[1] = minY;
    box[2] = maxX;
    box[3] = maxY;
}

HRESULT CZuvezed::WritePoly(int op, int count, const POINT* points)
{
    if (Discarding())
        return S_OK;
    if (count <= 1 || !points)
        return S_OK;
    if (count == 2)
        return Line(points[0].x, points[0].y, points[1].x, points[1].y);
    const std::int64_t words = 2 * static_cast<std::int64_t>(count) + 7;
    if (words > kMaxRecordWords)
        return E_OUTOFMEMORY;
    std::int32_t* r = Reserve(static_cast<int>(words));
    if (!r)
        return E_OUTOFMEMORY;
    r[0] = OpWord(op, m_attrColor);
    r[1] = MakeAttr(m_attrWidth, m_attrLineType, m_attrPen);
    r[2] = count;
    WriteBoxAndPoints(r + 3, r + 7, points, count);
    // A polygon is filled without an outline; a polyline is a stroke.
    if (op == REC_POLYLINE) {
        const std::int64_t reach = StrokeReach(m_attrWidth);
        Extend(ClampToInt(r[3] - reach), ClampToInt(r[4] - reach));
        Extend(ClampToInt(r[5] + reach), ClampToInt(r[6] + reach));
    } else {
        Extend(r[3], r[4]);
        Extend(r[5], r[6]);
    }
    CountPen();
    return S_OK;
}

HRESULT CZuvezed::Polyline(int count, const POINT* points)
{
    return WritePoly(REC_POLYLINE, count, points);
}

HRESULT CZuvezed::Polygon(int count, const POINT* points)
{
    return WritePoly(REC_POLYGON, count, points);
}

HRESULT CZuvezed::PolyPolygon(const POINT* points, const int* counts, int polygonCount)
{
    if (Discarding() || polygonCount <= 0 || !counts)
        return S_OK;
    std::int64_t total = 0;
    for (int i = 0; i < polygonCount; ++i) {
        if (counts[i] < 0)
            return E_INVALIDARG;
        total += counts[i];
    }
    // Without points there is no box to record; letting the empty box into the extents would
    // make the page span the whole coordinate range.
    if (total == 0 || !points)
        return S_OK;
    const std::int64_t words = polygonCount + 2 * total + 8;
    if (words > kMaxRecordWords)
        return E_OUTOFMEMORY;
    std::int32_t* r = Reserve(static_cast<int>(words));
    if (!r)
        return E_OUTOFMEMORY;
    const int n = static_cast<int>(total);
    r[0] = OpWord(REC_POLYPOLYGON, m_attrColor);
    r[1] = MakeAttr(m_attrWidth, m_attrLineType, m_attrPen);
    r[2] = polygonCount;
    r[3] = n;
    std::copy_n(counts, polygonCount, r + 8);
    WriteBoxAndPoints(r + 4, r + 8 + polygonCount, points, n);
    Extend(r[4], r[5]);
    Extend(r[6], r[7]);
    CountPen();
    return S_OK;
}

// ---- pen state -------------------------------------------------------------------------------

HRESULT CZuvezed::SetPenColor(int color)
{
    // The high byte would overwrite the opcode of the records that carry the colour.
    // The pen table is not touched here: readers set the colour of the pen they are about to
    // select before selecting it, so the pen still selected would take its successor's colour.
    // The table follows SelectPen and the primitives drawn.
    m_attrColor = static_cast<std::int32_t>(static_cast<std::uint32_t>(color) & 0xFFFFFFu);
    return S_OK;
}

HRESULT CZuvezed::SetPenWidth(int width)
{
    m_attrWidth = width;
    return S_OK;
}

HRESULT CZuvezed::SetLineType(int type, int length)
{
    m_attrLineType = type;
    if (type >= 9 || Discarding())
        return S_OK;
    std::int32_t* r = Reserve(3);
    if (!r)
        return E_OUTOFMEMORY;
    r[0] = OpWord(REC_LINETYPE);
    r[1] = type;
    r[2] = length;
    return S_OK;
}

HRESULT CZuvezed::SelectPen(int pen)
{
    if (pen >= 0 && pen < kPenCount)
        m_attrPen = pen;
    StorePenAttributes();
    return S_OK;
}

// ---- attribute records -----------------------------------------------------------------------

HRESULT CZuvezed::SetFillType(int type, int option1, int option2)
{
    if (Discarding())
        return S_OK;
    std::int32_t* r = Reserve(4);
    if (!r)
        return E_OUTOFMEMORY;
    r[0] = OpWord(REC_FILLTYPE);
    r[1] = type;
    r[2] = option1;
    r[3] = option2;
    return S_OK;
}

HRESULT CZuvezed::SetRop2(int rop2)
{
    if (Discarding())
        return S_OK;
    std::int32_t* r = Reserve(2);
    if (!r)
        return E_OUTOFMEMORY;
    r[0] = OpWord(REC_ROP2);
    r[1] = rop2;
    if (rop2 != R2_COPYPEN)
        m_usesRop2 = 1;
    return S_OK;
}

HRESULT CZuvezed::SetAnchorCorner(int x, int y)
{
    if (Discarding())
        return S_OK;
    std::int32_t* r = Reserve(3);
    if (!r)
        return E_OUTOFMEMORY;
    r[0] = OpWord(REC_ANCHOR);
    r[1] = x;
    r[2] = y;
    return S_OK;
}

HRESULT CZuvezed::WritePattern(int index, int width, int height, int bitsPerPixel, int length,
                               const BYTE* data)
{
    if (Discarding())
        return S_OK;
    if (!data)
        length = 0;
    const std::int64_t c = ByteWords(length);
    if (c + 6 > kMaxRecordWords)
        return E_OUTOFMEMORY;
    std::int32_t* r = Reserve(static_cast<int>(c + 6));
    if (!r)
        return E_OUTOFMEMORY;
    r[0] = OpWord(REC_FILLPATTERN);
    r[1] = static_cast<std::int32_t>(c);
    r[2] = index;
    r[3] = bitsPerPixel;
    r[4] = width;
    r[5] = height;
    CopyBytes(r + 6, c, data, length);
    return S_OK;
}

HRESULT CZuvezed::DefineFillPattern(int index, int width, int height, int length, const BYTE* data)
{
    return WritePattern(index, width, height, 1, length, data);
}

HRESULT CZuvezed::DefineFillPatternEx(int index, int width, int height, int bitsPerPixel, int length,
                                      const BYTE* data)
{
    return WritePattern(index, width, height, bitsPerPixel, length, data);
}

HRESULT CZuvezed::SetLineAttributes(int cap, int join, int miterLimit)
{
    if (Discarding())
        return S_OK;
    std::int32_t* r = Reserve(4);
    if (!r)
        return E_OUTOFMEMORY;
    r[0] = OpWord(REC_LINEATTRIBUTES);
    r[1] = cap >= 0 && cap <= 4 ? cap : 0;
    r[2] = join >= 0 && join <= 6 ? join : 0;
    r[3] = miterLimit;
    return S_OK;
}

HRESULT CZuvezed::DefineUserLineType(int index, int count, const int* elements)
{
    if (Discarding())
        return S_OK;
    if (index == -1) {
        std::int32_t* r = Reserve(1);
        if (!r)
            return E_OUTOFMEMORY;
        r[0] = OpWord(REC_USERLINETYPESRESET);
        return S_OK;
    }
    if (count < 0 || !elements)
        count = 0;
    if (count + std::int64_t{3} > kMaxRecordWords)
        return E_OUTOFMEMORY;
    std::int32_t* r = Reserve(count + 3);
    if (!r)
        return E_OUTOFMEMORY;
    r[0] = OpWord(REC_USERLINETYPE);
    r[1] = index;
    r[2] = count;
    std::copy_n(elements, count, r + 3);
    return S_OK;
}

HRESULT CZuvezed::SetFillMode(int winding)
{
    if (Discarding())
        return S_OK;
    std::int32_t* r = Reserve(2);
    if (!r)
        return E_OUTOFMEMORY;
    r[0] = OpWord(REC_FILLMODE);
    r[1] = winding ? 2 : 1;
    return S_OK;
}

// ---- bitmaps ---------------------------------------------------------------------------------

bool CZuvezed::GrowBitmapTable()
{
    if (m_bitmapCount < static_cast<int>(m_bitmaps.size()) - 1)
        return true;
    try {
        m_bitmaps.resize(m_bitmaps.size() + kBitmapCapacityStep);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

HRESULT CZuvezed::RecordBitmap(int op, int x1, int y1, int x2, int y2, BITMAPENTRY entry, DWORD rop,
                               int transparent, std::uint32_t uncompressedSize)
{
    const int words = op == REC_COMPRESSEDBITMAP ? 9 : 8;
    if (FAILED(EnsureRoom(words)))
        return op == REC_COMPRESSEDBITMAP ? S_OK : E_OUTOFMEMORY;
    // A bitmap the table cannot take is dropped: the rest of the drawing still loads.
    if (!GrowBitmapTable())
        return S_OK;
    // A bitmap past the document's budget is refused like one memory cannot hold.
    const std::int64_t bytes = entry.IsCompressed() ? static_cast<std::int64_t>(entry.compressed.size())
                                                    : static_cast<std::int64_t>(entry.handle.size());
    if (!m_budget.Charge(bytes))
        return E_OUTOFMEMORY;
    std::int32_t* r = Reserve(words);
    r[0] = OpWord(op);
    r[1] = static_cast<std::int32_t>(rop);
    r[2] = transparent;
    r[3] = x1;
    r[4] = y1;
    r[5] = x2;
    r[6] = y2;
    r[7] = m_bitmapCount;
    if (op == REC_COMPRESSEDBITMAP)
        r[8] = static_cast<std::int32_t>(uncompressedSize);
    Extend(x1, y1);
    Extend(x2, y2);
    m_bitmaps[m_bitmapCount++] = std::move(entry);
    if (rop != SRCCOPY)
        ++m_ropBitmapCount;
    if (transparent)
        ++m_transparentBitmapCount;
    return S_OK;
}

static BITMAPENTRY EntryFor(const qx::PackedDib& dib)
{
    BITMAPENTRY e;
    e.width = static_cast<std::uint32_t>(dib.Width());
    e.height = static_cast<std::uint32_t>(dib.RowCount());
    e.bitCount = static_cast<std::int16_t>(dib.BitCount());
    return e;
}

HRESULT CZuvezed::Bitmap(int x1, int y1, int x2, int y2, qx::PackedDib dib, int rop, int transparent)
{
    if (Discarding() || dib.isNull())
        return S_OK;
    BITMAPENTRY e = EntryFor(dib);
    e.handle = std::move(dib);
    return RecordBitmap(REC_BITMAP, x1, y1, x2, y2, std::move(e), static_cast<DWORD>(rop), transparent, 0);
}

HRESULT CZuvezed::CompressedBitmap(int x1, int y1, int x2, int y2, qx::PackedDib dib, int rop,
                                   int transparent)
{
    if (Discarding() || dib.isNull())
        return S_OK;
    if (FAILED(EnsureRoom(9)))
        return S_OK;
    // HP raster operations: 136 masks (AND), 238 paints (OR), 226 is a copy with white
    // transparent; anything else is a plain copy.
    DWORD mapped = SRCCOPY;
    switch (rop) {
    case 136:
        mapped = SRCAND;
        break;
    case 226:
        transparent = 1;
        break;
    case 238:
        mapped = SRCPAINT;
        break;
    default:
        break;
    }
    const std::size_t size = dib.size();
    // Only a DIB that shrinks to half its size is worth inflating at every redraw.
    std::vector<std::uint8_t> packed;
    bool compressed = false;
    // The work buffer is half the picture; without room for it the picture is kept as it is,
    // if the budget takes that.
    if (size <= UINT32_MAX && m_budget.Fits(static_cast<std::int64_t>(size / 2))) {
        try {
            packed.resize(size / 2);
            // A fast level: pages of paper with a few marks pack nearly as small as at the
            // default one, in a fraction of the time; a page rasterised for a conversion is packed
            // just to be unpacked for its output. libdeflate writes the same zlib stream format
            // in a third of zlib's time; its level 2 packs long runs of paper faster and smaller
            // than its level 1.
            libdeflate_compressor* compressor = packed.empty() ? nullptr : libdeflate_alloc_compressor(2);
            const std::size_t packedSize = compressor ? libdeflate_zlib_compress(compressor, dib.data(), size,
                                                                                 packed.data(), packed.size())
                                                      : 0;
            libdeflate_free_compressor(compressor);
            if (packedSize > 0) {
                packed.resize(packedSize);
                packed.shrink_to_fit();
                compressed = true;
            }
        } catch (const std::bad_alloc&) {
        }
    }
    if (!compressed)
        return Bitmap(x1, y1, x2, y2, std::move(dib), static_cast<int>(mapped), transparent);
    BITMAPENTRY e = EntryFor(dib);
    e.compressed = std::move(packed);
    e.uncompressedSize = static_cast<std::uint32_t>(size);
    dib = qx::PackedDib();
    return RecordBitmap(REC_COMPRESSEDBITMAP, x1, y1, x2, y2, std::move(e), mapped, transparent,
                        static_cast<std::uint32_t>(size));
}

// ---- progress and pages ----------------------------------------------------------------------

HRESULT CZuvezed::Progress(int percent)
{
    // A reading past its steps stops as if cancelled.
    if (IsWorkCut(*this))
        return E_FAIL;
    if (!m_progressEnabled)
        return S_OK;
    return qx::Progress().SetProgress(percent) ? S_OK : E_FAIL;
}

HRESULT CZuvezed::NewPage()
{
    if (ExtentsEmpty() || Discarding())
        return S_OK;
    // A declared count of 500 leaves no page to close: what was drawn is not kept.
    if (m_pageIndex >= kMaxPages) {
        ResetExtents();
        m_discarding = 1;
        return S_OK;
    }
    if (FAILED(ClosePage(m_pageIndex)))
        return E_OUTOFMEMORY;
    ResetExtents();
    ++m_pageIndex;
    // The page table ends here: what a reader draws after it is not kept.
    if (m_pageIndex >= kMaxPages) {
        m_discarding = 1;
        ResetPageAttributes();
        return S_OK;
    }
    const HRESULT hr = StartBlock(kBlockWords);
    ResetPageAttributes();
    m_pages[m_pageIndex].firstBlock = SUCCEEDED(hr) ? m_currentBlock : nullptr;
    m_pages[m_pageIndex].fitted = 0;
    return hr;
}

HRESULT CZuvezed::EndPage(int page)
{
    page = ReadPageSlot(page);
    if (page < 0 || page >= kMaxPages || ExtentsEmpty())
        return S_OK;
    return ClosePage(page);
}

HRESULT CZuvezed::ClosePage(int page)
{
    std::int32_t* r = nullptr;
    if (!m_recordingCut) {
        r = Reserve(1);
    } else if (m_currentBlock->used < static_cast<std::uint32_t>(m_currentBlock->capacity) ||
               NewBlock(1, true)) {
        // Cut by the budget: the page is still closed, so what was recorded before the cut
        // stays a page.
        r = m_writePos++;
        ++m_currentBlock->used;
    }
    if (!r)
        return E_OUTOFMEMORY;
    r[0] = OpWord(REC_PAGEEND);
    m_currentBlock->holdsPageEnd = true;
    PAGEINFO& p = m_pages[page];
    p.minX = m_extMinX;
    p.minY = m_extMinY;
    p.maxX = m_extMaxX;
    p.maxY = m_extMaxY;
    p.loaded = 1;
    p.fitted = 0;
    return S_OK;
}

HRESULT CZuvezed::SetPageCount(int count)
{
    // A declared count beyond the page table would send later reads past its end.
    count = std::clamp(count, 0, kMaxPages);
    m_declaredPageCount = count;
    m_pageIndex = count;
    return S_OK;
}

// ---- texts, descriptions and properties ------------------------------------------------------

HRESULT CZuvezed::BeginText(const char* text, int length, int x, int y, double angle, double width,
                            double height, int origin)
{
    if (Discarding())
        return S_OK;
    if (!text)
        length = 0;
    const std::int64_t c = ByteWords(length);
    if (c + 9 > kMaxRecordWords)
        return E_OUTOFMEMORY;
    std::int32_t* r = Reserve(static_cast<int>(c + 9));
    if (!r)
        return E_OUTOFMEMORY;
    r[0] = OpWord(REC_TEXTBEGIN);
    r[1] = static_cast<std::int32_t>(c);
    r[2] = x;
    r[3] = y;
    WriteRecordDouble(r + 4, std::isfinite(angle) ? angle : 0.0);
    r[6] = ClampToInt(width);
    r[7] = ClampToInt(height);
    r[8] = origin;
    CopyBytes(r + 9, c, text, length);
    m_hasText = 1;
    return S_OK;
}

HRESULT CZuvezed::EndText()
{
    if (Discarding())
        return S_OK;
    std::int32_t* r = Reserve(1);
    if (!r)
        return E_OUTOFMEMORY;
    r[0] = OpWord(REC_TEXTEND);
    return S_OK;
}

HRESULT CZuvezed::SetPageDescription(int page, const char16_t* description)
{
    page = ReadPageSlot(page);
    if (page >= 0 && page < kMaxPages)
        m_pages[page].description =
            QString::fromUtf16(description ? description : u"").left(kMaxDescriptionChars);
    return S_OK;
}

HRESULT CZuvezed::SetPaperSize(int, int width, int height)
{
    m_paperWidth = width;
    m_paperHeight = height;
    m_paperGiven = 1;
    return S_OK;
}

HRESULT CZuvezed::SetDocumentNote(const char16_t* note)
{
    m_documentNote = QString::fromUtf16(note ? note : u"");
    return S_OK;
}

HRESULT CZuvezed::SetPagePropertyDouble(int page, const char16_t* key, double value)
{
    const QString text = QString::fromStdString(qx::CFormat("%2.4f", value)).left(63);
    return SetPagePropertyString(page, key, reinterpret_cast<const char16_t*>(text.utf16()));
}

HRESULT CZuvezed::SetPagePropertyInt(int page, const char16_t* key, int value)
{
    const QString text = QString::fromStdString(qx::CFormat("%d", value));
    return SetPagePropertyString(page, key, reinterpret_cast<const char16_t*>(text.utf16()));
}

HRESULT CZuvezed::SetPagePropertyString(int page, const char16_t* key, const char16_t* value)
{
    page = ReadPageSlot(page);
    if (page < 0 || page >= kMaxPages)
        return S_OK;
    try {
        // A key keeps the first value recorded for it on the page.
        m_pageProperties[page].try_emplace(QString::fromUtf16(key ? key : u""),
                                           QString::fromUtf16(value ? value : u""));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    m_hasProperties = 1;
    return S_OK;
}
