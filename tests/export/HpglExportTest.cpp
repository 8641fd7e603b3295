// The HP-GL/2 writer: header, pens and geometry as the plotter language fixes them, encoded
// polylines, PCL raster blocks with PackBits rows, and plots written by us read back by our own
// reader and drawn by hp2xx.
#include "ExportTestSupport.h"
#include "RasterTestSupport.h"
#include "app/Settings.h"
#include "export/ExporterFactory.h"
#include "export/hpgl/HPGLExport.h"
#include "export/hpgl/PclRaster.h"
#include "export/ExportReplay.h"
#include "readers/FileLoad.h"
#include "model/Zuvezed.h"
#include "platform/PackedDib.h"
#include "platform/Process.h"
#include "support/ImageCompare.h"
#include "support/RenderImage.h"
#include "support/SvgGeometry.h"
#include "support/TempFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

namespace {

using qx::test::ReadFileBytes;

// PackBits decoded the way a plotter reads method-2 rows.
std::vector<std::uint8_t> Unpack(const std::uint8_t* data, std::size_t n)
{
    // Walks control byte by control byte. 0 to 127 announces that many plus one literal bytes, -1
    // to -127 a single byte repeated 1 - c times, and -128 nothing. Input that ends early ends the
    // output early instead of reading past n.
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < n;) {
        // The cast to signed char matters: 0x81 has to read as -127, not 129.
        const int c = static_cast<signed char>(data[i++]);
        if (c >= 0) {
            for (int k = 0; k <= c && i < n; ++k)
                out.push_back(data[i++]);
        } else if (c != -128 && i < n) {
            // 0xFE is -2 and gives three copies; 0x81 is -127 and gives 128, the longest repeat
            // one control byte can announce.
            out.insert(out.end(), std::size_t(1 - c), data[i++]);
        }
    }
    return out;
}

class HpglWriter : public ::testing::Test {
protected:
    qx::test::TempFolder folder;

    // Runs one whole output, Begin to End, and returns the file's bytes. The default extent is 11
    // by 8.5 inches at 1016 units an inch, a lying page. Callers that write several files in one
    // test pass their own names.
    std::string Write(CExport& dev, const std::function<void(CExport&)>& draw, double x1 = 11176,
                      double y1 = 8636, const QString& name = "out.plt")
    {
        const QString path = folder.File(name);
        EXPECT_EQ(dev.Begin(path, 0, 0, x1, y1, 1), S_OK);
        draw(dev);
        EXPECT_EQ(dev.End(), S_OK);
        return ReadFileBytes(path);
    }
    // What the drawing calls wrote between the header and the end.
    static std::string Body(const std::string& file)
    {
        // The marker is 11 bytes long, hence the offsets below. The end sequence is searched from
        // the back, so the one End wrote last is the one found. A file lacking either marker gives
        // an empty string.
        const std::size_t a = file.find("SC;\r\nSP1;\r\n");
        const std::size_t b = file.rfind("PU;SP0;PG;\r\n");
        if (a == std::string::npos || b == std::string::npos)
            return {};
        return file.substr(a + 11, b - a - 11);
    }
};

TEST_F(HpglWriter, HeaderPagesAndEnd)
{
    // The whole file is compared, so a change in any header command shows here first. PS tells the
    // height before the width while IP takes x before y, which is why 8636 and 11176 swap places
    // between the two.
    CHPGLExport dev(0);
    const std::string file = Write(dev, [](CExport& d) { d.NewPage(); });
    EXPECT_EQ(
        file,
        "\x1b%-1B;BP5,1;INTR0;WU0;\r\nPS8636,11176;\r\nIP0,0,11176,8636;SC;\r\nSP1;\r\nPG;\r\nPU;SP0;PG;\r\n");
    // An extent of nothing is still written as a plain zero size and zero scaling points, without
    // failing Begin or End.
    CHPGLExport empty(0);
    const std::string zero = Write(
        empty, [](CExport&) {}, 0, 0, "zero.plt");
    EXPECT_NE(zero.find("PS0,0;\r\nIP0,0,0,0;SC;"), std::string::npos);
}

TEST_F(HpglWriter, LaterPageOfAnotherSizeGetsItsOwnSize)
{
    CHPGLExport dev(0);
    const std::string file = Write(dev, [](CExport& d) {
        // The first page's extent again changes nothing: the header told it.
        d.SetPageExtent(0, 0, 11176, 8636);
        d.SelectPen(2);
        d.Line(0, 0, 100, 100);
        d.NewPage();
        // The fraction is dropped on writing: the file says PS30000, so the writer has told 30000
        // and not 30000.7.
        d.SetPageExtent(0, 0, 20000, 30000.7);
        d.Line(0, 0, 19000, 29000);
        d.NewPage();
        // Equal to the size already in the file once truncated, so the third page gets neither PS
        // nor IP.
        d.SetPageExtent(0, 0, 20000, 30000);
        d.Line(1, 1, 2, 2);
    });
    // The pen goes on to the next page; only the size and the scaling points are told anew.
    EXPECT_EQ(Body(file), "SP2;\r\nPC2,0,0,0;\r\nPU0,0;\r\nPD100,100;\r\nPG;\r\n"
                          "PS30000,20000;\r\nIP0,0,20000,30000;SC;\r\nPU0,0;\r\nPD19000,29000;\r\nPG;\r\n"
                          "PU1,1;\r\nPD2,2;\r\n");
}

