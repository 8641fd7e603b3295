// The drawing surface that the renderer, the markup elements and the metafile player draw on: the
// state model of a Windows device context (selected pen and brush, binary raster operation, fill
// mode, current point, background and text colours, brush origin, stretch mode, clip rectangle,
// logical resolution) over a QPainter.
//
// On a QImage every raster operation works bit-exactly (mask pen = AND, XOR, SRCAND, SRCPAINT ...).
// Printers, PDF devices and widgets have no raster operations: there the operations fall back to
// plain copying, and callers that depend on them render into a QImage first (HasRasterOps()).
//
// Pens and brushes are values: selecting one returns the previous one, so nothing has to be deleted.
#pragma once

#include "platform/PixelLines.h"
#include "platform/Types.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPoint>
#include <QRgb>
#include <memory>
#include <vector>

namespace qx {

class PackedDib;

// Pen styles, end caps, joins and pen types, as the pen records and metafiles store them.
enum : int {
    PS_SOLID = 0,
    PS_DASH = 1,
    PS_DOT = 2,
    PS_DASHDOT = 3,
    PS_DASHDOTDOT = 4,
    PS_NULL = 5,
    PS_INSIDEFRAME = 6,
    PS_STYLE_MASK = 0x0000000F,
    PS_ENDCAP_ROUND = 0x000,
    PS_ENDCAP_SQUARE = 0x100,
    PS_ENDCAP_FLAT = 0x200,
    PS_ENDCAP_MASK = 0xF00,
    PS_JOIN_ROUND = 0x0000,
    PS_JOIN_BEVEL = 0x1000,
    PS_JOIN_MITER = 0x2000,
    PS_JOIN_MASK = 0xF000,
    PS_COSMETIC = 0x00000,
    PS_GEOMETRIC = 0x10000,
    PS_TYPE_MASK = 0xF0000
};
// Brush styles and hatch kinds.
enum : int { BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2, BS_PATTERN = 3 };
enum : int {
    HS_HORIZONTAL = 0,
    HS_VERTICAL = 1,
    HS_FDIAGONAL = 2,
    HS_BDIAGONAL = 3,
    HS_CROSS = 4,
    HS_DIAGCROSS = 5
};
// Polygon fill modes, background modes and stretch modes.
enum : int { ALTERNATE = 1, WINDING = 2 };
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : int { BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4 };

struct DcPen {
    int style = PS_SOLID; // PS_SOLID ... PS_NULL
    int width = 0;        // device units; 0 and 1 are one pixel
    COLORREF color = 0;
    bool geometric = false; // caps, joins and the true width apply
    int endCap = PS_ENDCAP_ROUND;
    int join = PS_JOIN_ROUND;

    // A pen as CreatePen makes it: widths above one are drawn solid with round ends.
    static DcPen Create(int style, int width, COLORREF color);
    // A pen as ExtCreatePen makes it from a combined style word and a solid brush colour.
    static DcPen CreateExt(int styleWord, int width, COLORREF color);
    friend bool operator==(const DcPen&, const DcPen&) = default;
};

struct DcBrush {
    int style = BS_SOLID;
    COLORREF color = 0xFFFFFF;
    int hatch = HS_HORIZONTAL;
    // BS_PATTERN: a monochrome bitmap (Format_Mono); its 0 bits take the text colour and its 1
    // bits the background colour at the time of drawing.
    std::shared_ptr<const QImage> pattern;

    static DcBrush Solid(COLORREF color);
    static DcBrush Null();
    static DcBrush Hatched(int hatch, COLORREF color);
    static DcBrush Pattern(std::shared_ptr<const QImage> monoBitmap);
};

// A monochrome bitmap built from rows of bits (most significant bit first), each row padded to
// 16 bits as bitmaps made from raw bits are. Bytes missing at the end of the data read as 0.
QImage CreateMonoBitmap(int width, int height, const BYTE* rows, std::size_t length);

class CDeviceContext {
public:
    // Draws on an image; raster operations are available.
    explicit CDeviceContext(QImage& image);
    // Draws on any other paint device (printer, PDF writer, widget).
    explicit CDeviceContext(QPaintDevice& device);
    ~CDeviceContext();
    CDeviceContext(const CDeviceContext&) = delete;
    CDeviceContext& operator=(const CDeviceContext&) = delete;

