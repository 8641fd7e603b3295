// Construction and the empty output slots of the HPGL reader, and the state commands: the
// coordinate system and page control, pens and colours, line types and line attributes.
#include "readers/hpgl/HPGLRead.h"

#include "platform/PackedDib.h"
#include "readers/hpgl/HpglHelpers.h"

#include <cmath>
#include <cstdlib>

using namespace hpgl;

namespace {

// COLORREF keeps red in the low byte, so 0x0000FF is red and 0xFF0000 is blue. Pen 0 is white and
// pen 1 black.
constexpr COLORREF kDefaultPalette[16] = {
    0xFFFFFF, 0x000000, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00,
    0x000000, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0x000000,
};

// Pens from 16 up start black. There is no lower bound check, so callers must pass a pen number
// that is not negative.
constexpr COLORREF InitialPenColor(int pen)
{
    return pen < 16 ? kDefaultPalette[pen] : 0;
}

} // namespace

HPGLRead::HPGLRead()
{
    SetRtlEntry(nullptr);
    // Matches the default corners P1 (0, 0) and P2 (10000, 10000); relative pen widths are taken
    // from this value.
    m_dDiagonal = std::hypot(10000.0, 10000.0);
    for (int i = 0; i < 256; ++i)
        m_pens[i] = {0.0, InitialPenColor(i)};
    // The polygon buffer's room is counted from the start but taken only when a polygon begins:
    // most plots have none, and a quarter megabyte of fresh zeroed pages per reader costs more
    // than reading a small plot.
    m_nPolyCapacity = kPolyBufferInitial;
    // The construction-time width and type count as sent, although no sink sees them (the
    // slots are this class's empty ones during construction).
    SetPenWidthCached(0);
    // The cache starts at -1, so this call does get through and leaves type 9 recorded. A later LT
    // that asks for type 9 with no pattern length therefore sends nothing.
    SetLineTypeCached(9);
}

HPGLRead::~HPGLRead()
{
    CloseInput();
}

void HPGLRead::ReleaseBuffers()
{
    // Swapping with an empty temporary gives the memory back, whereas clear() would keep the
    // capacity.
    std::vector<PolyRecord>().swap(m_polyBuffer);
    std::vector<POINT>().swap(m_outPoints);
    m_nPolyCapacity = 0;
    m_nPolyCount = 0;
}

// ---- the empty output slots -----------------------------------------------------------------

void HPGLRead::Line(int, int, int, int) {}
void HPGLRead::Rectangle(int, int, int, int) {}
void HPGLRead::FilledRectangle(int, int, int, int) {}
void HPGLRead::Circle(int, int, int) {}
void HPGLRead::PolyPolygon(const POINT*, const int*, int) {}
void HPGLRead::Polyline(int, const POINT*) {}
void HPGLRead::Polygon(int, const POINT*) {}
int HPGLRead::Arc(int, int, int, double, double)
{
    return 0;
}
int HPGLRead::Bitmap(int, int, int, int, qx::PackedDib&, int, int)
{
    return 0;
}
int HPGLRead::WantRasterImages()
{
    return 1;
}
void HPGLRead::SetAnchorCorner(int, int) {}
void HPGLRead::SetFillType(int, int, int) {}
void HPGLRead::SetLineType(int, int) {}
void HPGLRead::SelectPen(int) {}
void HPGLRead::SetPenWidth(int) {}
void HPGLRead::SetPenColor(COLORREF) {}
void HPGLRead::SetRop2(int) {}
void HPGLRead::NewPage() {}
int HPGLRead::Progress(int)
{
    // Must be nonzero, because 0 would cancel the read.
    return 1;
}
void HPGLRead::SetFrameOffset(int) {}
void HPGLRead::BeginText(const char*, int, int, int, double, double, double, int) {}
void HPGLRead::EndText() {}
void HPGLRead::DefineFillPattern(int, int, int, int, const BYTE*) {}
void HPGLRead::DefineFillPatternEx(int, int, int, int, int, const BYTE*) {}
void HPGLRead::SetLineAttributes(int, int, int) {}
void HPGLRead::DefineUserLineType(int, int, const int*) {}
void HPGLRead::SetFillMode(int) {}

