// Cutting a page down to a rectangle and undoing it: the page's records are replayed through the
// model's own drawing slots, moved so the rectangle's lower-left corner becomes the origin; the
// page's previous display list is kept for the uncrop.
#include "model/Zuvezed.h"
#include "model/ZuvezedQueryHelpers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

using namespace qx::model;

namespace {

// Where a point lies relative to the box (0, 0)-(w, h).
int OutCode(int x, int y, int w, int h)
{
    return (x < 0 ? 1 : 0) | (y > h ? 2 : 0) | (x > w ? 4 : 0) | (y < 0 ? 8 : 0);
}

// Bytes from the start of a row to the pixel at column x. Depths without whole-byte pixels round
// the column down to a byte.
std::int64_t ColumnOffset(std::int64_t x, int bitCount)
{
    switch (bitCount) {
    case 1:
        return x / 8;
    case 4:
        return x / 2;
    case 8:
        return x;
    case 16:
        return 2 * x;
    case 24:
        return 3 * x;
    case 32:
        return 4 * x;
    default:
        return 0;
    }
}

} // namespace

int CZuvezed::ClipSegmentToBox(int& x1, int& y1, int& x2, int& y2, int w, int h)
{
    // Each pass moves one end onto a box edge it lies beyond; four passes per end at most.
    for (int pass = 0; pass < 16; ++pass) {
        int c1 = OutCode(x1, y1, w, h);
        int c2 = OutCode(x2, y2, w, h);
        if (c1 & c2)
            return 1;
        if (c1 == 0 && c2 == 0)
            return 0;
        if (c1 == 0) {
            std::swap(x1, x2);
            std::swap(y1, y2);
            std::swap(c1, c2);
        }
        const double m = x1 == x2 ? 0.0 : (static_cast<double>(y2) - y1) / (static_cast<double>(x2) - x1);
        if (c1 & 1) {
            y1 = ClampToInt(y1 + std::trunc((0.0 - x1) * m));
            x1 = 0;
        } else if (c1 & 2) {
            if (m != 0.0)
                x1 = ClampToInt(x1 + std::trunc((static_cast<double>(h) - y1) / m));
            y1 = h;
        } else if (c1 & 4) {
            y1 = ClampToInt(y1 + std::trunc((static_cast<double>(w) - x1) * m));
            x1 = w;
        } else {
            if (m != 0.0)
                x1 = ClampToInt(x1 + std::trunc((0.0 - y1) / m));
            y1 = 0;
        }
    }
    return 1;
}

qx::PackedDib qx::model::CropDib(const qx::PackedDib& dib, int left, int top, int right, int bottom)
{
    if (bottom < top)
        std::swap(top, bottom);
    const std::int64_t w = std::abs(static_cast<std::int64_t>(right) - left);
    const std::int64_t h = static_cast<std::int64_t>(bottom) - top;
    // Run-length rows cannot be cut by offset.
    if (dib.isNull() || w == 0 || h == 0 || w > INT_MAX || h > INT_MAX || dib.Compression() == BI_RLE8 ||
        dib.Compression() == BI_RLE4)
        return {};
    const int bitCount = dib.BitCount();
    const std::uint64_t stride = qx::DibStride(w, bitCount);
    if (stride == 0 || stride > SIZE_MAX / static_cast<std::uint64_t>(h))
        return {};
    const std::size_t imageSize = static_cast<std::size_t>(stride * static_cast<std::uint64_t>(h));
    const std::size_t headSize = dib.BitsOffset();
    if (imageSize > SIZE_MAX - headSize || imageSize > UINT32_MAX)
        return {};
    std::vector<std::uint8_t> bytes;
    try {
        bytes.assign(headSize + imageSize, 0);
    } catch (const std::bad_alloc&) {
        return {};
    }
    // The header, the colour masks and the palette stay as they were; the new image is bottom-up.
    std::memcpy(bytes.data(), dib.data(), headSize);
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put32(4, static_cast<std::uint32_t>(w));
    put32(8, static_cast<std::uint32_t>(h));
    put32(20, static_cast<std::uint32_t>(imageSize));
    qx::PackedDib out = qx::PackedDib::FromBytes(std::move(bytes));
    if (out.isNull())
        return {};
    // Only bytes inside a source row are read; whatever the rectangle holds beyond the image
    // (left, right, above or below it) stays zero.
    const std::int64_t rowBytes = static_cast<std::int64_t>(dib.Stride());
    const std::int64_t from = ColumnOffset(left, bitCount);
    const std::int64_t copyFrom = std::max<std::int64_t>(from, 0);
    const std::int64_t copyTo = std::min<std::int64_t>(from + static_cast<std::int64_t>(stride), rowBytes);
    for (std::int64_t i = 0; i < h && copyFrom < copyTo; ++i) {
        const std::int64_t srcRow = top + i;
        if (srcRow < 0 || srcRow >= dib.RowCount())
            continue;
        const BYTE* src = dib.ScanLineFromTop(static_cast<int>(srcRow));
        BYTE* dst = out.ScanLineFromTop(static_cast<int>(i));
        if (src && dst)
            std::memcpy(dst + (copyFrom - from), src + copyFrom, static_cast<std::size_t>(copyTo - copyFrom));
    }
    return out;
}