    // The painter, with the strokes gathered so far drawn: what it draws next lies over them.
    QPainter& Painter()
    {
        FlushStrokes();
        return m_painter;
    }
    QImage* Image() const { return m_image; }
    bool HasRasterOps() const { return m_image != nullptr; }
    // A 32-bit image in the state a new context has (no clip, brush origin, stretch or background
    // mode, antialiasing or transform of its own): parts of it may be drawn through other contexts
    // over the same pixels, each clipped to its part, with the same result.
    bool IsPlainImage() const;
    // A vector device that blends what it draws with what lies below (our own PDF writer): the
    // mask pen darkens there, each colour channel taking the smaller value, which is what the
    // mask gives for the plain colours of highlights and pens. Other vector devices copy.
    void SetBlendsMask(bool on);
    bool BlendsMask() const { return m_blendsMask; }
    // Device capabilities: bits per pixel (BITSPIXEL x PLANES), logical resolution (LOGPIXELSX/Y).
    int BitsPerPixel() const;
    int LogPixelsX() const { return m_dpiX; }
    int LogPixelsY() const { return m_dpiY; }
    // Overrides the resolution the device reports (e.g. a memory image standing for a printer).
    void SetLogPixels(int dpiX, int dpiY);
    void SetAntialiasing(bool on);

    DcPen SelectPen(const DcPen& pen);
    const DcPen& GetPen() const { return m_pen; }
    DcBrush SelectBrush(const DcBrush& brush);
    const DcBrush& GetBrush() const { return m_brush; }
    int SetROP2(int rop2);
    int GetROP2() const { return m_rop2; }
    int SetPolyFillMode(int mode);
    int GetPolyFillMode() const { return m_fillMode; }
    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const { return m_bkColor; }
    int SetBkMode(int mode);
    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return m_textColor; }
    POINT SetBrushOrg(int x, int y);
    int SetStretchBltMode(int mode);
    int GetStretchBltMode() const { return m_stretchMode; }
    // Clip rectangle, right and bottom edges excluded; null removes clipping.
    void SetClipRect(const RECT* rect);

    void MoveTo(int x, int y);
    // Draws from the current point up to, not including, the end point, which becomes current.
    void LineTo(int x, int y);
    POINT GetCurrentPosition() const { return m_current; }
    void Polyline(const POINT* points, int count);
    void PolyPolyline(const POINT* points, const int* counts, int polylineCount);
    void Polygon(const POINT* points, int count);
    void PolyPolygon(const POINT* points, const int* counts, int polygonCount);
    // Outlines with the pen and fills with the brush the cells from (left, top) up to, not
    // including, (right, bottom).
    void Rectangle(int left, int top, int right, int bottom);
    void Ellipse(int left, int top, int right, int bottom);
    void FillRect(const RECT& rect, const DcBrush& brush);

    // Stretches the source rectangle of a DIB (sy counted from the picture's bottom row, as DIB
    // coordinates are) onto the destination with a ternary raster operation (SRCCOPY, SRCAND,
    // SRCPAINT, SRCINVERT, NOTSRCCOPY, MERGEPAINT; others copy). The stretch mode chooses between
    // nearest pixels and area averaging when shrinking (HALFTONE keeps thin lines visible).
    // `palette` replaces the DIB's colour table for this call; an entry with alpha 0 is left
    // transparent. Returns the number of rows drawn, 0 when nothing was.
    int StretchDIBits(int x, int y, int width, int height, int sx, int sy, int sw, int sh,
                      const PackedDib& dib, DWORD rop, const std::vector<QRgb>* palette = nullptr);
    // The same, composed through a white-background intermediate and drawn with one colour left
    // transparent (the pair of a memory bitmap and TransparentBlt): with a raster operation other
    // than SRCCOPY the intermediate starts as a copy of the target.
    int StretchDIBitsTransparent(int x, int y, int width, int height, const PackedDib& dib, DWORD rop,
                                 const std::vector<QRgb>* palette, COLORREF transparent);
    // Copies an image 1:1 with a ternary raster operation.
    void DrawImage(int x, int y, const QImage& image, DWORD rop);
    // Blends the source rectangle of an image (premultiplied alpha is honoured) into the target
    // rectangle at a constant opacity, whatever the raster operation.
    void DrawImageBlended(const QRect& target, const QImage& image, const QRect& source, double opacity);