void HPGLRead::SetPenWidthCached(int width)
{
    // Widths passed in are never negative, so the initial -1 lets the first one through. SendPen
    // reads m_nLastWidthSent as the width in force, so it must be updated here.
    if (width != m_nLastWidthSent) {
        SetPenWidth(width);
        m_nLastWidthSent = width;
    }
}

void HPGLRead::SetLineTypeCached(int type)
{
    // A new pattern length of the same type is a new look of the line too.
    if (type != m_nLastLineTypeSent || m_nPatternLength != m_nLastPatternLengthSent) {
        SetLineType(type, m_nPatternLength);
        m_nLastLineTypeSent = type;
        m_nLastPatternLengthSent = m_nPatternLength;
    }
}

// ---- loader options ---------------------------------------------------------------------------

void HPGLRead::SetPageSizeMm(double width, double height)
{
    // There are 1016 plotter units to the inch, or 40 to the millimetre: a width of 254 mm is 10
    // inches and puts P2x at 10160. Marking the corners as fixed keeps a later PS or SC from
    // replacing them.
    m_dP1x = m_dP1y = 0;
    m_dP2x = TruncCoord(width / 25.4 * 1016);
    m_dP2y = TruncCoord(height / 25.4 * 1016);
    m_bP1P2Fixed = true;
}

void HPGLRead::SetDefaultPenWidthMm(double width)
{
    // The fraction of a plotter unit is dropped, so 0.26 mm (10.4 units) becomes 10. Only the
    // table changes; the sink learns the width when a pen is selected or PW sends it.
    const double w = TruncCoord(width / 25.4 * 1016);
    for (PenEntry& pen : m_pens)
        pen.width = w;
}

// ---- coordinate system and page control -------------------------------------------------------

void HPGLRead::AdvancePage()
{
    NewPage();
    m_bPenDown = false;
    // A page advance is not a pen change: the pen in hand, its width and its line type stay
    // until IN, DF or the new page's own commands change them. The sink starts every page
    // with its own thin solid pen 1, so it is told again what the plotter still holds.
    if (m_bPenSelected) {
        SendPen();
        return;
    }
    // No pen has been chosen yet, so the sink keeps its own starting pen and colour. The direct
    // slots are called because the cached setters would see unchanged values and send nothing.
    SetLineType(m_nLineType, m_nPatternLength);
    SetPenWidth(m_nLastWidthSent);
}

void HPGLRead::CmdDF()
{
    // Restores the label, font, fill and line attribute defaults and switches scaling and the
    // input window off. P1, P2 and the pen table are left as they are.
    m_stdFont = FontDef{};
    m_altFont = m_stdFont;
    m_bStdFontInUse = true;
    m_dCharWidth = 60;
    m_dCharHeight = 120;
    m_dLabelDirX = 1;
    m_dLabelDirY = 0;
    m_dSlant = 0;
    m_cTerminator = 3;
    m_bTerminatorPrinted = false;
    m_bTransparentData = false;
    m_cSymbolMode = 0;
    m_nLabelPath = 0;
    m_dExtraSpace = m_dExtraLine = 1;
    m_nLabelOriginH = m_nLabelOriginV = 0;
    m_nCharSet = 0;
    m_nShadingLevel = 100;
    m_bScaling = false;
    m_bWindowActive = false;
    m_nFillType = 1;
    m_nLineCap = m_nLineJoin = 1;
    m_nMiterLimit = 5;
    m_nLastFillMode = 0;
    // Index -1 with no elements is the same call that UL makes when it has no parameters.
    DefineUserLineType(-1, 0, nullptr);
    SetFillMode(0);
}

