// The TIFF LZW coder against libtiff as the judge: the strip coded here must be the strip libtiff
// codes from the same bytes, code for code, wherever the table grows, fills or is started again.
#include "codec/LzwEncoder.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// The strip libtiff codes from the bytes, as one row of an 8-bit image.
Bytes LibtiffStrip(const Bytes& data)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("strip.tif")));
    TIFF* out = TIFFOpen(path.constData(), "w");
    if (!out)
        return {};
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, std::uint32_t(data.size()));
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, 1u);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, 1u);
    TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    Bytes copy = data;
    const bool written = TIFFWriteEncodedStrip(out, 0, copy.data(), tmsize_t(copy.size())) >= 0;
    TIFFClose(out);
    if (!written)
        return {};
    TIFF* in = TIFFOpen(path.constData(), "r");
    if (!in)
        return {};
    uint64_t* counts = nullptr;
    Bytes strip;
    if (TIFFGetField(in, TIFFTAG_STRIPBYTECOUNTS, &counts) && counts) {
        strip.resize(counts[0]);
        if (TIFFReadRawStrip(in, 0, strip.data(), tmsize_t(strip.size())) != tmsize_t(strip.size()))
            strip.clear();
    }
    TIFFClose(in);
    return strip;
}

// The strip coded here, the bytes given in pieces of `piece` bytes (0: all at once).
Bytes OurStrip(qx::lzw::CLzwEncoder& coder, const Bytes& data, std::size_t piece)
{
    coder.Begin();
    for (std::size_t at = 0; at < data.size();) {
        const std::size_t n = piece ? std::min(piece, data.size() - at) : data.size();
        coder.Add(data.data() + at, n);
        at += n;
    }
    std::size_t size = 0;
    const BYTE* coded = coder.Finish(size);
    return Bytes(coded, coded + size);
}

Bytes Noise(std::size_t n, unsigned symbols, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes b(n);
    for (BYTE& v : b)
        v = BYTE(rng() % symbols);
    return b;
}

Bytes Run(std::size_t n, BYTE value)
{
    return Bytes(n, value);
}

Bytes Join(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Runs of a few values, of random lengths up to `longest`.
Bytes Runs(std::size_t n, std::size_t longest, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes b;
    while (b.size() < n)
        b.insert(b.end(), std::min<std::size_t>(1 + rng() % longest, n - b.size()), BYTE(rng() % 4));
    return b;
}

// A rasterised drawing's row: paper with a few lines and lettering of a few colours.
Bytes DrawingRows(std::size_t width, int rows)
{
    Bytes b;
    for (int y = 0; y < rows; ++y)
        for (std::size_t x = 0; x < width; ++x)
            b.push_back(x % 97 < 2 || (y % 13 < 3 && x % 11 < 6) ? BYTE(y % 3) : BYTE(215));
    return b;
}

struct Case {
    std::string name;
    Bytes data;
};

std::vector<Case> Cases()
{
    std::vector<Case> cases = {
        {"one byte", Run(1, 7)},
        {"two bytes", Bytes{1, 2}},
        {"a long run of paper", Run(200000, 215)},
        {"rasterised drawing rows", DrawingRows(3308, 3)},
        {"short runs of a few values", Runs(50000, 20, 4)},
        {"long runs of a few values", Runs(300000, 3000, 5)},
        {"noise of every byte", Noise(100000, 256, 1)},
        // A strip that pays at first and then stops paying: the ratio check starts the table again.
        {"a run, then two-symbol noise", Join(Run(30000, 0), Noise(60000, 2, 2))},
        {"text-like, then noise", Join(DrawingRows(12000, 2), Noise(20000, 16, 3))},
    };
    // Noise whose strip ends just before, at and after the code width grows and the table fills,
    // where the last code and the End of Information code change their width.
    for (std::size_t n : {250, 760, 1780, 3820}) {
        for (std::size_t k = 0; k < 40; ++k)
            cases.push_back(
                {"noise of " + std::to_string(n + k) + " bytes", Noise(n + k, 256, unsigned(n + k))});
    }
    return cases;
}

TEST(LzwEncoder, CodesEveryStripAsLibtiffDoesWhereverTheTableGrowsFillsOrStartsAgain)
{
    qx::lzw::CLzwEncoder coder;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const Bytes expected = LibtiffStrip(c.data);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(OurStrip(coder, c.data, 0), expected);
        // The same coder again, the bytes coming a row's piece at a time.
        EXPECT_EQ(OurStrip(coder, c.data, 1237), expected);
    }
}

} // namespace
