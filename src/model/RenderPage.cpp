#include "model/RenderPage.h"

#include "app/Settings.h"
#include "model/Clipper.h"
#include "model/Hatch.h"
#include "model/RenderBitmap.h"
#include "model/RenderPen.h"
#include "model/RenderTransform.h"
#include "model/Zuvezed.h"
#include "platform/DeviceContext.h"
#include "platform/Progress.h"
#include "util/Geometry.h"

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace qx::model {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kPatternSlots = 64;
// Fill patterns are small tiles; anything larger is not a pattern a plotter could hold.
constexpr int kMaxPatternSide = 8192;
// A sweep of many turns redraws the same circle; this many chords is more than any view shows.
constexpr long long kMaxArcChords = 1 << 16;

enum class Area { Rectangle, Polygon, PolyPolygon };

struct FillState {
    int type = 1;
    int shading = 100;
    int spacing = 0;
    int angle = 0;
    int pattern = 0;
};

// Nearest-pixel resize of a monochrome tile (what a black-and-white StretchBlt does).
QImage ScaleMono(const QImage& src, int width, int height)
{
    QImage out(width, height, QImage::Format_Mono);
    if (out.isNull())
        return {};
    out.setColorTable(src.colorTable());
    out.fill(1);
    for (int y = 0; y < height; ++y) {
        const uchar* in = src.constScanLine(static_cast<int>(static_cast<long long>(y) * src.height() / height));
        uchar* o = out.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const int sx = static_cast<int>(static_cast<long long>(x) * src.width() / width);
            const int bit = (in[sx >> 3] >> (7 - (sx & 7))) & 1;
            if (bit)
                o[x >> 3] |= static_cast<uchar>(0x80 >> (x & 7));
            else
                o[x >> 3] &= static_cast<uchar>(~(0x80 >> (x & 7)));
        }
    }
    return out;
}

class PageRenderer {
public:
    PageRenderer(CZuvezed& model, CDeviceContext& dc, const RENDEROPTIONS& options, const RECT& clip,
                 const RenderTransform& transform)
        : m_model(model), m_dc(dc), m_o(options), m_clip(clip), m_xf(transform),
          m_st(model.RenderState())
    {
        m_clipper.SetRect(clip);
        const int resolution = options.arcResolution > 0 ? options.arcResolution : 60;
        m_arcStep = 2 * kPi / resolution;
    }

    int Walk(COLORREF initialColor);

private:
    void Primitive(const std::int32_t* r, int op);
    void Line(const std::int32_t* r);
    void Rectangle(const std::int32_t* r, bool filled);
    void ArcRecord(double cx, double cy, double radius, double start, double sweep);
    void Poly(const std::int32_t* r, bool polygon);
    void PolyPolygonRecord(const std::int32_t* r, int words);
    void FillArea(Area area, POINT* points, int count, const int* counts, int polygons,
                  const std::int32_t* source);
    void DrawArea(Area area, POINT* points, int count, const int* counts, int polygons);
    void Hatch(Area area, POINT* points, int count, const int* counts, int polygons,
               const std::int32_t* source, double a1, double s1, double a2, double s2);
    void FillType(const std::int32_t* r);
    void FillPattern(const std::int32_t* r, int words);
    void Select(const PENTABLEENTRY* penTable) { SelectRenderPen(m_model, m_dc, m_attr, m_width, m_color, penTable, m_o.monochrome); }
    bool Reject(double x1, double y1, double x2, double y2) const { return Rejected(m_xf.MapBox(x1, y1, x2, y2), m_clip); }

    CZuvezed& m_model;
    CDeviceContext& m_dc;
    const RENDEROPTIONS& m_o;
    const RECT& m_clip;
    const RenderTransform& m_xf;
    ZUVEZEDRENDERSTATE& m_st;
    CClipper m_clipper;
    double m_arcStep = 0;
    int m_words = 0;

