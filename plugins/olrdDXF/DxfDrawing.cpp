#include "DxfDrawing.h"

#include "export/Export.h"
#include "model/ParserInterface.h"
#include "readers/hpgl/font/StickCodePage.h"
#include "readers/hpgl/font/StickFont.h"

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <charconv>
#include <cstring>
#include <fstream>
#include <istream>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace qx::dxf {

namespace {

constexpr double kPi = std::numbers::pi;
// Sink coordinates stay well inside 32 bits so that the model's sums and boxes cannot overflow.
constexpr double kCoordLimit = 1073741823.0;
// Chords of a full turn when a curve is drawn as a polyline.
constexpr int kChordsPerTurn = 72;
constexpr int kAciByLayer = 256;
constexpr int kAciByBlock = 0;
// Lineweights: -1 by layer, -2 by block, -3 the default.
constexpr int kWeightByLayer = -1;
constexpr int kWeightByBlock = -2;
// Pen width units (1016 per inch) per 1/100 mm of lineweight.
constexpr double kWeightToSink = 1016.0 / 2540.0;
// The sink has nine user line types; further patterns draw solid.
constexpr int kUserLineTypes = 9;
constexpr int kMaxDashElements = 20;
// How far a wide polyline's corner may reach out, in half widths, before it is cut to a bevel.
constexpr double kMitreLimit = 4;
// Entities drawn between two progress calls.
constexpr long long kEntitiesPerProgress = 4096;

bool Finite(double v)
{
    return std::isfinite(v);
}

struct Style {
    std::string layer = "0";
    std::string linetype = "BYLAYER";
    int color = kAciByLayer;
    int color24 = -1;
    int weight = kWeightByLayer;
    double ltscale = 1;
};

// x' = a x + c y + e, y' = b x + d y + f
struct Xform {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    Xform Then(const Xform& o) const // o applied after this
    {
        return {o.a * a + o.c * b, o.b * a + o.d * b,       o.a * c + o.c * d,
                o.b * c + o.d * d, o.a * e + o.c * f + o.e, o.b * e + o.d * f + o.f};
    }
    void Apply(double x, double y, double& X, double& Y) const
    {
        X = a * x + c * y + e;
        Y = b * x + d * y + f;
    }
    double Det() const { return a * d - b * c; }
    // Uniform scale with or without a mirror: circles stay circles.
    bool Similar() const
    {
        const double sx = std::hypot(a, b), sy = std::hypot(c, d);
        return std::fabs(sx - sy) <= 1e-9 * std::max(sx, sy) && std::fabs(a * c + b * d) <= 1e-9 * sx * sy;
    }
    double ScaleFactor() const { return std::hypot(a, b); }
    double Rotation() const { return std::atan2(b, a); }
};

struct Vertex {
    double x = 0, y = 0, bulge = 0;
    // Polyline widths at the start and the end of the segment that begins here.
    double startWidth = 0, endWidth = 0;
};

enum class Kind { Line, Point, Circle, Arc, Ellipse, Poly, Spline, Solid, Hatch, Text, MText, Insert };

struct Entity {
    Kind kind = Kind::Line;
    Style style;
    // Line: x1 y1 x2 y2; Point: x y; Circle/Arc: cx cy r a1 a2 (degrees); Ellipse: cx cy, the
    // major and minor axes as they lie in the plan view (mx my nx ny), t1 t2; Text: x y ax ay
    // height widthFactor angle(radians); MText: x y height angle spacing width; Insert: x y sx sy
    // angle(degrees) colSpacing rowSpacing.
    double v[8] = {};
    // From the entity's own plane to the plan view (see PlaneToPlan); the identity for entities
    // given in world coordinates.
    Xform plane;
    std::vector<Vertex> points;             // polyline vertices, solid corners, spline control points
    std::vector<double> knots, weights;     // spline
    std::vector<Vertex> fit;                // spline fit points
    std::vector<std::vector<Vertex>> loops; // hatch boundaries, flattened
    std::size_t loopPoints = 0;             // all loops together, bounded like one polyline
    bool closed = false;
    int degree = 3;
    int hJust = 0, vJust = 0, attachment = 1;
    int generation = 0; // Text: 2 written backwards, 4 upside down
    int columns = 1, rows = 1;
    std::string text; // Text/MText in Windows-1252; Insert: the block name
};

struct Layer {
    int color = 7;
    int color24 = -1;
    int weight = -3;
    std::string linetype = "CONTINUOUS";
    bool hidden = false; // off or frozen
};

struct Block {
    double baseX = 0, baseY = 0;
    std::vector<Entity> entities;
};

struct Drawing {
    std::map<std::string, Layer> layers;
    std::map<std::string, std::vector<double>> linetypes;
    std::map<std::string, Block> blocks;
    std::vector<Entity> model;
    double ltscale = 1;
    bool utf8 = false;
    bool complete = false; // the file's EOF was read
    std::size_t entityCount = 0;
    bool overCap = false; // entities past kMaxEntities were left out
};

// An extrusion direction as a unit vector; the z axis for one without a length.
std::array<double, 3> UnitDirection(const double* d)
{
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!Finite(length) || length == 0)
        return {0, 0, 1};
    return {d[0] / length, d[1] / length, d[2] / length};
}

// Arcs, circles, 2D polylines, texts, solids, hatches and inserts are given in the coordinates
// of the plane their extrusion direction stands on, at its elevation; the plan view shows that
// plane from above. A drawing mirrored in its editor keeps its arcs with the direction 0, 0, -1:
// their x runs leftwards. The plane's x axis is the world's y (or, for directions far from the
// z axis, z) crossed with the direction, as the format defines it.
Xform PlaneToPlan(const double* direction, double elevation)
{
    if (!Finite(elevation))
        return {};
    const auto [nx, ny, nz] = UnitDirection(direction);
    double ax = -ny, ay = nx, az = 0;
    if (std::fabs(nx) < 1.0 / 64 && std::fabs(ny) < 1.0 / 64) {
        ax = nz;
        ay = 0;
        az = -nx;
    }
    const double axis = std::sqrt(ax * ax + ay * ay + az * az);
    ax /= axis;
    ay /= axis;
    az /= axis;
    // The y axis is the direction crossed with the x axis.
    const double bx = ny * az - nz * ay, by = nz * ax - nx * az;
    return {ax, ay, bx, by, elevation * nx, elevation * ny};
}

std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// ---- reading: dxflib's callbacks fill the drawing --------------------------------------------

class Collector : public DL_CreationAdapter {
public:
    explicit Collector(Drawing& d) : m_d(d) {}

    void processCodeValuePair(unsigned int code, const std::string& value) override { Pair(code, value); }

    void setVariableString(const std::string& key, const std::string& value, int) override
    {
        Variable(key, value);
    }
    void setVariableDouble(const std::string& key, double value, int) override { Scale(key, value); }

    void addLayer(const DL_LayerData& data) override
    {
        Layer l;
        const int color = attributes.getColor();
        l.color = std::abs(color);
        l.color24 = attributes.getColor24();
        l.weight = attributes.getWidth();
        l.linetype = Upper(attributes.getLinetype());
        // A negative colour turns a layer off, flag 1 freezes it.
        l.hidden = color < 0 || data.off || (data.flags & 1) != 0;
        m_d.layers[Upper(data.name)] = l;
    }

    // dxflib reports a line type's dashes as it reads them and the line type itself once its
    // record is complete, so the dashes gathered so far belong to the line type that follows.
    void addLinetype(const DL_LinetypeData& data) override
    {
        m_d.linetypes[Upper(data.name)] = m_dashes;
        m_dashes.clear();
    }
    void addLinetypeDash(double length) override
    {
        if (m_dashes.size() <= kMaxDashElements && Finite(length))
            m_dashes.push_back(length);
    }

    void addBlock(const DL_BlockData& data) override
    {
        Block& b = m_d.blocks[Upper(data.name)];
        b = Block{};
        b.baseX = data.bpx;
        b.baseY = data.bpy;
        m_target = &b.entities;
        m_open = nullptr;
    }
    void endBlock() override
    {
        m_target = &m_d.model;
        m_open = nullptr;
    }