TEST_F(HpglWriter, PensAndAttributes)
{
    // Each case draws on a new device and names the exact text expected between header and end, so
    // both a missing and a superfluous command fail it.
    struct Case {
        const char* name;
        std::function<void(CExport&)> draw;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"new pen takes the last colour",
         [](CExport& d) {
             // The header has selected pen 1, so the colour goes out as PC1 at once. Choosing pen
             // 2 hands it the same colour, and choosing it a second time writes nothing.
             d.SetColor(255, 0, 0);
             d.SelectPen(2);
             d.SelectPen(2);
         },
         "PC1,255,0,0;\r\nSP2;\r\nPC2,255,0,0;\r\n"},
        {"width in millimetres", [](CExport& d) { d.SetLineWidth(20); }, "PW0.50,1;\r\n"},
        {"line types",
         [](CExport& d) {
             // Type 9 becomes a bare LT, the solid line, while type 0 is sent with its number.
             d.SetLineType(9);
             d.SetLineType(0);
         },
         "LT;\r\nLT0;\r\n"},
        {"pattern length in millimetres",
         [](CExport& d) {
             // A millimetre is 40 units (1016 / 25.4), so 400 units become 10.00; the pen width of
             // 20 in the case above becomes 0.50 the same way. Type 3 has no length set and goes
             // out without one.
             d.SetUserLineTypeLength(2, 400);
             d.SetLineType(2);
             d.SetLineType(3);
         },
         "LT2,10.00,1;\r\nLT3;\r\n"},
        {"user line types go on before they are used",
         [](CExport& d) {
             // Defining a type writes nothing. UL5 goes out just before the first LT5, and type 3,
             // defined but not selected, does not appear in the file at all.
             const int a[4] = {20, 10, 5, 10};
             const int b[2] = {50, 50};
             d.DefineUserLineType(5, 4, a);
             d.DefineUserLineType(3, 2, b);
             d.SetLineType(5);
             d.SetLineType(5);
             d.SetLineType(2);
             // A new definition of a type already sent has to be sent again, so UL5 with the new
             // elements precedes the next LT5. Selecting type 5 twice without a change repeats
             // only the LT.
             d.DefineUserLineType(5, 2, b);
             d.SetLineType(5);
             // The reset is held back as well: LT4 goes out without it, and UL; appears only when
             // type 5 is selected again.
             d.ResetUserLineTypes();
             d.SetLineType(4);
             d.SetLineType(5);
             d.SetLineType(9);
         },
         "UL5,20,10,5,10;\r\nLT5;\r\nLT5;\r\nLT2;\r\nUL5,50,50;\r\nLT5;\r\nLT4;\r\nUL;\r\nLT5;\r\nLT;\r\n"},
        {"line ends, joins and miter limit",
         [](CExport& d) {
             // The first call sends cap, join and miter limit in one LA. In the second, -32768
             // leaves the cap out, so the command starts at parameter 2. The third writes nothing.
             d.SetLineAttributes(1, 2, 5);
             d.SetLineAttributes(-32768, 4, 5);
             d.SetLineAttributes(0, 0, 0);
         },
         "LA1,1,2,2,3,5;\r\nLA2,4,3,5;\r\n"},
        {"merge control",
         [](CExport& d) {
             // Four calls leave just two commands. The last one, back to mode 13, gives the bare
             // MC; that switches merge control off; the first call with 13 writes nothing, as that
             // is how the plot starts.
             d.SetRop2(13);
             d.SetRop2(9);
             d.SetRop2(6);
             d.SetRop2(13);
         },
         "MC1,168;\r\nMC;\r\n"},
    };
    // A new device for each case, because the writer remembers pen, colour and line type and would
    // otherwise leave out commands an earlier case had sent.
    for (const Case& c : cases) {
        CHPGLExport dev(0);
        EXPECT_EQ(Body(Write(dev, c.draw)), c.expected) << c.name;
    }
    // German writes decimals with a comma, which in HP-GL separates parameters: a width sent as
    // 0,50 would be read as two numbers. The check runs only where that locale is installed.
    qx::test::ScopedLocale german("de_DE.UTF-8");
    if (german.Active()) {
        CHPGLExport dev(0);
        EXPECT_EQ(Body(Write(
                      dev, [](CExport& d) { d.SetLineWidth(20); }, 11176, 8636, "de.plt")),
                  "PW0.50,1;\r\n");
    }
}

TEST_F(HpglWriter, Geometry)
{
    // Coordinates are cut toward zero, not rounded down: 10.9 becomes 10 and -2.9 becomes -2.
    const DPOINT one[1] = {{10.9, -2.9}};
    const DPOINT tri[3] = {{0, 0}, {100, 0}, {50, 80}};
    // Both rings lie one after the other in a single array, and the counts tell where the second
    // begins. In the output PM1 closes the first ring, so its start point is not repeated, whereas
    // a single polygon does end with its start point.
    const DPOINT rings[6] = {{0, 0}, {100, 0}, {50, 80}, {40, 10}, {60, 10}, {50, 30}};
    const int counts[2] = {3, 3};
    // Chosen to show the three kinds of number in the encoded form: zero, one that needs two
    // digits, and a negative one. As bytes they are BF for 0, 47 C2 for 100 and C2 for -1.
    const DPOINT enc[2] = {{0, 0}, {100, -1}};
    struct Case {
        const char* name;
        int encoded;
        std::function<void(CExport&)> draw;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"line", 0, [](CExport& d) { d.Line(1, 2, 3, 4); }, "PU1,2;\r\nPD3,4;\r\n"},
        {"one-point polyline, truncated", 0, [&](CExport& d) { d.Polyline(one, 1); }, "PU10,-2;PD;"},
        {"polyline", 0, [&](CExport& d) { d.Polyline(tri, 3); }, "PU0,0;PD;PA100,0;\r\nPA50,80;\r\n"},
        {"polygon", 0, [&](CExport& d) { d.Polygon(tri, 3); },
         "PU0,0;PD;PM0\r\nPA100,0;\r\nPA50,80;\r\nPA0,0;PM2;FP;\r\n"},
        {"poly-polygon", 0, [&](CExport& d) { d.PolyPolygon(rings, counts, 2); },
         "PU0,0;PD;PM0\r\nPA100,0;\r\nPA50,80;\r\nPM1;PU40,10;PD\r\nPA60,10;\r\nPA50,30;\r\nPM2;FP;\r\n"},
        {"encoded polyline", 1, [&](CExport& d) { d.Polyline(enc, 2); },
         std::string("PE<=") + "\xbf\xbf\x47\xc2\xc2" + ";"},
        {"encoded polygon", 1, [&](CExport& d) { d.Polygon(enc, 2); },
         std::string("PU0,0;PM0;PD;PE<=") + "\xbf\xbf\x47\xc2\xc2" + ";PA0,0;PM2;FP;\r\n"},
        {"circles", 0,
         [](CExport& d) {
             // The last argument chooses filling: 1 wraps the circle in polygon mode and ends in
             // FP, 0 draws just the outline. For the rectangles below the same flag chooses
             // between RA and EA.
             d.Circle(10, 20, 5, 1);
             d.Circle(10, 20, 5, 0);
         },
         "PU10,20;PM0;CI5;PM2;FP;\r\nPU10,20;CI5;\r\n"},
        {"rectangles", 0,
         [](CExport& d) {
             d.Rectangle(1, 2, 3, 4, 1);
             d.Rectangle(1, 2, 3, 4, 0);
         },
         "PU1,2;RA3,4;\r\nPU1,2;EA3,4;\r\n"},
        {"huge coordinates clamp", 0, [](CExport& d) { d.Line(1e12, -1e12, 0, 0); },
         "PU2147483647,-2147483648;\r\nPD0,0;\r\n"},
    };
    for (const Case& c : cases) {
        // The constructor's argument selects the coordinate form: 0 writes plain PA numbers, 1 the
        // packed PE bytes. The last case draws far outside a 32-bit integer and expects the
        // nearest limit instead of a wrapped number.
        CHPGLExport dev(c.encoded);
        EXPECT_EQ(Body(Write(dev, c.draw)), c.expected) << c.name;
    }
    std::uint8_t digits[8];
    // The value is doubled and the lowest bit carries the sign, then it is split into base-64
    // digits, lowest first. A last digit is offset by 191, so 0 gives 191 and -1 gives 3 + 191 =
    // 194.
    EXPECT_EQ(CHPGLExport::EncodeNumber(0, digits), 1);
    EXPECT_EQ(digits[0], 191);
    EXPECT_EQ(CHPGLExport::EncodeNumber(-1, digits), 1);
    EXPECT_EQ(digits[0], 194);
    // 100 doubles to 200, which is 8 + 3 * 64. The first digit is not the last and takes the
    // offset 63, giving 71; the second gives 191 + 3 = 194.
    ASSERT_EQ(CHPGLExport::EncodeNumber(100, digits), 2);
    EXPECT_EQ((std::vector<int>{digits[0], digits[1]}), (std::vector<int>{71, 194}));
}

