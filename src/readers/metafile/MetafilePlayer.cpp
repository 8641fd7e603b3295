/*
 * Plays EMF and WMF records onto a device context. PlayEmf and PlayWmf walk the records, and
 * EmfPlayer or WmfPlayer turns each one into calls on a Player, which holds the current State, the
 * saved states, the object table and the path being built. Player maps logical points through
 * world, page and device transforms, tells the work callback what the drawing costs and repeats a
 * shape per clip rectangle. Code that changes a field the device context mirrors, such as a colour
 * or the clip, has to call Sync afterwards; the mapping fields are read afresh when something is
 * drawn.
 */
#include "readers/metafile/MetafilePlayer.h"

#include "platform/ByteReader.h"
#include "platform/CodePage.h"
#include "platform/DeviceContext.h"
#include "platform/PackedDib.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainterPath>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace qx::readers {

namespace {

// Mapping modes.
enum : int {
    // These are the platform's numbers as recorded, counted up from 1, so the order is fixed:
    // MM_TWIPS is 6 and MM_ANISOTROPIC 8. SetMapMode checks a recorded value against the first and
    // the last of them.
    MM_TEXT = 1,
    MM_LOMETRIC,
    MM_HIMETRIC,
    MM_LOENGLISH,
    MM_HIENGLISH,
    MM_TWIPS,
    MM_ISOTROPIC,
    MM_ANISOTROPIC
};
// Text alignment flags.
enum : int { TA_UPDATECP = 1, TA_RIGHT = 2, TA_CENTER = 6, TA_BOTTOM = 8, TA_BASELINE = 24 };
// Raster operations that need no source picture. Blit compares a record's full 32-bit code with
// them when there is no bitmap, and draws nothing for another code.
constexpr DWORD kPatCopy = 0x00F00021;
constexpr DWORD kBlackness = 0x00000042;
constexpr DWORD kWhiteness = 0x00FF0062;
constexpr DWORD kDstInvert = 0x00550009;
// Device coordinates are kept well inside int so that later sums cannot overflow.
constexpr double kCoordLimit = 1.0e7;

// Rounds to the nearest pixel. NaN is the one value that differs from itself and becomes 0. The
// clamp comes before the rounding because lround's result is unspecified for a value that does not
// fit a long. 2.5e9, for example, becomes 10000000.
int ClampCoord(double v)
{
    if (!(v == v))
        return 0;
    return static_cast<int>(std::lround(std::clamp(v, -kCoordLimit, kCoordLimit)));
}

// Reads inside one record; a read past its end marks the record bad (overrun).
using Reader = qx::ByteReader;

// A float field as the records use it: anything but a finite value counts as 0.
float Finite(float f)
{
    // A NaN or an infinity in a world transform would otherwise spread to the points mapped
    // through it.
    return std::isfinite(f) ? f : 0.0f;
}

// Colours are kept as the records give them: an RGB value, an index into the selected palette
// (0x01 in the top byte) or an RGB value to be matched in it (0x02). They are resolved when drawn.
std::uint32_t Colour(std::uint32_t v)
{
    // The mask drops the upper six bits of the top byte, so 0x05000003 becomes 0x01000003, palette
    // entry 3.
    return v & 0x03FFFFFF;
}

// OwnDashes picks out these two styles: Player lays out their dashes itself instead of leaving
// them to the device pen.
enum : int { PS_USERSTYLE = 7, PS_ALTERNATE = 8 };
enum : int { AD_COUNTERCLOCKWISE = 1, AD_CLOCKWISE = 2 };
// RGN_OR to RGN_COPY follow as 2 to 5, the numbers EMF clip records carry as their mode, so
// CombineClip can switch on the recorded value directly.
enum : int { RGN_AND = 1, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY };
enum : std::uint32_t { DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1 };
constexpr DWORD BI_JPEG = 4;
constexpr DWORD BI_PNG = 5;

// A dash array holds at most this many entries, as pen creation accepts.
constexpr std::size_t kMaxDashEntries = 16;
// A clip region of more rectangles than this is clipped to its bounding box: every shape is
// drawn once per rectangle, and a region built from a finely curved path would cost too much.
constexpr int kMaxClipRects = 512;
// Pattern brushes larger than this use its top-left part.
constexpr int kMaxPatternSide = 256;
// Embedded JPEG and PNG pictures are decoded up to this many pixels.
constexpr qint64 kMaxEmbeddedPixels = qint64{1} << 24;

// A region that is copied where it would be moved: a copy only shares the region's rectangles. The
// toolkit writes the region's move out in its header, where it names the graphics library's own
// empty region, data the program would then need from that library when it starts, which a run
// that plays no metafile never loads.
class ClipRegion : public QRegion {
public:
    // Converts implicitly, so the results of Qt's region operations can be passed to SetClip as
    // they are.
    ClipRegion(const QRegion& region) : QRegion(region) {}
    // With the copy operations declared, no move operations are generated, so moving an optional
    // clip still copies the region here.
    ClipRegion(const ClipRegion&) = default;
    ClipRegion& operator=(const ClipRegion&) = default;
    ~ClipRegion() = default;
};

// A pen as the create records describe it, its width unscaled so that PenWidth can apply the
// mapping in force when it draws. The defaults make a solid black pen one pixel wide, which
// SelectStock relies on for the stock black pen.
struct LogPen {
    int style = PS_SOLID;
    double width = 0; // logical units; 0 is one pixel
    std::uint32_t colour = 0;
    bool extended = false;
    bool cosmetic = true;
    std::vector<double> dashes; // user style: on, off, on ... (logical units for geometric pens)
};

// A font as recorded. Text turns it into a QFont at drawing time, because the pixel size depends
// on the mapping then in force. The defaults serve until a font is selected, and the stock fonts
// change only the face.
struct LogFont {
    double height = -12; // logical units; negative: the em, positive: the cell
    int escapement = 0;  // tenths of a degree
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    int charset = 0;
    QString face;
};

// A brush as selected: the device brush (its colour still as recorded) or a colour pattern that
// the player tiles itself.
struct LogBrush {
    // DeviceBrush works on a copy of this brush and gives it the resolved colour, so a palette
    // index does not reach the drawing calls.
    DcBrush brush = DcBrush::Solid(0xFFFFFF);
    std::uint32_t colour = 0xFFFFFF; // as recorded (the device brush keeps RGB only)
    std::shared_ptr<const QImage> tile;
};

// The colour is stored twice because DeviceBrush takes it from the second field: a brush built
// without that field would draw in the default white.
LogBrush SolidBrush(COLORREF colour)
{
    return LogBrush{DcBrush::Solid(colour), colour, {}};
}

using Palette = std::vector<COLORREF>;

// The palette every device context starts with: the twenty static colours.
std::shared_ptr<Palette> DefaultPalette()
{
    // One shared instance for the whole run. The WMF palette records compare with it and leave it
    // alone, since a write here would change the starting colours of later playbacks.
    static const std::shared_ptr<Palette> palette = std::make_shared<Palette>(Palette{
        RGB(0, 0, 0),       RGB(128, 0, 0),     RGB(0, 128, 0),     RGB(128, 128, 0),   RGB(0, 0, 128),
        RGB(128, 0, 128),   RGB(0, 128, 128),   RGB(192, 192, 192), RGB(192, 220, 192), RGB(166, 202, 240),
        RGB(255, 251, 240), RGB(160, 160, 164), RGB(128, 128, 128), RGB(255, 0, 0),     RGB(0, 255, 0),
        RGB(255, 255, 0),   RGB(0, 0, 255),     RGB(255, 0, 255),   RGB(0, 255, 255),   RGB(255, 255, 255)});
    return palette;
}

// One slot of the object table, with room for each kind of object; kind tells which member counts.
// Select copies pens, brushes and fonts into the state, so clearing or replacing a slot leaves the
// selected one unchanged.
struct GdiObject {
    // The enumerator Palette hides the type of that name inside this struct, so the member below
    // spells the type with its namespace.
    enum Kind { None, Pen, Brush, Font, Palette, Region, Other } kind = None;
    LogPen pen;
    LogBrush brush;
    LogFont font;
    std::shared_ptr<qx::readers::Palette> palette; // shared: later entry changes reach a selected palette
    std::vector<QRect> region;                     // WMF regions
};

// What SaveDC keeps.
struct State {
    // Window and viewport extents start equal, so a scalable mode selected before any extent
    // record has a scale of 1.
    int mapMode = MM_TEXT;
    QPointF windowOrg{0, 0};
    QSizeF windowExt{1, 1};
    QPointF viewportOrg{0, 0};
    QSizeF viewportExt{1, 1};
    QTransform world;
    LogPen pen;
    LogBrush brush;
    LogFont font;
    // Holding a share keeps a palette alive while it is selected or saved, even after its table
    // slot is cleared.
    std::shared_ptr<Palette> palette = DefaultPalette();
    int rop2 = R2_COPYPEN;
    int fillMode = ALTERNATE;
    int bkMode = OPAQUE;
    std::uint32_t bkColour = 0xFFFFFF;
    std::uint32_t textColour = 0;
    int textAlign = 0;
    int stretchMode = BLACKONWHITE;
    int arcDirection = AD_COUNTERCLOCKWISE;
    QPoint brushOrg{0, 0};          // device pixels
    // No value means no clipping, which is not the same as a clip holding an empty region.
    std::optional<ClipRegion> clip; // device pixels
    // Being logical, the point moves on the device when the mapping changes between two records.
    QPointF current{0, 0};          // logical
};

// Gives the Windows code page that byte strings in a font's character set are decoded with, such
// as 1251 for charset 204, Cyrillic. A charset without a case, 0 and 1 among them, falls back to
// the ANSI code page.
int CodePageOfCharset(int charset)
{
    switch (charset) {
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    default:
        return kAnsiCodePage;
    }
}

QColor ToColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The on pieces of a dashed polyline: the pattern runs on along the line and through its corners.
QList<QPolygonF> DashPieces(const QPolygonF& line, const std::vector<double>& dashes, double& phase)
{
    // Even entries are drawn and odd ones are gaps. With dashes 4, 2 a line from 0 to 10 gives the
    // pieces 0 to 4 and 6 to 10: entry 0 ends at 4, the gap ends at 6, and the 4 units left are
    // just what entry 0 allows.
    QList<QPolygonF> pieces;
    double period = 0;
    for (double d : dashes)
        period += d;
    // An empty pattern has no entry to index and an all-zero one no length to step by, so the line
    // is returned undashed.
    if (line.size() < 2 || period <= 0) {
        pieces.append(line);
        return pieces;
    }
    // Position in the pattern: which entry and how far into it.
    std::size_t entry = 0;
    double left = 0;
    // The remainder brings a long phase into one period. With dashes 4, 2 and a phase of 5 the
    // walk below stops in entry 1 with 1 unit left.
    phase = std::fmod(phase, period);
    {
        double p = phase;
        while (p >= dashes[entry]) {
            p -= dashes[entry];
            entry = (entry + 1) % dashes.size();
        }
        left = dashes[entry] - p;
    }
    QPolygonF piece;
    // A line that starts in a drawn entry opens its first piece here; one that starts in a gap
    // gets its first point where the gap ends.
    if (entry % 2 == 0)
        piece.append(line[0]);
    // A pattern far finer than the line would make pieces without end: such lines are drawn whole.
    constexpr int kMaxPieces = 1 << 16;
    // What is left of an entry carries over to the next segment, and a corner inside a drawn entry
    // joins the open piece, so a dash bends round the corner instead of stopping there.
    for (qsizetype i = 1; i < line.size(); ++i) {
        const QPointF a = line[i - 1], b = line[i];
        const double len = QLineF(a, b).length();
        double at = 0;
        while (len - at > left) {
            at += left;
            phase += left;
            const QPointF p = a + (b - a) * (at / len);
            if (entry % 2 == 0) {
                piece.append(p);
                pieces.append(piece);
                piece.clear();
                // The list grows only here inside the loop, so this is where its length is tested.
                // The pieces made so far are given up for the whole line.
                if (pieces.size() > kMaxPieces)
                    return {line};
            } else {
                piece.append(p);
            }
            entry = (entry + 1) % dashes.size();
            left = dashes[entry];
        }
        left -= len - at;
        phase += len - at;
        if (entry % 2 == 0)
            piece.append(b);
    }
    // The line's end may cut the last dash short; a lone point is not kept.
    if (entry % 2 == 0 && piece.size() >= 2)
        pieces.append(piece);
    return pieces;
}

// Does the drawing for both record players. It keeps the state, the object table and the path, and
// holds the device context by reference, so the context has to outlive it.
class Player {
public:
    // deviceMap is applied last, after the world and page transforms; metricPixelsPerMm is used by
    // the fixed-size mapping modes only. Calling Sync at once puts the default state into the
    // device context, whatever it held before.
    Player(CDeviceContext& dc, QTransform deviceMap, QSizeF metricPixelsPerMm)
        : m_dc(dc), m_deviceMap(deviceMap), m_pxPerMm(metricPixelsPerMm)
    {
        // The surface limits what drawing is charged and stands for a missing clip, so its size
        // comes from the paint device. Without one it stays a single pixel.
        if (const QPaintDevice* device = dc.Painter().device())
            m_surface = QRect(0, 0, device->width(), device->height());
        m_dc.SetStretchBltMode(m_state.stretchMode);
        Sync();
    }

    State& S() { return m_state; }
    std::vector<GdiObject>& Objects() { return m_objects; }

    // ---- Work -------------------------------------------------------------------------------
    void SetWork(const PlayWork* work) { m_work = work; }
    // The work callback said stop: no record after it is played.
    bool Stopped() const { return m_stopped; }
    // Counts steps of work; they are told a batch at a time.
    void Spend(std::int64_t steps)
    {
        // Small costs add up across records until 16384 steps are pending. Nothing is returned, so
        // a stop has to be looked up in Stopped afterwards.
        m_pending += steps;
        if (m_pending >= kStepsPerCall)
            Flush();
    }
    // Tells the steps not told yet; false once the playback is to stop.
    bool Flush()
    {
        // A missing or empty callback does not stop the playback. Once set, m_stopped is not
        // cleared again, so a later batch cannot take a stop back.
        if (m_work && *m_work && m_pending > 0 && !(*m_work)(m_pending))
            m_stopped = true;
        m_pending = 0;
        return !m_stopped;
    }
    // Counts drawing `points` points over a device box, widened by the pen when `stroked`: the
    // pixels the surface and the clip show of it, and the points once per rectangle of a clip
    // region (each is drawn on its own).
    void Charge(QRectF box, std::size_t points, bool stroked = false)
    {
        // The pen adds half its width on each side and a pixel more. This also gives a horizontal
        // or vertical line, whose own box has no area, something to charge: a pen of 1 widens the
        // box by 1.5 pixels each way.
        if (stroked) {
            const double half = PenWidth() / 2.0 + 1;
            box = box.normalized().adjusted(-half, -half, half, half);
        }
        QRectF shown = box.normalized() & QRectF(m_surface);
        if (m_state.clip)
            shown &= QRectF(m_state.clip->boundingRect());
        // A clip of 3 rectangles makes a figure of 4 points cost 3 * (1 + 4) = 15 steps, plus its
        // visible pixels. No clip, or an empty one, counts as one rectangle.
        const std::int64_t rects = m_state.clip ? std::max(1, m_state.clip->rectCount()) : 1;
        const double area = shown.width() * shown.height();
        const double pixels = area > 0 ? std::min(area, double(m_surface.width()) * m_surface.height()) : 0.0;
        Spend(rects * (1 + static_cast<std::int64_t>(points)) +
              static_cast<std::int64_t>(pixels / kMetafilePixelsPerStep));
    }
    // Bounding box of device points; a list without points gives an empty box, which is charged no
    // pixels unless a pen widens it.
    template <class Points> static QRectF BoxOf(const Points& pts)
    {
        if (pts.empty())
            return {};
        double x0 = pts[0].x, y0 = pts[0].y, x1 = x0, y1 = y0;
        for (const auto& p : pts) {
            x0 = std::min<double>(x0, p.x);
            x1 = std::max<double>(x1, p.x);
            y0 = std::min<double>(y0, p.y);
            y1 = std::max<double>(y1, p.y);
        }
        return QRectF(QPointF(x0, y0), QPointF(x1, y1));
    }
    bool InPath() const { return m_inPath; }
    const QTransform& DeviceMap() const { return m_deviceMap; }