    void addPoint(const DL_PointData& d) override
    {
        if (Entity* e = Add(Kind::Point)) {
            e->v[0] = d.x;
            e->v[1] = d.y;
        }
    }
    void addLine(const DL_LineData& d) override
    {
        if (Entity* e = Add(Kind::Line))
            Set(*e, {d.x1, d.y1, d.x2, d.y2});
    }
    void addCircle(const DL_CircleData& d) override
    {
        if (Entity* e = Add(Kind::Circle)) {
            Set(*e, {d.cx, d.cy, d.radius});
            e->plane = Plane();
        }
    }
    void addArc(const DL_ArcData& d) override
    {
        if (Entity* e = Add(Kind::Arc)) {
            Set(*e, {d.cx, d.cy, d.radius, d.angle1, d.angle2});
            e->plane = Plane();
        }
    }
    void addEllipse(const DL_EllipseData& d) override
    {
        // An ellipse lies in world coordinates; its minor axis is the extrusion direction
        // crossed with the major one, so that a mirrored ellipse runs the other way round.
        Entity* e = Add(Kind::Ellipse);
        if (!e)
            return;
        const auto [nx, ny, nz] = UnitDirection(extrusion->getDirection());
        Set(*e, {d.cx, d.cy, d.mx, d.my, d.ratio * (ny * d.mz - nz * d.my), d.ratio * (nz * d.mx - nx * d.mz),
                 d.angle1, d.angle2});
    }
    void addPolyline(const DL_PolylineData& d) override
    {
        // Polygon and polyface meshes are not outlines; their vertices are left out.
        if ((d.flags & (16 | 64)) != 0) {
            m_open = nullptr;
            return;
        }
        if (Entity* e = Add(Kind::Poly)) {
            e->closed = (d.flags & 1) != 0;
            m_openLw = m_prevType == "LWPOLYLINE";
            m_polyDefault = {std::max(m_prev.own.start, 0.0), std::max(m_prev.own.end, 0.0)};
            // A 3D polyline's vertices are world points.
            if ((d.flags & 8) == 0)
                e->plane = Plane();
            m_open = e;
        }
    }
    void addVertex(const DL_VertexData& d) override
    {
        if (!m_open || m_open->kind != Kind::Poly || m_open->points.size() >= kMaxVertices)
            return;
        Vertex v{d.x, d.y, d.bulge};
        // The parser keeps no widths: they come from the groups of the entity just ended, the
        // LWPOLYLINE's list or the VERTEX's own, else the POLYLINE's defaults.
        const Widths w = m_openLw ? (m_open->points.size() < m_prev.vertexWidths.size()
                                         ? m_prev.vertexWidths[m_open->points.size()]
                                         : Widths{})
                                  : m_prev.own;
        v.startWidth = w.start >= 0 ? w.start : m_openLw ? m_prev.constant : m_polyDefault.start;
        v.endWidth = w.end >= 0 ? w.end : m_openLw ? m_prev.constant : m_polyDefault.end;
        m_open->points.push_back(v);
    }
    void addSpline(const DL_SplineData& d) override
    {
        if (Entity* e = Add(Kind::Spline)) {
            e->degree = static_cast<int>(std::min(d.degree, 25u));
            e->closed = (d.flags & 1) != 0;
            m_open = e;
        }
    }
    void addControlPoint(const DL_ControlPointData& d) override
    {
        if (m_open && m_open->kind == Kind::Spline && m_open->points.size() < kMaxSplinePoints) {
            m_open->points.push_back({d.x, d.y, 0});
            m_open->weights.push_back(d.w);
        }
    }
    void addKnot(const DL_KnotData& d) override
    {
        if (m_open && m_open->kind == Kind::Spline && m_open->knots.size() < kMaxSplinePoints)
            m_open->knots.push_back(d.k);
    }
    void addFitPoint(const DL_FitPointData& d) override
    {
        if (m_open && m_open->kind == Kind::Spline && m_open->fit.size() < kMaxSplinePoints)
            m_open->fit.push_back({d.x, d.y, 0});
    }
    void addSolid(const DL_SolidData& d) override { Quad(d); }
    void addTrace(const DL_TraceData& d) override { Quad(d); }

    void addHatch(const DL_HatchData& d) override
    {
        // Pattern hatches are left out: only solid fills are drawn.
        if (!d.solid) {
            m_open = nullptr;
            return;
        }
        if (Entity* e = Add(Kind::Hatch)) {
            e->plane = Plane();
            m_open = e;
        }
    }
    void addHatchLoop(const DL_HatchLoopData&) override
    {
        if (m_open && m_open->kind == Kind::Hatch && m_open->loops.size() < kMaxVertices)
            m_open->loops.emplace_back();
    }
    void addHatchEdge(const DL_HatchEdgeData& d) override;

    void addText(const DL_TextData& d) override { Text(d); }
    void addAttribute(const DL_AttributeData& d) override { Text(d); }
    void addMTextChunk(const std::string& text) override { Chunk(text); }
    void addMText(const DL_MTextData& d) override
    {
        std::string raw = m_chunks;
        m_chunks.clear();
        raw += d.text.substr(0, kMaxTextBytes);
        Entity* e = Add(Kind::MText);
        if (!e)
            return;
        // The direction vector, when given, wins over the angle (degrees).
        const double angle =
            d.dirx != 0 || d.diry != 0 ? std::atan2(d.diry, d.dirx) : m_prevMTextDegrees * kPi / 180;
        Set(*e,
            {d.ipx, d.ipy, d.height, angle, d.lineSpacingFactor > 0 ? d.lineSpacingFactor : 1.0, d.width});
        e->attachment = std::clamp(d.attachmentPoint, 1, 9);
        e->text = DxfTextTo1252(StripMText(raw), m_d.utf8);
    }

    void addInsert(const DL_InsertData& d) override
    {
        if (Entity* e = Add(Kind::Insert)) {
            Set(*e, {d.ipx, d.ipy, d.sx, d.sy, d.angle, d.colSp, d.rowSp});
            e->columns = std::max(d.cols, 1);
            e->rows = std::max(d.rows, 1);
            e->text = Upper(d.name);
            e->plane = Plane();
        }
    }

