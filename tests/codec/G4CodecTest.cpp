// Group 4 coder and decoder: exact code words for small cases, and libtiff as the judge for whole
// images in both directions.
#include "codec/CCITTG4Compressor.h"
#include "codec/CCITTG4Dec.h"
#include "codec/G4Bits.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using qx::g4::DecodeG4;
using qx::g4::EncodeG4;

namespace {

// A 1-bit image, most significant bit first, a set bit black.
struct Image {
    int width = 0;
    int height = 0;
    // The rows lie top to bottom without gaps, Stride() bytes each. Several tests compare this
    // vector byte for byte, so the padding bits count there too.
    std::vector<BYTE> bits;

    // Stride() already reads width here, which works because width is declared, and so
    // initialised, before bits. A new image is all white.
    Image(int w, int h) : width(w), height(h), bits(Stride() * static_cast<std::size_t>(h), 0) {}
    // Whole bytes per row, rounded up: width 10 gives 17 / 8 = 2, and width 8 gives exactly 1.
    std::size_t Stride() const { return (static_cast<std::size_t>(width) + 7) / 8; }
    BYTE* Row(int y) { return bits.data() + Stride() * static_cast<std::size_t>(y); }
    // Pixel 10 is bit 0x20 of byte 1: 10 >> 3 is 1 and 0x80 >> 2 is 0x20. The bit is or-ed in, so
    // setting a pixel twice does no harm.
    void Set(int x, int y) { Row(y)[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7)); }
    // Blackens the pixels from x0 up to but not including x1, so Run(0, width, y) fills a whole
    // row.
    void Run(int x0, int x1, int y) { qx::g4::SetBitRun(Row(y), x0, x1); }
    // Fills the bits after the last pixel of every row, which a coder must ignore.
    void FillPadding()
    {
        // Width 10 leaves six spare bits, 0xFF >> 2 = 0x3F, in the second byte. A width divisible
        // by 8 has to be skipped, as the mask would then be 0xFF and blacken eight real pixels.
        if (width % 8)
            for (int y = 0; y < height; ++y)
                Row(y)[Stride() - 1] |= static_cast<BYTE>(0xFF >> (width % 8));
    }
    void ClearPadding()
    {
        // An image filled with whole bytes needs this before it serves as the expected result,
        // since the comparisons cover the spare bits as well.
        if (width % 8)
            for (int y = 0; y < height; ++y)
                Row(y)[Stride() - 1] &= static_cast<BYTE>(~(0xFF >> (width % 8)));
    }
};

// Bytes from a string of '0' and '1', the last byte completed with 0 bits.
std::vector<BYTE> FromBits(const std::string& text)
{
    std::vector<BYTE> out((text.size() + 7) / 8, 0);
    // The first character becomes the top bit of byte 0. "1" followed by kEob is 25 bits and gives
    // the four bytes 80 08 00 80.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '1')
            out[i / 8] |= static_cast<BYTE>(0x80 >> (i % 8));
    return out;
}

// The end of block of Group 4: the 12-bit end-of-line code word twice.
const std::string kEob = "000000000001000000000001";

// Decodes into a buffer of exactly `rows` packed rows and stores the decoder's row count in
// *delivered. The result has its full size even when fewer rows came out, so callers check the
// count as well.
std::vector<BYTE> Decode(const std::vector<BYTE>& code, int width, int rows, int* delivered,
                         unsigned bitOrder = 1)
{
    // The 0xAA fill lets a row that was never written differ from a white or a black one.
    std::vector<BYTE> out(((static_cast<std::size_t>(width) + 7) / 8) * rows, 0xAA);
    *delivered = DecodeG4(code, width, rows, bitOrder, out.data(), (width + 7) / 8);
    return out;
}

// --- test images ---------------------------------------------------------------------------