BOOL CZuvezed::IsPageCropped(int page) const
{
    return GetPage(page).savedFirstBlock != nullptr ? TRUE : FALSE;
}

HRESULT CZuvezed::UncropPage(int page)
{
    PAGEINFO* p = GetMutablePage(page);
    if (!p || !p->savedFirstBlock)
        return E_FAIL;
    // The crop's blocks stay in the model's store and go with it.
    p->firstBlock = p->savedFirstBlock;
    p->minX = p->savedMinX;
    p->minY = p->savedMinY;
    p->maxX = p->savedMaxX;
    p->maxY = p->savedMaxY;
    p->savedFirstBlock = nullptr;
    return S_OK;
}

HRESULT CZuvezed::CropPage(const RECT& rect, int page)
{
    PAGEINFO* p = GetMutablePage(page);
    if (!p || !p->firstBlock)
        return E_FAIL;
    RECT r = rect;
    if (r.top < r.bottom)
        std::swap(r.top, r.bottom);
    // A rectangle given right to left keeps its negative width: nothing fits into it.
    const int w = ClampToInt(static_cast<std::int64_t>(r.right) - r.left);
    const int h = ClampToInt(static_cast<std::int64_t>(r.top) - r.bottom);

    // The replay records through the drawing slots; what they change in the recording state
    // belongs to the load and comes back afterwards, and the page's pens are not counted twice.
    const auto savedPens = std::to_array(m_pens);
    const std::int32_t attrs[] = {m_attrColor, m_attrWidth, m_attrLineType, m_attrPen};
    const std::int32_t ext[] = {m_extMinX, m_extMinY, m_extMaxX, m_extMaxY};
    const std::int32_t cut = m_recordingCut, discarding = m_discarding;
    m_recordingCut = 0;

    HRESULT hr = StartBlock(kBlockWords);
    if (SUCCEEDED(hr)) {
        RECORDBLOCK* old = p->firstBlock;
        p->savedFirstBlock = old;
        p->savedMinX = p->minX;
        p->savedMinY = p->minY;
        p->savedMaxX = p->maxX;
        p->savedMaxY = p->maxY;
        p->firstBlock = m_currentBlock;
        ResetExtents();
        hr = ReplayCropped(old, r.left, r.bottom, w, h, r);
        // Even a crop cut short ends its page, so no walk runs on into blocks recorded later.
        const HRESULT closed = ClosePage(page);
        if (SUCCEEDED(hr))
            hr = closed;
        p->minX = p->minY = 0;
        p->maxX = w;
        p->maxY = h;
        p->loaded = 1;
        p->fitted = 1;
    }

    std::copy(savedPens.begin(), savedPens.end(), m_pens);
    m_attrColor = attrs[0];
    m_attrWidth = attrs[1];
    m_attrLineType = attrs[2];
    m_attrPen = attrs[3];
    m_extMinX = ext[0];
    m_extMinY = ext[1];
    m_extMaxX = ext[2];
    m_extMaxY = ext[3];
    m_recordingCut = cut;
    m_discarding = discarding;
    return FAILED(hr) ? E_OUTOFMEMORY : S_OK;
}

