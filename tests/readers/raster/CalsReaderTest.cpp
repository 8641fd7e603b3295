// CALS Type 1 reader: header records, the page handed to the display list, and files that are
// not CALS, too short or cut off.
#include "model/Zuvezed.h"
#include "codec/CCITTG4Compressor.h"
#include "codec/G4Bits.h"
#include "readers/raster/CalsReader.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace qx::readers;

namespace {

// A 2048-byte header of 128-byte records padded with blanks.
std::vector<BYTE> Header(const std::vector<std::string>& records)
{
    // Blanks fill whatever a record leaves unused, and a header built from no records is 2048
    // blanks.
    std::vector<BYTE> h(kCalsHeaderSize, ' ');
    // The limit of 16 follows from 2048 / 128, so further records are dropped. A text must not
    // exceed 128 characters: a longer one runs into the next record, and in the sixteenth it would
    // write past the buffer.
    for (std::size_t i = 0; i < records.size() && i < 16; ++i)
        std::copy(records[i].begin(), records[i].end(), h.begin() + 128 * i);
    return h;
}

struct Page {
    int width, height;
    std::vector<BYTE> bits; // top row first, (width + 7) / 8 bytes a row
    // Rounds up to whole bytes without the padding a DIB row has: 2550 pixels give (2550 + 7) / 8
    // = 319 bytes, the last two bits unused.
    std::size_t Stride() const { return (static_cast<std::size_t>(width) + 7) / 8; }
};

// Draws a repeatable test picture. The vector starts at zero, which is white, and runs of ones are
// set on top. The fixed seed gives the same specks on each run, so the coded size that the cut-off
// test depends on does not vary. The width must not be zero because it is used as a divisor.
Page MakePage(int width, int height)
{
    Page p{width, height, std::vector<BYTE>(((width + 7) / 8) * static_cast<std::size_t>(height))};
    std::mt19937 rng(17);
    for (int y = 0; y < height; ++y) {
        BYTE* row = p.bits.data() + p.Stride() * y;
        // A slanted bar of up to 40 pixels that moves three to the right per row, so swapped or
        // shifted rows show up in a comparison. With width 300, row 90 starts at 270 and is
        // clipped at 300, and row 100 starts again at 0.
        qx::g4::SetBitRun(row, (y * 3) % width, std::min(width, (y * 3) % width + 40));
        if (y < 10)
            qx::g4::SetBitRun(row, 0, width); // a black band marks the top of the page
        // G4 codes a row against the one above it. Specks that change from row to row keep the
        // code from shrinking to nearly nothing, which leaves something to cut off.
        for (int k = 0; k < 5; ++k) {
            const int x = static_cast<int>(rng() % width);
            qx::g4::SetBitRun(row, x, std::min(width, x + 3));
        }
    }
    return p;
}

// Reads a CALS file held in memory into `model`, keeping the reason of a failure.
HRESULT ReadFromMemory(CZuvezed& model, const std::vector<BYTE>& file, READFAILURE& reason)
{
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size()));
    buffer.open(QIODevice::ReadOnly);
    // The callers judge a read by its return code, the reason and the model, so the values left in
    // x and y are dropped.
    int x = 0, y = 0;
    return ReadCalsImage(model, buffer, x, y, nullptr, &reason);
}

class CalsFiles : public ::testing::Test {
protected:
    // Each test gets its own fixture and so its own directory, removed with its files when the
    // test ends. Tests may therefore reuse file names.
    QTemporaryDir dir;

