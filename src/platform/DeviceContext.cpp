#include "platform/DeviceContext.h"
#include "platform/SpanFill.h"

#include "platform/DcStretch.h"
#include "platform/PackedDib.h"

#include <QPainterPath>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace qx {

namespace {

// The whole-pixel shift of a transform that only moves, which direct pixel writes can add
// themselves; false for any other transform.
bool WholePixelShift(const QTransform& t, QPoint* shift = nullptr)
{
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()) ||
        std::abs(t.dx()) > 1e9 || std::abs(t.dy()) > 1e9)
        return false;
    if (shift)
        *shift = QPoint(static_cast<int>(t.dx()), static_cast<int>(t.dy()));
    return true;
}

QColor ToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// A picture stretched over a large area is made and drawn a band of rows at a time: the copy
// between holds at most about this many pixels, whatever the size of the page it covers.
constexpr std::int64_t kStretchBandPixels = std::int64_t{1} << 22;
// The stretch keeps a few tables of tens of bytes per destination column, so a band is also at
// most this wide: tables this small are reused from one band to the next instead of being fetched
// fresh (and zeroed) from the system for each, which on a page one row high is all the work.
constexpr int kStretchBandColumns = 1 << 13;

// The visible part of a stretch cut into bands of rows, top to bottom. A row wider than the
// column bound is cut into pieces left to right: a picture declared many thousand inches wide
// and a fraction of an inch tall must not make one band of millions of columns.
template <class DrawBand> void ForEachBand(const QRect& visible, DrawBand&& draw)
{
    const int cols = std::min(visible.width(), kStretchBandColumns);
    const int rows = static_cast<int>(
        std::clamp<std::int64_t>(kStretchBandPixels / std::max(cols, 1), 1, visible.height()));
    for (int top = visible.top(); top <= visible.bottom(); top += rows)
        for (int left = visible.left(); left <= visible.right(); left += cols)
            if (!draw(QRect(left, top, std::min(cols, visible.right() + 1 - left),
                            std::min(rows, visible.bottom() + 1 - top))))
                return;
}

// The eight-by-eight cells of the hatch brushes; a set bit is drawn in the brush colour.
constexpr BYTE kHatchRows[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}, // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08}, // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, // forward diagonal, top left to bottom right
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, // backward diagonal
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08}, // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, // diagonal cross
};