    COLORREF m_color = 0;
    bool m_visible = true;
    bool m_inText = false;
    std::int32_t m_attr = 0;
    int m_width = 0;
    FillState m_fill;
    std::array<std::shared_ptr<const QImage>, kPatternSlots> m_patterns;
    std::vector<POINT> m_points;
    std::vector<double> m_doubles;
    std::vector<int> m_counts;
};

int PageRenderer::Walk(COLORREF initialColor)
{
    m_color = initialColor;
    // A cancel raised before this render belongs to an earlier operation: it is dropped, and only
    // a new one ends the walk.
    ProgressSink& progress = Progress();
    progress.ClearCancel();
    RecordWalker walker = m_model.WalkPage(m_o.page);
    bool first = true;
    while (walker.Next()) {
        if (walker.EnteredBlock() && !first && progress.SetProgress(-1) == FALSE)
            break;
        first = false;
        const std::int32_t* r = walker.Record();
        const int op = walker.Opcode();
        m_words = walker.Size();
        if (op < kFirstNonPrimitive) {
            Primitive(r, op);
            continue;
        }
        m_visible = true;
        switch (op) {
        case REC_BITMAP:
        case REC_COMPRESSEDBITMAP: {
            const BitmapDrawContext context{m_model, m_dc, m_o, m_xf, m_clip, m_color};
            const int result = DrawBitmapRecord(context, r);
            if (result != 1)
                return result;
            break;
        }
        case REC_FILLTYPE:
            FillType(r);
            break;
        case REC_ROP2:
            if (!m_o.singleColour && !m_model.GetMergeMode())
                m_dc.SetROP2(r[1]);
            break;
        case REC_TEXTBEGIN:
            m_inText = true;
            break;
        case REC_TEXTEND:
            m_inText = false;
            break;
        case REC_FILLPATTERN:
            FillPattern(r, m_words);
            break;
        case REC_LINEATTRIBUTES:
            if (theSettings.UseLA) {
                m_st.lineCap = r[1];
                m_st.lineJoin = r[2];
                m_st.curLineType = -1;
            }
            break;
        case REC_USERLINETYPESRESET:
            m_model.ResetUserLineTypes();
            m_st.curLineType = -1;
            break;
        case REC_USERLINETYPE:
            if (theSettings.UseUL)
                m_model.DefineUserLineTypeEntry(r[1], r[2], r + 3);
            break;
        case REC_LINETYPE:
            if (r[1] >= 0 && r[1] <= 8)
                m_st.lineTypes[r[1]].patternLength = r[2];
            m_st.curLineType = -1;
            break;
        case REC_FILLMODE:
            m_dc.SetPolyFillMode(r[1]);
            break;
        default:
            break;
        }
    }
    return 1;
}

void PageRenderer::Primitive(const std::int32_t* r, int op)
{
    const COLORREF recordColor = RecordColor(r[0]);
    m_attr = r[1];
    if (!m_o.monochrome) {
        m_color = recordColor;
        if (m_o.grayscale) {
            const int g = static_cast<int>(0.299 * GetRValue(recordColor) + 0.587 * GetGValue(recordColor) +
                                           0.114 * GetBValue(recordColor));
            m_color = static_cast<COLORREF>(g) * 0x010101u;
        }
    } else if (!m_o.singleColour) {
        if (ColorDistance(recordColor, m_o.background) >= 10)
            m_color = m_o.monoColour == 0xFFFFFFFFu ? 0 : (m_o.monoColour & 0xFFFFFFu);
        else
            m_color = recordColor;
    }
    AdjustToBackground(m_model, m_color);
    if (m_o.penVisible)
        m_visible = m_o.penVisible[AttrPen(m_attr)] != 0;
    m_width = m_o.showFills ? RenderTransform::Trunc(AttrWidth(m_attr) * m_o.scale) : 0;
    if (!m_visible)
        return;
    switch (op) {
    case REC_LINE:
        Line(r);
        break;
    case REC_RECTANGLE:
    case REC_FILLEDRECTANGLE:
        Rectangle(r, op == REC_FILLEDRECTANGLE);
        break;
    case REC_CIRCLE:
        ArcRecord(r[2], r[3], r[4], 0, 2 * kPi);
        break;
    case REC_POLYLINE:
    case REC_POLYGON:
        Poly(r, op == REC_POLYGON);
        break;
    case REC_POLYPOLYGON:
        PolyPolygonRecord(r, m_words);
        break;
    case REC_ARC:
        ArcRecord(r[2], r[3], r[4], ReadRecordDouble(r + 5), ReadRecordDouble(r + 7));
        break;
    default:
        break;
    }
}

