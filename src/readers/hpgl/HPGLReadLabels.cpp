// Labels and user-defined characters: the label state commands, LB with its text groups, symbol
// marks, and the reader's side of the stick font (its strokes go through the polyline
// accumulator, so the input window and merge control apply to text like to any other line).
#include "readers/hpgl/HPGLRead.h"

#include "readers/hpgl/HpglHelpers.h"

#include <algorithm>
#include <cmath>

using namespace hpgl;

namespace {

// A label keeps this many bytes; the rest up to the terminator is read and dropped.
constexpr int kLabelBytes = 256;
// Pen widths the reader sends stay within the range of the pen table's widths.
constexpr int kMaxPenWidth = 10000;
constexpr double kUnitsPerCm = 400;
constexpr double kUnitsPerPoint = 1016.0 / 72;
constexpr double kCapHeightOfBody = 0.7;

// Glyph strokes go through the reader's polyline accumulator in a run of their own: a symbol mark
// drawn in the middle of an encoded polyline must neither emit nor lose the points gathered so far.
class GlyphRun final : public StickStrokeSink {
public:
    explicit GlyphRun(HPGLRead& reader) : m_reader(reader), m_saved(reader.m_run.count > 0)
    {
        if (m_saved)
            m_run = reader.m_run;
        reader.m_run.count = 0;
    }
    ~GlyphRun() override
    {
        m_reader.FlushPolyline();
        if (m_saved)
            m_reader.m_run = m_run;
    }
    GlyphRun(const GlyphRun&) = delete;
    GlyphRun& operator=(const GlyphRun&) = delete;

    void AppendPoint(double x, double y) override { m_reader.AppendPolylinePoint(x, y); }
    void Flush() override { m_reader.FlushPolyline(); }

private:
    HPGLRead& m_reader;
    bool m_saved;
    HPGLRead::PolylineAccumulator m_run;
};

} // namespace

// ---- the reader's side of the stick font ------------------------------------------------------

StickLabelState HPGLRead::StickState() const
{
    StickLabelState s;
    s.width = m_dCharWidth;
    s.height = m_dCharHeight;
    s.slant = m_dSlant;
    s.dirX = m_dLabelDirX;
    s.dirY = m_dLabelDirY;
    s.path = m_nLabelPath;
    s.charFactor = m_dExtraSpace;
    s.lineFactor = m_dExtraLine;
    s.proportional = StickProportional(m_stdFont.spacing, m_bFixedSpaceDefault, m_bFontSelected);
    s.sets = {m_nCharSet, m_nAltCharSet, m_stdFont.charSet};
    return s;
}

int HPGLRead::CharStrokeWidth() const
{
    // The character size is in user units while scaling is on, the pen width always in plotter
    // units: text must not get thinner or thicker because a drawing chose other user units.
    const double w = m_bScaling ? m_dCharWidth * m_dSx : m_dCharWidth;
    const double h = m_bScaling ? m_dCharHeight * m_dSy : m_dCharHeight;
    return std::min(StickStrokeWidth(w, h, m_stdFont.weight), kMaxPenWidth);
}

// Text is drawn solid with the stroke width of the font; the line type and width last sent come
// back afterwards, so the strokes that follow keep theirs.
template <class Draw> int HPGLRead::WithTextPen(Draw&& draw)
{
    const int lineType = m_nLastLineTypeSent;
    const int width = m_nLastWidthSent;
    SetLineTypeCached(9);
    if (const int w = CharStrokeWidth())
        SetPenWidth(w);
    const int result = draw();
    SetLineTypeCached(lineType);
    SetPenWidth(width);
    return result;
}

int HPGLRead::DrawStickGlyphs(double bx, double by, const BYTE* bytes, int n)
{
    if (n <= 0)
        return 0;
    return WithTextPen([&] {
        StickLabelState s = StickState();
        int drawn = 0;
        {
            GlyphRun run(*this);
            drawn = hpgl::DrawStickGlyphs(s, bx, by, bytes, n, run);
        }
        // A shift out inside the string leaves the standard set in force behind it.
        m_nCharSet = s.sets.current;
        return drawn;
    });
}

void HPGLRead::DrawLabelText(const BYTE* bytes, int n, double x, double y, int originH, int originV)
{
    m_dLabelX = x;
    m_dLabelY = y;
    if (n <= 0)
        return;
    WithTextPen([&] {
        StickLabelState s = StickState();
        int drawn = 0;
        {
            GlyphRun run(*this);
            drawn = DrawStickLabel(s, m_dLabelX, m_dLabelY, bytes, n, originH, originV, run);
        }
        m_nCharSet = s.sets.current;
        return drawn;
    });
}

void HPGLRead::DrawSymbol(double x, double y)
{
    const BYTE mark = m_cSymbolMode;
    DrawStickGlyphs(x, y, &mark, 1);
}