    // The file is flushed and closed when f goes out of scope, so the caller can open the returned
    // path at once.
    QString Write(const std::string& name, const std::vector<BYTE>& bytes)
    {
        const QString path = dir.path() + "/" + QString::fromStdString(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return path;
    }

    // Writes the header with the G4 code directly behind it, at offset 2048. keepCodeBytes
    // shortens the code only; the header still declares the full page.
    QString WriteCals(const std::string& name, const std::vector<std::string>& records, const Page& page,
                      std::size_t keepCodeBytes = SIZE_MAX)
    {
        std::vector<BYTE> file = Header(records);
        std::vector<BYTE> code = qx::g4::EncodeG4(
            page.bits.data(), static_cast<std::ptrdiff_t>(page.Stride()), page.width, page.height);
        // Without the min, the default of SIZE_MAX would ask resize to grow the vector instead of
        // leaving the code whole.
        code.resize(std::min(code.size(), keepCodeBytes));
        file.insert(file.end(), code.begin(), code.end());
        return Write(name, file);
    }

    struct Loaded {
        HRESULT read = E_FAIL;
        int pages = 0, xDpi = 0, yDpi = 0;
    };

    // Runs the whole sequence of open, read, query and close on one file. The model belongs to the
    // caller and outlives the context, so its pages can be examined afterwards. EXPECT is used
    // because ASSERT cannot return from a function that has a result.
    static Loaded Load(CZuvezed& model, const QString& path)
    {
        Loaded r;
        ReaderContextPtr context;
        EXPECT_EQ(OpenCalsReader(context, &model), S_OK);
        r.read = ReadCalsFile(context.get(), path);
        // Has to come before the close, while the context still exists.
        GetCalsInfo(context.get(), r.pages, r.xDpi, r.yDpi);
        EXPECT_EQ(CloseCalsReader(context), S_OK);
        return r;
    }

    // The page's pixels as the display list holds them, top row first.
    static std::vector<BYTE> Pixels(const qx::PackedDib& dib)
    {
        std::vector<BYTE> out;
        // DIB rows are padded to four bytes. Copying only the used part, 319 of 320 bytes at width
        // 2550, makes the result comparable with Page::bits.
        const std::size_t rowBytes = (static_cast<std::size_t>(dib.Width()) + 7) / 8;
        for (int y = 0; y < dib.RowCount(); ++y) {
            const BYTE* row = dib.ScanLineFromTop(y);
            out.insert(out.end(), row, row + rowBytes);
        }
        return out;
    }
};

TEST(CalsHeader, KeywordRecords)
{
    struct Case {
        const char* what;
        std::vector<std::string> records;
        CalsHeader expected;
    };
    // Expected values are raster type, width, height, density and orientation, with 0 for what was
    // not found. "090,270" yields its first number, 90. The record lacking a comma still gives the
    // width 2550, but the height and the density after it stay 0.
    const Case cases[] = {
        {"usual header",
         {"srcdocid: none", "rtype: 1", "rorient: 090,270", "rpelcnt: 002550,003300", "rdensty: 0300",
          "notes: none"},
         {1, 2550, 3300, 300, 90}},
        {"keywords in upper case",
         {"RTYPE: 1", "RPELCNT: 002550,003300", "RDENSTY: 0400"},
         {1, 2550, 3300, 400, 0}},
        {"raster type under its other name", {"dtype: 1"}, {1, 0, 0, 0, 0}},
        {"blanks after the comma", {"rpelcnt:   17 ,   9"}, {0, 17, 9, 0, 0}},
        {"count record without a comma ends the scan",
         {"rtype: 1", "rpelcnt: 002550 003300", "rdensty: 0300"},
         {1, 2550, 0, 0, 0}},
        {"keyword not at the start of its record", {" rtype: 1", "x rpelcnt: 5,5"}, {0, 0, 0, 0, 0}},
        {"counts too large for an int saturate", {"rpelcnt: 99999999999999,3"}, {0, 2147483647, 3, 0, 0}},
    };
    for (const Case& c : cases) {
        const CalsHeader h = ScanCalsHeader(Header(c.records));
        EXPECT_EQ(h.rasterType, c.expected.rasterType) << c.what;
        EXPECT_EQ(h.width, c.expected.width) << c.what;
        EXPECT_EQ(h.height, c.expected.height) << c.what;
        EXPECT_EQ(h.density, c.expected.density) << c.what;
        EXPECT_EQ(h.orientation, c.expected.orientation) << c.what;
    }
    // Fewer than 2048 bytes: no record is looked at.
    std::vector<BYTE> shortHeader = Header({"rtype: 1", "rpelcnt: 8,8"});
    // 2047 bytes remain, one too few, although both records are still complete.
    shortHeader.pop_back();
    EXPECT_FALSE(IsCalsHeader(ScanCalsHeader(shortHeader)));
}

TEST_F(CalsFiles, PageLoadsAsOneBitBitmapSizedByItsDensity)
{
    const Page page = MakePage(2550, 3300);
    const QString path = WriteCals(
        "page.cal",
        {"srcdocid: test", "rtype: 1", "rorient: 090,270", "RPELCNT: 002550,003300", "rdensty: 300"}, page);
    EXPECT_EQ(IsCalsLoadable(path), S_OK);

    CZuvezed model;
    const Loaded r = Load(model, path);
    EXPECT_EQ(r.read, S_OK);
    EXPECT_EQ(r.pages, 1);
    EXPECT_EQ(r.xDpi, 300);
    EXPECT_EQ(r.yDpi, 300);
    EXPECT_EQ(model.resolutionX, 300);
    EXPECT_EQ(model.resolutionY, 300);

    int minX, minY, maxX, maxY;
    model.GetPageExtents(0, minX, minY, maxX, maxY);
    EXPECT_EQ(maxX, 8636); // 2550 / 300 * 1016
    // 3300 / 300 is 11 inches, and 11 * 1016 = 11176.
    EXPECT_EQ(maxY, 11176);
    QString description;
    model.GetPageDescription(0, description);
    EXPECT_EQ(description, "CCITT-G4");
    ASSERT_EQ(model.GetBitmapCount(), 1);

    const qx::PackedDib dib = model.ExpandBitmap(0);
    ASSERT_FALSE(dib.isNull());
    EXPECT_EQ(dib.BitCount(), 1);
    EXPECT_EQ(dib.Width(), 2550);
    EXPECT_EQ(dib.Height(), 3300); // bottom-up
    // The mask drops the top byte, which is no part of the colour. Bit 0 must be white and bit 1
    // black, or equal bits would show an inverted page.
    EXPECT_EQ(dib.PaletteEntry(0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(dib.PaletteEntry(1) & 0xFFFFFF, 0u);
    // The first coded row is the top of the picture; the orientation record turns nothing.
    EXPECT_TRUE(Pixels(dib) == page.bits);
}

TEST_F(CalsFiles, MissingOrZeroDensityFallsBackToAFixedResolution)
{
    const Page page = MakePage(400, 60);
    for (const std::string density : {"", "rdensty: 0000"}) {
        // Both passes use the same name; opening with WriteOnly truncates the earlier file.
        const QString path = WriteCals("nodensity.cal", {"rtype: 1", "rpelcnt: 400,60", density}, page);
        CZuvezed model;
        const Loaded r = Load(model, path);
        EXPECT_EQ(r.xDpi, kCalsDefaultDensity) << density;
        int minX, minY, maxX, maxY;
        model.GetPageExtents(0, minX, minY, maxX, maxY);
        // Multiplying before dividing keeps the fraction until the last step, where integer
        // division cuts it.
        EXPECT_EQ(maxX, 400 * 1016 / kCalsDefaultDensity) << density;
        EXPECT_EQ(maxY, 60 * 1016 / kCalsDefaultDensity) << density;
        ASSERT_EQ(model.GetBitmapCount(), 1) << density;
        EXPECT_TRUE(Pixels(model.ExpandBitmap(0)) == page.bits) << density;
    }
}

TEST_F(CalsFiles, CutOffCodeKeepsTheRowsDecodedAndEndsThePageThere)
{
    const Page page = MakePage(300, 200);
    const QString path = WriteCals("cut.cal", {"rtype: 1", "rpelcnt: 300,200", "rdensty: 200"}, page, 300);
    CZuvezed model;
    Load(model, path);
    ASSERT_EQ(model.GetBitmapCount(), 1);
    const std::vector<BYTE> got = Pixels(model.ExpandBitmap(0));
    // The page holds the rows the code reached, each as the page had it, and no blank rows the
    // code never reached.
    const std::size_t rowBytes = page.Stride();
    const std::size_t rows = got.size() / rowBytes;
    // More than 10 rows means decoding got beyond the solid black band; fewer than 200 means the
    // cut really ended the page early.
    EXPECT_GT(rows, 10u);
    EXPECT_LT(rows, 200u);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), page.bits.begin()));
}

