#include "CgmReader.h"

#include "export/cgm/CgmElements.h"
#include "platform/PackedDib.h"
#include "platform/PluginInterface.h"
#include "readers/hpgl/font/StickCodePage.h"
#include "readers/hpgl/font/StickFont.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace qx::cgm {

namespace {

using qx::plugins::kReadOverBound;
using qx::plugins::kReadTruncated;

constexpr double kPi = 3.14159265358979323846;
constexpr double kUnitsPerInch = 1016;
constexpr double kUnitsPerMm = kUnitsPerInch / 25.4;
// Abstract scaling: one VDC unit is 1/300 inch, the unit the program's CGM writer uses.
constexpr double kAbstractUnitsPerVdc = kUnitsPerInch / 300;
// Scaled widths and sizes multiply a nominal value: a thin line of one 1/300 inch, a marker of
// 1/50 inch.
constexpr double kNominalLineWidth = kUnitsPerInch / 300;
constexpr double kNominalMarkerSize = kUnitsPerInch / 50;
// The sink's line types that the standard CGM types leave free (dash, dot, dash-dot and
// dash-dot-dot are 2, 1, 4 and 6, solid is 9): a private type defined on one of those would
// change every line of the standard type as well. And the elements one of them holds.
constexpr int kFreeLineTypes[] = {0, 3, 5, 7, 8};
constexpr std::size_t kMaxDashElements = 20;
// Private line types one picture may define.
constexpr std::size_t kMaxDashCycles = 1024;
// Spacing of hatch lines: a little over 1/16 inch.
constexpr int kHatchSpacing = 64;
// Colour tables hold the indices up to the metafile's maximum colour index, at least 256 (writers
// often leave the maximum at its default of 63 and define more) and at most this many entries.
constexpr std::int64_t kMaxColourTable = 65536;
constexpr std::int64_t kMinColourTable = 256;
// Points of one primitive the sink is given.
constexpr std::size_t kMaxPoints = std::size_t{1} << 24;
// Segments of a full ellipse or circle turned into a polygon.
constexpr int kMinSegments = 16;
constexpr int kMaxSegments = 1440;
// Points of one cubic Bezier piece.
constexpr int kBezierSteps = 24;
// Bytes the bitmaps of all cell arrays of a file may take together: a run-length cell array
// fills a row of any length from a few bytes, so a small file could ask for gigabytes of cells
// element after element. Whatever the file's size, this much is allowed.
constexpr std::uint64_t kMinCellArrayBytes = std::uint64_t{256} << 20;
constexpr std::uint64_t kCellArrayBytesPerInputByte = 4096;

struct RealPrecision {
    bool fixed = true; // fixed point (whole and fraction halves) or IEEE floating point
    int bits = 32;
};

// Reads typed parameters from one element; any read past the end clears ok.
class Params {
public:
    explicit Params(const std::vector<std::uint8_t>& bytes) : m_p(bytes.data()), m_n(bytes.size()) {}

    bool ok = true;
    std::size_t Left() const { return m_n - m_at; }
    std::size_t At() const { return m_at; }
    void AlignWord()
    {
        if (m_at % 2)
            Skip(1);
    }
    void Skip(std::size_t n)
    {
        if (n > Left()) {
            ok = false;
            m_at = m_n;
        } else {
            m_at += n;
        }
    }
    std::uint64_t Unsigned(int bits)
    {
        const std::size_t n = std::size_t(bits / 8);
        if (n > Left() || n == 0) {
            ok = false;
            m_at = m_n;
            return 0;
        }
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v = v << 8 | m_p[m_at + i];
        m_at += n;
        return v;
    }
    std::int64_t Signed(int bits)
    {
        const std::uint64_t v = Unsigned(bits);
        if (bits >= 64)
            return std::int64_t(v);
        const std::uint64_t sign = std::uint64_t{1} << (bits - 1);
        return std::int64_t(v ^ sign) - std::int64_t(sign);
    }
    int Enum() { return int(Signed(16)); }
    double Real(RealPrecision prec)
    {
        if (prec.fixed) {
            const int half = prec.bits / 2;
            const double whole = double(Signed(half));
            const double fraction = double(Unsigned(half)) / std::ldexp(1.0, half);
            return whole + fraction;
        }
        if (prec.bits == 64)
            return std::bit_cast<double>(Unsigned(64));
        return double(std::bit_cast<float>(std::uint32_t(Unsigned(32))));
    }
    // A string: a length byte, 255 announcing 15-bit lengths of continued pieces.
    std::string String()
    {
        std::string s;
        std::size_t n = std::size_t(Unsigned(8));
        if (!ok)
            return s;
        if (n < 255) {
            Append(s, n);
            return s;
        }
        bool more = true;
        while (more && ok) {
            const std::uint64_t w = Unsigned(16);
            more = (w & 0x8000) != 0;
            Append(s, std::size_t(w & 0x7FFF));
        }
        return s;
    }

private:
    void Append(std::string& s, std::size_t n)
    {
        if (n > Left()) {
            ok = false;
            n = Left();
        }
        s.append(reinterpret_cast<const char*>(m_p + m_at), n);
        m_at += n;
    }