QPainter::CompositionMode Rop2Mode(int rop2)
{
    switch (rop2) {
    case R2_NOTMERGEPEN:
        return QPainter::RasterOp_NotSourceAndNotDestination;
    case R2_MASKNOTPEN:
        return QPainter::RasterOp_NotSourceAndDestination;
    case R2_NOTCOPYPEN:
        return QPainter::RasterOp_NotSource;
    case R2_MASKPENNOT:
        return QPainter::RasterOp_SourceAndNotDestination;
    case R2_NOT:
        return QPainter::RasterOp_NotDestination;
    case R2_XORPEN:
        return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTMASKPEN:
        return QPainter::RasterOp_NotSourceOrNotDestination;
    case R2_MASKPEN:
        return QPainter::RasterOp_SourceAndDestination;
    case R2_NOTXORPEN:
        return QPainter::RasterOp_NotSourceXorDestination;
    case R2_MERGENOTPEN:
        return QPainter::RasterOp_NotSourceOrDestination;
    case R2_MERGEPENNOT:
        return QPainter::RasterOp_SourceOrNotDestination;
    case R2_MERGEPEN:
        return QPainter::RasterOp_SourceOrDestination;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

QPainter::CompositionMode Rop3Mode(DWORD rop)
{
    switch (rop) {
    case SRCAND:
        return QPainter::RasterOp_SourceAndDestination;
    case SRCPAINT:
        return QPainter::RasterOp_SourceOrDestination;
    case SRCINVERT:
        return QPainter::RasterOp_SourceXorDestination;
    case NOTSRCCOPY:
        return QPainter::RasterOp_NotSource;
    case MERGEPAINT:
        return QPainter::RasterOp_NotSourceOrDestination;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

} // namespace

DcPen DcPen::Create(int style, int width, COLORREF color)
{
    DcPen pen;
    pen.style = style & PS_STYLE_MASK;
    pen.width = std::max(width, 0);
    pen.color = color & 0xFFFFFF;
    if (pen.width > 1) {
        // Wide pens of the simple kind are geometric with round ends, and draw every style solid.
        pen.geometric = true;
        if (pen.style != PS_NULL)
            pen.style = PS_SOLID;
    }
    return pen;
}

DcPen DcPen::CreateExt(int styleWord, int width, COLORREF color)
{
    DcPen pen;
    pen.style = styleWord & PS_STYLE_MASK;
    pen.width = std::max(width, 0);
    pen.color = color & 0xFFFFFF;
    pen.geometric = (styleWord & PS_TYPE_MASK) == PS_GEOMETRIC;
    if (pen.geometric) {
        pen.endCap = styleWord & PS_ENDCAP_MASK;
        pen.join = styleWord & PS_JOIN_MASK;
    } else {
        pen.width = std::min(pen.width, 1);
    }
    return pen;
}

DcBrush DcBrush::Solid(COLORREF color)
{
    DcBrush b;
    b.color = color & 0xFFFFFF;
    return b;
}

DcBrush DcBrush::Null()
{
    DcBrush b;
    b.style = BS_NULL;
    return b;
}

DcBrush DcBrush::Hatched(int hatch, COLORREF color)
{
    DcBrush b;
    b.style = BS_HATCHED;
    b.hatch = std::clamp(hatch, 0, 5);
    b.color = color & 0xFFFFFF;
    return b;
}

DcBrush DcBrush::Pattern(std::shared_ptr<const QImage> monoBitmap)
{
    DcBrush b;
    if (!monoBitmap || monoBitmap->isNull()) {
        b.style = BS_NULL;
        return b;
    }
    b.style = BS_PATTERN;
    b.pattern = std::move(monoBitmap);
    return b;
}

QImage CreateMonoBitmap(int width, int height, const BYTE* rows, std::size_t length)
{
    if (width <= 0 || height <= 0)
        return {};
    QImage image(width, height, QImage::Format_Mono);
    if (image.isNull())
        return {};
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    const std::size_t stride = ((static_cast<std::size_t>(width) + 15) / 16) * 2;
    const std::size_t bytes = (static_cast<std::size_t>(width) + 7) / 8;
    for (int y = 0; y < height; ++y) {
        BYTE* line = image.scanLine(y);
        std::memset(line, 0, static_cast<std::size_t>(image.bytesPerLine()));
        const std::size_t start = static_cast<std::size_t>(y) * stride;
        if (rows && start < length)
            std::memcpy(line, rows + start, std::min(bytes, length - start));
    }
    return image;
}

CDeviceContext::CDeviceContext(QImage& image) : m_device(&image), m_image(&image)
{
    Init();
}

CDeviceContext::CDeviceContext(QPaintDevice& device) : m_device(&device)
{
    Init();
}

void CDeviceContext::Init()
{
    m_painter.begin(m_device);
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_dpiX = m_device->logicalDpiX();
    m_dpiY = m_device->logicalDpiY();
    if (m_image && m_image->dotsPerMeterX() > 0) {
        m_dpiX = static_cast<int>(m_image->dotsPerMeterX() * 0.0254 + 0.5);
        m_dpiY = static_cast<int>(m_image->dotsPerMeterY() * 0.0254 + 0.5);
    }
    m_pen = DcPen{};
    m_brush = DcBrush::Solid(0xFFFFFF);
    if (m_image && m_painter.isActive() &&
        (m_image->format() == QImage::Format_RGB32 ||
         m_image->format() == QImage::Format_ARGB32_Premultiplied)) {
        // Taken after the painter began: the painter and these writes share one buffer.
        m_bits = reinterpret_cast<std::uint32_t*>(m_image->bits());
        m_stride = m_image->bytesPerLine() / 4;
    }
    if (m_image)
        m_imageArea = m_writeArea = m_image->rect();
}

CDeviceContext::~CDeviceContext()
{
    if (m_painter.isActive()) {
        FlushStrokes();
        m_painter.end();
    }
}

int CDeviceContext::BitsPerPixel() const
{
    if (m_image)
        return m_image->depth();
    return std::max(m_device->depth(), 24);
}

void CDeviceContext::SetLogPixels(int dpiX, int dpiY)
{
    m_dpiX = std::max(dpiX, 1);
    m_dpiY = std::max(dpiY, 1);
}

void CDeviceContext::SetAntialiasing(bool on)
{
    FlushStrokes();
    m_painter.setRenderHint(QPainter::Antialiasing, on);
}

DcPen CDeviceContext::SelectPen(const DcPen& pen)
{
    DcPen old = m_pen;
    if (!(pen == m_pen)) {
        FlushStrokes();
        m_pen = pen;
        m_penDirty = true;
    }
    return old;
}

DcBrush CDeviceContext::SelectBrush(const DcBrush& brush)
{
    DcBrush old = m_brush;
    m_brush = brush;
    m_brushDirty = true;
    return old;
}

int CDeviceContext::SetROP2(int rop2)
{
    const int old = m_rop2;
    if (rop2 >= R2_BLACK && rop2 <= R2_WHITE && rop2 != m_rop2) {
        FlushStrokes();
        m_rop2 = rop2;
        m_ropDirty = m_penDirty = m_brushDirty = true;
    }
    return old;
}

int CDeviceContext::SetPolyFillMode(int mode)
{
    const int old = m_fillMode;
    if (mode == ALTERNATE || mode == WINDING)
        m_fillMode = mode;
    return old;
}

COLORREF CDeviceContext::SetBkColor(COLORREF color)
{
    const COLORREF old = m_bkColor;
    m_bkColor = color & 0xFFFFFF;
    m_brushDirty = true;
    return old;
}

int CDeviceContext::SetBkMode(int mode)
{
    const int old = m_bkMode;
    if (mode == TRANSPARENT || mode == OPAQUE)
        m_bkMode = mode;
    m_brushDirty = true;
    return old;
}

COLORREF CDeviceContext::SetTextColor(COLORREF color)
{
    const COLORREF old = m_textColor;
    m_textColor = color & 0xFFFFFF;
    m_brushDirty = true;
    return old;
}

POINT CDeviceContext::SetBrushOrg(int x, int y)
{
    const POINT old = m_brushOrg;
    m_brushOrg = {x, y};
    m_painter.setBrushOrigin(x, y);
    return old;
}

int CDeviceContext::SetStretchBltMode(int mode)
{
    const int old = m_stretchMode;
    if (mode >= BLACKONWHITE && mode <= HALFTONE)
        m_stretchMode = mode;
    return old;
}

void CDeviceContext::SetClipRect(const RECT* rect)
{
    FlushStrokes();
    if (!rect) {
        m_clipped = false;
        m_writeArea = m_imageArea;
        m_painter.setClipping(false);
        return;
    }
    m_clipped = true;
    m_clip = QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1));
    m_painter.setClipRect(m_clip);
    // The painter keeps the clip where the transform of this moment puts it on the device.
    QPoint shift;
    m_clipShifted = WholePixelShift(m_painter.transform(), &shift);
    m_clipDevice = m_clip.translated(shift);
    m_writeArea = m_imageArea & m_clipDevice;
}

void CDeviceContext::ApplyRop()
{
    // Whatever is drawn next lies over the strokes gathered before it.
    FlushStrokes();
    if (!m_ropDirty)
        return;
    m_ropDirty = false;
    m_painter.setCompositionMode(m_image ? Rop2Mode(m_rop2)
                                 : m_blendsMask && m_rop2 == R2_MASKPEN
                                     ? QPainter::CompositionMode_Darken
                                     : QPainter::CompositionMode_SourceOver);
}

void CDeviceContext::SetBlendsMask(bool on)
{
    m_blendsMask = !m_image && on;
    m_ropDirty = true;
}

void CDeviceContext::ApplyPen()
{
    ApplyRop();
    if (!m_penDirty)
        return;
    m_penDirty = false;
    if (m_pen.style == PS_NULL) {
        m_painter.setPen(Qt::NoPen);
        return;
    }
    COLORREF color = m_pen.color;
    if (m_rop2 == R2_BLACK)
        color = 0;
    else if (m_rop2 == R2_WHITE)
        color = 0xFFFFFF;
    QPen pen(ToQColor(color));
    if (m_pen.geometric && m_pen.width > 1) {
        pen.setWidth(m_pen.width);
        pen.setCapStyle(m_pen.endCap == PS_ENDCAP_FLAT     ? Qt::FlatCap
                        : m_pen.endCap == PS_ENDCAP_SQUARE ? Qt::SquareCap
                                                           : Qt::RoundCap);
        pen.setJoinStyle(m_pen.join == PS_JOIN_BEVEL   ? Qt::BevelJoin
                         : m_pen.join == PS_JOIN_MITER ? Qt::MiterJoin
                                                       : Qt::RoundJoin);
    } else {
        // One-pixel lines leave out their last pixel, as lines drawn point to point must, so
        // that a closed ring or an XOR polyline touches each vertex once.
        pen.setWidth(0);
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
    }
    switch (m_pen.style) {
    case PS_DASH:
        pen.setDashPattern({18, 6});
        break;
    case PS_DOT:
        pen.setDashPattern({3, 3});
        break;
    case PS_DASHDOT:
        pen.setDashPattern({9, 6, 3, 6});
        break;
    case PS_DASHDOTDOT:
        pen.setDashPattern({9, 3, 3, 3, 3, 3});
        break;
    default:
        pen.setStyle(Qt::SolidLine);
        break;
    }
    if (m_pen.geometric && m_pen.width > 1 && m_pen.style >= PS_DASH && m_pen.style <= PS_DASHDOTDOT) {
        // Geometric dashes scale with the width.
        static const Qt::PenStyle styles[] = {Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
        pen.setStyle(styles[m_pen.style - PS_DASH]);
    }
    m_painter.setPen(pen);
}

void CDeviceContext::ApplyBrush()
{
    ApplyRop();
    if (!m_brushDirty)
        return;
    m_brushDirty = false;
    const COLORREF forced = m_rop2 == R2_BLACK ? 0 : 0xFFFFFF;
    const bool force = m_rop2 == R2_BLACK || m_rop2 == R2_WHITE;
    switch (m_brush.style) {
    case BS_SOLID:
        m_painter.setBrush(ToQColor(force ? forced : m_brush.color));
        break;
    case BS_HATCHED: {
        QImage cell(8, 8, QImage::Format_ARGB32_Premultiplied);
        const QRgb ink = ToQColor(force ? forced : m_brush.color).rgb();
        const QRgb back = m_bkMode == OPAQUE ? ToQColor(m_bkColor).rgb() : 0u;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                cell.setPixel(x, y, (kHatchRows[m_brush.hatch][y] >> (7 - x)) & 1 ? ink : back);
        m_painter.setBrush(QBrush(cell));
        break;
    }
    case BS_PATTERN: {
        QImage texture = m_brush.pattern->convertToFormat(QImage::Format_Mono);
        texture.setColorTable(
            {ToQColor(force ? forced : m_textColor).rgb(), ToQColor(force ? forced : m_bkColor).rgb()});
        m_painter.setBrush(QBrush(texture.convertToFormat(QImage::Format_RGB32)));
        break;
    }
    default:
        m_painter.setBrush(Qt::NoBrush);
        break;
    }
}

bool CDeviceContext::GathersStrokes() const
{
    return !m_image && Drawing() && m_pen.style == PS_SOLID &&
           (!(m_pen.geometric && m_pen.width > 1) ||
            (m_pen.endCap == PS_ENDCAP_ROUND && m_pen.join == PS_JOIN_ROUND));
}

void CDeviceContext::GatherStroke(const POINT* points, int count)
{
    // A path stays short enough for any printer's interpreter to take whole.
    constexpr int kStrokePathPoints = 1024;
    if (m_strokePoints > 0 && m_strokePoints + count > kStrokePathPoints)
        FlushStrokes();
    const QPoint first(points[0].x, points[0].y);
    // A stroke that goes on from where the last one ended continues its outline.
    if (m_strokePoints == 0 || first != m_strokeEnd)
        m_strokes.moveTo(first);
    for (int i = 1; i < count; ++i)
        m_strokes.lineTo(points[i].x, points[i].y);
    m_strokeEnd = QPoint(points[count - 1].x, points[count - 1].y);
    m_strokePoints += count;
}

void CDeviceContext::FlushStrokes()
{
    if (m_strokePoints == 0)
        return;
    QPainterPath path;
    path.swap(m_strokes);
    m_strokePoints = 0;
    ApplyPen();
    m_painter.setBrush(Qt::NoBrush);
    m_brushDirty = true;
    m_painter.drawPath(path);
}

std::vector<QPoint>& CDeviceContext::Buffer(const POINT* points, int count)
{
    m_points.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        m_points[static_cast<std::size_t>(i)] = QPoint(points[i].x, points[i].y);
    return m_points;
}

bool CDeviceContext::FastLines(QPoint* shift) const
{
    return m_bits && m_pen.style == PS_SOLID && m_pen.width <= 1 && m_rop2 != R2_NOP &&
           !m_painter.testRenderHint(QPainter::Antialiasing) && PixelWritesShift(shift);
}

bool CDeviceContext::PixelWritesShift(QPoint* shift) const
{
    return WholePixelShift(m_painter.transform(), shift) && (!m_clipped || m_clipShifted);
}

CPixelLines CDeviceContext::MakePixelLines(const QPoint& shift) const
{
    CPixelLines lines;
    lines.m_bits = m_bits;
    lines.m_stride = m_stride;
    lines.m_area = PixelWriteArea();
    lines.m_color = qRgb(GetRValue(m_pen.color), GetGValue(m_pen.color), GetBValue(m_pen.color));
    lines.m_rop2 = m_rop2;
    lines.m_shiftX = shift.x();
    lines.m_shiftY = shift.y();
    return lines;
}

bool CDeviceContext::TakePixelLines(CPixelLines& lines) const
{
    QPoint shift;
    if (!Drawing() || !FastLines(&shift))
        return false;
    lines = MakePixelLines(shift);
    return true;
}

void CDeviceContext::FastPolyline(const POINT* points, int count, const QPoint& shift)
{
    const CPixelLines lines = MakePixelLines(shift);
    for (int i = 1; i < count; ++i)
        lines.Segment(points[i - 1], points[i]);
}

namespace {

// Wide segments are walked in whole numbers up to these sizes (the products of the walk stay far
// within 64 bits); longer segments and wider pens, which no page of drawings holds, are worked
// out in floating point.
constexpr long long kMostWalkedLength = 1LL << 20;
constexpr int kMostWalkedWidth = 4096;

long long IntegerSquareRoot(unsigned __int128 v)
{
    auto t = static_cast<long long>(std::sqrt(static_cast<double>(v)));
    while (t > 0 && static_cast<unsigned __int128>(t) * static_cast<unsigned __int128>(t) > v)
        --t;
    while (static_cast<unsigned __int128>(t + 1) * static_cast<unsigned __int128>(t + 1) <= v)
        ++t;
    return t;
}

// floor(n / d) for d > 0, carried along as n grows by a fixed step: the quotient and the remainder
// are stepped, so a row costs two additions instead of a division.
class SteppedQuotient {
public:
    SteppedQuotient() = default;
    SteppedQuotient(long long n, long long d, long long step) : m_d(d)
    {
        Divide(n, m_quot, m_rem);
        Divide(step, m_stepQuot, m_stepRem);
    }
    long long Value() const { return m_quot; }
    // n >= 0 steps at once: one division instead of n steps.
    void Skip(long long n)
    {
        m_rem += n * m_stepRem;
        m_quot += n * m_stepQuot + m_rem / m_d;
        m_rem %= m_d;
    }
    void Step()
    {
        // Without a branch: whether the remainder wraps follows the slope's fraction, which no
        // predictor guesses, and a row costs little more than its missed guesses otherwise.
        m_rem += m_stepRem;
        const long long wrap = -static_cast<long long>(m_rem >= m_d);
        m_rem -= m_d & wrap;
        m_quot += m_stepQuot - wrap;
    }

private:
    void Divide(long long n, long long& quot, long long& rem) const
    {
        quot = n / m_d;
        rem = n % m_d;
        if (rem < 0) {
            rem += m_d;
            --quot;
        }
    }
    long long m_d = 1;
    long long m_quot = 0, m_rem = 0, m_stepQuot = 0, m_stepRem = 0;
};

// The columns X of a row with lo + s q <= a X <= hi + s q, a != 0, where q grows by 2 from one
// row to the next (starting at q0).
class RowBound {
public:
    RowBound(long long a, long long lo, long long hi, long long s, long long q0)
    {
        if (a < 0) {
            a = -a;
            std::swap(lo, hi);
            lo = -lo;
            hi = -hi;
            s = -s;
        }
        // X >= ceil((lo + s q) / a) = -floor((-lo - s q) / a), X <= floor((hi + s q) / a).
        m_first = SteppedQuotient(-lo - s * q0, a, -2 * s);
        m_last = SteppedQuotient(hi + s * q0, a, 2 * s);
    }
    // No bound at all: every column of every row.
    static RowBound None() { return RowBound(1, -kNoColumn, kNoColumn, 0, 0); }
    long long First() const { return -m_first.Value(); }
    long long Last() const { return m_last.Value(); }
    void Step()
    {
        m_first.Step();
        m_last.Step();
    }
    void Skip(long long n)
    {
        m_first.Skip(n);
        m_last.Skip(n);
    }

    // Beyond every column a page or a walked segment has, and far from overflowing when moved.
    static constexpr long long kNoColumn = 1LL << 40;

private:
    SteppedQuotient m_first, m_last;
};

// Fills n > 0 pixels from row with one colour in blocks of four, the last block overlapping the
// one before it rather than being finished pixel by pixel: the spans of a wide pen are short
// and of every length, so a loop with a tail guesses its way through most of them.
inline void FillSpan(std::uint32_t* row, long long n, std::uint32_t color)
{
    if (n < 4) {
        row[0] = color;
        row[n >> 1] = color;
        row[n - 1] = color;
        return;
    }
    const std::uint32_t block[4] = {color, color, color, color};
    for (long long i = 0; i < n - 4; i += 4)
        std::memcpy(row + i, block, sizeof block);
    std::memcpy(row + n - 4, block, sizeof block);
}

} // namespace

bool CDeviceContext::IsPlainImage() const
{
    return m_bits && m_image->depth() == 32 && !m_clipped && m_brushOrg.x == 0 && m_brushOrg.y == 0 &&
           m_stretchMode == BLACKONWHITE && m_bkMode == OPAQUE &&
           !m_painter.testRenderHint(QPainter::Antialiasing) && m_painter.transform().isIdentity();
}

bool CDeviceContext::WideLines() const
{
    return m_bits && m_pen.style == PS_SOLID && m_pen.geometric && m_pen.width > 1 &&
           m_pen.endCap == PS_ENDCAP_ROUND && m_pen.join == PS_JOIN_ROUND &&
           (m_rop2 == R2_COPYPEN || m_rop2 == R2_BLACK || m_rop2 == R2_WHITE) &&
           !m_painter.testRenderHint(QPainter::Antialiasing) && PixelWritesShift(nullptr);
}

CDeviceContext::WideStroke CDeviceContext::WideStrokeSetUp()
{
    WideStroke stroke;
    stroke.area = PixelWriteArea();
    PixelWritesShift(&stroke.shift);
    const COLORREF c = m_rop2 == R2_BLACK ? 0 : m_rop2 == R2_WHITE ? 0xFFFFFFu : m_pen.color;
    stroke.color = 0xFF000000u | ToQColor(c).rgb();
    stroke.width = m_pen.width;
    if (m_pen.width <= kMostWalkedWidth) {
        if (m_wideDiscWidth != m_pen.width) {
            // Twice the scale, centres at odd offsets 2k + 1 from the end point's row and column:
            // the disc takes the odd offsets p with p^2 <= w^2 - (2k + 1)^2.
            const long long w = m_pen.width;
            // One entry more, past the disc, for the rows it does not reach.
            m_wideDisc.assign(std::size_t((w + 1) / 2 + 1), WideStroke::kNoDisc);
            for (long long k = 0; 2 * k + 1 <= w; ++k) {
                const long long s = IntegerSquareRoot(w * w - (2 * k + 1) * (2 * k + 1));
                if (s >= 1)
                    m_wideDisc[std::size_t(k)] = int((s - 1) / 2);
            }
            m_wideDiscWidth = m_pen.width;
        }
        stroke.disc = m_wideDisc.data();
    }
    return stroke;
}

void CDeviceContext::WideLine(const WideStroke& stroke, int x0, int y0, int x1, int y1, bool startCap)
{
    // A segment of no length adds nothing to a stroke (a dot gets its length from the caller).
    if (x0 == x1 && y0 == y1)
        return;
    const QRect& area = stroke.area;
    if (area.isEmpty())
        return;
    const long long dx = static_cast<long long>(x1) - x0, dy = static_cast<long long>(y1) - y0;
    if (!stroke.disc || std::llabs(dx) > kMostWalkedLength || std::llabs(dy) > kMostWalkedLength) {
        WideLineFar(stroke, x0, y0, x1, y1, startCap);
        return;
    }
    // Whole numbers at twice the scale: a pixel's centre lies at the odd offsets p = 2X + 1,
    // q = 2Y + 1 from the start point (X, Y its column and row less the start's). It is inside
    // when it lies in a disc of diameter w about an end, or in the band beside the segment:
    // |dy p - dx q| <= T, T = floor(w |d|) (the left side is whole), and 0 <= dx p + dy q <= 2 |d|^2.
    // Exact, so the outline's own pixel centres are in, as the painter's stroker has them.
    const long long ax = static_cast<long long>(x0) + stroke.shift.x();
    const long long ay = static_cast<long long>(y0) + stroke.shift.y();
    const long long w = stroke.width;
    // Rows the discs reach: centres within w / 2 of an end's row.
    const long long upper = std::min(ay, ay + dy), lower = std::max(ay, ay + dy);
    const long long top = std::max<long long>(area.top(), upper - (w + 1) / 2);
    const long long bottom = std::min<long long>(area.bottom(), lower + (w - 1) / 2);
    if (top > bottom)
        return;
    const long long len2 = dx * dx + dy * dy;
    const long long t = IntegerSquareRoot(static_cast<unsigned __int128>(w * w) * std::uint64_t(len2));
    const long long q0 = 2 * (top - ay) + 1;
    // Each side of the band bounds X by a linear function of q, stepped from row to row. Across
    // a level segment there is no bound within these rows (they are the discs' rows, which the
    // band's width spans); along an upright one the band's rows are those between the ends.
    RowBound cross = dy != 0 ? RowBound(2 * dy, -t - dy, t - dy, dx, q0) : RowBound::None();
    RowBound along = dx != 0 ? RowBound(2 * dx, -dx, 2 * len2 - dx, -dy, q0) : RowBound::None();
    const long long bandTop = dx != 0 ? top : std::min(ay, ay + dy);
    const long long bandBottom = dx != 0 ? bottom : std::max(ay, ay + dy) - 1;
    // A disc's half widths by |q| / 2, the table ending in an entry for the rows it misses.
    const int* const disc = stroke.disc;
    const long long discLast = (w + 1) / 2;
    const auto absolute = [](long long v) { return v < 0 ? -v : v; };
    std::uint32_t* row = m_bits + top * m_stride;
    const qsizetype stride = m_stride;
    const std::uint32_t color = stroke.color;
    const long long left = area.left() - ax, right = area.right() - ax;
    // Rows whose pixel centres lie more than w / 2 from both ends' rows, and between them: no
    // pixel there is in a disc or beyond the perpendicular through an end (either would be within
    // w / 2 of that end), so the band's sides alone bound them. Most rows of a long segment are
    // such rows, and they take about half the instructions of the others.
    const long long middleTop = std::max(top, upper + (w + 1) / 2);
    const long long middleBottom = std::min(bottom, lower - (w + 1) / 2 - 1);
    const long long endsBottom = middleTop <= middleBottom ? middleTop - 1 : bottom;
    long long q = q0;
    long long y = top;
    // Every row near an end without a branch but the one on whether it has pixels: which rows
    // reach a disc or the band, and where, changes too often for a predictor. Where there are
    // rows between the ends, the rows above them are too far from the lower end for its disc and
    // those below from the upper end's; the rows of a short segment may reach both discs.
    const auto nearEnds = [&](auto startRows, auto endRows, long long last) {
        for (; y <= last; ++y, q += 2, row += stride) {
            long long lo = std::max(cross.First(), along.First());
            long long hi = std::min(cross.Last(), along.Last());
            cross.Step();
            along.Step();
            const bool band = lo <= hi && y >= bandTop && y <= bandBottom;
            lo = band ? lo : RowBound::kNoColumn;
            hi = band ? hi : -RowBound::kNoColumn;
            if constexpr (startRows) {
                const long long m0 = disc[std::min(absolute(q) >> 1, discLast)];
                lo = std::min(lo, -m0 - 1);
                hi = std::max(hi, m0);
            }
            if constexpr (endRows) {
                const long long m1 = disc[std::min(absolute(q - 2 * dy) >> 1, discLast)];
                lo = std::min(lo, dx - m1 - 1);
                hi = std::max(hi, dx + m1);
            }
            lo = std::max(lo, left);
            hi = std::min(hi, right);
            if (lo <= hi)
                FillSpan(row + ax + lo, hi - lo + 1, color);
        }
    };
    using Yes = std::true_type;
    using No = std::false_type;
    // The start's rows of a segment going on from a joint have no disc of their own to look up.
    const auto withStart = [&](auto endRows, long long last) {
        if (startCap)
            nearEnds(Yes(), endRows, last);
        else
            nearEnds(No(), endRows, last);
    };
    if (endsBottom == bottom) {
        withStart(Yes(), bottom);
        return;
    }
    if (dy > 0)
        withStart(No(), endsBottom);
    else
        nearEnds(No(), Yes(), endsBottom);
    // A segment whose pixels all lie within w of its ends' columns, and those within the area,
    // needs no clipping: the fewer values the loop keeps, the more of them stay in registers.
    const auto middle = [&](auto clipped) {
        std::uint32_t* at = row + ax;
        for (; y <= middleBottom; ++y, at += stride) {
            long long lo = cross.First();
            long long hi = cross.Last();
            cross.Step();
            if constexpr (clipped) {
                lo = std::max(lo, left);
                hi = std::min(hi, right);
            }
            if (lo <= hi)
                FillSpan(at + lo, hi - lo + 1, color);
        }
        row = at - ax;
    };
    if (std::min(dx, 0LL) - w >= left && std::max(dx, 0LL) + w <= right)
        middle(No());
    else
        middle(Yes());
    const long long skipped = middleBottom - middleTop + 1;
    along.Skip(skipped);
    q += 2 * skipped;
    if (dy > 0)
        nearEnds(No(), Yes(), bottom);
    else
        withStart(No(), bottom);
}

void CDeviceContext::WideLineFar(const WideStroke& stroke, int x0, int y0, int x1, int y1, bool startCap)
{
    const QRect& area = stroke.area;
    const double r = stroke.width / 2.0;
    const double ax = double(x0) + stroke.shift.x(), ay = double(y0) + stroke.shift.y();
    const double dx = double(x1) - x0, dy = double(y1) - y0;
    const double len2 = dx * dx + dy * dy;
    const double len = std::sqrt(len2);
    const int top = int(std::max<double>(area.top(), std::floor(std::min(ay, ay + dy) - r - 0.5)));
    const int bottom = int(std::min<double>(area.bottom(), std::ceil(std::max(ay, ay + dy) + r - 0.5)));
    for (int y = top; y <= bottom; ++y) {
        // Pixel centres lie at +0.5; the capsule's cross-section at this height is one interval.
        const double py = y + 0.5 - ay;
        double lo = INFINITY, hi = -INFINITY;
        const auto disc = [&](double cx, double cy) {
            const double h = r * r - (py - cy) * (py - cy);
            if (h >= 0) {
                const double s = std::sqrt(h);
                lo = std::min(lo, cx - s);
                hi = std::max(hi, cx + s);
            }
        };
        if (startCap)
            disc(0, 0);
        disc(dx, dy);
        // The band beside the segment: |cross| <= r len and 0 <= dot <= len2, both linear in x.
        double a = -INFINITY, b = INFINITY;
        const auto within = [&](double k, double m, double from, double to) {
            if (k == 0) {
                if (m < from || m > to)
                    a = INFINITY, b = -INFINITY;
                return;
            }
            double u = (from - m) / k, v = (to - m) / k;
            if (u > v)
                std::swap(u, v);
            a = std::max(a, u);
            b = std::min(b, v);
        };
        within(dy, -py * dx, -r * len, r * len);
        within(dx, py * dy, 0, len2);
        if (a <= b) {
            lo = std::min(lo, a);
            hi = std::max(hi, b);
        }
        if (lo > hi)
            continue;
        const double left = std::max<double>(area.left(), std::ceil(ax + lo - 0.5));
        const double right = std::min<double>(area.right(), std::floor(ax + hi - 0.5));
        if (left > right)
            continue;
        std::fill(m_bits + y * m_stride + qsizetype(left), m_bits + y * m_stride + qsizetype(right) + 1,
                  stroke.color);
    }
}

void CDeviceContext::MoveTo(int x, int y)
{
    m_current = {x, y};
}

void CDeviceContext::LineTo(int x, int y)
{
    QPoint shift;
    if (FastLines(&shift)) {
        const POINT segment[2] = {m_current, {x, y}};
        FastPolyline(segment, 2, shift);
    } else if (GathersStrokes()) {
        const POINT segment[2] = {m_current, {x, y}};
        GatherStroke(segment, 2);
    } else if (Drawing()) {
        ApplyPen();
        m_painter.drawLine(m_current.x, m_current.y, x, y);
    }
    m_current = {x, y};
}

void CDeviceContext::Polyline(const POINT* points, int count)
{
    if (!points || count < 2 || !Drawing())
        return;
    QPoint shift;
    if (FastLines(&shift)) {
        FastPolyline(points, count, shift);
        return;
    }
    if (WideLines()) {
        // Each joint's round is the end cap of the segment before it: drawn once, not again as the
        // start of the next (the pen is opaque, so the pixels are the same).
        const WideStroke stroke = WideStrokeSetUp();
        bool capped = false;
        for (int i = 1; i < count; ++i) {
            if (points[i - 1].x == points[i].x && points[i - 1].y == points[i].y)
                continue;
            WideLine(stroke, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, !capped);
            capped = true;
        }
        return;
    }
    if (GathersStrokes()) {
        GatherStroke(points, count);
        return;
    }
    ApplyPen();
    const auto& buf = Buffer(points, count);
    m_painter.drawPolyline(buf.data(), count);
}

void CDeviceContext::PolyPolyline(const POINT* points, const int* counts, int polylineCount)
{
    if (!points || !counts)
        return;
    for (int i = 0; i < polylineCount; ++i) {
        Polyline(points, counts[i]);
        points += std::max(counts[i], 0);
    }
}

void CDeviceContext::FillPath(const QPainterPath& path)
{
    if (!Drawing())
        return;
    ApplyPen();
    ApplyBrush();
    m_painter.drawPath(path);
}

bool CDeviceContext::SpanFillOutlines(const POINT* points, const int* counts, int outlines, int total)
{
    // Below this many edges the painter's fill is as fast; it keeps them.
    constexpr int kManyEdges = 64;
    const QImage::Format format = m_image ? m_image->format() : QImage::Format_Invalid;
    if (total <= kManyEdges || !m_bits || m_clipped || m_brush.style != BS_SOLID ||
        (m_rop2 != R2_COPYPEN && m_rop2 != R2_BLACK && m_rop2 != R2_WHITE) ||
        (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
         format != QImage::Format_ARGB32_Premultiplied) ||
        m_painter.testRenderHint(QPainter::Antialiasing) || !m_painter.transform().isIdentity() ||
        !qx::SpanFillTakes(points, total))
        return false;
    const COLORREF c = m_rop2 == R2_BLACK ? 0 : m_rop2 == R2_WHITE ? 0xFFFFFFu : m_brush.color;
    const std::uint32_t color = 0xFF000000u | ToQColor(c).rgb();
    std::uint32_t* bits = m_bits;
    const qsizetype stride = m_stride;
    qx::FillSpans(
        points, counts, outlines, m_fillMode == WINDING, QRect(0, 0, m_image->width(), m_image->height()),
        [=](int y, int x0, int x1) { std::fill(bits + y * stride + x0, bits + y * stride + x1, color); });
    // The outline is the painter's, drawn over the fill as it would draw it.
    ApplyPen();
    ApplyRop();
    m_painter.setBrush(Qt::NoBrush);
    m_brushDirty = true;
    return true;
}

void CDeviceContext::Polygon(const POINT* points, int count)
{
    if (!points || count < 2 || !Drawing())
        return;
    const Qt::FillRule rule = m_fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
    if (SpanFillOutlines(points, &count, 1, count)) {
        if (m_pen.style != PS_NULL) {
            const auto& buf = Buffer(points, count);
            m_painter.drawPolygon(buf.data(), count, rule);
        }
        return;
    }
    ApplyPen();
    ApplyBrush();
    const auto& buf = Buffer(points, count);
    m_painter.drawPolygon(buf.data(), count, rule);
}

void CDeviceContext::PolyPolygon(const POINT* points, const int* counts, int polygonCount)
{
    if (!points || !counts || polygonCount <= 0 || !Drawing())
        return;
    long long total = 0;
    for (int i = 0; i < polygonCount; ++i)
        total += std::max(counts[i], 0);
    const bool filled = total <= INT_MAX && SpanFillOutlines(points, counts, polygonCount, int(total));
    if (filled && m_pen.style == PS_NULL)
        return;
    QPainterPath path;
    path.setFillRule(m_fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    const POINT* p = points;
    for (int i = 0; i < polygonCount; ++i) {
        const int n = std::max(counts[i], 0);
        if (n >= 2) {
            path.moveTo(p[0].x, p[0].y);
            for (int k = 1; k < n; ++k)
                path.lineTo(p[k].x, p[k].y);
            path.closeSubpath();
        }
        p += n;
    }
    if (filled)
        m_painter.drawPath(path);
    else
        FillPath(path);
}

void CDeviceContext::Rectangle(int left, int top, int right, int bottom)
{
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    if (right - left < 1 || bottom - top < 1)
        return;
    const POINT ring[5] = {
        {left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}, {left, top}};
    Polygon(ring, 5);
}

void CDeviceContext::Ellipse(int left, int top, int right, int bottom)
{
    if (!Drawing())
        return;
    ApplyPen();
    ApplyBrush();
    m_painter.drawEllipse(QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                                QPoint(std::max(left, right) - 1, std::max(top, bottom) - 1)));
}

void CDeviceContext::FillRect(const RECT& rect, const DcBrush& brush)
{
    const DcBrush old = SelectBrush(brush);
    const DcPen oldPen = SelectPen(DcPen::Create(PS_NULL, 0, 0));
    const QRect r(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
    if (!r.isEmpty() && Drawing()) {
        ApplyPen();
        ApplyBrush();
        m_painter.drawRect(r);
    }
    SelectPen(oldPen);
    SelectBrush(old);
}

QRect CDeviceContext::VisibleRect(const QRect& dest) const
{
    QRect visible = dest & QRect(0, 0, m_device->width(), m_device->height());
    if (m_clipped)
        visible &= m_clip;
    return visible;
}

void CDeviceContext::DrawImageBlended(const QRect& target, const QImage& image, const QRect& source,
                                      double opacity)
{
    if (image.isNull() || target.isEmpty())
        return;
    FlushStrokes();
    m_painter.save();
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter.setOpacity(opacity);
    m_painter.drawImage(target, image, source);
    m_painter.restore();
}

void CDeviceContext::DrawImage(int x, int y, const QImage& image, DWORD rop)
{
    if (image.isNull())
        return;
    FlushStrokes();
    m_painter.setCompositionMode(m_image ? Rop3Mode(rop) : QPainter::CompositionMode_SourceOver);
    m_painter.drawImage(x, y, image);
    m_ropDirty = true;
}

int CDeviceContext::StretchDIBits(int x, int y, int width, int height, int sx, int sy, int sw, int sh,
                                  const PackedDib& dib, DWORD rop, const std::vector<QRgb>* palette)
{
    if (dib.isNull() || width == 0 || height == 0 || sw == 0 || sh == 0)
        return 0;
    DibStretch st;
    st.mirrorX = (width < 0) != (sw < 0);
    st.mirrorY = (height < 0) != (sh < 0);
    if (width < 0) {
        x += width + 1;
        width = -width;
    }
    if (height < 0) {
        y += height + 1;
        height = -height;
    }
    if (sw < 0) {
        sx += sw + 1;
        sw = -sw;
    }
    if (sh < 0) {
        sy += sh + 1;
        sh = -sh;
    }
    st.sx = sx;
    st.sw = sw;
    st.sh = sh;
    // DIB coordinates count rows from the bottom of the picture.
    st.sy = dib.RowCount() - (sy + sh);
    st.dest = QRect(x, y, width, height);
    // What shrinking keeps: HALFTONE the average of each cell (thin lines stay visible as grey),
    // BLACKONWHITE its darkest pixel (dark lines stay as dark as they are), the others the
    // nearest pixel.
    st.areaAverage = m_stretchMode == HALFTONE;
    st.keepDark = m_stretchMode == BLACKONWHITE;
    st.palette = palette;
    const QRect visible = VisibleRect(st.dest);
    if (visible.isEmpty())
        return 0;
    bool drawn = false;
    ForEachBand(visible, [&](const QRect& band) {
        const QImage patch = StretchDibRegion(dib, st, band);
        if (patch.isNull())
            return false;
        DrawImage(band.left(), band.top(), patch, rop);
        drawn = true;
        return true;
    });
    return drawn ? std::min(sh, dib.RowCount()) : 0;
}

int CDeviceContext::StretchDIBitsTransparent(int x, int y, int width, int height, const PackedDib& dib,
                                             DWORD rop, const std::vector<QRgb>* palette,
                                             COLORREF transparent)
{
    if (dib.isNull() || width == 0 || height == 0)
        return 0;
    // A negative extent mirrors; the covered cells are the same either way.
    const QRect dest = QRect(QPoint(width < 0 ? x + width + 1 : x, height < 0 ? y + height + 1 : y),
                             QSize(std::abs(width), std::abs(height)));
    const QRect visible = VisibleRect(dest);
    if (visible.isEmpty())
        return 0;
    const QRgb key =
        0xFF000000u | qRgb(GetRValue(transparent), GetGValue(transparent), GetBValue(transparent));
    int rows = 0;
    ForEachBand(visible, [&](const QRect& band) {
        QImage patch;
        if (rop != SRCCOPY && m_image)
            patch = m_image->copy(band).convertToFormat(QImage::Format_RGB32);
        else {
            patch = QImage(band.size(), QImage::Format_RGB32);
            if (!patch.isNull())
                patch.fill(Qt::white);
        }
        if (patch.isNull())
            return false;
        {
            // The intermediate is an image of its own, so raster operations always work on it.
            CDeviceContext memory(patch);
            memory.SetStretchBltMode(m_stretchMode);
            rows = std::max(rows, memory.StretchDIBits(x - band.left(), y - band.top(), width, height, 0, 0,
                                                       dib.Width(), dib.RowCount(), dib, rop, palette));
        }
        QImage masked = patch.convertToFormat(QImage::Format_ARGB32);
        for (int row = 0; row < masked.height(); ++row) {
            auto* line = reinterpret_cast<QRgb*>(masked.scanLine(row));
            for (int col = 0; col < masked.width(); ++col)
                if ((line[col] | 0xFF000000u) == key)
                    line[col] = 0;
        }
        DrawImage(band.left(), band.top(), masked, SRCCOPY);
        return true;
    });
    return rows;
}

} // namespace qx
