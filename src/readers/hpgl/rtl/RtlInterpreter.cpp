/*
 * Reads the HP-RTL part of a plot byte by byte and turns it into pictures, glyphs and fill
 * patterns that it hands to the reader. The main loop recognises an escape prefix, RunGroup parses
 * the numbers and terminators behind it, and Apply passes each pair to the handler of its group.
 * The first raster transfer creates the raster from the settings seen so far, later ones add
 * planes or rows, and EndRasterImage places the result on the page. Cursor, resolution and
 * compression method live in the reader, while palette, fonts and raster settings live in the
 * interpreter object, which outlasts a single RTL section. InterpretRtl must run first, because it
 * sets the reader pointer that the other methods use.
 */
#include "readers/hpgl/rtl/RtlInterpreter.h"

#include "readers/hpgl/HPGLRead.h"
#include "readers/hpgl/HpglHelpers.h"
#include "readers/hpgl/rtl/rtlG4Decoder.h"
#include "platform/ByteReader.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

using hpgl::rtl::Palette;
using hpgl::rtl::Quad;

namespace {

constexpr BYTE kEsc = 0x1B;
constexpr BYTE kFormFeed = 0x0C;

constexpr bool IsDigit(BYTE c)
{
    return c >= '0' && c <= '9';
}
// Folds ASCII letters only. Handlers compare the folded terminator, but Apply also looks at the
// original case where a capital letter closes the group.
constexpr BYTE Upper(BYTE c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<BYTE>(c - 32) : c;
}

// Merge values under which nothing of the source reaches the page (destination kept, or
// destination inverted), so rasters and glyphs are not emitted at all.
bool DrawsNothing(int rop)
{
    return rop == 170 || rop == 51;
}

// Takes red, green, blue, while Quad stores blue first. The arguments are cut to their low eight
// bits.
constexpr Quad Rgb(int r, int g, int b)
{
    return {static_cast<BYTE>(b), static_cast<BYTE>(g), static_cast<BYTE>(r), 0};
}

// Index = red + 2 green + 4 blue.
constexpr Quad kDefaultColours[8] = {Rgb(0, 0, 0),   Rgb(255, 0, 0),   Rgb(0, 255, 0),   Rgb(255, 255, 0),
                                     Rgb(0, 0, 255), Rgb(255, 0, 255), Rgb(0, 255, 255), Rgb(255, 255, 255)};
// Bit 0 of the index is cyan, bit 1 magenta and bit 2 yellow, and each takes away red, green or
// blue in turn. Index 3 is cyan plus magenta and so gives blue; index 7 gives black.
constexpr Quad kSimpleCmy[8] = {Rgb(255, 255, 255), Rgb(0, 255, 255), Rgb(255, 0, 255), Rgb(0, 0, 255),
                                Rgb(255, 255, 0),   Rgb(0, 255, 0),   Rgb(255, 0, 0),   Rgb(0, 0, 0)};
// As the table above, with black as bit 0 and the three inks moved up to bits 1 to 3. The black
// bit shows only on its own: index 1 is black, but index 3, black with cyan, is plain cyan.
constexpr Quad kSimpleKcmy[16] = {Rgb(255, 255, 255), Rgb(0, 0, 0),     Rgb(0, 255, 255), Rgb(0, 255, 255),
                                  Rgb(255, 0, 255),   Rgb(255, 0, 255), Rgb(0, 0, 255),   Rgb(0, 0, 255),
                                  Rgb(255, 255, 0),   Rgb(255, 255, 0), Rgb(0, 255, 0),   Rgb(0, 255, 0),
                                  Rgb(255, 0, 0),     Rgb(255, 0, 0),   Rgb(0, 0, 0),     Rgb(0, 0, 0)};

int Trunc(double v)
{
    return hpgl::TruncCoord(v);
}

// The sum is formed as a double, so that an int near its limit plus a large step cannot overflow
// before the clamp to the coordinate limit.
int AddClamped(int a, std::int64_t b)
{
    return hpgl::ClampToInt(-hpgl::kCoordLimit, a + static_cast<double>(b), hpgl::kCoordLimit);
}

// The interpreter state lives in the reader, so that it lasts as long as the reader does; Install
// makes it fresh.
CRtlInterpreter& Attached(HPGLRead& reader, bool fresh)
{
    // State is also made on first use, so the interpreter and StateOf work on a reader for which
    // Install was not called.
    if (fresh || !reader.m_pRtlState)
        reader.m_pRtlState = std::make_shared<CRtlInterpreter>();
    // The cast holds only as long as nothing else stores an object of another type in m_pRtlState.
    return *static_cast<CRtlInterpreter*>(reader.m_pRtlState.get());
}

} // namespace

namespace hpgl::rtl {

// Replaces the state of an earlier run together with its palette, soft fonts and saved strip rows.
// A reference taken from StateOf before this call must not be used after it.
void Install(HPGLRead& reader)
{
    Attached(reader, true);
    reader.SetRtlEntry(&InterpretRtl);
}

// The entry the reader calls for an RTL section. It takes the existing state, so fonts and palette
// defined in one section still hold in the next.
void InterpretRtl(HPGLRead& reader, bool cursorFromPen)
{
    Attached(reader, false).InterpretRtl(reader, cursorFromPen);
}

// The reference points into an object the reader holds; it is good until the next Install or the
// end of the reader.
CRtlInterpreter& StateOf(HPGLRead& reader)
{
    return Attached(reader, false);
}

} // namespace hpgl::rtl

// Starts with white paper at index 0 and black at index 1. paletteDefined is not set here, so pens
// or configured image data may still replace these entries.
CRtlInterpreter::CRtlInterpreter()
{
    palette[0] = Rgb(255, 255, 255);
    palette[1] = Rgb(0, 0, 0);
}

// ---- input ----------------------------------------------------------------------------------

BYTE CRtlInterpreter::Get()
{
    return m_reader->GetByte(false);
}

// Reads a number and returns the byte that ended it, which is then already consumed: "300R" gives
// 300 and 'R'. Without digits the value is 0, and large numbers stop at INT_MAX instead of
// wrapping. A minus counts wherever it stands among the digits; a plus ends the number.
BYTE CRtlInterpreter::ParseEscNumber(int& value)
{
    std::int64_t v = 0;
    bool negative = false;
    BYTE c;
    for (;;) {
        c = Get();
        if (IsDigit(c))
            v = std::min<std::int64_t>(v * 10 + (c - '0'), INT_MAX);
        else if (c == '-')
            negative = true;
        else
            break;
    }
    value = static_cast<int>(negative ? -v : v);
    return c;
}

// As ParseEscNumber, but any sign also marks the value as relative: "50" is a position, "+50" and
// "-50" are steps. An absolute position can therefore not be negative.
BYTE CRtlInterpreter::ParseEscSignedNumber(int& value, bool& relative)
{
    relative = false;
    std::int64_t v = 0;
    bool negative = false;
    BYTE c;
    for (;;) {
        c = Get();
        if (IsDigit(c)) {
            v = std::min<std::int64_t>(v * 10 + (c - '0'), INT_MAX);
        } else if (c == '-') {
            negative = true;
            relative = true;
        } else if (c == '+') {
            relative = true;
        } else {
            break;
        }
    }
    value = static_cast<int>(negative ? -v : v);
    return c;
}