    // A dimension is drawn by its block, which already holds every line, arrow and text of it
    // in world coordinates.
    void addDimAlign(const DL_DimensionData&, const DL_DimAlignedData&) override { Dimension(); }
    void addDimLinear(const DL_DimensionData&, const DL_DimLinearData&) override { Dimension(); }
    void addDimRadial(const DL_DimensionData&, const DL_DimRadialData&) override { Dimension(); }
    void addDimDiametric(const DL_DimensionData&, const DL_DimDiametricData&) override { Dimension(); }
    void addDimAngular(const DL_DimensionData&, const DL_DimAngular2LData&) override { Dimension(); }
    void addDimAngular3P(const DL_DimensionData&, const DL_DimAngular3PData&) override { Dimension(); }
    void addDimOrdinate(const DL_DimensionData&, const DL_DimOrdinateData&) override { Dimension(); }

private:
    void Pair(unsigned int code, const std::string& value)
    {
        if (code == 0) {
            m_prevDimBlock = m_dimBlock;
            m_dimBlock.clear();
            m_prevMTextDegrees = m_mtextDegrees;
            m_mtextDegrees = 0;
            m_prev = std::move(m_widths);
            m_widths = {};
            m_prevType = std::move(m_type);
            m_type = value;
        } else if ((code == 10 || code == 40 || code == 41 || code == 43) &&
                   (m_type == "LWPOLYLINE" || m_type == "POLYLINE" || m_type == "VERTEX")) {
            Width(code, value);
        } else if (code == 2 && m_type == "DIMENSION") {
            m_dimBlock = value;
        } else if (code == 50 && m_type == "MTEXT") {
            const double degrees = Number(value);
            m_mtextDegrees = Finite(degrees) ? degrees : 0;
        }
    }
    // A polyline's widths: LWPOLYLINE 43 for all its vertices, 40 and 41 after a vertex's 10 for
    // that vertex; POLYLINE 40 and 41 for vertices without their own, VERTEX 40 and 41 its own.
    void Width(unsigned int code, const std::string& value)
    {
        const bool lw = m_type == "LWPOLYLINE";
        if (code == 10) {
            if (lw && m_widths.vertexWidths.size() < kMaxVertices)
                m_widths.vertexWidths.emplace_back();
            return;
        }
        const double w = Number(value);
        if (!Finite(w) || w < 0)
            return;
        if (code == 43)
            m_widths.constant = lw ? w : m_widths.constant;
        else if (!lw)
            (code == 40 ? m_widths.own.start : m_widths.own.end) = w;
        else if (!m_widths.vertexWidths.empty())
            (code == 40 ? m_widths.vertexWidths.back().start : m_widths.vertexWidths.back().end) = w;
    }
    // A number in the file's own notation, whatever the user's locale; NaN when it is none.
    static double Number(const std::string& value)
    {
        const char* begin = value.data() + std::min(value.find_first_not_of(' '), value.size());
        double v = 0;
        const auto [end, error] = std::from_chars(begin, value.data() + value.size(), v);
        (void)end;
        return error == std::errc() ? v : std::numeric_limits<double>::quiet_NaN();
    }
    void Variable(const std::string& key, const std::string& value)
    {
        // R2007 (AC1021) and later store strings as UTF-8.
        if (key == "$ACADVER")
            m_d.utf8 = value.size() >= 6 && value.compare(0, 2, "AC") == 0 && value.substr(2) >= "1021";
    }
    void Scale(const std::string& key, double value)
    {
        if (key == "$LTSCALE" && Finite(value) && value > 0)
            m_d.ltscale = value;
    }
    void Chunk(const std::string& text)
    {
        if (m_chunks.size() + text.size() <= kMaxTextBytes)
            m_chunks += text;
    }

    Entity* Add(Kind kind)
    {
        m_open = nullptr;
        if (attributes.isInPaperSpace())
            return nullptr;
        if (m_d.entityCount >= kMaxEntities) {
            m_d.overCap = true;
            return nullptr;
        }
        ++m_d.entityCount;
        Entity& e = m_target->emplace_back();
        e.kind = kind;
        e.style.layer = Upper(attributes.getLayer());
        e.style.linetype = Upper(attributes.getLinetype());
        e.style.color = attributes.getColor();
        e.style.color24 = attributes.getColor24();
        e.style.weight = attributes.getWidth();
        const double lts = attributes.getLinetypeScale();
        e.style.ltscale = Finite(lts) && lts > 0 ? lts : 1;
        return &e;
    }
    // The plane of the entity being added, from its extrusion direction and elevation.
    Xform Plane() const { return PlaneToPlan(extrusion->getDirection(), extrusion->getElevation()); }
    static void Set(Entity& e, std::initializer_list<double> values)
    {
        std::copy(values.begin(), values.end(), e.v);
    }
    template <class Four> void Quad(const Four& d)
    {
        Entity* e = Add(Kind::Solid);
        if (!e)
            return;
        // The corners run 1, 2, 4, 3 around the outline; a triangle repeats its third.
        for (int i : {0, 1, 3, 2})
            e->points.push_back({d.x[i], d.y[i], 0});
        e->plane = Plane();
    }
    void Text(const DL_TextData& d)
    {
        Entity* e = Add(Kind::Text);
        if (!e)
            return;
        Set(*e, {d.ipx, d.ipy, d.apx, d.apy, d.height, d.xScaleFactor > 0 ? d.xScaleFactor : 1.0, d.angle});
        e->hJust = d.hJustification;
        e->vJust = d.vJustification;
        e->generation = d.textGenerationFlags;
        e->plane = Plane();
        e->text = DxfTextTo1252(d.text.substr(0, kMaxTextBytes), m_d.utf8);
    }
    void Dimension()
    {
        const std::string name = !m_dimBlock.empty() ? m_dimBlock : m_prevDimBlock;
        if (name.empty())
            return;
        if (Entity* e = Add(Kind::Insert)) {
            Set(*e, {0, 0, 1, 1, 0, 0, 0});
            e->text = Upper(name);
        }
    }

    Drawing& m_d;
    std::vector<Entity>* m_target = &m_d.model;
    Entity* m_open = nullptr; // the polyline, spline or hatch that takes the next vertices
    std::vector<double> m_dashes;
    std::string m_chunks;
    std::string m_type, m_prevType, m_dimBlock, m_prevDimBlock;
    // Widths given by the entity being read and by the one before (see m_prevMTextDegrees); -1
    // where a width is not given.
    struct Widths {
        double start = -1, end = -1;
    };
    struct PolylineWidths {
        Widths own;                       // POLYLINE defaults, VERTEX widths
        double constant = 0;              // LWPOLYLINE 43
        std::vector<Widths> vertexWidths; // LWPOLYLINE, vertex by vertex
    };
    PolylineWidths m_widths, m_prev;
    bool m_openLw = false;      // the open polyline is an LWPOLYLINE
    Widths m_polyDefault{0, 0}; // the open POLYLINE's widths for vertices without their own
    // The rotation of the MTEXT being read, as the file gives it. The parser's own angle comes in
    // degrees or in radians by a version field it leaves unset, so it cannot be trusted. The
    // entity is handed over after the next entity's first group, hence the previous one's value.
    double m_mtextDegrees = 0, m_prevMTextDegrees = 0;
};

void AppendArc(std::vector<Vertex>& out, double cx, double cy, double rx, double ry, double rot, double t1,
               double sweep)
{
    const int n = std::clamp(static_cast<int>(std::ceil(std::fabs(sweep) / (2 * kPi) * kChordsPerTurn)), 1,
                             kChordsPerTurn);
    const double c = std::cos(rot), s = std::sin(rot);
    for (int i = 0; i <= n; ++i) {
        const double t = t1 + sweep * i / n;
        const double x = rx * std::cos(t), y = ry * std::sin(t);
        out.push_back({cx + x * c - y * s, cy + x * s + y * c, 0});
    }
}

// Evaluates a B-spline (rational when weights are given) at n + 1 even steps of its domain.
std::vector<Vertex> FlattenSpline(const std::vector<Vertex>& ctrl, std::vector<double> knots,
                                  const std::vector<double>& weights, int degree, bool closed)
{
    std::vector<Vertex> out;
    const int n = static_cast<int>(ctrl.size());
    if (n < 2)
        return out;
    int p = std::clamp(degree, 1, n - 1);
    // Knots that do not fit the control points are replaced by clamped uniform ones.
    bool usable = static_cast<int>(knots.size()) == n + p + 1;
    for (std::size_t i = 1; usable && i < knots.size(); ++i)
        usable = Finite(knots[i]) && knots[i] >= knots[i - 1];
    if (!usable || knots[std::size_t(p)] >= knots[std::size_t(n)]) {
        knots.assign(std::size_t(n + p + 1), 0);
        for (int i = 0; i <= n + p; ++i)
            knots[std::size_t(i)] = std::clamp(i - p, 0, n - p);
    }
    const bool rational =
        weights.size() == ctrl.size() &&
        std::all_of(weights.begin(), weights.end(), [](double w) { return Finite(w) && w > 0; });
    const double lo = knots[std::size_t(p)], hi = knots[std::size_t(n)];
    const int steps = std::clamp(n * 8, 16, 4000);
    std::vector<double> dx(std::size_t(p + 1)), dy(std::size_t(p + 1)), dw(std::size_t(p + 1));
    for (int i = 0; i <= steps; ++i) {
        const double t = i == steps ? hi : lo + (hi - lo) * i / steps;
        int k = p;
        while (k < n - 1 && t >= knots[std::size_t(k + 1)])
            ++k;
        // de Boor on homogeneous points.
        for (int j = 0; j <= p; ++j) {
            const std::size_t ci = std::size_t(j + k - p);
            const double w = rational ? weights[ci] : 1;
            dx[std::size_t(j)] = ctrl[ci].x * w;
            dy[std::size_t(j)] = ctrl[ci].y * w;
            dw[std::size_t(j)] = w;
        }
        for (int r = 1; r <= p; ++r)
            for (int j = p; j >= r; --j) {
                const double a0 = knots[std::size_t(j + k - p)], a1 = knots[std::size_t(j + 1 + k - r)];
                const double a = a1 > a0 ? (t - a0) / (a1 - a0) : 0;
                const std::size_t u = std::size_t(j), l = std::size_t(j - 1);
                dx[u] = (1 - a) * dx[l] + a * dx[u];
                dy[u] = (1 - a) * dy[l] + a * dy[u];
                dw[u] = (1 - a) * dw[l] + a * dw[u];
            }
        const double w = dw[std::size_t(p)];
        if (w != 0)
            out.push_back({dx[std::size_t(p)] / w, dy[std::size_t(p)] / w, 0});
    }
    if (closed && !out.empty())
        out.push_back(out.front());
    return out;
}

