// Painting the markup of a page over the drawing, and replaying it into an output device so that
// converted files carry it. Both walk the elements in drawing order and change pens, colours and
// raster operations only when they differ from the previous element's.
#include "markup/Annotate.h"
#include "markup/MarkupDefaults.h"
#include "platform/DeviceContext.h"
#include "util/ColorHelpers.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

using namespace qx::markup;

namespace {

constexpr std::uint32_t kOpaqueAlpha = 255;
// Transparent elements drawn anti-aliased let the drawing show through.
constexpr std::uint32_t kTransparentAlpha = 200;
// The numbers equal R2_MASKPEN and R2_COPYPEN; Export hands them to the exporter's SetRop2.
constexpr int kRopMask = 9;
constexpr int kRopCopy = 13;
constexpr int kSolidLineType = 9;

// Line style of the element to the output device's line type.
int LineTypeOf(int style)
{
    // Style 0 and any style not listed come out as the solid type. Export sets that same type
    // before its first element, so a leading run of style 0 elements needs no call.
    switch (style) {
    case 1:
        return 2;
    case 2:
        return 1;
    case 3:
        return 4;
    case 4:
        return 7;
    default:
        return kSolidLineType;
    }
}

COLORREF GreyOf(COLORREF c)
{
    // Weighted brightness, cut to a whole number and copied into all three bytes: pure red gives
    // 0.299 * 255 = 76.2, so 76 or 0x4C, and the result is 0x4C4C4C.
    const int g = static_cast<int>(0.299 * GetRValue(c) + 0.587 * GetGValue(c) + 0.114 * GetBValue(c));
    return static_cast<COLORREF>(g) * 0x010101u;
}

std::uint32_t Argb(COLORREF c, std::uint32_t alpha)
{
    // A COLORREF keeps red in its lowest byte, while this layout wants it in bits 16 to 23, so the
    // bytes are moved one by one. Red, 0x0000FF, with alpha 200 becomes 0xC8FF0000.
    return alpha << 24 | static_cast<std::uint32_t>(GetRValue(c)) << 16 |
           static_cast<std::uint32_t>(GetGValue(c)) << 8 | static_cast<std::uint32_t>(GetBValue(c));
}

bool IsEraser(int type)
{
    // Export asks this to override colour, transparency and width. An eraser kind left out here
    // would be exported in the colour stored with the element.
    return type == kEraser || type == kRectangleEraser || type == kPolygonEraser;
}

// The width the element is stroked with, in plotter units: a filled shape draws its outline only
// when solid-filled, hatched shapes draw hatch lines only; texts are outlines of their own.
int StrokeWidth(const CAnnotateElement& e, int fillStyle, int lineWidth, bool drawing)
{
    // Fill style 0 is unfilled and falls through to the plain line width.
    if (e.IsFillable() && fillStyle != 0)
        return fillStyle == 1 ? lineWidth : 0;
    const int type = e.GetType();
    // The drawing flag matters for notes and sounds alone; Export has skipped both kinds before it
    // asks for a width.
    if (type == kText || (drawing && (type == kNote || type == kSound)))
        return 0;
    return lineWidth;
}

qx::DcPen ElementPen(int style, int width, COLORREF color)
{
    // Width 0, as hatched shapes and texts report it, is raised to 1, so the geometric pen has a
    // real width.
    return qx::DcPen::CreateExt(qx::PS_GEOMETRIC | style, std::max(width, 1), color);
}

} // namespace

bool CAnnotate::IsShown(const CAnnotateElement& e, int page) const
{
    // The layer index is tested before it is used as a subscript; an element with an index outside
    // the layer list is hidden instead of reading past the array.
    return e.m_nPage == page && LayerIndexValid(e.m_nLayer) &&
           m_layers[static_cast<std::size_t>(e.m_nLayer)].enabled;
}

