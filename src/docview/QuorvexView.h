// The window that shows one document: zoom, rotation, mirror and flip, the layout of the zoomed
// page in the scrolled client area, the conversions between client pixels and drawing units, the
// window's pen table and pen visibility, and the cache the page is painted from.
#pragma once

#include "docview/ViewTransform.h"
#include "model/RenderOptions.h"
#include "platform/Types.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QImage>

#include <array>
#include <cstdint>
#include <optional>

class CQuorvexDoc;
class CReferenceWindow;
class QPrinter;
struct CPrintInfo;
struct PRINTMETRICS;
namespace qx {
class CDeviceContext;
}

// The view's commands.
enum : unsigned {
    ID_ZOOM_OUT = 32773,
    ID_ZOOM_IN = 32774,
    ID_ZOOM_UNSCALED = 32775,
    ID_ZOOM_WINDOW = 32776,
    ID_ZOOM_TO_WIDTH = 32777,
    ID_SKETCHMODE = 32779,
    ID_ROTATE_LEFT = 32781,
    ID_ZOOM_ALL = 32785,
    ID_OPTIONS = 32786,
    ID_SCROLL_LEFT = 32793,
    ID_SCROLL_RIGHT = 32794,
    ID_SCROLL_UP = 32795,
    ID_SCROLL_DOWN = 32796,
    ID_MAGNIFIER_ZOOM_IN = 32817,
    ID_MAGNIFIER_ZOOM_OUT = 32818,
    ID_MAGNIFIER_DEFAULT = 32819,
    ID_MAGNIFIER_HIDE = 32821,
    ID_MONOCHROME = 32825,
    ID_ROTATE_RIGHT = 32827,
    ID_ZOOM_PREVIOUS = 32828,
    ID_REALTIME_ZOOM = 32928,
    ID_FLIP = 32869,
    ID_MIRROR = 32870,
    ID_TOGGLE_BACKGROUND = 33028,
    ID_GRAYSCALE = 33032,
    ID_NORMAL = 33033,
    ID_COPY_DRAWING = 33045,
    ID_ZOOM_TO_HEIGHT = 33063,
};

// Tool modes the view commands switch.
enum : int {
    TOOLMODE_NONE = 0,
    TOOLMODE_ZOOMWINDOW = 2,
    TOOLMODE_REALTIMEZOOM = 9,
    TOOLMODE_PRINTREGION = 13,
};

// The Zoom Previous history: the ten newest zooms.
struct ZOOMHISTORY {
    struct ENTRY {
        double zoom = 0;
        double rotation = 0;
        int scrollX = 0;
        int scrollY = 0;
    };
    static constexpr int kEntries = 10;

    int count = 0;
    std::array<ENTRY, kEntries> entries{};

    // Appends; when full the oldest entry goes.
    void Push(const ENTRY& entry);
    // Removes and returns the newest entry; nothing when empty.
    std::optional<ENTRY> Pop();
    void Clear() { count = 0; }
};