// Every run length from 1 to `longest` once in white and once in black, running on from row
// to row, so that rows also begin with black pixels and with every run length cut short.
Image RunSweep(int width, int longest)
{
    // Each length n takes 2n pixels, n white and n black, and the sum over 1 to longest is longest
    // * (longest + 1). For 2700 that is 7,292,700 pixels, or 1215 rows of 6007.
    const long long total = static_cast<long long>(longest) * (longest + 1);
    Image img(width, static_cast<int>((total + width - 1) / width));
    long long pos = 0;
    for (int n = 1; n <= longest; ++n) {
        pos += n; // white
        // Splits one black run at the row ends. With width 10 the run of 3 starts at pixel 9: one
        // pixel closes row 0 and the other two open row 1.
        for (long long p = pos, left = n; left > 0;) {
            const int x = static_cast<int>(p % width);
            const int take = static_cast<int>(std::min<long long>(left, width - x));
            img.Run(x, x + take, static_cast<int>(p / width));
            p += take;
            left -= take;
        }
        // The loop above moved only its own copy p, so pos still stands at the start of the black
        // run.
        pos += n;
    }
    return img;
}

// Something like a scanned drawing: slanted and straight lines, circles, blocks of small marks
// (pass and all vertical modes), and speckle.
Image Drawing(int width, int height, unsigned seed)
{
    Image img(width, height);
    // The same seed gives the same image on every platform: the standard fixes the sequence of
    // mt19937, and plain remainders avoid the library-dependent distributions. Adding or moving a
    // draw changes everything drawn after it.
    std::mt19937 rng(seed);
    for (int i = 0; i < 60; ++i) {
        const int x0 = static_cast<int>(rng() % width);
        const int slope = static_cast<int>(rng() % 9) - 4; // pixels per row, -4 to 4
        const int thick = 1 + static_cast<int>(rng() % 5);
        for (int y = 0; y < height; ++y) {
            const int x = x0 + slope * y / 2;
            // A stroke that would cross the left or right edge is left out of that row altogether,
            // not clipped, so Run never gets a range outside the row.
            if (x >= 0 && x + thick <= width)
                img.Run(x, x + thick, y);
        }
    }
    for (int i = 0; i < 20; ++i) {
        const int cx = static_cast<int>(rng() % width), cy = static_cast<int>(rng() % height);
        const int r = 5 + static_cast<int>(rng() % 200);
        // The bounding box is clipped to the image, so a circle may hang over any edge and Set
        // still gets valid coordinates.
        for (int y = std::max(0, cy - r); y < std::min(height, cy + r + 1); ++y)
            for (int x = std::max(0, cx - r); x < std::min(width, cx + r + 1); ++x) {
                // Squared distance from the centre; the test below keeps a ring about two pixels
                // thick. With r at most 204 the value stays under 84,000, however wide the image
                // is.
                const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                if (d <= r * r && d >= (r - 2) * (r - 2))
                    img.Set(x, y);
            }
    }
    for (int y = 0; y < height; ++y) {
        if (y == height / 3)
            img.Run(0, width, y); // a full black row
        // Width 1728 gives 34 tries per row, of which about a quarter set a pixel. Below width 50
        // there is no speckle at all.
        for (int k = 0; k < width / 50; ++k)
            if (rng() % 4 == 0)
                img.Set(static_cast<int>(rng() % width), y);
    }
    // A block of text-like marks.
    for (int y = height / 2; y < std::min(height, height / 2 + 40); ++y)
        for (int x = 0; x + 3 < width; x += 5)
            if ((x / 5 + y) % 3)
                img.Run(x, x + 1 + static_cast<int>(rng() % 4), y);
    return img;
}

// --- libtiff as the judge --------------------------------------------------------------------

struct TiffFile {
    // dir has to stay declared before path, whose initialiser uses it. Its destructor deletes the
    // folder with the file, so a TiffFile must live until the last read is done.
    QTemporaryDir dir;
    std::string path = (dir.path() + QStringLiteral("/g4.tif")).toStdString();
};

// Describes the image to a TIFF opened for writing and must run before any strip data is written.
// A reader takes the same tags from the file.
void SetTags(TIFF* tif, int width, int height)
{
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    // Zero is white, which matches Image, where a set bit is black; the pixels need no inversion
    // in either direction.
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    // All rows go into a single strip, so strip 0 is the whole image and holds one unbroken G4
    // code.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(height));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
}