TEST_F(HpglWriter, PackBitsRows)
{
    auto bytes = [](std::initializer_list<int> v) { return std::vector<std::uint8_t>(v.begin(), v.end()); };
    // 128 bytes is the most one control byte can announce as literals, so 127 and 128 sit on
    // either side of the point where an off-by-one in the splitting would show.
    std::vector<std::uint8_t> literal127(127), literal128(128), noisy(301);
    // Steps of 7 modulo 256 keep all 128 values different, so the row holds no run and has to go
    // out as literals.
    for (std::size_t i = 0; i < literal128.size(); ++i)
        literal128[i] = std::uint8_t(i * 7 + 1);
    std::copy(literal128.begin(), literal128.begin() + 127, literal127.begin());
    // Scattered but computed values, so that a failing row is the same on the next run.
    for (std::size_t i = 0; i < noisy.size(); ++i)
        noisy[i] = std::uint8_t((i * 2654435761u) >> 13);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> row;
        std::vector<std::uint8_t> expected; // empty: only the round trip is checked
    };
    // 256 equal bytes need two repeats of 128. Breaking a literal for a run of two would cost more
    // than it saves: 1,2,2,3 takes five bytes as one literal and six as three pieces. From a run
    // of three on, the repeat form is expected.
    const std::vector<Case> cases = {
        {"256 equal bytes", std::vector<std::uint8_t>(256, 0x55), bytes({0x81, 0x55, 0x81, 0x55})},
        {"a run of two joins the literal around it", bytes({1, 2, 2, 3}), bytes({3, 1, 2, 2, 3})},
        {"a longer run stays a repeat", bytes({1, 3, 3, 3, 4}), bytes({0, 1, 0xFE, 3, 0, 4})},
        {"130 equal bytes after a literal",
         [] {
             // One literal byte, then 130 nines: 0x81 covers 128 of them and 0xFF, which is -1,
             // the remaining two.
             std::vector<std::uint8_t> r(131, 9);
             r[0] = 1;
             return r;
         }(),
         bytes({0, 1, 0x81, 9, 0xFF, 9})},
        {"127-byte literal", literal127, {}},
        {"128-byte literal", literal128, {}},
        {"noise", noisy, {}},
        {"single byte", bytes({7}), bytes({0, 7})},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> out(2 * c.row.size() + 2);
        const std::size_t n =
            qx::exporter::CompressPackBits(out.data(), out.size(), c.row.data(), c.row.size());
        // A single byte already takes two, a control byte and itself, so twice the row's length is
        // a bound that is really reached.
        EXPECT_LE(n, 2 * c.row.size()) << c.name;
        if (!c.expected.empty())
            EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + std::ptrdiff_t(n)), c.expected)
                << c.name;
        // The round trip is checked for each row, including those whose packed form is not spelled
        // out.
        EXPECT_EQ(Unpack(out.data(), n), c.row) << c.name;
    }
}

// A picture of w x h pixels of the given depth with a left half of one colour index and a right
// half of another.
qx::PackedDib Picture(int w, int h, int bits, DWORD colours = 0)
{
    qx::PackedDib dib = qx::PackedDib::Create(w, h, bits, colours);
    // Entry i is the grey i,i,i, so a pixel's colour tells its index, and the order of the colour
    // channels cannot matter.
    for (int i = 0; i < dib.PaletteEntries(); ++i)
        dib.SetPaletteEntry(i, DWORD(i * 0x010101u));
    // Setting all bits gives the highest index the depth holds, 15 at 4 bits. The half is counted
    // in bytes of the stride, padding included: a 4-bit row of 8 pixels gets four of them filled,
    // while a 1-bit row of 16 pixels has 2 data bytes in a stride of 4 and is filled whole.
    for (int y = 0; y < h; ++y)
        std::fill(dib.Bits() + std::size_t(y) * dib.Stride(),
                  dib.Bits() + std::size_t(y) * dib.Stride() + dib.Stride() / 2, std::uint8_t(0xFF));
    return dib;
}

TEST_F(HpglWriter, ImagesAsPclRasterBlocks)
{
    const qx::PackedDib mono = Picture(16, 4, 1);
    CHPGLExport landscape(0);
    // The box includes both its ends: 1115 - 100 + 1 = 1016 units is one inch, or 720 decipoints,
    // and 707 - 200 + 1 = 508 gives 360. On a lying page the picture is sent turned half round, so
    // the block is anchored at the right edge, 1115 + 1.
    const std::string a = Body(
        Write(landscape, [&](CExport& d) { d.Image(100, 200, 1115, 707, mono.data(), mono.size(), 0, 0); }));
    EXPECT_TRUE(a.starts_with("PU;PA1116,200;\x1b%1A\x1b*p0P\x1b*r16s4T\x1b*t720h360V\x1b*v6W"))
        << a.substr(0, 60);
    // The length is given because the configuration bytes contain a zero, at which a plain C
    // string would end. The third byte is the number of bits an index.
    EXPECT_NE(a.find(std::string("\x1b*v6W\x00\x01\x01\x08\x08\x08", 11)), std::string::npos);
    EXPECT_NE(a.find("\x1b*v0a0b0c0I\x1b*v1a1b1c1I\x1b*r3A"), std::string::npos);
    // The closing order is palette restored, raster ended, then back to HP-GL/2, so that drawing
    // commands can follow the picture.
    EXPECT_TRUE(a.ends_with("\x1b*p1P\x1b*rC\x1b%1B"));

    CHPGLExport portrait(0);
    // Only the page's proportions differ from the lying case. The picture is now sent a quarter
    // turned, so pixel counts and sizes swap (4 by 16, 360 by 720) and the anchor is the box's
    // near corner.
    const std::string b = Body(Write(
        portrait, [&](CExport& d) { d.Image(100, 200, 1115, 707, mono.data(), mono.size(), 0, 0); }, 8636,
        11176, "p.plt"));
    EXPECT_TRUE(b.starts_with("PU;PA100,200;\x1b%1A\x1b*p0P\x1b*r4s16T\x1b*t360h720V")) << b.substr(0, 60);

    const qx::PackedDib grey = Picture(8, 2, 8, 16);
    // The picture is 8 bits deep but its table has only 16 colours. Entries 0 to 15 go out and no
    // entry 16 may follow.
    CHPGLExport eight(0);
    const std::string c = Body(Write(
        eight, [&](CExport& d) { d.Image(0, 0, 100, 100, grey.data(), grey.size(), 0, 0); }, 11176, 8636,
        "8.plt"));
    EXPECT_NE(c.find(std::string("\x1b*v6W\x00\x01\x08\x08\x08\x08", 11)), std::string::npos);
    EXPECT_NE(c.find("\x1b*v15a15b15c15I\x1b*r3A"), std::string::npos);
    EXPECT_EQ(c.find("\x1b*v16a"), std::string::npos);

    const qx::PackedDib rgb = Picture(3, 2, 24);
    CHPGLExport deep(0);
    const std::string e = Body(Write(
        deep, [&](CExport& d) { d.Image(0, 0, 100, 100, rgb.data(), rgb.size(), 0, 0); }, 11176, 8636,
        "24.plt"));
    // Direct colour has the longer configuration of 18 bytes, and the raster starts right after
    // it, with no palette entries between. The searched text is 6 + 18 + 5 = 29 bytes and full of
    // zeros, hence the explicit length.
    EXPECT_NE(
        e.find(std::string("\x1b*v18W\x00\x03\x08\x08\x08\x08\x00\xff\x00\xff\x00\xff\x00\x00\x00\x00\x00\x00"
                           "\x1b*r3A",
                           29)),
        std::string::npos);

    // Sixteen colours go out as 8 bits an index: the table's sixteen entries, rows a byte a pixel.
    const qx::PackedDib nibbles = Picture(8, 2, 4);
    CHPGLExport four(0);
    // Starts as a failure, so the check below passes only if the call really ran and succeeded.
    HRESULT fourResult = E_FAIL;
    const std::string f = Body(Write(
        four, [&](CExport& d) { fourResult = d.Image(0, 0, 100, 100, nibbles.data(), nibbles.size(), 0, 0); },
        11176, 8636, "4.plt"));
    EXPECT_EQ(fourResult, S_OK);
    EXPECT_NE(f.find(std::string("\x1b*v6W\x00\x01\x08\x08\x08\x08", 11)), std::string::npos);
    EXPECT_NE(f.find("\x1b*v15a15b15c15I\x1b*r3A"), std::string::npos);
    EXPECT_EQ(f.find("\x1b*v16a"), std::string::npos);
    // Each row, turned half round, holds eight index bytes of 0 (the right half) and 15 (the left).
    const std::size_t rows = f.find("\x1b*r3A\x1b*b2m4W");
    ASSERT_NE(rows, std::string::npos);
    // The two sequences searched for take 5 + 7 = 12 bytes; the row's data follow them. Four
    // packed bytes are two repeats of four, which unpack to the eight index bytes.
    const std::vector<std::uint8_t> row =
        Unpack(reinterpret_cast<const std::uint8_t*>(f.data()) + rows + 12, 4);
    ASSERT_EQ(row.size(), 8u);
    EXPECT_EQ(row.front(), 0);
    EXPECT_EQ(row.back(), 15);
    EXPECT_TRUE(std::all_of(row.begin(), row.end(), [](std::uint8_t v) { return v == 0 || v == 15; }));

    // A header promising more rows than the bytes hold: nothing past the pen move.
    std::vector<BYTE> lying(mono.bytes());
    // Byte 8 is the low byte of the height in the bitmap header: the picture now claims 200 rows
    // but carries bytes for 4.
    lying[8] = 200;
    CHPGLExport liar(0);
    HRESULT liarResult = S_OK;
    const std::string g = Body(Write(
        liar, [&](CExport& d) { liarResult = d.Image(0, 0, 100, 100, lying.data(), lying.size(), 0, 0); },
        11176, 8636, "lie.plt"));
    EXPECT_EQ(liarResult, E_FAIL);
    // The pen move is written before the picture is found too short, so it stays in the plot, but
    // no raster sequence may follow it.
    EXPECT_EQ(g, "PU;PA101,0;");
}