// A spline given by fit points only: a smooth curve through them (Catmull-Rom segments, which
// pass through every point with continuous tangents).
std::vector<Vertex> ThroughPoints(const std::vector<Vertex>& fit, bool closed)
{
    const std::size_t n = fit.size();
    if (n < 3)
        return fit;
    constexpr int kSteps = 8;
    std::vector<Vertex> out;
    const std::size_t segments = closed ? n : n - 1;
    const auto at = [&](std::ptrdiff_t i) -> const Vertex& {
        if (closed)
            return fit[std::size_t((i % std::ptrdiff_t(n) + std::ptrdiff_t(n)) % std::ptrdiff_t(n))];
        return fit[std::size_t(std::clamp<std::ptrdiff_t>(i, 0, std::ptrdiff_t(n) - 1))];
    };
    out.push_back(fit[0]);
    for (std::size_t s = 0; s < segments; ++s) {
        const auto i = std::ptrdiff_t(s);
        const Vertex &p0 = at(i - 1), &p1 = at(i), &p2 = at(i + 1), &p3 = at(i + 2);
        for (int k = 1; k <= kSteps; ++k) {
            const double t = double(k) / kSteps, t2 = t * t, t3 = t2 * t;
            const auto blend = [&](double a, double b, double c, double d) {
                return 0.5 * (2 * b + (c - a) * t + (2 * a - 5 * b + 4 * c - d) * t2 +
                              (3 * b - a - 3 * c + d) * t3);
            };
            out.push_back({blend(p0.x, p1.x, p2.x, p3.x), blend(p0.y, p1.y, p2.y, p3.y), 0});
        }
    }
    return out;
}

void Collector::addHatchEdge(const DL_HatchEdgeData& d)
{
    if (!m_open || m_open->kind != Kind::Hatch || m_open->loops.empty())
        return;
    std::vector<Vertex>& loop = m_open->loops.back();
    if (m_open->loopPoints >= kMaxVertices)
        return;
    std::vector<Vertex> pts;
    if (!d.vertices.empty()) {
        for (const auto& v : d.vertices)
            if (v.size() >= 2)
                pts.push_back({v[0], v[1], 0});
    } else if (d.type == 1) {
        pts = {{d.x1, d.y1, 0}, {d.x2, d.y2, 0}};
    } else if (d.type == 2) {
        // Clockwise arcs store their angles mirrored.
        double a1 = d.angle1, a2 = d.angle2;
        if (!d.ccw) {
            a1 = -a1;
            a2 = -a2;
        }
        double sweep = d.ccw ? a2 - a1 : a2 - a1;
        if (d.ccw && sweep < 0)
            sweep += 2 * kPi;
        if (!d.ccw && sweep > 0)
            sweep -= 2 * kPi;
        AppendArc(pts, d.cx, d.cy, d.radius, d.radius, 0, a1, sweep);
    } else if (d.type == 3) {
        const double major = std::hypot(d.mx, d.my);
        double a1 = d.angle1, a2 = d.angle2;
        if (!d.ccw) {
            a1 = -a1;
            a2 = -a2;
        }
        double sweep = a2 - a1;
        if (d.ccw && sweep < 0)
            sweep += 2 * kPi;
        if (!d.ccw && sweep > 0)
            sweep -= 2 * kPi;
        AppendArc(pts, d.cx, d.cy, major, major * d.ratio, std::atan2(d.my, d.mx), a1, sweep);
    } else if (d.type == 4) {
        std::vector<Vertex> ctrl;
        for (const auto& v : d.controlPoints)
            if (v.size() >= 2 && ctrl.size() < kMaxSplinePoints)
                ctrl.push_back({v[0], v[1], 0});
        std::vector<double> knots(d.knots.begin(),
                                  d.knots.begin() + std::min(d.knots.size(), kMaxSplinePoints));
        pts = FlattenSpline(ctrl, knots, d.weights, static_cast<int>(std::min(d.degree, 25u)), false);
    }
    for (const Vertex& v : pts) {
        if (m_open->loopPoints >= kMaxVertices)
            break;
        if (loop.empty() || loop.back().x != v.x || loop.back().y != v.y) {
            loop.push_back(v);
            ++m_open->loopPoints;
        }
    }
}

// ---- drawing ---------------------------------------------------------------------------------

Xform Translate(double x, double y)
{
    return {1, 0, 0, 1, x, y};
}
Xform Scale(double sx, double sy)
{
    return {sx, 0, 0, sy, 0, 0};
}
Xform Rotate(double rad)
{
    return {std::cos(rad), std::sin(rad), -std::sin(rad), std::cos(rad), 0, 0};
}

// What entities inside a block take from the INSERT that places them.
struct Inherited {
    std::string layer; // for entities on layer 0
    int color = 0;     // COLORREF for BYBLOCK
    int weight = 0;    // pen width for BYBLOCK
    std::string linetype = "CONTINUOUS";
};

// Receives the stick font's strokes for one text line.
class StrokeSink : public hpgl::StickStrokeSink {
public:
    explicit StrokeSink(std::vector<std::vector<Vertex>>& out) : m_out(out) {}
    void AppendPoint(double x, double y) override { m_run.push_back({x, y, 0}); }
    void Flush() override
    {
        if (m_run.size() >= 2)
            m_out.push_back(m_run);
        m_run.clear();
    }

private:
    std::vector<std::vector<Vertex>>& m_out;
    std::vector<Vertex> m_run;
};

// The height of a capital above the baseline in font units: text height is cap height in DXF.
double StickCapUnits()
{
    static const double units = [] {
        const hpgl::StickGlyph& g = hpgl::kStickFont.glyphs[static_cast<unsigned char>('H')];
        int top = 0;
        for (std::int32_t k = 0; k < g.strokeCount; ++k) {
            const hpgl::StickStroke s = hpgl::DecodeStickStroke(hpgl::kStickFont.strokes[g.firstStroke + k]);
            top = std::max({top, s.y1, s.y2});
        }
        return top > hpgl::kStickBaseline ? double(top - hpgl::kStickBaseline)
                                          : double(hpgl::kStickCellHeight);
    }();
    return units;
}

class Painter {
public:
    Painter(const Drawing& d, CParserInterface& sink, double unitScale)
        : m_d(d), m_sink(sink), m_unit(unitScale)
    {
    }

    // maxEntities above 0: a drawing that would draw more is refused before anything is drawn.
    HRESULT Run(long long maxEntities = 0)
    {
        m_expected =
            Expansion(m_d.model, std::string(), 0, maxEntities > 0 ? maxEntities : kMaxDrawnEntities);
        if (maxEntities > 0 && m_expected > maxEntities)
            return kReadOverWork;
        if (!Ok(m_sink.SetFillType(1, 0, 0)) || !Ok(m_sink.SetFillMode(0)))
            return m_hr;
        Inherited top;
        top.color = 0;
        DrawList(m_d.model, Scale(m_unit, m_unit), top, 0);
        return SUCCEEDED(m_hr) && m_overCap ? kReadOverCap : m_hr;
    }

private:
    bool Ok(HRESULT hr)
    {
        if (FAILED(hr) && SUCCEEDED(m_hr))
            m_hr = hr;
        return SUCCEEDED(m_hr);
    }
    bool Going() const { return SUCCEEDED(m_hr) && m_drawn < kMaxDrawnEntities; }