void HPGLRead::CmdIN()
{
    // The defaults come first so that scaling is already off when the pen goes to the origin,
    // which is then meant in plotter units.
    CmdDF();
    m_bPenDown = false;
    MoveTo(0, 0);
}

void HPGLRead::CmdIP()
{
    // Anything short of four values puts back the default corners and leaves m_bP1P2Fixed as it
    // was.
    if (ReadParams(4) == 4) {
        m_dP1x = P[0];
        m_dP1y = P[1];
        m_dP2x = P[2];
        m_dP2y = P[3];
        m_bP1P2Fixed = true;
    } else {
        m_dP1x = m_dP1y = 0;
        m_dP2x = m_dP2y = 10000;
    }
    // IP0,0,3000,4000 gives a diagonal of 5000, so a relative pen width of 1 per cent becomes 50
    // units.
    m_dDiagonal = std::hypot(m_dP2x - m_dP1x, m_dP2y - m_dP1y);
    // The user range stays the same while the corners move, so the factors must follow. A range of
    // zero width keeps its old factor, which avoids a division by zero.
    if (m_bScaling) {
        if (m_dXmax != m_dXmin)
            m_dSx = (m_dP2x - m_dP1x) / (m_dXmax - m_dXmin);
        if (m_dYmax != m_dYmin)
            m_dSy = (m_dP2y - m_dP1y) / (m_dYmax - m_dYmin);
    }
    // Converts the plot length from plotter units to raster dots: 10160 units are 10 inches, so at
    // 300 dots per inch the cursor goes to -3000.
    if (m_bPortrait && m_nRotation == 90)
        m_nCursorY = -ClampToInt(-kCoordLimit, m_nPSLength / 1016.0 * m_nResolution, kCoordLimit);
}

void HPGLRead::CmdIR()
{
    if (ReadParams(4) != 2)
        return;
    // The two values are percentages of the plot size set by PS; with a width of 10160, a first
    // value of 10 moves both corners by 1016. Since P1 and P2 shift together, their distance, the
    // diagonal and the scale factors stay valid.
    const double dx = P[0] * m_nPSWidth / 100;
    const double dy = P[1] * m_nPSLength / 100;
    m_dP1x += dx;
    m_dP1y += dy;
    m_dP2x += dx;
    m_dP2y += dy;
}

void HPGLRead::CmdIW()
{
    const int n = ReadParams(4);
    // The parameters are read before this test so that they are consumed even when the window
    // option is off.
    if (!m_bInputWindowOption || n == 0) {
        m_bWindowActive = false;
        return;
    }
    // Corners not given keep the values an earlier command left in P.
    const POINT a = ToPlotter(P[0], P[1]);
    const POINT b = ToPlotter(P[2], P[3]);
    // The corners may come in any order, so they are sorted here. They are already in plotter
    // units, so a later SC or IP does not move the window.
    m_nWinX1 = std::min(a.x, b.x);
    m_nWinX2 = std::max(a.x, b.x);
    m_nWinY1 = std::min(a.y, b.y);
    m_nWinY2 = std::max(a.y, b.y);
    m_bWindowActive = true;
}

void HPGLRead::ConvertPenToPlotter()
{
    // Inverse of ConvertPenToUser. It uses the factors in force, so it must run before SC
    // overwrites them. With P1x 0, m_dXmin 0 and a factor of 100, user x 5 becomes 500.
    m_dPenX = m_dP1x + (m_dPenX - m_dXmin) * m_dSx;
    m_dPenY = m_dP1y + (m_dPenY - m_dYmin) * m_dSy;
    m_dCharWidth *= m_dSx;
    m_dCharHeight *= m_dSy;
}