// Our code wrapped as a G4 TIFF strip, decoded by libtiff.
std::vector<BYTE> LibtiffDecode(const std::vector<BYTE>& code, int width, int height)
{
    // Any failure returns an empty vector, which the caller's size check turns into a test
    // failure.
    TiffFile file;
    TIFF* out = TIFFOpen(file.path.c_str(), "w");
    if (!out)
        return {};
    SetTags(out, width, height);
    // The raw call stores the bytes as they are, without libtiff coding them again. The cast is
    // needed because its parameter is not const.
    TIFFWriteRawStrip(out, 0, const_cast<BYTE*>(code.data()), static_cast<tmsize_t>(code.size()));
    // Closing writes the directory with the tags; the file can't be opened for reading before
    // that.
    TIFFClose(out);

    TIFF* in = TIFFOpen(file.path.c_str(), "r");
    if (!in)
        return {};
    std::vector<BYTE> pixels(((static_cast<std::size_t>(width) + 7) / 8) * height);
    const tmsize_t got = TIFFReadEncodedStrip(in, 0, pixels.data(), static_cast<tmsize_t>(pixels.size()));
    TIFFClose(in);
    // libtiff returns -1 on an error, and a short count means rows are missing; neither may pass
    // as a decoded image.
    if (got != static_cast<tmsize_t>(pixels.size()))
        return {};
    return pixels;
}

// The image coded by libtiff: the raw strip.
std::vector<BYTE> LibtiffEncode(Image img)
{
    // img is a copy taken by value, so libtiff gets a writable buffer that is not the caller's
    // image.
    TiffFile file;
    TIFF* out = TIFFOpen(file.path.c_str(), "w");
    if (!out)
        return {};
    SetTags(out, img.width, img.height);
    TIFFWriteEncodedStrip(out, 0, img.bits.data(), static_cast<tmsize_t>(img.bits.size()));
    TIFFClose(out);

    TIFF* in = TIFFOpen(file.path.c_str(), "r");
    if (!in)
        return {};
    const uint64_t size = TIFFRawStripSize64(in, 0);
    std::vector<BYTE> code(size);
    // Reads the strip without decoding it, which yields the G4 code itself.
    const tmsize_t got = TIFFReadRawStrip(in, 0, code.data(), static_cast<tmsize_t>(size));
    TIFFClose(in);
    // A failed read returns -1 and ends as an empty vector, which the caller asserts against.
    code.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return code;
}

// Holds a function and not an image, so each image is built only when its test runs. GoogleTest
// finds PrintTo by argument lookup and prints the name instead of the raw bytes.
struct OracleCase {
    const char* name;
    Image (*make)();
    friend void PrintTo(const OracleCase& c, std::ostream* os) { *os << c.name; }
};

const OracleCase kOracleCases[] = {
    {"width 10, padding bits set",
     [] {
         // Width 10 leaves six padding bits in each two-byte row. They are clear here; the test
         // that needs them set fills them on a copy.
         Image img = Drawing(10, 40, 1);
         return img;
     }},
    {"fax width 1728", [] { return Drawing(1728, 300, 2); }},
    {"every run length", [] { return RunSweep(6007, 2700); }},
    {"width 40000", [] { return Drawing(40000, 60, 3); }},
    {"noise",
     [] {
         Image img(333, 200);
         std::mt19937 rng(4);
         for (auto& b : img.bits)
             b = static_cast<BYTE>(rng());
         // The random bytes also hit the three bits after pixel 332, which the comparison with
         // decoded rows would report as differences.
         img.ClearPadding();
         return img;
     }},
    {"all black",
     [] {
         // 2601 is 2560 + 41, longer than the longest make-up code covers alone. Row 0 is coded
         // against an imaginary white row, the other two against an equal black one.
         Image img(2601, 3);
         std::fill(img.bits.begin(), img.bits.end(), 0xFF);
         img.ClearPadding();
         return img;
     }},
};

class G4Oracle : public ::testing::TestWithParam<OracleCase> {};

TEST_P(G4Oracle, OurCodeDecodesIdenticallyWithLibtiff)
{
    Image img = GetParam().make();
    Image padded = img;
    padded.FillPadding(); // the coder must code the pixels only
    const std::vector<BYTE> code =
        EncodeG4(padded.bits.data(), static_cast<std::ptrdiff_t>(padded.Stride()), img.width, img.height);
    ASSERT_FALSE(code.empty());
    // The image with clear padding must give the very same bytes, so a padding bit that leaked
    // into the code shows even if libtiff would ignore it.
    EXPECT_EQ(code,
              EncodeG4(img.bits.data(), static_cast<std::ptrdiff_t>(img.Stride()), img.width, img.height));
    const std::vector<BYTE> decoded = LibtiffDecode(code, img.width, img.height);
    ASSERT_EQ(decoded.size(), img.bits.size());
    EXPECT_TRUE(decoded == img.bits);
}