// Data blocks are read raw. The buffer grows with the bytes that really arrive, so a length
// announced beyond the end of the file costs no more than the file holds.
void CRtlInterpreter::ReadBlock(int length, std::vector<BYTE>& out)
{
    out.clear();
    if (length <= 0)
        return;
    try {
        out.reserve(static_cast<std::size_t>(std::min(length, 1 << 20)));
        for (int i = 0; i < length; ++i) {
            const BYTE c = m_reader->GetByte(true);
            // The stop is tested after the read, because the byte returned at the end of the data
            // is not part of the block and must not be stored.
            if (m_reader->AtStop()) {
                if (!m_reader->IsAborted())
                    m_reader->ReadFailed(qx::model::ReadFailure::Truncated, "raster data end inside a block");
                break;
            }
            out.push_back(c);
        }
    } catch (const std::bad_alloc&) {
        // The rest of the block is passed over; the stream stays in step.
        m_reader->ReadFailed(qx::model::ReadFailure::OutOfMemory, "no memory for a raster block");
        const int got = static_cast<int>(out.size());
        std::vector<BYTE>().swap(out);
        SkipBlock(length - got);
    }
}

// A length of zero or less reads nothing and reports nothing; ConfigureImageData relies on that
// when its block is shorter than five bytes.
void CRtlInterpreter::SkipBlock(int length)
{
    for (int i = 0; i < length && !m_reader->AtStop(); ++i)
        m_reader->GetByte(true);
    if (length > 0 && m_reader->AtStop() && !m_reader->IsAborted())
        m_reader->ReadFailed(qx::model::ReadFailure::Truncated, "raster data end inside a block");
}

// Plotter units per raster dot, with 1016 units to the inch: at 300 dpi a dot is about 3.39 units.
// Needs a positive resolution, which InterpretRtl and ApplyResolution see to.
double CRtlInterpreter::K() const
{
    return 1016.0 / m_reader->m_nResolution;
}

// ---- the main loop --------------------------------------------------------------------------

void CRtlInterpreter::InterpretRtl(HPGLRead& reader, bool cursorFromPen)
{
    m_reader = &reader;
    // Must come before CursorFromPen, which divides by K() and so depends on a usable resolution.
    if (reader.m_nResolution <= 0)
        reader.m_nResolution = 300;
    if (cursorFromPen)
        CursorFromPen();
    // The pens supply the palette only while no escape sequence has defined an entry. A COLORREF
    // has red in its lowest byte, then green, then blue.
    if (!paletteDefined && reader.m_bPensDefinePalette) {
        for (int i = 0; i < 256; ++i) {
            const COLORREF c = reader.m_pens[static_cast<std::size_t>(i)].color;
            palette[i] = Rgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        }
    }
    // Settled once for the section: ApplyCursor and EndRasterImage have to agree on it, since the
    // first stores the coordinates in exchanged places and the second turns the picture to match.
    turned = reader.m_bPortrait && reader.m_nRotation == 0;
    logicalOperation = reader.m_nMergeControl;
    // In a sniffing pass, or when raster images are not wanted, no raster is created. The data
    // blocks are still consumed, so that the escapes behind them are found.
    rasterEnabled = !reader.m_bSniffing && reader.WantRasterImages() != 0;
    // The state outlives the call, so whatever an earlier section left of an unfinished transfer
    // is dropped here.
    m_hasTransfer = false;
    std::vector<BYTE>().swap(transferBuffer);
    raster.reset();
    rowIndex = 0;
    m_leave = false;

    while (!m_leave && !reader.AtStop()) {
        const BYTE c = Get();
        // The end shows only after a read has been tried; the byte got then must not be taken as
        // input.
        if (reader.AtStop())
            break;
        if (c == kEsc) {
            const BYTE f = Get();
            if (f == 'E')
                Reset();
            switch (f) {
            case '%':
                ModeSwitch();
                break;
            case '&':
                switch (Get()) {
                case 'a':
                case 'u':
                    RunGroup(Group::Ignored);
                    break;
                case 'l':
                    RunGroup(Group::Orientation);
                    break;
                case 'p':
                    RunGroup(Group::TransparentPrint);
                    break;
                default:
                    break;
                }
                break;
            case '(': {
                const BYTE g = Get();
                // The digit already belongs to the font number, so it goes back for RunGroup to
                // parse the whole number.
                if (IsDigit(g)) {
                    reader.UngetByte();
                    RunGroup(Group::FontSelect);
                } else if (g == 's') {
                    RunGroup(Group::CharDownload);
                }
                break;
            }
            case ')':
                if (Get() == 's')
                    RunGroup(Group::FontHeader);
                break;
            case '*':
                switch (Get()) {
                case 'b':
                    RunGroup(Group::RasterTransfer);
                    break;
                case 'c':
                    RunGroup(Group::FontPattern);
                    break;
                case 'l':
                    RunGroup(Group::LogicalOperation);
                    break;
                case 'o':
                    RunGroup(Group::DriverConfig);
                    break;
                case 'p':
                    RunGroup(Group::Cursor);
                    break;
                // B leaves the interpreter and C is passed over. Any other byte is the start of a
                // parameter and is put back, so that "-3U" keeps its minus.
                case 'r': {
                    const BYTE g = Get();
                    if (g == 'B') {
                        m_leave = true;
                    } else if (g != 'C') {
                        reader.UngetByte();
                        RunGroup(Group::RasterControl);
                    }
                    break;
                }
                case 't':
                    RunGroup(Group::Resolution);
                    break;
                case 'v':
                    RunGroup(Group::Colour);
                    break;
                default:
                    break;
                }
                break;
            default:
                break;
            }
        } else if (c == kFormFeed) {
            // The open raster is placed before the page advances; the other way round it would
            // land on the next page.
            EndRasterImage();
            // Bytes outside escapes that are not form feeds are text: they print in the selected
            // soft font, or are dropped when none is selected.
            reader.AdvancePage();
        } else if (currentFont >= 0 && currentFont < static_cast<int>(fonts.size())) {
            PrintSoftFontChar(*fonts[static_cast<std::size_t>(currentFont)], c);
        }
    }

    std::vector<BYTE>().swap(transferBuffer);
    m_hasTransfer = false;
    EndRasterImage();
    // Pictures use logicalOperation directly, so the reader learns of a changed merge value only
    // on leaving. Its ROP2 is set along with it, to keep the two in step for what is drawn next.
    if (logicalOperation != reader.m_nMergeControl) {
        reader.m_nMergeControl = logicalOperation;
        reader.SetRop2(hpgl::MapMergeOpcodeToRop2(logicalOperation));
    }
}

// Puts resolution, sizes, compression method, depth, cursor, scale mode and palette stack back to
// their starting values. The palette itself, soft fonts, orientation flags and the merge value are
// left as they are.
void CRtlInterpreter::Reset()
{
    // A raster still open ends here, placed and sized with the resolution it was sent at, on the
    // page it belongs to: drivers end their jobs with ESC E and no explicit raster end.
    if (raster) {
        EndRasterImage();
        std::vector<BYTE>().swap(transferBuffer);
        m_hasTransfer = false;
        rowIndex = 0;
    }
    m_reader->AdvancePage();
    m_reader->m_nResolution = 300;
    destWidth = destHeight = 0;
    sourceWidth = sourceHeight = 0;
    m_reader->m_nCompressionMethod = 0;
    bitsPerIndex = 1;
    m_reader->m_nCursorX = m_reader->m_nCursorY = 0;
    scaleMode = false;
    paletteStack.clear();
}