    // ---- Colours ----------------------------------------------------------------------------
    COLORREF Rgb(std::uint32_t colour) const
    {
        // An index past the palette's end falls back to entry 0, and an empty palette gives black.
        // In the default palette 0x01000005 is RGB(128, 0, 128). A value flagged 0x02 is used as
        // its plain RGB part.
        if ((colour >> 24) == 1) {
            const Palette& p = *m_state.palette;
            const std::size_t i = colour & 0xFFFF;
            return i < p.size() ? p[i] : (p.empty() ? 0 : p[0]);
        }
        return colour & 0xFFFFFF;
    }
    DcBrush DeviceBrush() const
    {
        // A colour tile is painted by TileFill, so the device context gets a null brush and its
        // shape calls add only the outline.
        if (m_state.brush.tile)
            return DcBrush::Null();
        DcBrush b = m_state.brush.brush;
        b.color = Rgb(m_state.brush.colour);
        return b;
    }

    // ---- Mapping ----------------------------------------------------------------------------
    void SetMapMode(int mode)
    {
        // An unknown mode is ignored and the old one stays. No Sync is needed, as PageTransform is
        // worked out from the state on each use.
        if (mode < MM_TEXT || mode > MM_ANISOTROPIC)
            return;
        m_state.mapMode = mode;
    }
    // Takes logical units to page units. The fixed-size modes scale by pixels per millimetre and
    // turn y upwards; a LOENGLISH unit, for example, is 0.01 inch or 0.254 mm. The two scalable
    // modes divide viewport by window extent, and a zero window extent gives scale 1 instead of a
    // division by zero.
    QTransform PageTransform() const
    {
        const State& s = m_state;
        double sx = 1, sy = 1;
        switch (s.mapMode) {
        case MM_TEXT:
            break;
        case MM_LOMETRIC:
            sx = m_pxPerMm.width() / 10;
            sy = -m_pxPerMm.height() / 10;
            break;
        case MM_HIMETRIC:
            sx = m_pxPerMm.width() / 100;
            sy = -m_pxPerMm.height() / 100;
            break;
        case MM_LOENGLISH:
            sx = m_pxPerMm.width() * 0.254;
            sy = -m_pxPerMm.height() * 0.254;
            break;
        case MM_HIENGLISH:
            sx = m_pxPerMm.width() * 0.0254;
            sy = -m_pxPerMm.height() * 0.0254;
            break;
        case MM_TWIPS:
            sx = m_pxPerMm.width() * 25.4 / 1440;
            sy = -m_pxPerMm.height() * 25.4 / 1440;
            break;
        default:
            sx = s.windowExt.width() != 0 ? s.viewportExt.width() / s.windowExt.width() : 1;
            sy = s.windowExt.height() != 0 ? s.viewportExt.height() / s.windowExt.height() : 1;
            // With a viewport of 200 by -100 over a window of 100 by 100 the scales 2 and -1
            // become 1 and -1.
            if (s.mapMode == MM_ISOTROPIC) {
                // One scale for both axes, the smaller, keeping each axis's direction.
                const double m = std::min(std::abs(sx), std::abs(sy));
                sx = sx < 0 ? -m : m;
                sy = sy < 0 ? -m : m;
            }
            break;
        }
        // (p - windowOrg) * scale + viewportOrg
        return QTransform(sx, 0, 0, sy, s.viewportOrg.x() - s.windowOrg.x() * sx,
                          s.viewportOrg.y() - s.windowOrg.y() * sy);
    }
    // Qt applies the leftmost factor first. With window origin 100, window extent 200, viewport
    // extent 50 and viewport origin 10, x = 300 leaves the page step as (300 - 100) * 0.25 + 10 =
    // 60.
    QTransform Full() const { return m_state.world * PageTransform() * m_deviceMap; }
    QPointF Map(double x, double y) const { return Full().map(QPointF(x, y)); }
    // Maps to whole device pixels; ClampCoord keeps far-off points within what the integer calls
    // of the device context can add up.
    POINT Dev(double x, double y) const
    {
        const QPointF p = Map(x, y);
        return POINT{ClampCoord(p.x()), ClampCoord(p.y())};
    }
    // The square root of the area factor is one scale for lengths such as pen widths and text
    // heights, even when the axes differ: 4 and 1 give 2. The absolute value covers mappings that
    // turn an axis over.
    double Scale() const
    {
        const QTransform t = Full();
        return std::sqrt(std::abs(t.determinant()));
    }
    // An exact test: under a rotation or a shear a box no longer maps to an upright box, and
    // BoxShape then takes the path route.
    bool AxisAligned() const
    {
        const QTransform t = Full();
        return t.m12() == 0 && t.m21() == 0;
    }

    // ---- Objects ----------------------------------------------------------------------------
    void Select(const GdiObject& o)
    {
        // Other kinds, such as an empty slot, change nothing. No Sync is needed, because pen and
        // brush go into the device context just before a shape is drawn.
        if (o.kind == GdiObject::Pen)
            m_state.pen = o.pen;
        else if (o.kind == GdiObject::Brush)
            m_state.brush = o.brush;
        else if (o.kind == GdiObject::Font)
            m_state.font = o.font;
    }
    void SelectPalette(const GdiObject& o)
    {
        // The state takes a share of the palette, not a copy. Sync follows because the text and
        // background colours may be indices that now resolve differently.
        if (o.kind == GdiObject::Palette && o.palette)
            m_state.palette = o.palette;
        Sync();
    }
    void SelectStock(std::uint32_t index)
    {
        GdiObject o;
        // The platform's stock numbers: 0 to 5 are brushes, 6 to 8 pens, 10 to 17 fonts except for
        // 15, the default palette, and 18 and 19 the DC brush and pen. For a number without an
        // object kind stays None, and Select then does nothing.
        switch (index) {
        case 0:
            o.kind = GdiObject::Brush;
            o.brush = SolidBrush(0xFFFFFF);
            break;
        case 1:
            o.kind = GdiObject::Brush;
            o.brush = SolidBrush(0xC0C0C0);
            break;
        case 2:
            o.kind = GdiObject::Brush;
            o.brush = SolidBrush(0x808080);
            break;
        case 3:
            o.kind = GdiObject::Brush;
            o.brush = SolidBrush(0x404040);
            break;
        case 4:
            o.kind = GdiObject::Brush;
            o.brush = SolidBrush(0);
            break;
        case 5:
            o.kind = GdiObject::Brush;
            o.brush.brush = DcBrush::Null();
            break;
        case 6:
            o.kind = GdiObject::Pen;
            o.pen.colour = 0xFFFFFF;
            break;
        case 7:
            o.kind = GdiObject::Pen;
            break;
        case 8:
            o.kind = GdiObject::Pen;
            o.pen.style = PS_NULL;
            break;
        case 15:
            // Select does not handle palettes, so this case sets the state itself and returns.
            m_state.palette = DefaultPalette();
            Sync();
            return;
        case 18:
            o.kind = GdiObject::Brush;
            o.brush = SolidBrush(0xFFFFFF);
            break;
        case 19:
            o.kind = GdiObject::Pen;
            break;
        default:
            // 10, 11 and 16 are the fixed-pitch stock fonts, so they get a fixed-pitch face.
            if (index >= 10 && index <= 17) {
                o.kind = GdiObject::Font;
                o.font.face = index == 10 || index == 11 || index == 16 ? QStringLiteral("Courier New")
                                                                        : QStringLiteral("Arial");
            }
            break;
        }
        Select(o);
    }

    // ---- State ------------------------------------------------------------------------------
    bool Save()
    {
        // The limit keeps a long run of save records from using up memory. A refused save leaves
        // the stack as it was.
        if (static_cast<int>(m_saved.size()) >= kMetafileSaveDepth)
            return false;
        m_saved.push_back(m_state);
        return true;
    }
    // Relative (negative) or absolute (positive) level, as RestoreDC takes it.
    void Restore(int level)
    {
        const int depth = static_cast<int>(m_saved.size());
        // With 3 saved states, level -1 gives target 2, the newest, and level 1 gives target 0,
        // the oldest. Level 0 gives -1 and is ignored, as is a level beyond the stack.
        const int target = level < 0 ? depth + level : level - 1;
        if (target < 0 || target >= depth)
            return;
        // The state has to be copied out before the resize, which drops the restored entry
        // together with the newer ones.
        m_state = m_saved[static_cast<std::size_t>(target)];
        m_saved.resize(static_cast<std::size_t>(target));
        Sync();
    }
    void SetBrushOrg(QPoint deviceOrg)
    {
        // The origin is used twice: Sync passes it to the device context, and TileFill places the
        // colour tiles by it.
        m_state.brushOrg = deviceOrg;
        Sync();
    }

    // ---- Clipping ---------------------------------------------------------------------------
    void SetClip(std::optional<ClipRegion> clip)
    {
        // Clips made from rectangles, regions and paths pass through here, so the limit holds for
        // all of them. A region cut down to its box also shows the parts the exact region left
        // out.
        if (clip && clip->rectCount() > kMaxClipRects)
            clip = QRegion(clip->boundingRect());
        m_state.clip = std::move(clip);
        Sync();
    }
    // Combines a device region with the clip as the region calls do; without a clip the whole
    // surface stands for it.
    void CombineClip(const QRegion& region, int mode)
    {
        // Without a clip, RGN_DIFF thus leaves the surface less the region. The result is stored
        // as a clip even when it is empty or covers the whole surface.
        const QRegion current = m_state.clip ? *m_state.clip : QRegion(m_surface);
        switch (mode) {
        case RGN_AND:
            SetClip(current.intersected(region));
            break;
        case RGN_OR:
            SetClip(current.united(region));
            break;
        case RGN_XOR:
            SetClip(current.xored(region));
            break;
        case RGN_DIFF:
            SetClip(current.subtracted(region));
            break;
        case RGN_COPY:
            SetClip(region);
            break;
        // An unknown mode leaves the clip as it is.
        default:
            break;
        }
    }
    void IntersectClip(double l, double t, double r, double b)
    {
        CombineClip(QRegion(DeviceRect(l, t, r, b)), RGN_AND);
    }
    void ExcludeClip(double l, double t, double r, double b)
    {
        CombineClip(QRegion(DeviceRect(l, t, r, b)), RGN_DIFF);
    }
    // The offset is in logical units: it moves the region by as many device pixels as they span.
    void OffsetClip(double dx, double dy)
    {
        if (!m_state.clip)
            return;
        // Taking off the mapped origin leaves the plain offset: with scale 0.5 and origin 30, dx =
        // 20 maps to 40 and 0 to 30, so the clip moves 10 pixels.
        const QPointF d = Map(dx, dy) - Map(0, 0);
        m_state.clip->translate(ClampCoord(d.x()), ClampCoord(d.y()));
        Sync();
    }
    // The region inside a device-space path, clipped to the surface first so that a path far
    // outside it costs nothing.
    QRegion PathRegion(const QPainterPath& dev) const
    {
        // The cut runs one pixel outside the surface, so the edges it adds to the path lie off the
        // visible pixels.
        QPainterPath area;
        area.addRect(QRectF(m_surface).adjusted(-1, -1, 1, 1));
        const QPainterPath inside = dev.intersected(area);
        QRegion region;
        // The polygons are combined by exclusive or, so an area that two of them cover is left
        // out.
        for (const QPolygonF& poly : inside.toFillPolygons())
            region = region.xored(QRegion(poly.toPolygon(), inside.fillRule()));
        return region;
    }
    // The device context follows the clip, raster operation and colours of the state.
    void Sync()
    {
        // Sends the whole mirrored part of the state, so one call is enough after a single change
        // as well as after Restore. Pen and brush are not part of it: ApplyPen, NoPen and NoBrush
        // set them for a shape.
        m_dc.SetROP2(m_state.rop2);
        m_dc.SetPolyFillMode(m_state.fillMode);
        m_dc.SetBkMode(m_state.bkMode);
        m_dc.SetBkColor(Rgb(m_state.bkColour));
        m_dc.SetTextColor(Rgb(m_state.textColour));
        m_dc.SetStretchBltMode(m_state.stretchMode);
        m_dc.SetBrushOrg(m_state.brushOrg.x(), m_state.brushOrg.y());
        // A region of several rectangles is given as its bounding box here; Clipped narrows it to
        // each rectangle in turn while drawing.
        if (m_state.clip)
            ClipTo(m_state.clip->boundingRect());
        else
            m_dc.SetClipRect(nullptr);
    }
    void ClipTo(const QRect& c)
    {
        // QRect's right and bottom name the last pixel inside, RECT's the first one outside, so
        // the edges are worked out from width and height.
        const RECT r{c.left(), c.top(), c.left() + c.width(), c.top() + c.height()};
        m_dc.SetClipRect(&r);
    }
    // Draws once per rectangle of a clip region (once when the clip is a rectangle): the device
    // context clips to rectangles only, and the rectangles of a region do not overlap.
    template <class Draw> void Clipped(Draw&& draw)
    {
        // draw may run many times, so it must not move the current point or change anything else
        // that the next run reads. The bounding box is put back at the end, to match what Sync
        // set.
        if (!m_state.clip || m_state.clip->rectCount() <= 1) {
            draw();
            return;
        }
        for (const QRect& r : *m_state.clip) {
            ClipTo(r);
            draw();
        }
        ClipTo(m_state.clip->boundingRect());
    }