TEST_F(HpglWriter, VeryWideRasterRoundTrips)
{
    qx::PackedDib wide = qx::PackedDib::Create(40000, 8, 1);
    wide.SetPaletteEntry(1, 0xFFFFFF);
    // The row repeats 0F FF FF, so its runs are two bytes long at most and it hardly packs: with
    // 5000 bytes a row this gives long literal rows for the reader to take back.
    for (int y = 0; y < 8; ++y)
        for (std::size_t x = 0; x < wide.Stride(); ++x)
            wide.Bits()[std::size_t(y) * wide.Stride() + x] = x % 3 ? 0xFF : 0x0F;
    CHPGLExport dev(0);
    const QString path = folder.File("wide.plt");
    const std::string file = Write(
        dev,
        [&](CExport& d) {
            // 5.08 units are one pixel at 200 dots an inch (1016 / 200). One unit is taken off
            // because the box includes its far edge, which makes the width exactly the page's
            // 203200.
            EXPECT_EQ(d.Image(0, 0, 40000 * 5.08 - 1, 8 * 5.08 - 1, wide.data(), wide.size(), 0, 0), S_OK);
        },
        203200, 1000, "wide.plt");
    EXPECT_NE(file.find("\x1b*r40000s8T"), std::string::npos);
    qx::test::SettingsRestore strict{&theSettings.StrictTypeDetection};
    theSettings.StrictTypeDetection = 0;
    CZuvezed back;
    back.SetLoadOptions(qx::model::LoadOptions::FromSettings(theSettings));
    ASSERT_EQ(qx::model::LoadDrawingFile(path, 0, &back, 0), S_OK);
    EXPECT_EQ(back.GetPagesBuilt(), 1);
}

TEST_F(HpglWriter, WriteFailureLeavesNoFile)
{
    const QString path = folder.File("cut.plt");
    // Kept outside the block so that the device and the limit are both gone when the result and
    // the folder are checked.
    HRESULT ended = S_OK;
    {
        // Made before the device and so destroyed after it: the limit still holds while the device
        // cleans up. A thousand lines take at least 16 bytes each, far beyond 2048.
        qx::test::FileSizeLimit limit(2048);
        CHPGLExport dev(0);
        ASSERT_EQ(dev.Begin(path, 0, 0, 100, 100, 1), S_OK);
        for (int i = 0; i < 1000; ++i)
            dev.Line(i, i, i + 1, i + 1);
        ended = dev.End();
    }
    EXPECT_EQ(ended, E_FAIL);
    // A write that failed part way must not give the output its name, or a cut plot would pass for
    // a finished one.
    EXPECT_FALSE(QFile::exists(path));
}

// Plots converted through the replay and read back by our own reader draw like the source.
class HpglRoundTrip : public HpglWriter {
protected:
    // Reads a plot as the program does, whatever its name ends in.
    void Load(CZuvezed& model, const QString& plot)
    {
        // Strict detection is off only while this function runs. The ASSERT below leaves just
        // Load, not the test, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop with it.
        qx::test::SettingsRestore strict{&theSettings.StrictTypeDetection};
        theSettings.StrictTypeDetection = 0;
        model.SetLoadOptions(qx::model::LoadOptions::FromSettings(theSettings));
        ASSERT_EQ(qx::model::LoadDrawingFile(plot, 0, &model, 0), S_OK);
    }
    void Convert(CZuvezed& model, int encoded, const QString& out)
    {
        qx::test::SettingsRestore restore{&theSettings.HpglEncoded};
        // Has to be set before the exporter settings are copied from the program's, or the device
        // would be made with the old form.
        theSettings.HpglEncoded = encoded;
        std::unique_ptr<CExport> dev;
        int vectorPdf = 0;
        ASSERT_EQ(qx::exporter::CreateExporter(9, dev, vectorPdf,
                                               qx::exporter::ExporterSettings::FromSettings(theSettings)),
                  S_OK);
        ASSERT_EQ(dev->IsMultiPage(), 1);
        // No scaling here: the plotter's units and the model's are both 1016 to the inch. Begin
        // gets the first page's size, and later pages bring their own while the replay runs.
        ASSERT_EQ(dev->Begin(out, 0, 0, model.GetPage(0).maxX, model.GetPage(0).maxY, model.GetPagesBuilt()),
                  S_OK);
        EXPORTOPTIONS o;
        // Page -1 replays all pages into the one file, which is what the callers count on when
        // they compare page counts.
        o.page = -1;
        CExportReplay::ExportPage(model, dev.get(), &o);
        ASSERT_EQ(dev->End(), S_OK);
    }
};