// Handles what follows ESC %: a B with or without a number leaves RTL, and so does the sequence
// -12345X. Any other form is passed over and interpretation goes on.
void CRtlInterpreter::ModeSwitch()
{
    BYTE d = Get();
    if (d == 'B') {
        m_leave = true;
        return;
    }
    if (!IsDigit(d) && d != '-')
        return;
    // The minus is dropped, so -1B is treated like 1B below, and the number of -12345X is later
    // parsed as positive.
    if (d == '-')
        d = Get();
    const BYTE t = Get();
    if (t == 'B') {
        // With the digit 1 the pen takes over the place of the raster cursor; with another digit
        // it stays where it was.
        if (d == '1')
            PenFromCursor();
        m_leave = true;
    } else if (t == '2') {
        // The digit and the 2 both go back, so the reader has to take back two bytes in a row. The
        // full number is then parsed from its first digit: for -12345X that gives 12345 and the
        // terminator X.
        m_reader->UngetByte();
        m_reader->UngetByte();
        int value = 0;
        const BYTE term = ParseEscNumber(value);
        if (value == 12345 && Upper(term) == 'X')
            m_leave = true;
    }
}

// Works through one prefix with several parameters, as in ESC * b 2m10W: value 2 with m, then
// value 10 with W and its ten data bytes. Whether another parameter follows is decided by looking
// at the next byte, not by the case of the terminator.
void CRtlInterpreter::RunGroup(Group group)
{
    const bool isSigned = group == Group::Cursor || group == Group::DriverConfig;
    for (;;) {
        int value = 0;
        bool relative = false;
        const BYTE t = isSigned ? ParseEscSignedNumber(value, relative) : ParseEscNumber(value);
        if (m_reader->AtStop())
            return;
        // A character download takes a single parameter. For the other groups Apply says when the
        // group is closed, so that digits behind it stay in the stream as text.
        if (Apply(group, t, value, relative) || group == Group::CharDownload || m_leave)
            return;
        const bool raw = group == Group::DriverConfig;
        const BYTE next = m_reader->GetByte(raw);
        m_reader->UngetByte();
        // A minus may open a further parameter in the raster control group, where the simple
        // palettes have negative numbers, and in the signed groups, which also accept a plus.
        const bool goOn = IsDigit(next) || (next == '-' && (group == Group::RasterControl || isSigned)) ||
                          (next == '+' && isSigned);
        if (!goOn)
            return;
    }
}

// Carries out one parameter and returns true when the group must end here even if a digit follows.
// That is the case for a capital X in a font selection and a capital P, X or Y in the cursor
// group: in ESC * p 100X5 the 5 is text for the soft font.
bool CRtlInterpreter::Apply(Group group, BYTE terminator, int value, bool relative)
{
    const BYTE t = Upper(terminator);
    switch (group) {
    case Group::Ignored:
        break;
    // The two reverse flags are set by values 2 and 3 and not cleared by the others.
    // EndRasterImage combines reversePortraitSeen with the current portraitOrientation, so value 1
    // or 3 suspends the reverse portrait placement.
    case Group::Orientation:
        if (t == 'O') {
            switch (value) {
            case 1:
                portraitOrientation = false;
                break;
            case 2:
                portraitOrientation = true;
                reverseOrientation = true;
                reversePortraitSeen = true;
                break;
            case 3:
                portraitOrientation = false;
                reverseOrientation = true;
                break;
            default:
                portraitOrientation = true;
                break;
            }
        }
        break;
    case Group::TransparentPrint:
        if (t == 'X')
            TransparentPrint(value);
        break;
    case Group::FontSelect:
        if (t == 'X')
            SelectFont(value);
        return terminator == 'X';
    case Group::CharDownload:
        if (t == 'W')
            CharacterDownload(value);
        break;
    case Group::FontHeader:
        if (t == 'W')
            FontHeader(value);
        break;
    case Group::RasterTransfer:
        ApplyRaster(t, value);
        break;
    case Group::FontPattern:
        ApplyFontPattern(t, value);
        break;
    case Group::LogicalOperation:
        if (t == 'O')
            logicalOperation = value;
        break;
    case Group::DriverConfig:
        if (t == 'W')
            SkipBlock(value);
        break;
    case Group::Cursor:
        ApplyCursor(t, value, relative);
        return terminator == 'P' || terminator == 'X' || terminator == 'Y';
    case Group::RasterControl:
        ApplyRasterControl(t, value);
        break;
    case Group::Resolution:
        ApplyResolution(t, value);
        break;
    case Group::Colour:
        ApplyColour(t, value);
        break;
    }
    return false;
}

// M sets the compression method for this and later rows. V carries one plane with more to come; W
// carries the last plane or a whole row and so completes the row.
void CRtlInterpreter::ApplyRaster(BYTE t, int value)
{
    switch (t) {
    case 'M':
        m_reader->m_nCompressionMethod = value;
        break;
    case 'V':
        RasterTransfer(false, value);
        break;
    case 'W':
        RasterTransfer(true, value);
        break;
    default:
        break;
    }
}

// X and Y give the picture size in 1/720 inch. It is kept as the destination size and also turned
// into source dots at the resolution in force now: 720 at 300 dpi makes a source width of 300. A
// later change of resolution does not redo this.
void CRtlInterpreter::ApplyFontPattern(BYTE t, int value)
{
    const double res = m_reader->m_nResolution;
    switch (t) {
    case 'D':
        fontId = value;
        break;
    case 'E':
        charCode = value;
        break;
    case 'G':
        patternId = value;
        break;
    case 'W':
        PatternDownload(value);
        break;
    case 'X':
        destWidth = value;
        sourceWidth = hpgl::ClampToInt(INT_MIN, value / 720.0 * res, INT_MAX);
        break;
    case 'Y':
        destHeight = value;
        sourceHeight = hpgl::ClampToInt(INT_MIN, value / 720.0 * res, INT_MAX);
        break;
    default:
        break;
    }
}

// P saves the palette with its depth for value 0 and restores the last saved one for any other
// value. X and Y move the cursor, by a step when the number had a sign.
void CRtlInterpreter::ApplyCursor(BYTE t, int value, bool relative)
{
    int& x = m_reader->m_nCursorX;
    int& y = m_reader->m_nCursorY;
    if (t == 'P') {
        if (value == 0) {
            // The stack depth is bounded, so a file that only pushes cannot make it grow without
            // end. A push beyond the limit is dropped, and so is a pop from an empty stack.
            if (static_cast<int>(paletteStack.size()) < kPaletteStackDepth)
                paletteStack.push_back({bitsPerIndex, palette});
        } else if (!paletteStack.empty()) {
            bitsPerIndex = paletteStack.back().bitsPerIndex;
            palette = paletteStack.back().palette;
            paletteStack.pop_back();
        }
    } else if (t == 'X') {
        // On a turned page the axes change places: X is stored, negated, in the reader's y and Y
        // in its x. An absolute X of 100 thus sets y to -100.
        if (!turned)
            x = relative ? AddClamped(x, value) : value;
        else
            y = relative ? AddClamped(y, -std::int64_t{value}) : AddClamped(0, -std::int64_t{value});
    } else if (t == 'Y') {
        if (!turned)
            y = relative ? AddClamped(y, value) : value;
        else
            x = relative ? AddClamped(x, value) : value;
    }
}