void PageRenderer::Line(const std::int32_t* r)
{
    POINT ends[2] = {m_xf.MapInt(r[2], r[3]), m_xf.MapInt(r[4], r[5])};
    if (m_clipper.ClipSegment(ends[0].x, ends[0].y, ends[1].x, ends[1].y) == CClipper::Outside)
        return;
    Select(m_o.penTable);
    DrawStyledPolyline(m_model, m_dc, ends, 2);
}

void PageRenderer::Rectangle(const std::int32_t* r, bool filled)
{
    const double x1 = r[2], y1 = r[3], x2 = r[4], y2 = r[5];
    if (Reject(x1, y1, x2, y2))
        return;
    Select(m_o.penTable);
    // All four corners are mapped, so a rectangle on a page turned by any angle keeps its shape.
    POINT ring[5] = {m_xf.MapInt(x1, y1), m_xf.MapInt(x1, y2), m_xf.MapInt(x2, y2), m_xf.MapInt(x2, y1), {}};
    ring[4] = ring[0];
    if (filled && m_o.showFills)
        FillArea(Area::Rectangle, ring, 5, nullptr, 0, nullptr);
    else
        m_dc.Polyline(ring, 5);
}

void PageRenderer::ArcRecord(double cx, double cy, double radius, double start, double sweep)
{
    if (!std::isfinite(start) || !std::isfinite(sweep))
        return;
    if (Reject(cx - radius, cy - radius, cx + radius, cy + radius))
        return;
    try {
        FlattenArc(m_xf, cx, cy, radius, start, sweep, m_arcStep, kMaxArcChords, m_points);
    } catch (const std::bad_alloc&) {
        return;
    }
    Select(m_o.penTable);
    DrawStyledPolyline(m_model, m_dc, m_points.data(), static_cast<int>(m_points.size()));
}

void PageRenderer::Poly(const std::int32_t* r, bool polygon)
{
    const int n = r[2];
    if (n <= 0 || Reject(r[3], r[4], r[5], r[6]))
        return;
    try {
        m_points.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        return;
    }
    const std::int32_t* p = r + 7;
    for (int i = 0; i < n; ++i)
        m_points[static_cast<std::size_t>(i)] = m_xf.MapPoly(p[2 * i], p[2 * i + 1]);
    // Text strokes keep the font's own look unless the pen table is to govern them too.
    Select(m_inText && !m_o.textPenTable ? nullptr : m_o.penTable);
    if (polygon && m_o.showFills)
        FillArea(Area::Polygon, m_points.data(), n, nullptr, 0, p);
    else
        DrawStyledPolyline(m_model, m_dc, m_points.data(), n);
}