TEST_F(HpglRoundTrip, PagesPensAndPicturesComeBack)
{
    const QString plot =
        folder.Write("src.plt", "IN;PC1,255,0,0;PC2,0,0,255;SP1;PW0.5;PU0,0;PD8000,0,8000,6000,0,6000,0,0;"
                                "SP2;PW1.0;PU1000,1000;PD3000,4000;PU5000,3000;CI800;"
                                "PM0;PU500,4000;PD2500,4000,2500,5500,500,5500,500,4000;PM1;"
                                "PU1000,4500;PD2000,4500,2000,5000,1000,5000,1000,4500;PM2;FP;PG;"
                                "SP1;PU0,0;PD4000,3000;PU2000,1500;CI1000;PG;"
                                "SP2;PU100,100;RA3000,2000;PU0,0;PD6000,0;");
    CZuvezed model;
    // Lives until the test ends, because the loop below loads the written plots under the same
    // relaxed detection.
    qx::test::SettingsRestore strict{&theSettings.StrictTypeDetection};
    theSettings.StrictTypeDetection = 0;
    model.SetLoadOptions(qx::model::LoadOptions::FromSettings(theSettings));
    ASSERT_EQ(qx::model::LoadDrawingFile(plot, 0, &model, 0), S_OK);
    ASSERT_EQ(model.GetPagesBuilt(), 3);
    // The same drawing has to survive both coordinate forms, so a mistake in the packed numbers
    // shows apart from one in the commands.
    for (int encoded : {0, 1}) {
        const QString out = folder.File(QString("back%1.plt").arg(encoded));
        Convert(model, encoded, out);
        CZuvezed back;
        back.SetLoadOptions(qx::model::LoadOptions::FromSettings(theSettings));
        ASSERT_EQ(qx::model::LoadDrawingFile(out, 0, &back, 0), S_OK) << "encoded " << encoded;
        ASSERT_EQ(back.GetPagesBuilt(), 3) << "encoded " << encoded;
        // Pens, colours and widths come back as the colours and strokes of the picture.
        const QImage ours = qx::test::RenderPageImage(model, 0.05, 4);
        const QImage theirs = qx::test::RenderPageImage(back, 0.05, 4);
        // Compared before the pixels, as pictures of different sizes have no matching positions.
        // The match then allows for a hundredth of the pixels.
        ASSERT_EQ(theirs.size(), ours.size());
        EXPECT_TRUE(qx::test::ImagesMatch(theirs, ours, 48, qint64(ours.width()) * ours.height() / 100))
            << "encoded " << encoded;
    }
}

TEST_F(HpglRoundTrip, UserLineTypesComeBack)
{
    // A user type with and without a pattern length, redefined, then the plotter's own again.
    const QString plot = folder.Write("user.plt", "IN;SP1;PW0.5;UL5,20,10,5,10;LT5;PU0,6000;PD8000,6000;"
                                                  "LT5,20,1;PU0,5000;PD8000,5000;"
                                                  "UL5,40,10,10,10,10,10;LT5,30,1;PU0,4000;PD8000,4000;"
                                                  "UL;LT5,30,1;PU0,3000;PD8000,3000;"
                                                  "UL3,50,50;LT3,10,1;PU0,2000;PD8000,2000;");
    CZuvezed model;
    ASSERT_NO_FATAL_FAILURE(Load(model, plot));
    const QString out = folder.File("user_out.plt");
    Convert(model, 0, out);
    CZuvezed back;
    ASSERT_NO_FATAL_FAILURE(Load(back, out));
    const QImage ours = qx::test::RenderPageImage(model, 0.1, 4);
    const QImage theirs = qx::test::RenderPageImage(back, 0.1, 4);
    ASSERT_EQ(theirs.size(), ours.size());
    // The allowance is a tenth of what the page test grants: dashes on five thin lines cover few
    // pixels, and a wrong pattern could hide in a larger one.
    EXPECT_TRUE(qx::test::ImagesMatch(theirs, ours, 48, qint64(ours.width()) * ours.height() / 1000));
}

TEST_F(HpglRoundTrip, EveryPageIsPlottedOnItsOwnSize)
{
    const QString plot = folder.Write("sizes.plt", "IN;SP1;PU0,0;PD4000,0,4000,3000,0,3000,0,0;PG;"
                                                   "SP2;PU0,0;PD30000,0,30000,20000,0,20000,0,0;"
                                                   "PU0,0;PD30000,20000;PG;"
                                                   "SP1;PU0,0;PD2000,0,2000,5000,0,5000,0,0;");
    CZuvezed model;
    ASSERT_NO_FATAL_FAILURE(Load(model, plot));
    ASSERT_EQ(model.GetPagesBuilt(), 3);
    const QString out = folder.File("sizes_out.plt");
    // Written with plain coordinates, because the scan below reads the file as text and packed
    // numbers can take the value of letters.
    Convert(model, 0, out);
    // The size in force on each page (height first), as a plotter reads the file.
    const std::string file = ReadFileBytes(out);
    std::vector<std::pair<int, int>> sizes;
    // An impossible size to start with: a page that ended before any PS had been read would fail
    // the comparison.
    std::pair<int, int> current{-1, -1};
    for (std::size_t at = 0; at < file.size(); ++at) {
        // PS replaces the size in force and PG; ends a page, which is recorded with that size, its
        // own or one carried over. Recording stops at three, whatever further PG; the file ends
        // with.
        if (file.compare(at, 2, "PS") == 0)
            std::sscanf(file.c_str() + at, "PS%d,%d;", &current.first, &current.second);
        else if (file.compare(at, 3, "PG;") == 0 && sizes.size() < 3)
            sizes.push_back(current);
    }
    ASSERT_EQ(sizes.size(), 3u);
    for (int p = 0; p < 3; ++p) {
        // PS gives the height first, so the first number is held against maxY. The two units of
        // slack cover fractions lost in writing.
        EXPECT_NEAR(sizes[std::size_t(p)].first, model.GetPage(p).maxY, 2) << "page " << p + 1;
        EXPECT_NEAR(sizes[std::size_t(p)].second, model.GetPage(p).maxX, 2) << "page " << p + 1;
    }
    CZuvezed back;
    ASSERT_NO_FATAL_FAILURE(Load(back, out));
    EXPECT_EQ(back.GetPagesBuilt(), 3);
}