void HPGLRead::SetCharSize(double width, double height)
{
    m_dCharWidth = width;
    m_dCharHeight = height;
}

void HPGLRead::SetLabelDirection(double angle)
{
    double v[2];
    PolarToVector(v, angle, 1);
    m_dLabelDirX = v[0];
    m_dLabelDirY = v[1];
}

// ---- label text -------------------------------------------------------------------------------

void HPGLRead::CmdDT()
{
    const BYTE t = GetByte(true);
    if (AtStop())
        return;
    if (t == ';') {
        m_cTerminator = 3;
        return;
    }
    m_cTerminator = t;
    m_bTerminatorPrinted = ReadInt() == 0;
}

void HPGLRead::CmdLB()
{
    const double angle = std::atan2(m_dLabelDirY, m_dLabelDirX);
    const int anchor = 1 + m_nLabelOriginH + 3 * (2 - m_nLabelOriginV);
    m_dLabelX = m_dPenX;
    m_dLabelY = m_dPenY;

    BYTE text[kLabelBytes];
    int length = 0;
    for (;;) {
        const BYTE c = GetByte(true);
        if (AtStop() || c == m_cTerminator)
            break;
        if (length < kLabelBytes)
            text[length++] = c;
    }
    if (m_bTerminatorPrinted && length < kLabelBytes)
        text[length++] = m_cTerminator;

    // Each line of the label is a text group of its own; CR and LF between them move the pen
    // as the plotter does (transparent data hands them to the font instead).
    int start = 0;
    while (start < length) {
        int end = length;
        if (!m_bTransparentData) {
            end = start;
            while (end < length && text[end] != '\r' && text[end] != '\n')
                ++end;
        }
        const POINT at = ToPlotter(m_dPenX, m_dPenY);
        const double height = TruncCoord(m_bScaling ? m_dCharHeight * m_dSy : m_dCharHeight);
        BeginText(reinterpret_cast<const char*>(text + start), end - start, at.x, at.y, angle, 0.0, height,
                  anchor);
        DrawLabelText(text + start, end - start, m_dPenX, m_dPenY, m_nLabelOriginH, m_nLabelOriginV);
        EndText();
        if (end < length) {
            if (text[end] == '\n') {
                const StickVector line = LineAdvanceVector();
                m_dPenX = m_dLabelX - line.x;
                m_dPenY = m_dLabelY - line.y;
                m_dLabelX = m_dCRPointX = m_dPenX;
                m_dLabelY = m_dCRPointY = m_dPenY;
            } else {
                m_dPenX = m_dLabelX = m_dCRPointX;
                m_dPenY = m_dLabelY = m_dCRPointY;
            }
            start = end + 1;
        } else {
            start = end;
        }
    }
    m_dPenX = m_dLabelX;
    m_dPenY = m_dLabelY;
}

void HPGLRead::CmdCP()
{
    if (ReadParams(2) == 2) {
        const StickVector c = CharAdvanceVector();
        const StickVector l = LineAdvanceVector();
        m_dPenX += P[0] * c.x + P[1] * l.x;
        m_dPenY += P[0] * c.y + P[1] * l.y;
        return;
    }
    // Carriage return and line feed.
    const StickVector l = LineAdvanceVector();
    m_dPenX = m_dCRPointX = m_dCRPointX - l.x;
    m_dPenY = m_dCRPointY = m_dCRPointY - l.y;
}

// ---- size, direction, placement -----------------------------------------------------------------

namespace {

// A size in plotter units as user units along one axis (a zero factor leaves it as it is).
double UserSize(const HPGLRead& r, double plotterUnits, double factor)
{
    return r.m_bScaling && factor != 0 ? plotterUnits / factor : plotterUnits;
}

} // namespace

void HPGLRead::CmdSI()
{
    const int n = ReadParams(2);
    if (n == 0) {
        if (m_bFontSelected && m_stdFont.height > 0)
            return;
        SetCharSize(UserSize(*this, 0.5 * kUnitsPerCm, m_dSx), UserSize(*this, kUnitsPerCm, m_dSy));
        return;
    }
    const double w = UserSize(*this, P[0] * kUnitsPerCm, m_dSx);
    const double h = n == 2 ? UserSize(*this, P[1] * kUnitsPerCm, m_dSy) : m_dCharHeight;
    SetCharSize(w, h);
}

void HPGLRead::CmdSR()
{
    const int n = ReadParams(2);
    const double pw = n >= 1 ? P[0] : 0.75;
    const double ph = n >= 2 ? P[1] : 1.5;
    const double w = UserSize(*this, pw / 100 * std::fabs(m_dP2x - m_dP1x), m_dSx);
    // One number sets the width only.
    const double h = n == 1 ? m_dCharHeight : UserSize(*this, ph / 100 * std::fabs(m_dP2y - m_dP1y), m_dSy);
    SetCharSize(w, h);
}