class CQuorvexView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit CQuorvexView(QWidget* parent = nullptr);
    ~CQuorvexView() override;

    // Attaches the view to its document (the document template's job).
    void SetDocument(CQuorvexDoc* document);
    CQuorvexDoc* GetDocument() const { return m_pDocument; }

    // ---- framework steps -----------------------------------------------------------------
    virtual void OnInitialUpdate();
    virtual void OnUpdate();
    virtual void OnActivateView(bool activate);

    // ---- layout and coordinates ------------------------------------------------------------
    void GetRotatedPageSize(double& width, double& height) const;
    // Scroll sizes and bars from the zoom and the rotated page; the cache is made anew when
    // `allocate` is TRUE.
    virtual void UpdateLayout(BOOL allocate);
    BOOL ClientToDrawing(int& x, int& y, BOOL snap);
    void ClientToPageUnits(int& x, int& y) const;
    void DrawingToClient(int& x, int& y, BOOL windowRelative) const;
    void ClientToDisplayUnits(double& x, double& y) const;
    // Centring offsets for the current client size (a page smaller than the window is centred).
    void UpdateCentring();
    // The transform of the current page, zoom, orientation, scroll position and centring.
    qx::docview::ViewTransform GetTransform() const;

    // ---- drawing scale ---------------------------------------------------------------------
    void SetDrawingScale(int first, int second);
    void GetDrawingScale(int& first, int& second) const;
    double GetDrawingScaleFactor() const;

    // ---- state -------------------------------------------------------------------------------
    // The rendering shown is stale: render again at the next paint.
    void RedrawDrawing();
    bool IsMarkupVisible() const { return m_bShowMarkup; }
    double GetZoom() const { return m_dZoom; }
    void SetZoom(double zoom) { m_dZoom = zoom; }
    double GetRotation() const { return m_dRotation; }
    // Stores the rotation; the caller refreshes the layout.
    void SetRotation(double rotation) { m_dRotation = rotation; }
    bool IsMirrored() const { return m_bMirror; }
    void SetMirrored(bool mirror) { m_bMirror = mirror; }
    bool IsFlipped() const { return m_bFlip; }
    void SetFlipped(bool flip) { m_bFlip = flip; }
    bool IsFilled() const { return m_bFill; }
    int GetPage() const { return m_nPage; }
    const std::int32_t* GetPenVisibility() const { return m_PenVisible.data(); }
    void SetPenVisibility(const std::int32_t* visible);
    const PENTABLEENTRY* GetPenTable() const { return m_PenTable.data(); }
    void GetPenTable(PENTABLEENTRY* table) const;
    void SetPenTable(const PENTABLEENTRY* table);
    ZOOMHISTORY& GetZoomHistory() { return m_ZoomHistory; }
    // "%2.2f%%" of the zoom as a percentage of real size, in the frame's zoom box.
    void ShowZoomPercent(double percent);

    // ---- painting ------------------------------------------------------------------------------
    // The screen paint into a picture of the client area, in client pixels: the cached or newly
    // rendered page with its frame, the markup and the found-text mark. FALSE while unzoomed.
    BOOL OnDraw(qx::CDeviceContext& dc);
    // Before the window scrolls: a page cache only needs copying again, a window cache rendering.
    void OnScroll();
    // "Copy Drawing to Clipboard": a bitmap, an SVG picture or both, as "Clipboard" says.
    void OnCopyDrawing();
    // Renders the current page with the view's modes; the result of the document's Draw.
    virtual int RenderPage(qx::CDeviceContext& dc, double zoom, int offsetX, int offsetY,
                           const RECT& clip, BOOL printing, COLORREF background, BOOL cache);
    // Draws the markup of a page on top of a rendering whose page corner is at (pageX, pageY) of
    // the device.
    virtual void DrawMarkup(qx::CDeviceContext& dc, double zoom, int pageX, int pageY,
                            const RECT& clip, BOOL printing, COLORREF background, int page);
    // The background the current document is drawn on.
    COLORREF GetBackgroundColor() const;
    // Shows a found text's rectangle (drawing units: left, top, right, bottom) in the next paint.
    void ShowFoundText(const RECT& rect);
    BOOL HasPageCache() const { return m_bPageCache; }
    BOOL HasWindowCache() const { return m_bWindowCache; }
    SIZE GetCacheSize() const { return m_sizeCache; }

    // ---- zoom, rotation and view modes --------------------------------------------------------
    // Runs one of the view's commands; FALSE for an id the view does not handle.
    BOOL OnCommand(unsigned id);
    // Zoom by 1.5 keeping the client point (or the window centre) in place.
    void ZoomIn(const QPoint* point = nullptr);
    void ZoomOut();
    void ZoomToWidth();
    void ZoomToHeight();
    void ZoomAll();
    void ZoomUnscaled();
    void ZoomPrevious();
    // f relative to real size, keeping the window centre; no history entry.
    void SetZoomFactor(double f);
    // Optionally fits the rectangle (layout drawing units), then scrolls its top-left corner to
    // the window's top-left.
    virtual void ShowDrawingRect(const RECT& rect, BOOL fit);
    // Keeps every side of the zoomed page within 32,700 pixels and the whole page at least one.
    void LimitZoom();
    void RotateLeft();
    void RotateRight();
    void OnMirror();
    void OnFlip();
    void OnZoomWindow();
    void OnRealtimeZoom();
    int GetToolMode() const { return m_nToolMode; }
    // The arrow keys: a quarter of the client width in every direction.
    void OnScrollLeft();
    void OnScrollRight();
    void OnScrollUp();
    void OnScrollDown();
    BOOL HasHorizontalScrollBar() const;
    BOOL HasVerticalScrollBar() const;
    // The frame's reference window, when there is one.
    static CReferenceWindow* ReferenceWindow();

    // Reload File: reads the file again, keeps the page shown when it still exists.
    void OnReloadFile();

    // ---- printing ------------------------------------------------------------------------------
    // "Print...": the print dialog (none while the settings say so), then the job.
    void OnFilePrint();
    // "Print Preview": the pages as the application's printer would print them.
    void OnFilePrintPreview();
    // Prints without a dialog on the named printer (a queue, or a PDF file path), or on the
    // application's printer when the name is empty, or on `printer` when given. For the command
    // line, hot folders and batch printing. FALSE when nothing was printed.
    BOOL PrintUnattended(const QString& printerName = QString(), QPrinter* printer = nullptr);
    // "Print Direct...": the document's file as it lies on disk, as raw jobs, one per copy.
    void OnPrintDirect();
    // "Select Region to Print": toggles the print-region tool.
    void OnSelectPrintRegion();
    // The print-region tool's rectangle (layout drawing units): a region of at least 6 x 6 units
    // is selected and opens the print dialog with it chosen.
    void SetPrintRegion(const RECT& region);
    // Rotating, mirroring or flipping the view forgets the region.
    void ClearPrintRegion();
    BOOL IsPrintRegionSelected() const { return m_bPrintRegionSelected; }
    // The steps of a job; PrintJob runs them in order on the application's printer or `printer`.
    virtual BOOL OnPreparePrinting(CPrintInfo& info);
    void OnBeginPrinting(const PRINTMETRICS& metrics, CPrintInfo& info);
    void OnPrint(qx::CDeviceContext& dc, const PRINTMETRICS& metrics, CPrintInfo& info);
    void OnEndPrinting();
    BOOL PrintJob(CPrintInfo& info, QPrinter* printer = nullptr);
    // Begin, every page of the chosen range, end, on a prepared printer.
    BOOL PrintPages(QPrinter& printer, CPrintInfo& info);
    // The template with its macros (&t &d &f &F &P &p &s &u) replaced for the page printing now.
    void ExpandPrintMacros(const PRINTMETRICS& metrics, QString& out, const QString& text) const;
    void DrawWatermark(qx::CDeviceContext& dc, const PRINTMETRICS& metrics, int width, int height);
    void DrawHeaderFooter(qx::CDeviceContext& dc, const PRINTMETRICS& metrics);
    int GetPosterColumns() const { return m_nPosterColumns; }
    int GetPosterRows() const { return m_nPosterRows; }
    double GetPrintZoom() const { return m_dPrintZoom; }

    // Whether the first screen paint has happened.
    bool m_bFirstPaintDone = false;