    // ---- Drawing ----------------------------------------------------------------------------
    QRect DeviceRect(double l, double t, double r, double b) const
    {
        // Two opposite corners are mapped and then sorted, since a mapping may turn an axis over.
        // The right and bottom edges are left out: 0 to 10 at scale 1 covers the pixels 0 to 9.
        const QPointF a = Map(l, t), c = Map(r, b);
        const int x0 = ClampCoord(std::min(a.x(), c.x())), x1 = ClampCoord(std::max(a.x(), c.x()));
        const int y0 = ClampCoord(std::min(a.y(), c.y())), y1 = ClampCoord(std::max(a.y(), c.y()));
        return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
    }
    int PenWidth() const
    {
        // A plain pen of width 0 is raised to one pixel. A width of 3 at scale 2.5 gives 7.5,
        // rounded to 8.
        const LogPen& p = m_state.pen;
        // Pens of CreatePen scale with the mapping; an extended pen does only when geometric.
        // Widths far beyond any page are drawn at a width the painter still takes.
        return p.extended && p.cosmetic ? 1 : std::clamp(ClampCoord(p.width * Scale()), 1, 1 << 14);
    }
    // A pen whose dashes the player lays out itself (a user style or alternate pixels).
    bool OwnDashes() const
    {
        // Both styles need an extended pen; a plain pen with the same style number does not count.
        const int style = m_state.pen.style & PS_STYLE_MASK;
        return m_state.pen.extended && (style == PS_USERSTYLE || style == PS_ALTERNATE);
    }
    void ApplyPen()
    {
        // Choosing the device pen here, not when the pen is selected, lets its width follow the
        // current mapping and its colour the current palette.
        const LogPen& p = m_state.pen;
        const COLORREF colour = Rgb(p.colour);
        if (OwnDashes()) {
            // The pieces are drawn solid, with the pen's ends and joins.
            m_dc.SelectPen(DcPen::CreateExt((p.style & ~PS_STYLE_MASK) | PS_SOLID, PenWidth(), colour));
        } else {
            m_dc.SelectPen(p.extended ? DcPen::CreateExt(p.style, PenWidth(), colour)
                                      : DcPen::Create(p.style & PS_STYLE_MASK, PenWidth(), colour));
        }
        // The brush is set along with the pen, so a caller that must not fill has to call NoBrush
        // after this, not before.
        m_dc.SelectBrush(DeviceBrush());
    }
    void NoPen()
    {
        // Lets a shape call fill without an outline, either for a fill alone or because
        // DashedStroke draws the outline afterwards.
        m_dc.SelectPen(DcPen::Create(PS_NULL, 1, 0));
        m_dc.SelectBrush(DeviceBrush());
    }
    void NoBrush() { m_dc.SelectBrush(DcBrush::Null()); }
    // Shapes that need the player's own filling or stroking go through device paths.
    bool OwnPainting() const { return m_state.brush.tile || OwnDashes(); }

