// The output device that draws a page into a bitmap in memory, for the raster file writers. A
// writer sets the page raster up (CreatePageRaster) at Begin or SetPageExtent, lets this class
// draw the replayed primitives into it and encodes the page at NewPage or End, reading it as a
// packed DIB of the page's depth (PageDib).
//
// The page is drawn on a 32-bit image whatever depth the file gets: 8- and 4-bit pages are
// reduced to the nearest entries of the export palette when they are read, 1-bit pages to black
// and white. A picture that is the whole page pixel for pixel (a scanned sheet, a rasterised page)
// is kept as it is until something is drawn over it, and its rows are read from it. Text reaches
// the device as strokes, arcs as polylines, hatches as two-point lines.
#pragma once

#include "export/Export.h"
#include "export/raster/BandedCanvas.h"
#include "platform/DeviceContext.h"
#include "platform/DibLayout.h"
#include "platform/PackedDib.h"

#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CRasterExport : public CExport {
public:
    static constexpr int kMaxDashElements = 32;

    explicit CRasterExport(const qx::exporter::ExporterSettings& settings = {});
    ~CRasterExport() override;

    HRESULT SetColor(BYTE red, BYTE green, BYTE blue) override;
    HRESULT SetLineWidth(double width) override;
    HRESULT SetRop2(int rop2) override;
    HRESULT SetLineType(int lineType) override;
    HRESULT SetFill(int on, COLORREF background, COLORREF foreground, int patternWidth, int patternHeight,
                    const BYTE* patternBits) override;
    HRESULT Line(double x1, double y1, double x2, double y2) override;
    HRESULT Polyline(const DPOINT* points, int count) override;
    HRESULT Polygon(const DPOINT* points, int count) override;
    HRESULT Circle(double cx, double cy, double radius, BYTE filled) override;
    HRESULT Rectangle(double x1, double y1, double x2, double y2, BYTE filled) override;
    HRESULT PolyPolygon(const DPOINT* points, const int* counts, int polygonCount) override;
    HRESULT PolyPolyline(const DPOINT* points, const int* counts, int polylineCount) override;
    HRESULT Image(double x1, double y1, double x2, double y2, const BYTE* dib, std::size_t dibSize, DWORD rop,
                  int transparent) override;
    HRESULT SetFillMode(int mode) override;
    void EndImageLoans() override;
    // The writers that build their page at Begin take the extent the first replayed page sends:
    // the page then has the pixels every raster writer gives it (Begin's extent may count one
    // unit more and so one pixel more).
    HRESULT SetPageExtent(double x0, double y0, double x1, double y1) override;

    // The page drawn so far, as the page's depth stores it (bottom-up rows; 8 and 4 bits with the
    // export palette, 1 bit with entry 0 black and entry 1 white). Null without a page or when
    // memory runs out.
    qx::PackedDib PageDib() const { return PageDib(m_nPageBits, false); }
    int GetPageWidth() const { return m_nPageWidth; }
    int GetPageHeight() const { return m_nPageHeight; }
    int GetPageBits() const { return m_nPageBits; }
    int GetOutputBits() const { return m_nOutputBits; }
    bool HasPage() const { return m_pDC != nullptr; }

    // The depth the "RasterBitsPerPixel" setting asks for: 1, 4, 8 or 24; anything else the
    // default 8.
    int RasterBitsSetting() const;
    // Bytes a page raster may take, the page and its encoded copy together: the document budget
    // of the settings.
    std::uint64_t PageRasterBudget() const;