TEST_P(G4Oracle, LibtiffCodeDecodesIdenticallyWithOurs)
{
    Image img = GetParam().make();
    const std::vector<BYTE> code = LibtiffEncode(img);
    ASSERT_FALSE(code.empty());
    int delivered = 0;
    const std::vector<BYTE> decoded = Decode(code, img.width, img.height, &delivered);
    EXPECT_EQ(delivered, img.height);
    EXPECT_TRUE(decoded == img.bits);
}

TEST_P(G4Oracle, OurCodeRoundTripsInBothBitOrders)
{
    Image img = GetParam().make();
    // Pixels packed least significant bit first code like the same pixels packed the usual way.
    Image reversed = img;
    qx::g4::ReverseBits(reversed.bits.data(), reversed.bits.size());
    const std::vector<BYTE> code =
        EncodeG4(img.bits.data(), static_cast<std::ptrdiff_t>(img.Stride()), img.width, img.height);
    // The encoder's last argument describes how the pixels are packed, not the code: the output is
    // expected to be the same bytes as before.
    EXPECT_EQ(code, EncodeG4(reversed.bits.data(), static_cast<std::ptrdiff_t>(img.Stride()), img.width,
                             img.height, 2));
    // Code bytes stored least significant bit first decode with bit order 2.
    std::vector<BYTE> lsbCode = code;
    // For the decoder the bit order concerns the code bytes instead. The pixels still come out
    // most significant bit first, hence the comparison with img.bits.
    qx::g4::ReverseBits(lsbCode.data(), lsbCode.size());
    int delivered = 0;
    EXPECT_TRUE(Decode(lsbCode, img.width, img.height, &delivered, 2) == img.bits);
    EXPECT_EQ(delivered, img.height);
}

INSTANTIATE_TEST_SUITE_P(Images, G4Oracle, ::testing::ValuesIn(kOracleCases), [](const auto& info) {
    // GoogleTest accepts only letters, digits and underscores here, so "width 40000" becomes
    // "width_40000". Names in kOracleCases must stay distinct after this replacement.
    std::string n = info.param.name;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
});

// --- exact code words ------------------------------------------------------------------------

TEST(G4Coder, AllWhiteRowCodesAsV0AndEndOfBlock)
{
    const BYTE row[1] = {0x00};
    // One bit for V0 and 24 for the end of block make 25 bits, completed with zeros to four bytes.
    EXPECT_EQ(EncodeG4(row, 1, 8, 1), (std::vector<BYTE>{0x80, 0x08, 0x00, 0x80}));
}

TEST(G4Coder, BlackRunOf2560IsTheLongestMakeUpAndTerminatingZero)
{
    // 320 bytes are 2560 black pixels. The make-up code covers them all, yet a terminating code
    // must follow even for a remainder of 0, or a decoder would go on reading the run.
    const std::vector<BYTE> row(320, 0xFF);
    // horizontal, white 0, black 2560 (make-up 2560, terminating 0), end of block
    EXPECT_EQ(EncodeG4(row.data(), 320, 2560, 1), FromBits("001"
                                                           "00110101"
                                                           "000000011111"
                                                           "0000110111" +
                                                           kEob));
}

TEST(G4Coder, NegativeStrideWalksABottomUpBitmap)
{
    Image img = Drawing(100, 30, 7);
    Image flipped(img.width, img.height);
    for (int y = 0; y < img.height; ++y)
        std::memcpy(flipped.Row(img.height - 1 - y), img.Row(y), img.Stride());
    const auto stride = static_cast<std::ptrdiff_t>(img.Stride());
    // The pointer names the top row of the picture, which is the last one in memory, and the
    // stride of -13 bytes steps back from there.
    EXPECT_EQ(EncodeG4(flipped.Row(img.height - 1), -stride, img.width, img.height),
              EncodeG4(img.bits.data(), stride, img.width, img.height));
}