    void MoveTo(double x, double y)
    {
        m_state.current = QPointF(x, y);
        if (m_inPath)
            m_path.moveTo(Map(x, y));
    }
    void LineTo(double x, double y)
    {
        if (m_inPath) {
            // A path opened after the last move has no starting point yet, and QPainterPath would
            // begin at (0, 0), so the current point goes in first.
            if (m_path.elementCount() == 0)
                m_path.moveTo(Map(m_state.current.x(), m_state.current.y()));
            m_path.lineTo(Map(x, y));
        } else if (OwnDashes()) {
            // The line goes the path route, where DrawDevicePath hands it to DashedStroke. Fill is
            // false, so no closing edge is added.
            QPainterPath p(Map(m_state.current.x(), m_state.current.y()));
            p.lineTo(Map(x, y));
            DrawDevicePath(p, false, true);
        } else {
            ApplyPen();
            const POINT a = Dev(m_state.current.x(), m_state.current.y()), b = Dev(x, y);
            Charge(QRectF(QPointF(a.x, a.y), QPointF(b.x, b.y)), 2, true);
            Clipped([&] {
                m_dc.MoveTo(a.x, a.y);
                m_dc.LineTo(b.x, b.y);
            });
        }
        m_state.current = QPointF(x, y);
    }
    // Points in logical units; `to` continues from the current point.
    void Poly(const std::vector<QPointF>& pts, bool closed, bool to = false)
    {
        std::vector<QPointF> all;
        if (to)
            all.push_back(m_state.current);
        all.insert(all.end(), pts.begin(), pts.end());
        // The old current point is already the first entry of all, so it can be replaced now. An
        // empty list leaves it where it was.
        if (to && !pts.empty())
            m_state.current = pts.back();
        if (all.empty())
            return;
        if (m_inPath) {
            // A moveTo would begin a new figure, and a later close would then miss the part drawn
            // before, so a path already begun is continued with lineTo.
            if (to && m_path.elementCount() > 0)
                m_path.lineTo(Map(all[0].x(), all[0].y()));
            else
                m_path.moveTo(Map(all[0].x(), all[0].y()));
            for (std::size_t i = 1; i < all.size(); ++i)
                m_path.lineTo(Map(all[i].x(), all[i].y()));
            if (closed)
                m_path.closeSubpath();
            return;
        }
        // Colour tiles and laid-out dashes need the outline as one device path, which
        // DrawDevicePath fills and strokes in separate steps. Only a closed figure is filled.
        if (OwnPainting()) {
            QPainterPath p;
            AddFigure(p, all, closed);
            DrawDevicePath(p, closed, true);
            return;
        }
        std::vector<POINT> dev;
        dev.reserve(all.size());
        for (const QPointF& p : all)
            dev.push_back(Dev(p.x(), p.y()));
        Charge(BoxOf(dev), dev.size(), true);
        ApplyPen();
        Clipped([&] {
            if (closed)
                m_dc.Polygon(dev.data(), static_cast<int>(dev.size()));
            else
                m_dc.Polyline(dev.data(), static_cast<int>(dev.size()));
        });
    }
    void PolyPoly(const std::vector<QPointF>& pts, const std::vector<int>& counts, bool closed)
    {
        // counts must add up to the number of points, because the slices are cut without a check;
        // both record players see to that. Outside a path being built, the figures go into one
        // device path, so that overlapping ones are filled together under one rule.
        if (m_inPath || OwnPainting()) {
            std::size_t at = 0;
            QPainterPath p;
            for (int n : counts) {
                const std::vector<QPointF> figure(
                    pts.begin() + static_cast<std::ptrdiff_t>(at),
                    pts.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(n)));
                at += static_cast<std::size_t>(n);
                if (m_inPath)
                    Poly(figure, closed);
                else
                    AddFigure(p, figure, closed);
            }
            if (!m_inPath)
                DrawDevicePath(p, closed, true);
            return;
        }
        std::vector<POINT> dev;
        dev.reserve(pts.size());
        for (const QPointF& p : pts)
            dev.push_back(Dev(p.x(), p.y()));
        Charge(BoxOf(dev), dev.size(), true);
        ApplyPen();
        Clipped([&] {
            if (closed)
                m_dc.PolyPolygon(dev.data(), counts.data(), static_cast<int>(counts.size()));
            else
                m_dc.PolyPolyline(dev.data(), counts.data(), static_cast<int>(counts.size()));
        });
    }
    // Logical points added to a device path as one figure.
    void AddFigure(QPainterPath& path, const std::vector<QPointF>& pts, bool closed) const
    {
        if (pts.empty())
            return;
        // The transform is built once for the figure, not once a point as Map would do.
        const QTransform t = Full();
        path.moveTo(t.map(pts[0]));
        for (std::size_t i = 1; i < pts.size(); ++i)
            path.lineTo(t.map(pts[i]));
        if (closed)
            path.closeSubpath();
    }
    void Bezier(const std::vector<QPointF>& pts, bool to)
    {
        // First point then groups of three (or, continuing, groups of three from the current point).
        QPainterPath path;
        std::size_t i = 0;
        if (to) {
            path.moveTo(m_state.current);
        } else {
            if (pts.empty())
                return;
            path.moveTo(pts[0]);
            i = 1;
        }
        // A last group of fewer than three points is dropped: of 8 points, one starts the curve,
        // six make two pieces and one is left out.
        for (; i + 2 < pts.size(); i += 3)
            path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
        if (to && !pts.empty())
            m_state.current = path.currentPosition();
        const QPolygonF flat = path.toSubpathPolygons().value(0);
        std::vector<QPointF> line(flat.begin(), flat.end());
        if (to && !line.empty())
            line.erase(line.begin());
        Poly(line, false, to);
    }
    // Points with their kinds (move, line, Bézier, each perhaps closing its figure), drawn as
    // one outline from the current point.
    void PolyDraw(const std::vector<QPointF>& pts, const std::vector<std::uint8_t>& kinds)
    {
        // The lowest bit closes the figure and may be added to a line or to a curve's last point,
        // so it is masked off before the kind is compared: 3 is a closing line, 5 a closing curve
        // point.
        enum : std::uint8_t { PT_CLOSEFIGURE = 1, PT_LINETO = 2, PT_BEZIERTO = 4, PT_MOVETO = 6 };
        QPainterPath path(m_state.current);
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const std::uint8_t kind = kinds[i] & ~PT_CLOSEFIGURE;
            bool close = kinds[i] & PT_CLOSEFIGURE;
            if (kind == PT_MOVETO) {
                path.moveTo(pts[i]);
            } else if (kind == PT_LINETO) {
                path.lineTo(pts[i]);
            } else if (kind == PT_BEZIERTO && i + 2 < pts.size() &&
                       (kinds[i + 1] & ~PT_CLOSEFIGURE) == PT_BEZIERTO &&
                       (kinds[i + 2] & ~PT_CLOSEFIGURE) == PT_BEZIERTO) {
                path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
                i += 2;
                // A curve's close flag is on its last point, so it is read again after i has moved
                // on by two.
                close = kinds[i] & PT_CLOSEFIGURE;
            } else {
                return; // the platform draws nothing of a list of unknown or incomplete kinds
            }
            if (close)
                path.closeSubpath();
        }
        // Reached only when the kinds were all valid, so a rejected list leaves the current point
        // alone too.
        m_state.current = path.currentPosition();
        Outline(path);
    }
    // A line from the current point to the start of an arc about a centre, then the arc: angles in
    // degrees, counter-clockwise, the sweep's sign its direction.
    void AngleArc(double cx, double cy, double radius, double start, double sweep)
    {
        // A sweep beyond a full turn draws the same circle again.
        sweep = std::clamp(sweep, -360.0, 360.0);
        const QRectF box(cx - radius, cy - radius, 2 * radius, 2 * radius);
        QPainterPath path(m_state.current);
        // A second path finds where the arc starts, so that the line can be drawn there first. An
        // arcMoveTo on the main path would begin a new figure and lose that line.
        QPainterPath arc;
        arc.arcMoveTo(box, start);
        path.lineTo(arc.currentPosition());
        path.arcTo(box, start, sweep);
        m_state.current = path.currentPosition();
        Outline(path);
    }
    // A logical open outline: added to the path being built, or stroked.
    void Outline(const QPainterPath& logical) { Shape(logical, false); }
    // Shapes given by a bounding box: drawn directly when the mapping keeps axes, else as polygons.
    void Rectangle(double l, double t, double r, double b) { BoxShape(false, l, t, r, b); }
    void Ellipse(double l, double t, double r, double b) { BoxShape(true, l, t, r, b); }
    void BoxShape(bool ellipse, double l, double t, double r, double b)
    {
        // The context's own box calls serve only when nothing needs a path: no path is being
        // built, the axes are kept, and neither tile nor laid-out dashes are in use.
        if (!m_inPath && AxisAligned() && !OwnPainting()) {
            const QRect d = DeviceRect(l, t, r, b);
            Charge(QRectF(d), 4, true);
            ApplyPen();
            // DeviceRect ends at the last pixel inside, while the shape calls are given the edge
            // one past it, so left plus width is used instead of right.
            const int x1 = d.left() + d.width(), y1 = d.top() + d.height();
            Clipped([&] {
                if (ellipse)
                    m_dc.Ellipse(d.left(), d.top(), x1, y1);
                else
                    m_dc.Rectangle(d.left(), d.top(), x1, y1);
            });
            return;
        }
        QPainterPath p;
        const QRectF box = QRectF(QPointF(l, t), QPointF(r, b)).normalized();
        if (ellipse)
            p.addEllipse(box);
        else
            p.addRect(box);
        Shape(p, true);
    }
    void RoundRect(double l, double t, double r, double b, double w, double h)
    {
        QPainterPath p;
        // The record gives the full width and height of the corner ellipse and Qt takes radii,
        // hence the halves. The sign of either is ignored.
        p.addRoundedRect(QRectF(QPointF(l, t), QPointF(r, b)).normalized(), std::abs(w) / 2, std::abs(h) / 2);
        Shape(p, true);
    }
    // kind: 0 arc, 1 chord, 2 pie. From the start radial to the end radial in the arc direction:
    // counter-clockwise as seen on the page unless set otherwise. Without a world transform the
    // direction holds on the device, so a mapping that turns the y axis up does not reverse it.
    void Arc(int kind, double l, double t, double r, double b, QPointF start, QPointF end, bool arcTo = false)
    {
        const QRectF box = QRectF(QPointF(l, t), QPointF(r, b)).normalized();
        if (box.isEmpty())
            return;
        const QPointF c = box.center();
        // Qt measures arc angles on the circle before it is squeezed into the ellipse, so the
        // radial is corrected by the sides of the box. In a box 200 wide and 100 high, a point 100
        // right of the centre and 50 above it gives atan2(50 * 200, 100 * 100) = 45 degrees, not
        // 26.6. The minus sign is there because the angles assume that y grows downwards.
        auto angle = [&](QPointF p) {
            return std::atan2(-(p.y() - c.y()) * box.width(), (p.x() - c.x()) * box.height()) * 180.0 / M_PI;
        };
        bool clockwise = m_state.arcDirection == AD_CLOCKWISE;
        // A negative determinant means the mapping mirrors the picture and would reverse the arc,
        // so the direction is turned round beforehand.
        if (m_state.world.isIdentity() && Full().determinant() < 0)
            clockwise = !clockwise;
        const double a1 = angle(start);
        // The sweep is given the sign of the direction. Counter-clockwise from 170 to -170 degrees
        // it is -340, and adding 360 makes 20. Equal radials give 0, which becomes a full turn.
        double sweep = angle(end) - a1;
        if (clockwise) {
            if (sweep >= 0)
                sweep -= 360;
        } else if (sweep <= 0) {
            sweep += 360;
        }
        QPainterPath p;
        p.arcMoveTo(box, a1);
        const QPointF first = p.currentPosition();
        // A pie begins at its centre, so the path is started again from there; this is why the
        // arc's first point was saved. Closing the path later adds the second radial.
        if (kind == 2) {
            p = QPainterPath(c);
            p.lineTo(first);
        }
        p.arcTo(box, a1, sweep);
        if (kind != 0)
            p.closeSubpath();
        // Poly puts the current point in front, which makes the joining line, and then moves it to
        // the arc's end.
        if (arcTo) {
            const QPolygonF flat = p.toSubpathPolygons().value(0);
            Poly(std::vector<QPointF>(flat.begin(), flat.end()), false, true);
            return;
        }
        Shape(p, kind != 0);
    }
    // A logical-space outline, mapped and drawn (or added to the path being built).
    void Shape(const QPainterPath& logical, bool filled)
    {
        // The path is mapped with its curves still whole, so they are flattened later at device
        // resolution.
        const QPainterPath dev = Full().map(logical);
        if (m_inPath) {
            m_path.addPath(dev);
            return;
        }
        DrawDevicePath(dev, filled, true);
    }
    void DrawDevicePath(const QPainterPath& dev, bool fill, bool stroke)
    {
        // Curves become polygons here, since the device context takes points. Filling comes before
        // stroking, so the outline ends up on top.
        const QList<QPolygonF> polys = dev.toSubpathPolygons();
        std::vector<POINT> pts;
        std::vector<int> counts;
        for (const QPolygonF& poly : polys) {
            if (poly.isEmpty())
                continue;
            for (const QPointF& p : poly)
                pts.push_back(POINT{ClampCoord(p.x()), ClampCoord(p.y())});
            counts.push_back(static_cast<int>(poly.size()));
        }
        if (counts.empty())
            return;
        Charge(BoxOf(pts), pts.size(), stroke);
        const bool ownStroke = stroke && OwnDashes();
        if (fill) {
            // When the dashes are laid out by the player, the fill goes without a pen and
            // DashedStroke follows at the end. Otherwise a single PolyPolygon call fills and
            // outlines.
            if (stroke && !ownStroke)
                ApplyPen();
            else
                NoPen();
            Clipped([&] {
                TileFill(dev);
                m_dc.PolyPolygon(pts.data(), counts.data(), static_cast<int>(counts.size()));
            });
        } else if (stroke && !ownStroke) {
            ApplyPen();
            NoBrush();
            Clipped([&] { m_dc.PolyPolyline(pts.data(), counts.data(), static_cast<int>(counts.size())); });
        }
        if (ownStroke)
            DashedStroke(polys, fill);
    }
    // Fills a device path with the selected colour pattern, tiled from the brush origin.
    void TileFill(const QPainterPath& dev)
    {
        // R2_NOP leaves the surface as it is, so nothing is painted. The save and restore below
        // keep the shared painter's pen, brush and brush origin unchanged for other calls.
        if (!m_state.brush.tile || m_state.rop2 == R2_NOP)
            return;
        QPainter& painter = m_dc.Painter();
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QBrush(*m_state.brush.tile));
        painter.setBrushOrigin(m_state.brushOrg);
        painter.drawPath(dev);
        painter.restore();
    }
    // Strokes device polylines with the pen's own dash pattern: the on pieces drawn solid.
    void DashedStroke(const QList<QPolygonF>& polys, bool closed)
    {
        const LogPen& pen = m_state.pen;
        std::vector<double> dashes;
        // Alternate pixels are one on and one off, counted in device pixels whatever the mapping.
        if ((pen.style & PS_STYLE_MASK) == PS_ALTERNATE) {
            dashes = {1, 1};
        } else {
            // Geometric dashes are in logical units; cosmetic ones in pixels.
            const double scale = pen.cosmetic ? 1.0 : Scale();
            for (double d : pen.dashes)
                dashes.push_back(std::max(d * scale, 0.0));
        }
        std::vector<POINT> pts;
        std::vector<int> counts;
        for (QPolygonF poly : polys) {
            // A filled figure is outlined all the way round even when its path was left open, so
            // the first point is repeated unless the figure already ends there.
            if (closed && !poly.isEmpty() && poly.first() != poly.last())
                poly.append(poly.first());
            // The pattern starts afresh with each figure.
            double phase = 0;
            for (const QPolygonF& piece : DashPieces(poly, dashes, phase)) {
                for (const QPointF& p : piece)
                    pts.push_back(POINT{ClampCoord(p.x()), ClampCoord(p.y())});
                counts.push_back(static_cast<int>(piece.size()));
            }
        }
        if (counts.empty())
            return;
        // Charged on top of what DrawDevicePath counted for the outline, because a fine pattern
        // can turn a few points into thousands.
        Spend(static_cast<std::int64_t>(pts.size()));
        ApplyPen();
        NoBrush();
        Clipped([&] { m_dc.PolyPolyline(pts.data(), counts.data(), static_cast<int>(counts.size())); });
    }

    // ---- Paths ------------------------------------------------------------------------------
    void BeginPath()
    {
        // An earlier path is thrown away. While m_inPath is set, lines and shapes collect in
        // m_path already mapped to the device, so a change of mapping in mid-path affects only
        // what follows.
        m_inPath = true;
        m_path = QPainterPath();
        m_path.setFillRule(m_state.fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    }
    // The finished path stays in m_path until it is filled, stroked, made a clip or dropped.
    void EndPath() { m_inPath = false; }
    void CloseFigure()
    {
        if (m_inPath)
            m_path.closeSubpath();
    }
    void UsePath(bool fill, bool stroke)
    {
        // Ends a path that is still open, too. The path is emptied after use, so a second fill or
        // stroke record in a row finds nothing to draw.
        m_inPath = false;
        DrawDevicePath(m_path, fill, stroke);
        m_path = QPainterPath();
    }
    void ClipToPath(int mode)
    {
        m_inPath = false;
        // The fill mode may have changed since BeginPath, and the region depends on the rule, so
        // it is set again.
        m_path.setFillRule(m_state.fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
        // The region is made row by row of the part of the surface the path covers.
        const QRectF covered = m_path.boundingRect() & QRectF(m_surface);
        // Charged before the region is made, since that is the costly step: the work grows with
        // the path's elements times the rows covered.
        Spend(static_cast<std::int64_t>(m_path.elementCount()) *
              (1 + static_cast<std::int64_t>(covered.isEmpty() ? 0.0 : covered.height()) /
                       kMetafilePixelsPerStep));
        Charge(covered, 0);
        const QRegion region = PathRegion(m_path);
        m_path = QPainterPath();
        CombineClip(region, mode);
    }

    // ---- Bitmaps ----------------------------------------------------------------------------
    // Destination in logical units; the source rectangle in the DIB's own coordinates.
    void Blit(double x, double y, double w, double h, int sx, int sy, int sw, int sh, const PackedDib& dib,
              DWORD rop, bool rowsFromBottom, std::optional<COLORREF> transparent = std::nullopt)
    {
        if (m_inPath)
            return;
        // Both corners are mapped and the size is their difference, so a negative width or height,
        // which mirrors the picture, keeps its sign.
        const QPointF a = Map(x, y), b = Map(x + w, y + h);
        int dx = ClampCoord(a.x()), dy = ClampCoord(a.y());
        int dw = ClampCoord(b.x()) - dx, dh = ClampCoord(b.y()) - dy;
        if (dw == 0 || dh == 0)
            return;
        // A picture shrunk onto the page may be read pixel by pixel.
        const std::size_t sourcePixels =
            dib.isNull() ? 0 : static_cast<std::size_t>(std::max<LONG>(dib.Width(), 0)) * dib.RowCount();
        Charge(QRectF(QPointF(dx, dy), QPointF(dx + dw, dy + dh)), 4 + sourcePixels / kMetafilePixelsPerStep);
        // The charge just made may have brought the callback's stop, so it is looked at before the
        // costly part.
        if (m_stopped)
            return;
        if (dib.isNull()) {
            // A blit without a source fills with the brush or a fixed colour.
            const RECT r{std::min(dx, dx + dw), std::min(dy, dy + dh), std::max(dx, dx + dw),
                         std::max(dy, dy + dh)};
            Clipped([&] {
                // One of the two calls does the filling: TileFill paints only a colour tile, and
                // for a tile DeviceBrush is null.
                if (rop == kPatCopy) {
                    QPainterPath area;
                    area.addRect(QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top));
                    TileFill(area);
                    m_dc.FillRect(r, DeviceBrush());
                } else if (rop == kBlackness) {
                    m_dc.FillRect(r, DcBrush::Solid(0));
                } else if (rop == kWhiteness) {
                    m_dc.FillRect(r, DcBrush::Solid(0xFFFFFF));
                } else if (rop == kDstInvert) {
                    // Inverts by drawing a filled rectangle under R2_NOT. With a null pen a
                    // rectangle comes out one pixel smaller at the right and bottom, hence the +
                    // 1. The old operation is put back by hand, as no Sync follows.
                    const int old = m_dc.SetROP2(R2_NOT);
                    m_dc.SelectPen(DcPen::Create(PS_NULL, 1, 0));
                    m_dc.SelectBrush(DcBrush::Solid(0));
                    m_dc.Rectangle(r.left, r.top, r.right + 1, r.bottom + 1);
                    m_dc.SetROP2(old);
                }
            });
            return;
        }
        // DIB coordinates count rows from the bottom of the picture.
        const int rows = dib.RowCount();
        // The DIB calls count source rows from the picture's bottom, the blits from its top.
        const int fromBottom = rowsFromBottom ? sy : rows - sy - sh;
        if (transparent) {
            if (sx == 0 && sy == 0 && sw == dib.Width() && sh == rows)
                Clipped([&] {
                    m_dc.StretchDIBitsTransparent(dx, dy, dw, dh, dib, SRCCOPY, nullptr, *transparent);
                });
            return;
        }
        // For a source counted from the top, with 100 rows, sy = 10 and sh = 20, fromBottom is 100
        // - 10 - 20 = 70.
        Clipped([&] { m_dc.StretchDIBits(dx, dy, dw, dh, sx, fromBottom, sw, sh, dib, rop); });
    }

    // ---- Text -------------------------------------------------------------------------------
    void Text(double x, double y, const QString& text, const std::optional<QRectF>& opaque, bool clipped,
              const std::vector<double>& dx)
    {
        if (m_inPath || text.isEmpty())
            return;
        // Size, width and angle are worked out first in device pixels, then the cost is charged,
        // and only then is anything painted, once per clip rectangle.
        const LogFont& f = m_state.font;
        const double scale = Scale();
        double px = std::abs(f.height) * scale;
        // Height 0 asks for a default of 12 logical units; another height that shrinks below half
        // a pixel is held at half, and the font size is at least 1.
        if (px < 0.5)
            px = f.height == 0 ? 12.0 * scale : 0.5;
        // Text far taller than any page is drawn at a size the rasteriser can still hold.
        px = std::min(px, 16384.0);
        QFont font(f.face.isEmpty() ? QStringLiteral("Arial") : f.face);
        font.setPixelSize(std::max(1, ClampCoord(px)));
        font.setWeight(f.weight >= 600 ? QFont::Bold : QFont::Normal);
        font.setItalic(f.italic);
        font.setUnderline(f.underline);
        font.setStrikeOut(f.strikeout);
        if (f.height > 0) {
            // A positive height is the cell (ascent plus descent), not the em.
            const QFontMetricsF m(font);
            // The cell grows in step with the em, so the size is scaled by wanted over measured
            // height: if 20 is asked for and the font at size 20 has a cell of 25, the size
            // becomes 20 * 20 / 25 = 16.
            if (m.height() > 0)
                font.setPixelSize(std::max(1, ClampCoord(px * px / m.height())));
        }
        // Measured after the last change of size, as the width, ascent and descent below depend on
        // it.
        const QFontMetricsF metrics(font);
        const bool update = m_state.textAlign & TA_UPDATECP;
        // With TA_UPDATECP the record's own reference point is ignored and the text starts at the
        // current point.
        const QPointF origin = update ? m_state.current : QPointF(x, y);
        const QPointF at = Map(origin.x(), origin.y());
        double width = 0;
        // Recorded advances decide the width, so the alignment follows them and not the font found
        // here, whose own widths may differ.
        if (!dx.empty()) {
            for (double d : dx)
                width += d * scale;
        } else {
            width = metrics.horizontalAdvance(text);
        }
        double left = 0;
        // TA_CENTER is 6 and TA_RIGHT 2, so the masked value is compared as a whole: a test of the
        // TA_RIGHT bit would catch centred text as well.
        const int h = m_state.textAlign & TA_CENTER;
        if (h == TA_CENTER)
            left = -width / 2;
        else if (h == TA_RIGHT)
            left = -width;
        double base = metrics.ascent();
        // TA_BASELINE, 24, likewise contains the bit of TA_BOTTOM, 8. base is how far the baseline
        // lies below the reference point: the ascent for top alignment, 0 on the baseline and
        // minus the descent for bottom alignment.
        const int v = m_state.textAlign & TA_BASELINE;
        if (v == TA_BASELINE)
            base = 0;
        else if (v == TA_BOTTOM)
            base = -metrics.descent();
        // A world transform turns the baseline with the logical x axis; the mapping modes alone
        // never turn text, even when they turn an axis over. Then the escapement turns it,
        // counter-clockwise as seen on the page.
        const QTransform full = Full();
        // One logical step along x, with the mapped origin taken off, gives the direction of the
        // baseline on the device.
        const QPointF axis = full.map(QPointF(1, 0)) - full.map(QPointF(0, 0));
        const double turned =
            m_state.world.isIdentity() || axis.isNull() ? 0.0 : std::atan2(axis.y(), axis.x()) * 180.0 / M_PI;
        // QPainter turns clockwise for a positive angle, while the escapement counts
        // counter-clockwise in tenths of a degree: 900 gives -90.
        const double degrees = turned - f.escapement / 10.0;
        const QColor ink = ToColor(Rgb(m_state.textColour)), back = ToColor(Rgb(m_state.bkColour));
        // The text may turn about its origin: the square it sweeps, and the opaque box.
        const double reach = std::abs(width) + std::abs(left) + metrics.height();
        Charge(QRectF(at.x() - reach, at.y() - reach, 2 * reach, 2 * reach),
               static_cast<std::size_t>(text.size()));
        if (opaque)
            Charge(full.map(QPolygonF(*opaque)).boundingRect(), 4);
        if (m_stopped)
            return;

        Clipped([&] {
            QPainter& painter = m_dc.Painter();
            painter.save();
            // The box is filled before the painter moves to the text's origin, because its corners
            // are already in device pixels. Clipping to it ends with the restore below.
            if (opaque) {
                const QPolygonF r = full.map(QPolygonF(*opaque));
                QPainterPath box;
                box.addPolygon(r);
                box.closeSubpath();
                painter.fillPath(box, back);
                if (clipped)
                    painter.setClipPath(box, Qt::IntersectClip);
            }
            painter.translate(at);
            painter.rotate(degrees);
            painter.setFont(font);
            painter.setPen(ink);
            // An opaque box is the background already, so the strip behind the text is painted
            // only when there is none.
            if (m_state.bkMode == OPAQUE && !opaque)
                painter.fillRect(QRectF(left, base - metrics.ascent(), width, metrics.height()), back);
            // With advances each character is drawn on its own. The index is checked because the
            // advances are counted by recorded bytes or units, which need not match the length of
            // the converted text.
            if (!dx.empty()) {
                double pos = left;
                for (qsizetype i = 0; i < text.size(); ++i) {
                    painter.drawText(QPointF(pos, base), QString(text[i]));
                    pos +=
                        i < static_cast<qsizetype>(dx.size()) ? dx[static_cast<std::size_t>(i)] * scale : 0;
                }
            } else {
                painter.drawText(QPointF(left, base), text);
            }
            painter.restore();
        });
        // The width is in pixels and the current point in logical units, hence the division.
        // Right-aligned text moves the point back and centred text leaves it. This stands outside
        // Clipped, so that a clip of many rectangles moves the point only once.
        if (update) {
            const double advance = scale > 0 ? width / scale : 0;
            m_state.current.rx() += h == TA_CENTER ? 0 : (h == TA_RIGHT ? -advance : advance);
        }
    }

    QPainterPath& Path() { return m_path; }

    // ---- Bitmaps read from records ------------------------------------------------------------
    // A DIB carried inside a record: its header (and colour table) and its rows, each of which
    // must lie within the record. A table of palette indices is resolved through the selected
    // palette; a JPEG or PNG picture is decoded. Null when the parts do not describe a picture.
    PackedDib RecordDib(Reader& r, std::uint32_t offHeader, std::uint32_t headerSize, std::uint32_t offBits,
                        std::uint32_t bitsSize, std::uint32_t usage = DIB_RGB_COLORS)
    {
        // Header and rows are placed by offsets of their own, so both ranges are checked before At
        // is asked for a pointer into them.
        if (headerSize < kDibHeaderSize || !r.Has(offHeader, headerSize) || !r.Has(offBits, bitsSize))
            return {};
        const std::uint8_t* header = r.At(offHeader);
        const DWORD compression = r.U32(offHeader + 16);
        // For these two the bits are a whole picture file, so its size comes from the decoder and
        // not from the DIB header.
        if (compression == BI_JPEG || compression == BI_PNG) {
            // Decoding takes far longer a pixel than drawing: a few pixels a step.
            PackedDib dib = Embedded(r.At(offBits), bitsSize);
            Spend(static_cast<std::int64_t>(std::max<LONG>(dib.Width(), 0)) * dib.RowCount() /
                  (kMetafilePixelsPerStep / 8));
            return dib;
        }
        // The header is copied because its colour table may be rewritten below, and because a
        // packed DIB wants header, table and rows in one block.
        std::vector<std::uint8_t> block(header, header + headerSize);
        if (usage == DIB_PAL_COLORS) {
            // Two bytes per entry instead of four: an index into the palette.
            const std::size_t ownSize = r.U32(offHeader);
            const std::size_t entries = GetDibPaletteSize(header) / 4;
            // The two-byte indices have to fit behind the header proper: with a 40-byte header, 16
            // entries need a headerSize of at least 40 + 32 = 72. ownSize is compared first, so
            // the subtraction cannot wrap round.
            if (ownSize < kDibHeaderSize || ownSize > headerSize || entries * 2 > headerSize - ownSize)
                return {};
            // The table grows from two to four bytes an entry. The indices are read from the
            // record, not from block, so the wider entries cannot overwrite ones still to be read.
            block.resize(ownSize + entries * 4);
            for (std::size_t i = 0; i < entries; ++i) {
                const std::size_t at = ownSize + i * 2;
                // The 0x01 in the top byte makes Rgb take the number as a palette index. A DIB
                // stores its table entries as blue, green, red and a zero.
                const COLORREF c = Rgb(0x01000000u | r.U16(offHeader + at));
                std::uint8_t* quad = block.data() + ownSize + i * 4;
                quad[0] = std::uint8_t(GetBValue(c));
                quad[1] = std::uint8_t(GetGValue(c));
                quad[2] = std::uint8_t(GetRValue(c));
                quad[3] = 0;
            }
        }
        block.insert(block.end(), r.At(offBits), r.At(offBits) + bitsSize);
        return PackedDib::FromBytes(std::move(block));
    }
    // A brush's pattern from a DIB, as an image the painter tiles.
    std::shared_ptr<const QImage> PatternTile(const PackedDib& dib) const
    {
        if (dib.isNull())
            return {};
        const int w = std::min<int>(dib.Width(), kMaxPatternSide),
                  h = std::min(dib.RowCount(), kMaxPatternSide);
        auto tile = std::make_shared<QImage>(w, h, QImage::Format_RGB32);
        if (tile->isNull())
            return {};
        tile->fill(Qt::white);
        {
            // The inner block ends the device context before the tile is handed out. With 300 rows
            // and a limit of 256 the source starts 300 - 256 = 44 rows from the bottom, which is
            // the upper part of the picture.
            CDeviceContext dc(*tile);
            // The pattern's top-left part: DIB rows count from the bottom.
            dc.StretchDIBits(0, 0, w, h, 0, dib.RowCount() - h, w, h, dib, SRCCOPY);
        }
        return tile;
    }

private:
    // A JPEG or PNG picture inside a bitmap record, as a DIB; null when it does not decode.
    static PackedDib Embedded(const std::uint8_t* data, std::size_t size)
    {
        // fromRawData does not copy, so the record's bytes have to stay in place while the reader
        // works; all reading is done within this call.
        QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // The size is asked for before the pixels are decoded, so an oversized picture is refused
        // early. The product is formed in 64 bits: 5000 by 5000 is 25000000, over the limit of
        // 16777216.
        const QSize dims = reader.size();
        if (!dims.isValid() || qint64(dims.width()) * dims.height() > kMaxEmbeddedPixels)
            return {};
        QImage image = reader.read();
        if (image.isNull())
            return {};
        // Transparent parts show the white they would be printed on.
        if (image.hasAlphaChannel()) {
            QImage flat(image.size(), QImage::Format_RGB32);
            flat.fill(Qt::white);
            QPainter p(&flat);
            p.drawImage(0, 0, image);
            // Painting has to end before the image is passed on.
            p.end();
            image = flat;
        }
        return PackedDib::FromQImage(image.convertToFormat(QImage::Format_RGB888));
    }

    // Steps counted before the work callback is told.
    static constexpr std::int64_t kStepsPerCall = 1 << 14;

    CDeviceContext& m_dc;
    QTransform m_deviceMap;
    QSizeF m_pxPerMm;
    QRect m_surface{0, 0, 1, 1};
    const PlayWork* m_work = nullptr;
    // Steps not yet told to the callback; Flush sets this back to 0 whether or not there is one.
    std::int64_t m_pending = 0;
    bool m_stopped = false;
    State m_state;
    std::vector<State> m_saved;
    // Its length is set by the record player's constructor and stays the same during playback, so
    // an index is checked against the size and the table does not grow.
    std::vector<GdiObject> m_objects;
    bool m_inPath = false;
    QPainterPath m_path;
};

