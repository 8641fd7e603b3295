// Converting large scans between the packed DIB and QImage: a D-size 1-bit plot at 400 dpi is
// about 14,000 x 9,000 pixels, and every view and export of it passes through these converters.
#include "platform/PackedDib.h"

#include <benchmark/benchmark.h>

namespace {

qx::PackedDib Scan(int width, int height, int bits)
{
    qx::PackedDib dib = qx::PackedDib::Create(width, height, bits);
    // The whole stride is filled, including any padding at the end of a row. The pattern wraps at
    // 256: row 1, byte 2 gets 131 + 14 = 145.
    for (int y = 0; y < dib.RowCount(); ++y) {
        BYTE* row = dib.ScanLine(y);
        for (std::size_t i = 0; i < dib.Stride(); ++i)
            row[i] = static_cast<BYTE>((y * 131 + static_cast<int>(i) * 7) & 0xFF);
    }
    // Just the 1-bit scan has a palette entry set here; the other depths keep what Create gave
    // them.
    if (bits == 1)
        dib.SetPaletteEntry(1, 255, 255, 255);
    return dib;
}

void DibToQImage(benchmark::State& state)
{
    // The three arguments are width, height and bits per pixel. The scan is made before the loop
    // and stays out of the timing.
    const qx::PackedDib dib = Scan(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                                   static_cast<int>(state.range(2)));
    for (auto _ : state) {
        QImage image = dib.ToQImage();
        // constBits reads the pixels without detaching; bits could add a deep copy to the measured
        // time if the data were shared.
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(dib.ImageSize()));
}

void QImageToDib(benchmark::State& state)
{
    const QImage image = Scan(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                              static_cast<int>(state.range(2)))
                             .ToQImage();
    for (auto _ : state) {
        qx::PackedDib dib = qx::PackedDib::FromQImage(image);
        benchmark::DoNotOptimize(dib.data());
    }
    // The rate counts the bytes of the QImage, where DibToQImage counts those of the DIB, so the
    // two rates need not share a scale.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * image.sizeInBytes());
}

BENCHMARK(DibToQImage)
    ->Args({14000, 9000, 1})
    ->Args({4000, 3000, 4})
    ->Args({4000, 3000, 32})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(QImageToDib)
    ->Args({14000, 9000, 1})
    ->Args({4000, 3000, 4})
    ->Args({4000, 3000, 32})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
