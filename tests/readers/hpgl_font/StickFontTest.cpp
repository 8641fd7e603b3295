/*
 * Tests the stick font from its stored record up to placed labels. The record tests read
 * kStickFont directly and check header, widths and packed strokes. The character set tests follow
 * how bytes, shift codes and accents turn into glyph codes, both when drawn and when measured. The
 * drawing tests let DrawStickGlyphs and DrawStickLabel write into a Recorder and compare the
 * polylines, and also the label point that DrawStickLabel moves through its reference arguments.
 * The last test feeds number lists to RunUserChar through callbacks.
 */
#include "readers/hpgl/font/StickFont.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace hpgl;

namespace {

struct Pt {
    double x, y;
};

// Collects what the font draws: one entry per flushed polyline of two or more points.
class Recorder : public StickStrokeSink {
public:
    // Holds finished polylines in drawing order, so tests can index them by the order of the
    // font's strokes.
    std::vector<std::vector<Pt>> lines;
    void AppendPoint(double x, double y) override { m_run.push_back({x, y}); }
    void Flush() override
    {
        if (m_run.size() >= 2)
            lines.push_back(m_run);
        // The run is cleared even when it was too short to keep, so a lone point cannot become the
        // start of the next polyline.
        m_run.clear();
    }

private:
    // Points since the last Flush. A run that is not flushed does not reach lines, so the tests
    // also rely on the drawing code flushing after its last stroke.
    std::vector<Pt> m_run;
};

// Borrows the string's buffer without copying. A temporary such as Bytes("A") lives only to the
// end of the full expression, which is enough for a call argument but not for a stored pointer.
const BYTE* Bytes(const std::string& s)
{
    return reinterpret_cast<const BYTE*>(s.data());
}
int Len(const std::string& s)
{
    return static_cast<int>(s.size());
}

// Reading stops at the first token that is not a number, so a damaged list comes out short. The
// caller checks for 96 entries before indexing.
std::vector<int> ParseWidths(const char* text)
{
    std::istringstream in(text);
    std::vector<int> v;
    for (int w; in >> w;)
        v.push_back(w);
    return v;
}

// The sets are taken by reference because the walk can change the current set, and the shift tests
// read that value afterwards.
std::vector<int> DrawnCodes(const std::string& s, StickCharSets& sets)
{
    std::vector<int> codes;
    ForEachStickGlyph(Bytes(s), Len(s), sets, true, [&](BYTE c) { codes.push_back(c); });
    return codes;
}

// At this size one font unit is 2 * 60 / 50 = 2.4 plot units wide and 120 / 40 = 3 high. The
// expected coordinates in the drawing tests rest on these two scales.
StickLabelState Proportional60x120()
{
    StickLabelState s;
    s.width = 60;
    s.height = 120;
    return s;
}

} // namespace

TEST(StickFontRecord, HeaderAndGlyphTableLayout)
{
    EXPECT_STREQ(kStickFont.name, "Stick Font");
    // Starts at the terminator, so the whole rest of the fixed-size name field must be zero, not
    // just the byte after the text.
    for (std::size_t i = std::strlen(kStickFont.name); i < sizeof kStickFont.name; ++i)
        EXPECT_EQ(kStickFont.name[i], 0);
    EXPECT_EQ(kStickFont.nominalWidth, 50);
    EXPECT_EQ(kStickFont.baseline, 12);
    EXPECT_EQ(kStickFont.cellHeight, 40);
    EXPECT_EQ(kStickFont.pad, 0);

    // The glyphs' stroke runs tile the stroke array in code order.
    std::uint32_t next = 0;
    // next is the sum of the stroke counts of all lower codes. Codes without strokes must carry
    // this running offset too. The checks are ASSERTs because one wrong offset would make the
    // following codes fail as well.
    for (int code = 0; code < 256; ++code) {
        const StickGlyph& g = kStickFont.glyphs[code];
        ASSERT_EQ(g.firstStroke, next) << code;
        ASSERT_GE(g.strokeCount, 0) << code;
        next += static_cast<std::uint32_t>(g.strokeCount);
    }
    // The last run must end exactly at the end of the array, leaving no unused words behind it.
    EXPECT_EQ(next, static_cast<std::uint32_t>(kStickStrokeWords));
}