    // Whether Polyline draws the segments of the pen selected straight into the pixels (see
    // FastLines); if so, `lines` draws them as Polyline would for as long as the pen, raster
    // operation, clip and painter stay as they are.
    bool TakePixelLines(CPixelLines& lines) const;

private:
    void Init();
    void ApplyPen();
    void ApplyBrush();
    void ApplyRop();
    bool Drawing() const { return m_rop2 != R2_NOP; }
    QRect VisibleRect(const QRect& dest) const;
    void FillPath(const QPainterPath& path);
    // One-pixel solid lines on 32-bit images are drawn here rather than through the painter:
    // bit-exact for every raster operation and many times faster for pages of short vectors.
    // `shift`, when given, receives the painter's move (see PixelWritesShift).
    bool FastLines(QPoint* shift = nullptr) const;
    // The direct pixel writers draw under a painter that at most moves by whole pixels, adding
    // the move themselves, and clip to the device rectangle the clip stands for.
    bool PixelWritesShift(QPoint* shift) const;
    const QRect& PixelWriteArea() const { return m_writeArea; }
    // The segments of a polyline through points, drawn by the pixel writer with the painter's
    // move, clip and pen worked out once: a page of short lines spends most of its time on that
    // set-up otherwise.
    void FastPolyline(const POINT* points, int count, const QPoint& shift);
    CPixelLines MakePixelLines(const QPoint& shift) const;
    // Solid opaque lines wider than a pixel with round ends and joins on 32-bit images: each
    // segment is filled as a capsule (the pixels whose centres lie within half the width of it),
    // so a page of wide pens costs little more than one of thin lines. The union of a polyline's
    // capsules is its round-joined stroke.
    bool WideLines() const;
    // What every segment of one wide polyline shares: the area written, the painter's move, the
    // colour, and the half widths of the pen's end disc on each row (see WideDiscSpans).
    struct WideStroke {
        QRect area;
        QPoint shift;
        std::uint32_t color = 0;
        int width = 0;
        const int* disc = nullptr;
        // A disc's half width on a row it does not reach: -m - 1 .. m is then no column at all,
        // and far enough beyond any that taking the least and the most of it changes nothing.
        static constexpr int kNoDisc = -(1 << 30);
    };
    WideStroke WideStrokeSetUp();
    // One segment of a wide round-capped line; without startCap the round at its start is left
    // to the segment before it, which ended there.
    void WideLine(const WideStroke& stroke, int x0, int y0, int x1, int y1, bool startCap = true);
    // The same for segments too long or pens too wide for the whole-number walk of WideLine.
    void WideLineFar(const WideStroke& stroke, int x0, int y0, int x1, int y1, bool startCap);
    // Solid fills of outlines of many edges on 32-bit images are filled here (the painter sorts
    // each row's crossings one by one, in the square of their number), then outlined by the
    // painter; false when the painter has to fill them.
    bool SpanFillOutlines(const POINT* points, const int* counts, int outlines, int total);
    std::vector<QPoint>& Buffer(const POINT* points, int count);
    // On a vector device (printer, PDF file, recorded picture) each call costs a path of its own
    // in the output, and a page of many short lines makes the file and the job many times larger
    // than its content. Strokes of one solid pen that may be joined without a change of look -
    // hairlines, or round ends with round joins, whose union is the joined stroke - are gathered
    // into one path and drawn when anything else is about to be.
    bool GathersStrokes() const;
    void GatherStroke(const POINT* points, int count);
    void FlushStrokes();

    QPaintDevice* m_device = nullptr;
    QImage* m_image = nullptr;
    QPainter m_painter;
    int m_dpiX = 96;
    int m_dpiY = 96;
    DcPen m_pen;
    DcBrush m_brush;
    int m_rop2 = R2_COPYPEN;
    int m_fillMode = ALTERNATE;
    COLORREF m_bkColor = 0xFFFFFF;
    int m_bkMode = OPAQUE;
    COLORREF m_textColor = 0;
    POINT m_brushOrg;
    int m_stretchMode = BLACKONWHITE;
    POINT m_current;
    bool m_penDirty = true;
    bool m_brushDirty = true;
    bool m_ropDirty = true;
    bool m_clipped = false;
    QRect m_clip;
    QRect m_clipDevice;
    bool m_clipShifted = true;
    // The picture's pixels, and those of them within the clip: worked out when either changes,
    // as every one-pixel line and wide stroke drawn straight into the pixels asks for them.
    QRect m_imageArea;
    QRect m_writeArea;
    std::vector<QPoint> m_points;
    QPainterPath m_strokes;
    int m_strokePoints = 0;
    QPoint m_strokeEnd;
    // Per pen width: entry k holds m, the pixels -m - 1 .. m beside an end point's column that the
    // end disc covers on the rows k + 1 above and k below it (WideStroke::kNoDisc: none), and
    // one entry more for all the rows beyond.
    std::vector<int> m_wideDisc;
    int m_wideDiscWidth = 0;
    std::uint32_t* m_bits = nullptr;
    qsizetype m_stride = 0; // in pixels
    bool m_blendsMask = false;
};

} // namespace qx