void HPGLRead::ConvertPenToUser()
{
    // A zero factor (SC of the point-factor kind) maps every user coordinate onto P1; the pen
    // then sits at the range's origin.
    m_dPenX = m_dSx != 0 ? (m_dPenX - m_dP1x) / m_dSx + m_dXmin : m_dXmin;
    m_dPenY = m_dSy != 0 ? (m_dPenY - m_dP1y) / m_dSy + m_dYmin : m_dYmin;
    // With a zero factor the character size cannot be converted and keeps its value.
    if (m_dSx != 0)
        m_dCharWidth /= m_dSx;
    if (m_dSy != 0)
        m_dCharHeight /= m_dSy;
}

void HPGLRead::CmdSC()
{
    const int n = ReadParams(5);
    // SC with fewer than four values ends scaling. The pen and character size go back to plotter
    // units first, or their user values would be taken for plotter units.
    if (n < 4) {
        if (m_bScaling)
            ConvertPenToPlotter();
        m_bScaling = false;
        return;
    }
    // A missing fifth value means type 0, which is handled like type 1.
    const int type = n == 5 ? ClampToInt(INT32_MIN, P[4], INT32_MAX) : 0;
    if (type != 0 && type != 1 && type != 2)
        return;
    // A second SC starts from plotter units again, so that the pen and the character size are
    // not converted twice.
    const bool wasScaling = m_bScaling;
    const double penX = m_dPenX, penY = m_dPenY, charW = m_dCharWidth, charH = m_dCharHeight;
    if (wasScaling)
        ConvertPenToPlotter();
    // The conversion works on the members in place, so its result is copied aside and the old
    // values are put back. An early return below then leaves the pen and character size untouched.
    const double plotPenX = m_dPenX, plotPenY = m_dPenY;
    const double plotCharW = m_dCharWidth, plotCharH = m_dCharHeight;
    m_dPenX = penX;
    m_dPenY = penY;
    m_dCharWidth = charW;
    m_dCharHeight = charH;

    // Type 2 gives a minimum and a factor for each axis: SC0,40,0,40,2 puts user x 10 at 400 units
    // from P1.
    if (type == 2) {
        m_dXmin = P[0];
        m_dSx = P[1];
        m_dYmin = P[2];
        m_dSy = P[3];
    } else {
        m_dXmin = P[0];
        m_dXmax = P[1];
        m_dYmin = P[2];
        m_dYmax = P[3];
        // Without corners from IP or the loader, P2 takes the range's maximum. With P1 at the
        // origin, SC0,100,0,50 gives P2 (100, 50) and factors of 1.
        if (!m_bP1P2Fixed) {
            m_dP2x = m_dXmax;
            m_dP2y = m_dYmax;
        }
        if (m_dXmax == m_dXmin || m_dYmax == m_dYmin)
            return;
        m_dSx = (m_dP2x - m_dP1x) / (m_dXmax - m_dXmin);
        m_dSy = (m_dP2y - m_dP1y) / (m_dYmax - m_dYmin);
    }
    m_bScaling = true;
    // The plotter values are converted with the new factors, so this must follow their assignment.
    // After IP0,0,10000,10000 and SC0,100,0,100 the factor is 100, and a pen at plotter x 500
    // reads as user x 5.
    m_dPenX = plotPenX;
    m_dPenY = plotPenY;
    m_dCharWidth = plotCharW;
    m_dCharHeight = plotCharH;
    ConvertPenToUser();
}

void HPGLRead::CmdRO()
{
    const int v = ReadInt();
    // ReadInt reports a missing number as INT16_MIN, which here means no rotation. Other angles
    // are stored unchecked.
    m_nRotation = v == INT16_MIN ? 0 : v;
}

void HPGLRead::CmdPS()
{
    std::int32_t length = ReadLong();
    std::int32_t width = ReadLong();
    // Length comes first, then width. If either is missing, both count as 0.
    if (length == INT32_MIN || width == INT32_MIN)
        length = width = 0;
    m_nPSLength = length;
    m_nPSWidth = width;
    if (!m_bP1P2Fixed) {
        m_dP1x = m_dP1y = 0;
        m_dP2x = width;
        m_dP2y = length;
    }
    // PS8400,11880 is shorter than it is wide and so not portrait; a square or unknown size counts
    // as portrait.
    m_bPortrait = length >= width || length == 0 || width == 0;
    m_bPlotSizeGiven = true;
}