void PageRenderer::PolyPolygonRecord(const std::int32_t* r, int words)
{
    const int k = r[2];
    const int n = r[3];
    if (k <= 0 || n <= 0 || words < 8LL + k + 2LL * n || Reject(r[4], r[5], r[6], r[7]))
        return;
    try {
        m_points.resize(static_cast<std::size_t>(n));
        m_counts.resize(static_cast<std::size_t>(k));
    } catch (const std::bad_alloc&) {
        return;
    }
    // Counts that claim more points than the record holds are cut to what is there.
    int left = n;
    for (int i = 0; i < k; ++i) {
        const int c = std::clamp(r[8 + i], 0, left);
        m_counts[static_cast<std::size_t>(i)] = c;
        left -= c;
    }
    const std::int32_t* p = r + 8 + k;
    for (int i = 0; i < n; ++i)
        m_points[static_cast<std::size_t>(i)] = m_xf.MapPoly(p[2 * i], p[2 * i + 1]);
    Select(m_o.penTable);
    if (m_o.showFills)
        FillArea(Area::PolyPolygon, m_points.data(), n - left, m_counts.data(), k, p);
    else
        m_dc.PolyPolyline(m_points.data(), m_counts.data(), k);
}

void PageRenderer::DrawArea(Area area, POINT* points, int count, const int* counts, int polygons)
{
    if (area == Area::PolyPolygon)
        m_dc.PolyPolygon(points, counts, polygons);
    else
        m_dc.Polygon(points, count);
}

void PageRenderer::Hatch(Area area, POINT* points, int count, const int* counts, int polygons,
                         const std::int32_t* source, double a1, double s1, double a2, double s2)
{
    if (area == Area::Rectangle) {
        HatchFillPolygonInt(m_dc, points, count, a1, s1, a2, s2);
        return;
    }
    try {
        m_doubles.resize(static_cast<std::size_t>(count) * 2);
    } catch (const std::bad_alloc&) {
        return;
    }
    for (int i = 0; i < count; ++i)
        m_xf.MapDouble(source[2 * i], source[2 * i + 1], m_doubles[2 * static_cast<std::size_t>(i)],
                       m_doubles[2 * static_cast<std::size_t>(i) + 1]);
    if (area == Area::Polygon)
        HatchFillPolygon(m_dc, m_doubles.data(), count, a1, s1, a2, s2);
    else
        HatchFillPolyPolygon(m_dc, m_doubles.data(), counts, polygons, a1, s1, a2, s2);
}

void PageRenderer::FillArea(Area area, POINT* points, int count, const int* counts, int polygons,
                            const std::int32_t* source)
{
    const int shading = m_fill.shading;
    const DcPen recordPen = m_dc.GetPen();
    COLORREF penColor = m_st.curColor;
    if (shading < 100 && !m_o.monochrome) {
        COLORREF light = m_color;
        LightenColor(shading, m_color, light);
        m_dc.SelectBrush(DcBrush::Solid(light));
        penColor = light;
    }
    m_dc.SelectPen(m_st.geometricPens ? DcPen::CreateExt(PS_GEOMETRIC, 0, penColor) : DcPen::Create(PS_SOLID, 0, penColor));

    const double spacing = m_fill.spacing * m_o.scale;
    const double angle = m_fill.angle * kPi / 180;
    switch (m_fill.type) {
    case 3:
        Hatch(area, points, count, counts, polygons, source, -angle, spacing, 0, 0);
        break;
    case 4:
        if (m_fill.angle == 0)
            Hatch(area, points, count, counts, polygons, source, 0, spacing, kPi / 2, spacing);
        else
            Hatch(area, points, count, counts, polygons, source, -angle, spacing,
                  (m_fill.angle + 180.0) * kPi / 180, spacing);
        break;
    case 11: {
        const int index = m_fill.pattern;
        if (index >= 0 && index < kPatternSlots && m_patterns[static_cast<std::size_t>(index)]) {
            m_dc.SetTextColor(m_st.curColor);
            m_dc.SetBrushOrg(0, 0);
            const DcBrush old = m_dc.SelectBrush(DcBrush::Pattern(m_patterns[static_cast<std::size_t>(index)]));
            DrawArea(area, points, count, counts, polygons);
            m_dc.SelectBrush(old);
        } else {
            DrawArea(area, points, count, counts, polygons);
        }
        break;
    }
    default:
        if (shading > 0)
            DrawArea(area, points, count, counts, polygons);
        break;
    }
    m_dc.SelectPen(recordPen);
    if (shading < 100 && m_o.showFills)
        m_dc.SelectBrush(DcBrush::Solid(m_st.curColor));
}