HRESULT CZuvezed::ReplayCropped(RECORDBLOCK* from, int left, int bottom, int w, int h, const RECT& rect)
{
    const auto mx = [&](std::int32_t x) { return ClampToInt(static_cast<std::int64_t>(x) - left); };
    const auto my = [&](std::int32_t y) { return ClampToInt(static_cast<std::int64_t>(y) - bottom); };
    const auto boxInside = [&](std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
        return x1 >= 0 && y1 >= 0 && x2 <= w && y2 <= h;
    };
    std::vector<POINT> pts;
    std::vector<int> counts;
    RecordWalker walk(from);
    while (walk.Next()) {
        const std::int32_t* r = walk.Record();
        const int op = walk.Opcode();
        if (op < kFirstNonPrimitive) {
            SetPenColor(static_cast<int>(RecordColor(r[0])));
            SetPenWidth(AttrWidth(r[1]));
            SelectPen(AttrPen(r[1]));
        }
        HRESULT hr = S_OK;
        try {
            switch (op) {
            case REC_LINE: {
                int x1 = mx(r[2]), y1 = my(r[3]), x2 = mx(r[4]), y2 = my(r[5]);
                if (ClipSegmentToBox(x1, y1, x2, y2, w, h) == 0)
                    hr = Line(x1, y1, x2, y2);
                break;
            }
            case REC_RECTANGLE:
            case REC_FILLEDRECTANGLE: {
                const int x1 = mx(r[2]), y1 = my(r[3]), x2 = mx(r[4]), y2 = my(r[5]);
                if (boxInside(x1, y1, x2, y2))
                    hr = op == REC_RECTANGLE ? Rectangle(x1, y1, x2, y2) : FilledRectangle(x1, y1, x2, y2);
                break;
            }
            case REC_CIRCLE: {
                const std::int64_t cx = mx(r[2]), cy = my(r[3]), radius = r[4];
                if (boxInside(cx - radius, cy - radius, cx + radius, cy + radius))
                    hr = Circle(static_cast<int>(cx), static_cast<int>(cy), r[4]);
                break;
            }
            case REC_ARC: {
                const std::int64_t cx = mx(r[2]), cy = my(r[3]), radius = r[4];
                if (boxInside(cx - radius, cy - radius, cx + radius, cy + radius))
                    hr = Arc(static_cast<int>(cx), static_cast<int>(cy), r[4], ReadRecordDouble(r + 5),
                             ReadRecordDouble(r + 7));
                break;
            }
            case REC_POLYLINE:
            case REC_POLYGON:
            case REC_POLYPOLYGON: {
                const std::int32_t* box = r + (op == REC_POLYPOLYGON ? 4 : 3);
                const bool inside = boxInside(mx(box[0]), my(box[1]), mx(box[2]), my(box[3]));
                const std::span<const POINT> src = RecordPoints(r);
                if (!inside && op != REC_POLYLINE)
                    break;
                pts.resize(src.size());
                for (std::size_t i = 0; i < src.size(); ++i)
                    pts[i] = {mx(src[i].x), my(src[i].y)};
                if (op == REC_POLYLINE && !inside) {
                    // Half outside: each segment that reaches into the box becomes a line.
                    for (std::size_t i = 1; i < pts.size() && SUCCEEDED(hr); ++i) {
                        int x1 = pts[i - 1].x, y1 = pts[i - 1].y, x2 = pts[i].x, y2 = pts[i].y;
                        if (ClipSegmentToBox(x1, y1, x2, y2, w, h) == 0)
                            hr = Line(x1, y1, x2, y2);
                    }
                } else if (op == REC_POLYPOLYGON) {
                    // The counts must cover exactly the recorded points.
                    counts.assign(r + 8, r + 8 + r[2]);
                    std::int64_t total = 0;
                    bool valid = true;
                    for (const int c : counts) {
                        valid = valid && c >= 0;
                        total += c;
                    }
                    if (valid && total == static_cast<std::int64_t>(pts.size()))
                        hr = PolyPolygon(pts.data(), counts.data(), static_cast<int>(counts.size()));
                } else {
                    const int n = static_cast<int>(pts.size());
                    hr = op == REC_POLYLINE ? Polyline(n, pts.data()) : Polygon(n, pts.data());
                }
                break;
            }
            case REC_BITMAP:
            case REC_COMPRESSEDBITMAP:
                hr = ReplayCroppedBitmap(r, w, h, rect);
                break;
            case REC_FILLTYPE:
                hr = SetFillType(r[1], r[2], r[3]);
                break;
            case REC_ROP2:
                hr = SetRop2(r[1]);
                break;
            case REC_ANCHOR:
                hr = SetAnchorCorner(mx(r[1]), my(r[2]));
                break;
            case REC_USERLINETYPESRESET:
                hr = DefineUserLineType(-1, 0, nullptr);
                break;
            case REC_USERLINETYPE:
                hr = DefineUserLineType(r[1], r[2], r + 3);
                break;
            case REC_LINETYPE:
                hr = SetLineType(r[1], r[2]);
                break;
            case REC_FILLMODE:
                hr = SetFillMode(r[1] == 2 ? 1 : 0);
                break;
            default:
                // Text groups, fill patterns and line attributes are not carried over; the
                // strokes of a text are, as the primitives they are.
                break;
            }
        } catch (const std::bad_alloc&) {
            hr = E_OUTOFMEMORY;
        }
        if (FAILED(hr))
            return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CZuvezed::ReplayCroppedBitmap(const std::int32_t* rec, int w, int h, const RECT& rect)
{
    // Only a raster page's image is cut out; it is taken to cover the page from the origin.
    const BITMAPENTRY* e = GetBitmapEntry(rec[7]);
    if (!IsRaster() || !e || (e->handle.isNull() && !e->IsCompressed()) || w <= 0 || h <= 0)
        return S_OK;
    qx::PackedDib expanded;
    if (e->IsCompressed()) {
        expanded = ExpandBitmap(rec[7]);
        if (expanded.isNull())
            return S_OK;
    }
    const qx::PackedDib& source = e->IsCompressed() ? expanded : e->handle;
    const double s = resolutionX / 1016.0;
    const int l = ClampToInt(rect.left * s), right = ClampToInt(rect.right * s);
    const int t = ClampToInt(rect.top * s), b = ClampToInt(rect.bottom * s);
    const int height = ClampToInt(std::fabs(static_cast<double>(t) - b));
    const int top = ClampToInt(static_cast<std::int64_t>(source.RowCount()) - t);
    qx::PackedDib cut = CropDib(source, l, top, right, ClampToInt(static_cast<std::int64_t>(top) + height));
    if (cut.isNull())
        return S_OK;
    const HRESULT hr = Bitmap(0, 0, w, h, std::move(cut), static_cast<int>(SRCCOPY), 0);
    return FAILED(hr) ? hr : S_OK;
}