    const std::uint8_t* m_p;
    std::size_t m_n;
    std::size_t m_at = 0;
};

struct Pt {
    double x = 0, y = 0;
};

int ClampInt(double v)
{
    if (!(v == v))
        return 0;
    return int(std::clamp(std::lround(std::clamp(v, double(INT_MIN), double(INT_MAX))), long(INT_MIN),
                          long(INT_MAX)));
}

bool Finite(Pt p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

COLORREF Rgb(int r, int g, int b)
{
    return COLORREF(r | g << 8 | b << 16);
}

// A sink call that fails ends the read; the error travels up as this exception.
struct SinkFailed {
    HRESULT hr;
};

void Check(HRESULT hr)
{
    if (FAILED(hr))
        throw SinkFailed{hr};
}

// A colour as an element gives it: in indexed mode an index resolved when drawing (the table
// may change after the attribute), else a direct colour.
struct ColourSpec {
    bool direct = false;
    std::uint64_t index = 1;
    COLORREF rgb = 0;
};

struct FillStyle {
    int interior = 0; // 0 hollow, 1 solid, 2 pattern, 3 hatch, 4 empty
    ColourSpec fill;
    int hatch = 1;
    bool edgeVisible = false;
    int edgeType = 1;
    double edgeWidth = 1; // as given: VDC or a scale factor by the edge width mode
    ColourSpec edge;
};

class CgmReader {
public:
    CgmReader(CParserInterface& sink, const CgmReadLimits& limits) : m_sink(sink), m_limits(limits)
    {
        m_table.assign(2, 0);
        m_table[0] = Rgb(255, 255, 255);
    }

    HRESULT Read(std::span<const std::uint8_t> file);

private:
    // ---- element dispatch --------------------------------------------------------------------
    void Element(const CgmElementBytes& e, int depth);
    void MetafileDescriptor(int id, Params& p, const CgmElementBytes& e, int depth);
    void PictureDescriptor(int id, Params& p);
    void Control(int id, Params& p);
    void Primitive(int id, Params& p);
    void Attribute(int id, Params& p);

    // ---- typed parameters --------------------------------------------------------------------
    double Vdc(Params& p) { return m_vdcReal ? p.Real(m_vdcRealPrec) : double(p.Signed(m_vdcIntBits)); }
    Pt Point(Params& p)
    {
        const double x = Vdc(p);
        const double y = Vdc(p);
        return {x, y};
    }
    std::size_t PointBytes() const
    {
        return std::size_t(2 * (m_vdcReal ? m_vdcRealPrec.bits : m_vdcIntBits) / 8);
    }
    std::int64_t Index(Params& p) { return p.Signed(m_indexBits); }
    std::int64_t Integer(Params& p) { return p.Signed(m_intBits); }
    double Real(Params& p) { return p.Real(m_realPrec); }
    COLORREF Direct(Params& p, int bits);
    ColourSpec Colour(Params& p);
    COLORREF Resolve(ColourSpec c) const { return c.direct ? c.rgb : Indexed(c.index); }
    COLORREF Indexed(std::uint64_t index) const
    {
        return index < m_table.size() ? m_table[std::size_t(index)] : Rgb(0, 0, 0);
    }
    bool ReadRealPrecision(Params& p, RealPrecision& out);
    std::vector<Pt> Points(Params& p);

    // ---- geometry ----------------------------------------------------------------------------
    Pt Map(Pt v) const { return {(v.x - m_ext[0].x) * m_sx, (v.y - m_ext[0].y) * m_sy}; }
    POINT Sink(Pt v) const
    {
        const Pt m = Map(v);
        return {ClampInt(m.x), ClampInt(m.y)};
    }
    double Length(double vdc) const { return std::fabs(vdc) * m_scale; }
    double Mirror() const { return (m_sx < 0) != (m_sy < 0) ? -1 : 1; }
    double WidthUnits(double value, int mode, double nominal) const;
    bool Clipped(const std::vector<Pt>& pts) const;
    void UpdateScale();

    // ---- drawing -----------------------------------------------------------------------------
    void Pen(ColourSpec colour, double width, int type);
    struct DashCycle;
    DashCycle* DashCycleOf(std::int64_t type);
    int DashSlot(std::int64_t type);
    void DefineDashCycle(Params& p);
    void LinePen()
    {
        Pen(m_lineColour, WidthUnits(m_lineWidth, m_lineWidthMode, kNominalLineWidth), m_lineType);
    }
    void DrawPolyline(const std::vector<Pt>& pts);
    void DrawArea(const std::vector<std::vector<Pt>>& rings,
                  const std::vector<std::vector<bool>>* edges = nullptr);
    void DrawMarkers(const std::vector<Pt>& pts);
    void ArcOut(std::vector<Pt> pts, int close, Pt centre);
    void DrawText(Pt at, const std::string& text, bool append);
    void CellArray(Params& p);
    std::vector<Pt> EllipsePoints(Pt c, Pt a, Pt b, double t0, double sweep) const;
    int Segments(double radius, double sweep) const;
    static double ParamAngle(Pt a, Pt b, Pt v);

    CParserInterface& m_sink;
    CgmReadLimits m_limits;

    // metafile descriptor
    bool m_vdcReal = false;
    int m_intBits = 16;
    RealPrecision m_realPrec;
    int m_indexBits = 16;
    int m_colourBits = 8;
    int m_colourIndexBits = 8;
    std::int64_t m_maxColourIndex = 63;
    int m_extMin[3] = {0, 0, 0};
    int m_extMax[3] = {255, 255, 255};
    // picture descriptor and control
    bool m_metric = false;
    double m_metricFactor = 1;
    bool m_directColour = false;
    int m_lineWidthMode = 1, m_markerSizeMode = 1, m_edgeWidthMode = 1;
    Pt m_ext[2] = {{0, 0}, {32767, 32767}};
    int m_vdcIntBits = 16;
    RealPrecision m_vdcRealPrec;
    Pt m_clip[2] = {{0, 0}, {32767, 32767}};
    bool m_clipSet = false;
    bool m_clipOn = true;
    double m_sx = kAbstractUnitsPerVdc, m_sy = kAbstractUnitsPerVdc, m_scale = kAbstractUnitsPerVdc;
    // Private line and edge types (negative indices) the picture defines: the length of one
    // cycle in sink units and its dashes and gaps as relative lengths. Each one drawn gets a user
    // line type of the sink, while the sink has one left.
    struct DashCycle {
        double length = 0;
        std::vector<int> elements;
        int slot = -1;
    };
    std::vector<std::pair<std::int64_t, DashCycle>> m_dashCycles;
    int m_dashSlotsUsed = 0;
    // attributes
    std::vector<COLORREF> m_table;
    int m_lineType = 1;
    double m_lineWidth = 1;
    ColourSpec m_lineColour;
    int m_lineCap = 1, m_lineJoin = 1;
    int m_markerType = 3;
    double m_markerSize = 1;
    ColourSpec m_markerColour;
    ColourSpec m_textColour;
    double m_charHeight = 0; // 0: 1 % of the extent's height, set with the extent
    bool m_charHeightSet = false;
    Pt m_charUp{0, 1}, m_charBase{1, 0};
    int m_alignH = 0, m_alignV = 0;
    FillStyle m_fill;
    // what the sink was last given
    COLORREF m_sentColour = ~COLORREF(0);
    int m_sentWidth = -1;
    int m_sentType = INT_MIN;
    int m_sentTypeLength = -1;
    int m_sentFill = -1;
    // text run for APPEND TEXT
    double m_labelX = 0, m_labelY = 0;
    bool m_haveLabel = false;
    // picture state
    int m_pictures = 0;
    bool m_inPicture = false;
    bool m_done = false;
    bool m_truncated = false;
    // the boundary of a figure being gathered: open primitives join the last ring
    bool m_inFigure = false;
    std::vector<std::vector<Pt>> m_figure;
    std::size_t m_figurePoints = 0;
    bool m_overBound = false;
    // bytes the cell arrays of the file may still take
    std::uint64_t m_cellBytesLeft = 0;
};

// ---- framing ---------------------------------------------------------------------------------

HRESULT CgmReader::Read(std::span<const std::uint8_t> file)
{
    if (!IsBinaryCgm(file))
        return E_FAIL;
    m_cellBytesLeft = std::max(kMinCellArrayBytes, std::uint64_t(file.size()) * kCellArrayBytesPerInputByte);
    std::size_t at = 0;
    CgmElementBytes e;
    try {
        std::size_t lastProgress = 0;
        while (!m_done) {
            // A length past the end stops the read; what was drawn so far stays.
            const CgmFrame frame = NextCgmElement(file, at, e);
            if (frame != CgmFrame::Element) {
                m_truncated = true;
                break;
            }
            Element(e, 0);
            if (at - lastProgress > (std::size_t{1} << 20)) {
                lastProgress = at;
                Check(m_sink.Progress(int(at * 100 / file.size())));
            }
        }
    } catch (const SinkFailed& failed) {
        return failed.hr;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // A metafile without its END METAFILE lost its end; a cell array over the bound is missing.
    if (m_truncated)
        return kReadTruncated;
    return m_overBound ? kReadOverBound : S_OK;
}

void CgmReader::Element(const CgmElementBytes& e, int depth)
{
    Params p(e.params);
    switch (e.elementClass) {
    case 0:
        switch (e.id) {
        case 2: // END METAFILE
            m_done = true;
            break;
        case 3: // BEGIN PICTURE: the host shows one page, so later pictures are not drawn
            ++m_pictures;
            m_inPicture = m_pictures == 1;
            if (!m_inPicture)
                m_done = true;
            break;
        case 5: // END PICTURE
            m_inPicture = false;
            break;
        case 8: // BEGIN FIGURE: the primitives up to END FIGURE bound one filled area
            m_inFigure = m_inPicture;
            m_figure.assign(1, {});
            m_figurePoints = 0;
            break;
        case 9: { // END FIGURE
            if (!m_inFigure)
                break;
            m_inFigure = false;
            std::vector<std::vector<Pt>> rings;
            for (auto& ring : m_figure)
                if (ring.size() >= 2)
                    rings.push_back(std::move(ring));
            m_figure.clear();
            if (!rings.empty())
                DrawArea(rings);
            break;
        }
        default: // no-op, BEGIN METAFILE, PICTURE BODY, segments
            break;
        }
        break;
    case 1:
        MetafileDescriptor(e.id, p, e, depth);
        break;
    case 2:
        PictureDescriptor(e.id, p);
        break;
    case 3:
        Control(e.id, p);
        break;
    case 4:
        if (m_inPicture)
            Primitive(e.id, p);
        break;
    case 5:
        Attribute(e.id, p);
        break;
    default: // escapes, externals, segment control, application structures
        break;
    }
}

void CgmReader::MetafileDescriptor(int id, Params& p, const CgmElementBytes& e, int depth)
{
    // Integers, indices and colours come in whole bytes of 8 to 32 bits; other sizes are refused.
    const auto setBits = [&](int& target) {
        const std::int64_t bits = Integer(p);
        if (p.ok && (bits == 8 || bits == 16 || bits == 24 || bits == 32))
            target = int(bits);
    };
    switch (id) {
    case 3: { // VDC TYPE
        const int type = p.Enum();
        if (p.ok && (type == 0 || type == 1))
            m_vdcReal = type == 1;
        break;
    }
    case 4: // INTEGER PRECISION
        setBits(m_intBits);
        break;
    case 5: // REAL PRECISION
        ReadRealPrecision(p, m_realPrec);
        break;
    case 6: // INDEX PRECISION
        setBits(m_indexBits);
        break;
    case 7: // COLOUR PRECISION
        setBits(m_colourBits);
        break;
    case 8: // COLOUR INDEX PRECISION
        setBits(m_colourIndexBits);
        break;
    case 9: { // MAXIMUM COLOUR INDEX
        const std::uint64_t max = p.Unsigned(m_colourIndexBits);
        if (p.ok)
            m_maxColourIndex = std::int64_t(std::min<std::uint64_t>(max, kMaxColourTable - 1));
        break;
    }
    case 10: { // COLOUR VALUE EXTENT: the black and the white reference of direct colours
        int v[6];
        for (int& c : v)
            c = int(std::min<std::uint64_t>(p.Unsigned(m_colourBits), INT_MAX));
        if (p.ok)
            for (int i = 0; i < 3; ++i)
                if (v[3 + i] > v[i]) {
                    m_extMin[i] = v[i];
                    m_extMax[i] = v[3 + i];
                }
        break;
    }
    case 12: { // METAFILE DEFAULTS REPLACEMENT: elements nested in the parameters
        if (depth > 0)
            break;
        std::size_t at = 0;
        CgmElementBytes inner;
        while (NextCgmElement(e.params, at, inner) == CgmFrame::Element)
            Element(inner, depth + 1);
        break;
    }
    default: // version, description, element list, font and character set lists
        break;
    }
}

bool CgmReader::ReadRealPrecision(Params& p, RealPrecision& out)
{
    const int form = p.Enum();
    const std::int64_t exponent = Integer(p);
    const std::int64_t fraction = Integer(p);
    if (!p.ok)
        return false;
    // Floating point 9/23 and 12/52, fixed point 16/16 and 32/32 are the sizes there are.
    if (form == 0 && exponent == 9 && fraction == 23)
        out = {false, 32};
    else if (form == 0 && exponent == 12 && fraction == 52)
        out = {false, 64};
    else if (form == 1 && exponent == 16 && fraction == 16)
        out = {true, 32};
    else if (form == 1 && exponent == 32 && fraction == 32)
        out = {true, 64};
    else
        return false;
    return true;
}

void CgmReader::PictureDescriptor(int id, Params& p)
{
    switch (id) {
    case 1: { // SCALING MODE: the metric factor is a 32-bit floating real whatever REAL PRECISION says
        const int mode = p.Enum();
        const double factor = p.Left() >= 4 ? p.Real({false, 32}) : 1.0;
        if (!p.ok && mode != 0)
            break;
        m_metric = mode == 1 && std::isfinite(factor) && factor > 0;
        m_metricFactor = m_metric ? factor : 1.0;
        UpdateScale();
        break;
    }
    case 2: { // COLOUR SELECTION MODE
        const int mode = p.Enum();
        if (p.ok && (mode == 0 || mode == 1))
            m_directColour = mode == 1;
        break;
    }
    case 3:
    case 4:
    case 5: { // how line widths, marker sizes and edge widths are given: absolute or scaled
        const int mode = p.Enum();
        if (!p.ok || mode < 0 || mode > 3)
            break;
        (id == 3 ? m_lineWidthMode : id == 4 ? m_markerSizeMode : m_edgeWidthMode) = mode;
        break;
    }
    case 6: { // VDC EXTENT
        const Pt a = Point(p);
        const Pt b = Point(p);
        if (!p.ok || !Finite(a) || !Finite(b) || a.x == b.x || a.y == b.y)
            break;
        m_ext[0] = a;
        m_ext[1] = b;
        if (!m_clipSet) {
            m_clip[0] = a;
            m_clip[1] = b;
        }
        UpdateScale();
        break;
    }
    case 7: { // BACKGROUND COLOUR
        const COLORREF c = Direct(p, m_colourBits);
        if (p.ok && !m_table.empty())
            m_table[0] = c;
        break;
    }
    case 17: // LINE AND EDGE TYPE DEFINITION
        DefineDashCycle(p);
        break;
    default:
        break;
    }
}

void CgmReader::UpdateScale()
{
    const double unit = m_metric ? m_metricFactor * kUnitsPerMm : kAbstractUnitsPerVdc;
    m_scale = std::isfinite(unit) && unit > 0 ? unit : kAbstractUnitsPerVdc;
    // The first corner of the extent is the picture's lower left; either axis may run downwards.
    m_sx = m_ext[1].x < m_ext[0].x ? -m_scale : m_scale;
    m_sy = m_ext[1].y < m_ext[0].y ? -m_scale : m_scale;
    if (!m_charHeightSet)
        m_charHeight = std::fabs(m_ext[1].y - m_ext[0].y) / 100;
}

void CgmReader::Control(int id, Params& p)
{
    switch (id) {
    case 1: { // VDC INTEGER PRECISION
        const std::int64_t bits = Integer(p);
        if (p.ok && (bits == 16 || bits == 24 || bits == 32))
            m_vdcIntBits = int(bits);
        break;
    }
    case 2: // VDC REAL PRECISION
        ReadRealPrecision(p, m_vdcRealPrec);
        break;
    case 5: { // CLIP RECTANGLE
        const Pt a = Point(p);
        const Pt b = Point(p);
        if (p.ok && Finite(a) && Finite(b)) {
            m_clip[0] = a;
            m_clip[1] = b;
            m_clipSet = true;
        }
        break;
    }
    case 6: { // CLIP INDICATOR
        const int on = p.Enum();
        if (p.ok)
            m_clipOn = on != 0;
        break;
    }
    default:
        break;
    }
}

COLORREF CgmReader::Direct(Params& p, int bits)
{
    int c[3];
    for (int i = 0; i < 3; ++i) {
        const double v = double(p.Unsigned(bits));
        const double span = double(m_extMax[i]) - m_extMin[i];
        c[i] = int(std::lround(std::clamp((v - m_extMin[i]) * 255 / span, 0.0, 255.0)));
    }
    return Rgb(c[0], c[1], c[2]);
}

ColourSpec CgmReader::Colour(Params& p)
{
    if (m_directColour)
        return {true, 0, Direct(p, m_colourBits)};
    return {false, p.Unsigned(m_colourIndexBits), 0};
}

std::vector<Pt> CgmReader::Points(Params& p)
{
    std::vector<Pt> pts;
    const std::size_t size = PointBytes();
    // A list that does not end on a whole point is malformed.
    if (p.Left() % size != 0) {
        p.ok = false;
        return pts;
    }
    const std::size_t n = std::min(p.Left() / size, kMaxPoints);
    pts.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Pt v = Point(p);
        if (Finite(v))
            pts.push_back(v);
    }
    return pts;
}

double CgmReader::WidthUnits(double value, int mode, double nominal) const
{
    if (!std::isfinite(value) || value < 0)
        return 0;
    switch (mode) {
    case 0: // absolute: VDC
        return value * m_scale;
    case 2: // fractional: of the extent's width
        return value * std::fabs(m_ext[1].x - m_ext[0].x) * m_scale;
    case 3: // millimetres
        return value * kUnitsPerMm;
    default: // scaled: of the nominal value
        return value * nominal;
    }
}

bool CgmReader::Clipped(const std::vector<Pt>& pts) const
{
    if (!m_clipOn || pts.empty())
        return false;
    const double x1 = std::min(m_clip[0].x, m_clip[1].x), x2 = std::max(m_clip[0].x, m_clip[1].x);
    const double y1 = std::min(m_clip[0].y, m_clip[1].y), y2 = std::max(m_clip[0].y, m_clip[1].y);
    for (const Pt& v : pts)
        if (v.x >= x1 && v.x <= x2 && v.y >= y1 && v.y <= y2)
            return false;
    // No point inside: drawn only when the shape's box still crosses the rectangle.
    double bx1 = pts[0].x, bx2 = bx1, by1 = pts[0].y, by2 = by1;
    for (const Pt& v : pts) {
        bx1 = std::min(bx1, v.x), bx2 = std::max(bx2, v.x);
        by1 = std::min(by1, v.y), by2 = std::max(by2, v.y);
    }
    return bx2 < x1 || bx1 > x2 || by2 < y1 || by1 > y2;
}

// ---- primitives ------------------------------------------------------------------------------

void CgmReader::Pen(ColourSpec wanted, double width, int type)
{
    const COLORREF colour = Resolve(wanted);
    if (colour != m_sentColour) {
        Check(m_sink.SetPenColor(int(colour)));
        m_sentColour = colour;
    }
    const int w = ClampInt(std::min(width, 1e6));
    if (w != m_sentWidth) {
        Check(m_sink.SetPenWidth(w));
        m_sentWidth = w;
    }
    // Solid, dash, dot, dash-dot, dash-dot-dot as the sink's types; a private type as the user
    // line type its definition was given, one without a definition solid.
    int sinkType = type == 2 ? 2 : type == 3 ? 1 : type == 4 ? 4 : type == 5 ? 6 : 9;
    int length = 4;
    if (type < 0)
        if (const int slot = DashSlot(type); slot >= 0) {
            sinkType = slot;
            length = std::max(1, ClampInt(std::min(DashCycleOf(type)->length, 1e6)));
        }
    if (sinkType != m_sentType || length != m_sentTypeLength) {
        Check(m_sink.SetLineType(sinkType, length));
        m_sentType = sinkType;
        m_sentTypeLength = length;
    }
}

CgmReader::DashCycle* CgmReader::DashCycleOf(std::int64_t type)
{
    for (auto& [index, cycle] : m_dashCycles)
        if (index == type)
            return &cycle;
    return nullptr;
}

int CgmReader::DashSlot(std::int64_t type)
{
    DashCycle* cycle = DashCycleOf(type);
    if (!cycle)
        return -1;
    if (cycle->slot < 0) {
        if (m_dashSlotsUsed >= int(std::size(kFreeLineTypes)))
            return -1;
        cycle->slot = kFreeLineTypes[m_dashSlotsUsed++];
        Check(m_sink.DefineUserLineType(cycle->slot, int(cycle->elements.size()), cycle->elements.data()));
    }
    return cycle->slot;
}

void CgmReader::DefineDashCycle(Params& p)
{
    const std::int64_t type = Index(p);
    const double repeat = m_lineWidthMode == 0 ? Vdc(p) : Real(p);
    std::vector<int> elements;
    while (p.ok && p.Left() > 0 && elements.size() < kMaxDashElements) {
        const std::int64_t e = Integer(p);
        if (p.ok)
            elements.push_back(int(std::clamp<std::int64_t>(e, 0, 1 << 20)));
    }
    // Only private types can be defined; the sink steps through dash, gap, dash, gap ...
    if (type >= 0 || elements.size() < 2 || elements.size() % 2 != 0 || !std::isfinite(repeat) ||
        std::all_of(elements.begin(), elements.end(), [](int e) { return e == 0; }))
        return;
    DashCycle* cycle = DashCycleOf(type);
    if (!cycle) {
        if (m_dashCycles.size() >= kMaxDashCycles)
            return;
        cycle = &m_dashCycles.emplace_back(type, DashCycle{}).second;
    }
    // A cycle of no length given: the elements are multiples of the nominal line width.
    double sum = 0;
    for (const int e : elements)
        sum += e;
    cycle->length =
        repeat > 0 ? WidthUnits(repeat, m_lineWidthMode, kNominalLineWidth) : sum * kNominalLineWidth;
    cycle->elements = std::move(elements);
    // A type redefined after it was drawn takes its new dashes from here on.
    if (cycle->slot >= 0)
        Check(m_sink.DefineUserLineType(cycle->slot, int(cycle->elements.size()), cycle->elements.data()));
    if (m_sentType == cycle->slot)
        m_sentType = INT_MIN;
}

void CgmReader::DrawPolyline(const std::vector<Pt>& pts)
{
    if (m_inFigure) {
        if (m_figure.empty())
            m_figure.emplace_back();
        auto& ring = m_figure.back();
        for (const Pt& v : pts)
            if ((ring.empty() || ring.back().x != v.x || ring.back().y != v.y) &&
                m_figurePoints < kMaxPoints) {
                ring.push_back(v);
                ++m_figurePoints;
            }
        return;
    }
    if (pts.size() < 2 || Clipped(pts))
        return;
    std::vector<POINT> out(pts.size());
    std::transform(pts.begin(), pts.end(), out.begin(), [&](Pt v) { return Sink(v); });
    Check(m_sink.Polyline(int(out.size()), out.data()));
}

// A fill area: the interior by the interior style, then its edge when edges are visible. Hollow
// interiors without a visible edge show their boundary in the fill colour.
void CgmReader::DrawArea(const std::vector<std::vector<Pt>>& rings,
                         const std::vector<std::vector<bool>>* edges)
{
    // Closed shapes inside a figure are rings of their own.
    if (m_inFigure) {
        if (!m_figure.empty() && m_figure.back().empty())
            m_figure.pop_back();
        for (const auto& ring : rings)
            if (ring.size() <= kMaxPoints - m_figurePoints) {
                m_figure.push_back(ring);
                m_figurePoints += ring.size();
            }
        m_figure.emplace_back();
        return;
    }
    std::vector<POINT> points;
    std::vector<int> counts;
    std::vector<Pt> all;
    for (const auto& ring : rings) {
        if (ring.size() < 2)
            continue;
        for (const Pt& v : ring) {
            points.push_back(Sink(v));
            all.push_back(v);
        }
        counts.push_back(int(ring.size()));
    }
    if (counts.empty() || Clipped(all))
        return;
    const int interior = m_fill.interior;
    if (interior == 1 || interior == 2 || interior == 3) {
        int type = 1, spacing = 0, angle = 0;
        if (interior == 3) {
            static constexpr int kAngles[] = {0, 90, 45, 135, 0, 45};
            const int h = std::clamp(m_fill.hatch, 1, 6);
            type = h >= 5 ? 4 : 3;
            spacing = kHatchSpacing;
            angle = kAngles[h - 1];
        }
        const int key = type * 100000 + angle;
        if (key != m_sentFill) {
            Check(m_sink.SetFillType(type, spacing, angle));
            m_sentFill = key;
        }
        Pen(m_fill.fill, 0, 1);
        if (counts.size() == 1)
            Check(m_sink.Polygon(counts[0], points.data()));
        else
            Check(m_sink.PolyPolygon(points.data(), counts.data(), int(counts.size())));
    }
    const bool edge = m_fill.edgeVisible;
    if (!edge && interior != 0)
        return;
    if (edge)
        Pen(m_fill.edge, WidthUnits(m_fill.edgeWidth, m_edgeWidthMode, kNominalLineWidth), m_fill.edgeType);
    else
        Pen(m_fill.fill, 0, 1);
    // Each ring's boundary, closed; a polygon set's invisible edges break it into pieces.
    std::size_t first = 0;
    for (std::size_t r = 0, k = 0; r < rings.size(); ++r) {
        const auto& ring = rings[r];
        if (ring.size() < 2)
            continue;
        const int n = counts[k++];
        std::vector<POINT> run;
        for (int i = 0; i <= n; ++i) {
            const int j = i % n;
            run.push_back(points[first + std::size_t(j)]);
            const bool visible = !edges || !edge || (*edges)[r][std::size_t(j)];
            if ((!visible || i == n) && run.size() >= 2)
                Check(m_sink.Polyline(int(run.size()), run.data()));
            if (!visible || i == n)
                run.assign(1, points[first + std::size_t((j + 1) % n)]);
        }
        first += std::size_t(n);
    }
}

void CgmReader::DrawMarkers(const std::vector<Pt>& pts)
{
    const double size = WidthUnits(m_markerSize, m_markerSizeMode, kNominalMarkerSize);
    const int h = std::max(1, ClampInt(std::min(size, 1e6) / 2));
    Pen(m_markerColour, 0, 1);
    for (const Pt& v : pts) {
        if (Clipped({v}))
            continue;
        const POINT c = Sink(v);
        auto line = [&](int dx1, int dy1, int dx2, int dy2) {
            Check(m_sink.Line(ClampInt(double(c.x) + dx1), ClampInt(double(c.y) + dy1),
                              ClampInt(double(c.x) + dx2), ClampInt(double(c.y) + dy2)));
        };
        switch (m_markerType) {
        case 1: // dot
            Check(m_sink.Circle(c.x, c.y, std::max(1, h / 4)));
            break;
        case 2: // plus
            line(-h, 0, h, 0);
            line(0, -h, 0, h);
            break;
        case 4: // circle
            Check(m_sink.Circle(c.x, c.y, h));
            break;
        case 5: // cross
            line(-h, -h, h, h);
            line(-h, h, h, -h);
            break;
        default: // asterisk
            line(-h, 0, h, 0);
            line(0, -h, 0, h);
            line(-h * 7 / 10, -h * 7 / 10, h * 7 / 10, h * 7 / 10);
            line(-h * 7 / 10, h * 7 / 10, h * 7 / 10, -h * 7 / 10);
            break;
        }
    }
}

// Strokes of the stick font go to the sink as polylines in the text colour.
class TextStrokes final : public hpgl::StickStrokeSink {
public:
    explicit TextStrokes(CParserInterface& sink) : m_sink(sink) {}
    void AppendPoint(double x, double y) override { m_run.push_back({ClampInt(x), ClampInt(y)}); }
    void Flush() override
    {
        if (m_run.size() >= 2)
            Check(m_sink.Polyline(int(m_run.size()), m_run.data()));
        m_run.clear();
    }

private:
    CParserInterface& m_sink;
    std::vector<POINT> m_run;
};

void CgmReader::DrawText(Pt at, const std::string& text, bool append)
{
    if (text.empty())
        return;
    const int n = int(std::min<std::size_t>(text.size(), 32767));
    // Directions in the sink's axes.
    const Pt base{m_charBase.x * (m_sx < 0 ? -1 : 1), m_charBase.y * (m_sy < 0 ? -1 : 1)};
    const Pt up{m_charUp.x * (m_sx < 0 ? -1 : 1), m_charUp.y * (m_sy < 0 ? -1 : 1)};
    const double baseLength = std::hypot(base.x, base.y);
    const double upLength = std::hypot(up.x, up.y);
    if (!(baseLength > 0) || !(upLength > 0) || !std::isfinite(baseLength) || !std::isfinite(upLength))
        return;
    hpgl::StickLabelState s;
    s.height = Length(m_charHeight);
    // Character width follows the ratio of the base to the up vector, as the orientation asks.
    s.width = s.height * 0.7 * baseLength / upLength;
    s.dirX = base.x / baseLength;
    s.dirY = base.y / baseLength;
    if (!std::isfinite(s.height) || !std::isfinite(s.width))
        return;
    const int originH = m_alignH == 2 ? 1 : m_alignH == 3 ? 2 : 0;
    const int originV = (m_alignV == 1 || m_alignV == 2) ? 2 : m_alignV == 3 ? 1 : 0;
    if (!append || !m_haveLabel) {
        if (Clipped({at}))
            return;
        const Pt m = Map(at);
        m_labelX = m.x;
        m_labelY = m.y;
    }
    const double angle = std::atan2(s.dirY, s.dirX);
    Pen(m_textColour, 0, 1);
    Check(m_sink.BeginText(text.data(), n, ClampInt(m_labelX), ClampInt(m_labelY), angle, s.width, s.height,
                           originH * 3 + originV + 1));
    TextStrokes strokes(m_sink);
    const std::string codes = hpgl::StickCodesOf1252(text.substr(0, std::size_t(n)));
    hpgl::DrawStickLabel(s, m_labelX, m_labelY, reinterpret_cast<const BYTE*>(codes.data()), n,
                         append ? 0 : originH, originV, strokes);
    strokes.Flush();
    Check(m_sink.EndText());
    m_haveLabel = true;
}

int CgmReader::Segments(double radius, double sweep) const
{
    // Chords within about a quarter millimetre of the curve.
    const double r = radius * m_scale;
    double step = r > 10 ? 2 * std::acos(1 - 10 / r) : kPi / 4;
    if (!(step > 0))
        step = kPi / 4;
    const double full = std::clamp(2 * kPi / step, double(kMinSegments), double(kMaxSegments));
    return std::max(2, int(std::ceil(full * std::fabs(sweep) / (2 * kPi))));
}

std::vector<Pt> CgmReader::EllipsePoints(Pt c, Pt a, Pt b, double t0, double sweep) const
{
    const int n = Segments(std::max(std::hypot(a.x, a.y), std::hypot(b.x, b.y)), sweep);
    std::vector<Pt> pts;
    pts.reserve(std::size_t(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const double t = t0 + sweep * i / n;
        pts.push_back(
            {c.x + a.x * std::cos(t) + b.x * std::sin(t), c.y + a.y * std::cos(t) + b.y * std::sin(t)});
    }
    return pts;
}

// The parameter t at which c + a cos t + b sin t points along v.
double CgmReader::ParamAngle(Pt a, Pt b, Pt v)
{
    const double det = a.x * b.y - a.y * b.x;
    if (det == 0)
        return std::atan2(v.y, v.x);
    const double cosT = (v.x * b.y - v.y * b.x) / det;
    const double sinT = (a.x * v.y - a.y * v.x) / det;
    return std::atan2(sinT, cosT);
}

// An arc: open (close < 0) in the line attributes, else a fill area closed as a pie (0, through
// the centre) or a chord (1).
void CgmReader::ArcOut(std::vector<Pt> pts, int close, Pt centre)
{
    if (close < 0) {
        LinePen();
        DrawPolyline(pts);
        return;
    }
    if (close == 0)
        pts.push_back(centre);
    DrawArea({pts});
}

void CgmReader::Primitive(int id, Params& p)
{
    switch (id) {
    case 1: { // POLYLINE
        const std::vector<Pt> pts = Points(p);
        if (p.ok) {
            LinePen();
            DrawPolyline(pts);
        }
        break;
    }
    case 2: { // DISJOINT POLYLINE
        const std::vector<Pt> pts = Points(p);
        if (!p.ok)
            break;
        LinePen();
        for (std::size_t i = 0; i + 1 < pts.size(); i += 2)
            DrawPolyline({pts[i], pts[i + 1]});
        break;
    }
    case 3: { // POLYMARKER
        const std::vector<Pt> pts = Points(p);
        if (p.ok)
            DrawMarkers(pts);
        break;
    }
    case 4:   // TEXT
    case 5:   // RESTRICTED TEXT: drawn at the font's size, not fitted into its box
    case 6: { // APPEND TEXT
        Pt at;
        if (id == 5) {
            Vdc(p);
            Vdc(p);
        }
        if (id != 6)
            at = Point(p);
        p.Enum(); // final / not final
        const std::string text = p.String();
        if (p.ok && Finite(at))
            DrawText(at, text, id == 6);
        break;
    }
    case 7: { // POLYGON
        std::vector<std::vector<Pt>> rings{Points(p)};
        if (p.ok && rings[0].size() >= 3)
            DrawArea(rings);
        break;
    }
    case 8: { // POLYGON SET: edge flags 0 invisible, 1 visible, 2 close invisible, 3 close visible
        std::vector<std::vector<Pt>> rings(1);
        std::vector<std::vector<bool>> edges(1);
        const std::size_t size = PointBytes() + 2;
        if (p.Left() % size != 0)
            break;
        while (p.Left() >= size) {
            const Pt v = Point(p);
            const int flag = p.Enum();
            if (!Finite(v))
                continue;
            rings.back().push_back(v);
            edges.back().push_back(flag == 1 || flag == 3);
            if ((flag == 2 || flag == 3) && rings.back().size() <= kMaxPoints) {
                rings.emplace_back();
                edges.emplace_back();
            }
        }
        if (rings.back().empty()) {
            rings.pop_back();
            edges.pop_back();
        }
        if (!rings.empty())
            DrawArea(rings, &edges);
        break;
    }
    case 9: // CELL ARRAY
        CellArray(p);
        break;
    case 11: { // RECTANGLE
        const Pt a = Point(p), b = Point(p);
        if (p.ok && Finite(a) && Finite(b))
            DrawArea({{a, {b.x, a.y}, b, {a.x, b.y}}});
        break;
    }
    case 12: { // CIRCLE
        const Pt c = Point(p);
        const double r = std::fabs(Vdc(p));
        if (p.ok && Finite(c) && std::isfinite(r) && r > 0) {
            std::vector<Pt> ring = EllipsePoints(c, {r, 0}, {0, r}, 0, 2 * kPi);
            ring.pop_back();
            DrawArea({ring});
        }
        break;
    }
    case 13:   // CIRCULAR ARC 3 POINT
    case 14: { // CIRCULAR ARC 3 POINT CLOSE
        const Pt a = Point(p), m = Point(p), b = Point(p);
        const int close = id == 14 ? p.Enum() : -1;
        if (!p.ok || !Finite(a) || !Finite(m) || !Finite(b))
            break;
        const double d = 2 * (a.x * (m.y - b.y) + m.x * (b.y - a.y) + b.x * (a.y - m.y));
        std::vector<Pt> pts;
        Pt c;
        if (d == 0) {
            pts = {a, b}; // collinear: the straight line
        } else {
            const double a2 = a.x * a.x + a.y * a.y, m2 = m.x * m.x + m.y * m.y, b2 = b.x * b.x + b.y * b.y;
            c = {(a2 * (m.y - b.y) + m2 * (b.y - a.y) + b2 * (a.y - m.y)) / d,
                 (a2 * (b.x - m.x) + m2 * (a.x - b.x) + b2 * (m.x - a.x)) / d};
            const double r = std::hypot(a.x - c.x, a.y - c.y);
            const double t0 = std::atan2(a.y - c.y, a.x - c.x);
            double sweep = std::remainder(std::atan2(b.y - c.y, b.x - c.x) - t0, 2 * kPi);
            double mid = std::remainder(std::atan2(m.y - c.y, m.x - c.x) - t0, 2 * kPi);
            if (sweep < 0)
                sweep += 2 * kPi;
            if (mid < 0)
                mid += 2 * kPi;
            // Counter-clockwise unless the middle point lies the other way round.
            if (mid > sweep)
                sweep -= 2 * kPi;
            if (!std::isfinite(r) || !std::isfinite(sweep))
                break;
            pts = EllipsePoints(c, {r, 0}, {0, r}, t0, sweep);
        }
        // A collinear arc closes as a chord whatever it asks.
        ArcOut(std::move(pts), d == 0 && close == 0 ? 1 : close, c);
        break;
    }
    case 15:   // CIRCULAR ARC CENTRE
    case 16:   // CIRCULAR ARC CENTRE CLOSE
    case 20: { // CIRCULAR ARC CENTRE REVERSED
        const Pt c = Point(p);
        const Pt s = Point(p), e = Point(p);
        const double r = std::fabs(Vdc(p));
        const int close = id == 16 ? p.Enum() : -1;
        if (!p.ok || !Finite(c) || !Finite(s) || !Finite(e) || !std::isfinite(r) || r <= 0)
            break;
        const double t0 = std::atan2(s.y, s.x);
        double sweep = std::atan2(e.y, e.x) - t0;
        if (id == 20) {
            while (sweep >= 0)
                sweep -= 2 * kPi;
        } else {
            while (sweep <= 0)
                sweep += 2 * kPi;
        }
        ArcOut(EllipsePoints(c, {r, 0}, {0, r}, t0, sweep), close, c);
        break;
    }
    case 17:   // ELLIPSE
    case 18:   // ELLIPTICAL ARC
    case 19: { // ELLIPTICAL ARC CLOSE
        const Pt c = Point(p), d1 = Point(p), d2 = Point(p);
        Pt s{1, 0}, e{1, 0};
        if (id != 17) {
            s = Point(p);
            e = Point(p);
        }
        const int close = id == 19 ? p.Enum() : -1;
        if (!p.ok || !Finite(c) || !Finite(d1) || !Finite(d2) || !Finite(s) || !Finite(e))
            break;
        const Pt a{d1.x - c.x, d1.y - c.y}, b{d2.x - c.x, d2.y - c.y};
        if (id == 17) {
            std::vector<Pt> ring = EllipsePoints(c, a, b, 0, 2 * kPi);
            ring.pop_back();
            DrawArea({ring});
            break;
        }
        // Arcs run counter-clockwise from the start to the end vector.
        const double t0 = ParamAngle(a, b, s);
        double sweep = ParamAngle(a, b, e) - t0;
        const bool ccw = a.x * b.y - a.y * b.x >= 0;
        if (ccw)
            while (sweep <= 0)
                sweep += 2 * kPi;
        else
            while (sweep >= 0)
                sweep -= 2 * kPi;
        ArcOut(EllipsePoints(c, a, b, t0, sweep), close, c);
        break;
    }
    case 26: { // POLYBEZIER: 1 discontinuous (4 points a piece), 2 continuous (3 after the first)
        const int continuity = int(Index(p));
        const std::vector<Pt> ctl = Points(p);
        if (!p.ok || ctl.size() < 4)
            break;
        LinePen();
        std::vector<Pt> curve;
        auto piece = [&](Pt p0, Pt p1, Pt p2, Pt p3) {
            for (int i = curve.empty() ? 0 : 1; i <= kBezierSteps; ++i) {
                const double t = double(i) / kBezierSteps, u = 1 - t;
                curve.push_back(
                    {u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                     u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y});
            }
        };
        if (continuity == 2) {
            for (std::size_t i = 0; i + 3 < ctl.size() && curve.size() < kMaxPoints; i += 3)
                piece(ctl[i], ctl[i + 1], ctl[i + 2], ctl[i + 3]);
            DrawPolyline(curve);
        } else {
            for (std::size_t i = 0; i + 3 < ctl.size(); i += 4) {
                curve.clear();
                piece(ctl[i], ctl[i + 1], ctl[i + 2], ctl[i + 3]);
                DrawPolyline(curve);
            }
        }
        break;
    }
    default: // generalized drawing primitives, connecting edges, conics and splines
        break;
    }
}

// The cells of a cell array become one 24-bit bitmap over the box of its corners P and Q; R (the
// corner of the first row's last cell) tells which way the rows run. Rotated or skewed arrays are
// drawn into that box.
void CgmReader::CellArray(Params& p)
{
    const Pt P = Point(p), Q = Point(p), R = Point(p);
    const std::int64_t nx = Integer(p), ny = Integer(p);
    std::int64_t bits = Integer(p);
    const int mode = p.Enum();
    if (!p.ok || !Finite(P) || !Finite(Q) || !Finite(R) || nx <= 0 || ny <= 0 || nx > INT_MAX || ny > INT_MAX)
        return;
    if (bits == 0)
        bits = m_directColour ? m_colourBits : m_colourIndexBits;
    const bool direct = m_directColour;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return;
    if (direct && bits % 8 != 0)
        return;
    const std::uint64_t cellBits = std::uint64_t(bits) * (direct ? 3 : 1);
    const std::uint64_t stride = DibStride(nx, 24);
    const std::uint64_t bound = std::min(m_limits.maxBitmapBytes, m_cellBytesLeft);
    if (stride == 0 || stride > bound / std::uint64_t(ny) ||
        stride * std::uint64_t(ny) + kDibHeaderSize > bound) {
        m_overBound = true;
        return;
    }
    // Packed cells must all be in the element: each row starts on a word boundary.
    if (mode == 1) {
        const std::uint64_t rowBytes = (std::uint64_t(nx) * cellBits + 15) / 16 * 2;
        if (rowBytes > p.Left() || std::uint64_t(ny) > p.Left() / rowBytes + 1 ||
            rowBytes * std::uint64_t(ny) > p.Left() + 1)
            return;
    } else if (mode != 0) {
        return;
    }
    PackedDib dib = PackedDib::Create(int(nx), int(ny), 24);
    if (dib.isNull())
        return;
    m_cellBytesLeft -= stride * std::uint64_t(ny) + kDibHeaderSize;
    BYTE* pixels = GetDibBits(dib.data());
    // Cells are read bit by bit, most significant bit first, from the rest of the element.
    std::vector<std::uint8_t> raw(p.Left());
    for (std::uint8_t& byte : raw)
        byte = std::uint8_t(p.Unsigned(8));
    const std::size_t total = raw.size();
    std::uint64_t bitPos = 0;
    auto take = [&](int count, bool& okay) -> std::uint64_t {
        if (bitPos + std::uint64_t(count) > std::uint64_t(total) * 8) {
            okay = false;
            return 0;
        }
        std::uint64_t v = 0;
        for (int i = 0; i < count; ++i, ++bitPos)
            v = v << 1 | ((raw[std::size_t(bitPos / 8)] >> (7 - bitPos % 8)) & 1);
        return v;
    };
    auto cellColour = [&](bool& okay) -> COLORREF {
        if (!direct)
            return Indexed(take(int(bits), okay));
        int c[3];
        for (int i = 0; i < 3; ++i) {
            const double v = double(take(int(bits), okay));
            const double span = double(m_extMax[i]) - m_extMin[i];
            c[i] = int(std::lround(std::clamp((v - m_extMin[i]) * 255 / span, 0.0, 255.0)));
        }
        return Rgb(c[0], c[1], c[2]);
    };
    // The first row of cells is drawn at P's side of the box.
    const Pt mp = Map(P), mq = Map(Q), mr = Map(R);
    const bool rowsDown = mp.y > mq.y;
    const bool cellsLeft = std::fabs(mr.x - mp.x) >= std::fabs(mr.y - mp.y) ? mr.x < mp.x : mp.x > mq.x;
    bool okay = true;
    for (std::int64_t row = 0; row < ny && okay; ++row) {
        const std::int64_t dibRow = rowsDown ? ny - 1 - row : row;
        BYTE* line = pixels + std::uint64_t(dibRow) * stride;
        std::int64_t col = 0;
        if (mode == 1) {
            for (; col < nx && okay; ++col) {
                const COLORREF c = cellColour(okay);
                BYTE* px = line + 3 * (cellsLeft ? nx - 1 - col : col);
                px[0] = BYTE(c >> 16), px[1] = BYTE(c >> 8), px[2] = BYTE(c);
            }
        } else {
            while (col < nx && okay) {
                const std::int64_t run = std::int64_t(take(m_intBits, okay));
                const std::int64_t count = m_intBits < 64 && run >= (std::int64_t{1} << (m_intBits - 1))
                                               ? run - (std::int64_t{1} << m_intBits)
                                               : run;
                const COLORREF c = cellColour(okay);
                if (!okay || count <= 0)
                    break;
                for (std::int64_t i = 0; i < count && col < nx; ++i, ++col) {
                    BYTE* px = line + 3 * (cellsLeft ? nx - 1 - col : col);
                    px[0] = BYTE(c >> 16), px[1] = BYTE(c >> 8), px[2] = BYTE(c);
                }
            }
        }
        bitPos = (bitPos + 15) / 16 * 16; // rows start on a word boundary
    }
    const POINT a = Sink(P), b = Sink(Q);
    Check(m_sink.Bitmap(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y),
                        std::move(dib), int(SRCCOPY), 0));
}

void CgmReader::Attribute(int id, Params& p)
{
    // Each attribute keeps its value unless its parameter was read whole.
    const auto setIndex = [&](int& target) {
        const std::int64_t v = Index(p);
        if (p.ok)
            target = int(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
    };
    const auto setSize = [&](double& target, int mode) {
        const double v = mode == 0 ? Vdc(p) : Real(p);
        if (p.ok && std::isfinite(v))
            target = v;
    };
    const auto setColour = [&](ColourSpec& target) {
        const ColourSpec c = Colour(p);
        if (p.ok)
            target = c;
    };
    switch (id) {
    case 2: // LINE TYPE
        setIndex(m_lineType);
        break;
    case 3: // LINE WIDTH
        setSize(m_lineWidth, m_lineWidthMode);
        break;
    case 4: // LINE COLOUR
        setColour(m_lineColour);
        break;
    case 6: // MARKER TYPE
        setIndex(m_markerType);
        break;
    case 7: // MARKER SIZE
        setSize(m_markerSize, m_markerSizeMode);
        break;
    case 8: // MARKER COLOUR
        setColour(m_markerColour);
        break;
    case 14: // TEXT COLOUR
        setColour(m_textColour);
        break;
    case 15: { // CHARACTER HEIGHT
        const double h = Vdc(p);
        if (p.ok && std::isfinite(h) && h >= 0) {
            m_charHeight = h;
            m_charHeightSet = true;
        }
        break;
    }
    case 16: { // CHARACTER ORIENTATION: up vector, then base vector
        const Pt up = Point(p), base = Point(p);
        if (p.ok && Finite(up) && Finite(base)) {
            m_charUp = up;
            m_charBase = base;
        }
        break;
    }
    case 18: { // TEXT ALIGNMENT
        const int h = p.Enum(), v = p.Enum();
        if (p.ok) {
            m_alignH = h;
            m_alignV = v;
        }
        break;
    }
    case 22: { // INTERIOR STYLE
        const int s = p.Enum();
        if (p.ok && s >= 0 && s <= 4)
            m_fill.interior = s;
        break;
    }
    case 23: // FILL COLOUR
        setColour(m_fill.fill);
        break;
    case 24: { // HATCH INDEX
        const std::int64_t h = Index(p);
        if (p.ok && h >= 1 && h <= 6)
            m_fill.hatch = int(h);
        break;
    }
    case 27: // EDGE TYPE
        setIndex(m_fill.edgeType);
        break;
    case 28: // EDGE WIDTH
        setSize(m_fill.edgeWidth, m_edgeWidthMode);
        break;
    case 29: // EDGE COLOUR
        setColour(m_fill.edge);
        break;
    case 30: { // EDGE VISIBILITY
        const int v = p.Enum();
        if (p.ok)
            m_fill.edgeVisible = v != 0;
        break;
    }
    case 34: { // COLOUR TABLE: a starting index, then direct colours to the end of the element
        const std::uint64_t first = p.Unsigned(m_colourIndexBits);
        const std::size_t size = std::size_t(3 * m_colourBits / 8);
        const std::uint64_t bound = std::uint64_t(std::max(m_maxColourIndex + 1, kMinColourTable));
        if (!p.ok || first >= bound)
            break;
        const std::size_t count = p.Left() / size;
        const std::uint64_t end = std::min<std::uint64_t>(first + count, bound);
        if (end > m_table.size())
            m_table.resize(std::size_t(end), Rgb(0, 0, 0));
        for (std::uint64_t i = first; i < end; ++i)
            m_table[std::size_t(i)] = Direct(p, m_colourBits);
        break;
    }
    case 37: { // LINE CAP: unspecified, butt, round, projecting square, triangle
        const std::int64_t cap = Index(p);
        if (!p.ok)
            break;
        static constexpr int kCaps[] = {0, 1, 4, 2, 3};
        m_lineCap = cap >= 1 && cap <= 5 ? kCaps[cap - 1] : 0;
        Check(m_sink.SetLineAttributes(m_lineCap, m_lineJoin, 5));
        break;
    }
    case 38: { // LINE JOIN: unspecified, mitre, round, bevel
        const std::int64_t join = Index(p);
        if (!p.ok)
            break;
        static constexpr int kJoins[] = {0, 1, 4, 5};
        m_lineJoin = join >= 1 && join <= 4 ? kJoins[join - 1] : 0;
        Check(m_sink.SetLineAttributes(m_lineCap, m_lineJoin, 5));
        break;
    }
    default: // bundles, fonts, text precision and path, patterns, the rest
        break;
    }
}

} // namespace

bool IsBinaryCgm(std::span<const std::uint8_t> head)
{
    // BEGIN METAFILE: class 0, id 1 in the top eleven bits of the first word.
    return head.size() >= 2 && head[0] == 0x00 && (head[1] & 0xE0) == 0x20;
}

HRESULT ReadCgm(std::span<const std::uint8_t> file, CParserInterface& sink, const CgmReadLimits& limits)
{
    try {
        CgmReader reader(sink, limits);
        return reader.Read(file);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

} // namespace qx::cgm
