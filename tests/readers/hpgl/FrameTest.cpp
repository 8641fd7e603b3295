#include "HpglTestUtil.h"

#include <gtest/gtest.h>

#include <random>

using qx::test::Geometry;
using qx::test::PlotRun;

namespace {

struct RtlCall {
    bool cursor;
    BYTE next; // the byte the interpreter would read first
};
// Global because the reader is given a plain function as its raster entry, which cannot carry a
// reference to the running test.
std::vector<RtlCall> g_rtlCalls;

// Stands in for the raster interpreter. It looks at the next byte and pushes it back, so the
// parser finds the stream as it left it and can go on with the plot.
void RecordRtl(HPGLRead& reader, bool cursor)
{
    const BYTE next = reader.GetByte(true);
    reader.UngetByte();
    g_rtlCalls.push_back({cursor, next});
}

// Each scan gets its own reader, so the strict and the lenient scan both start at the first byte.
bool Scan(const QByteArray& bytes, bool strict)
{
    PlotRun run;
    HPGLRead& r = run.Open(bytes);
    return strict ? r.DetectStrict() : r.DetectLenient();
}

} // namespace

// Up to six values are asked for, two are found, and the return value is that count. The semicolon
// that stops the reading stays in the stream for the caller.
TEST(HpglNumbers, ParamsReadRealsUntilOneIsMissing)
{
    PlotRun run;
    HPGLRead& r = run.Open("10.5,20;");
    EXPECT_EQ(r.ReadParams(6), 2);
    EXPECT_DOUBLE_EQ(r.P[0], 10.5);
    EXPECT_DOUBLE_EQ(r.P[1], 20);
    EXPECT_EQ(r.GetByte(), ';');
}

