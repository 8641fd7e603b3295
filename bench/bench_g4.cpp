// Group 4 speed against libtiff on the same data in one run: an A0 drawing scanned at 600 dpi
// (19,866 x 28,087 pixels), coded once by libtiff; then both decoders decode that code and both
// coders code the page. At the end the time ratios ours / libtiff are printed (below 1: ours is
// faster).
#include "codec/CCITTG4Compressor.h"
#include "codec/CCITTG4Dec.h"
#include "codec/G4Bits.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 19866;
constexpr int kHeight = 28087;
// Rows are padded to whole bytes: (19866 + 7) / 8 = 2484 bytes hold 19,872 bits, so the last 6
// bits of each row lie outside the page. They stay 0 here, and the comparisons after decoding
// cover them too.
constexpr std::size_t kStride = (kWidth + 7) / 8;

// A technical drawing: frame and title block, a grid of thick and thin lines, slanted lines,
// circles, hatched areas, lines of small glyph-like text and a little scanner speckle.
std::vector<BYTE> MakeDrawing()
{
    std::vector<BYTE> img(kStride * kHeight, 0);
    auto row = [&](int y) { return img.data() + kStride * static_cast<std::size_t>(y); };
    // Paints the pixels x0 up to but not including x1. Clipping here lets the shapes below run off
    // the page: x0 = -5, x1 = 3 paints pixels 0 to 2, and a row outside the page paints nothing.
    auto span = [&](int x0, int x1, int y) {
        x0 = std::max(x0, 0);
        x1 = std::min(x1, kWidth);
        if (y >= 0 && y < kHeight && x0 < x1)
            qx::g4::SetBitRun(row(y), x0, x1);
    };
    auto rect = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            span(x0, x1, y);
    };
    // The fixed seed gives the same page on each run of a build, so times can be compared. All
    // shapes draw from this one sequence, so adding or removing a draw changes the shapes after
    // it.
    std::mt19937 rng(2026);
    // Gives 0 to n - 1; n must be above 0.
    auto rnd = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };

    // frame
    rect(300, 300, kWidth - 300, 312);
    rect(300, kHeight - 312, kWidth - 300, kHeight - 300);
    rect(300, 300, 312, kHeight - 300);
    rect(kWidth - 312, 300, kWidth - 300, kHeight - 300);
    // grid of construction lines
    for (int y = 1200; y < kHeight - 1200; y += 700 + rnd(600))
        rect(600 + rnd(2000), y, kWidth - 600 - rnd(2000), y + 3 + rnd(5));
    for (int x = 1200; x < kWidth - 1200; x += 700 + rnd(600))
        rect(x, 600 + rnd(2000), x + 3 + rnd(5), kHeight - 600 - rnd(2000));
    // slanted lines
    for (int i = 0; i < 400; ++i) {
        const int x0 = rnd(kWidth), y0 = rnd(kHeight), len = 500 + rnd(6000);
        // One of 3600 directions, a tenth of a degree apart.
        const double a = rnd(3600) / 3600.0 * 2 * M_PI;
        const double dx = std::cos(a), dy = std::sin(a);
        const int thick = 3 + rnd(4);
        // Nearly horizontal lines are dropped because the slope below divides by dy. At the limit
        // a row already moves about 20 pixels sideways.
        if (std::abs(dy) < 0.05)
            continue;
        const int ya = y0, yb = y0 + static_cast<int>(dy * len);
        for (int y = std::min(ya, yb); y <= std::max(ya, yb); ++y) {
            // (y - y0) / dy is the distance along the line at this row, and dx turns it into a
            // sideways shift. At 30 degrees, 100 rows down is 200 along the line, so x is x0 +
            // 173.
            const int x = x0 + static_cast<int>((y - y0) / dy * dx);
            // A flat line moves |dx / dy| pixels per row, so its span is widened by that factor to
            // keep the rows joined. At 30 degrees a thickness of 4 becomes 6.
            const int w = std::max(thick, static_cast<int>(std::abs(dx / dy) * thick));
            span(x, x + w, y);
        }
    }
    // circles
    for (int i = 0; i < 300; ++i) {
        const int cx = rnd(kWidth), cy = rnd(kHeight), r = 40 + rnd(1500), t = 3 + rnd(4);
        for (int y = cy - r; y <= cy + r; ++y) {
            const double dy = y - cy;
            const int outer = static_cast<int>(std::sqrt(std::max(0.0, double(r) * r - dy * dy)));
            const double ri = r - t;
            // -1 marks rows above or below the inner circle, where the ring is one span. With r =
            // 100 and t = 4, the row 98 from the centre has outer 19 and no inner; the centre row
            // has 100 and 96, which gives two strokes of 4 pixels.
            const int inner = std::abs(dy) < ri ? static_cast<int>(std::sqrt(ri * ri - dy * dy)) : -1;
            if (inner < 0) {
                span(cx - outer, cx + outer, y);
            } else {
                span(cx - outer, cx - inner, y);
                span(cx + inner, cx + outer, y);
            }
        }
    }
    // hatched areas
    for (int i = 0; i < 40; ++i) {
        // Width and height stay below 3000, so the area fits on the page from any corner drawn
        // here.
        const int x0 = rnd(kWidth - 3000), y0 = rnd(kHeight - 3000);
        const int w = 500 + rnd(2500), h = 500 + rnd(2500);
        // The start moves one pixel right per row and wraps after 40, which makes 45 degree
        // strokes. The stroke at x0 + 39 in row 39 goes on at x0 + 40 in row 40, as the second one
        // of that row.
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0 + ((y - y0) % 40); x < x0 + w; x += 40)
                span(x, x + 4, y);
    }
    // text: lines of glyphs about 24 x 36 pixels made of strokes
    for (int line = 0; line < 900; ++line) {
        // The longest line has 109 glyphs and ends at 108 * 30 + 22 = 3262 pixels, within the 4000
        // kept free.
        const int x0 = rnd(kWidth - 4000), y0 = rnd(kHeight - 40);
        const int glyphs = 10 + rnd(100);
        for (int g = 0; g < glyphs; ++g) {
            const int gx = x0 + g * 30;
            if (rnd(7) == 0)
                continue;                  // a space
            rect(gx, y0, gx + 4, y0 + 36); // stem
            if (rnd(2))
                rect(gx, y0, gx + 22, y0 + 4); // top bar
            if (rnd(2))
                rect(gx, y0 + 16, gx + 18, y0 + 20); // middle bar
            if (rnd(2))
                rect(gx, y0 + 32, gx + 22, y0 + 36); // bottom bar
            // The top is at most 17 and the bottom at least 18, so the stem has at least one row.
            if (rnd(2))
                rect(gx + 18, y0 + rnd(18), gx + 22, y0 + 18 + rnd(18)); // right stem
        }
    }
    // title block
    rect(kWidth - 7000, kHeight - 3000, kWidth - 300, kHeight - 2990);
    rect(kWidth - 7000, kHeight - 3000, kWidth - 6990, kHeight - 300);
    // speckle
    for (int i = 0; i < 200000; ++i) {
        const int x = rnd(kWidth), y = rnd(kHeight);
        span(x, x + 1 + rnd(2), y);
    }
    return img;
}