// A coder that records every hand-over, with a buffer guarded on both sides.
class RecordingCoder : public CCITTG4Compressor {
public:
    // Only a reference is kept, so the image must outlive the coder; a temporary would leave it
    // dangling.
    explicit RecordingCoder(const Image& img) : m_img(img) {}
    std::vector<BYTE> bytes;
    std::vector<int> chunks; // the size of every hand-over
    int calls = 0;

protected:
    void GetRow(int row, BYTE* buffer) override
    {
        std::memcpy(buffer, m_img.bits.data() + m_img.Stride() * row, m_img.Stride());
    }
    // Appends each hand-over in order, so bytes ends up as the complete code however it was cut,
    // while chunks keeps the cuts. Returning count reports everything as taken.
    int PutBytes(const BYTE* data, int count) override
    {
        ++calls;
        chunks.push_back(count);
        bytes.insert(bytes.end(), data, data + count);
        return count;
    }

private:
    const Image& m_img;
};

TEST(G4Coder, SmallOutputBufferIsNeverOverrunAndGivesTheSameCode)
{
    const Image img = Drawing(500, 50, 9);
    const std::vector<BYTE> expected =
        EncodeG4(img.bits.data(), static_cast<std::ptrdiff_t>(img.Stride()), img.width, img.height);
    for (int size : {1, 2, 3, 7, 64}) {
        // The coder gets only the middle `size` bytes. The first and last byte are guards that
        // must still hold 0xA5 afterwards.
        std::vector<BYTE> buffer(size + 2, 0xA5);
        RecordingCoder coder(img);
        EXPECT_EQ(coder.Compress(buffer.data() + 1, size, img.width, img.height), 0);
        EXPECT_EQ(coder.bytes, expected) << size;
        EXPECT_EQ(buffer.front(), 0xA5);
        EXPECT_EQ(buffer.back(), 0xA5);
        // If no hand-over exceeds size bytes, 100 bytes of code through a buffer of 7 take at
        // least 100 / 7 = 14 calls.
        EXPECT_GE(coder.calls, static_cast<int>(expected.size()) / size);
    }
}

TEST(G4Coder, BytesCompleteAtARowEndGoOnAsTheNextRowIsFetched)
{
    // Every all-white row codes as the one bit of V0: eight rows fill one byte exactly.
    struct Case {
        int rows;
        // The expected sizes follow from one bit per row plus 24 for the end of block: 7 rows make
        // 31 bits or 4 bytes, 9 rows 33 bits or 5 bytes, 17 rows 41 bits or 6 bytes.
        std::vector<int> chunks;
    } cases[] = {
        {7, {4}},    // 7 bits never stand at a byte boundary between rows: all at the end
        {9, {1, 4}}, // the byte of rows 0-7 goes on while row 8 is fetched
        {17, {1, 1, 4}},
    };
    for (const Case& c : cases) {
        const Image img(8, c.rows);
        // Far larger than the 6 bytes of the longest case, so no hand-over comes from a full
        // buffer and only the row ends are tested.
        BYTE buffer[64];
        RecordingCoder coder(img);
        ASSERT_EQ(coder.Compress(buffer, sizeof buffer, img.width, img.height), 0);
        EXPECT_EQ(coder.chunks, c.chunks) << c.rows;
        EXPECT_EQ(coder.bytes, EncodeG4(img.bits.data(), 1, 8, c.rows)) << c.rows;
    }
}

TEST(G4Coder, RejectsArgumentsOutOfRange)
{
    const Image img(8, 1);
    BYTE buffer[16];
    RecordingCoder coder(img);
    EXPECT_EQ(coder.Compress(nullptr, 16, 8, 1), E_INVALIDARG);
    EXPECT_EQ(coder.Compress(buffer, 0, 8, 1), E_INVALIDARG);
    EXPECT_EQ(coder.Compress(buffer, 16, 0, 1), E_INVALIDARG);
    // The arguments are refused before any output, so PutBytes was never called.
    EXPECT_EQ(coder.calls, 0);
    // EncodeG4 has no error code to return; an empty vector stands for the refusal.
    EXPECT_TRUE(EncodeG4(nullptr, 1, 8, 1).empty());
}

TEST(G4Decoder, AllWhiteFaxRowDecodesToZeroBytes)
{
    int delivered = 0;
    const std::vector<BYTE> out = Decode(FromBits("1" + kEob), 1728, 1, &delivered);
    EXPECT_EQ(delivered, 1);
    // 1728 / 8 = 216 bytes. As Decode fills its buffer with 0xAA, the zeros prove that the white
    // row was really written.
    EXPECT_EQ(out, std::vector<BYTE>(216, 0));
}