bool CAnnotate::HasTransparentElements(int page) const
{
    // Only the transparency is asked for, with null for the other attributes. Empty slots and
    // elements on other pages or disabled layers leave the flag FALSE, so a hidden transparent
    // element does not count.
    return std::any_of(m_elements.begin(), m_elements.end(), [&](const auto& e) {
        BOOL transparent = FALSE;
        if (e && IsShown(*e, page))
            e->GetAttributes(nullptr, nullptr, nullptr, nullptr, nullptr, &transparent, nullptr, nullptr);
        return transparent != FALSE;
    });
}

// Each element goes through the same steps: filter by page, layer and part, bring pen and brush up
// to date, set the raster operation or the alpha colours, then draw. With c.graphics null the
// colours go into the device context; otherwise they are passed as ARGB values through c. Pen,
// brush and raster operation are put back at the end.
void CAnnotate::DrawElements(MARKUPDRAWCONTEXT& c, int page, BOOL monochrome, BOOL grey, Part part)
{
    qx::CDeviceContext& dc = *c.dc;
    // Monochrome drawing never replaces this colour, so every element is then drawn in colour 0 as
    // adjusted to the background.
    const COLORREF start = qx::util::AdjustColorToBackground(c.background, 0);
    dc.SetBkMode(qx::TRANSPARENT);
    const qx::DcPen oldPen = dc.SelectPen(qx::DcPen::Create(qx::PS_SOLID, 0, start));
    const qx::DcBrush oldBrush = dc.SelectBrush(qx::DcBrush::Solid(start));
    const int oldRop = dc.GetROP2();
    COLORREF penColor = start;
    COLORREF fillColor = start;
    // Width 0 and style 0 describe the pen selected above; both must match it, or the first
    // element would keep a wrong pen.
    int lastWidth = 0;
    int lastStyle = 0;
    const bool gdi = c.graphics == nullptr;
    std::uint32_t argbPen = 0;
    std::uint32_t argbFill = 0;

    for (const auto& slot : m_elements) {
        CAnnotateElement* e = slot.get();
        if (!e || !IsShown(*e, page))
            continue;
        COLORREF color = 0;
        COLORREF fill = 0;
        int fillStyle = 0;
        int lineWidth = 0;
        int lineStyle = 0;
        BOOL transparent = FALSE;
        e->GetAttributes(&color, &fill, &fillStyle, &lineWidth, &lineStyle, &transparent, nullptr, nullptr);
        if ((part == Part::Opaque && transparent) || (part == Part::Transparent && !transparent))
            continue;
        // Plotter units become device pixels and the fraction is cut: width 5 at zoom 0.5 gives 2,
        // width 3 at zoom 0.2 gives 0.
        const int width = static_cast<int>(StrokeWidth(*e, fillStyle, lineWidth, true) * c.zoom);
        const int style = e->HasLineStyle() ? lineStyle : 0;

        if (!monochrome && color != penColor) {
            penColor = grey ? GreyOf(color) : color;
            lastWidth = width;
            lastStyle = style;
            if (gdi) {
                dc.SelectPen(ElementPen(style, width, penColor));
                dc.SelectBrush(qx::DcBrush::Solid(penColor));
            }
        }
        // A black element with a black fill keeps the brush it finds.
        if (!monochrome && (fill != 0 || color != 0)) {
            fillColor = grey ? GreyOf(fill) : fill;
            if (gdi)
                dc.SelectBrush(qx::DcBrush::Solid(fillColor));
        }
        // A colour change has already made a pen with this width and style and noted both, so this
        // catches elements that differ from the previous one in width or style alone.
        if (width != lastWidth || style != lastStyle) {
            if (gdi)
                dc.SelectPen(ElementPen(style, width, penColor));
            lastWidth = width;
            lastStyle = style;
        }
        c.penColor = penColor;
        c.fillColor = fillColor;
        if (gdi) {
            // Masking ANDs the pen with what is there: yellow over white stays yellow and black
            // lines stay black. On a black background an AND would leave nothing but black, so
            // there the pen is XORed, and over black that gives the pen colour itself.
            dc.SetROP2(transparent ? (c.background != 0 ? R2_MASKPEN : R2_XORPEN) : R2_COPYPEN);
            c.argbPenColor = nullptr;
            c.argbFillColor = nullptr;
        } else {
            const std::uint32_t alpha = transparent ? kTransparentAlpha : kOpaqueAlpha;
            // The context carries pointers to these two locals, so they are refilled for each
            // element and the pointers set again.
            argbPen = Argb(penColor, alpha);
            argbFill = Argb(fillColor, alpha);
            c.argbPenColor = &argbPen;
            c.argbFillColor = &argbFill;
        }
        // A false result means the element did not draw itself this way; it is then drawn through
        // the device context by DrawImage.
        if (!e->Draw(&c)) {
            e->DrawImage(&dc, c.zoom, c.xOffset, c.yOffset, c.rotation, c.pageWidth, c.pageHeight, c.clip,
                         c.mirrorX, c.mirrorY, c.background);
        }
        if (!gdi) {
            // An element drawn through the device context may have left a raster operation on
            // the painter; the anti-aliased path blends.
            dc.SetROP2(R2_COPYPEN);
            dc.Painter().setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
    dc.SetROP2(oldRop);
    // Both pointers lead to locals of this method and would dangle in the caller's context after
    // the return.
    c.argbPenColor = nullptr;
    c.argbFillColor = nullptr;
}

void CAnnotate::DrawTracker(qx::CDeviceContext& dc) const
{
    // The selection frame: a dotted rectangle, with square handles at the corners and the middle
    // of the sides when the element can be resized.
    constexpr UINT kResizeInside = 0x20;
    constexpr UINT kResizeOutside = 0x40;
    constexpr int kHandle = 7;
    const RECT r = m_tracker.rect;
    const qx::DcPen oldPen = dc.SelectPen(qx::DcPen::Create(qx::PS_DOT, 1, 0));
    const qx::DcBrush oldBrush = dc.SelectBrush(qx::DcBrush::Null());
    const int oldRop = dc.SetROP2(R2_COPYPEN);
    dc.Rectangle(r.left, r.top, r.right, r.bottom);
    if (m_tracker.style & (kResizeInside | kResizeOutside)) {
        const bool outside = (m_tracker.style & kResizeOutside) != 0;
        const int xs[3] = {r.left, (r.left + r.right) / 2, r.right};
        const int ys[3] = {r.top, (r.top + r.bottom) / 2, r.bottom};
        const qx::DcBrush handle = qx::DcBrush::Solid(0);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                if (i == 1 && j == 1)
                    continue;
                int x = xs[i] - kHandle / 2;
                int y = ys[j] - kHandle / 2;
                if (outside) {
                    x += i == 0 ? -kHandle / 2 : i == 2 ? kHandle / 2 : 0;
                    y += j == 0 ? -kHandle / 2 : j == 2 ? kHandle / 2 : 0;
                }
                dc.FillRect(RECT{x, y, x + kHandle, y + kHandle}, handle);
            }
        }
    }
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
    dc.SetROP2(oldRop);
}