// Reads a LOGFONTW: height at 0, escapement at 8, weight at 16, one-byte flags from 20, charset at
// 23 and the face name from 28. The name ends at a zero, after 32 units or at the end of the
// record, so a shortened name field is accepted.
LogFont ReadLogFontW(Reader& r, std::size_t at)
{
    LogFont f;
    f.height = r.S32(at);
    f.escapement = r.S32(at + 8);
    f.weight = r.S32(at + 16);
    f.italic = r.U8(at + 20) != 0;
    f.underline = r.U8(at + 21) != 0;
    f.strikeout = r.U8(at + 22) != 0;
    f.charset = r.U8(at + 23);
    for (std::size_t i = 0; i < 32 && r.Has(at + 28 + 2 * i, 2); ++i) {
        const char16_t c = r.U16(at + 28 + 2 * i);
        if (c == 0)
            break;
        f.face += QChar(c);
    }
    return f;
}

// Palette entries (red, green, blue, flags); a palette holds at most 1024.
bool PaletteEntries(Reader& r, std::size_t at, std::size_t count, Palette& out)
{
    // The caller has just read count from the record, so a failed read has to be caught before the
    // number is used. Entries are appended to out only after the checks have passed.
    if (r.Overrun() || count > 1024 || !r.Has(at, count * 4))
        return false;
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(RGB(r.U8(at + i * 4), r.U8(at + i * 4 + 1), r.U8(at + i * 4 + 2)));
    return true;
}

// A monochrome DIB as the bitmap of a brush that takes the text and background colours.
QImage MonoTile(const PackedDib& dib)
{
    const int w = std::min<int>(dib.Width(), kMaxPatternSide), h = std::min(dib.RowCount(), kMaxPatternSide);
    QImage tile(w, h, QImage::Format_Mono);
    if (tile.isNull())
        return QImage(1, 1, QImage::Format_Mono);
    for (int y = 0; y < h; ++y) {
        const BYTE* row = dib.ScanLineFromTop(y);
        if (!row)
            break;
        // Only the bytes that hold pixels are copied; 10 pixels need 2. Both sides keep one bit a
        // pixel with the leftmost in the top bit, so nothing is converted.
        std::memcpy(tile.scanLine(y), row, std::size_t((w + 7) / 8));
    }
    return tile;
}

// ---- EMF ----------------------------------------------------------------------------------------

enum : std::uint32_t {
    // Type numbers of the EMF format. The 16-bit types 85 to 89 come in the same order as 2 to 6,
    // which Play uses to turn one into the other.
    EMR_HEADER = 1,
    EMR_POLYBEZIER = 2,
    EMR_POLYGON = 3,
    EMR_POLYLINE = 4,
    EMR_POLYBEZIERTO = 5,
    EMR_POLYLINETO = 6,
    EMR_POLYPOLYLINE = 7,
    EMR_POLYPOLYGON = 8,
    EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10,
    EMR_SETVIEWPORTEXTEX = 11,
    EMR_SETVIEWPORTORGEX = 12,
    EMR_SETBRUSHORGEX = 13,
    EMR_EOF = 14,
    EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18,
    EMR_SETPOLYFILLMODE = 19,
    EMR_SETROP2 = 20,
    EMR_SETSTRETCHBLTMODE = 21,
    EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24,
    EMR_SETBKCOLOR = 25,
    EMR_OFFSETCLIPRGN = 26,
    EMR_MOVETOEX = 27,
    EMR_EXCLUDECLIPRECT = 29,
    EMR_INTERSECTCLIPRECT = 30,
    EMR_SAVEDC = 33,
    EMR_RESTOREDC = 34,
    EMR_SETWORLDTRANSFORM = 35,
    EMR_MODIFYWORLDTRANSFORM = 36,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43,
    EMR_ROUNDRECT = 44,
    EMR_ARC = 45,
    EMR_CHORD = 46,
    EMR_PIE = 47,
    EMR_LINETO = 54,
    EMR_ARCTO = 55,
    EMR_BEGINPATH = 59,
    EMR_ENDPATH = 60,
    EMR_CLOSEFIGURE = 61,
    EMR_FILLPATH = 62,
    EMR_STROKEANDFILLPATH = 63,
    EMR_STROKEPATH = 64,
    EMR_ABORTPATH = 68,
    EMR_SELECTCLIPPATH = 67,
    EMR_EXTSELECTCLIPRGN = 75,
    EMR_BITBLT = 76,
    EMR_STRETCHBLT = 77,
    EMR_SETDIBITSTODEVICE = 80,
    EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTA = 83,
    EMR_EXTTEXTOUTW = 84,
    EMR_POLYBEZIER16 = 85,
    EMR_POLYGON16 = 86,
    EMR_POLYLINE16 = 87,
    EMR_POLYBEZIERTO16 = 88,
    EMR_POLYLINETO16 = 89,
    EMR_POLYPOLYLINE16 = 90,
    EMR_POLYPOLYGON16 = 91,
    EMR_CREATEDIBPATTERNBRUSHPT = 94,
    EMR_EXTCREATEPEN = 95,
    EMR_TRANSPARENTBLT = 116,
    EMR_ANGLEARC = 41,
    EMR_SELECTPALETTE = 48,
    EMR_CREATEPALETTE = 49,
    EMR_SETPALETTEENTRIES = 50,
    EMR_RESIZEPALETTE = 51,
    EMR_POLYDRAW = 56,
    EMR_SETARCDIRECTION = 57,
    EMR_POLYDRAW16 = 92,
    EMR_CREATEMONOBRUSH = 93,
};

// The top bit of a handle marks a stock object: 0x80000005 is stock object 5, the null brush.
constexpr std::uint32_t kEmfStock = 0x80000000u;

// Turns EMF records into Player calls. Offsets count from the start of the record, whose first 8
// bytes are type and size, so parameters begin at 8. A create record names the table slot it
// fills.
class EmfPlayer {
public:
    EmfPlayer(Player& p, std::size_t handles) : m_p(p) { m_p.Objects().resize(handles); }

