// Structured Fax Format files, as fax programs save received faxes: a 20-byte document header
// ("Sfff", version 1, the offset of the first page header at byte 10), then per page a page header
// record (254, its length, vertical resolution 0 = 98 or 1 = 196 lines per inch, horizontal
// 0 = 203 dpi, coding, line length and page length) followed by line records:
//   1-216      that many bytes of one Modified Huffman coded line
//   0, n16     n bytes of one coded line (n up to 32767)
//   217-253    that many minus 216 white lines
//   254        the next page header
//   255, 0     a line the fax could not receive (shown white); 255, n: n bytes of user data
// A page header of length 0 ends the document. Coded lines are least significant bit first and
// carry no end-of-line codes.
#include "readers/raster/KitBackEnds.h"

#include "codec/G4Bits.h"
#include "codec/G4Codes.h"

#include <algorithm>
#include <array>

namespace qx::readers {

namespace {

using qx::model::ReadFailure;

constexpr std::size_t kSffHeaderSize = 20;
constexpr int kLookupBits = 13;

// A run code table of one colour: the 13-bit prefix of the coded bits to the run and code length.
struct RunEntry {
    std::int16_t run = -1; // -1: no code starts with these bits
    std::uint8_t length = 0;
};
using RunTable = std::array<RunEntry, 1 << kLookupBits>;

void AddCode(RunTable& table, qx::g4::CodeWord code, int run)
{
    const int free = kLookupBits - code.length;
    const int first = code.bits << free;
    for (int i = 0; i < (1 << free); ++i)
        table[static_cast<std::size_t>(first + i)] = {static_cast<std::int16_t>(run), code.length};
}

RunTable MakeTable(const std::array<qx::g4::CodeWord, 64>& terminating,
                   const std::array<qx::g4::CodeWord, qx::g4::kMakeUpCount>& makeUp)
{
    RunTable table{};
    for (int i = 0; i < 64; ++i)
        AddCode(table, terminating[static_cast<std::size_t>(i)], i);
    for (int i = 0; i < qx::g4::kMakeUpCount; ++i)
        AddCode(table, makeUp[static_cast<std::size_t>(i)], 64 * (i + 1));
    return table;
}

const RunTable& WhiteRuns()
{
    static const RunTable table = MakeTable(qx::g4::kWhiteTerminating, qx::g4::kWhiteMakeUp);
    return table;
}

const RunTable& BlackRuns()
{
    static const RunTable table = MakeTable(qx::g4::kBlackTerminating, qx::g4::kBlackMakeUp);
    return table;
}

// Decodes one Modified Huffman line into a 1-bit row (set bits black). Stops at the row's end,
// the data's end, or a code that is not a run.
void DecodeMhLine(KitBytes code, int width, BYTE* row)
{
    std::uint64_t bitPos = 0;
    const std::uint64_t bitEnd = std::uint64_t(code.size()) * 8;
    auto peek = [&]() {
        unsigned v = 0;
        for (int i = 0; i < kLookupBits; ++i) {
            const std::uint64_t b = bitPos + i;
            const unsigned bit = b < bitEnd ? (code.U8(b / 8) >> (b % 8)) & 1 : 0;
            v = (v << 1) | bit;
        }
        return v;
    };
    int x = 0;
    bool black = false;
    while (x < width && bitPos < bitEnd) {
        const RunEntry e = (black ? BlackRuns() : WhiteRuns())[peek()];
        if (e.run < 0 || bitPos + e.length > bitEnd)
            return;
        bitPos += e.length;
        const int end = std::min(width, x + e.run);
        if (black)
            qx::g4::SetBitRun(row, x, end);
        x = end;
        if (e.run < 64)
            black = !black;
    }
}

struct SffPage {
    std::size_t header = 0; // offset of the page header record
    std::size_t data = 0;   // offset of the first line record
};

// The pages of a document, by walking its records from the first page header.
std::vector<SffPage> SffPages(const KitBytes& f, int wanted, READFAILURE* reason)
{
    std::vector<SffPage> pages;
    if (!f.Has(0, kSffHeaderSize) || f.U32(0) != 0x66666653 || f.U8(4) != 1)
        return pages;
    std::size_t pos = f.U16(10);
    while (f.Has(pos, 2) && f.U8(pos) == 254) {
        const int length = f.U8(pos + 1);
        if (length == 0 || !f.Has(pos + 2, length) || f.U8(pos + 2) == 255)
            break; // the end of the document
        pages.push_back({pos, pos + 2 + std::size_t(length)});
        if (static_cast<int>(pages.size()) > wanted)
            break;
        // Skip the page's line records to the next page header.
        pos = pos + 2 + std::size_t(length);
        for (;;) {
            if (!f.Has(pos, 1))
                return pages;
            const int b = f.U8(pos);
            if (b == 254)
                break;
            std::uint64_t skip = 1;
            if (b == 0)
                skip = 3 + std::uint64_t(f.U16(pos + 1));
            else if (b <= 216)
                skip = 1 + std::uint64_t(b);
            else if (b == 255)
                skip = 2 + std::uint64_t(f.U8(pos + 1));
            if (!f.Has(pos, skip)) {
                if (reason)
                    *reason = {ReadFailure::Truncated, QStringLiteral("record longer than the file")};
                return pages;
            }
            pos += skip;
        }
    }
    return pages;
}

KitPage LoadSffPage(const KitFile& file, int page, const KitLoadOptions& options)
{
    const KitBytes f(file.bytes);
    if (page < 0)
        return KitFailure(kKitNoPage, ReadFailure::Unsupported, "no such page");
    READFAILURE walkReason;
    const std::vector<SffPage> pages = SffPages(f, page, &walkReason);
    if (page >= static_cast<int>(pages.size()))
        return KitFailure(kKitNoPage, ReadFailure::Unsupported, "no such page");
    const std::size_t h = pages[page].header;
    const int vertical = f.U8(h + 2);
    const int width = f.U16(h + 6);
    if (width == 0)
        return KitFailure(kKitFailure, ReadFailure::Unsupported, "page of no width");

    // The rows the records give; a page's stated length is not always filled in.
    std::int64_t rows = 0;
    bool cut = false;
    std::size_t pos = pages[page].data;
    for (;;) {
        if (!f.Has(pos, 1))
            break;
        const int b = f.U8(pos);
        if (b == 254)
            break;
        std::uint64_t skip = 1;
        if (b == 0) {
            skip = 3 + std::uint64_t(f.U16(pos + 1));
            ++rows;
        } else if (b <= 216) {
            skip = 1 + std::uint64_t(b);
            ++rows;
        } else if (b <= 253) {
            rows += b - 216;
        } else {
            skip = 2 + std::uint64_t(f.U8(pos + 1));
            if (f.U8(pos + 1) == 0)
                ++rows;
        }
        if (!f.Has(pos, skip)) {
            cut = true;
            break;
        }
        pos += skip;
    }
    if (rows == 0)
        return KitFailure(kKitFailure, ReadFailure::Unsupported, "page without lines");
    if (rows > 0x7FFFFFFF)
        return KitFailure(kKitFailure, ReadFailure::OverBound, "page longer than the bitmap bound");

    KitPage out;
    out.dib = AllocateKitDib(width, static_cast<int>(rows), 1, 0, options, out);
    if (out.dib.isNull())
        return out;
    out.dib.SetPaletteEntry(0, 255, 255, 255);
    out.dib.SetPaletteEntry(1, 0, 0, 0);
    int y = 0;
    pos = pages[page].data;
    while (y < rows && f.Has(pos, 1)) {
        const int b = f.U8(pos);
        if (b == 254)
            break;
        if (b == 0 || b <= 216) {
            const std::size_t length = b == 0 ? f.U16(pos + 1) : std::size_t(b);
            const std::size_t at = pos + (b == 0 ? 3 : 1);
            if (!f.Has(at, length))
                break;
            DecodeMhLine(KitBytes(f.Sub(at, length)), width, out.dib.ScanLineFromTop(y++));
            pos = at + length;
        } else if (b <= 253) {
            y += b - 216;
            ++pos;
        } else {
            if (f.U8(pos + 1) == 0)
                ++y;
            pos += 2 + std::size_t(f.U8(pos + 1));
        }
    }
    if (cut)
        out.reason = {ReadFailure::Truncated, QStringLiteral("record longer than the file")};
    FinishKitPage(out, 203, vertical == 1 ? 196 : 98);
    return out;
}

int CountSffPages(const KitFile& file)
{
    return static_cast<int>(SffPages(KitBytes(file.bytes), 0x7FFFFFFF, nullptr).size());
}

} // namespace

const KitBackEnd kSffBackEnd{LoadSffPage, CountSffPages, true};

} // namespace qx::readers