// Runs the generator and compares its output byte for byte with the committed source, so a change
// to either one must come with the matching change to the other.
TEST(StickFontRecord, CommittedTableIsWhatTheGeneratorWrites)
{
    const QString python = QStandardPaths::findExecutable("python3");
    const QString hershey = "/usr/share/hershey-fonts";
    if (python.isEmpty() || !QFileInfo::exists(hershey + "/futural.jhf"))
        GTEST_SKIP() << "python3 or the Hershey stroke data is not installed";
    const QString folder = QString(QX_SOURCE_DIR) + "/src/readers/hpgl/font";
    QProcess gen;
    gen.start(python, {folder + "/gen_stickfont.py", hershey});
    ASSERT_TRUE(gen.waitForFinished(60000));
    ASSERT_EQ(gen.exitCode(), 0) << gen.readAllStandardError().toStdString();
    QFile committed(folder + "/StickFontData.cpp");
    ASSERT_TRUE(committed.open(QIODevice::ReadOnly));
    // Comparing inside EXPECT_TRUE keeps a failure short; EXPECT_EQ would print both complete
    // files.
    EXPECT_TRUE(gen.readAllStandardOutput() == committed.readAll());
}

TEST(StickFontRecord, AdvanceWidthsAndEmptyCodes)
{
    // The first entry belongs to code 32. 'A' is code 65, so its width is low[33], which is 44.
    const std::vector<int> low = ParseWidths(
        "36 12 20 40 40 50 40 12 18 18 36 32 14 32 13 28 36 24 36 36 36 36 36 36 36 36 13 14 40 32 "
        "40 34 38 44 38 36 40 40 40 40 40 12 28 40 36 40 40 40 40 40 40 40 40 40 40 48 40 40 40 20 "
        "32 20 36 36 14 38 36 36 36 36 24 36 36 12 20 36 16 40 36 36 36 36 25 36 22 36 36 40 36 36 "
        "36 19 12 19 36 36");
    // The same layout starting at code 160, so the final 0 is the width of code 255.
    const std::vector<int> high = ParseWidths(
        "32 44 44 40 40 40 24 24 36 36 38 34 36 40 40 40 40 30 34 28 36 36 40 36 12 36 36 40 40 40 "
        "36 36 38 36 36 36 38 36 36 36 38 36 36 36 38 36 36 36 44 32 40 46 38 24 36 48 44 24 40 40 "
        "40 25 36 40 44 44 38 44 40 24 24 40 40 40 36 40 36 40 40 36 34 30 28 40 34 30 24 28 28 38 "
        "36 44 36 44 28 0");
    ASSERT_EQ(low.size(), 96u);
    ASSERT_EQ(high.size(), 96u);
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        const StickGlyph& g = kStickFont.glyphs[code];
        if (code >= 32 && code < 128) {
            EXPECT_EQ(g.width, low[code - 32]);
        } else if (code >= 160) {
            EXPECT_EQ(g.width, high[code - 160]);
        } else {
            EXPECT_EQ(g.width, 0);
            EXPECT_EQ(g.strokeCount, 0);
        }
    }
    // Codes 32 and 160 advance by 36 and 32 units but draw nothing. Code 255 is the reverse: seven
    // strokes and no width.
    EXPECT_EQ(kStickFont.glyphs[32].strokeCount, 0);
    EXPECT_EQ(kStickFont.glyphs[160].strokeCount, 0);
    EXPECT_EQ(kStickFont.glyphs[255].width, 0);
    EXPECT_EQ(kStickFont.glyphs[255].strokeCount, 7);
}