TEST(G4Decoder, WhiteRunOf2600IsReadAsMakeUpCodesAndTerminatingCode)
{
    // horizontal: white 2560 + 40, black 10
    int delivered = 0;
    const std::vector<BYTE> out = Decode(FromBits("001"
                                                  "000000011111"
                                                  "00101001"
                                                  "0000100" +
                                                  kEob),
                                         2610, 1, &delivered);
    ASSERT_EQ(delivered, 1);
    Image expected(2610, 1);
    // Pixels 2600 to 2609 fill byte 325 and the top two bits of byte 326.
    expected.Run(2600, 2610, 0);
    EXPECT_EQ(out, expected.bits);
}

TEST(G4Decoder, BitOrder2ReadsEachByteLeastSignificantBitFirst)
{
    // 0x80 read least significant bit first is 0000 0001: seven zero bits begin an end of
    // block, so no row comes out; read most significant bit first it is V0 for a white row.
    int delivered = 0;
    Decode({0x80, 0x00, 0x00, 0x00}, 8, 1, &delivered, 2);
    EXPECT_EQ(delivered, 0);
    Decode({0x80, 0x08, 0x00, 0x80}, 8, 1, &delivered, 1);
    EXPECT_EQ(delivered, 1);
    // The code of the previous call with each byte mirrored: 0x80 becomes 0x01 and 0x08 becomes
    // 0x10. Read in order 2 it is the same bit stream and yields the same row.
    Decode({0x01, 0x10, 0x00, 0x01}, 8, 1, &delivered, 2);
    EXPECT_EQ(delivered, 1);
}

TEST(G4Decoder, MoreCodedRowsThanTheHeightDeliverExactlyTheHeight)
{
    Image img = Drawing(64, 5, 11);
    const std::vector<BYTE> code = EncodeG4(img.bits.data(), 8, 64, 5);
    // Room for four rows although three are asked for; the fourth shows whether the decoder runs
    // on into the remaining coded rows.
    std::vector<BYTE> out(8 * 4, 0x5A);
    EXPECT_EQ(DecodeG4(code, 64, 3, 1, out.data(), 8), 3);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 24, img.bits.begin()));
    EXPECT_EQ(out[24], 0x5A);
}

TEST(G4Decoder, TruncatedOrCorruptDataEndsTheImageInsideItsRows)
{
    const Image img = Drawing(203, 40, 12);
    const std::vector<BYTE> code = EncodeG4(img.bits.data(), 26, 203, 40);
    const std::size_t rowBytes = 26;
    // Holds for whatever bytes come in: at most 40 rows, the guard row intact, and nothing written
    // past the last counted row, so a row broken off halfway must not leave pixels behind. It
    // returns the row count for the truncation loop.
    auto check = [&](const std::vector<BYTE>& data, const char* what, std::size_t at) {
        // One guard row after the image: nothing may reach it.
        std::vector<BYTE> out(rowBytes * 41, 0xC3);
        const int rows = DecodeG4(data, 203, 40, 1, out.data(), rowBytes);
        EXPECT_LE(rows, 40) << what << at;
        EXPECT_TRUE(std::all_of(out.end() - rowBytes, out.end(), [](BYTE b) { return b == 0xC3; }))
            << what << at;
        // Rows after the last delivered one are untouched.
        EXPECT_TRUE(std::all_of(out.begin() + rowBytes * rows, out.end(), [](BYTE b) { return b == 0xC3; }))
            << what << at;
        return rows;
    };
    int previous = 0;
    // Runs from no data at all to the complete code, which is why `previous` has to reach 40 at
    // the end.
    for (std::size_t n = 0; n <= code.size(); ++n) {
        const int rows = check({code.begin(), code.begin() + n}, "truncated at ", n);
        EXPECT_GE(rows, previous) << n; // more data never gives fewer rows
        previous = rows;
    }
    EXPECT_EQ(previous, 40);
    // Since 3 and 8 share no factor, the steps reach every bit position within a byte: 0, 3, 6,
    // then bit 1 of the next byte. What a damaged code decodes to is left open; only the bounds
    // are checked.
    for (std::size_t bit = 0; bit < code.size() * 8; bit += 3) {
        std::vector<BYTE> bad = code;
        bad[bit / 8] ^= static_cast<BYTE>(0x80 >> (bit % 8));
        check(bad, "bit flipped at ", bit);
    }
    std::mt19937 rng(5);
    for (int i = 0; i < 200; ++i) {
        std::vector<BYTE> noise(1 + rng() % 300);
        for (auto& b : noise)
            b = static_cast<BYTE>(rng());
        check(noise, "noise ", static_cast<std::size_t>(i));
    }
}