void CRtlInterpreter::ApplyRasterControl(BYTE t, int value)
{
    switch (t) {
    case 'A':
        // Values 0 and 1 mean one source pixel per dot; any other value lets EndRasterImage scale
        // the picture to the destination size.
        scaleMode = value != 0 && value != 1;
        break;
    case 'S':
        sourceWidth = value;
        break;
    case 'T':
        sourceHeight = value;
        break;
    case 'U':
        SimpleColourPalette(value);
        break;
    default:
        break;
    }
}

// H and V give the destination size in 1/720 inch, the unit EndRasterImage expects. R changes the
// size of a dot and therefore has to convert the cursor as well.
void CRtlInterpreter::ApplyResolution(BYTE t, int value)
{
    switch (t) {
    case 'H':
        destWidth = value;
        break;
    case 'V':
        destHeight = value;
        break;
    case 'R': {
        // A resolution that is not positive would divide by zero everywhere below.
        if (value <= 0)
            break;
        const int old = m_reader->m_nResolution;
        // The cursor counts dots, so it is converted to stay at the same place on the paper: 300
        // dots at 300 dpi are 1016 units, or one inch, which makes 600 dots at 600 dpi, apart from
        // rounding.
        if (value != old) {
            // The cursor passes through whole plotter units, as the plotter keeps it.
            auto convert = [&](int c) {
                const int plotter = Trunc(c * 1016.0 / old);
                return Trunc(plotter / (1016.0 / value));
            };
            m_reader->m_nCursorX = convert(m_reader->m_nCursorX);
            m_reader->m_nCursorY = convert(m_reader->m_nCursorY);
        }
        m_reader->m_nResolution = value;
        break;
    }
    default:
        break;
    }
}

void CRtlInterpreter::ApplyColour(BYTE t, int value)
{
    switch (t) {
    case 'A':
        componentA = static_cast<BYTE>(value);
        break;
    case 'B':
        componentB = static_cast<BYTE>(value);
        break;
    case 'C':
        componentC = static_cast<BYTE>(value);
        break;
    case 'I':
        if (value >= 0 && value <= 255) {
            palette[value] = Rgb(componentA, componentB, componentC);
            // From now on neither the pens nor the default colours replace the palette, except for
            // the 18-byte case in ConfigureImageData.
            paletteDefined = true;
        }
        break;
    case 'N':
        sourceTransparent = value == 0;
        break;
    case 'S':
        // Copies the colour rather than the index, so later changes to this entry do not alter the
        // foreground.
        if (value >= 0 && value <= 255) {
            foreground[0] = palette[value].red;
            foreground[1] = palette[value].green;
            foreground[2] = palette[value].blue;
            foregroundSet = true;
        }
        break;
    case 'W':
        ConfigureImageData(value);
        break;
    default:
        break;
    }
}

// Knows the values -3 and -4 only; others change nothing. paletteDefined is left alone, so a later
// image configuration may overwrite the first eight entries.
void CRtlInterpreter::SimpleColourPalette(int value)
{
    if (value == -3) {
        bitsPerIndex = 3;
        std::copy(std::begin(kSimpleCmy), std::end(kSimpleCmy), palette.begin());
    } else if (value == -4) {
        bitsPerIndex = 4;
        std::copy(std::begin(kSimpleKcmy), std::end(kSimpleKcmy), palette.begin());
    }
}

// Takes encoding and depth from the block and fills in default colours where the file has defined
// none. The palette tests use the depth as sent, which is why the change to 24 bits comes last.
void CRtlInterpreter::ConfigureImageData(int length)
{
    BYTE head[5] = {};
    // The five bytes are read whatever the length says.
    for (BYTE& b : head)
        b = m_reader->GetByte(true);
    SkipBlock(length - 5);
    pixelEncoding = head[1];
    bitsPerIndex = head[2];
    if (!paletteDefined && head[2] > 1)
        std::copy(std::begin(kDefaultColours), std::end(kDefaultColours), palette.begin());
    if (!paletteDefined && head[2] == 1) {
        palette[0] = Rgb(255, 255, 255);
        palette[1] = Rgb(0, 0, 0);
    }
    // This one form of the block brings back the eight default colours even over a palette the
    // file defined.
    if (head[2] == 3 && length == 18)
        std::copy(std::begin(kDefaultColours), std::end(kDefaultColours), palette.begin());
    if (pixelEncoding == 3 || (pixelEncoding == 2 && bitsPerIndex == 8))
        bitsPerIndex = 24;
}

// Size fields are big-endian, height at byte 4 and width at byte 6. Format 1 has its pattern bytes
// from byte 8, format 22 from byte 12 with an extra value at byte 2. A block too short for its
// header, or of another format, defines nothing.
void CRtlInterpreter::PatternDownload(int length)
{
    std::vector<BYTE> block;
    ReadBlock(length, block);
    if (block.size() < 8)
        return;
    const qx::ByteReader header(block);
    const int height = header.U16BE(4);
    const int width = header.U16BE(6);
    const int size = static_cast<int>(block.size());
    if (block[0] == 1) {
        m_reader->DefineFillPattern(patternId, width, height, size - 8, block.data() + 8);
    } else if (block[0] == 22 && block.size() >= 12) {
        m_reader->DefineFillPatternEx(patternId, width, height, block[2], size - 12, block.data() + 12);
    }
}

// ---- raster transfer ------------------------------------------------------------------------

