/*
 * Scales a rectangle of an uncompressed or bit-field bitmap to a destination size and returns only
 * the visible part as an image. Source pixels pass through a reader that turns any supported depth
 * into premultiplied colour. Each destination cell then takes the nearest source pixel, the
 * average of the pixels it covers, or the darkest of them, chosen per axis by whether that axis
 * shrinks. One-bit pictures skip the per-pixel work on the last two ways and count set bits
 * instead. Unusable input gives a null image.
 */
#include "platform/DcStretch.h"

#include "platform/PackedDib.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdint>
#include <limits>

namespace qx {

namespace {

// Pixel reader for one source depth; palette colours are premultiplied once up front.
struct PixelReader {
    int bpp = 0;
    bool rgb565 = false;
    // Looked up by pixel value for depths up to 8 bits. Values past the end of the palette are
    // opaque black, so a stray index needs no check.
    QRgb table[256] = {};

    // Nothing is checked here: the caller keeps x inside the row. Direct colours come out opaque,
    // and the fourth byte of a 32-bit pixel is ignored.
    QRgb At(const BYTE* row, int x) const
    {
        switch (bpp) {
        case 1:
            // The leftmost pixel is the top bit: x = 10 reads byte 1 shifted right by 5.
            return table[(row[x >> 3] >> (7 - (x & 7))) & 1];
        case 4:
            return table[(x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4)];
        case 8:
            return table[row[x]];
        case 16: {
            const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
            if (rgb565)
                return qRgb(((v >> 11) & 31) * 255 / 31, ((v >> 5) & 63) * 255 / 63, (v & 31) * 255 / 31);
            return qRgb(((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31, (v & 31) * 255 / 31);
        }
        case 24:
            return qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        case 32:
            return qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
        default:
            return qRgb(0, 0, 0);
        }
    }
};

// Bit counts without relying on a processor instruction the build may not target.
constexpr std::array<BYTE, 256> MakeBitCounts()
{
    std::array<BYTE, 256> t{};
    // Each count builds on a smaller index already filled: t[6] = 0 + t[3] = 2.
    for (int i = 0; i < 256; ++i)
        t[static_cast<std::size_t>(i)] = static_cast<BYTE>((i & 1) + t[static_cast<std::size_t>(i >> 1)]);
    return t;
}
constexpr std::array<BYTE, 256> kBitCounts = MakeBitCounts();

inline std::uint32_t Ones64(std::uint64_t v)
{
    // Adds neighbouring bits into pairs, then fours, then bytes; the multiplication gathers all
    // eight byte counts in the top byte, where the largest total, 64, fits.
    v = v - ((v >> 1) & 0x5555555555555555ull);
    v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<std::uint32_t>((v * 0x0101010101010101ull) >> 56);
}

// Source span [first, last) of destination cell u (0 .. n-1) of a stretch of `size` source
// pixels from `origin` over n cells; never empty.
struct Span {
    int first;
    int last;
};
Span AreaSpan(int u, int n, int origin, int size)
{
    // Ten pixels over four cells give [0,2), [2,5), [5,7), [7,10): each span ends where the next
    // begins, so a shrink neither skips nor repeats a pixel. The 64-bit product keeps large sizes
    // from overflowing.
    const std::int64_t a = static_cast<std::int64_t>(u) * size / n;
    std::int64_t b = (static_cast<std::int64_t>(u) + 1) * size / n;
    if (b <= a)
        b = a + 1;
    return {origin + static_cast<int>(a), origin + static_cast<int>(std::min<std::int64_t>(b, size))};
}
// How dark a premultiplied pixel shows on white (0 black .. 255 white, transparent is white).
int ShadeOnWhite(QRgb p)
{
    // The weights add up to 256, so opaque white gives exactly 255. Colour is already
    // premultiplied, so adding 255 - alpha supplies the white that shows through.
    return (qRed(p) * 77 + qGreen(p) * 151 + qBlue(p) * 28) / 256 + 255 - qAlpha(p);
}
int NearestIndex(int u, int n, int origin, int size)
{
    // Takes the pixel under the cell's centre, (u + 1/2) * size / n, doubled to stay in integers.
    // Ten pixels over four cells pick 1, 3, 6 and 8.
    const std::int64_t s = (2 * static_cast<std::int64_t>(u) + 1) * size / (2 * static_cast<std::int64_t>(n));
    return origin + static_cast<int>(std::min<std::int64_t>(s, size - 1));
}

} // namespace

// The top byte of each entry is replaced by 0xFF, so a bitmap's own palette is opaque;
// transparency can enter only through a palette the caller supplies.
std::vector<QRgb> DibColorTable(const PackedDib& dib)
{
    std::vector<QRgb> colors;
    const int n = dib.isNull() ? 0 : dib.PaletteEntries();
    colors.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        colors.push_back(0xFF000000u | (dib.PaletteEntry(i) & 0xFFFFFFu));
    return colors;
}

QImage StretchDibRegion(const PackedDib& dib, const DibStretch& st, const QRect& visibleIn)
{
    if (dib.isNull() || (dib.Compression() != BI_RGB && dib.Compression() != BI_BITFIELDS))
        return {};
    const int bpp = dib.BitCount();
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return {};
    const int picW = dib.Width();
    const int picH = dib.RowCount();
    // Keep the source rectangle inside the picture.
    const int sx = std::clamp(st.sx, 0, std::max(picW, 0));
    const int sy = std::clamp(st.sy, 0, std::max(picH, 0));
    // A rectangle reaching past the far edge is shortened, and what remains still fills the whole
    // destination. A start at the edge itself leaves 0, which is rejected below.
    const int sw = std::min(st.sw, picW - sx);
    const int sh = std::min(st.sh, picH - sy);
    const QRect visible = visibleIn & st.dest;
    if (sw <= 0 || sh <= 0 || visible.isEmpty() || st.dest.isEmpty())
        return {};

    PixelReader reader;
    reader.bpp = bpp;
    if (bpp == 16 && dib.Compression() == BI_BITFIELDS && dib.HeaderSize() == kDibHeaderSize) {
        // The green mask follows the red one behind the header.
        const BYTE* m = dib.data() + kDibHeaderSize + 4;
        // A green mask of six bits means 5-6-5; any other mask is read as 5-5-5.
        reader.rgb565 = (m[0] | (m[1] << 8)) == 0x07E0;
    }
    bool alpha = false;
    const std::vector<QRgb> own = st.palette ? std::vector<QRgb>{} : DibColorTable(dib);
    // This only refers to one of the two palettes, so `own` has to stay a named local for as long
    // as the colours are read.
    const std::vector<QRgb>& colors = st.palette ? *st.palette : own;
    for (int i = 0; i < 256; ++i) {
        const QRgb c =
            i < static_cast<int>(colors.size()) ? colors[static_cast<std::size_t>(i)] : qRgb(0, 0, 0);
        alpha = alpha || (i < static_cast<int>(colors.size()) && qAlpha(c) != 255);
        reader.table[i] = qPremultiply(c);
    }

    const int dw = st.dest.width();
    const int dh = st.dest.height();
    QImage out(visible.size(), alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (out.isNull())
        return {};
    // Cells are numbered within the full destination, not the visible part. A band drawn alone
    // therefore picks the same source pixels as it would in a complete drawing, and mirroring
    // turns about the full width and height.
    const int vx = visible.left() - st.dest.left();
    const int vy = visible.top() - st.dest.top();
    const int vw = visible.width();
    const int vh = visible.height();
    auto cellX = [&](int j) {
        const int u = vx + j;
        return st.mirrorX ? dw - 1 - u : u;
    };
    auto cellY = [&](int i) {
        const int v = vy + i;
        return st.mirrorY ? dh - 1 - v : v;
    };

    const bool averageX = st.areaAverage && sw > dw;
    const bool averageY = st.areaAverage && sh > dh;
    // Averaging wins when both options are set. An axis that does not shrink keeps nearest-pixel
    // sampling, even when the other one is averaged or searched for dark pixels.
    const bool dark = st.keepDark && !st.areaAverage && (sw > dw || sh > dh);
    const bool spanX = averageX || (dark && sw > dw);
    const bool spanY = averageY || (dark && sh > dh);
    if (!spanX && !spanY) {
        // Source columns are the same for every row, so they are worked out once.
        std::vector<int> col(static_cast<std::size_t>(vw));
        for (int j = 0; j < vw; ++j)
            col[static_cast<std::size_t>(j)] = NearestIndex(cellX(j), dw, sx, sw);
        for (int i = 0; i < vh; ++i) {
            const BYTE* row = dib.ScanLineFromTop(NearestIndex(cellY(i), dh, sy, sh));
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(i));
            for (int j = 0; j < vw; ++j)
                line[j] = row ? reader.At(row, col[static_cast<std::size_t>(j)]) : qRgb(0, 0, 0);
        }
        return out;
    }

    // Every source pixel of a cell counts: equally for the average, or the darkest one.
    std::vector<Span> cols(static_cast<std::size_t>(vw));
    // An axis without spans gets spans one pixel long, so the loops below need no separate case.
    for (int j = 0; j < vw; ++j) {
        const int u = cellX(j);
        cols[static_cast<std::size_t>(j)] =
            spanX ? AreaSpan(u, dw, sx, sw)
                  : Span{NearestIndex(u, dw, sx, sw), NearestIndex(u, dw, sx, sw) + 1};
    }
    // For 1-bit pictures: the sorted span edges and, per column, where its two edges stand.
    std::vector<int> edges;
    std::vector<std::uint32_t> edgeOf;
    // Ones before each edge, summed over the source rows of the destination row: a column's
    // count is the difference at its two edges, so the rows add up once per edge, not per column.
    std::vector<std::uint64_t> onesBefore;
    if (bpp == 1) {
        edges.reserve(cols.size() * 2);
        for (const Span& c : cols) {
            edges.push_back(c.first);
            edges.push_back(c.last);
        }
        // Neighbouring columns share an edge, so duplicates go: [0,3) and [3,6) leave 0, 3, 6.
        // Mirrored columns run from right to left, hence the sort before the single walk along the
        // row.
        std::sort(edges.begin(), edges.end());
        edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
        edgeOf.resize(cols.size() * 2);
        for (std::size_t j = 0; j < cols.size(); ++j) {
            // Every column edge is in the list, so the search finds its exact place.
            edgeOf[2 * j] = static_cast<std::uint32_t>(
                std::lower_bound(edges.begin(), edges.end(), cols[j].first) - edges.begin());
            edgeOf[2 * j + 1] = static_cast<std::uint32_t>(
                std::lower_bound(edges.begin(), edges.end(), cols[j].last) - edges.begin());
        }
        onesBefore.resize(edges.size());
    }
    // Per-column tables only for the way this stretch counts: a band one row high is all
    // tables, so none is made that the stretch does not read.
    const bool sums = !dark && bpp != 1;
    // Four totals per column, in the order alpha, red, green, blue.
    std::vector<std::uint64_t> sum(sums ? static_cast<std::size_t>(vw) * 4 : 0);
    std::vector<QRgb> darkest(dark && bpp != 1 ? static_cast<std::size_t>(vw) : 0);
    std::vector<int> shade(darkest.size());
    for (int i = 0; i < vh; ++i) {
        const int v = cellY(i);
        const Span rows = spanY ? AreaSpan(v, dh, sy, sh)
                                : Span{NearestIndex(v, dh, sy, sh), NearestIndex(v, dh, sy, sh) + 1};
        std::fill(sum.begin(), sum.end(), 0);
        std::fill(onesBefore.begin(), onesBefore.end(), 0);
        // Starting above any real shade lets the first pixel win, even a white one.
        std::fill(shade.begin(), shade.end(), std::numeric_limits<int>::max());
        std::fill(darkest.begin(), darkest.end(), qRgb(255, 255, 255));
        for (int r = rows.first; r < rows.last; ++r) {
            const BYTE* row = dib.ScanLineFromTop(r);
            if (!row)
                continue;
            if (bpp == 1) {
                // Ones before each span edge, walking the row once from left to right. Only
                // differences between edges are read, so the count starts at the first edge.
                std::size_t next = edges.empty() ? 0 : static_cast<std::size_t>(edges.front() >> 3);
                std::uint32_t count = 0;
                for (std::size_t b = 0; b < edges.size(); ++b) {
                    const int x = edges[b];
                    const std::size_t target = static_cast<std::size_t>(x >> 3);
                    // Whole groups of eight bytes are taken only while they end at or before the
                    // edge's byte. The copy avoids an unaligned read, and byte order does not
                    // affect a count of ones.
                    for (; next + 8 <= target; next += 8) {
                        std::uint64_t chunk;
                        std::memcpy(&chunk, row + next, 8);
                        count += Ones64(chunk);
                    }
                    for (; next < target; ++next)
                        count += kBitCounts[row[next]];
                    // The edge's partial byte is added here but not to `count`, since the next
                    // edge may lie in the same byte. For x = 13, byte 1 shifted right by 3 leaves
                    // pixels 8 to 12. At a multiple of 8 the byte is not read, because the edge
                    // may be the end of the row.
                    onesBefore[b] += count + ((x & 7) ? kBitCounts[row[target] >> (8 - (x & 7))] : 0u);
                }
                continue;
            }
            if (dark) {
                for (int j = 0; j < vw; ++j) {
                    const Span c = cols[static_cast<std::size_t>(j)];
                    const auto k = static_cast<std::size_t>(j);
                    for (int x = c.first; x < c.last; ++x) {
                        const QRgb p = reader.At(row, x);
                        // On equal shades the pixel found first stays.
                        if (const int d = ShadeOnWhite(p); d < shade[k]) {
                            shade[k] = d;
                            darkest[k] = p;
                        }
                    }
                }
                continue;
            }
            for (int j = 0; j < vw; ++j) {
                const Span c = cols[static_cast<std::size_t>(j)];
                std::uint64_t* s = &sum[static_cast<std::size_t>(j) * 4];
                for (int x = c.first; x < c.last; ++x) {
                    const QRgb p = reader.At(row, x);
                    // Summing premultiplied values weighs each colour by its opacity, so
                    // transparent pixels do not tint the average.
                    s[0] += qAlpha(p);
                    s[1] += qRed(p);
                    s[2] += qGreen(p);
                    s[3] += qBlue(p);
                }
            }
        }
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(i));
        const std::uint64_t rowCount = static_cast<std::uint64_t>(rows.last - rows.first);
        const auto onesOf = [&](int j) {
            return onesBefore[edgeOf[2 * static_cast<std::size_t>(j) + 1]] -
                   onesBefore[edgeOf[2 * static_cast<std::size_t>(j)]];
        };
        for (int j = 0; j < vw; ++j) {
            const Span c = cols[static_cast<std::size_t>(j)];
            // Spans are never empty, so the area is at least 1 and can be divided by.
            const std::uint64_t area = rowCount * static_cast<std::uint64_t>(c.last - c.first);
            std::uint64_t counted[4];
            // One-bit pictures have no running totals; `counted` is filled from the number of ones
            // before it is read.
            std::uint64_t* s = sums ? &sum[static_cast<std::size_t>(j) * 4] : counted;
            const QRgb c0 = reader.table[0];
            const QRgb c1 = reader.table[1];
            if (dark) {
                QRgb p;
                if (bpp == 1) {
                    const std::uint64_t n1 = onesOf(j);
                    // Both colours present: the darker; else the one there is.
                    p = n1 == 0 ? c0 : n1 == area ? c1 : ShadeOnWhite(c0) <= ShadeOnWhite(c1) ? c0 : c1;
                } else {
                    p = darkest[static_cast<std::size_t>(j)];
                }
                line[j] = alpha ? p : (p | 0xFF000000u);
                continue;
            }
            if (bpp == 1) {
                const std::uint64_t n1 = onesOf(j);
                const std::uint64_t n0 = area - n1;
                // With black as 0 and white as 1, 3 ones in an area of 12 total 765 per colour
                // channel, which averages to 64.
                s[0] = n0 * qAlpha(c0) + n1 * qAlpha(c1);
                s[1] = n0 * qRed(c0) + n1 * qRed(c1);
                s[2] = n0 * qGreen(c0) + n1 * qGreen(c1);
                s[3] = n0 * qBlue(c0) + n1 * qBlue(c1);
            }
            // Adding half the area rounds to the nearest value instead of down.
            const auto avg = [&](std::uint64_t total) { return static_cast<int>((total + area / 2) / area); };
            line[j] = qRgba(avg(s[1]), avg(s[2]), avg(s[3]), alpha ? avg(s[0]) : 255);
        }
    }
    return out;
}

} // namespace qx