    static bool ToSink(double x, double y, POINT& p)
    {
        if (!Finite(x) || !Finite(y))
            return false;
        p.x = static_cast<LONG>(std::lround(std::clamp(x, -kCoordLimit, kCoordLimit)));
        p.y = static_cast<LONG>(std::lround(std::clamp(y, -kCoordLimit, kCoordLimit)));
        return true;
    }
    static int Length(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, kCoordLimit))); }

    const Layer& LayerOf(const std::string& name) const
    {
        static const Layer kDefault;
        const auto it = m_d.layers.find(name);
        return it == m_d.layers.end() ? kDefault : it->second;
    }

    static int ColorRef(int aci)
    {
        // Index 7 is white on a dark screen and black on paper; the page is white.
        if (aci <= 0 || aci >= 256 || aci == 7)
            return 0;
        const EXPORTPALETTEENTRY& e = qx::exporter::ExportPalette[std::size_t(aci)];
        return e.red | (e.green << 8) | (e.blue << 16);
    }
    static int TrueColor(int rgb) { return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16); }

    // The pen of an entity: colour, width and line type, with BYLAYER and BYBLOCK resolved. An
    // INSERT's own pen is what the BYBLOCK entities of its block draw with.
    static Inherited Resolve(const Style& s, const Layer& layer, const Inherited& in)
    {
        Inherited pen;
        if (s.color24 >= 0)
            pen.color = TrueColor(s.color24);
        else if (s.color == kAciByBlock)
            pen.color = in.color;
        else if (s.color == kAciByLayer)
            pen.color = layer.color24 >= 0 ? TrueColor(layer.color24) : ColorRef(layer.color);
        else
            pen.color = ColorRef(std::abs(s.color));
        const int weight = s.weight == kWeightByLayer ? layer.weight : s.weight;
        pen.weight = s.weight == kWeightByBlock ? in.weight
                     : weight >= 0              ? Length(weight * kWeightToSink)
                                                : 0;
        pen.linetype = s.linetype.empty() || s.linetype == "BYLAYER" ? layer.linetype : s.linetype;
        if (pen.linetype == "BYBLOCK")
            pen.linetype = in.linetype;
        return pen;
    }

    void ApplyStyle(const Style& s, const Layer& layer, const Inherited& in)
    {
        const Inherited pen = Resolve(s, layer, in);
        if (pen.color != m_color && Ok(m_sink.SetPenColor(pen.color)))
            m_color = pen.color;
        if (pen.weight != m_width && Ok(m_sink.SetPenWidth(pen.weight)))
            m_width = pen.weight;
        ApplyLinetype(pen.linetype, s.ltscale * m_d.ltscale);
    }

    void ApplyLinetype(const std::string& name, double scale)
    {
        int type = 9, length = 0;
        const auto it = m_d.linetypes.find(name);
        if (it != m_d.linetypes.end() && Fits(it->second)) {
            auto slot = m_slots.find(name);
            if (slot == m_slots.end() && static_cast<int>(m_slots.size()) < kUserLineTypes) {
                const int index = static_cast<int>(m_slots.size());
                std::vector<int> elements;
                for (double v : it->second) // a dot (0) keeps a length the renderer steps over
                    elements.push_back(std::max(1, Length(std::fabs(v) * m_unit)));
                if (!Ok(m_sink.DefineUserLineType(index, static_cast<int>(elements.size()), elements.data())))
                    return;
                slot = m_slots.emplace(name, index).first;
            }
            if (slot != m_slots.end()) {
                double sum = 0;
                for (double v : it->second)
                    sum += std::max(1.0, std::fabs(v) * m_unit);
                type = slot->second;
                length = std::max(1, Length(sum * scale));
            }
        }
        if ((type != m_lineType || length != m_lineLength) && Ok(m_sink.SetLineType(type, length))) {
            m_lineType = type;
            m_lineLength = length;
        }
    }
    // A pattern the sink can carry: dash, gap, dash, gap ... (dashes 0 or more, gaps below 0).
    static bool Fits(const std::vector<double>& p)
    {
        if (p.size() < 2 || p.size() > kMaxDashElements || p.size() % 2 != 0)
            return false;
        for (std::size_t i = 0; i < p.size(); ++i)
            if ((i % 2 == 0) != (p[i] >= 0))
                return false;
        return true;
    }

    void DrawList(const std::vector<Entity>& list, const Xform& m, const Inherited& in, int depth)
    {
        for (const Entity& e : list) {
            if (!Going()) {
                // Stopped by the cap with this entity still to draw.
                m_overCap = m_overCap || SUCCEEDED(m_hr);
                return;
            }
            // The host hears how far the drawing is now and then, and may stop it (a cancel).
            if (++m_drawn % kEntitiesPerProgress == 0 &&
                !Ok(m_sink.Progress(
                    static_cast<int>(std::min<long long>(100, m_drawn * 100 / std::max(m_expected, 1LL))))))
                return;
            // Entities of a block on layer 0 take the layer of the INSERT.
            const std::string& layerName =
                e.style.layer == "0" && !in.layer.empty() ? in.layer : e.style.layer;
            const Layer& layer = LayerOf(layerName);
            if (layer.hidden)
                continue;
            if (e.kind == Kind::Insert) {
                DrawInsert(e, m, in, layerName, layer, depth);
                continue;
            }
            ApplyStyle(e.style, layer, in);
            if (Going())
                DrawEntity(e, e.plane.Then(m));
        }
    }

    // The entities on shown layers that DrawList draws from the list, inserts expanded copy by
    // copy within the limits DrawInsert keeps, counted up to just past `cap`. A block's count is
    // kept per layer it inherits and depth, unless a block that comes back inside it was skipped;
    // the visits stop, as the drawing does, after kMaxDrawnEntities.
    long long Expansion(const std::vector<Entity>& list, const std::string& inherited, int depth,
                        long long cap)
    {
        long long n = 0;
        for (const Entity& e : list) {
            if (n > cap || ++m_visits > kMaxDrawnEntities)
                break;
            const std::string& layerName =
                e.style.layer == "0" && !inherited.empty() ? inherited : e.style.layer;
            if (LayerOf(layerName).hidden)
                continue;
            if (e.kind != Kind::Insert) {
                ++n;
                continue;
            }
            const auto it = m_d.blocks.find(e.text);
            if (it == m_d.blocks.end() || depth >= kMaxBlockDepth)
                continue;
            if (m_open.count(e.text)) {
                m_cameBack = true;
                continue;
            }
            if (!std::all_of(e.v, e.v + 7, Finite) || e.columns <= 0 || e.rows <= 0)
                continue;
            const long long copies = std::min(static_cast<long long>(e.columns) * e.rows, kMaxArrayCopies);
            const auto key = std::make_tuple(e.text, layerName, depth + 1);
            long long each = 0;
            if (const auto known = m_counted.find(key); known != m_counted.end()) {
                each = known->second;
            } else {
                const bool cameBack = std::exchange(m_cameBack, false);
                m_open.insert(e.text);
                each = Expansion(it->second.entities, layerName, depth + 1, cap);
                m_open.erase(e.text);
                if (!m_cameBack)
                    m_counted.emplace(key, each);
                m_cameBack = m_cameBack || cameBack;
            }
            n += each > 0 && copies > (cap - n) / each ? cap + 1 - n : copies * each;
        }
        return n;
    }

    void DrawInsert(const Entity& e, const Xform& m, const Inherited& in, const std::string& layerName,
                    const Layer& layer, int depth)
    {
        const auto it = m_d.blocks.find(e.text);
        // A block that inserts itself, directly or further down, ends where it comes back.
        if (it == m_d.blocks.end() || depth >= kMaxBlockDepth || m_open.count(e.text))
            return;
        for (int i = 0; i < 7; ++i)
            if (!Finite(e.v[i]))
                return;
        const Block& b = it->second;
        Inherited inner = Resolve(e.style, layer, in);
        inner.layer = layerName;
        const double sx = e.v[2] != 0 ? e.v[2] : 1, sy = e.v[3] != 0 ? e.v[3] : 1;
        const double rot = e.v[4] * kPi / 180;
        const Xform local = Translate(-b.baseX, -b.baseY).Then(Scale(sx, sy));
        // Arrays: columns and rows step along the insert's rotated axes, unscaled.
        const long long copies = static_cast<long long>(e.columns) * e.rows;
        long long drawn = 0;
        m_open.insert(e.text);
        for (int r = 0; r < e.rows && drawn < std::min(copies, kMaxArrayCopies); ++r)
            for (int c = 0; c < e.columns && drawn < kMaxArrayCopies && Going(); ++c, ++drawn) {
                const Xform place = local.Then(Translate(c * e.v[5], r * e.v[6]))
                                        .Then(Rotate(rot))
                                        .Then(Translate(e.v[0], e.v[1]))
                                        .Then(e.plane)
                                        .Then(m);
                DrawList(b.entities, place, inner, depth + 1);
            }
        if (drawn < std::min(copies, kMaxArrayCopies) && SUCCEEDED(m_hr))
            m_overCap = true;
        m_open.erase(e.text);
    }

    void Polyline(const std::vector<Vertex>& pts, const Xform& m, bool filled)
    {
        std::vector<POINT> out;
        out.reserve(pts.size());
        for (const Vertex& v : pts) {
            double x, y;
            m.Apply(v.x, v.y, x, y);
            POINT p;
            if (ToSink(x, y, p))
                out.push_back(p);
        }
        if (out.size() < 2)
            return;
        const int n = static_cast<int>(out.size());
        Ok(filled ? m_sink.Polygon(n, out.data()) : m_sink.Polyline(n, out.data()));
    }

    // A circular arc in local coordinates: the sink's Arc where the transform keeps circles,
    // else chords. sweep in radians, signed.
    void CircleArc(double cx, double cy, double r, double start, double sweep, const Xform& m, bool full)
    {
        if (!Finite(cx) || !Finite(cy) || !Finite(r) || !Finite(start) || !Finite(sweep) || r <= 0)
            return;
        if (m.Similar()) {
            double x, y;
            m.Apply(cx, cy, x, y);
            POINT c;
            if (!ToSink(x, y, c))
                return;
            const int radius = Length(r * m.ScaleFactor());
            if (full) {
                Ok(m_sink.Circle(c.x, c.y, radius));
                return;
            }
            double sx, sy;
            m.Apply(cx + std::cos(start), cy + std::sin(start), sx, sy);
            const double a = std::atan2(sy - y, sx - x);
            Ok(m_sink.Arc(c.x, c.y, radius, a, m.Det() < 0 ? -sweep : sweep));
            return;
        }
        std::vector<Vertex> pts;
        AppendArc(pts, cx, cy, r, r, 0, start, sweep);
        Polyline(pts, m, false);
    }

    // A wide polyline segment: the outline of its centre line (p0 .. pn) with its width running
    // from w0 to w1, and the directions it starts and ends in.
    struct Band {
        std::vector<Vertex> left, right;
        double startX = 0, startY = 0, endX = 0, endY = 0;
    };

    static Band MakeBand(const std::vector<Vertex>& centre, double w0, double w1)
    {
        Band b;
        const std::size_t n = centre.size();
        std::vector<double> along(n, 0);
        for (std::size_t k = 1; k < n; ++k)
            along[k] =
                along[k - 1] + std::hypot(centre[k].x - centre[k - 1].x, centre[k].y - centre[k - 1].y);
        const double total = along[n - 1];
        for (std::size_t k = 0; k < n; ++k) {
            // The direction at a point of an arc's chords: from the point before to the one after.
            const Vertex& a = centre[k == 0 ? 0 : k - 1];
            const Vertex& c = centre[k + 1 == n ? n - 1 : k + 1];
            double dx = c.x - a.x, dy = c.y - a.y;
            const double len = std::hypot(dx, dy);
            dx = len > 0 ? dx / len : 1;
            dy = len > 0 ? dy / len : 0;
            if (k == 0) {
                b.startX = dx;
                b.startY = dy;
            }
            b.endX = dx;
            b.endY = dy;
            const double half = (w0 + (w1 - w0) * (total > 0 ? along[k] / total : 0)) / 2;
            b.left.push_back({centre[k].x - dy * half, centre[k].y + dx * half, 0});
            b.right.push_back({centre[k].x + dy * half, centre[k].y - dx * half, 0});
        }
        return b;
    }

    // Fills the corner between two wide segments that meet at p: a mitre on the outer side, cut
    // to a bevel where the corner is too sharp; the inner side lies within the two bands already.
    void Joint(const Band& a, const Band& b, const Vertex& p, const Xform& m)
    {
        const std::pair<const Vertex*, const Vertex*> sides[] = {{&a.left.back(), &b.left.front()},
                                                                 {&a.right.back(), &b.right.front()}};
        for (const auto& [from, to] : sides) {
            const double cross = a.endX * b.startY - a.endY * b.startX;
            if (std::fabs(cross) < 1e-9)
                return; // straight on, or turning back on itself
            // from + s (a's end direction) meets to + t (b's start direction).
            const double s = ((to->x - from->x) * b.startY - (to->y - from->y) * b.startX) / cross;
            const Vertex mitre{from->x + s * a.endX, from->y + s * a.endY, 0};
            const double reach = std::hypot(mitre.x - p.x, mitre.y - p.y);
            const double half =
                std::max(std::hypot(from->x - p.x, from->y - p.y), std::hypot(to->x - p.x, to->y - p.y));
            if (Finite(reach) && reach <= kMitreLimit * half)
                Polyline({p, *from, mitre, *to}, m, true);
            else
                Polyline({p, *from, *to}, m, true);
        }
    }

    // A polyline with widths: each wide segment filled as its outline, the corners between wide
    // segments filled, segments without a width drawn as lines.
    void DrawWidePoly(const Entity& e, const Xform& m)
    {
        const std::vector<Vertex>& v = e.points;
        const std::size_t segments = e.closed ? v.size() : v.size() - 1;
        std::optional<Band> first, previous;
        for (std::size_t i = 0; i < segments && Going(); ++i) {
            const Vertex& p = v[i];
            const Vertex& q = v[(i + 1) % v.size()];
            const double w0 = Finite(p.startWidth) ? p.startWidth : 0,
                         w1 = Finite(p.endWidth) ? p.endWidth : 0;
            std::vector<Vertex> centre = BulgeArc(p, q);
            if (centre.empty())
                centre = {p, q};
            if (centre.front().x == centre.back().x && centre.front().y == centre.back().y &&
                centre.size() == 2) {
                continue; // a repeated vertex: the corner is the next segment's
            }
            if (w0 <= 0 && w1 <= 0) {
                Polyline(centre, m, false);
                previous.reset();
                continue;
            }
            Band band = MakeBand(centre, w0, w1);
            std::vector<Vertex> outline = band.left;
            outline.insert(outline.end(), band.right.rbegin(), band.right.rend());
            Polyline(outline, m, true);
            if (previous)
                Joint(*previous, band, p, m);
            if (i == 0)
                first = band;
            if (e.closed && i + 1 == segments && first)
                Joint(band, *first, q, m);
            previous = std::move(band);
        }
    }

    // The arc a segment's bulge makes from p to q: false for a straight segment.
    struct BulgeCircle {
        double cx = 0, cy = 0, r = 0, start = 0, sweep = 0;
    };
    static bool Bulge(const Vertex& p, const Vertex& q, BulgeCircle& arc)
    {
        const double b = p.bulge;
        const double dx = q.x - p.x, dy = q.y - p.y, chord = std::hypot(dx, dy);
        if (b == 0 || !Finite(b) || chord == 0 || std::fabs(b) > 1e6)
            return false;
        // The bulge is the tangent of a quarter of the arc's angle, positive counter-clockwise.
        arc.sweep = 4 * std::atan(b);
        const double h = chord / 2 * (1 - b * b) / (2 * b);
        arc.cx = (p.x + q.x) / 2 - dy / chord * h;
        arc.cy = (p.y + q.y) / 2 + dx / chord * h;
        arc.r = std::hypot(p.x - arc.cx, p.y - arc.cy);
        arc.start = std::atan2(p.y - arc.cy, p.x - arc.cx);
        return true;
    }
    // The chords of the arc a bulge makes between p and q; none for a straight segment.
    static std::vector<Vertex> BulgeArc(const Vertex& p, const Vertex& q)
    {
        std::vector<Vertex> pts;
        BulgeCircle arc;
        if (Bulge(p, q, arc))
            AppendArc(pts, arc.cx, arc.cy, arc.r, arc.r, 0, arc.start, arc.sweep);
        return pts;
    }

    void DrawPoly(const Entity& e, const Xform& m)
    {
        const std::vector<Vertex>& v = e.points;
        if (v.empty())
            return;
        if (v.size() >= 2 && std::any_of(v.begin(), v.end(), [](const Vertex& p) {
                return (Finite(p.startWidth) && p.startWidth > 0) || (Finite(p.endWidth) && p.endWidth > 0);
            })) {
            DrawWidePoly(e, m);
            return;
        }
        const std::size_t segments = e.closed ? v.size() : v.size() - 1;
        std::vector<Vertex> run{v[0]};
        const auto flush = [&] {
            if (run.size() >= 2)
                Polyline(run, m, false);
            run.clear();
        };
        for (std::size_t i = 0; i < segments && Going(); ++i) {
            const Vertex& p = v[i];
            const Vertex& q = v[(i + 1) % v.size()];
            BulgeCircle arc;
            if (!Bulge(p, q, arc)) {
                run.push_back(q);
                continue;
            }
            flush();
            CircleArc(arc.cx, arc.cy, arc.r, arc.start, arc.sweep, m, false);
            run.push_back(q);
        }
        if (v.size() == 1) {
            run.push_back(v[0]); // a single vertex is a point
        }
        flush();
    }

    void DrawText(const Entity& e, const Xform& m)
    {
        double height = e.v[4], factor = e.v[5], angle = e.v[6];
        double x = e.v[0], y = e.v[1];
        int h = std::clamp(e.hJust, 0, 5), v = std::clamp(e.vJust, 0, 3);
        const double advance = Advance(e.text, height, factor);
        // Backwards and upside-down text is the text mirrored along and across its baseline
        // through its alignment point; aligned and fit text is mirrored within its span.
        double pivotX = x, pivotY = y;
        if (h == 3 || h == 5) {
            // Aligned and fit: the text runs from the first point to the second.
            const double len = std::hypot(e.v[2] - x, e.v[3] - y);
            if (len > 0 && advance > 0) {
                angle = std::atan2(e.v[3] - y, e.v[2] - x);
                if (h == 3)
                    height *= len / advance;
                else
                    factor *= len / advance;
                pivotX = (x + e.v[2]) / 2;
                pivotY = (y + e.v[3]) / 2;
            }
            h = 0;
            v = 0;
        } else if (h != 0 || v != 0) {
            x = pivotX = e.v[2];
            y = pivotY = e.v[3];
            if (h == 4) {
                h = 1;
                v = 2;
            }
        }
        Xform at = m;
        if ((e.generation & (2 | 4)) != 0 && Finite(angle) && Finite(pivotX) && Finite(pivotY))
            at = Translate(-pivotX, -pivotY)
                     .Then(Rotate(-angle))
                     .Then(Scale((e.generation & 2) ? -1 : 1, (e.generation & 4) ? -1 : 1))
                     .Then(Rotate(angle))
                     .Then(Translate(pivotX, pivotY))
                     .Then(m);
        TextLine(e.text, x, y, height, factor, angle, h, v, at);
    }

    void DrawMText(const Entity& e, const Xform& m)
    {
        const double height = e.v[2], angle = e.v[3];
        const double spacing = height * 5.0 / 3.0 * e.v[4];
        std::vector<std::string> lines;
        std::string paragraph;
        for (char c : e.text + '\n')
            if (c == '\n') {
                WrapInto(lines, paragraph, height, e.v[5]);
                paragraph.clear();
            } else {
                paragraph += c;
            }
        const int row = (e.attachment - 1) / 3, col = (e.attachment - 1) % 3;
        const double block = height + spacing * double(lines.size() - 1);
        // The first baseline below the attachment point, along the text's up direction.
        const double first = row == 0 ? -height : row == 1 ? block / 2 - height : block - height;
        const double ux = -std::sin(angle), uy = std::cos(angle);
        for (std::size_t i = 0; i < lines.size() && Going(); ++i) {
            const double off = first - spacing * double(i);
            TextLine(lines[i], e.v[0] + ux * off, e.v[1] + uy * off, height, 1, angle, col, 0, m);
        }
    }

    // A paragraph as the lines it takes in a box width wide (no box when width is 0 or less):
    // it breaks at the last space that keeps a line within the width, and a word wider than the
    // box has a line of its own.
    static void WrapInto(std::vector<std::string>& lines, const std::string& paragraph, double height,
                         double width)
    {
        if (!(width > 0) || !Finite(width) || Advance(paragraph, height, 1) <= width) {
            lines.push_back(paragraph);
            return;
        }
        // Advances add up glyph by glyph, so a line's width grows by the space and the word.
        const double space = Advance(" ", height, 1);
        std::string line;
        double lineWidth = 0;
        std::size_t at = 0;
        while (at <= paragraph.size()) {
            std::size_t end = paragraph.find(' ', at);
            if (end == std::string::npos)
                end = paragraph.size();
            const std::string word = paragraph.substr(at, end - at);
            const double wordWidth = Advance(word, height, 1);
            if (line.empty()) {
                line = word;
                lineWidth = wordWidth;
            } else if (lineWidth + space + wordWidth > width) {
                lines.push_back(line);
                line = word;
                lineWidth = wordWidth;
            } else {
                line += ' ' + word;
                lineWidth += space + wordWidth;
            }
            at = end + 1;
        }
        lines.push_back(line);
    }

    static hpgl::StickLabelState TextState(double height, double factor)
    {
        hpgl::StickLabelState s;
        s.height = height * hpgl::kStickCellHeight / StickCapUnits();
        // Glyph x scale = factor x y scale: 2 w / nominal width = factor x h / cell height.
        s.width = factor * s.height * hpgl::kStickNominalWidth / (2.0 * hpgl::kStickCellHeight);
        return s;
    }
    static double Advance(const std::string& text, double height, double factor)
    {
        const hpgl::StickLabelState s = TextState(height, factor);
        const std::string codes = hpgl::StickCodesOf1252(text);
        const hpgl::StickMetrics mt = hpgl::MeasureStickText(reinterpret_cast<const BYTE*>(codes.data()),
                                                             static_cast<int>(codes.size()), 0);
        return mt.width * 2 * s.width / hpgl::kStickNominalWidth;
    }

    // One line of text as a text group: h 0 left, 1 centre, 2 right; v 0 baseline, 1 bottom,
    // 2 middle, 3 top.
    void TextLine(const std::string& text, double x, double y, double height, double factor, double angle,
                  int h, int v, const Xform& m)
    {
        if (text.empty() || !Finite(x) || !Finite(y) || !Finite(height) || !Finite(factor) ||
            !Finite(angle) || height <= 0)
            return;
        hpgl::StickLabelState s = TextState(height, factor);
        s.dirX = std::cos(angle);
        s.dirY = std::sin(angle);
        const double advance = Advance(text, height, factor);
        const double descent = hpgl::kStickBaseline * s.height / hpgl::kStickCellHeight;
        const double ox = h == 1 ? -advance / 2 : h == 2 ? -advance : 0;
        const double oy = v == 1 ? descent : v == 2 ? -height / 2 : v == 3 ? -height : 0;
        const double bx = x + ox * s.dirX - oy * s.dirY, by = y + ox * s.dirY + oy * s.dirX;

        std::vector<std::vector<Vertex>> strokes;
        StrokeSink strokeSink(strokes);
        const std::string codes = hpgl::StickCodesOf1252(text);
        hpgl::DrawStickGlyphs(s, bx, by, reinterpret_cast<const BYTE*>(codes.data()),
                              static_cast<int>(codes.size()), strokeSink);
        double X, Y, ax, ay;
        m.Apply(bx, by, X, Y);
        m.Apply(bx + s.dirX, by + s.dirY, ax, ay);
        POINT at;
        if (!ToSink(X, Y, at))
            return;
        const double sinkHeight = height * m.ScaleFactor();
        if (!Ok(m_sink.BeginText(text.data(), static_cast<int>(text.size()), at.x, at.y,
                                 std::atan2(ay - Y, ax - X), 0.0, sinkHeight, 1)))
            return;
        for (const auto& stroke : strokes) {
            if (!Going())
                break;
            Polyline(stroke, m, false);
        }
        Ok(m_sink.EndText());
    }

    void DrawEntity(const Entity& e, const Xform& m)
    {
        const double* v = e.v;
        switch (e.kind) {
        case Kind::Line: {
            double x1, y1, x2, y2;
            m.Apply(v[0], v[1], x1, y1);
            m.Apply(v[2], v[3], x2, y2);
            POINT p, q;
            if (ToSink(x1, y1, p) && ToSink(x2, y2, q))
                Ok(m_sink.Line(p.x, p.y, q.x, q.y));
            break;
        }
        case Kind::Point: {
            double x, y;
            m.Apply(v[0], v[1], x, y);
            POINT p;
            if (ToSink(x, y, p))
                Ok(m_sink.Line(p.x, p.y, p.x, p.y));
            break;
        }
        case Kind::Circle:
            CircleArc(v[0], v[1], v[2], 0, 2 * kPi, m, true);
            break;
        case Kind::Arc: {
            double sweep = std::fmod(v[4] - v[3], 360.0);
            if (sweep <= 0)
                sweep += 360;
            CircleArc(v[0], v[1], v[2], v[3] * kPi / 180, sweep * kPi / 180, m, false);
            break;
        }
        case Kind::Ellipse: {
            double sweep = std::fmod(v[7] - v[6], 2 * kPi);
            if (sweep <= 1e-12)
                sweep += 2 * kPi;
            if (!std::all_of(v, v + 8, Finite) || !Finite(sweep))
                break;
            // The unit circle carried onto the ellipse by its two axes.
            std::vector<Vertex> pts;
            AppendArc(pts, 0, 0, 1, 1, 0, v[6], sweep);
            Polyline(pts, Xform{v[2], v[3], v[4], v[5], v[0], v[1]}.Then(m), false);
            break;
        }
        case Kind::Poly:
            DrawPoly(e, m);
            break;
        case Kind::Spline:
            Polyline(e.points.size() >= 2 ? FlattenSpline(e.points, e.knots, e.weights, e.degree, e.closed)
                                          : ThroughPoints(e.fit, e.closed),
                     m, false);
            break;
        case Kind::Solid:
            Polyline(e.points, m, true);
            break;
        case Kind::Hatch:
            DrawHatch(e, m);
            break;
        case Kind::Text:
            DrawText(e, m);
            break;
        case Kind::MText:
            DrawMText(e, m);
            break;
        case Kind::Insert:
            break;
        }
    }

    void DrawHatch(const Entity& e, const Xform& m)
    {
        std::vector<POINT> pts;
        std::vector<int> counts;
        for (const auto& loop : e.loops) {
            int n = 0;
            for (const Vertex& v : loop) {
                double x, y;
                m.Apply(v.x, v.y, x, y);
                POINT p;
                if (ToSink(x, y, p)) {
                    pts.push_back(p);
                    ++n;
                }
            }
            if (n >= 3)
                counts.push_back(n);
            else
                pts.resize(pts.size() - std::size_t(n));
        }
        if (!counts.empty())
            Ok(m_sink.PolyPolygon(pts.data(), counts.data(), static_cast<int>(counts.size())));
    }

    const Drawing& m_d;
    CParserInterface& m_sink;
    double m_unit;
    HRESULT m_hr = S_OK;
    long long m_drawn = 0;
    bool m_overCap = false;       // the drawing stopped at kMaxDrawnEntities with more to draw
    long long m_expected = 0;     // what the drawing expands to, as Expansion counts it
    std::set<std::string> m_open; // blocks being drawn (or counted)
    // Counted blocks: entities per copy by block, inherited layer and depth.
    std::map<std::tuple<std::string, std::string, int>, long long> m_counted;
    long long m_visits = 0;
    bool m_cameBack = false;            // a count skipped a block that came back inside itself
    std::map<std::string, int> m_slots; // line types given a user line type
    int m_color = -1, m_width = -1, m_lineType = -1, m_lineLength = -1;
};