// libtiff reads and writes a TIFF held in memory through these.
struct MemoryTiff {
    std::vector<BYTE> data;
    toff_t pos = 0;
};

tmsize_t MemRead(thandle_t h, void* buf, tmsize_t size)
{
    auto* m = static_cast<MemoryTiff*>(h);
    // MemSeek may leave pos past the end; the difference is then negative and the count becomes 0.
    // With 100 bytes and pos 90, a request for 20 gives 10.
    const tmsize_t n =
        std::max<tmsize_t>(0, std::min<tmsize_t>(size, static_cast<tmsize_t>(m->data.size()) - m->pos));
    std::memcpy(buf, m->data.data() + m->pos, n);
    m->pos += n;
    return n;
}
tmsize_t MemWrite(thandle_t h, void* buf, tmsize_t size)
{
    auto* m = static_cast<MemoryTiff*>(h);
    // Grows only when the write passes the end, so libtiff can go back and patch an offset without
    // losing what follows.
    if (m->pos + size > m->data.size())
        m->data.resize(m->pos + size);
    std::memcpy(m->data.data() + m->pos, buf, size);
    m->pos += size;
    return size;
}
toff_t MemSeek(thandle_t h, toff_t off, int whence)
{
    auto* m = static_cast<MemoryTiff*>(h);
    // toff_t is unsigned, so a negative offset arrives as a huge number and the sum wraps round to
    // the right place.
    m->pos = whence == SEEK_SET ? off : whence == SEEK_CUR ? m->pos + off : m->data.size() + off;
    return m->pos;
}
int MemClose(thandle_t)
{
    // The buffer belongs to the caller and outlives the handle, so the page can be opened again.
    return 0;
}
toff_t MemSize(thandle_t h)
{
    return static_cast<MemoryTiff*>(h)->data.size();
}
int MemMap(thandle_t, void**, toff_t*)
{
    // 0 tells libtiff that the data cannot be mapped, and it reads through MemRead instead.
    return 0;
}
void MemUnmap(thandle_t, void*, toff_t) {}