    // False for a record that does not hold what it claims.
    bool Play(std::uint32_t type, Reader& r)
    {
        State& s = m_p.S();
        switch (type) {
        case EMR_SETWINDOWEXTEX:
            // Extents are stored under any mapping mode, but only the isotropic and anisotropic
            // modes read them.
            s.windowExt = QSizeF(r.S32(8), r.S32(12));
            break;
        case EMR_SETWINDOWORGEX:
            s.windowOrg = QPointF(r.S32(8), r.S32(12));
            break;
        case EMR_SETVIEWPORTEXTEX:
            s.viewportExt = QSizeF(r.S32(8), r.S32(12));
            break;
        case EMR_SETVIEWPORTORGEX:
            s.viewportOrg = QPointF(r.S32(8), r.S32(12));
            break;
        case EMR_SETMAPMODE:
            m_p.SetMapMode(r.S32(8));
            break;
        case EMR_SETBKMODE:
            s.bkMode = r.S32(8) == TRANSPARENT ? TRANSPARENT : OPAQUE;
            m_p.Sync();
            break;
        case EMR_SETPOLYFILLMODE:
            s.fillMode = r.S32(8) == WINDING ? WINDING : ALTERNATE;
            m_p.Sync();
            break;
        case EMR_SETROP2: {
            const int rop = r.S32(8);
            // A number outside the platform's range is ignored and the old operation stays.
            if (rop >= R2_BLACK && rop <= R2_WHITE)
                s.rop2 = rop;
            m_p.Sync();
            break;
        }
        case EMR_SETSTRETCHBLTMODE: {
            const int mode = r.S32(8);
            if (mode >= BLACKONWHITE && mode <= HALFTONE)
                s.stretchMode = mode;
            m_p.Sync();
            break;
        }
        case EMR_SETTEXTALIGN:
            // No Sync here: Text reads the alignment from the state.
            s.textAlign = r.S32(8);
            break;
        case EMR_SETTEXTCOLOR:
            s.textColour = Colour(r.U32(8));
            m_p.Sync();
            break;
        case EMR_SETBKCOLOR:
            s.bkColour = Colour(r.U32(8));
            m_p.Sync();
            break;
        case EMR_MOVETOEX:
            m_p.MoveTo(r.S32(8), r.S32(12));
            break;
        case EMR_LINETO:
            m_p.LineTo(r.S32(8), r.S32(12));
            break;
        case EMR_SAVEDC:
            m_p.Save();
            break;
        case EMR_RESTOREDC:
            m_p.Restore(r.S32(8));
            break;
        case EMR_SETWORLDTRANSFORM:
            s.world = Xform(r, 8);
            break;
        case EMR_MODIFYWORLDTRANSFORM: {
            const QTransform x = Xform(r, 8);
            const std::uint32_t mode = r.U32(32);
            // Mode 1 resets, 2 puts the new transform in front so that it acts on logical points
            // first, 3 puts it behind and 4 replaces the old one. The mode follows six four-byte
            // floats, hence its offset of 8 + 24 = 32.
            if (mode == 1)
                s.world = QTransform();
            else if (mode == 2)
                s.world = x * s.world;
            else if (mode == 3)
                s.world = s.world * x;
            else if (mode == 4)
                s.world = x;
            break;
        }
        case EMR_INTERSECTCLIPRECT:
            m_p.IntersectClip(r.S32(8), r.S32(12), r.S32(16), r.S32(20));
            break;
        case EMR_EXCLUDECLIPRECT:
            m_p.ExcludeClip(r.S32(8), r.S32(12), r.S32(16), r.S32(20));
            break;
        case EMR_OFFSETCLIPRGN:
            m_p.OffsetClip(r.S32(8), r.S32(12));
            break;
        case EMR_EXTSELECTCLIPRGN: {
            const std::uint32_t bytes = r.U32(8), mode = r.U32(12);
            if (bytes == 0) {
                // No region: with RGN_COPY the clip is removed, other modes do nothing.
                if (mode == RGN_COPY)
                    m_p.SetClip(std::nullopt);
                break;
            }
            // A malformed region makes the record bad; the clip is not touched then.
            const std::optional<ClipRegion> region = RegionData(r, 16, bytes);
            if (!region)
                return false;
            m_p.CombineClip(*region, static_cast<int>(mode));
            break;
        }
        case EMR_SETBRUSHORGEX:
            // The origin is recorded in reference pixels, so only the device map applies, without
            // window and viewport.
            m_p.SetBrushOrg(m_p.DeviceMap().map(QPointF(r.S32(8), r.S32(12))).toPoint());
            break;
        case EMR_SETARCDIRECTION: {
            const std::uint32_t dir = r.U32(8);
            if (dir == AD_COUNTERCLOCKWISE || dir == AD_CLOCKWISE)
                s.arcDirection = static_cast<int>(dir);
            break;
        }
        case EMR_SELECTOBJECT:
        case EMR_SELECTPALETTE: {
            const std::uint32_t h = r.U32(8);
            // Stock handles are tested first, as their top bit puts them far beyond the table.
            // Slot 0 is not filled by Store, so selecting it changes nothing.
            if (h & kEmfStock)
                m_p.SelectStock(h & ~kEmfStock);
            else if (h >= m_p.Objects().size())
                return false;
            else if (type == EMR_SELECTPALETTE)
                m_p.SelectPalette(m_p.Objects()[h]);
            else
                m_p.Select(m_p.Objects()[h]);
            break;
        }
        case EMR_CREATEPALETTE: {
            // Version, count, then red, green, blue and flags per entry.
            GdiObject o;
            o.kind = GdiObject::Palette;
            o.palette = std::make_shared<Palette>();
            // The entries are read before Store is called, so a bad record leaves the slot as it
            // was.
            if (!PaletteEntries(r, 16, r.U16(14), *o.palette) || !Store(r.U32(8), o))
                return false;
            break;
        }
        case EMR_SETPALETTEENTRIES: {
            Palette entries;
            const std::uint32_t h = r.U32(8), start = r.U32(12);
            if (!PaletteEntries(r, 20, r.U32(16), entries) || h >= m_p.Objects().size())
                return false;
            // Entries past the palette's end are dropped. The write reaches a selected palette
            // through the shared pointer, and Sync then resolves the text and background colours
            // again.
            const GdiObject& o = m_p.Objects()[h];
            if (o.kind == GdiObject::Palette)
                for (std::size_t i = 0; i < entries.size() && start + i < o.palette->size(); ++i)
                    (*o.palette)[start + i] = entries[i];
            m_p.Sync();
            break;
        }
        case EMR_RESIZEPALETTE: {
            const std::uint32_t h = r.U32(8), count = r.U32(12);
            if (h >= m_p.Objects().size())
                return false;
            // A palette holds at most 1024 entries.
            const GdiObject& o = m_p.Objects()[h];
            // Growing adds black entries. A count of 0 or over 1024 leaves the palette as it is.
            if (o.kind == GdiObject::Palette && count >= 1 && count <= 1024)
                o.palette->resize(count, 0);
            break;
        }
        case EMR_DELETEOBJECT: {
            const std::uint32_t h = r.U32(8);
            // A stock object cannot be deleted, so such a record is accepted without effect.
            if (!(h & kEmfStock)) {
                if (h >= m_p.Objects().size())
                    return false;
                m_p.Objects()[h] = GdiObject();
            }
            break;
        }
        case EMR_CREATEPEN: {
            GdiObject o;
            o.kind = GdiObject::Pen;
            // The width is recorded as a point of which only x counts, so the y at 20 is skipped
            // and the colour follows at 24.
            o.pen.style = r.S32(12);
            o.pen.width = r.S32(16);
            o.pen.colour = Colour(r.U32(24));
            if (!Store(r.U32(8), o))
                return false;
            break;
        }
        case EMR_EXTCREATEPEN: {
            // Handle, DIB places, then the pen: style, width, brush style, colour, hatch, dashes.
            GdiObject o;
            o.kind = GdiObject::Pen;
            const std::uint32_t style = r.U32(28);
            o.pen.style = static_cast<int>(style);
            o.pen.extended = true;
            // For a cosmetic pen PenWidth ignores the recorded width and gives one pixel under any
            // mapping.
            o.pen.cosmetic = (style & PS_TYPE_MASK) == PS_COSMETIC;
            o.pen.width = r.U32(32);
            o.pen.colour = Colour(r.U32(40));
            if ((style & PS_STYLE_MASK) == PS_USERSTYLE) {
                const std::uint32_t n = r.U32(48);
                // A pattern of more entries than pens take draws as a solid line.
                if (n > 0 && n <= kMaxDashEntries && r.Has(52, std::size_t{n} * 4))
                    for (std::uint32_t i = 0; i < n; ++i)
                        o.pen.dashes.push_back(r.U32(52 + std::size_t{i} * 4));
                else
                    o.pen.style = static_cast<int>((style & ~PS_STYLE_MASK) | PS_SOLID);
            }
            if (!Store(r.U32(8), o))
                return false;
            break;
        }
        case EMR_CREATEBRUSHINDIRECT: {
            GdiObject o;
            o.kind = GdiObject::Brush;
            // The colour is kept apart from the device brush because it may be a palette index,
            // resolved only when drawing. A hatch number past HS_DIAGCROSS is brought down to it,
            // and styles other than null and hatched fill solid.
            const std::uint32_t style = r.U32(12);
            const std::uint32_t c = Colour(r.U32(16));
            o.brush.colour = c;
            o.brush.brush =
                style == BS_NULL ? DcBrush::Null()
                : style == BS_HATCHED
                    ? DcBrush::Hatched(static_cast<int>(std::min<std::uint32_t>(r.U32(20), HS_DIAGCROSS)), c)
                    : DcBrush::Solid(c);
            if (!Store(r.U32(8), o))
                return false;
            break;
        }
        case EMR_CREATEDIBPATTERNBRUSHPT:
        case EMR_CREATEMONOBRUSH: {
            // Handle, colour use, then the DIB: tiled across what the brush fills. A monochrome
            // brush takes the text and background colours of the moment it fills.
            const PackedDib dib = m_p.RecordDib(r, r.U32(16), r.U32(20), r.U32(24), r.U32(28), r.U32(12));
            if (dib.isNull())
                return false;
            GdiObject o;
            o.kind = GdiObject::Brush;
            // Only a one-bit DIB can take the text and background colours; one of another depth is
            // tiled in its own colours even when the record asks for a monochrome brush.
            if (type == EMR_CREATEMONOBRUSH && dib.BitCount() == 1)
                o.brush.brush = DcBrush::Pattern(std::make_shared<const QImage>(MonoTile(dib)));
            else
                o.brush.tile = m_p.PatternTile(dib);
            if (!Store(r.U32(8), o))
                return false;
            break;
        }
        case EMR_EXTCREATEFONTINDIRECTW: {
            GdiObject o;
            o.kind = GdiObject::Font;
            o.font = ReadLogFontW(r, 12);
            if (!Store(r.U32(8), o))
                return false;
            break;
        }
        case EMR_POLYGON:
        case EMR_POLYLINE:
        case EMR_POLYBEZIER:
        case EMR_POLYBEZIERTO:
        case EMR_POLYLINETO:
        case EMR_POLYGON16:
        case EMR_POLYLINE16:
        case EMR_POLYBEZIER16:
        case EMR_POLYBEZIERTO16:
        case EMR_POLYLINETO16: {
            // In this group the 16-bit types all have higher numbers than the 32-bit ones, so one
            // comparison tells them apart.
            const bool small = type >= EMR_POLYBEZIER16;
            std::vector<QPointF> pts;
            if (!Points(r, r.U32(24), 28, small, pts))
                return false;
            // EMR_POLYGON16, 86, becomes 86 - 85 + 2 = 3, EMR_POLYGON, so one chain of tests
            // serves both point sizes.
            const std::uint32_t base = small ? type - EMR_POLYBEZIER16 + EMR_POLYBEZIER : type;
            if (base == EMR_POLYGON)
                m_p.Poly(pts, true);
            else if (base == EMR_POLYLINE)
                m_p.Poly(pts, false);
            else if (base == EMR_POLYLINETO)
                m_p.Poly(pts, false, true);
            else
                m_p.Bezier(pts, base == EMR_POLYBEZIERTO);
            break;
        }
        case EMR_POLYPOLYLINE:
        case EMR_POLYPOLYGON:
        case EMR_POLYPOLYLINE16:
        case EMR_POLYPOLYGON16: {
            const bool small = type >= EMR_POLYPOLYLINE16;
            const std::uint32_t polys = r.U32(24), total = r.U32(28);
            // Checked before the loop, so a false number of figures cannot make it run far past
            // the record.
            if (r.Overrun() || !r.Has(32, std::size_t{polys} * 4))
                return false;
            std::vector<int> counts;
            // The sum has 64 bits, so large counts cannot wrap round to the expected total.
            // PolyPoly needs the counts to add up to the number of points exactly.
            std::uint64_t sum = 0;
            for (std::uint32_t i = 0; i < polys; ++i) {
                // The sum takes the full count. A count that had to be cut to fit an int does not
                // reach PolyPoly, because Points refuses a total the record cannot hold.
                const std::uint32_t n = r.U32(32 + std::size_t{i} * 4);
                sum += n;
                counts.push_back(static_cast<int>(std::min<std::uint32_t>(n, 0x7FFFFFFF)));
            }
            if (sum != total)
                return false;
            std::vector<QPointF> pts;
            if (!Points(r, total, 32 + std::size_t{polys} * 4, small, pts))
                return false;
            m_p.PolyPoly(pts, counts, type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16);
            break;
        }
        case EMR_RECTANGLE:
            m_p.Rectangle(r.S32(8), r.S32(12), r.S32(16), r.S32(20));
            break;
        case EMR_ELLIPSE:
            m_p.Ellipse(r.S32(8), r.S32(12), r.S32(16), r.S32(20));
            break;
        case EMR_ROUNDRECT:
            m_p.RoundRect(r.S32(8), r.S32(12), r.S32(16), r.S32(20), r.S32(24), r.S32(28));
            break;
        case EMR_ANGLEARC:
            m_p.AngleArc(r.S32(8), r.S32(12), r.U32(16), Finite(r.F32(20)), Finite(r.F32(24)));
            break;
        case EMR_POLYDRAW:
        case EMR_POLYDRAW16: {
            // Points, then one kind byte for each.
            const bool small = type == EMR_POLYDRAW16;
            const std::uint32_t n = r.U32(24);
            std::vector<QPointF> pts;
            if (!Points(r, n, 28, small, pts))
                return false;
            // The kinds follow the points: 10 small points take 40 bytes, so the kinds begin at 28
            // + 40 = 68.
            const std::size_t kindsAt = 28 + std::size_t{n} * (small ? 4 : 8);
            if (!r.Has(kindsAt, n))
                return false;
            const std::vector<std::uint8_t> kinds(r.At(kindsAt), r.At(kindsAt) + n);
            m_p.PolyDraw(pts, kinds);
            break;
        }
        case EMR_ARC:
        case EMR_CHORD:
        case EMR_PIE:
        case EMR_ARCTO:
            // After the box come the two points that give the start and end radials. Arc-to is a
            // plain arc that also joins the current point and moves it.
            m_p.Arc(type == EMR_CHORD ? 1
                    : type == EMR_PIE ? 2
                                      : 0,
                    r.S32(8), r.S32(12), r.S32(16), r.S32(20), QPointF(r.S32(24), r.S32(28)),
                    QPointF(r.S32(32), r.S32(36)), type == EMR_ARCTO);
            break;
        case EMR_BEGINPATH:
            m_p.BeginPath();
            break;
        case EMR_ENDPATH:
            m_p.EndPath();
            break;
        case EMR_ABORTPATH:
            m_p.EndPath();
            // Unlike ending a path, this also drops the figures collected so far.
            m_p.Path() = QPainterPath();
            break;
        case EMR_CLOSEFIGURE:
            m_p.CloseFigure();
            break;
        case EMR_FILLPATH:
            m_p.UsePath(true, false);
            break;
        case EMR_STROKEANDFILLPATH:
            m_p.UsePath(true, true);
            break;
        case EMR_STROKEPATH:
            m_p.UsePath(false, true);
            break;
        case EMR_SELECTCLIPPATH:
            m_p.ClipToPath(static_cast<int>(r.U32(8)));
            break;
        case EMR_STRETCHDIBITS: {
            const PackedDib dib = m_p.RecordDib(r, r.U32(48), r.U32(52), r.U32(56), r.U32(60), r.U32(64));
            if (dib.isNull())
                return false;
            // The destination size stands behind the raster operation, at 72 and 76, apart from
            // its position at 24 and 28. The last argument says that source rows count from the
            // picture's bottom.
            m_p.Blit(r.S32(24), r.S32(28), r.S32(72), r.S32(76), r.S32(32), r.S32(36), r.S32(40), r.S32(44),
                     dib, r.U32(68), true);
            break;
        }
        case EMR_SETDIBITSTODEVICE: {
            const PackedDib dib = m_p.RecordDib(r, r.U32(48), r.U32(52), r.U32(56), r.U32(60), r.U32(64));
            if (dib.isNull())
                return false;
            // This record has one width and height, which serve for the source and the destination
            // alike.
            const int w = r.S32(40), h = r.S32(44);
            m_p.Blit(r.S32(24), r.S32(28), w, h, r.S32(32), r.S32(36), w, h, dib, SRCCOPY, true);
            break;
        }
        case EMR_BITBLT:
        case EMR_STRETCHBLT:
        case EMR_TRANSPARENTBLT: {
            const std::uint32_t cbBmi = r.U32(88);
            PackedDib dib;
            // A header size of 0 means a blit without a source, which Blit paints with the brush
            // or a fixed colour. A header that yields no picture makes the record bad.
            if (cbBmi != 0) {
                dib = m_p.RecordDib(r, r.U32(84), cbBmi, r.U32(92), r.U32(96), r.U32(80));
                if (dib.isNull())
                    return false;
            }
            const int w = r.S32(32), h = r.S32(36);
            const bool stretch = type != EMR_BITBLT;
            // Only the stretching kinds carry a source size, at 100 and 104. A plain blit takes
            // the destination's, since reading there could run past its shorter record.
            const int sw = stretch ? r.S32(100) : w, sh = stretch ? r.S32(104) : h;
            // In a transparent blit the word at 40 is the colour to leave out, not a raster
            // operation.
            if (type == EMR_TRANSPARENTBLT)
                m_p.Blit(r.S32(24), r.S32(28), w, h, r.S32(44), r.S32(48), sw, sh, dib, SRCCOPY, false,
                         m_p.Rgb(Colour(r.U32(40))));
            else
                m_p.Blit(r.S32(24), r.S32(28), w, h, r.S32(44), r.S32(48), sw, sh, dib, r.U32(40), false);
            break;
        }
        case EMR_EXTTEXTOUTA:
        case EMR_EXTTEXTOUTW: {
            // Bounds, graphics mode, scales, then the text: reference point, count, string offset,
            // options, rectangle, offset of the advances.
            const double x = r.S32(36), y = r.S32(40);
            const std::uint32_t n = r.U32(44), off = r.U32(48), options = r.U32(52);
            const std::uint32_t offDx = r.U32(72);
            // n counts two-byte units in the wide form and single bytes in the other.
            const std::size_t bytes = std::size_t{n} * (type == EMR_EXTTEXTOUTW ? 2 : 1);
            if (r.Overrun() || !r.Has(off, bytes))
                return false;
            QString text;
            if (type == EMR_EXTTEXTOUTW)
                for (std::uint32_t i = 0; i < n; ++i)
                    text += QChar(r.U16(off + std::size_t{i} * 2));
            else
                text = ConvertFromCodePage(
                    CodePageOfCharset(m_p.S().font.charset),
                    QByteArrayView(reinterpret_cast<const char*>(r.At(off)), qsizetype(n)));
            std::vector<double> dx;
            // The advances are optional: with no offset, or one whose array does not fit the
            // record, the font's own widths apply.
            if (offDx != 0 && r.Has(offDx, std::size_t{n} * 4))
                for (std::uint32_t i = 0; i < n; ++i)
                    dx.push_back(r.S32(offDx + std::size_t{i} * 4));
            std::optional<QRectF> opaque;
            // Option 2 asks for the opaque box, and option 4, passed on below, for clipping the
            // text to it.
            if (options & 2)
                opaque = QRectF(QPointF(r.S32(56), r.S32(60)), QPointF(r.S32(64), r.S32(68)));
            m_p.Text(x, y, text, opaque, options & 4, dx);
            break;
        }
        default:
            break; // skipped by its size
        }
        // Cases that read fixed offsets without a check of their own rely on this: an overrun
        // noted by the reader makes the record bad.
        return !r.Overrun();
    }

private:
    bool Store(std::uint32_t h, const GdiObject& o)
    {
        // Handle 0 stands for the metafile itself, so no object may take it. Storing into a used
        // slot replaces what was there.
        if (h == 0 || h >= m_p.Objects().size())
            return false;
        m_p.Objects()[h] = o;
        return true;
    }
    // Region data in the reference device's pixels: a 32-byte header (size, type, count, bytes,
    // bounds) then the rectangles.
    std::optional<ClipRegion> RegionData(Reader& r, std::size_t at, std::uint32_t bytes)
    {
        const std::uint32_t count = r.U32(at + 8);
        // The count is held against the bytes behind the 32-byte header: 64 bytes can hold (64 -
        // 32) / 16 = 2 rectangles. The size is tested against 32 first, as the subtraction would
        // otherwise wrap round.
        if (r.Overrun() || !r.Has(at, bytes) || bytes < 32 || count > (bytes - 32) / 16)
            return std::nullopt;
        const QTransform& map = m_p.DeviceMap();
        // Maps the four 32-bit edges at offset p to target pixels and sorts them, in case the map
        // turns an axis over.
        auto device = [&](std::size_t p) {
            const QPointF a = map.map(QPointF(r.S32(p), r.S32(p + 4))),
                          b = map.map(QPointF(r.S32(p + 8), r.S32(p + 12)));
            const int x0 = ClampCoord(std::min(a.x(), b.x())), x1 = ClampCoord(std::max(a.x(), b.x()));
            const int y0 = ClampCoord(std::min(a.y(), b.y())), y1 = ClampCoord(std::max(a.y(), b.y()));
            return QRect(x0, y0, x1 - x0, y1 - y0);
        };
        // A region of more rectangles than a clip may hold is its bounding box.
        if (count > std::uint32_t(kMaxClipRects))
            return QRegion(device(at + 16));
        QRegion region;
        for (std::uint32_t i = 0; i < count; ++i)
            region += device(at + 32 + std::size_t{i} * 16);
        return region;
    }
    static QTransform Xform(Reader& r, std::size_t at)
    {
        // The record holds m11, m12, m21, m22, dx and dy, the order in which QTransform takes its
        // six values.
        return QTransform(Finite(r.F32(at)), Finite(r.F32(at + 4)), Finite(r.F32(at + 8)),
                          Finite(r.F32(at + 12)), Finite(r.F32(at + 16)), Finite(r.F32(at + 20)));
    }
    static bool Points(Reader& r, std::uint32_t count, std::size_t at, bool small, std::vector<QPointF>& out)
    {
        const std::size_t each = small ? 4 : 8;
        // These tests come before the reserve, so a false count cannot ask for more memory than
        // the record's own points would need.
        if (r.Overrun() || count > r.size() / each || !r.Has(at, std::size_t{count} * each))
            return false;
        out.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::size_t p = at + std::size_t{i} * each;
            out.emplace_back(small ? r.S16(p) : r.S32(p), small ? r.S16(p + 2) : r.S32(p + 4));
        }
        return true;
    }

    Player& m_p;
};