// A complete file ends with the group pair 0 / EOF; only the last bytes are looked at.
bool EndsWithEof(std::istream& in)
{
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size <= 0) {
        in.clear();
        in.seekg(0);
        return false;
    }
    const std::streamoff tail = std::min<std::streamoff>(size, 256);
    in.seekg(size - tail);
    std::string end(static_cast<std::size_t>(tail), '\0');
    in.read(end.data(), tail);
    in.clear();
    in.seekg(0);
    std::vector<std::string> lines;
    std::string current;
    for (char c : end) {
        if (c == '\n') {
            lines.push_back(current);
            current.clear();
        } else if (c != '\r' && c != ' ' && c != '\t') {
            current += c;
        }
    }
    lines.push_back(current);
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines.size() >= 2 && lines.back() == "EOF" && lines[lines.size() - 2] == "0";
}

} // namespace

double SinkUnitsPerDrawingUnit(int unit)
{
    return unit == kUnitImperial ? 1016.0 : 1016.0 / 25.4;
}

HRESULT DrawDxf(const std::string& path, CParserInterface& sink, int unit, long long maxEntities)
{
    Drawing drawing;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in.is_open())
            return E_FAIL;
        drawing.complete = EndsWithEof(in);
    }
    {
        // Read by name: dxflib reports every group pair (dimension blocks, end of file) only
        // when it reads a file itself.
        Collector collector(drawing);
        DL_Dxf dxf;
        try {
            if (!dxf.in(path, &collector))
                return E_FAIL;
        } catch (const std::exception&) {
            return E_FAIL;
        }
    }
    const HRESULT hr = Painter(drawing, sink, SinkUnitsPerDrawingUnit(unit)).Run(maxEntities);
    const bool cut = hr == kReadOverCap || (hr == S_OK && drawing.overCap);
    if (FAILED(hr) && !cut)
        return hr;
    // A file that ends early says so first: what it lacks may be more than the cap left out.
    if (!drawing.complete)
        return kReadTruncated;
    return cut ? kReadOverCap : hr;
}

bool LooksLikeDxf(const char* data, std::size_t size)
{
    size = std::min(size, kProbeBytes);
    std::size_t i = 0;
    // One line, blanks around it trimmed; false at the end of the data.
    const auto line = [&](std::string& out) {
        if (i >= size)
            return false;
        std::size_t end = i;
        while (end < size && data[end] != '\n')
            ++end;
        out.assign(data + i, end - i);
        i = end + 1;
        const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
        while (!out.empty() && blank(out.back()))
            out.pop_back();
        std::size_t lead = 0;
        while (lead < out.size() && blank(out[lead]))
            ++lead;
        out.erase(0, lead);
        return true;
    };
    std::string code, value;
    while (line(code) && line(value)) {
        if (code == "999")
            continue;
        return code == "0" && value == "SECTION";
    }
    return false;
}

} // namespace qx::dxf
