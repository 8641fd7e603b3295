// The built-in stick font of the HPGL reader: the font record (compiled-in constant data), the
// character-set tables that map input bytes to its glyphs, and the drawing core that measures,
// places and strokes label text, symbol marks and user-defined characters.
//
// The core knows nothing of the reader: it works on a copy of the label state and hands glyph
// strokes to a sink as polylines, in the units of the base point and the character size it is
// given (the reader's user units; the reader turns them into plotter units when it flushes).
// Pen width and line type for text, the window clip and merge control stay with the reader.
#pragma once

#include "platform/Types.h"

#include <cstddef>
#include <cstdint>

namespace hpgl {

// ---- the font record ---------------------------------------------------------------------

constexpr int kStickStrokeWords = 2095;
constexpr int kStickNominalWidth = 50;
constexpr int kStickBaseline = 12;
constexpr int kStickCellHeight = 40;
// Fixed spacing: one character cell is the character width / 0.67.
constexpr double kStickFixedCell = 1.492537313;

struct StickGlyph {
    BYTE width; // advance width, font units
    BYTE pad[3];
    std::uint32_t firstStroke;
    std::int32_t strokeCount;
};
static_assert(sizeof(StickGlyph) == 12);
static_assert(offsetof(StickGlyph, firstStroke) == 4 && offsetof(StickGlyph, strokeCount) == 8);

struct StickFontRecord {
    char name[32];
    BYTE nominalWidth;
    BYTE baseline;
    BYTE cellHeight;
    BYTE pad;
    StickGlyph glyphs[256];
    // One straight segment each: x1 in bits 31-24, y1 in 23-16, x2 in 15-8, y2 in 7-0, font
    // units from the glyph's left edge and the bottom of the cell (baseline at y 12).
    std::uint32_t strokes[kStickStrokeWords];
};
static_assert(sizeof(StickFontRecord) == 36 + 256 * 12 + kStickStrokeWords * 4);
static_assert(offsetof(StickFontRecord, glyphs) == 36);

extern const StickFontRecord kStickFont;

struct StickStroke {
    int x1, y1, x2, y2;
};

constexpr StickStroke DecodeStickStroke(std::uint32_t word)
{
    return {static_cast<int>(word >> 24), static_cast<int>((word >> 16) & 0xFF),
            static_cast<int>((word >> 8) & 0xFF), static_cast<int>(word & 0xFF)};
}

// ---- character sets ----------------------------------------------------------------------

struct CharSetMapping {
    int set;
    BYTE from;
    BYTE to;
};

// National variants of the 7-bit sets and the 8-bit PC sets put their special characters on
// bytes that the font keeps in its upper half. Every set and byte not listed maps to itself.
inline constexpr CharSetMapping kCharSetMappings[] = {
    {33, 123, 204},  {33, 124, 206},  {33, 125, 207},  {33, 126, 222},  {39, 91, 216},   {39, 142, 216},
    {39, 123, 204},  {39, 132, 204},  {39, 125, 207},  {39, 129, 207},  {39, 126, 222},  {39, 225, 222},
    {39, 148, 206},  {39, 153, 218},  {39, 154, 219},  {39, 248, 242},  {5, 76, 204},    {5, 78, 206},
    {5, 79, 207},    {5, 86, 243},    {5, 94, 222},    {341, 129, 207}, {341, 132, 204}, {341, 142, 216},
    {341, 148, 206}, {341, 153, 218}, {341, 154, 219}, {341, 225, 222}, {341, 248, 242}, {563, 124, 242},
    {36, 92, 210},   {36, 216, 210},  {36, 123, 215},  {36, 230, 215},  {36, 124, 214},  {36, 248, 214},
    {36, 125, 212},  {36, 229, 212},  {531, 123, 197}, {531, 125, 201}, {531, 126, 193},
};

// Set 2 builds accented letters from a letter followed by '}'.
constexpr int kCompositeCharSet = 2;
constexpr BYTE kCompositeMark = '}';
struct CompositeGlyph {
    BYTE letter;
    BYTE glyph;
};
inline constexpr CompositeGlyph kCompositeGlyphs[] = {
    {'A', 216}, {'E', 217}, {'O', 218}, {'a', 204}, {'e', 205}, {'o', 206},
};

constexpr BYTE kShiftOut = 14;
constexpr BYTE kShiftIn = 15;

// The glyph code of a byte in the given character set.
constexpr BYTE MapCharacter(int set, BYTE b)
{
    for (const CharSetMapping& m : kCharSetMappings)
        if (m.set == set && m.from == b)
            return m.to;
    return b;
}

constexpr BYTE CompositeGlyphOf(BYTE letter)
{
    for (const CompositeGlyph& c : kCompositeGlyphs)
        if (c.letter == letter)
            return c.glyph;
    return letter;
}

// The character sets in force while a string is decoded.
struct StickCharSets {
    int current = 0;
    int alternate = 0;
    int standard = 21; // the standard font definition's set, back in force after shift in
};

// Calls glyph(code) for each glyph of the string and returns their number. Shift out maps the
// next byte by the alternate set (one glyph for the two bytes, three with a shift in right after
// it); in set 2 a letter and '}' make one accented glyph.
//
// Measuring maps everything with the current set as it stands. Drawing switches the current set
// as the plotter does: to the alternate set at shift out, to the standard set at shift in, and a
// shift out left open holds until the end of the string, after which the standard set is in
// force. `sets.current` is updated in place only when drawing.
template <class GlyphFn>
int ForEachStickGlyph(const BYTE* bytes, int n, StickCharSets& sets, bool drawing, GlyphFn&& glyph)
{
    int count = 0;
    bool shifted = false;
    int current = sets.current;
    for (int i = 0; i < n;) {
        const BYTE b = bytes[i];
        if (b == kShiftOut) {
            // A shift out with nothing after it has nothing to select.
            if (i + 1 >= n)
                break;
            if (drawing) {
                current = sets.alternate;
                shifted = true;
            }
            const BYTE code = MapCharacter(current, bytes[i + 1]);
            i += 2;
            if (i < n && bytes[i] == kShiftIn) {
                ++i;
                if (drawing)
                    current = sets.standard;
            }
            glyph(code);
        } else if (current == kCompositeCharSet) {
            if (i + 1 < n && bytes[i + 1] == kCompositeMark) {
                glyph(CompositeGlyphOf(b));
                i += 2;
            } else {
                glyph(b);
                ++i;
            }
        } else {
            glyph(MapCharacter(current, b));
            ++i;
        }
        ++count;
    }
    if (drawing)
        sets.current = shifted ? sets.standard : current;
    return count;
}

// ---- label state and geometry ------------------------------------------------------------

// The part of the reader's label state that text drawing reads.
struct StickLabelState {
    double width = 60;         // character width w
    double height = 120;       // character height h
    double slant = 0;          // tangent of the slant angle
    double dirX = 1, dirY = 0; // label direction, a unit vector
    int path = 0;              // label path: 0 right, 1 down, 2 left, 3 up (relative to the direction)
    double charFactor = 1;     // extra character spacing factor
    double lineFactor = 1;     // extra line spacing factor
    bool proportional = true;  // effective spacing 1; false is fixed spacing
    StickCharSets sets;
};

// Fixed spacing is in force while the loader asks for it and no font has been selected yet.
constexpr bool StickProportional(int standardSpacing, bool fixedSpaceDefault, bool fontSelected)
{
    const int spacing = fixedSpaceDefault && !fontSelected ? 0 : standardSpacing;
    return spacing == 1;
}

// Pen width for text strokes: 0 (the pen's own width) for stroke weight 9999, else grows with
// the character size and by 13 % per weight step.
int StickStrokeWidth(double width, double height, int weight);

struct StickMetrics {
    int width = 0; // sum of the advance widths, font units
    int height = kStickCellHeight;
    int glyphs = 0;
};

StickMetrics MeasureStickText(const BYTE* bytes, int n, int charSet);

struct StickVector {
    double x = 0, y = 0;
};

// The step of one character and of one line for the current size, path and spacing.
StickVector CharAdvanceVector(const StickLabelState& s);
StickVector LineAdvanceVector(const StickLabelState& s);

// Receives glyph strokes: consecutive strokes that join form one polyline; every glyph ends with
// a flush.
class StickStrokeSink {
public:
    virtual ~StickStrokeSink() = default;
    virtual void AppendPoint(double x, double y) = 0;
    virtual void Flush() = 0;
};

// Draws the glyphs of the string with their base point at (bx, by) along the label direction
// and returns how many were drawn. May change s.sets.current (shift out, see ForEachStickGlyph).
int DrawStickGlyphs(StickLabelState& s, double bx, double by, const BYTE* bytes, int n,
                    StickStrokeSink& sink);

// Places one line of text by the label origin (horizontal and vertical 0 left/bottom, 1 centre,
// 2 right/top) around the label point, draws it and moves the label point behind its last
// character. A string of length 0 or less leaves the label point as it is.
int DrawStickLabel(StickLabelState& s, double& labelX, double& labelY, const BYTE* bytes, int n, int originH,
                   int originV, StickStrokeSink& sink);

// ---- user-defined characters ---------------------------------------------------------------

// The pen of a user-defined character: one grid unit across is a quarter of the character
// width, one unit up a quarter of two thirds of the character height. The grid follows neither
// the label direction nor the slant.
struct UserCharPen {
    double x = 0, y = 0;
    double width = 0, height = 0;
    bool down = false;

    // A value of 99 or more lowers the pen, -99 or less raises it; true when v was one of them.
    bool TakePenControl(double v);
    // Moves by one grid step.
    void Step(double dx, double dy);
};

// Runs the numbers of a user-defined character: read(double&) yields the next number or false at
// the end; plot(down, x, y) draws (down) or moves to the new point. Returns the point where the
// pen goes afterwards: one and a half character widths right of the start.
template <class ReadFn, class PlotFn>
StickVector RunUserChar(double startX, double startY, double width, double height, ReadFn&& read,
                        PlotFn&& plot)
{
    UserCharPen pen{startX, startY, width, height, false};
    double v = 0, dy = 0;
    while (read(v)) {
        if (pen.TakePenControl(v))
            continue;
        if (!read(dy))
            break;
        pen.Step(v, dy);
        plot(pen.down, pen.x, pen.y);
    }
    return {startX + 1.5 * width, startY};
}

} // namespace hpgl