int CAnnotate::Draw(qx::CDeviceContext* dc, double zoom, int xOffset, int yOffset, double rotation,
                    const RECT* clip, BOOL noGdiPlus, BOOL mirrorX, BOOL mirrorY, BOOL monochrome, BOOL grey,
                    COLORREF background, int page, Part part)
{
    // Kept even when there is no device: Export gives erasers this colour, and the eraser's stroke
    // on screen uses it too.
    m_crBackground = background;
    if (!dc)
        return 1;

    MARKUPDRAWCONTEXT c;
    c.zoom = zoom;
    c.xOffset = xOffset;
    c.yOffset = yOffset;
    c.rotation = rotation;
    c.pageWidth = m_nPageWidth;
    c.pageHeight = m_nPageHeight;
    c.clip = clip;
    c.mirrorX = mirrorX;
    c.mirrorY = mirrorY;
    c.background = background;
    // Both the caller and the markup defaults must agree; c.graphics is set from this, and that is
    // what makes DrawElements choose its ARGB path.
    const bool antialiased = !noGdiPlus && theMarkupDefaults.HQ;

    if (dc->HasRasterOps()) {
        c.dc = dc;
        if (antialiased) {
            c.graphics = dc;
            dc->SetAntialiasing(true);
        }
        DrawElements(c, page, monochrome, grey, part);
        if (antialiased)
            dc->SetAntialiasing(false);
    } else if (part != Part::All || dc->BlendsMask()) {
        // Straight onto the device: the opaque elements need no raster operation, and a device
        // that blends takes the transparent ones as they are.
        c.dc = dc;
        if (antialiased) {
            c.graphics = dc;
            dc->SetAntialiasing(true);
        }
        DrawElements(c, page, monochrome, grey, part);
        if (antialiased)
            dc->SetAntialiasing(false);
    } else if (std::any_of(m_elements.begin(), m_elements.end(),
                           [&](const auto& e) { return e && IsShown(*e, page); })) {
        // Here part can only be All, since the other values took the branch above. The test for a
        // shown element spares a page without markup the large images.
        DrawThroughImage(*dc, c, page, monochrome, grey, antialiased);
    }

    if (m_pSelection) {
        // The tracker rectangle is in client pixels of the current view. At another zoom, rotation
        // or mirroring it would frame the wrong place, so the selection is dropped instead of
        // being drawn there.
        if (zoom != m_dZoom || rotation != -m_dRotation || mirrorY != m_bMirrorY || mirrorX != m_bMirrorX)
            DropSelection();
        else
            DrawTracker(*dc);
    }
    return 1;
}