// Coordinates are font units with the baseline at y = 12, so capitals span 12 to 52, the cell
// height of 40. Order and direction of the strokes matter as well as their shape, because drawing
// joins a stroke to the one before it only where the end of one meets the start of the next.
TEST(StickFontRecord, DesignedGlyphsAreStoredStrokeForStroke)
{
    struct Case {
        char ch;
        int width;
        std::vector<StickStroke> strokes;
    };
    const Case cases[] = {
        {'A', 44, {{5, 24, 27, 24}, {0, 12, 16, 52}, {16, 52, 32, 12}}},
        {'H', 40, {{28, 52, 28, 12}, {0, 34, 28, 34}, {0, 52, 0, 32}, {0, 32, 0, 12}}},
        {'I', 12, {{0, 12, 0, 52}}},
        {'L', 36, {{24, 12, 0, 12}, {0, 12, 0, 52}}},
        {'T', 40, {{14, 52, 28, 52}, {0, 52, 14, 52}, {14, 52, 14, 12}}},
        {'-', 32, {{0, 26, 20, 26}}},
        {'.', 13, {{0, 12, 0, 13}, {0, 13, 1, 13}, {1, 13, 1, 12}, {1, 12, 0, 12}}},
        {'_', 36, {{0, 8, 24, 8}}},
        {'|', 12, {{0, 0, 0, 60}}},
        {' ', 36, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ch);
        const StickGlyph& g = kStickFont.glyphs[static_cast<BYTE>(c.ch)];
        EXPECT_EQ(g.width, c.width);
        // Must stop the test on a mismatch, since the loop below indexes the expected strokes by
        // the glyph's own count.
        ASSERT_EQ(g.strokeCount, static_cast<int>(c.strokes.size()));
        for (int k = 0; k < g.strokeCount; ++k) {
            const StickStroke s = DecodeStickStroke(kStickFont.strokes[g.firstStroke + k]);
            const StickStroke& e = c.strokes[k];
            EXPECT_TRUE(s.x1 == e.x1 && s.y1 == e.y1 && s.x2 == e.x2 && s.y2 == e.y2) << k;
        }
    }
}

TEST(StickFontRecord, EveryPrintableCharacterHasStrokesInsideItsCell)
{
    // Code 255 is left out because it has strokes but a width of 0, so the width bound does not
    // suit it. Codes 127 to 160 are skipped below; of these, 128 to 160 hold no strokes.
    for (int code = 33; code <= 254; ++code) {
        if (code >= 127 && code <= 160)
            continue;
        SCOPED_TRACE(code);
        const StickGlyph& g = kStickFont.glyphs[code];
        EXPECT_GT(g.strokeCount, 0);
        for (int k = 0; k < g.strokeCount; ++k) {
            const StickStroke s = DecodeStickStroke(kStickFont.strokes[g.firstStroke + k]);
            EXPECT_LE(std::max(s.x1, s.x2), g.width);
            // The limit is well above the cell height of 40 because y includes the 12 units below
            // the baseline and some glyphs rise above the capitals: '|' reaches 60.
            EXPECT_LE(std::max(s.y1, s.y2), 64);
            EXPECT_FALSE(s.x1 == s.x2 && s.y1 == s.y2) << "zero-length stroke " << k;
        }
    }
}