void PageRenderer::FillType(const std::int32_t* r)
{
    m_fill.type = r[1];
    m_fill.shading = 100;
    switch (m_fill.type) {
    case 3:
    case 4:
        m_fill.spacing = r[2];
        m_fill.angle = r[3];
        break;
    case 10:
        m_fill.shading = r[2];
        break;
    case 11:
        m_fill.pattern = r[2];
        break;
    default:
        break;
    }
}

void PageRenderer::FillPattern(const std::int32_t* r, int words)
{
    const int index = r[2];
    const int bpp = r[3];
    const int width = r[4];
    const int height = r[5];
    if (index < 0 || index >= kPatternSlots || bpp != 1)
        return;
    auto& slot = m_patterns[static_cast<std::size_t>(index)];
    slot.reset();
    if (width <= 0 || height <= 0 || width > kMaxPatternSide || height > kMaxPatternSide)
        return;
    const std::size_t bytes = static_cast<std::size_t>(std::max(words - 6, 0)) * 4;
    QImage tile = CreateMonoBitmap(width, height, reinterpret_cast<const BYTE*>(r + 6), bytes);
    if (tile.isNull())
        return;
    if (m_o.scale < 1 && !m_o.printQuality) {
        // Patterns shrink with the zoom so that a zoomed-out view keeps their look.
        const double d = m_dc.LogPixelsX() / 1016.0;
        const int w = std::clamp(RenderTransform::Trunc(width * m_o.scale / d), 4, kMaxPatternSide);
        const int h = std::clamp(RenderTransform::Trunc(height * m_o.scale / d), 4, kMaxPatternSide);
        tile = ScaleMono(tile, w, h);
        if (tile.isNull())
            return;
    }
    slot = std::make_shared<const QImage>(std::move(tile));
}

} // namespace

void GetRenderOptions(RENDEROPTIONS& options)
{
    theSettings.GetRenderOptions(options);
}

int RenderPage(CZuvezed& model, CDeviceContext& dc, const RENDEROPTIONS& options)
{
    const PAGEINFO& page = model.GetPage(options.page);
    int width = page.maxX;
    int height = page.maxY;
    if (!page.firstBlock)
        return 0;
    ZUVEZEDRENDERSTATE& st = model.RenderState();
    // DXF drawings come with colours meant for a black screen.
    if (model.GetFileType() == 15)
        model.SetAdjustColors(TRUE);
    st.fillsShown = options.showFills;
    st.backgroundColor = options.background;
    int rotatedWidth = width;
    int rotatedHeight = height;
    qx::util::GetRotatedExtentInt(options.rotation, rotatedWidth, rotatedHeight);

    RECT clip;
    if (options.clipRect) {
        clip = *options.clipRect;
    } else {
        const QPaintDevice* device = dc.Painter().device();
        clip = {0, 0, device->width() - 1, device->height() - 1};
    }

    COLORREF initial = 0;
    if (options.singleColour) {
        initial = options.monoColour == 0xFFFFFFFFu ? 0 : (options.monoColour & 0xFFFFFFu);
    } else {
        if (options.monochrome && options.monoColour != 0xFFFFFFFFu)
            initial = options.monoColour & 0xFFFFFFu;
        AdjustToBackground(model, initial);
    }
    ResetPenCache(model, initial);
    st.renderScale = options.scale;
    st.deviceDpi = dc.LogPixelsX();
    st.geometricPens = options.printQuality && theSettings.IsNT ? 1 : 0;

    const DcBrush oldBrush = dc.SelectBrush(DcBrush::Solid(initial));
    const DcPen oldPen = dc.SelectPen(DcPen::Create(PS_SOLID, 0, initial));
    const COLORREF oldBackground = dc.GetBkColor();
    if (options.background != 0)
        dc.SetBkColor(options.background);
    model.ResetUserLineTypes();
    int oldRop = R2_COPYPEN;
    if (!options.singleColour) {
        oldRop = dc.SetROP2(R2_COPYPEN);
        if (model.GetMergeMode())
            oldRop = dc.SetROP2(R2_MASKPEN);
    }
    dc.SetPolyFillMode(ALTERNATE);

    const RenderTransform transform(options, width, height, rotatedWidth, rotatedHeight);
    PageRenderer renderer(model, dc, options, clip, transform);
    const int result = renderer.Walk(initial);

    // Every way out hands the device back as it came: raster operation, pen, brush, background.
    if (!options.singleColour)
        dc.SetROP2(oldRop);
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
    dc.SetBkColor(oldBackground);
    return result;
}

