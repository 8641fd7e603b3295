// The binary CGM encoder and writer: the header and body bytes the format fixes, element forms
// and limits, attribute caching, and whole plots read back by our own element decoder.
#include "ExportTestSupport.h"
#include "app/Settings.h"
#include "export/ExporterFactory.h"
#include "export/cgm/CGMExport.h"
#include "export/cgm/CgmWriter.h"
#include "export/ExportReplay.h"
#include "readers/FileLoad.h"
#include "model/Zuvezed.h"
#include "support/CgmDecoder.h"
#include "support/RecordingExport.h"
#include "support/TempFolder.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <cstring>
#include <numeric>
#include <set>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Digits are read in pairs, and spaces may stand between pairs. A single digit left at the end is
// ignored, and a pair that does not begin with a hex digit makes std::stoi throw. Empty text gives
// no bytes, which the table of element forms uses to mean that nothing is written.
Bytes Hex(std::string_view text)
{
    Bytes out;
    for (std::size_t i = 0; i + 1 < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(std::uint8_t(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
        i += 2;
    }
    return out;
}

// Adds neither a length byte nor a closing zero, so the expected tables must spell out each
// string's count themselves.
Bytes Ascii(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The characters are turned into unsigned bytes, so values from 0x80 up compare equal to what the
// hex tables hold.
Bytes ReadBytes(const QString& path)
{
    const std::string s = qx::test::ReadFileBytes(path);
    return Bytes(s.begin(), s.end());
}

// The bytes a writer appended after the given point.
Bytes Since(const CGMWRITER& w, std::size_t from)
{
    // The start is an index and not an iterator, because the buffer may move in memory as it
    // grows.
    return Bytes(w.buffer.begin() + std::ptrdiff_t(from), w.buffer.end());
}

class Cgm : public ::testing::Test {
protected:
    qx::test::TempFolder folder;
};

TEST_F(Cgm, HeaderIsTheFixedOpeningOfOnePicture)
{
    auto w = CreateCgmWriter(3300, 2550);
    ASSERT_TRUE(w);
    Bytes fonts;
    // Each name follows its own length byte. The eight names hold 104 characters, and with their 8
    // length bytes they make the 112 (0x70) parameter bytes announced in the font list's header.
    for (const char* f : {"Times", "Times Bold", "Times Italic", "Times Bold Italic", "Helvetica",
                          "Helvetica Bold", "Helvetica Italic", "Helvetica Bold Italic"}) {
        fonts.push_back(std::uint8_t(std::strlen(f)));
        const Bytes name = Ascii(f);
        fonts.insert(fonts.end(), name.begin(), name.end());
    }
    // An element header is one 16-bit word: four bits of class, seven of element id and five of
    // length. So 00 28 is class 0, id 1, 8 bytes: the count 7 and its seven letters. A length
    // field of 31 means that the real length follows in the next word, as in 10 5F 00 5E, where 94
    // bytes are a count and 93 characters. The extent ends in 0C E4 09 F6, which is 3300 by 2550.
    const Bytes expected = Cat({
        Hex("00 28 07"),
        Ascii("Quorvex"),
        Hex("00 00"),
        Hex("10 22 00 01"),
        Hex("10 5F 00 5E 5D"),
        Ascii(
            "'ProfileId: Model-Profile''ProfileEd:1''ColourClass:colour''Source:Quorvex''Date: 2000-05-01'"),
        Hex("00 00"),
        Hex("10 E2 00 08"),
        Hex("11 02 00 08"),
        Hex("11 21 FF 00"),
        Hex("11 66 00 01 FF FF 00 01"),
        Hex("11 BF 00 70"),
        fonts,
        Hex("00 6A 09"),
        Ascii("picture 1"),
        Hex("20 42 00 00"),
        Hex("20 C8 00 00 00 00 0C E4 09 F6"),
        Hex("00 80"),
    });
    // The hand-built table is checked first, so a slip in it is not mistaken for an error in the
    // writer.
    ASSERT_EQ(expected.size(), 280u);
    EXPECT_EQ(w->buffer, expected);
}

TEST_F(Cgm, EmptyPageAndTheExampleBody)
{
    CCGMExport dev;
    const QString path = folder.File("empty.cgm");
    ASSERT_EQ(dev.Begin(path, 0, 0, 2999.2, 2550, 1), S_OK);
    // A fractional width is taken up to the next whole unit, so 2999.2 needs an extent of 3000.
    EXPECT_EQ(dev.Writer()->vdcWidth, 3000);
    ASSERT_EQ(dev.End(), S_OK);
    const Bytes empty = ReadBytes(path);
    // The size adds up as 280 bytes of header, 256 palette entries of 6 bytes each, which is 1536,
    // and 8 closing bytes.
    EXPECT_EQ(empty.size(), 1824u);
    // Entry 0 fills bytes 280 to 285, so entry 1 starts at 286: class 5, id 34, four bytes, index
    // 1 and then pure red.
    EXPECT_EQ(Bytes(empty.begin() + 286, empty.begin() + 292), Hex("54 44 01 FF 00 00"));
    // The last two words are the elements that end the picture and the metafile; they carry no
    // parameters.
    EXPECT_EQ(Bytes(empty.end() - 8, empty.end()), Hex("53 C2 00 01 00 A0 00 40"));
    const qx::test::CgmFile decoded = qx::test::DecodeCgm(empty);
    EXPECT_TRUE(decoded.complete) << decoded.error;
    EXPECT_EQ(decoded.Find(5, 34).size(), 256u);

    CCGMExport body;
    ASSERT_EQ(body.Begin(folder.File("body.cgm"), 0, 0, 3300, 2550, 1), S_OK);
    // Begin has already written the header and the palette, so the mark is taken after it to
    // isolate the bytes of the drawing calls.
    const std::size_t start = body.Writer()->buffer.size();
    body.SetColor(255, 0, 0);
    body.SetLineWidth(3.0);
    body.SetLineType(2);
    body.Line(10, 20, 30, 40);
    const DPOINT triangle[3] = {{100, 100}, {200, 100}, {150, 180}};
    body.Polygon(triangle, 3);
    // No line colour element appears, because red is index 1 and that is already the line colour
    // in force; only the edge colour is written, with one byte of padding. The width 3.0 is fixed
    // point, 00 03 00 00. The triangle is enclosed by an interior style of solid before it and
    // hollow after it, and its closing point is not repeated.
    EXPECT_EQ(Since(*body.Writer(), start),
              Hex("53 A1 01 00 50 64 00 03 00 00 50 42 00 02 40 28 00 0A 00 14 00 1E 00 28"
                  " 52 C2 00 01 40 EC 00 64 00 64 00 C8 00 64 00 96 00 B4 52 C2 00 00"));
}

TEST_F(Cgm, FormsAndLimits)
{
    // Point i lies at (i, i), so the coordinates in the output show which points were written.
    auto points = [](int n) {
        std::vector<CGMPOINT> p(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            p[std::size_t(i)] = {i, i};
        return p;
    };
    struct Case {
        const char* name;
        std::function<void(CGMWRITER&)> draw;
        std::string startsWith; // hex; empty: nothing written
    };
    // These sizes sit on either side of the length limits. Seven points take 28 bytes and fit the
    // five-bit length; eight take 32 and need the long form. Ten thousand take 40,000, more than
    // the 15 bits of one partition can state, so the first length word FF FE carries the
    // continuation bit and 32,766.
    const std::vector<CGMPOINT> seven = points(7), eight = points(8), huge = points(10000);
    // A triangle followed by a square, split by the counts 3 and 4. In a polygon set each point
    // takes six bytes, x, y and an edge flag, so seven points make 42 (0x2A). The flag is 1 within
    // a ring and 3 on its last point, which closes it.
    const CGMPOINT rings[7] = {{0, 0}, {10, 0}, {5, 5}, {20, 20}, {30, 20}, {30, 30}, {20, 30}};
    const int counts[2] = {3, 4};
    const int one[1] = {3};
    const int tiny[2] = {2, 1};
    // The extent is 100 by 100 and its far border is exclusive, so a line or rectangle reaching
    // coordinate 100 is dropped while polylines and circles are not checked this way. The lambdas
    // hold the point arrays by reference, so those must outlive the table. For long elements the
    // expected text covers just the opening bytes.
    const std::vector<Case> cases = {
        {"7-point polyline, short form", [&](CGMWRITER& w) { CgmPolyline(w, seven.data(), 7); },
         "40 3C 00 00 00 00"},
        {"8-point polyline, long form", [&](CGMWRITER& w) { CgmPolyline(w, eight.data(), 8); },
         "40 3F 00 20"},
        {"10000 points go out in partitions, the first of 32766 bytes",
         [&](CGMWRITER& w) { CgmPolyline(w, huge.data(), 10000); }, "40 3F FF FE 00 00 00 00 00 01 00 01"},
        {"polygon set with edge flags", [&](CGMWRITER& w) { CgmPolygonSet(w, 2, rings, counts); },
         "41 1F 00 2A 00 00 00 00 00 01 00 0A 00 00 00 01 00 05 00 05 00 03 00 14 00 14 00 01"},
        {"a set of one ring is written with its edge flags",
         [&](CGMWRITER& w) { CgmPolygonSet(w, 1, rings, one); },
         "41 1F 00 12 00 00 00 00 00 01 00 0A 00 00 00 01 00 05 00 05 00 03"},
        {"a set of rings too small to enclose anything writes nothing",
         [&](CGMWRITER& w) { CgmPolygonSet(w, 2, rings, tiny); }, ""},
        {"a line ending on the extent is dropped", [](CGMWRITER& w) { CgmLine(w, 0, 0, 100, 5); }, ""},
        {"a polyline through that point is written",
         [](CGMWRITER& w) {
             // The same end point that makes CgmLine write nothing: 100 appears in the output as
             // 00 64.
             const CGMPOINT p[2] = {{0, 0}, {100, 5}};
             CgmPolyline(w, p, 2);
         },
         "40 28 00 00 00 00 00 64 00 05"},
        {"a circle reaching beyond the extent", [](CGMWRITER& w) { CgmCircle(w, 50, 50, 500); },
         "41 86 00 32 00 32 01 F4"},
        {"a rectangle with a corner outside", [](CGMWRITER& w) { CgmRectangle(w, 0, 0, 10, 100); }, ""},
        {"40 characters of text fill to four bytes",
         [](CGMWRITER& w) { CgmText(w, 1, 2, std::string(40, 'a')); },
         "40 9F 00 31 00 01 00 02 00 01 FF 00 28 61"},
        {"pattern interior refused", [](CGMWRITER& w) { CgmSetInteriorStyle(w, 2); }, ""},
        {"undefined colour index", [](CGMWRITER& w) { CgmSetLineColour(w, 3); }, ""},
        {"the same line type again", [](CGMWRITER& w) { CgmSetLineType(w, 1); }, ""},
        {"fractional widths as whole fixed point", [](CGMWRITER& w) { CgmSetLineWidth(w, 2); },
         "50 64 00 02 00 00"},
    };
    for (const Case& c : cases) {
        // A new writer for each case keeps cached attributes from leaking into the next one; the
        // repeated line type writes nothing because 1 is the type a writer starts with. One colour
        // is defined, at index 0, so index 3 is undefined. The mark comes after it, to leave its
        // bytes out of the comparison.
        auto w = CreateCgmWriter(100, 100);
        CgmAddColour(*w, 0, 0, 0);
        const std::size_t start = w->buffer.size();
        c.draw(*w);
        const Bytes added = Since(*w, start);
        const Bytes expected = Hex(c.startsWith);
        // An empty expectation demands no output at all. Otherwise the prefix is compared, cut to
        // what was really written, so that short output fails the test instead of being read past
        // its end.
        if (expected.empty())
            EXPECT_TRUE(added.empty()) << c.name;
        else
            EXPECT_EQ(
                Bytes(added.begin(), added.begin() + std::ptrdiff_t(std::min(added.size(), expected.size()))),
                expected)
                << c.name;
        // Elements start on 16-bit boundaries, so an odd number of parameter bytes must have been
        // padded.
        EXPECT_EQ(added.size() % 2, 0u) << c.name;
    }
    auto text = CreateCgmWriter(100, 100);
    const std::size_t start = text->buffer.size();
    CgmText(*text, 1, 2, std::string(40, 'a'));
    // Four header bytes, four of position, two of the final flag, three of string length and 40
    // characters make 53, which is filled up to the next multiple of four, 56.
    EXPECT_EQ(Since(*text, start).size(), 56u);
}

// A long outline or a large filled area is one element whatever its size: its parameters run on
// over as many partitions as they need, and a reader joins them back into every point.
TEST_F(Cgm, LargeOutlinesAndAreasKeepEveryPoint)
{
    std::vector<CGMPOINT> ring(12000);
    // Every point is different and lies inside the 4000 by 4000 extent, so a lost, repeated or
    // swapped point at a partition boundary shows up at its own index.
    for (std::size_t i = 0; i < ring.size(); ++i)
        ring[i] = {int(i % 3000), int(i / 3)};
    const int counts[2] = {7000, 5000};
    auto w = CreateCgmWriter(4000, 4000);
    ASSERT_EQ(CgmPolygon(*w, ring.data(), 12000), 1);
    ASSERT_EQ(CgmPolygonSet(*w, 2, ring.data(), counts), 1);
    // Without a path the finished picture stays in the buffer, where it is decoded below. Success
    // is 0 here, whereas the drawing calls report it as 1.
    ASSERT_EQ(CgmWriteEnd(*w, nullptr), 0);
    const qx::test::CgmFile file = qx::test::DecodeCgm(w->buffer);
    ASSERT_TRUE(file.complete) << file.error;
    const auto polygons = file.Find(4, 7);
    const auto sets = file.Find(4, 8);
    ASSERT_EQ(polygons.size(), 1u);
    ASSERT_EQ(sets.size(), 1u);
    const std::vector<int> polygon = polygons[0]->Words(), set = sets[0]->Words();
    // Two words for each of 12,000 points in the polygon and three in the set: 48,000 and 72,000
    // bytes, both too long for a single partition.
    ASSERT_EQ(polygon.size(), 24000u);
    ASSERT_EQ(set.size(), 36000u);
    for (std::size_t i = 0; i < ring.size(); ++i) {
        ASSERT_EQ(polygon[2 * i], ring[i].x) << i;
        ASSERT_EQ(polygon[2 * i + 1], ring[i].y) << i;
        ASSERT_EQ(set[3 * i], ring[i].x) << i;
        ASSERT_EQ(set[3 * i + 1], ring[i].y) << i;
        // The rings of 7000 and 5000 points end at indices 6999 and 11999, and those two points
        // alone carry the closing flag.
        ASSERT_EQ(set[3 * i + 2], i == 6999 || i == 11999 ? 3 : 1) << i;
    }
}

TEST_F(Cgm, ColoursAndHelpers)
{
    auto w = CreateCgmWriter(100, 100);
    // Each new colour returns its index, counting from 0. The palette holds 256 entries, since an
    // index is one byte, and a further colour is refused with -1.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(CgmAddColour(*w, i, 0, 0), i);
    EXPECT_EQ(CgmAddColour(*w, 1, 2, 3), -1);

    auto s = CreateCgmWriter(100, 100);
    ASSERT_EQ(CgmAddStandardColours(*s), 1);
    ASSERT_EQ(s->colourCount, 16);
    EXPECT_EQ((std::vector<int>{s->red[0], s->green[0], s->blue[0], s->red[2], s->green[2], s->blue[2]}),
              (std::vector<int>{255, 255, 255, 128, 0, 0}));
    EXPECT_EQ(CgmFindColour(*s, 0, 0, 128), 5);
    EXPECT_EQ(CgmFindColour(*s, 1, 2, 3), -1);
    // (64, 0, 0) lies as far from black as from (128, 0, 0): the first wins.
    EXPECT_EQ(CgmFindNearestColour(*s, 64, 0, 0), 1);
    EXPECT_EQ(CgmFindNearestColour(*s, 250, 10, 5), 10);

    const std::size_t start = s->buffer.size();
    ASSERT_EQ(CgmFrame(*s, 10, 1, 1, 9, 9), 1);
    // The decoder needs a file that starts properly, so the frame's bytes are put behind the
    // header of a fresh writer. The frame is four separate lines, and the line type is 1 again
    // afterwards.
    const qx::test::CgmFile frame =
        qx::test::DecodeCgm(Cat({CreateCgmWriter(100, 100)->buffer, Since(*s, start)}));
    EXPECT_EQ(frame.Find(4, 1).size(), 4u);
    EXPECT_EQ(s->lineType, 1);
}

TEST_F(Cgm, AttributeCachingAndLineTypes)
{
    CCGMExport dev;
    ASSERT_EQ(dev.Begin(folder.File("c.cgm"), 0, 0, 100, 100, 1), S_OK);
    std::size_t start = dev.Writer()->buffer.size();
    dev.SetColor(0, 0, 255);
    const std::size_t once = dev.Writer()->buffer.size();
    dev.SetColor(0, 0, 255);
    EXPECT_GT(once, start);
    // Setting the colour already in force writes nothing, so the buffer keeps its size.
    EXPECT_EQ(dev.Writer()->buffer.size(), once);
    start = dev.Writer()->buffer.size();
    dev.SetLineWidth(0.7);
    EXPECT_EQ(dev.Writer()->buffer.size(), start);

    // Types 0 and 1 are written as 3, 2 and 3 as 2, 4, 5 and 8 as 4, and 6 and 7 as 5. The other
    // values tried, negative and unknown ones included, fall back to 1, the solid line. The
    // writer's state is compared and not its bytes, because neighbouring pairs with the same
    // result write nothing the second time.
    const std::pair<int, int> types[] = {{0, 3}, {1, 3}, {2, 2}, {3, 2}, {4, 4},  {5, 4},
                                         {8, 4}, {6, 5}, {7, 5}, {9, 1}, {-3, 1}, {42, 1}};
    for (const auto& [given, written] : types) {
        dev.SetLineType(given);
        EXPECT_EQ(dev.Writer()->lineType, written) << given;
    }
}

TEST_F(Cgm, LargePagesKeepTheirShapeAndPointsClamp)
{
    CCGMExport dev;
    const QString path = folder.File("big.cgm");
    ASSERT_EQ(dev.Begin(path, 0, 0, 60000, 30000, 1), S_OK);
    // A side of 60,000 does not fit a signed 16-bit coordinate. Halving brings it to 30,000, and
    // the same divisor applies to the height so that the page keeps its proportions.
    EXPECT_EQ(dev.GetScaleDivisor(), 2);
    EXPECT_EQ(dev.Writer()->vdcWidth, 30000);
    EXPECT_EQ(dev.Writer()->vdcHeight, 15000);
    dev.Line(100, 200, 59000, 29000);
    // Half of 1e7 is still far out of range, so it is held at 32767 or -32768; cut down to 16 bits
    // it would wrap round to an unrelated position. The second point simply becomes (5, 5).
    const DPOINT far[2] = {{1e7, -1e7}, {10, 10}};
    dev.Polyline(far, 2);
    ASSERT_EQ(dev.End(), S_OK);
    const qx::test::CgmFile file = qx::test::DecodeCgm(ReadBytes(path));
    ASSERT_TRUE(file.complete) << file.error;
    const auto lines = file.Find(4, 1);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->Words(), (std::vector<int>{50, 100, 29500, 14500}));
    EXPECT_EQ(lines[1]->Words(), (std::vector<int>{32767, -32768, 5, 5}));
}

// A page of an odd size beyond 16 bits: the frame on its right and top edges is inside the page
// and must stay in the picture, not fall on the extent's exclusive border.
TEST_F(Cgm, LargePagesKeepTheLinesOnTheirFarEdges)
{
    CCGMExport dev;
    const QString path = folder.File("edges.cgm");
    // Halved, the page measures 30000.25 by 15000.25. Its edges land on 30000 and 15000, so the
    // extent has to be larger than those for the three edge lines to survive.
    ASSERT_EQ(dev.Begin(path, 0, 0, 60000.5, 30000.5, 1), S_OK);
    ASSERT_EQ(dev.GetScaleDivisor(), 2);
    dev.Line(0, 0, 60000.5, 0);
    dev.Line(60000.5, 0, 60000.5, 30000.5);
    dev.Line(60000.5, 30000.5, 0, 30000.5);
    ASSERT_EQ(dev.End(), S_OK);
    const qx::test::CgmFile file = qx::test::DecodeCgm(ReadBytes(path));
    ASSERT_TRUE(file.complete) << file.error;
    const auto lines = file.Find(4, 1);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]->Words(), (std::vector<int>{0, 0, 30000, 0}));
    EXPECT_EQ(lines[1]->Words(), (std::vector<int>{30000, 0, 30000, 15000}));
    EXPECT_EQ(lines[2]->Words(), (std::vector<int>{30000, 15000, 0, 15000}));
    EXPECT_GT(dev.Writer()->vdcWidth, 30000);
    EXPECT_GT(dev.Writer()->vdcHeight, 15000);
}

TEST_F(Cgm, UnwritableOutputFailsAtEnd)
{
    CCGMExport dev;
    const QString path = folder.File("missing/out.cgm");
    // Begin succeeds although the folder does not exist, because the output is gathered in memory
    // and the file is first needed at End. Callers must therefore check the result of End.
    ASSERT_EQ(dev.Begin(path, 0, 0, 100, 100, 1), S_OK);
    dev.Line(1, 1, 2, 2);
    EXPECT_EQ(dev.End(), E_FAIL);
    EXPECT_FALSE(QFile::exists(path));

    const QString cut = folder.File("cut.cgm");
    {
        // Even a picture without drawing takes 1824 bytes, so a limit of 1024 breaks the write
        // partway. The block ends the limit before the check that the partial file has been
        // removed.
        qx::test::FileSizeLimit limit(1024);
        CCGMExport big;
        ASSERT_EQ(big.Begin(cut, 0, 0, 100, 100, 1), S_OK);
        EXPECT_EQ(big.End(), E_FAIL);
    }
    EXPECT_FALSE(QFile::exists(cut));
}

// Each drawing call of the replay and the primitive it becomes: the same call sequence goes into
// a recording device and into the writer, and the decoded file must hold one primitive per call.
TEST_F(Cgm, PlotReadsBackWithOnePrimitivePerDrawingCall)
{
    // The plot brings up every kind of primitive counted below: lines and an outline, a circle
    // (CI), a polygon with an inner ring built in polygon mode (PM) and filled (FP), an arc (AA)
    // and a filled rectangle (RA).
    const QString plot =
        folder.Write("p.plt", "IN;SP1;PW0.35;PU0,0;PD8000,0,8000,6000,0,6000,0,0;SP2;PW0.7;LT2;"
                              "PU500,500;PD3000,2500;LT;SP3;PU4000,3000;CI1000;"
                              "PU1000,4000;PM0;PD3000,4000,3000,5500,1000,5500,1000,4000;PM1;"
                              "PU1500,4500;PD2500,4500,2500,5000,1500,5000,1500,4500;PM2;FP;"
                              "PU6000,1000;AA6000,2000,90;PU5000,4000;RA7000,5500;");
    CZuvezed model;
    qx::test::SettingsRestore strict{&theSettings.StrictTypeDetection};
    // The restorer already holds the old value when the setting is changed, and the change has to
    // come before the load options are read from the settings.
    theSettings.StrictTypeDetection = 0;
    model.SetLoadOptions(qx::model::LoadOptions::FromSettings(theSettings));
    ASSERT_EQ(qx::model::LoadDrawingFile(plot, 0, &model, 0), S_OK);
    // Model units are 1016 to the inch and the device's are 300, so the page size is scaled by
    // their ratio for both devices.
    const double s = 300.0 / 1016.0;
    const double w = model.GetPage(0).maxX * s, h = model.GetPage(0).maxY * s;

    // The recorder gets the same resolution, page size and options as the real device. The replay
    // has to make identical calls to both, or the counts could not be compared.
    CRecordingExport recorder(300);
    ASSERT_EQ(recorder.Begin(folder.File("r"), 0, 0, w, h, 1), S_OK);
    EXPORTOPTIONS o;
    CExportReplay::ExportPage(model, &recorder, &o);

    std::unique_ptr<CExport> dev;
    int vectorPdf = 0;
    ASSERT_EQ(qx::exporter::CreateExporter(7, dev, vectorPdf,
                                           qx::exporter::ExporterSettings::FromSettings(theSettings)),
              S_OK);
    const QString out = folder.File("p.cgm");
    ASSERT_EQ(dev->Begin(out, 0, 0, w, h, 1), S_OK);
    CExportReplay::ExportPage(model, dev.get(), &o);
    ASSERT_EQ(dev->End(), S_OK);

    const qx::test::CgmFile file = qx::test::DecodeCgm(ReadBytes(out));
    ASSERT_TRUE(file.complete) << file.error;
    auto calls = [&](std::initializer_list<std::string> ops) { return recorder.CallsOf(ops).size(); };
    // Arcs arrive as chord polylines; lines and polylines are both POLYLINE elements.
    EXPECT_GT(calls({"Arc"}), 0u);
    // The decoder finds elements by class and id, and class 4, id 1 is the polyline.
    EXPECT_EQ(file.Find(4, 1).size(), calls({"Line", "Polyline", "Arc"}));
    EXPECT_EQ(file.Find(4, 7).size(), calls({"Polygon"}));
    EXPECT_EQ(file.Find(4, 12).size(), calls({"Circle"}));
    EXPECT_EQ(file.Find(4, 11).size(), calls({"Rectangle"}));
    EXPECT_EQ(file.Find(4, 8).size(), calls({"PolyPolygon"}));
    // Without this check the comparison of areas would also pass if the filled polygon had
    // vanished from both sides.
    EXPECT_GT(file.Find(4, 8).size() + file.Find(4, 7).size(), 0u);
    // Every colour the replay set is the nearest palette index in the file.
    std::set<int> expected, written;
    for (const std::string& c : recorder.CallsOf({"SetColor"})) {
        int r = 0, g = 0, b = 0;
        std::sscanf(c.c_str(), "SetColor %d %d %d", &r, &g, &b);
        expected.insert(qx::exporter::NearestPaletteIndex(r, g, b));
    }
    for (const qx::test::CgmElement* e : file.Find(5, 4))
        written.insert(e->params.at(0));
    written.insert(1); // the line colour in force when the picture opens
    // The comparison runs one way: each colour the replay set must occur in the file, but the file
    // may hold further line colours.
    for (int index : expected)
        EXPECT_TRUE(written.count(index)) << index;
    // The page's primitives lie inside the picture.
    for (const qx::test::CgmElement* e : file.Find(4, 1)) {
        const std::vector<int> words = e->Words();
        // The words alternate between x and y, so stepping by two checks the x values. One unit
        // beyond the width is allowed for rounding.
        for (std::size_t i = 0; i + 1 < words.size(); i += 2) {
            EXPECT_GE(words[i], 0);
            EXPECT_LE(words[i], int(w) + 1);
        }
    }
}

} // namespace