// Bytes that a set does not remap keep their own code, as 'A' does in set 33 and '{' in sets 0 and
// 7. Two bytes of one set may share a glyph: in set 36 both 216 and the backslash give 210.
TEST(StickCharacterSets, BytesMapToGlyphsBySet)
{
    struct Case {
        int set;
        int byte;
        int glyph;
    };
    const Case cases[] = {
        {33, '{', 204},  {33, '|', 206},  {33, '}', 207}, {33, '~', 222},  {33, 'A', 'A'},  {39, '[', 216},
        {39, 142, 216},  {39, 248, 242},  {5, 86, 243},   {341, 225, 222}, {563, '|', 242}, {36, 216, 210},
        {36, '\\', 210}, {531, '~', 193}, {0, '{', '{'},  {21, 204, 204},  {7, '{', '{'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapCharacter(c.set, static_cast<BYTE>(c.byte)), c.glyph) << c.set << "/" << c.byte;

    // The initialiser order is current, alternate, standard set.
    StickCharSets sets{33, 0, 21};
    EXPECT_EQ(DrawnCodes("{|}~", sets), (std::vector<int>{204, 206, 207, 222}));
}

// 0x0E is shift out and 0x0F is shift in. Shift out, one byte and shift in together form a single
// glyph.
TEST(StickCharacterSets, ShiftOutSelectsTheAlternateSetForOneGlyph)
{
    const std::string triple{'\x0E', '{', '\x0F', 'A'};
    // Measuring keeps the current set: the shifted byte counts as one glyph of its width.
    const StickMetrics m = MeasureStickText(Bytes(triple), Len(triple), 0);
    EXPECT_EQ(m.glyphs, 2);
    EXPECT_EQ(m.width, kStickFont.glyphs['{'].width + kStickFont.glyphs['A'].width);

    // Drawing maps it by the alternate set; the shift in restores the standard set.
    StickCharSets sets{0, 33, 21};
    EXPECT_EQ(DrawnCodes(triple, sets), (std::vector<int>{204, 'A'}));
    // Shift in goes to the standard set, 21, and not back to the 0 that was current before the
    // shift out.
    EXPECT_EQ(sets.current, 21);

    // Without shift in the alternate set holds to the end of the string, then the standard.
    StickCharSets open{0, 33, 5};
    // Shift in is only consumed directly after a single shifted byte. Here two bytes follow the
    // shift out, so the closing 0x0F comes through as glyph 15, which has neither width nor
    // strokes.
    EXPECT_EQ(DrawnCodes(std::string{'\x0E', '{', '|', '\x0F'}, open), (std::vector<int>{204, 206, 15}));
    EXPECT_EQ(open.current, 5);

    // A trailing shift out selects nothing and leaves the set alone.
    StickCharSets trailing{33, 0, 21};
    EXPECT_EQ(DrawnCodes(std::string{'{', '\x0E'}, trailing), (std::vector<int>{204}));
    EXPECT_EQ(trailing.current, 33);
}

// In set 2 a '}' after a letter is an accent that merges with it: "a}" becomes the single glyph
// 204. After a letter with no accented form, such as x or b, the '}' is swallowed. With no letter
// before it, it is drawn as itself.
TEST(StickCharacterSets, SetTwoComposesAccentedLetters)
{
    struct Case {
        std::string text;
        std::vector<int> glyphs;
    };
    const Case cases[] = {
        {"a}", {204}},
        {"A}o}", {216, 206}},
        {"x}", {'x'}},
        {"a", {'a'}},
        {"}a", {'}', 'a'}},
        {"ab}", {'a', 'b'}},
        // Set 2 has no byte table of its own.
        {"{", {'{'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        StickCharSets sets{2, 0, 21};
        EXPECT_EQ(DrawnCodes(c.text, sets), c.glyphs);
        // Measuring must count the same glyphs as drawing.
        EXPECT_EQ(MeasureStickText(Bytes(c.text), Len(c.text), 2).glyphs, static_cast<int>(c.glyphs.size()));
    }
}

TEST(StickDrawing, ProportionalGlyphsScaleWithTheCharacterSize)
{
    StickLabelState s = Proportional60x120();
    Recorder r;
    const std::string i = "I";
    EXPECT_EQ(DrawStickGlyphs(s, 100, 200, Bytes(i), 1, r), 1);
    ASSERT_EQ(r.lines.size(), 1u);
    ASSERT_EQ(r.lines[0].size(), 2u);
    EXPECT_DOUBLE_EQ(r.lines[0][0].x, 100);
    EXPECT_DOUBLE_EQ(r.lines[0][0].y, 200);
    EXPECT_DOUBLE_EQ(r.lines[0][1].x, 100);
    EXPECT_DOUBLE_EQ(r.lines[0][1].y, 320);

    double lx = 0, ly = 0;
    Recorder a;
    DrawStickLabel(s, lx, ly, Bytes("A"), 1, 0, 0, a);
    // The width of A is 44 units, and 44 * 2.4 = 105.6.
    EXPECT_NEAR(lx, 105.6, 1e-9);
    EXPECT_DOUBLE_EQ(ly, 0);
}

TEST(StickDrawing, StrokesJoinIntoOnePolylinePerConnectedRun)
{
    StickLabelState s = Proportional60x120();
    Recorder r;
    DrawStickGlyphs(s, 0, 0, Bytes("H."), 2, r);
    // H: right stem, bar, and the two halves of the left stem as one line; the full stop is
    // one closed outline.
    ASSERT_EQ(r.lines.size(), 4u);
    EXPECT_EQ(r.lines[2].size(), 3u);
    ASSERT_EQ(r.lines[3].size(), 5u);
    EXPECT_DOUBLE_EQ(r.lines[3].front().x, r.lines[3].back().x);
    EXPECT_DOUBLE_EQ(r.lines[3].front().y, r.lines[3].back().y);
}

TEST(StickDrawing, GlyphStartingWhereThePreviousEndedKeepsItsFirstStroke)
{
    // With zero width every glyph lands on the same spot: the second full stop begins at the
    // very point where the first one closed.
    StickLabelState s = Proportional60x120();
    // The horizontal strokes of the outline collapse to repeated points at this width, yet all
    // five points must be kept. Joining across the glyph boundary would give one polyline of nine
    // points instead of two of five.
    s.width = 0;
    Recorder r;
    DrawStickGlyphs(s, 0, 0, Bytes(".."), 2, r);
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0].size(), 5u);
    EXPECT_EQ(r.lines[1].size(), 5u);
}

TEST(StickDrawing, FixedSpacingCentresEachGlyphInItsCell)
{
    StickLabelState s = Proportional60x120();
    s.proportional = false;
    // About 89.55 plot units, the same for each glyph whatever its own width.
    const double cell = 60 * 1.492537313;

    double lx = 0, ly = 0;
    Recorder r;
    const std::string text = "IW.M";
    EXPECT_EQ(DrawStickLabel(s, lx, ly, Bytes(text), Len(text), 0, 0, r), 4);
    EXPECT_NEAR(lx, 4 * cell, 1e-9);
    EXPECT_NEAR(cell, 89.55, 0.01);

    // Every glyph stays inside its own cell, narrow ones with room on both sides.
    double minX[4], maxX[4];
    std::fill(minX, minX + 4, 1e9);
    std::fill(maxX, maxX + 4, -1e9);
    for (const auto& line : r.lines)
        for (const Pt& p : line) {
            // The clamp keeps points on or beyond the outer edges of the string within the
            // four-element arrays.
            const int k = std::clamp(static_cast<int>(p.x / cell), 0, 3);
            minX[k] = std::min(minX[k], p.x);
            maxX[k] = std::max(maxX[k], p.x);
        }
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(text[k]);
        EXPECT_GE(minX[k], k * cell - 1e-9);
        EXPECT_LE(maxX[k], (k + 1) * cell + 1e-9);
    }
    // The narrow "I" does not sit on its cell's left edge.
    EXPECT_GT(minX[0], 0.0);

    // Three glyphs advance the label point by three cells.
    double x3 = 0, y3 = 0;
    Recorder r3;
    DrawStickLabel(s, x3, y3, Bytes("III"), 3, 0, 0, r3);
    EXPECT_NEAR(x3, 268.66, 0.01);

    // Glyphs without width give no scale to divide by; they still advance by whole cells.
    double x0 = 0, y0 = 0;
    Recorder z;
    // Codes 1 and 2 have zero width and no strokes. Even with origin 1, 1 the label point must end
    // two full cells on, at about 179.1.
    const std::string empty{'\x01', '\x02'};
    EXPECT_EQ(DrawStickLabel(s, x0, y0, Bytes(empty), 2, 1, 1, z), 2);
    EXPECT_NEAR(x0, 2 * cell, 1e-9);
    EXPECT_TRUE(z.lines.empty());
}