protected:
    // Runs the initial zoom of the setting "InitZoomType" (fit all, fit width, real size).
    virtual void ApplyInitialZoom();
    // Makes the cache picture for a zoomed page of width x height pixels: the whole page while it
    // fits "bss" megabytes, else one screen, else none.
    virtual void AllocateCache(int width, int height);
    // One printed page: placement, drawing, markup, watermark, header and footer.
    void DrawPrintedPage(qx::CDeviceContext& dc, const PRINTMETRICS& metrics);
    void CapturePrintClient();
    // Ends a markup drawing tool when a view tool takes over.
    virtual void EndMarkupMode();
    // The tool cursor: an entry of the application's cursor table, 0 the normal cursor.
    virtual void SetToolCursor(int index);
    // Paints the surround, frame and shadow of a page smaller than the area, and the page's
    // background; a page filling the area only gets the background.
    void PaintPageBackground(qx::CDeviceContext& dc, int pageX, int pageY, const RECT& area,
                             COLORREF background) const;
    // The page's rendering from the cache onto the window.
    void CopyCache(qx::CDeviceContext& dc) const;
    void DrawHighlight(qx::CDeviceContext& dc);
    void PushZoomHistory();
    // Zoom about a client point (or the window centre); `layoutFirst` updates the layout before
    // the scroll position is set.
    void ZoomAbout(double zoom, const QPoint* point, bool layoutFirst);
    // The fits: 0 width, 1 height, 2 all.
    void FitZoom(int kind);
    void ScrollByStep(int dx, int dy);
    void SetScrollPosition(int x, int y);
    // Tells the reference window the new orientation.
    void OrientationChanged();
    // Reads the pen table the settings name for every new window into m_PenTable; a file that
    // cannot be read leaves the neutral table.
    virtual void AutoLoadPenTable(const QString& path);
    // Gives the reference window this view, its orientation and, once zoomed, its visible area.
    // `always`: also when the window already showed this view.
    virtual void ShowInReferenceWindow(bool always = true);

    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;

    CQuorvexDoc* m_pDocument = nullptr;

    double m_dZoom = 0.0;
    double m_dRotation = 0.0;
    bool m_bShowMarkup = true;
    bool m_bMirror = false;
    bool m_bFlip = false;
    bool m_bFill = true;
    int m_nPrintWidth = 0;
    int m_nPrintHeight = 0;
    double m_dPrintZoom = 0;
    int m_nPage = 0;
    int m_nOffsetX = 0;
    int m_nOffsetY = 0;
    std::array<std::uint8_t, 4> m_ToolFlags{};
    POINT m_ptToolAnchor{0, 0};
    POINT m_ptToolCurrent{0, 0};
    int m_nToolMode = 0;
    std::uint8_t m_bToolFlag = 0;
    std::vector<POINT> m_MeasurePoints;
    POINT m_ptLastMeasure{0, 0};
    std::optional<QCursor> m_hToolCursor;
    RECT m_rcPrintRegion{0, 0, 0, 0};
    BOOL m_bPrintRegionSelected = FALSE;
    BOOL m_bPrintRegion = FALSE;
    BOOL m_bPreview = FALSE;
    RECT m_rcPrintClient{0, 0, 0, 0};
    RECT m_rcCrop{0, 0, 0, 0};
    BOOL m_bRedraw = TRUE;
    BOOL m_bPageCache = FALSE;
    BOOL m_bWindowCache = FALSE;
    SIZE m_sizeCache{0, 0};
    QImage m_bmpCache;
    bool m_bMarkupFirstClick = true;
    std::array<PENTABLEENTRY, kPenTableEntries> m_PenTable{};
    std::array<std::int32_t, kPenTableEntries> m_PenVisible{};
    int m_bSnapMarker = 0;
    POINT m_ptSnapMarker{0, 0};
    int m_nSnapKind = 0;
    ZOOMHISTORY m_ZoomHistory;
    int m_nPosterColumns = 0;
    int m_nPosterRows = 0;
    int m_nPrintPage = 0;
    int m_nLastPen = -1;
    BOOL m_bHighlightPending = FALSE;
    RECT m_rcHighlight{0, 0, 0, 0};
    SIZE m_sizeLastClient{0, 0};
    BOOL m_bCapture = FALSE;
    int m_nDrawingScaleFirst = 1;
    int m_nDrawingScaleSecond = 1;
};