void CRtlInterpreter::CreateRaster(bool lastPlane)
{
    HPGLRead& r = *m_reader;
    // Without a declared width the plot width serves, converted from plotter units to dots: 10160
    // units at 300 dpi are 3000 dots.
    if (sourceWidth == 0 && r.m_bPlotSizeGiven)
        sourceWidth =
            hpgl::ClampToInt(0, static_cast<double>(r.m_nPSWidth) * r.m_nResolution / 1016, INT_MAX);
    // The layout depends on the command that opened the image. With four bits per index, a first V
    // means four planes merged into 8-bit pixels, while a first W means packed 4-bit pixels and no
    // planes. The planes value is the constructor's planeMode, where 1 stands for eight planes.
    int depth = 0;
    int planes = 0;
    switch (bitsPerIndex) {
    case 1:
        depth = 1;
        break;
    case 2:
        depth = 8;
        planes = 2;
        break;
    case 3:
        depth = lastPlane ? 8 : 4;
        planes = 3;
        break;
    case 4:
        depth = lastPlane ? 4 : 8;
        planes = lastPlane ? 0 : 4;
        break;
    case 8:
        depth = 8;
        planes = lastPlane ? 0 : 1;
        break;
    case 24:
        depth = 24;
        break;
    default:
        break; // an unusual configured depth: the raster gets no rows and its data are passed over
    }
    planeIndex = 0;
    // No page shows more pixels a row than this (over two and a half metres at 1200 dpi): a file
    // that declares more keeps the part a page can show, cut at the right, and costs no more.
    constexpr int kMaxShownWidth = 1 << 17;
    const int keptWidth = std::min(sourceWidth, kMaxShownWidth);
    // One plane takes one bit per pixel, rounded up to whole bytes: 10 pixels need 2 bytes. A
    // negative source width would give a negative size, hence the clamp.
    planeBytes = planes ? static_cast<int>((std::int64_t{keptWidth} + 7) / 8) : 0;
    if (planeBytes < 0)
        planeBytes = 0;
    // The raster is given the strip when it is constructed, so the top of this image in plotter
    // units must be stored before that. The strip can then be matched with the bottom of the
    // previous image.
    if (lastPlane)
        strip.nextTop = Trunc(r.m_dP1y - K() * r.m_nCursorY);
    // Rows of one plane and up to 8 bits a pixel are kept only as wide as their data reach, up
    // to the width the raster declares: a driver that trims each row's blank end, or a file that
    // declares rows far wider than it sends, costs what its rows hold. (Planes are laid out by the
    // declared width; 24-bit rows may take their seed from the strip above at its full width.)
    const bool fromRows = planes == 0 && depth != 0 && depth != 24;
    // Without a declared width the bound is chosen so that width times bits per pixel still fits
    // an int.
    widthLimit = sourceWidth > 0 ? keptWidth : INT_MAX / 32;
    try {
        raster = std::make_unique<CRTLRaster>(fromRows ? 0 : keptWidth, sourceHeight, depth, planes, &strip,
                                              r.MemoryBudget());
    } catch (const std::bad_alloc&) {
        raster.reset();
        m_reader->ReadFailed(qx::model::ReadFailure::OutOfMemory, "no memory for a raster image");
    }
    // m_hasTransfer decides whether rows are read or skipped. Only whether rowSize is zero matters
    // here: an unsupported depth leaves it at 0, and the data blocks are passed over.
    if (!m_hasTransfer && sourceWidth > 0) {
        const std::int64_t w = sourceWidth;
        std::int64_t rowSize = 0;
        switch (depth) {
        case 1:
            rowSize = (w + 7) / 8 + 3;
            break;
        case 4:
            rowSize = (w + 1) / 2 + 3;
            break;
        case 8:
            rowSize = w;
            break;
        case 24:
            rowSize = 3 * w;
            break;
        default:
            break;
        }
        // The buffer itself grows with each block as its bytes arrive.
        m_hasTransfer = rowSize != 0;
    }
    // Drivers that send no source width (ESC * r # S) mean rows as wide as their data: the raster
    // takes the width of its longest row.
    widthFromRows = (fromRows || (sourceWidth <= 0 && planes == 0 && depth != 0)) && raster;
    // With no declared width the test above did not run, yet these rows must be read, since they
    // are what gives the raster its width.
    if (widthFromRows)
        m_hasTransfer = true;
}

namespace {

// Bytes a compressed row fills when decoded on its own (methods 0-3); 0 for other methods.
// Delta rows (3) count up to the last byte they replace.
std::int64_t DecodedRowBytes(int method, std::span<const BYTE> data)
{
    const std::size_t n = data.size();
    std::int64_t bytes = 0;
    switch (method) {
    case 0:
        return static_cast<std::int64_t>(n);
    // Pairs of a repeat count less one and a value: the counts 2 and 0 make 3 + 1 = 4 bytes. A
    // single byte left at the end is ignored.
    case 1:
        for (std::size_t i = 0; i + 1 < n; i += 2)
            bytes += data[i] + 1;
        return bytes;
    // A control byte of 0 or more announces that many plus one literal bytes, cut to what the
    // block still holds. A negative one repeats the next byte, so -3 gives 4 copies, and -128 does
    // nothing.
    case 2:
        for (std::size_t i = 0; i < n;) {
            const int c = static_cast<signed char>(data[i++]);
            if (c >= 0) {
                const std::size_t run = std::min<std::size_t>(static_cast<std::size_t>(c) + 1, n - i);
                bytes += static_cast<std::int64_t>(run);
                i += run;
            } else if (c != -128) {
                bytes += 1 - c;
                ++i;
            }
        }
        return bytes;
    // The position moves by the skip and then by the replaced bytes. Command byte 0x45 replaces
    // (0x45 >> 5) + 1 = 3 bytes after skipping 5, so the row reaches 8 bytes. Replacement bytes
    // missing from the block are not counted.
    case 3: {
        std::uint64_t pos = 0;
        for (std::size_t i = 0; i < n;) {
            std::size_t replace = 0, skip = 0;
            hpgl::rtl::ReadDeltaCommand(data.data(), n, i, replace, skip);
            const std::size_t take = std::min(replace, n - i);
            pos += skip + take;
            i += take;
            bytes = std::max(bytes, static_cast<std::int64_t>(std::min<std::uint64_t>(pos, INT64_MAX)));
        }
        return bytes;
    }
    default:
        return 0;
    }
}

} // namespace

// Grows the raster when a row reaches further than it does, never beyond widthLimit. After a
// refusal no further attempt is made for this image, and later rows have to fit the width reached.
void CRtlInterpreter::WidenTo(std::int64_t pixels)
{
    if (widthFromRows && raster && pixels > raster->Width() &&
        !raster->Widen(static_cast<int>(std::min<std::int64_t>(pixels, widthLimit))))
        widthFromRows = false; // the rows keep the width they have
}

void CRtlInterpreter::PutDecodedRow(int method, std::span<const BYTE> data, bool advanceSeed)
{
    if (!raster)
        return;
    if (widthFromRows) {
        // The raster has to be widened before the row is stored, because the row goes into the
        // stride the raster has at that moment. Ten decoded bytes are 80 pixels at 1 bit, 20 at 4
        // bits and 3 whole pixels at 24 bits.
        const std::int64_t bytes = DecodedRowBytes(method, data);
        const int bpp = raster->BitsPerPixel();
        const std::int64_t pixels = bpp == 24 ? bytes / 3 : bytes * 8 / bpp;
        WidenTo(pixels);
    }
    // Each plane has its own stretch of the row, planeBytes long. Without planes both offset and
    // count are 0, which PutRow takes as the whole stride.
    const std::int64_t offset = std::int64_t{planeIndex} * planeBytes;
    raster->PutRow(static_cast<unsigned>(std::max(rowIndex, 0)), data.data(), static_cast<int>(data.size()),
                   method, static_cast<int>(std::min<std::int64_t>(offset, INT_MAX)), planeBytes,
                   advanceSeed);
}