TEST(StickDrawing, DirectionAndSlantTurnAndLeanTheGlyphs)
{
    StickLabelState s = Proportional60x120();
    s.dirX = 0;
    s.dirY = 1;
    Recorder up;
    DrawStickGlyphs(s, 10, 20, Bytes("I"), 1, up);
    ASSERT_EQ(up.lines.size(), 1u);
    EXPECT_NEAR(up.lines[0][1].x, 10 - 120, 1e-9);
    EXPECT_NEAR(up.lines[0][1].y, 20, 1e-9);

    StickLabelState l = Proportional60x120();
    l.slant = 0.5;
    Recorder lean;
    DrawStickGlyphs(l, 0, 0, Bytes("I"), 1, lean);
    EXPECT_NEAR(lean.lines[0][1].x, 0.5 * 120, 1e-9);
    EXPECT_NEAR(lean.lines[0][1].y, 120, 1e-9);
}

TEST(StickDrawing, LabelOriginPlacesTheStringAroundTheLabelPoint)
{
    struct Case {
        int ho, vo;
        double fx, fy; // offset as fractions of the string length and of the height
    };
    const Case cases[] = {
        {0, 0, 0, 0}, {1, 1, -0.5, -0.5}, {2, 2, -1, -1}, {1, 0, -0.5, 0}, {0, 2, 0, -1},
    };
    const std::string text = "HA";
    const double len = (40 + 44) * 2 * 60 / 50.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ho * 10 + c.vo);
        // Labels run upward: the along-text offset goes to +y, the height offset to -x.
        StickLabelState s = Proportional60x120();
        s.dirX = 0;
        s.dirY = 1;
        double lx = 1000, ly = 1000;
        Recorder r;
        DrawStickLabel(s, lx, ly, Bytes(text), Len(text), c.ho, c.vo, r);
        ASSERT_FALSE(r.lines.empty());
        // The first stroke of H starts at its right stem's top: (28, 52) in font units.
        const double ax = c.fx * len + 28 * 2 * 60 / 50.0, ay = c.fy * 120 + 40 * 3.0;
        EXPECT_NEAR(r.lines[0][0].x, 1000 - ay, 1e-9);
        EXPECT_NEAR(r.lines[0][0].y, 1000 + ax, 1e-9);
        // Behind the last character.
        EXPECT_NEAR(lx, 1000 - c.fy * 120, 1e-9);
        // The advance counts from the shifted start, not from the old label point: origin 1, 1
        // ends at 1000 - 100.8 + 201.6 = 1100.8.
        EXPECT_NEAR(ly, 1000 + c.fx * len + len, 1e-9);
    }

    // An empty string must leave the label point alone, even with an origin that would shift a
    // longer one.
    StickLabelState s = Proportional60x120();
    double lx = 5, ly = 7;
    Recorder r;
    EXPECT_EQ(DrawStickLabel(s, lx, ly, Bytes("A"), 0, 1, 1, r), 0);
    EXPECT_EQ(lx, 5);
    EXPECT_EQ(ly, 7);
    EXPECT_TRUE(r.lines.empty());
}