void HPGLRead::CmdPG()
{
    AdvancePage();
}

void HPGLRead::CmdNR()
{
    // The number is read only to consume it.
    ReadInt();
    AdvancePage();
}

void HPGLRead::CmdAF()
{
    AdvancePage();
}

void HPGLRead::CmdFR()
{
    if (ReadParams(1) != 1)
        return;
    // Advances add up: FR1000 followed by FR500 gives frame offsets of 1000 and then 1500 above
    // P1y.
    m_nFrameAdvance = AddCoord(m_nFrameAdvance, TruncCoord(P[0]));
    SetFrameOffset(ClampToInt(INT32_MIN, m_dP1y + m_nFrameAdvance, INT32_MAX));
}

void HPGLRead::CmdBP()
{
    // Reads kind and value pairs for as long as a comma follows. In BP5,1; the kind is 5 and the
    // value 1, which turns automatic rotation off, and the ';' ends the loop. GetByte returns ';'
    // once the input has ended.
    BYTE last = 0;
    do {
        BYTE c = GetByte(false);
        while (c == ' ' && !AtStop())
            c = GetByte(false);
        if (c == '1') {
            // The plot name: up to a quote or ';', then the quoted text.
            do
                c = GetByte(false);
            while (c != '"' && c != ';' && !AtStop());
            if (c == '"') {
                do
                    c = GetByte(false);
                while (c != '"' && !AtStop());
            }
            last = c;
        } else if (c >= '2' && c <= '5') {
            const BYTE kind = c;
            do {
                c = GetByte(false);
                // A second digit makes a kind such as 25, which is not handled, so the command is
                // abandoned here.
                if (c >= '0' && c <= '9')
                    return;
            } while (c != ',' && !AtStop());
            if (AtStop())
                return;
            int value = 0;
            c = GetByte(false);
            while (c >= '0' && c <= '9') {
                // Further digits are consumed but ignored once the value has nine of them, which
                // keeps it within an int.
                if (value < 100000000)
                    value = value * 10 + (c - '0');
                c = GetByte(false);
            }
            if (kind == '5' && value == 1)
                m_bAutoRotate = false;
            else if (kind == '5' && value == 0)
                m_bAutoRotate = true;
            last = c;
        } else {
            last = c;
        }
    } while (last == ',' && !AtStop());
    // The byte that ended the list goes back to the input for the parser.
    UngetByte();
    DefineUserLineType(-1, 0, nullptr);
}

// ---- pens and colours ---------------------------------------------------------------------

void HPGLRead::SelectPenNumber(int pen)
{
    // A missing number selects pen 0. Numbers from 256 up wrap onto 1 to 255, never onto 0: 256
    // gives 1, 510 gives 255 and 511 gives 1 again.
    if (pen == INT16_MIN)
        pen = 0;
    else if (pen < 0)
        return; // addresses no pen of the table
    else if (pen >= 256)
        pen = (pen - 1) % 255 + 1;
    m_nCurrentPen = pen;
    m_bPenSelected = true;
    const PenEntry& entry = m_pens[pen];
    // Must come before SendPen, which sends the width recorded here and not the one in the table.
    SetPenWidthCached(ClampToInt(0, entry.width, 10000));
    SendPen();
    m_bWhitePen = entry.color == 0xFFFFFF && m_bTransparency;
}

void HPGLRead::SendPen()
{
    // Goes past the caches on purpose: after a page advance the sink has to hear values that have
    // not changed.
    SetPenColor(m_pens[m_nCurrentPen].color);
    SetLineType(m_nLineType, m_nPatternLength);
    SetPenWidth(m_nLastWidthSent);
    SelectPen(m_nCurrentPen);
}