// Handles the data block of one V or W command. Whatever becomes of the picture, the block has to
// be read or skipped in full, or its bytes would be taken for commands.
void CRtlInterpreter::RasterTransfer(bool lastPlane, int length)
{
    if (length < 0)
        length = 0;
    // The raster is made at the first data block, so sizes, depth and resolution must have been
    // sent by then. Whether that block is a plane or a whole row decides the layout.
    if (!raster && rasterEnabled)
        CreateRaster(lastPlane);
    const int method = m_reader->m_nCompressionMethod;

    if (!lastPlane) {
        if (m_hasTransfer && raster) {
            ReadBlock(length, transferBuffer);
            // The seed row does not move on yet, since the row is incomplete and its remaining
            // planes still refer to the same row above.
            PutDecodedRow(method, transferBuffer, false);
            if (planeIndex < INT_MAX)
                ++planeIndex;
        } else {
            SkipBlock(length);
        }
        return;
    }

    switch (method) {
    case 5:
        if (raster) {
            ReadBlock(length, transferBuffer);
            AdaptiveBlock(transferBuffer);
        } else {
            SkipBlock(length);
        }
        break;
    case 4:
        if (raster && length > 0) {
            ReadBlock(length, transferBuffer);
            UncompressedBlock(transferBuffer);
        } else {
            SkipBlock(length);
        }
        break;
    // The first four bytes of the block are not used. DecodeG4Block returns false only before it
    // has read anything, so the skip in the other branch still finds all the remaining bytes.
    case 8: {
        const int head = std::min(length, 4);
        SkipBlock(head);
        const int rest = length - head;
        if (raster && DecodeG4Block(rest)) {
            // The coded block is the whole image: it ends here, with the rows its data gave.
            EndRasterImage();
            std::vector<BYTE>().swap(transferBuffer);
            m_hasTransfer = false;
            rowIndex = 0;
        } else {
            SkipBlock(rest);
        }
        break;
    }
    default:
        if (m_hasTransfer) {
            ReadBlock(length, transferBuffer);
            PutDecodedRow(method, transferBuffer, true);
            // The row counts even when PutRow did not store it, so the rows after it keep their
            // place.
            if (rowIndex < INT_MAX)
                ++rowIndex;
            planeIndex = 0;
        } else {
            SkipBlock(length);
        }
        break;
    }

    // At the declared height the image ends without waiting for another command. EndRasterImage
    // still needs rowIndex, so it is cleared only afterwards. A height of 0 leaves the end to a
    // reset, a form feed or leaving RTL.
    if (sourceHeight > 0 && rowIndex >= sourceHeight) {
        EndRasterImage();
        std::vector<BYTE>().swap(transferBuffer);
        m_hasTransfer = false;
        rowIndex = 0;
    }
}

// The block is a series of commands, each a byte and a big-endian 16-bit count. Commands 0 to 3
// are followed by that many bytes of one row in the method of that number; 4 and 5 repeat a row
// instead, so 04 00 0A makes ten blank rows. An unknown command ends the block, as its length
// cannot be known.
void CRtlInterpreter::AdaptiveBlock(std::span<const BYTE> block)
{
    planeIndex = 0;
    const std::size_t size = block.size();
    std::size_t pos = 0;
    auto nextRow = [&](int method, std::span<const BYTE> data) {
        PutDecodedRow(method, data, true);
        if (rowIndex < INT_MAX)
            ++rowIndex;
    };
    while (pos + 1 < size && pos + 3 <= size) {
        const BYTE command = block[pos];
        const std::size_t n = qx::ByteReader(block).U16BE(pos + 1);
        pos += 3;
        if (command <= 3) {
            // A count beyond the end of the block is cut to the bytes present, so the row is
            // decoded from what is there.
            const std::size_t avail = std::min(n, size - pos);
            // A delta row of a single byte is taken as one without changes and so repeats the seed
            // row; the byte itself is still stepped over.
            if (command == 3 && n == 1)
                nextRow(3, {});
            else
                nextRow(command, block.subspan(pos, avail));
            pos += avail;
        } else if (command == 4 || command == 5) {
            // Rows without data: blank rows, or copies of the seed row.
            for (std::size_t i = 0; i < n; ++i) {
                nextRow(command == 4 ? 0 : 3, {});
                if (raster && raster->Exhausted())
                    break;
            }
        } else {
            break;
        }
        // Three bytes can ask for 65535 rows, so once the raster cannot grow the rest of the block
        // is given up.
        if (raster && raster->Exhausted())
            break;
    }
}

// Four bytes give the width in pixels, big-endian, and plain 1-bit rows follow. A width of 20
// makes rows of 3 bytes, so 10 data bytes hold 3 rows and the last byte is dropped. Other depths
// are ignored.
void CRtlInterpreter::UncompressedBlock(std::span<const BYTE> block)
{
    if (block.size() < 4 || bitsPerIndex != 1)
        return;
    const std::int64_t w = qx::ByteReader(block).U32BE(0);
    const std::int64_t rowLen = (w + 7) / 8;
    if (w <= 0 || rowLen <= 0)
        return;
    const std::int64_t count = static_cast<std::int64_t>(block.size() - 4) / rowLen;
    WidenTo(w);
    for (std::int64_t i = 0; i < count; ++i) {
        if (raster)
            raster->PutRow(static_cast<unsigned>(std::max(rowIndex, 0)), block.data() + 4 + i * rowLen,
                           static_cast<int>(std::min<std::int64_t>(rowLen, INT_MAX)), 0, 0, 0, true);
        if (rowIndex < INT_MAX)
            ++rowIndex;
    }
    // The block defines the height itself. Since rowIndex has reached at least this count,
    // RasterTransfer ends the image right after returning from here; with no whole row the height
    // is 0 and the image stays open.
    sourceHeight = static_cast<int>(std::min<std::int64_t>(count, INT_MAX));
}

// True means that the block has been consumed, even when no picture could be decoded from it;
// false means that nothing was read and the caller must skip it.
bool CRtlInterpreter::DecodeG4Block(int length)
{
    std::vector<BYTE> block;
    try {
        block.reserve(static_cast<std::size_t>(std::clamp(length, 0, 1 << 20)));
    } catch (const std::bad_alloc&) {
        return false;
    }
    ReadBlock(length, block);
    if (raster && sourceWidth > 0 && sourceHeight > 0) {
        // A raster of one plane starts without width, and the decoder writes full rows, so the
        // declared width has to be in place first.
        WidenTo(sourceWidth);
        rtlG4Decoder decoder(block, sourceWidth, sourceHeight, *raster);
        decoder.Decode(sourceWidth, sourceHeight, 0, 1);
        // EndRasterImage cuts the picture at this count, so rows the coded data did not reach are
        // not drawn.
        rowIndex = decoder.RowsStored();
        // Coded data end the image where they end: said then, not after a page of blank rows.
        if (rowIndex < sourceHeight)
            m_reader->ReadFailed(qx::model::ReadFailure::Truncated, "coded raster ends before its last row");
    }
    return true;
}

// Turns the raster's own reason into a failure reported to the reader. EndRasterImage asks twice,
// first for rows that were refused and again after CreateDib, which can be refused separately.
void CRtlInterpreter::ReportRefusal()
{
    if (!raster)
        return;
    using qx::model::ReadFailure;
    switch (raster->Refused()) {
    case CRTLRaster::Refusal::OverLimit:
        m_reader->ReadFailed(ReadFailure::OverBound, "raster image larger than the raster bound");
        break;
    case CRTLRaster::Refusal::OverBudget:
        m_reader->ReadFailed(ReadFailure::Budget, "raster image over the document's memory budget");
        break;
    case CRTLRaster::Refusal::NoMemory:
        m_reader->ReadFailed(ReadFailure::OutOfMemory, "no memory for a raster image");
        break;
    case CRTLRaster::Refusal::None:
        break;
    }
}