int DrawPage(CZuvezed& model, CDeviceContext& dc, double scale, int offsetX, int offsetY,
             double rotation, const RECT* clipRect, BOOL printQuality, BOOL showFills,
             BOOL mirrorLeftRight, BOOL mirrorTopBottom, BOOL monochrome, COLORREF background,
             const PENTABLEENTRY* penTable, const std::int32_t* penVisible, int page,
             COLORREF monoColour, BOOL singleColour)
{
    RENDEROPTIONS o;
    GetRenderOptions(o);
    o.scale = scale;
    o.offsetX = offsetX;
    o.offsetY = offsetY;
    o.rotation = rotation;
    o.clipRect = clipRect;
    o.printQuality = printQuality;
    o.showFills = showFills;
    o.mirrorLeftRight = mirrorLeftRight;
    o.mirrorTopBottom = mirrorTopBottom;
    o.monochrome = monochrome;
    o.background = background;
    o.penTable = penTable;
    o.penVisible = penVisible;
    o.page = page;
    o.monoColour = monoColour;
    o.singleColour = singleColour;
    return RenderPage(model, dc, o);
}

HRESULT CreatePageThumbnail(CZuvezed& model, int page, int size, PackedDib& out)
{
    int pageWidth = 0, pageHeight = 0;
    model.GetPageSize(page, pageWidth, pageHeight);
    // An unloaded page has no size to scale from; callers know one failure result only.
    if (pageWidth <= 0 || pageHeight <= 0 || size <= 0)
        return E_OUTOFMEMORY;
    const double scale = std::min(static_cast<double>(size) / pageWidth, static_cast<double>(size) / pageHeight);
    const int width = RenderTransform::Trunc(pageWidth * scale + 0.9);
    const int height = RenderTransform::Trunc(pageHeight * scale + 0.9);
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return E_OUTOFMEMORY;
    image.fill(Qt::white);
    {
        CDeviceContext dc(image);
        dc.SetStretchBltMode(HALFTONE);
        dc.SelectPen(DcPen::Create(PS_SOLID, 1, 0));
        dc.SelectBrush(DcBrush::Solid(0xFFFFFF));
        dc.Rectangle(0, 0, width, height);
        const int offsetX = (width - RenderTransform::Trunc(pageWidth * scale)) / 2;
        const int offsetY = (height - RenderTransform::Trunc(pageHeight * scale)) / 2;
        const RECT clip{0, 0, width, height};
        DrawPage(model, dc, scale, offsetX, offsetY, 0, &clip, FALSE, TRUE, FALSE, FALSE,
                 theSettings.Monochrome, 0xFFFFFF, nullptr, nullptr, page, 0xFFFFFFFFu, FALSE);
    }
    PackedDib dib = PackedDib::FromQImage(image.convertToFormat(QImage::Format_BGR888));
    if (dib.isNull() || dib.BitCount() != 24)
        return E_OUTOFMEMORY;
    out = std::move(dib);
    return S_OK;
}

} // namespace qx::model