TIFF* Open(MemoryTiff& m, const char* mode)
{
    // The last use left pos somewhere in the data. The handle keeps the address of m, so m must
    // stay in place until TIFFClose.
    m.pos = 0;
    return TIFFClientOpen("page", mode, &m, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap, MemUnmap);
}

void WriteTiff(MemoryTiff& m, const std::vector<BYTE>& img)
{
    // Mode "w" does not shorten the buffer through these callbacks, so old bytes are dropped here.
    m.data.clear();
    TIFF* t = Open(m, "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    // One strip for the whole page makes one G4 stream, which DecodeG4 can take in a single call.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, kHeight);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFWriteEncodedStrip(t, 0, const_cast<BYTE*>(img.data()), static_cast<tmsize_t>(img.size()));
    // The directory is written on closing; before that the TIFF cannot be read back.
    TIFFClose(t);
}

struct Page {
    std::vector<BYTE> image;
    MemoryTiff tiff;        // the page as a G4 TIFF written by libtiff
    std::vector<BYTE> code; // its strip
};

Page& ThePage()
{
    // Built once, by whichever benchmark asks first, and before its timed loop. The handle is
    // closed before the page is returned, so nothing points into the local p.
    static Page page = [] {
        Page p;
        p.image = MakeDrawing();
        WriteTiff(p.tiff, p.image);
        TIFF* t = Open(p.tiff, "r");
        p.code.resize(TIFFRawStripSize64(t, 0));
        // Raw reading copies the strip still coded, so both decoders work on the same code.
        TIFFReadRawStrip(t, 0, p.code.data(), static_cast<tmsize_t>(p.code.size()));
        TIFFClose(t);
        std::fprintf(stderr, "page %d x %d, %zu bytes of G4 code\n", kWidth, kHeight, p.code.size());
        return p;
    }();
    return page;
}

void DecodeOurs(benchmark::State& state)
{
    Page& page = ThePage();
    std::vector<BYTE> out(page.image.size());
    for (auto _ : state) {
        const int rows = qx::g4::DecodeG4(page.code, kWidth, kHeight, 1, out.data(), kStride);
        benchmark::DoNotOptimize(rows);
        if (rows != kHeight)
            state.SkipWithError("short decode");
    }
    // Checks the output of the last iteration, outside the timed loop.
    if (out != page.image)
        state.SkipWithError("ours decoded a different page");
}

void DecodeLibtiff(benchmark::State& state)
{
    Page& page = ThePage();
    std::vector<BYTE> out(page.image.size());
    for (auto _ : state) {
        // Opening and closing are part of the time measured for libtiff.
        TIFF* t = Open(page.tiff, "r");
        const tmsize_t n = TIFFReadEncodedStrip(t, 0, out.data(), static_cast<tmsize_t>(out.size()));
        TIFFClose(t);
        if (n != static_cast<tmsize_t>(out.size()))
            state.SkipWithError("libtiff short decode");
    }
    if (out != page.image)
        state.SkipWithError("libtiff decoded a different page");
}

void EncodeOurs(benchmark::State& state)
{
    Page& page = ThePage();
    for (auto _ : state) {
        auto code = qx::g4::EncodeG4(page.image.data(), kStride, kWidth, kHeight);
        benchmark::DoNotOptimize(code.data());
    }
}

void EncodeLibtiff(benchmark::State& state)
{
    Page& page = ThePage();
    // Kept across iterations so that the buffer, once grown, can be reused.
    MemoryTiff m;
    for (auto _ : state)
        WriteTiff(m, page.image);
}

// UseRealTime adds "/real_time" to the reported name, and main looks the results up by that full
// name.
BENCHMARK(DecodeOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DecodeLibtiff)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EncodeOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EncodeLibtiff)->Unit(benchmark::kMillisecond)->UseRealTime();

// Console output as usual, plus the time per iteration of each benchmark for the ratios.
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    qx::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("DecodeOurs / DecodeLibtiff", "DecodeOurs/real_time", "DecodeLibtiff/real_time");
    reporter.PrintRatio("EncodeOurs / EncodeLibtiff", "EncodeOurs/real_time", "EncodeLibtiff/real_time");
    benchmark::Shutdown();
    return 0;
}