void HPGLRead::CmdSP()
{
    SelectPenNumber(ReadInt());
}

void HPGLRead::CmdPC()
{
    const int pen = ReadInt();
    m_bPensDefinePalette = true;
    // PC without a pen number resets every colour but leaves the widths alone.
    if (pen == INT16_MIN) {
        for (int i = 0; i < 256; ++i)
            m_pens[i].color = InitialPenColor(i);
        return;
    }
    if (pen < 0 || pen >= 256)
        return;
    double v[3] = {0, 0, 0};
    // A pen number without colour values puts back that pen's initial colour.
    if (!ReadReal(v[0])) {
        m_pens[pen].color = InitialPenColor(pen);
    } else {
        // Missing green or blue count as 0.
        if (ReadReal(v[1]))
            ReadReal(v[2]);
        int ch[3];
        for (int i = 0; i < 3; ++i) {
            const int b = m_nCRBlack[i];
            const int r = m_nCRRange[i];
            // The range exceeds a black value that is never negative, so it cannot be zero as a
            // divisor. With black 0 and range 100, a component of 20 becomes 20 * 255 / 100 = 51.
            if (b < r) {
                ch[i] = MulDivInt(ClampInt(0, ClampToInt(INT32_MIN, v[i] - b, INT32_MAX), r), 255, r);
            } else {
                // Here the scale runs downwards from the black value: with black 255 and range 0,
                // a component of 0 gives 255 and 255 gives 0. A black value of 0 yields 0 instead
                // of dividing by it, and the mask below keeps the result to one byte.
                const double t = b != 0 ? (b - v[i]) / b * 255 : 0.0;
                ch[i] = ClampToInt(INT32_MIN, t, INT32_MAX) & 0xFF;
            }
        }
        m_pens[pen].color = RGB(ch[0], ch[1], ch[2]);
    }
    // Only the pen in hand is told to the sink now; other pens send their colour when they are
    // selected.
    if (pen == m_nCurrentPen)
        SetPenColor(m_pens[pen].color);
}

void HPGLRead::CmdCR()
{
    if (ReadParams(6) != 6)
        return;
    for (int i = 0; i < 3; ++i) {
        const int black = ClampToInt(0, P[2 * i], 10000);
        // White is held at or above black, so the range is never negative. CR0,100 for a component
        // stores black 0 and range 100.
        const int white = ClampToInt(black, P[2 * i + 1], 10000);
        m_nCRBlack[i] = black;
        m_nCRRange[i] = white - black;
    }
}

void HPGLRead::CmdNP()
{
    ReadInt();
}

// ---- line types and line attributes ---------------------------------------------------------

namespace hpgl {
int MapMergeOpcodeToRop2(int opcode)
{
    if (opcode == 90)
        return R2_XORPEN;
    if (opcode == 160 || opcode == 168)
        return R2_MASKPEN;
    // This also covers opcode 0, which MC stores when merging is off.
    return R2_COPYPEN;
}
} // namespace hpgl

void HPGLRead::CmdLT()
{
    // Cleared first, so an LT that gives no length falls back to a pattern length of 0.
    m_nPatternLength = 0;
    int type = ReadInt();
    // LT alone means type 9 and remembers the type it replaces, which LT99 brings back: after
    // LT2;LT;LT99 the type is 2 again.
    if (type == INT16_MIN) {
        m_nSavedLineType = m_nLineType;
        m_nLineType = 9;
    } else if (type == 99) {
        m_nLineType = m_nSavedLineType;
    } else {
        // The sign is dropped, and types above 8 become 9.
        type = std::abs(type);
        if (type > 8)
            type = 9;
        m_nLineType = type;
        double length = 0;
        if (ReadReal(length)) {
            const int mode = ReadInt();
            if (length > 0) {
                // Mode 1 gives millimetres; otherwise, also when the mode is missing, the length
                // is a percentage of the distance from P1 to P2. With corners (0, 0) and (3000,
                // 4000), LT2,4 gives 200 units and LT2,10,1 gives 400.
                const double units = mode == 1 ? length / 25.4 * 1016
                                               : length / 100 * std::hypot(m_dP2x - m_dP1x, m_dP2y - m_dP1y);
                m_nPatternLength = ClampToInt(0, units, kCoordLimit);
            }
        }
    }
    SetLineTypeCached(m_nLineType);
}