TEST_F(CalsFiles, AFewBytesOfCodeDeclaringAHugePageGiveOnlyTheRowsTheyReach)
{
    // 100000 x 100000 declared would be 1.25 GB of rows; six bytes of code give 48 white rows
    // (each a single vertical-mode code) and then end.
    std::vector<BYTE> file = Header({"rtype: 1", "rpelcnt: 100000,100000", "rdensty: 200"});
    // Six bytes of 0xFF are 48 one-bits. In G4 a single 1 means "same position as the row above",
    // and against a white row that completes another white row.
    file.insert(file.end(), 6, 0xFF);
    CZuvezed model;
    READFAILURE reason;
    EXPECT_EQ(ReadFromMemory(model, file, reason), S_OK);
    // A cut-off page counts as a successful read, so the reason is the only sign that rows are
    // missing.
    EXPECT_EQ(reason.cause, qx::model::ReadFailure::Truncated);
    ASSERT_EQ(model.GetBitmapCount(), 1);
    const qx::PackedDib dib = model.ExpandBitmap(0);
    EXPECT_EQ(dib.Width(), 100000);
    EXPECT_EQ(dib.RowCount(), 48);
}

TEST_F(CalsFiles, FilesThatAreNotCalsAreNotLoadedAndLeaveTheModelEmpty)
{
    std::vector<BYTE> shortFile = Header({"rtype: 1", "rpelcnt: 8,8"});
    shortFile.resize(2047);
    const QString tooShort = Write("short.cal", shortFile);
    // Full length and with a valid density, but neither a raster type nor a pixel count.
    const QString notCals = Write("text.txt", Header({"hello: world", "rdensty: 300"}));
    const QString missing = dir.path() + "/missing.cal";

    // Failure HRESULTs are negative, so this accepts any failure code.
    EXPECT_LT(IsCalsLoadable(tooShort), 0);
    EXPECT_LT(IsCalsLoadable(notCals), 0);
    EXPECT_LT(IsCalsLoadable(missing), 0);

    for (const QString& path : {tooShort, notCals}) {
        CZuvezed model;
        EXPECT_EQ(Load(model, path).read, S_OK); // the read ran; the page simply failed
        EXPECT_EQ(model.GetBitmapCount(), 0);
    }
    CZuvezed model;
    // Unlike the files above, this one cannot be opened, and the read itself reports the failure.
    EXPECT_EQ(Load(model, missing).read, E_FAIL);
    EXPECT_EQ(model.GetBitmapCount(), 0);
    EXPECT_EQ(model.GetPagesBuilt(), 0);
}