void HPGLRead::CmdDI()
{
    const int n = ReadParams(2);
    const bool given = n == 2 && (P[0] != 0 || P[1] != 0);
    SetLabelDirection(given ? std::atan2(P[1], P[0]) : 0.0);
}

void HPGLRead::CmdDR()
{
    const int n = ReadParams(2);
    SetLabelDirection(n == 2 ? std::atan2(P[1] * (m_dP2y - m_dP1y), P[0] * (m_dP2x - m_dP1x)) : 0.0);
}

void HPGLRead::CmdLO()
{
    const int v = ReadInt();
    if (v == 10)
        return;
    if (v >= 1 && v <= 19) {
        // 11 to 19 are the same placements as 1 to 9 (the plotter's offset forms).
        const int d = v % 10;
        m_nLabelOriginH = (d - 1) / 3;
        m_nLabelOriginV = (d - 1) % 3;
    } else {
        m_nLabelOriginH = m_nLabelOriginV = 0;
    }
}

void HPGLRead::CmdSL()
{
    m_dSlant = ReadParams(1) == 1 ? P[0] : 0.0;
}

void HPGLRead::CmdES()
{
    const int n = ReadParams(2);
    if (n == 0)
        return;
    m_dExtraSpace = 1 + P[0];
    m_dExtraLine = n == 2 ? 1 + P[1] : 1.0;
}

void HPGLRead::CmdDV()
{
    const int v = ReadInt();
    m_nLabelPath = v == INT16_MIN ? 0 : v;
}

// ---- fonts and character sets ---------------------------------------------------------------------

void HPGLRead::CmdSD()
{
    for (;;) {
        const int kind = ReadInt();
        if (kind == INT16_MIN)
            return;
        // Kinds without a value of their own: what follows is the next kind.
        if (kind < 1 || kind > 7)
            continue;
        const int v = ReadInt();
        if (kind == 6) {
            m_stdFont.weight = v < 0 ? 0 : v;
            continue;
        }
        if (v == INT16_MIN)
            continue;
        switch (kind) {
        case 1:
            m_stdFont.charSet = v;
            m_nCharSet = v;
            break;
        case 2:
            m_stdFont.spacing = v;
            break;
        case 3:
            m_stdFont.pitch = v;
            break;
        case 4:
            m_stdFont.height = v;
            break;
        case 5:
            m_stdFont.posture = v;
            break;
        default:
            m_stdFont.typeface = v;
            break;
        }
    }
}

void HPGLRead::CmdAD()
{
    // Only the alternate character set is used: the font attributes in force are always the
    // standard font's.
    if (ReadInt() != 1)
        return;
    const int v = ReadInt();
    if (v == INT16_MIN)
        return;
    m_altFont.charSet = v;
    m_nAltCharSet = v;
}

void HPGLRead::CmdSS()
{
    m_nCharSet = m_stdFont.charSet;
    m_bFontSelected = true;
    if (m_stdFont.height == 0)
        return;
    // The point size is the body of the type, as for printer fonts: capitals stand at 0.7 of
    // it, so that lines set at the point size clear each other. The width keeps the pitch the
    // body gives.
    const double body = m_stdFont.height * kUnitsPerPoint;
    SetCharSize(UserSize(*this, 0.4 * body, m_dSx), UserSize(*this, kCapHeightOfBody * body, m_dSy));
}

void HPGLRead::CmdSA()
{
    m_nCharSet = m_nAltCharSet;
    m_bFontSelected = true;
}

void HPGLRead::CmdCS()
{
    const int v = ReadInt();
    if (v != INT16_MIN && m_nCharSet == 0)
        m_nCharSet = v;
}

void HPGLRead::CmdTD()
{
    const int v = ReadInt();
    m_bTransparentData = v != INT16_MIN && v != 0;
}

void HPGLRead::CmdSM()
{
    const BYTE c = GetByte(true);
    m_cSymbolMode = AtStop() || c == ';' || c == '\n' || c == '\r' ? 0 : c;
}

void HPGLRead::CmdLM()
{
    const int v = ReadInt();
    m_nLM = v == INT16_MIN ? 0 : v;
}

// ---- user-defined characters ---------------------------------------------------------------------

void HPGLRead::CmdUC()
{
    WithTextPen([&] {
        m_dLabelX = m_dPenX;
        m_dLabelY = m_dPenY;
        const StickVector end = RunUserChar(
            m_dPenX, m_dPenY, m_dCharWidth, m_dCharHeight, [&](double& v) { return ReadReal(v); },
            [&](bool down, double x, double y) {
                if (down)
                    DrawTo(x, y);
                else
                    MoveTo(x, y);
            });
        m_dLabelX = end.x;
        m_dLabelY = end.y;
        MoveTo(end.x, end.y);
        return 0;
    });
}