void CAnnotate::DrawThroughImage(qx::CDeviceContext& target, MARKUPDRAWCONTEXT c, int page, BOOL monochrome,
                                 BOOL grey, bool antialiased)
{
    // Printers and PDF devices have no raster operations. The markup is drawn twice into memory,
    // once over white and once over black: where both agree the elements covered the drawing,
    // where they differ they were combined with what lies below (masked), and where the images
    // kept their own colour nothing was drawn.
    RECT area{0, 0, 0, 0};
    // Without a clip the whole device is the area; with neither, the area stays empty and nothing
    // is drawn.
    if (c.clip) {
        area = *c.clip;
    } else if (const QPaintDevice* device = target.Painter().device()) {
        area = RECT{0, 0, device->width(), device->height()};
    }
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (width <= 0 || height <= 0)
        return;
    // Each image takes 4 bytes a pixel and four are needed in all: an area of 10000 by 7000 pixels
    // costs 280 MB for one. An image that cannot be allocated is null, and the markup is then left
    // out.
    QImage overWhite(width, height, QImage::Format_RGB32);
    QImage overBlack(width, height, QImage::Format_RGB32);
    if (overWhite.isNull() || overBlack.isNull())
        return;
    overWhite.fill(Qt::white);
    overBlack.fill(Qt::black);
    // Moves the area's corner to pixel (0, 0) of the images: with area.left 100 an offset of 250
    // becomes 150. The context was passed by value, so the caller's offsets and clip stay as they
    // were.
    c.xOffset -= area.left;
    c.yOffset -= area.top;
    const RECT local{0, 0, width, height};
    c.clip = &local;
    for (QImage* image : {&overWhite, &overBlack}) {
        qx::CDeviceContext memory(*image);
        c.dc = &memory;
        c.graphics = nullptr;
        if (antialiased) {
            c.graphics = &memory;
            memory.SetAntialiasing(true);
        }
        DrawElements(c, page, monochrome, grey);
    }

    QImage covered(width, height, QImage::Format_ARGB32);
    QImage masked(width, height, QImage::Format_RGB32);
    if (covered.isNull() || masked.isNull())
        return;
    bool anyMasked = false;
    bool anyCovered = false;
    for (int y = 0; y < height; ++y) {
        const auto* w = reinterpret_cast<const QRgb*>(overWhite.constScanLine(y));
        const auto* k = reinterpret_cast<const QRgb*>(overBlack.constScanLine(y));
        auto* cov = reinterpret_cast<QRgb*>(covered.scanLine(y));
        auto* msk = reinterpret_cast<QRgb*>(masked.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The top byte of RGB32 carries no colour and is cut off, so it cannot make equal
            // pixels look different.
            const QRgb pw = w[x] & 0xFFFFFF;
            const QRgb pk = k[x] & 0xFFFFFF;
            // An opaque red gives the same pixel in both images and is copied with full alpha. A
            // transparent colour masked over an opaque one also agrees in both, so overlapping
            // markup arrives here already combined.
            cov[x] = pw == pk ? (0xFF000000u | pw) : 0;
            // White in one image and black in the other is an untouched pixel. Anti-aliased red
            // with alpha 200 gives (255, 55, 55) over white and (200, 0, 0) over black: the two
            // differ, so the pixel counts as combined.
            const bool combined = pw != pk && !(pw == 0xFFFFFF && pk == 0);
            // The value over white serves as the factor for the multiplication below; white stands
            // for 1 and leaves the drawing as it is.
            msk[x] = 0xFF000000u | (combined ? pw : 0xFFFFFF);
            anyMasked = anyMasked || combined;
            anyCovered = anyCovered || pw == pk;
        }
    }
    QPainter& painter = target.Painter();
    painter.save();
    // The area already limits the pictures; the save and restore around this bring back the
    // target's own clipping and composition mode.
    painter.setClipping(false);
    if (anyMasked) {
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        painter.drawImage(area.left, area.top, masked);
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // A printed page without markup gets no picture of it.
    if (anyCovered)
        painter.drawImage(area.left, area.top, covered);
    painter.restore();
}

int CAnnotate::Export(CExport* exporter, int page, double scale, double xOffset, double yOffset,
                      double rotation, int mirrorX, int mirrorY) const
{
    if (!exporter)
        return 1;
    // A COLORREF has no negative value, so -1 differs from each real colour and forces the first
    // SetColor; -1.0 does the same for the width.
    long long lastColor = -1;
    double lastWidth = -1.0;
    int lastStyle = 0;
    exporter->SetLineType(kSolidLineType);

    for (const auto& slot : m_elements) {
        const CAnnotateElement* e = slot.get();
        if (!e)
            continue;
        const int type = e->GetType();
        if (type == kNote || type == kSound)
            continue;
        COLORREF color = 0;
        int fillStyle = 0;
        int lineWidth = 0;
        int lineStyle = 0;
        BOOL transparent = FALSE;
        e->GetAttributes(&color, nullptr, &fillStyle, &lineWidth, &lineStyle, &transparent, nullptr, nullptr);
        if (IsEraser(type)) {
            // Erasers cover the drawing with the paper's colour, whatever they say.
            transparent = FALSE;
            color = m_crBackground;
            // With line width 0 a filled eraser covers just its own area, with no outline to widen
            // it.
            if (e->IsFillable())
                lineWidth = 0;
        }
        if (!IsShown(*e, page))
            continue;
        if (static_cast<long long>(color) != lastColor) {
            exporter->SetColor(static_cast<BYTE>(GetRValue(color)), static_cast<BYTE>(GetGValue(color)),
                               static_cast<BYTE>(GetBValue(color)));
            lastColor = color;
        }
        const int style = e->HasLineStyle() ? lineStyle : 0;
        if (style != lastStyle) {
            lastStyle = style;
            exporter->SetLineType(LineTypeOf(style));
        }
        // The scaled width stays a fraction here, unlike on screen: width 5 at scale 0.5 is
        // exported as 2.5.
        const double width = StrokeWidth(*e, fillStyle, lineWidth, false) * scale;
        if (type == kText) {
            exporter->SetLineWidth(0.0);
            lastWidth = 0.0;
        } else if (width != lastWidth) {
            exporter->SetLineWidth(width);
            lastWidth = width;
        }
        // These kinds change colour and width inside their own export.
        if (type == kArrowText || type == kDimensionLine || type == kArea || type == kStamp) {
            // Values that match nothing make the next element send its colour and width again,
            // whatever this one left in the exporter.
            lastWidth = -1.0;
            lastColor = -1;
        }
        exporter->SetRop2(transparent ? kRopMask : kRopCopy);
        e->Export(exporter, scale, xOffset, yOffset, rotation, m_nPageWidth, m_nPageHeight, mirrorX, mirrorY);
    }
    return 1;
}