TEST_F(HpglRoundTrip, PicturesOfEveryDepthComeBack)
{
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // The right edge slants, from 65 in row 10 to 94 in row 69, and the green grows downward, so a
    // picture that came back mirrored or turned would not match.
    for (int y = 10; y < 70; ++y)
        for (int x = 20; x < 60 + y / 2; ++x)
            picture.setPixel(x, y, qRgb(200, 30 + y, 40));
    const std::pair<const char*, QImage> depths[] = {
        {"1-bit", picture.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither)},
        {"8-bit", picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither)},
        {"24-bit", picture.convertToFormat(QImage::Format_RGB888)},
    };
    for (const auto& [name, image] : depths) {
        const QString bmp = folder.File(QString("%1.bmp").arg(name));
        ASSERT_TRUE(image.save(bmp, "BMP"));
        CZuvezed model;
        model.SetLoadOptions(qx::model::LoadOptions::FromSettings(theSettings));
        ASSERT_EQ(qx::model::LoadDrawingFile(bmp, 0, &model, 0), S_OK) << name;
        const QString out = folder.File(QString("%1.plt").arg(name));
        Convert(model, 1, out);
        CZuvezed back;
        back.SetLoadOptions(qx::model::LoadOptions::FromSettings(theSettings));
        ASSERT_EQ(qx::model::LoadDrawingFile(out, 0, &back, 0), S_OK) << name;
        ASSERT_EQ(back.GetPagesBuilt(), 1) << name;
        // Renders one output pixel for each of the 120 source pixels across, so the comparison
        // sees the raster itself and not a rescaled copy.
        const double scale = 120.0 / model.GetPage(0).maxX;
        const QImage ours = qx::test::RenderPageImage(model, scale, QSize(120, 80));
        const QImage theirs = qx::test::RenderPageImage(back, scale, QSize(120, 80));
        EXPECT_TRUE(qx::test::ImagesMatch(theirs, ours, 48, 120 * 80 / 50)) << name;
    }
}

TEST_F(HpglRoundTrip, Hp2xxDrawsOurPlotAsItDrawsTheSource)
{
    if (QStandardPaths::findExecutable("hp2xx").isEmpty())
        GTEST_SKIP() << "hp2xx is not installed";
    const QString plot =
        folder.Write("g.plt", "IN;SP1;PU0,0;PD4000,0,4000,3000,0,3000,0,0;PU1000,1000;PD3000,2000;"
                              "SP2;PU500,2500;PR500,0,0,-500,-500,0;PU2000,2000;CI800;");
    CZuvezed model;
    qx::test::SettingsRestore strict{&theSettings.StrictTypeDetection};
    theSettings.StrictTypeDetection = 0;
    model.SetLoadOptions(qx::model::LoadOptions::FromSettings(theSettings));
    ASSERT_EQ(qx::model::LoadDrawingFile(plot, 0, &model, 0), S_OK);
    // Plots the file with the external program and reduces its SVG to segments. Normalise is
    // skipped for an empty list; the callers check for emptiness themselves.
    auto drawn = [&](const QString& file) {
        const QString svg = file + ".svg";
        const qx::ProcessResult r = qx::RunProgram("hp2xx", {"-q", "-m", "svg", "-f", svg, file});
        EXPECT_TRUE(r.Succeeded()) << r.error.toStdString();
        QFile f(svg);
        f.open(QIODevice::ReadOnly);
        std::vector<qx::test::svg::Seg> segs = qx::test::svg::SvgSegments(f.readAll());
        if (!segs.empty())
            qx::test::svg::Normalise(segs);
        return segs;
    };
    const auto source = drawn(plot);
    for (int encoded : {0, 1}) {
        const QString out = folder.File(QString("g_out%1.plt").arg(encoded));
        Convert(model, encoded, out);
        const auto ours = drawn(out);
        ASSERT_FALSE(source.empty());
        ASSERT_FALSE(ours.empty()) << "encoded " << encoded;
        // Measured in both directions: strokes missing from our plot show in one, surplus strokes
        // in the other.
        EXPECT_LT(qx::test::svg::Deviation(ours, source), 0.01) << "encoded " << encoded;
        EXPECT_LT(qx::test::svg::Deviation(source, ours), 0.01) << "encoded " << encoded;
    }
}

} // namespace