protected:
    // A picture that is the whole page pixel for pixel, kept as the page instead of being drawn:
    // its block (its own copy, or the replay's while lent) and where its parts lie.
    struct HeldPicture {
        qx::PackedDib copy;
        const BYTE* block = nullptr;
        std::size_t size = 0;
        qx::DibLayout layout;
        int bits = 0;

        // A colour-table entry as its quad; 0 (black) past the table.
        DWORD PaletteEntry(int index) const;
        // Row y as PageDib(1) gives it, into row (DibStride(width, 1) bytes); bilevel pictures only.
        void BilevelRow(int y, int width, BYTE* row) const;
        // Row y as the colours drawing it would leave on the page.
        void Colours(int y, int width, QRgb* out) const;
        // The rows PageRows at 8 bits gives of a picture with a colour table, through row.
        bool IndexedRows(int width, int height, const std::function<bool(int, BYTE*)>& take, BYTE* row) const;
    };
    // A page that is only its held picture, taken from the device with its own copy of the
    // picture, so that its rows can be read (on another thread) while the device goes on.
    struct HeldPage {
        HeldPicture picture;
        int width = 0;
        int height = 0;
        COLORREF background = 0;
    };
    // The rows PageRows(bits, deferredMono, take) gave of the page when it was taken.
    static bool HeldPageRows(const HeldPage& page, int bits, bool deferredMono,
                             const std::function<bool(int, BYTE*)>& take);
    // Hands the page over when it is only a held picture (the page is then blank); false, and
    // the page untouched, when something is drawn on it or the output failed. A picture the
    // replay lent (page.picture.copy null) may be read only until EndImageLoans returns.
    bool TakeHeldPage(HeldPage& page);
    // How a writer wants its page raster.
    struct PageVariant {
        int pageBits = 8;          // depth of the picture drawn (1, 4, 8, 24)
        int outputBits = 8;        // depth the writer encodes
        bool blackWhite = false;   // SetColor takes only black and white
        bool keepSameSize = false; // a repeated call with the same size keeps the page
    };

    // Builds the page raster for the extent: width trunc(x1 + 0.9), height trunc(y1 + 0.9),
    // filled with the background colour, pen and brush of the current colour selected.
    // E_OUTOFMEMORY when the page would pass the memory budget or a size the writer's format
    // cannot hold (checked before anything is allocated), or when memory runs out.
    HRESULT CreatePageRaster(double x0, double y0, double x1, double y1, const PageVariant& variant);
    // The Begin of the single-page writers: creates the output privately (E_FAIL when the folder
    // takes no file) and builds the page raster; on a failure no file is left.
    HRESULT BeginRasterFile(const QString& path, int pageCount, double x0, double y0, double x1, double y1,
                            const PageVariant& variant);
    // Builds the page again for the extent, at the depth it has, unless it already has that size;
    // the mix mode the replay set stays.
    HRESULT RebuildPage(double x0, double y0, double x1, double y1);
    // The start of their End: hands out the finished page and gives up the drawing surface.
    // E_FAIL without an output, E_OUTOFMEMORY without a page; either way the output is dropped.
    HRESULT TakePage(qx::PackedDib& page);
    // Whether the writer's file can hold a page of this size and depth (16-bit header fields,
    // 32-bit file sizes). The base holds any.
    virtual bool PageFitsFormat(std::int64_t width, std::int64_t height, int bits) const;
    // Fills the whole page with the background colour again.
    void ClearPage();
    // Gives the page and its drawing objects up.
    void ReleasePage();
    // The page at another depth; deferredMono turns every pixel but the background's black.
    qx::PackedDib PageDib(int bits, bool deferredMono) const;
    // The rows PageDib(bits, deferredMono) would hold, top row first, handed to take one by one
    // (DibStride(page width, bits) bytes, the writer's to change) without the whole page being
    // built; false when take refuses a row, without a page or when memory runs out.
    bool PageRows(int bits, bool deferredMono, const std::function<bool(int, BYTE*)>& take) const;
    // Entry index of the page's colour table at that depth as 0x00RRGGBB: the export palette, or
    // black and white at 1 bit.
    static DWORD PagePaletteEntry(int bits, int index);

    qx::CDeviceContext* Dc() const { return m_pDC.get(); }

private:
    // Readies the drawing surface before anything is drawn on it: the page is filled only now
    // (or given the picture it holds), so a page nothing strokes never touches it.
    void PaintSurface();
    // Whether a picture (the block at dib, laid out as layout says) covers a still empty page pixel
    // for pixel, so that the page can keep it as itself instead of drawing it.
    bool CanHoldPagePicture(const BYTE* dib, const qx::DibLayout& layout, int x, int y, std::int64_t width,
                            std::int64_t height, DWORD rop, int transparent) const;
    // Keeps such a picture: its block as it is (lent by the replay) or the copy in owned.
    void HoldPagePicture(const BYTE* dib, std::size_t size, const qx::DibLayout& layout, qx::PackedDib owned);
    // Gives the held picture up (the page is its background again, or drawn on).
    void DropHeldPicture();
    // The rows of a page: the surface drawn (row y of it from surfaceRow, rows asked top first,
    // null when it cannot be had), or while it is blank its background or the picture held (when
    // held is given).
    static bool ReadRows(const std::function<const QRgb*(int)>& surfaceRow, bool blank,
                         const HeldPicture* held, COLORREF background, int width, int height, int bits,
                         bool deferredMono, const std::function<bool(int, BYTE*)>& take);
    COLORREF AdjustColor(COLORREF color) const;
    void UpdatePen();
    void UpdateBrush();
    POINT ToPixel(double x, double y) const;
    bool ToPixels(const DPOINT* points, std::size_t count);
    // Several outlines drawn in one call of the drawing surface (undashed).
    HRESULT DrawOutlines(const DPOINT* points, const int* counts, int outlineCount,
                         void (CBandedCanvas::*draw)(const POINT*, const int*, int));
    void DrawPolyline(POINT* points, int count);
    void DashMoveTo(int x, int y);
    void DashPolylineTo(int x, int y);
    void DashLineTo(int x, int y);

    QImage m_Page;
    std::unique_ptr<qx::CDeviceContext> m_pDC;
    // Every drawing call but pictures goes through the canvas (which may keep it for a banded
    // draw); pictures are drawn on m_pDC once it has drawn what it kept.
    std::unique_ptr<CBandedCanvas> m_pCanvas;
    // The surface still waits for its fill: the page is its background, or m_Held when that
    // holds a picture.
    bool m_bSurfaceBlank = false;
    // The picture held, when its block is set.
    HeldPicture m_Held;
    int m_nPageWidth = 0;
    int m_nPageHeight = 0;
    int m_nPenStyle = qx::PS_SOLID;
    // 0x02BBGGRR, as the colour was asked for (the adjustment is made per pen and brush).
    DWORD m_crColor = 0x02000000;
    int m_nPenWidth = 0;
    double m_dExtent[4] = {};
    int m_nPageBits = 0;
    int m_nOutputBits = 8;
    int m_bBlackWhite = 0;
    PageVariant m_variant;
    // The page was built at Begin and no page extent has been sent since.
    bool m_bPageFromBegin = false;
    std::shared_ptr<const QImage> m_pPatternBrush;
    std::vector<POINT> m_Points;

    // Dashes of the device's own line types, in pixels; even elements are dashes.
    int m_bDashing = 0;
    int m_nDash[kMaxDashElements] = {};
    int m_nDashCount = 0;
    int m_nDashIndex = 0;
    int m_nDashLeft = 0;
    int m_nDashX = 0;
    int m_nDashY = 0;
};