// A lone sign counts as a number of value 0, leading blanks and commas are skipped, and an
// exponent is not understood: "1e5" yields 1.
TEST(HpglNumbers, RealForms)
{
    struct Case {
        const char* text;
        bool present;
        double value;
    };
    const Case cases[] = {
        {"-.5;", true, -0.5}, {"+;", true, 0},   {"-;", true, 0},   {"007.25;", true, 7.25},
        {" , 3;", true, 3},   {"X;", false, 99}, {"1e5;", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PlotRun run;
        HPGLRead& r = run.Open(c.text);
        // 99 is a marker: for "X" nothing is read and the variable must keep its old value.
        double v = 99;
        EXPECT_EQ(r.ReadReal(v), c.present);
        EXPECT_DOUBLE_EQ(v, c.value);
    }
}

// Values keep their low 16 bits as a signed number: 70000 - 65536 = 4464 and 40000 - 65536 =
// -25536. A missing number returns -32768, the same as a written -32768, so the return value alone
// cannot tell the two apart.
TEST(HpglNumbers, IntegersWrapTo16Bits)
{
    struct Case {
        const char* text;
        int value;
        BYTE next;
    };
    const Case cases[] = {
        {"70000;", 4464, ';'}, {"40000;", -25536, ';'}, {"-32768;", -32768, ';'}, {"X", -32768, 'X'},
        {"+;", 0, ';'},        {"1.5;", 1, '.'},        {"-12,", -12, ','},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PlotRun run;
        HPGLRead& r = run.Open(c.text);
        EXPECT_EQ(r.ReadInt(), c.value);
        EXPECT_EQ(r.GetByte(), c.next);
    }
    PlotRun run;
    HPGLRead& r = run.Open("70000;X");
    EXPECT_EQ(r.ReadLong(), 70000);
    // Takes the semicolon, so that the next read meets the X and reports a missing number as
    // INT32_MIN. ReadLong does not wrap to 16 bits.
    r.GetByte();
    EXPECT_EQ(r.ReadLong(), INT32_MIN);
}

TEST(HpglFrame, LowerCaseMnemonicsDispatchLikeUpperCase)
{
    PlotRun lower, upper;
    lower.Run("in;sp1;pa0,0;pd100,100;");
    upper.Run("IN;SP1;PA0,0;PD100,100;");
    EXPECT_EQ(lower.sink.Lines(), upper.sink.Lines());
    // Guards the comparison above, which would also hold if neither plot drew anything.
    EXPECT_EQ(lower.Of("Line"), std::vector<std::string>{"Line 0 0 100 100"});
}

TEST(HpglFrame, UnknownPairsDropOnlyTheirFirstLetter)
{
    PlotRun run;
    EXPECT_FALSE(run.reader->Dispatch('Z', 'Z'));
    EXPECT_FALSE(run.reader->Dispatch('P', '%'));
    EXPECT_FALSE(run.reader->Dispatch('P', '/'));
    // "XPA": XP is no command, so P starts the next one; "P;" drops both bytes.
    run.Run("P;XPA0,0;PD10,0;");
    EXPECT_EQ(run.Of("Line"), std::vector<std::string>{"Line 0 0 10 0"});
}

TEST(HpglFrame, TableHoldsTheHandledMnemonics)
{
    // Every handler is named by exactly one pair, and every pair names a handler or none.
    const HPGLRead::MnemonicTable& table = HPGLRead::Mnemonics();
    // Counts how many letter pairs lead to each handler. The range check comes before the count,
    // since a slot beyond the handlers would index outside this vector.
    std::vector<int> uses(table.handlers.size(), 0);
    for (const std::uint8_t slot : table.slots) {
        ASSERT_LT(slot, table.handlers.size());
        ++uses[slot];
    }
    // Slot 0 means that the pair has no command. Any number of pairs may share it, so the loop
    // below starts at 1.
    EXPECT_EQ(table.handlers[0], nullptr);
    for (std::size_t i = 1; i < uses.size(); ++i) {
        EXPECT_EQ(uses[i], 1) << "handler " << i;
        EXPECT_NE(table.handlers[i], nullptr) << "handler " << i;
    }
}

TEST(HpglFrame, PjlResolution)
{
    struct Case {
        const char* line;
        int resolution;
    };
    const Case cases[] = {
        {"@PJL SET RESOLUTION = 600\n", 600},   {"@PJL SET RESOLUTION = 0\n", 300},
        {"@pjl set resolution=1200\r\n", 1200}, {"@PJL COMMENT \"a;b\" SET RESOLUTION = 450\n", 450},
        {"@PJL SET PAPER = A4\n", 123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        PlotRun run;
        // A preset unlike any expected resolution shows that the PAPER line leaves the value
        // alone, while a resolution of 0 gives 300.
        run.reader->m_nResolution = 123;
        run.Run(c.line);
        EXPECT_EQ(run.reader->m_nResolution, c.resolution);
    }
}

// Only the full sequence 0x1A "PLW" stops the parse. With "PLX" the reader goes on and the second
// PD draws its line too.
TEST(HpglFrame, SubPlwEndsTheParse)
{
    PlotRun run;
    run.Run("PA0,0;PD10,0;\x1APLWPD20,0;");
    EXPECT_EQ(run.Of("Line").size(), 1u);
    PlotRun other;
    other.Run("PA0,0;PD10,0;\x1APLXPD20,0;");
    EXPECT_EQ(other.Of("Line").size(), 2u);
}

TEST(HpglFrame, EscapeSequencesAndRasterHandOver)
{
    struct Case {
        QByteArray bytes;
        std::vector<RtlCall> calls;
    };
    // ESC%1A and ESC%10A are consumed before the hand-over, so the entry sees the P of the plot;
    // ESC*b and ESC&l are handed over with the ESC still to be read. The last case is split into
    // two literals because E is a hex digit and would become part of the \x1B escape.
    const Case cases[] = {
        {"\x1B%-12345XPA0,0;PD10,0;", {}},
        {"\x1B%0BPA0,0;PD10,0;", {}},
        {"\x1B%1APA0,0;PD10,0;", {{true, 'P'}}},
        {"\x1B%10APA0,0;PD10,0;", {{false, 'P'}}},
        {"\x1B*b0MPA0,0;PD10,0;", {{false, 0x1B}}},
        {"\x1B&l1OPA0,0;PD10,0;", {{false, 0x1B}}},
        {"\x1B* comment:PA0,0;PD10,0;", {}},
        {"\x1B.(PA0,0;PD10,0;", {}},
        {"\x1B.@1;2:PA0,0;PD10,0;", {}},
        {"\x1B/anything:PA0,0;PD10,0;", {}},
        {"\x1B"
         "EPA0,0;PD10,0;",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        g_rtlCalls.clear();
        PlotRun run;
        run.reader->SetRtlEntry(&RecordRtl);
        run.Run(c.bytes);
        // Must stop the test on a mismatch, because the loop below indexes both lists by the
        // expected size.
        ASSERT_EQ(g_rtlCalls.size(), c.calls.size());
        for (std::size_t i = 0; i < c.calls.size(); ++i) {
            EXPECT_EQ(g_rtlCalls[i].cursor, c.calls[i].cursor);
            EXPECT_EQ(g_rtlCalls[i].next, c.calls[i].next);
        }
        // The parser is back in HPGL afterwards (the recording entry reads nothing).
        EXPECT_EQ(run.Of("Line"), std::vector<std::string>{"Line 0 0 10 0"});
    }
}

// Several wrappers contain PD commands of their own, so a wrapper that is interpreted instead of
// skipped adds lines or moves the start of the expected one.
TEST(HpglFrame, SpoolerWrappersAreSkipped)
{
    const QByteArray cases[] = {
        "BEGMACRO PD99,99; ENDM;PA0,0;PD10,0;",
        "*Oce job header *Oce1234567PA0,0;PD10,0;",
        QByteArray("\xCD\xCA\x10\x02", 4) + QByteArray(17, 'D') + "PA0,0;PD10,0;",
        QByteArray("\x9A=\x9C"
                   "PDPD\x80",
                   8) +
            "PA0,0;PD10,0;",
        "CO\"PD99,99;\"PA0,0;PD10,0;",
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toStdString());
        PlotRun run;
        run.Run(bytes);
        EXPECT_EQ(run.Of("Line"), std::vector<std::string>{"Line 0 0 10 0"});
    }
}

TEST(HpglFrame, BlockHeaderWithCountSetsCdFraming)
{
    PlotRun run;
    // The explicit length 4 keeps the zero byte of the header, where a plain C string would end. 5
    // + 1 + 12 = 18 bytes follow it before the plot starts.
    run.Run(QByteArray("\xCD\xCA\x10\x00", 4) + QByteArray(5, 'x') + QByteArray("\x02", 1) +
            QByteArray(12, 'y') + "PA0,0;PD10,0;");
    EXPECT_TRUE(run.reader->m_bCDFraming);
    EXPECT_EQ(run.Of("Line"), std::vector<std::string>{"Line 0 0 10 0"});
}

TEST(HpglDetect, StrictAndLenientScans)
{
    struct Case {
        QByteArray bytes;
        bool strict;
        bool lenient;
    };
    // Neither scan includes the other: the short "IN;SP1;PA0,0;" passes only the lenient one, the
    // bare block header only the strict one. A PJL language line in front of the same short plot
    // is enough for the strict scan.
    const Case cases[] = {
        {"IN;SP1;PU0,0;PD10,10;PU;SP0;", true, true},
        {"IN;SP1;PA0,0;", false, true},
        {"@PJL ENTER LANGUAGE=HPGL2\nIN;SP1;PA0,0;", true, true},
        {"IN;SP1;", false, true},
        {"HELLO WORLD", false, false},
        {QByteArray("\xCD\xCA\x10\x00", 4) + QByteArray(40, '\x01'), true, false},
        {QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(40, '\0'), false, false},
        {"\x1B%-12345X\x1B"
         "E\x1B%0BIN;SP1;PA0,0;",
         true, true},
        // A raster sequence led by 0x9B is passed over as a whole, not met again.
        {"\x9B*b0MIN;SP1;PA0,0;PU;PD;", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        EXPECT_EQ(Scan(c.bytes, true), c.strict);
        EXPECT_EQ(Scan(c.bytes, false), c.lenient);
    }
}

TEST(HpglFrame, ArbitraryBytesNeverCrash)
{
    // The fixed seed yields the same bytes on every run, so a failure can be repeated.
    std::mt19937 rng(20261213);
    // Even rounds are pure noise. Odd rounds overwrite every third byte from a string of 50
    // characters, which matches the modulus, so its terminating zero is never picked.
    for (int round = 0; round < 40; ++round) {
        QByteArray bytes(4000, '\0');
        for (char& b : bytes)
            b = static_cast<char>(rng() & 0xFF);
        // Give the mnemonics a fair chance among the noise.
        if (round % 2)
            for (int i = 0; i < bytes.size(); i += 3)
                bytes[i] = "PAPDPUPMFPPECIAAATBZEWWGRFULLTSCIPIWFT;,0123456789"[rng() % 50];
        PlotRun run;
        run.Run(bytes);
        EXPECT_TRUE(run.reader->IsEnded());
        // A second reader is used because the first has already run to its end. The result of the
        // scan does not matter, only that it returns.
        PlotRun probe;
        probe.Open(bytes).DetectStrict();
    }
}