namespace {

// ---- HP-RTL ------------------------------------------------------------------------------------

class RtlWriter : public HpglWriter {
protected:
    // The writer as a conversion makes it, from the settings as they are now.
    static std::unique_ptr<CExport> NewWriter()
    {
        // Format 10 is the raster writer, where the round trips above use 9. Resolution and depth
        // are copied from the settings at this moment, so a test must set them before it calls
        // this.
        std::unique_ptr<CExport> dev;
        int vectorPdf = 0;
        EXPECT_EQ(qx::exporter::CreateExporter(10, dev, vectorPdf,
                                               qx::exporter::ExporterSettings::FromSettings(theSettings)),
                  S_OK);
        return dev;
    }
    // A member, so each test of this fixture may change the three settings freely; they go back
    // when its fixture is destroyed.
    qx::test::SettingsRestore restore{&theSettings.RasterDpi, &theSettings.RasterBitsPerPixel,
                                      &theSettings.StrictTypeDetection};
};

TEST_F(RtlWriter, PagesAnchorsAndRows)
{
    theSettings.RasterDpi = 200;
    struct Case {
        const char* name;
        int bits;
        double width, height; // pixels
        std::function<void(CExport&)> draw;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // At 200 dots an inch a pixel is 5.08 units. The lying page of 2000 pixels is 10160 units wide
    // and anchors one pixel further, at 2001 * 5.08 = 10165 cut to a whole number; the 100-pixel
    // page likewise at 513. Raster sizes are in decipoints: 2000 / 200 * 720 = 7200.
    const std::vector<Case> cases = {
        {"landscape anchors at the far corner",
         1,
         2000,
         1000,
         [](CExport&) {},
         {"PS5080,10160;\r\nIP0,0,10160,5080;SC;\r\nSP1;\r\nPU;PA10165,0;\x1b%1A\x1b*p0P\x1b*r2000s1000T\x1b*t7200h3600V",
          "\x1b*p1P\x1b*rC\x1b%1BPU;SP0;PG;\r\n"},
         {"PG;\r\nPU;PA", "RO"}},
        {"portrait anchors at the origin",
         1,
         1700,
         2200,
         [](CExport&) {},
         // turned a quarter, so that the plot's x along its long side holds the page standing
         {"SP1;\r\nRO90;PU;PA0,0;\x1b%1A\x1b*p0P\x1b*r1700s2200T\x1b*t6120h7920V",
          // a white 1-bit row of 1700 px packs into repeats; the last byte holds 4 pixels
          std::string("\x1b*b2m6W\x81\xff\xad\xff\x00\xf0", 13)},
         {}},
        {"noise rows go unpacked",
         8,
         64,
         32,
         [](CExport& d) {
             // Every other column is drawn, so no two neighbouring bytes are equal. Packed, the
             // 64-byte row would need a control byte more, 65 in all, so it is sent as it is with
             // method 0.
             for (int x = 0; x < 64; x += 2)
                 d.Line(x, 0, x, 31);
         },
         {"\x1b*b0m64W"},
         {}},
        {"a 4-bit page goes out as 8 bits an index",
         4,
         100,
         50,
         [](CExport&) {},
         {"SP1;\r\nPU;PA513,0;\x1b%1A", std::string("\x1b*v6W\x00\x01\x08\x08\x08\x08", 11),
          "\x1b*p1P\x1b*rC\x1b%1BPU;SP0;PG;\r\n"},
         {}},
    };
    for (const Case& c : cases) {
        theSettings.RasterBitsPerPixel = c.bits;
        const std::unique_ptr<CExport> dev = NewWriter();
        ASSERT_TRUE(dev);
        ASSERT_EQ(dev->GetUnitsPerInch(), 200);
        const std::string file = Write(
            *dev,
            [&](CExport& d) {
                c.draw(d);
                // Ends the page as a multi-page conversion would. The lying case checks that this
                // starts no second, empty raster page before the end sequence.
                d.NewPage();
            },
            c.width, c.height, QString("%1.plt").arg(c.bits));
        for (const std::string& s : c.present)
            EXPECT_NE(file.find(s), std::string::npos) << c.name;
        for (const std::string& s : c.absent)
            EXPECT_EQ(file.find(s), std::string::npos) << c.name;
    }
}

// The pixels of the raster block in a plot file, as a plotter lays them: the colours its palette
// gives (or the rows' own for direct colour), rows in the order sent.
QImage RtlRaster(const std::string& file)
{
    // Starts from the palette sequence that opens the raster block, so drawing commands before it
    // are passed over. A missing block or unreadable size gives a null picture, which the callers
    // catch by comparing sizes.
    const std::size_t size = file.find("\x1b*r", file.find("\x1b*p0P"));
    int w = 0, h = 0;
    if (size == std::string::npos || std::sscanf(file.c_str() + size, "\x1b*r%ds%dT", &w, &h) != 2)
        return {};
    const std::size_t config = file.find("\x1b*v", size);
    const bool direct = file.compare(config, 6, "\x1b*v18W") == 0;
    // The short sequence is five bytes long and the bits an index are the third byte after it,
    // hence + 7. The longer, 18-byte form stands for direct colour.
    const int bits = direct ? 24 : file[config + 7];
    const std::size_t start = file.find("\x1b*r3A", config);
    std::vector<QRgb> palette(256);
    // Palette entries lie between the configuration and the start of the raster, so the search
    // ends there; a search that finds nothing returns the largest position and ends the loop too.
    for (std::size_t at = file.find("\x1b*v", config + 5); at < start; at = file.find("\x1b*v", at + 1)) {
        int r = 0, g = 0, b = 0, i = 0;
        if (std::sscanf(file.c_str() + at, "\x1b*v%da%db%dc%dI", &r, &g, &b, &i) == 4 && i >= 0 && i < 256)
            palette[std::size_t(i)] = qRgb(r, g, b);
    }
    QImage out(w, h, QImage::Format_RGB32);
    std::size_t at = start;
    for (int y = 0; y < h; ++y) {
        at = file.find("\x1b*b", at);
        int method = 0, n = 0, used = 0;
        // %n stores how many characters the sequence took and does not count toward the result, so
        // 2 means both numbers were read. The row's data begin right after those characters.
        if (at == std::string::npos ||
            std::sscanf(file.c_str() + at, "\x1b*b%dm%dW%n", &method, &n, &used) != 2)
            return {};
        const auto* data = reinterpret_cast<const std::uint8_t*>(file.data() + at + std::size_t(used));
        const std::vector<std::uint8_t> row =
            method == 2 ? Unpack(data, std::size_t(n)) : std::vector<std::uint8_t>(data, data + n);
        // Skips the data by their announced length instead of searching on from the header, since
        // packed bytes may happen to look like an escape sequence.
        at += std::size_t(used) + std::size_t(n);
        for (int x = 0; x < w; ++x) {
            // Pixels are fetched with at(), so a row that unpacked too short throws instead of
            // reading beyond its end. In 1-bit rows the first pixel is the highest bit: pixel 10
            // is bit 5 of byte 1.
            if (bits == 24)
                out.setPixel(x, y,
                             qRgb(row.at(3 * std::size_t(x)), row.at(3 * std::size_t(x) + 1),
                                  row.at(3 * std::size_t(x) + 2)));
            else if (bits == 1)
                out.setPixel(x, y, palette[(row.at(std::size_t(x) / 8) >> (7 - x % 8)) & 1]);
            else
                out.setPixel(x, y, palette[row.at(std::size_t(x))]);
        }
    }
    return out;
}

// A picture on a lying page goes to the plotter turned half round, on a standing page a quarter
// turn: every pixel must be sent where the turn puts it, the edge rows and columns too.
TEST_F(HpglWriter, PicturesAreSentTurnedPixelForPixel)
{
    for (const int bits : {1, 8}) {
        // 16 pixels fill their bytes exactly and 15 leave a spare bit. A turn that reversed whole
        // bytes without shifting would pass the first and fail the second.
        for (const auto [w, h] : {std::pair{16, 10}, std::pair{15, 9}}) {
            qx::PackedDib dib = Picture(w, h, bits, bits == 8 ? 256 : 0);
            const auto value = [&](int x, int y) {
                return bits == 1 ? (x + 2 * y) % 3 == 0 : (x * 7 + y * 13) % 256;
            };
            for (int y = 0; y < h; ++y) {
                BYTE* row = dib.ScanLineFromTop(y);
                // Clears the whole row, padding included, because Picture has already filled part
                // of it and the 1-bit branch below only sets bits.
                std::fill(row, row + dib.Stride(), BYTE(0));
                for (int x = 0; x < w; ++x) {
                    if (bits == 8)
                        row[x] = BYTE(value(x, y));
                    else if (value(x, y))
                        row[x >> 3] |= BYTE(0x80 >> (x & 7));
                }
            }
            // The palette maps index i to the grey i,i,i, so the pattern's value is also the
            // colour expected in the raster, even at 1 bit, where index 1 is 1,1,1.
            const auto grey = [&](int x, int y) { return qRgb(value(x, y), value(x, y), value(x, y)); };
            const std::string name =
                std::to_string(bits) + " bits, " + std::to_string(w) + " x " + std::to_string(h);

            CHPGLExport landscape(0);
            const QImage lying = RtlRaster(Write(
                landscape, [&](CExport& d) { d.Image(0, 0, 1000, 600, dib.data(), dib.size(), 0, 0); }, 11176,
                8636, QString("lying%1x%2.plt").arg(bits).arg(w)));
            // Fatal, because the loops below read pixels by position and need the picture to be
            // this large.
            ASSERT_EQ(lying.size(), QSize(w, h)) << name;
            CHPGLExport portrait(0);
            const QImage standing = RtlRaster(Write(
                portrait, [&](CExport& d) { d.Image(0, 0, 1000, 600, dib.data(), dib.size(), 0, 0); }, 8636,
                11176, QString("standing%1x%2.plt").arg(bits).arg(w)));
            ASSERT_EQ(standing.size(), QSize(h, w)) << name;
            int wrongLying = 0, wrongStanding = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // A half turn sends 0,0 of the 16 x 10 picture to 15,9. The quarter turn below
                    // sends it to column 9 of row 0 in a picture 10 wide and 16 high. Mismatches
                    // are counted, so a wrong turn gives one message and not one for each pixel.
                    wrongLying += lying.pixel(w - 1 - x, h - 1 - y) != grey(x, y);
                    wrongStanding += standing.pixel(h - 1 - y, x) != grey(x, y);
                }
            EXPECT_EQ(wrongLying, 0) << name;
            EXPECT_EQ(wrongStanding, 0) << name;
        }
    }
}

TEST_F(RtlWriter, ALyingPageIsSentTurnedHalfRoundPixelForPixel)
{
    theSettings.RasterDpi = 100;
    // Lines on the page's bottom row and last column, a diagonal and a circle: every pixel must
    // come back where the page holds it once the raster is turned back.
    const auto draw = [](CExport& d, int w, int h) {
        d.SetColor(255, 0, 0);
        d.Line(0, 1, w - 1, 1);
        d.Line(w - 1, 1, w - 1, h);
        d.SetColor(0, 0, 255);
        d.Line(0, 1, w / 2, h - 1);
        d.Circle(w / 3, h / 2, h / 4, 0);
    };
    struct Case {
        int bits, width, height;
    };
    // Widths 61 and 63 leave part of the last byte unused at 1 bit and give row lengths that are
    // no multiple of four at 8 and 24. The 4-bit page checks the widening to a byte an index.
    for (const Case& c : {Case{1, 64, 40}, Case{1, 61, 41}, Case{4, 50, 31}, Case{8, 64, 40}, Case{8, 63, 41},
                          Case{24, 64, 40}, Case{24, 63, 41}}) {
        theSettings.RasterBitsPerPixel = c.bits;
        const std::unique_ptr<CExport> dev = NewWriter();
        ASSERT_TRUE(dev);
        const std::string file = Write(
            *dev, [&](CExport& d) { draw(d, c.width, c.height); }, c.width, c.height,
            QString("turn%1x%2x%3.plt").arg(c.bits).arg(c.width).arg(c.height));
        qx::test::TestPage page;
        ASSERT_EQ(page.Make(c.width, c.height, c.bits, true), S_OK);
        // The same calls draw on a plain page and through the writer, so the expected picture
        // depends only on the page drawing and not on the code that turns and sends it.
        draw(page, c.width, c.height);
        const QImage expected = page.Picture();
        const QImage sent = RtlRaster(file);
        ASSERT_EQ(sent.size(), expected.size()) << c.bits << " " << c.width;
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                wrong += sent.pixel(c.width - 1 - x, c.height - 1 - y) != expected.pixel(x, y);
        EXPECT_EQ(wrong, 0) << c.bits << " bits, " << c.width << " x " << c.height;
    }
}

TEST_F(RtlWriter, AResolutionOfNoDotsIsRefused)
{
    for (int dpi : {0, -5}) {
        theSettings.RasterDpi = dpi;
        theSettings.RasterBitsPerPixel = 1;
        const std::unique_ptr<CExport> dev = NewWriter();
        ASSERT_TRUE(dev);
        const QString out = folder.File(QString("dpi%1.plt").arg(dpi));
        // The refusal comes at Begin, not when the device is made, and leaves no file behind.
        EXPECT_EQ(dev->Begin(out, 0, 0, 850, 1100, 1), E_FAIL) << dpi;
        EXPECT_FALSE(QFileInfo::exists(out)) << dpi;
    }
}

// The parameter pairs the text of a source plot with the number of pages it must load as.
class RtlLoadBack : public RtlWriter, public ::testing::WithParamInterface<std::pair<const char*, int>> {};

TEST_P(RtlLoadBack, PlotsLoadBackAsOneBitmapPerPageStandingAsDrawn)
{
    theSettings.RasterDpi = 100;
    theSettings.RasterBitsPerPixel = 24;
    theSettings.StrictTypeDetection = 0;
    const QString plot = folder.Write("src.plt", GetParam().first);
    const int pages = GetParam().second;
    CZuvezed model;
    model.SetLoadOptions(qx::model::LoadOptions::FromSettings(theSettings));
    ASSERT_EQ(qx::model::LoadDrawingFile(plot, 0, &model, 0), S_OK);
    ASSERT_EQ(model.GetPagesBuilt(), pages);
    const std::unique_ptr<CExport> dev = NewWriter();
    ASSERT_TRUE(dev);
    // From model units to pixels at the 100 dots an inch set above: a 2000-unit side becomes about
    // 197 pixels.
    const double s = 100.0 / 1016.0;
    const QString out = folder.File("rtl.plt");
    ASSERT_EQ(dev->Begin(out, 0, 0, model.GetPage(0).maxX * s, model.GetPage(0).maxY * s, pages), S_OK);
    EXPORTOPTIONS o;
    o.page = -1;
    CExportReplay::ExportPage(model, dev.get(), &o);
    ASSERT_EQ(dev->End(), S_OK);

    // Strict detection takes our raster plot files.
    theSettings.StrictTypeDetection = 1;
    int type = 0;
    ASSERT_EQ(qx::model::DetectFileType(out, type, qx::model::LoadOptions::FromSettings(theSettings)), S_OK);
    EXPECT_EQ(type, 1);
    CZuvezed back;
    back.SetLoadOptions(qx::model::LoadOptions::FromSettings(theSettings));
    ASSERT_EQ(qx::model::LoadDrawingFile(out, 0, &back, 0), S_OK);
    ASSERT_EQ(back.GetPagesBuilt(), pages);
    // One raster pixel to one picture pixel.
    const QImage ours = qx::test::RenderPageImage(model, 100.0 / 1016.0, 4);
    const QImage theirs = qx::test::RenderPageImage(back, 100.0 / 1016.0, 4);
    // Compares only which side is longer, so that a page turned by a quarter is reported as such
    // before the ink is compared.
    ASSERT_EQ(theirs.width() > theirs.height(), ours.width() > ours.height()) << "the page came back turned";
    // The raster stands for the drawing at 100 dpi: edges may move by a pixel or two, and the
    // dots on the page's far corner fall off its last column.
    auto ink = [](const QImage& picture) {
        QImage mask = picture.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < mask.height(); ++y)
            for (int x = 0; x < mask.width(); ++x)
                mask.setPixel(x, y, qGray(mask.pixel(x, y)) < 245 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        return mask;
    };
    // Checked both ways, since one direction alone misses ink that only the other picture has. A
    // picture without ink scores 0 and fails.
    EXPECT_GT(qx::test::InkCovered(ink(theirs), ink(ours), 2), 0.95);
    EXPECT_GT(qx::test::InkCovered(ink(ours), ink(theirs), 2), 0.95);
}

// A frame inside each page: what lies on the page's last pixel column falls off a raster of the
// page's size, while a renderer draws it on the window's edge.
INSTANTIATE_TEST_SUITE_P(
    Pages, RtlLoadBack,
    ::testing::Values(
        std::pair<const char*, int>{"IN;SP1;PU0,0;PD0,0;PU2000,1500;PD2000,1500;"
                                    "PU100,100;PD1900,100,1900,1400,100,1400,100,100;SP2;PU1000,750;"
                                    "CI400;PG;SP1;PU0,0;PD2000,1500;PG;SP3;PU200,200;RA1200,1000;",
                                    3},
        // A standing page, then a lying one: each comes back the way it was drawn.
        std::pair<const char*, int>{"IN;SP1;PU0,0;PD0,0;PU1500,2000;PD1500,2000;"
                                    "PU100,100;PD1400,100,1400,1900,100,1900,100,100;SP2;PU700,1500;"
                                    "CI300;SP1;PU100,100;PD1400,1000;PG;"
                                    "SP1;PU0,0;PD0,0;PU2000,1500;PD2000,1500;SP3;PU200,200;RA1200,600;",
                                    2}));

} // namespace