void HPGLRead::CmdUL()
{
    const int index = ReadInt();
    if (index == INT16_MIN) {
        DefineUserLineType(-1, 0, nullptr);
        return;
    }
    int gaps[19];
    int kept = 0;
    double v = 0;
    while (ReadReal(v)) {
        // At most 19 elements are kept, but the loop goes on reading so that surplus numbers do
        // not stay in the input.
        if (kept < 19)
            gaps[kept++] = ClampToInt(INT32_MIN, v, INT32_MAX);
    }
    DefineUserLineType(std::abs(index), kept, gaps);
}

void HPGLRead::CmdLA()
{
    int kind = ReadInt();
    if (kind == INT16_MIN) {
        m_nLineCap = m_nLineJoin = 1;
        m_nMiterLimit = 5;
    }
    // Kind and value pairs may come in any number and order. An attribute not named keeps its
    // earlier value, and an unknown kind only has its value consumed.
    while (kind != INT16_MIN) {
        const int value = ReadInt();
        if (kind == 1)
            m_nLineCap = value;
        else if (kind == 2)
            m_nLineJoin = value;
        else if (kind == 3)
            m_nMiterLimit = value;
        kind = ReadInt();
    }
    SetLineAttributes(m_nLineCap, m_nLineJoin, m_nMiterLimit);
}

void HPGLRead::CmdPW()
{
    double w = 0;
    if (!ReadReal(w)) {
        for (PenEntry& pen : m_pens)
            pen.width = 0;
    } else {
        // Relative widths are per cent of the P1-P2 diagonal; absolute ones millimetres.
        const double width = m_nWidthUnit == 1 ? w * m_dDiagonal / 100 : w * 40;
        double penValue = 0;
        if (ReadReal(penValue)) {
            // Cutting off the fraction would turn such a number into pen 0, so the command is
            // dropped instead.
            if (penValue > 0 && penValue < 1)
                return;
            const int pen = ClampToInt(INT32_MIN, penValue, INT32_MAX);
            if (pen >= 0 && pen < 256)
                m_pens[pen].width = width;
        } else {
            for (PenEntry& pen : m_pens)
                pen.width = width;
        }
    }
    // The table may have changed for the pen in hand, so its width is offered to the sink; the
    // cache suppresses it if it is the same.
    SetPenWidthCached(ClampToInt(0, m_pens[m_nCurrentPen].width, 10000));
}

void HPGLRead::CmdWU()
{
    const int v = ReadInt();
    if (v == INT16_MIN) {
        for (PenEntry& pen : m_pens)
            pen.width = 0;
        m_nWidthUnit = 0;
    } else if (v == 0 || v == 1) {
        // Widths are stored in plotter units, so a change of unit affects only later PW commands.
        m_nWidthUnit = v;
    }
}

void HPGLRead::CmdMC()
{
    m_nMergeControl = 0;
    if (ReadInt() == 1) {
        const int op = ReadInt();
        // MC1 without an opcode takes 168, which maps to R2_MASKPEN.
        m_nMergeControl = op == INT16_MIN ? 168 : op;
    }
    SetRop2(MapMergeOpcodeToRop2(m_nMergeControl));
}

void HPGLRead::CmdPP()
{
    ReadInt();
}

void HPGLRead::CmdPT()
{
    double v;
    // Read only to move the input past the parameter; the value is not used.
    ReadReal(v);
}