TEST_F(CalsFiles, AHeaderWithoutCodedDataIsNoPage)
{
    // A header promising a page, and nothing behind it: not a blank page of that size.
    for (const char* size : {"rpelcnt: 000064,000064", "rpelcnt: 100000,100000"}) {
        // The file stops at byte 2048. The 64 x 64 case shows that the missing code, not the size,
        // is what prevents a page.
        const QString path = Write("empty.cal", Header({"rtype: 1", size, "rdensty: 200"}));
        CZuvezed model;
        Load(model, path);
        EXPECT_EQ(model.GetBitmapCount(), 0) << size;
        EXPECT_EQ(model.GetPagesBuilt(), 0) << size;
    }
}

TEST_F(CalsFiles, PageLargerThanTheBitmapLimitIsRefusedBeforeAnyAllocation)
{
    // 30000 x 600000 pixels would be 2.25 GB of rows: refused at once, the model left empty.
    const std::vector<BYTE> file = Header({"rtype: 1", "rpelcnt: 030000,600000", "rdensty: 300"});
    CZuvezed model;
    READFAILURE reason;
    // A row of 30000 pixels takes 3750 bytes, padded to 3752, and 600000 of them make
    // 2,251,200,000 bytes. The file has no code either, so getting this result instead of a
    // truncation shows that the size is checked first.
    EXPECT_EQ(ReadFromMemory(model, file, reason), E_OUTOFMEMORY);
    EXPECT_EQ(reason, (READFAILURE{qx::model::ReadFailure::OverBound, "page larger than the bitmap bound"}));
    EXPECT_EQ(model.GetBitmapCount(), 0);
}

} // namespace