// A decoder in changes mode: the rows arrive as their changing elements.
class ChangesDecoder : public CCITTG4Dec {
public:
    explicit ChangesDecoder(std::vector<BYTE> code) : m_code(std::move(code)) {}
    std::vector<std::vector<int>> rows;
    // High enough to act as no limit until a test lowers it.
    int stopAfter = 1 << 30;

protected:
    // Hands out the code piece by piece, up to `maximum` bytes a call, and returns 0 once all of
    // it is used up.
    int ReadBytes(BYTE* destination, int maximum) override
    {
        const int n = std::min<int>(maximum, static_cast<int>(m_code.size() - m_used));
        if (n <= 0)
            return 0;
        std::memcpy(destination, m_code.data() + m_used, n);
        m_used += n;
        return n;
    }
    // Stores the row first and then answers, so the row that reaches stopAfter is still recorded
    // when false is returned.
    bool PutChanges(const int* changes, int count) override
    {
        rows.emplace_back(changes, changes + count);
        return static_cast<int>(rows.size()) < stopAfter;
    }
    // Adds an empty entry, so rows.size() counts the rows whichever of the two sinks the decoder
    // calls.
    bool PutRow(const BYTE*, int) override
    {
        rows.emplace_back();
        return static_cast<int>(rows.size()) < stopAfter;
    }

private:
    std::vector<BYTE> m_code;
    std::size_t m_used = 0;
};

TEST(G4Decoder, ChangesModeDeliversEachRowsChangingElements)
{
    Image img = Drawing(300, 20, 13);
    const std::vector<BYTE> code = EncodeG4(img.bits.data(), 38, 300, 20);
    ChangesDecoder decoder(code);
    // 37 is 300 / 8 rounded down, unlike the 38 bytes a packed row takes up in the image.
    EXPECT_EQ(decoder.Decode(300, 20, 1, 1), 37 * 20);
    ASSERT_EQ(decoder.rows.size(), 20u);
    for (int y = 0; y < 20; ++y) {
        // FindChanges gets a buffer of word-padded size, not the 38 bytes inside the image. The
        // zero fill keeps the added bytes white.
        std::vector<BYTE> row(qx::g4::WordPaddedBytes(300), 0);
        std::memcpy(row.data(), img.Row(y), 38);
        // Pixels that alternate from a black first one change at up to 300 positions, so 301
        // entries leave one to spare; the resize then keeps only those found.
        std::vector<int> expected(301);
        expected.resize(qx::g4::FindChanges(row.data(), 300, expected.data()));
        // A row may end with a change at the width itself, which marks no pixel.
        std::vector<int> got = decoder.rows[y];
        while (!got.empty() && got.back() == 300)
            got.pop_back();
        EXPECT_EQ(got, expected) << y;
    }
}

TEST(G4Decoder, FalseFromTheRowSinkStopsAfterThatRow)
{
    Image img = Drawing(80, 10, 14);
    ChangesDecoder decoder(EncodeG4(img.bits.data(), 10, 80, 10));
    // PutRow and PutChanges return true for three rows and false on the fourth, since 4 < 4 fails.
    decoder.stopAfter = 4;
    decoder.Decode(80, 10, 0, 1);
    EXPECT_EQ(decoder.rows.size(), 4u);
    // The row answered with false counts as delivered too.
    EXPECT_EQ(decoder.RowsDelivered(), 4);
}

TEST(G4Decoder, RejectsWidthsOutOfRange)
{
    ChangesDecoder decoder({0x80});
    EXPECT_EQ(decoder.Decode(0, 1, 0, 1), 0);
    // One above the limit, the smallest width that is too large.
    EXPECT_EQ(decoder.Decode(CCITTG4Dec::kMaxWidth + 1, 1, 0, 1), 0);
    EXPECT_TRUE(decoder.rows.empty());
}

} // namespace