// ---- WMF ----------------------------------------------------------------------------------------

enum : std::uint16_t {
    META_EOF = 0x0000,
    META_SAVEDC = 0x001E,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETROP2 = 0x0104,
    META_SETPOLYFILLMODE = 0x0106,
    META_SETSTRETCHBLTMODE = 0x0107,
    META_RESTOREDC = 0x0127,
    META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E,
    META_DELETEOBJECT = 0x01F0,
    META_SETBKCOLOR = 0x0201,
    META_SETTEXTCOLOR = 0x0209,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_SETVIEWPORTORG = 0x020D,
    META_SETVIEWPORTEXT = 0x020E,
    META_OFFSETWINDOWORG = 0x020F,
    META_OFFSETVIEWPORTORG = 0x0211,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_EXCLUDECLIPRECT = 0x0415,
    META_INTERSECTCLIPRECT = 0x0416,
    META_ELLIPSE = 0x0418,
    META_RECTANGLE = 0x041B,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_TEXTOUT = 0x0521,
    META_POLYPOLYGON = 0x0538,
    META_ROUNDRECT = 0x061C,
    META_PATBLT = 0x061D,
    META_ARC = 0x0817,
    META_PIE = 0x081A,
    META_CHORD = 0x0830,
    META_DIBBITBLT = 0x0940,
    META_EXTTEXTOUT = 0x0A32,
    META_DIBSTRETCHBLT = 0x0B41,
    META_SETDIBTODEV = 0x0D33,
    META_STRETCHDIB = 0x0F43,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_CREATEPALETTE = 0x00F7,
    META_CREATEPATTERNBRUSH = 0x01F9,
    META_DIBCREATEPATTERNBRUSH = 0x0142,
    META_CREATEREGION = 0x06FF,
    META_SELECTCLIPREGION = 0x012C,
    META_OFFSETCLIPRGN = 0x0220,
    META_SELECTPALETTE = 0x0234,
    META_REALIZEPALETTE = 0x0035,
    META_SETPALENTRIES = 0x0037,
    META_RESIZEPALETTE = 0x0139,
};

// Turns WMF records into Player calls. The arguments of a call are recorded last to first, so y
// comes before x, and bottom and right before top and left. Create records name no slot: Store
// gives each new object one, and later records refer to it by index.
class WmfPlayer {
public:
    WmfPlayer(Player& p, std::size_t objects) : m_p(p) { m_p.Objects().resize(objects); }

    // r covers the whole record; parameters start at byte 6.
    bool Play(std::uint16_t function, Reader& r)
    {
        State& s = m_p.S();
        // P reads parameter word i as signed, U as unsigned, and C reads a colour from two words,
        // the low one first. Word i stands at byte 6 + 2 * i, behind the four-byte size and the
        // function number.
        auto P = [&](int i) { return static_cast<double>(r.S16(6 + std::size_t(i) * 2)); };
        auto U = [&](int i) { return r.U16(6 + std::size_t(i) * 2); };
        auto C = [&](int i) { return Colour(std::uint32_t(U(i)) | std::uint32_t(U(i + 1)) << 16); };
        switch (function) {
        case META_SETWINDOWORG:
            s.windowOrg = QPointF(P(1), P(0));
            break;
        case META_SETWINDOWEXT:
            s.windowExt = QSizeF(P(1), P(0));
            break;
        case META_SETVIEWPORTORG:
            s.viewportOrg = QPointF(P(1), P(0));
            break;
        case META_SETVIEWPORTEXT:
            s.viewportExt = QSizeF(P(1), P(0));
            break;
        case META_OFFSETWINDOWORG:
            s.windowOrg += QPointF(P(1), P(0));
            break;
        case META_OFFSETVIEWPORTORG:
            s.viewportOrg += QPointF(P(1), P(0));
            break;
        case META_SETMAPMODE:
            m_p.SetMapMode(U(0));
            break;
        case META_SETBKMODE:
            s.bkMode = U(0) == TRANSPARENT ? TRANSPARENT : OPAQUE;
            m_p.Sync();
            break;
        case META_SETPOLYFILLMODE:
            s.fillMode = U(0) == WINDING ? WINDING : ALTERNATE;
            m_p.Sync();
            break;
        case META_SETROP2:
            if (U(0) >= R2_BLACK && U(0) <= R2_WHITE)
                s.rop2 = U(0);
            m_p.Sync();
            break;
        case META_SETSTRETCHBLTMODE:
            if (U(0) >= BLACKONWHITE && U(0) <= HALFTONE)
                s.stretchMode = U(0);
            m_p.Sync();
            break;
        case META_SETTEXTALIGN:
            s.textAlign = U(0);
            break;
        case META_SETTEXTCOLOR:
            s.textColour = C(0);
            m_p.Sync();
            break;
        case META_SETBKCOLOR:
            s.bkColour = C(0);
            m_p.Sync();
            break;
        case META_SAVEDC:
            m_p.Save();
            break;
        case META_RESTOREDC:
            // The level is signed, -1 being the last save, while U gives the word unsigned; hence
            // the cast.
            m_p.Restore(static_cast<std::int16_t>(U(0)));
            break;
        case META_INTERSECTCLIPRECT:
            m_p.IntersectClip(P(3), P(2), P(1), P(0));
            break;
        case META_EXCLUDECLIPRECT:
            m_p.ExcludeClip(P(3), P(2), P(1), P(0));
            break;
        case META_OFFSETCLIPRGN:
            m_p.OffsetClip(P(1), P(0));
            break;
        case META_SELECTCLIPREGION: {
            const std::uint16_t i = U(0);
            if (i >= m_p.Objects().size())
                return false;
            SelectRegion(m_p.Objects()[i]);
            break;
        }
        case META_SELECTPALETTE: {
            const std::uint16_t i = U(0);
            if (i >= m_p.Objects().size())
                return false;
            m_p.SelectPalette(m_p.Objects()[i]);
            break;
        }
        case META_SETPALENTRIES: {
            // Into the selected palette: start, count, entries.
            Palette entries;
            const std::uint16_t start = U(0);
            if (!PaletteEntries(r, 10, U(1), entries))
                return false;
            Palette& p = *s.palette;
            // Entries past the palette's end are dropped. The table slot that shares this palette
            // sees the change as well.
            if (s.palette != DefaultPalette())
                for (std::size_t i = 0; i < entries.size() && start + i < p.size(); ++i)
                    p[start + i] = entries[i];
            m_p.Sync();
            break;
        }
        case META_RESIZEPALETTE:
            if (s.palette != DefaultPalette() && U(0) >= 1 && U(0) <= 1024)
                s.palette->resize(U(0), 0);
            break;
        case META_MOVETO:
            m_p.MoveTo(P(1), P(0));
            break;
        case META_LINETO:
            m_p.LineTo(P(1), P(0));
            break;
        case META_RECTANGLE:
            m_p.Rectangle(P(3), P(2), P(1), P(0));
            break;
        case META_ELLIPSE:
            m_p.Ellipse(P(3), P(2), P(1), P(0));
            break;
        case META_ROUNDRECT:
            m_p.RoundRect(P(5), P(4), P(3), P(2), P(1), P(0));
            break;
        case META_ARC:
        case META_CHORD:
        case META_PIE:
            m_p.Arc(function == META_CHORD ? 1
                    : function == META_PIE ? 2
                                           : 0,
                    P(7), P(6), P(5), P(4), QPointF(P(3), P(2)), QPointF(P(1), P(0)));
            break;
        case META_POLYGON:
        case META_POLYLINE: {
            std::vector<QPointF> pts;
            if (!Points(r, 8, U(0), pts))
                return false;
            m_p.Poly(pts, function == META_POLYGON);
            break;
        }
        case META_POLYPOLYGON: {
            const std::uint16_t polys = U(0);
            if (!r.Has(8, std::size_t{polys} * 2))
                return false;
            std::vector<int> counts;
            std::size_t total = 0;
            for (int i = 0; i < polys; ++i) {
                counts.push_back(U(1 + i));
                // The total is summed from the counts, so they match the number of points that
                // PolyPoly is given.
                total += counts.back();
            }
            std::vector<QPointF> pts;
            if (!Points(r, 8 + std::size_t{polys} * 2, total, pts))
                return false;
            m_p.PolyPoly(pts, counts, true);
            break;
        }
        case META_SELECTOBJECT: {
            const std::uint16_t i = U(0);
            if (i >= m_p.Objects().size())
                return false;
            // Selecting a region sets the clip to it.
            if (m_p.Objects()[i].kind == GdiObject::Region)
                SelectRegion(m_p.Objects()[i]);
            else
                m_p.Select(m_p.Objects()[i]);
            break;
        }
        case META_DELETEOBJECT: {
            const std::uint16_t i = U(0);
            if (i >= m_p.Objects().size())
                return false;
            // This frees the slot for the next object created. The indices used later in the file
            // depend on it happening at just this record.
            m_p.Objects()[i] = GdiObject();
            break;
        }
        case META_CREATEPENINDIRECT: {
            GdiObject o;
            o.kind = GdiObject::Pen;
            // The style is word 0, the width an x and a y in words 1 and 2 of which only x counts,
            // and the colour words 3 and 4.
            o.pen.style = U(0);
            o.pen.width = P(1);
            o.pen.colour = C(3);
            return Store(o) && !r.Overrun();
        }
        case META_CREATEBRUSHINDIRECT: {
            GdiObject o;
            o.kind = GdiObject::Brush;
            const int style = U(0);
            o.brush.colour = C(1);
            o.brush.brush = style == BS_NULL      ? DcBrush::Null()
                            : style == BS_HATCHED ? DcBrush::Hatched(std::min<int>(U(3), HS_DIAGCROSS), C(1))
                                                  : DcBrush::Solid(C(1));
            return Store(o) && !r.Overrun();
        }
        case META_CREATEFONTINDIRECT: {
            GdiObject o;
            o.kind = GdiObject::Font;
            o.font.height = P(0);
            o.font.escapement = static_cast<int>(P(2));
            o.font.weight = static_cast<int>(P(4));
            // From here on the fields are single bytes, so they are read by offset: behind five
            // words they begin at 6 + 5 * 2 = 16.
            o.font.italic = r.U8(16) != 0;
            o.font.underline = r.U8(17) != 0;
            o.font.strikeout = r.U8(18) != 0;
            o.font.charset = r.U8(19);
            QByteArray face;
            for (std::size_t i = 24; i < 24 + 32 && r.Has(i, 1) && r.U8(i) != 0; ++i)
                face.append(static_cast<char>(r.U8(i)));
            // The name is decoded with the font's own charset, which therefore has to be read
            // before it.
            o.font.face = ConvertFromCodePage(CodePageOfCharset(o.font.charset), face);
            return Store(o) && !r.Overrun();
        }
        case META_CREATEPALETTE: {
            // Version, count, then red, green, blue and flags per entry.
            GdiObject o;
            o.kind = GdiObject::Palette;
            o.palette = std::make_shared<Palette>();
            if (!PaletteEntries(r, 10, U(1), *o.palette))
                return false;
            return Store(o);
        }
        case META_DIBCREATEPATTERNBRUSH: {
            // Style, colour use, then a DIB tiled across what the brush fills.
            const PackedDib dib = Dib(r, 10, U(1));
            if (dib.isNull())
                return false;
            GdiObject o;
            o.kind = GdiObject::Brush;
            o.brush.tile = m_p.PatternTile(dib);
            return Store(o);
        }
        case META_CREATEPATTERNBRUSH: {
            // An old device bitmap: its description (type, width, height, bytes per row, planes,
            // bits per pixel, a pointer), 18 reserved bytes, then the rows. Monochrome ones take
            // the text and background colours; other depths depend on a device and fill nothing.
            GdiObject o;
            o.kind = GdiObject::Brush;
            // A bitmap of another depth is still stored, as a null brush: a create record that
            // took no slot would shift the indices of objects created after it.
            o.brush.brush = DcBrush::Null();
            const int w = U(1), h = U(2), rowBytes = U(3);
            if (r.U8(14) == 1 && r.U8(15) == 1 && w > 0 && h > 0 && w <= kMaxPatternSide &&
                h <= kMaxPatternSide) {
                constexpr std::size_t kRows = 38;
                const std::size_t need = std::size_t(rowBytes) * std::size_t(h);
                // A recorded row has to hold all its pixels, and the rows have to lie inside the
                // record, before any is copied.
                if (rowBytes < (w + 7) / 8 || !r.Has(kRows, need))
                    return false;
                // The DC takes rows padded to 16 bits.
                const std::size_t padded = std::size_t((w + 15) / 16 * 2);
                // 10 pixels take (10 + 15) / 16 * 2 = 2 bytes a row and 17 take 4. The zeros fill
                // the padding where a recorded row is shorter than that.
                std::vector<BYTE> rows(padded * std::size_t(h), 0);
                for (int y = 0; y < h; ++y)
                    std::memcpy(rows.data() + padded * std::size_t(y),
                                r.At(kRows + std::size_t(rowBytes) * std::size_t(y)),
                                std::min<std::size_t>(padded, std::size_t(rowBytes)));
                o.brush.brush = DcBrush::Pattern(
                    std::make_shared<const QImage>(CreateMonoBitmap(w, h, rows.data(), rows.size())));
            }
            return Store(o) && !r.Overrun();
        }
        case META_CREATEREGION: {
            GdiObject o;
            o.kind = GdiObject::Region;
            if (!Region(r, o.region))
                return false;
            return Store(o);
        }
        case META_TEXTOUT: {
            const std::uint16_t n = U(0);
            // The string is padded to an even length: 5 characters take 6 bytes, so y is read at 8
            // + 6 = 14 and x at 16.
            const std::size_t padded = (std::size_t{n} + 1) & ~std::size_t{1};
            if (!r.Has(8, padded + 4))
                return false;
            const QString text = Ansi(r, 8, n);
            m_p.Text(r.S16(8 + padded + 2), r.S16(8 + padded), text, std::nullopt, false, {});
            break;
        }
        case META_EXTTEXTOUT: {
            const double y = P(0), x = P(1);
            const std::uint16_t n = U(2), options = U(3);
            std::size_t at = 14;
            std::optional<QRectF> rect;
            // The rectangle is recorded only with the opaque or the clip option, and it moves the
            // start of the string from 14 to 22.
            if (options & 6) {
                rect = QRectF(QPointF(r.S16(at), r.S16(at + 2)), QPointF(r.S16(at + 4), r.S16(at + 6)));
                at += 8;
            }
            if (!r.Has(at, n))
                return false;
            const QString text = Ansi(r, at, n);
            at += (std::size_t{n} + 1) & ~std::size_t{1};
            std::vector<double> dx;
            // Advances follow the padded string if the record has room for them; without them the
            // font's own widths apply.
            if (r.Has(at, std::size_t{n} * 2))
                for (std::size_t i = 0; i < n; ++i)
                    dx.push_back(r.S16(at + i * 2));
            m_p.Text(x, y, text, (options & 2) ? rect : std::nullopt, options & 4, dx);
            break;
        }
        case META_PATBLT: {
            const DWORD rop = std::uint32_t(U(0)) | std::uint32_t(U(1)) << 16;
            m_p.Blit(P(5), P(4), P(3), P(2), 0, 0, 0, 0, PackedDib(), rop, false);
            break;
        }
        case META_STRETCHDIB: {
            const DWORD rop = std::uint32_t(U(0)) | std::uint32_t(U(1)) << 16;
            // The DIB begins behind 11 parameter words, at 6 + 22 = 28.
            const PackedDib dib = Dib(r, 6 + 11 * 2, U(2));
            if (dib.isNull())
                return false;
            m_p.Blit(P(10), P(9), P(8), P(7), static_cast<int>(P(6)), static_cast<int>(P(5)),
                     static_cast<int>(P(4)), static_cast<int>(P(3)), dib, rop, true);
            break;
        }
        case META_DIBSTRETCHBLT:
        case META_DIBBITBLT: {
            const bool stretch = function == META_DIBSTRETCHBLT;
            const int params = stretch ? 10 : 8;
            const DWORD rop = std::uint32_t(U(0)) | std::uint32_t(U(1)) << 16;
            // Without a bitmap the record holds one reserved word more and blits the brush.
            const std::size_t words = (r.size() - 6) / 2;
            // In the stretching form that means 11 words instead of 10. The extra word stands
            // before the destination size, so Q reads the destination one word further on. A
            // record with a bitmap is longer by at least a DIB header and cannot be taken for this
            // one.
            const int skip = words == std::size_t(params) + 1 ? 1 : 0;
            auto Q = [&](int i) { return P(i + skip); };
            // In both forms the destination is in the last four words, from the end backwards x,
            // y, width and height, so it is indexed from params.
            const double dx = Q(params - 1), dy = Q(params - 2), dw = Q(params - 3), dh = Q(params - 4);
            const int sx = static_cast<int>(Q(stretch ? 5 : 3)), sy = static_cast<int>(Q(stretch ? 4 : 2));
            const int sw = stretch ? static_cast<int>(Q(3)) : static_cast<int>(dw);
            const int sh = stretch ? static_cast<int>(Q(2)) : static_cast<int>(dh);
            if (skip) {
                m_p.Blit(dx, dy, dw, dh, 0, 0, 0, 0, PackedDib(), rop, false);
                break;
            }
            const PackedDib dib = Dib(r, 6 + std::size_t(params) * 2);
            if (dib.isNull())
                return false;
            m_p.Blit(dx, dy, dw, dh, sx, sy, sw, sh, dib, rop, false);
            break;
        }
        case META_SETDIBTODEV: {
            const PackedDib dib = Dib(r, 6 + 9 * 2, U(0));
            if (dib.isNull())
                return false;
            const double w = P(6), h = P(5);
            m_p.Blit(P(8), P(7), w, h, static_cast<int>(P(4)), static_cast<int>(P(3)), static_cast<int>(w),
                     static_cast<int>(h), dib, SRCCOPY, true);
            break;
        }
        default:
            break;
        }
        return !r.Overrun();
    }

private:
    // New objects take the lowest free slot of the table.
    bool Store(const GdiObject& o)
    {
        // With slots 0 to 2 in use and 1 deleted, the next object goes to 1, the index by which
        // the file then refers to it. A full table makes the record bad.
        for (GdiObject& slot : m_p.Objects())
            if (slot.kind == GdiObject::None) {
                slot = o;
                return true;
            }
        return false;
    }
    QString Ansi(Reader& r, std::size_t at, std::size_t n)
    {
        return ConvertFromCodePage(CodePageOfCharset(m_p.S().font.charset),
                                   QByteArrayView(reinterpret_cast<const char*>(r.At(at)), qsizetype(n)));
    }
    // The DIB that fills the rest of a record.
    PackedDib Dib(Reader& r, std::size_t at, std::uint16_t usage = 0)
    {
        if (!r.Has(at, kDibHeaderSize))
            return {};
        const std::uint32_t own = r.U32(at), compression = r.U32(at + 16);
        const std::size_t rest = r.size() - at;
        // FromBytes takes a packed DIB as it stands. A table of palette indices or an embedded
        // picture needs RecordDib, which wants header and bits apart, so the place where they part
        // is worked out here.
        if (usage == DIB_PAL_COLORS || compression == BI_JPEG || compression == BI_PNG) {
            // GetDibPaletteSize counts four bytes an entry and an index table has two, hence the
            // half. Below, own is held against rest first, so that rest - own cannot wrap round.
            const std::size_t table = usage == DIB_PAL_COLORS ? GetDibPaletteSize(r.At(at)) / 2 : 0;
            if (own < kDibHeaderSize || own > rest || table > rest - own)
                return {};
            const std::size_t header = own + table;
            return m_p.RecordDib(r, std::uint32_t(at), std::uint32_t(header), std::uint32_t(at + header),
                                 std::uint32_t(rest - header), usage);
        }
        return PackedDib::FromBytes(r.At(at), rest);
    }
    // A standard metafile's region is selected as it was recorded: in pixels of the device it
    // plays on, whatever the window and viewport (unlike the clip rectangle records).
    void SelectRegion(const GdiObject& o)
    {
        if (o.kind != GdiObject::Region)
            return;
        QRegion region;
        for (const QRect& rect : o.region)
            region += rect;
        m_p.SetClip(region);
    }
    // A region object: chain link, type, count, size, scan count, widest scan, bounds, then the
    // scans: a count of x values, top, bottom, the left and right pairs, the count again.
    static bool Region(Reader& r, std::vector<QRect>& out)
    {
        const int scans = r.U16(16);
        std::size_t at = 28;
        for (int i = 0; i < scans && !r.Overrun(); ++i) {
            // n counts x values, two for each span: a scan with two spans has n = 4 and takes 6 +
            // 8 + 2 = 16 bytes.
            const std::size_t n = r.U16(at);
            const int top = r.S16(at + 2), bottom = r.S16(at + 4);
            if (!r.Has(at + 6, n * 2 + 2))
                return false;
            for (std::size_t k = 0; k + 1 < n; k += 2) {
                if (out.size() >= std::size_t(kMaxClipRects)) {
                    // A region finer than a clip may hold is clipped to its bounds.
                    out = {QRect(QPoint(r.S16(20), r.S16(22)), QPoint(r.S16(24) - 1, r.S16(26) - 1))};
                    return !r.Overrun();
                }
                // The right and bottom edges are recorded one past the last pixel, and QRect's
                // corners are the pixels inside, hence the - 1.
                out.emplace_back(QPoint(r.S16(at + 6 + k * 2), top),
                                 QPoint(r.S16(at + 8 + k * 2) - 1, bottom - 1));
            }
            at += 6 + n * 2 + 2;
        }
        return !r.Overrun();
    }
    static bool Points(Reader& r, std::size_t at, std::size_t count, std::vector<QPointF>& out)
    {
        if (count > r.size() / 4 || !r.Has(at, count * 4))
            return false;
        for (std::size_t i = 0; i < count; ++i)
            out.emplace_back(r.S16(at + i * 4), r.S16(at + i * 4 + 2));
        return true;
    }