// Works out turn, size and position of the open raster, draws it, moves the cursor past it and
// releases it. Without a raster nothing is drawn. rowIndex is read here but not cleared; callers
// that go on with another image do that afterwards.
void CRtlInterpreter::EndRasterImage()
{
    HPGLRead& r = *m_reader;
    ReportRefusal();
    // This changes the reader itself, so later images and cursor conversions see the new rotation
    // too.
    if (!r.m_bAutoRotate && r.m_nRotation == 270 && r.m_bPortrait) {
        r.m_nRotation = 0;
        r.m_bPortrait = false;
    }
    const int ro = r.m_nRotation;
    const bool portrait = r.m_bPortrait;
    int rotation = 0;
    // The signs say which way the box runs from the cursor corner: with -1 the second corner lies
    // on the opposite side of the first.
    double sw = 1, sh = 1;
    if (ro == 0) {
        sh = -1;
        if (portrait) {
            rotation = 270;
        } else {
            rotation = 180;
            sw = -1;
        }
    } else if (ro == 90 && !portrait) {
        sh = -1;
        rotation = 270;
    } else if (ro == 270 && portrait) {
        rotation = 180;
    }
    if (turned)
        rotation = 90;

    // A merge value that draws nothing also leaves the cursor where it is, since the advance at
    // the end belongs to this block.
    if (rasterEnabled && raster && !DrawsNothing(logicalOperation)) {
        const double k = K();
        const int res = r.m_nResolution;
        // The picture ends with the last row the data sent, whatever height the image declared:
        // rows no data reached are neither kept nor cleared.
        if (rowIndex > 0)
            raster->EndAfterRows(static_cast<unsigned>(rowIndex));
        // The part of a declared destination height that the rows sent fill.
        double shownPart = 1;
        // The part of the declared width the rows hold (they are kept as wide as their data reach
        // and cut to the width a page shows): the picture covers that part of the declared box,
        // at the scale of the whole.
        double widthPart = 1;
        // With 1000 pixels declared and rows that reach only 250, the part is 0.25, and the box is
        // later cut to that quarter without stretching the pixels.
        if (sourceWidth > 0 && rowIndex > 0 && raster->Width() < sourceWidth)
            widthPart = static_cast<double>(std::max(raster->Width(), 1)) / sourceWidth;
        double e1, e2;
        // Destination sizes are in 1/720 inch, so 1440 becomes 2032 units. Without a destination
        // height the rows take the scale of the width: 300 pixels at 300 dpi spread over 2 inches
        // give a factor of 2, and 150 rows then cover 1016 units instead of 508.
        if (destWidth != 0 && scaleMode && sourceWidth != 0) {
            const double s = (destWidth / 720.0) / (static_cast<double>(sourceWidth) / res);
            e1 = destWidth * 1016.0 / 720;
            e2 = destHeight != 0 ? destHeight * 1016.0 / 720 : k * rowIndex * s;
            if (destHeight != 0 && sourceHeight > rowIndex)
                shownPart = static_cast<double>(rowIndex) / sourceHeight;
        } else {
            double width = sourceWidth;
            double rows = rowIndex;
            // With no declared width or no counted rows, the raster's own measures stand in.
            if (sourceWidth == 0 || rowIndex == 0) {
                width = raster->Width();
                rows = raster->LastRow();
            }
            e1 = k * width;
            e2 = k * rows;
        }
        if (reversePortraitSeen && portraitOrientation) {
            rotation = 0;
            if (reverseOrientation)
                sh = -sh;
        }
        // After a quarter turn the rows run along x, so the extents change places; from here e1
        // belongs to x and e2 to y.
        if (rotation == 90 || rotation == 270)
            std::swap(e1, e2);
        // The half is added before the sign, so an extent gains the same amount in either
        // direction.
        e1 = (e1 + 0.5) * sw;
        e2 = (e2 + 0.5) * sh;

        const double cx = r.m_nCursorX, cy = r.m_nCursorY, p1y = r.m_dP1y;
        int x1, y1, x2, y2;
        // In this position the cursor's y runs along the plotter's x and its x along the plotter's
        // y. In the last branch the cursor's y counts downwards from P1 while plotter y counts
        // upwards, hence the subtraction.
        if (!portrait && ro == 90) {
            x1 = Trunc(k * cy);
            y1 = Trunc(k * cx + p1y);
            x2 = Trunc(x1 + e1);
            y2 = Trunc(y1 - e2);
        } else if (portrait && ro == 270) {
            x1 = Trunc(k * cx);
            y1 = Trunc(k * cy + p1y);
            x2 = Trunc(x1 + e1);
            y2 = Trunc(y1 + e2);
        } else {
            x1 = Trunc(k * cx);
            y1 = Trunc(p1y - k * cy);
            x2 = Trunc(x1 + e1);
            y2 = Trunc(y1 - e2);
        }

        // The first corner stays, and the box shrinks along the direction in which the rows follow
        // each other: 400 rows sent of 800 declared leave half of it.
        if (shownPart < 1) {
            if (rotation == 90 || rotation == 270)
                x2 = Trunc(x1 + (x2 - x1) * shownPart);
            else
                y2 = Trunc(y1 + (y2 - y1) * shownPart);
        }
        const int bottom = std::min(y1, y2);
        if (widthPart < 1) {
            // The rows start on the left of the picture as built, at its bottom turned by 90, on
            // its right turned by 180 and at its top turned by 270: the part they hold lies there.
            int& lowX = x1 <= x2 ? x1 : x2;
            int& highX = x1 <= x2 ? x2 : x1;
            int& lowY = y1 <= y2 ? y1 : y2;
            int& highY = y1 <= y2 ? y2 : y1;
            if (rotation == 90)
                highY = Trunc(lowY + (highY - lowY) * widthPart);
            else if (rotation == 180)
                lowX = Trunc(highX - (highX - lowX) * widthPart);
            else if (rotation == 270)
                lowY = Trunc(highY - (highY - lowY) * widthPart);
            else
                highX = Trunc(lowX + (highX - lowX) * widthPart);
        }
        // An image that sent no rows has no picture: its declared area is not drawn.
        if (rowIndex == 0)
            raster->EndAfterRows(0);

        // Pictures of two units or less in either direction are not drawn, but the cursor still
        // moves past them.
        if (std::fabs(e1) > 2 && std::fabs(e2) > 2) {
            const bool invert = logicalOperation == 226 && bitsPerIndex == 1;
            // The foreground replaces the entry that stands for ink: entry 1 when entry 0 is
            // white, otherwise entry 0. It goes into the interpreter's own palette and so remains
            // there for later images.
            if (foregroundSet && bitsPerIndex == 1) {
                const Quad fg = Rgb(foreground[0], foreground[1], foreground[2]);
                const Quad& e0 = palette[0];
                if (e0.red == 255 && e0.green == 255 && e0.blue == 255)
                    palette[1] = fg;
                else
                    palette[0] = fg;
            }
            // The last rows seed a following strip that continues this image downwards.
            strip.savedBottom = bottom;
            // The seed rows must be copied before CreateDib, which leaves the raster without rows.
            strip.savedStride = raster->Stride();
            strip.savedRows.clear();
            const unsigned last = raster->LastRow();
            try {
                if (const BYTE* row = raster->Row(last))
                    strip.savedRows.assign(row, row + raster->Stride());
                if (last >= 1)
                    if (const BYTE* row = raster->Row(last - 1))
                        strip.savedRows.insert(strip.savedRows.end(), row, row + raster->Stride());
            } catch (const std::bad_alloc&) {
                // A half-copied seed is dropped, so the next strip finds either the rows that were
                // meant or none.
                strip.savedRows.clear();
            }
            raster->SetPalette(palette, invert);
            qx::PackedDib dib = raster->CreateDib(rotation);
            ReportRefusal();
            if (!dib.isNull()) {
                const int transparent = (r.m_bTransparency || sourceTransparent) ? 1 : 0;
                r.Bitmap(x1, y1, x2, y2, dib, logicalOperation, transparent);
            }
        }

        // Moves the cursor past the picture, back in dots. At 300 dpi 100 rows give 338.67 + 0.5
        // units, which is 100.15 dots, so the half added above keeps the cut from ending at 99.
        if (turned)
            r.m_nCursorX = AddClamped(r.m_nCursorX, static_cast<std::int64_t>(e1 / k));
        else if (!(ro == 90 && !portrait))
            r.m_nCursorY = AddClamped(r.m_nCursorY, static_cast<std::int64_t>(e2 / k));
    }
    raster.reset();
}