TEST(StickDrawing, AdvanceVectorsFollowThePath)
{
    struct Case {
        int path;
        bool proportional;
        StickVector ch, line;
    };
    // w 60, h 120, character factor 1.5, line factor 2, direction (1, 0).
    const double e = 120 / 0.67 * 1.33;
    const double fixedCell = 60 * 1.492537313;
    const Case cases[] = {
        {0, true, {180, 0}, {0, 2 * e}},
        {0, false, {1.5 * fixedCell, 0}, {0, 2 * e}},
        {1, true, {0, -1.33 * 120 * 1.5}, {-180, 0}},
        {2, true, {-180, 0}, {0, -1.5 * e}},
        {3, true, {0, 1.33 * 120 * 1.5}, {180, 0}},
        {7, true, {180, 0}, {180, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        StickLabelState s = Proportional60x120();
        s.path = c.path;
        s.proportional = c.proportional;
        s.charFactor = 1.5;
        s.lineFactor = 2;
        const StickVector ch = CharAdvanceVector(s), line = LineAdvanceVector(s);
        EXPECT_NEAR(ch.x, c.ch.x, 1e-9);
        EXPECT_NEAR(ch.y, c.ch.y, 1e-9);
        EXPECT_NEAR(line.x, c.line.x, 1e-9);
        EXPECT_NEAR(line.y, c.line.y, 1e-9);
    }
}

TEST(StickDrawing, SpacingAndStrokeWidthFromTheFontDefinition)
{
    // Spacing 1 is required. The second argument then turns proportional spacing off unless the
    // third is set too; the third alone cannot turn it on.
    EXPECT_TRUE(StickProportional(1, false, false));
    EXPECT_FALSE(StickProportional(1, true, false));
    EXPECT_TRUE(StickProportional(1, true, true));
    EXPECT_FALSE(StickProportional(0, false, true));

    EXPECT_EQ(StickStrokeWidth(60, 120, 9999), 0);
    // The result is cut off, not rounded: 9.9 gives 9, and 9.9 * 1.13 = 11.187 gives 11.
    EXPECT_EQ(StickStrokeWidth(60, 120, 0), 9);     // 0.11 * min(120, 90)
    EXPECT_EQ(StickStrokeWidth(60, 120, 1), 11);    // ... * 1.13
    EXPECT_EQ(StickStrokeWidth(-60, 120, 0), 9);    // the magnitude
    EXPECT_GE(StickStrokeWidth(60, 120, 30000), 0); // huge weights stay in range
}

TEST(StickUserChar, NumbersDrawOnTheCharacterGrid)
{
    struct Plot {
        bool down;
        double x, y;
    };
    // Supplies the numbers one at a time; returning false tells RunUserChar that the input has
    // ended. Plots are appended to the caller's vector along with the pen state.
    const auto run = [](std::vector<double> numbers, std::vector<Plot>& plots) {
        std::size_t next = 0;
        return RunUserChar(
            100, 100, 60, 120,
            [&](double& v) {
                if (next >= numbers.size())
                    return false;
                v = numbers[next++];
                return true;
            },
            [&](bool down, double x, double y) {
                plots.push_back({down, x, y});
            });
    };

    std::vector<Plot> plots;
    // 99 lowers the pen and -99 raises it, and the state holds over the steps between them. The
    // other numbers are dx, dy pairs, with 60 / 4 = 15 units per step across and 20 per step up:
    // 4, 0 moves to x = 160 and 0, 8 to y = 260.
    const StickVector end = run({99, 4, 0, 0, 8, -99, 0, -8}, plots);
    ASSERT_EQ(plots.size(), 3u);
    // A horizontal line of one character width, then a vertical one of 8 * 2/3 * h / 4.
    EXPECT_TRUE(plots[0].down);
    EXPECT_DOUBLE_EQ(plots[0].x, 160);
    EXPECT_DOUBLE_EQ(plots[0].y, 100);
    EXPECT_TRUE(plots[1].down);
    EXPECT_DOUBLE_EQ(plots[1].x, 160);
    EXPECT_DOUBLE_EQ(plots[1].y, 260);
    EXPECT_FALSE(plots[2].down);
    EXPECT_DOUBLE_EQ(plots[2].y, 100);
    EXPECT_DOUBLE_EQ(end.x, 190);
    EXPECT_DOUBLE_EQ(end.y, 100);

    // A dx without its dy ends the character; values near the pen codes are ordinary steps.
    std::vector<Plot> cut;
    // The pen starts up, so this move is not drawn. 98.5 counts as a dx, giving x = 100 + 1477.5,
    // and the lone 4 at the end plots nothing.
    run({98.5, 0, 4}, cut);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_FALSE(cut[0].down);
    EXPECT_DOUBLE_EQ(cut[0].x, 100 + 98.5 * 15);
}