    Player& m_p;
};

} // namespace

// Plays until an end record, a bad record or a stop. The frame from the header is fitted to target
// with a scale of its own for each axis. Truncated means that the data ran out before an end
// record.
PlayResult PlayEmf(CDeviceContext& dc, std::span<const std::uint8_t> emf, const QRect& target,
                   const PlayWork& work)
{
    constexpr std::size_t kHeader = 88;
    if (emf.size() < kHeader)
        return PlayResult::Truncated;
    const qx::ByteReader e(emf);
    if (e.U32(0) != EMR_HEADER)
        return PlayResult::BadRecord;
    // Frame (0.01 mm) in reference pixels, mapped onto the target.
    const double devPxX = e.S32(72), devPxY = e.S32(76);
    const double devMmX = e.S32(80), devMmY = e.S32(84);
    // Resolution of the reference device: 1024 pixels over 320 mm give 3.2 pixels a millimetre.
    // Without usable sizes 96 dots per inch are taken.
    const double pxPerMmX = devPxX > 0 && devMmX > 0 ? devPxX / devMmX : 96 / 25.4;
    const double pxPerMmY = devPxY > 0 && devMmY > 0 ? devPxY / devMmY : 96 / 25.4;
    const double fl = e.S32(24) / 100.0 * pxPerMmX, ft = e.S32(28) / 100.0 * pxPerMmY;
    const double fr = e.S32(32) / 100.0 * pxPerMmX, fb = e.S32(36) / 100.0 * pxPerMmY;
    // An empty or reversed frame is refused here, since the scales below divide by its size.
    if (!(fr > fl) || !(fb > ft))
        return PlayResult::BadRecord;
    // At 3.2 pixels a millimetre a frame from 0 to 10000, which is 100 mm, spans 320 reference
    // pixels, and a target 640 wide gives sx = 2.
    const double sx = target.width() / (fr - fl), sy = target.height() / (fb - ft);
    const QTransform toTarget(sx, 0, 0, sy, target.left() - fl * sx, target.top() - ft * sy);
    const std::size_t handles = e.U16(56);

    Player player(dc, toTarget, QSizeF(pxPerMmX, pxPerMmY));
    player.SetWork(&work);
    EmfPlayer records(player, std::max<std::size_t>(handles, 1));
    std::size_t at = 0;
    while (at + 8 <= emf.size()) {
        const std::uint32_t type = e.U32(at), size = e.U32(at + 4);
        // Compared with the bytes left before the record is cut out, so subspan stays inside the
        // data.
        if (size > emf.size() - at)
            return PlayResult::Truncated;
        // A record holds at least its own type and size and is a multiple of four bytes long. A
        // size of 0 would keep the loop on the same record.
        if (size < 8 || size % 4 != 0)
            return PlayResult::BadRecord;
        // The last steps are told here, and the callback may still answer them with a stop.
        if (type == EMR_EOF)
            return player.Flush() ? PlayResult::Complete : PlayResult::Stopped;
        Reader r(emf.subspan(at, size));
        // A record costs one step and one more for every 64 bytes, so a long run of records that
        // draw nothing can be stopped too.
        player.Spend(1 + size / 64);
        // The header at offset 0 was evaluated above, so it is only counted.
        if (at > 0 && !records.Play(type, r))
            return player.Stopped() ? PlayResult::Stopped : PlayResult::BadRecord;
        if (player.Stopped())
            return PlayResult::Stopped;
        at += size;
    }
    return player.Flush() ? PlayResult::Truncated : PlayResult::Stopped;
}

// wmf has to begin with the standard 18-byte header. That header has no frame, so the caller gives
// the window and viewport to start with, and records in the file may replace them. The device map
// is the identity, which makes viewport units device pixels.
PlayResult PlayWmf(CDeviceContext& dc, std::span<const std::uint8_t> wmf, QPoint windowOrg, QSize windowExt,
                   QPoint viewportOrg, QSize viewportExt, const PlayWork& work)
{
    constexpr std::size_t kHeader = 18;
    if (wmf.size() < kHeader)
        return PlayResult::Truncated;
    const qx::ByteReader w(wmf);
    // Sizes in this format count 16-bit words, so the first record starts at twice this number.
    const std::size_t headerWords = w.U16(2);
    const std::size_t objects = w.U16(10);
    std::size_t at = headerWords * 2;
    if (at < kHeader || at > wmf.size())
        return PlayResult::BadRecord;

    Player player(dc, QTransform(), QSizeF(96 / 25.4, 96 / 25.4));
    player.SetWork(&work);
    State& s = player.S();
    // These go straight into the state without Sync, which does not deal with the mapping. The
    // anisotropic mode is the one in which the extents scale each axis on its own.
    s.mapMode = MM_ANISOTROPIC;
    s.windowOrg = windowOrg;
    s.windowExt = windowExt;
    s.viewportOrg = viewportOrg;
    s.viewportExt = viewportExt;
    WmfPlayer records(player, objects);
    while (at + 6 <= wmf.size()) {
        // Widened to 64 bits before it is doubled: a large word count could otherwise wrap round
        // to a small size and pass the check below.
        const std::uint64_t size = std::uint64_t{w.U32(at)} * 2;
        const std::uint16_t function = w.U16(at + 4);
        // The end record is recognised before its size is looked at, so a wrong size there does
        // not matter.
        if (function == META_EOF)
            return player.Flush() ? PlayResult::Complete : PlayResult::Stopped;
        if (size > wmf.size() - at)
            return player.Flush() ? PlayResult::Truncated : PlayResult::Stopped;
        // Fewer than 6 bytes cannot hold the size and the function number, and a size of 0 would
        // keep the loop in place.
        if (size < 6)
            return PlayResult::BadRecord;
        Reader r(wmf.subspan(at, static_cast<std::size_t>(size)));
        player.Spend(static_cast<std::int64_t>(1 + size / 64));
        if (!records.Play(function, r))
            return player.Stopped() ? PlayResult::Stopped : PlayResult::BadRecord;
        if (player.Stopped())
            return PlayResult::Stopped;
        at += static_cast<std::size_t>(size);
    }
    // The records were played as far as they go, but no end record closed them.
    return player.Flush() ? PlayResult::Truncated : PlayResult::Stopped;
}

} // namespace qx::readers