// ---- the pen and the raster cursor ----------------------------------------------------------

void CRtlInterpreter::CursorFromPen()
{
    // The pen is in user units, so it passes through plotter units before being divided into dots.
    // The y of the general case is negated because the cursor counts down from P1.
    HPGLRead& r = *m_reader;
    int px = 0, py = 0;
    r.ToPlotter(r.m_dPenX, r.m_dPenY, px, py);
    const double k = K();
    if (r.m_nRotation == 90 && !r.m_bPortrait) {
        r.m_nCursorY = Trunc(px / k);
        r.m_nCursorX = Trunc((py - r.m_dP1y) / k);
    } else {
        r.m_nCursorX = Trunc(px / k);
        r.m_nCursorY = -Trunc((py - r.m_dP1y) / k);
    }
}

// Lets vector drawing go on where the raster cursor stands.
void CRtlInterpreter::PenFromCursor()
{
    HPGLRead& r = *m_reader;
    const double k = K();
    const int px = Trunc(r.m_nCursorX * k);
    const int py = Trunc(-r.m_nCursorY * k);
    // Without scaling, pen coordinates are plotter units. With it the step is undone: for P1 at
    // 100, a scale of 2 and a minimum of 10, position 300 becomes (300 - 100) / 2 + 10 = 110.
    if (!r.m_bScaling) {
        r.m_dPenX = px;
        r.m_dPenY = py;
        return;
    }
    // Back through the user scaling; a degenerate scale keeps that coordinate.
    if (r.m_dSx != 0)
        r.m_dPenX = (px - r.m_dP1x) / r.m_dSx + r.m_dXmin;
    if (r.m_dSy != 0)
        r.m_dPenY = (py - r.m_dP1y) / r.m_dSy + r.m_dYmin;
}

// ---- soft fonts -----------------------------------------------------------------------------

SoftFont* CRtlInterpreter::FindFont(int id)
{
    // Ids are unique in the table, because FontHeader adds a font only when it found none with
    // that id. Null means that the id is unknown.
    for (const std::unique_ptr<SoftFont>& f : fonts)
        if (f->id == id)
            return f.get();
    return nullptr;
}

// Only the id set earlier by ESC * c # D counts; the header's contents are skipped. A known id is
// selected again and keeps its characters, a new one adds an empty font and selects it.
void CRtlInterpreter::FontHeader(int length)
{
    SkipBlock(length);
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        if (fonts[i]->id == fontId) {
            currentFont = static_cast<int>(i);
            return;
        }
    }
    // Beyond the table's size a new font is refused; the selection stays.
    if (static_cast<int>(fonts.size()) >= kMaxFonts) {
        m_reader->ReadFailed(qx::model::ReadFailure::OverBound, "more soft fonts than the font bound");
        return;
    }
    try {
        fonts.push_back(std::make_unique<SoftFont>(fontId));
    } catch (const std::bad_alloc&) {
        m_reader->ReadFailed(qx::model::ReadFailure::OutOfMemory, "no memory for a soft font");
        return;
    }
    currentFont = static_cast<int>(fonts.size()) - 1;
}

void CRtlInterpreter::CharacterDownload(int length)
{
    std::vector<BYTE> block;
    // The block is read before the font is looked up, so the stream stays in step even when no
    // font takes the character.
    ReadBlock(length, block);
    if (SoftFont* font = FindFont(fontId))
        font->StoreBlock(charCode, std::move(block));
}

// An unknown id leaves the current selection in place.
void CRtlInterpreter::SelectFont(int id)
{
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        if (fonts[i]->id == id) {
            currentFont = static_cast<int>(i);
            return;
        }
    }
}

// The counted bytes all go to the font as character codes, so 27 or 12 prints here instead of
// starting an escape or a new page. Without a selected font they are consumed and nothing appears.
void CRtlInterpreter::TransparentPrint(int length)
{
    for (int i = 0; i < length && !m_reader->AtStop(); ++i) {
        const BYTE c = Get();
        if (m_reader->AtStop())
            break;
        if (currentFont >= 0 && currentFont < static_cast<int>(fonts.size()))
            PrintSoftFontChar(*fonts[static_cast<std::size_t>(currentFont)], c);
    }
}

// Draws one character at the raster cursor in the colour of palette entry 1. The cursor is not
// moved; the file has to position each character itself.
void CRtlInterpreter::PrintSoftFontChar(const SoftFont& font, int code)
{
    HPGLRead& r = *m_reader;
    if (!rasterEnabled || DrawsNothing(logicalOperation) || !font.HasGlyph(code))
        return;
    const int width = font.GlyphWidth(code);
    const std::span<const BYTE> bits = font.Bits(code);
    // A descriptor may claim more rows than its block holds: only the rows present are drawn,
    // so a few bytes cannot ask for a bitmap of thousands of rows.
    const std::size_t rowLen = (static_cast<std::size_t>(width) + 7) / 8;
    // Rows present are rounded up, so a last row that is only partly there still counts: a width
    // of 10 takes 2 bytes a row, and 5 bytes give 3 rows even if the descriptor claims 40. A width
    // of 0 would divide by zero and gives no rows.
    const int height =
        rowLen == 0 ? 0
                    : static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(font.GlyphHeight(code)),
                                                             (bits.size() + rowLen - 1) / rowLen));
    qx::PackedDib dib = hpgl::rtl::MakeGlyphDib(width, height, bits.data(), bits.size(), palette[1]);
    if (dib.isNull())
        return;
    const double k = K();
    const int x = Trunc(r.m_dP1x + k * (static_cast<double>(r.m_nCursorX) + font.LeftOffset(code)));
    const int y0 = (r.m_bPortrait && r.m_nRotation == 90 && r.m_dP2y > 0)
                       ? Trunc(static_cast<double>(r.m_nPSLength) - Trunc(k * r.m_nCursorY))
                       : Trunc(r.m_dP1y - k * r.m_nCursorY);
    // This is the lower edge. With 30 rows and a top offset of 25 the glyph reaches 5 dots below
    // the cursor and 25 above it.
    const int y = Trunc(static_cast<double>(y0) - Trunc(k * (height - font.TopOffset(code))));
    const int w = Trunc(k * width);
    const int h = Trunc(k * height);
    // Only a glyph wholly outside the window is left out; one that touches it is passed on
    // complete. The sums are 64-bit because position plus size could exceed an int.
    if (r.m_bWindowActive) {
        const std::int64_t right = std::int64_t{x} + w, top = std::int64_t{y} + h;
        if (top < r.m_nWinY1 || y > r.m_nWinY2 || right < r.m_nWinX1 || x > r.m_nWinX2)
            return;
    }
    // Glyphs are passed as transparent whatever the source transparency setting says, and the far
    // corner is added through AddCoord rather than as a plain int sum.
    r.Bitmap(x, y, hpgl::AddCoord(x, w), hpgl::AddCoord(y, h), dib, logicalOperation, 1);
}
