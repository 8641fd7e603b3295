// The window that shows one document: zoom, rotation, mirror and flip, the layout of the zoomed
// page in the scrolled client area, the conversions between client pixels and drawing units, the
// window's pen table and pen visibility, and the cache the page is painted from.
#pragma once

#include "docview/ViewCommands.h"
#include "docview/ViewTransform.h"
#include "markup/AnnotateEvents.h"
#include "model/RenderOptions.h"
#include "platform/Types.h"
#include "util/controls/Bubble.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QString>

#include <array>
#include <memory>
#include <cstdint>
#include <optional>

class CAnnotate;
class CQuorvexDoc;
class CViewMarkupWindow;
class CReferenceWindow;
class QPrinter;
class QWheelEvent;
struct CPrintInfo;
struct PRINTMETRICS;
namespace qx {
class CDeviceContext;
struct DcBrush;
} // namespace qx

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
    ID_FIND_TEXT = 57636,
    ID_EXTRACT_TEXT = 32959,
    // Mouse tools.
    ID_QUERY = 32809,
    ID_MEASURE_LINE = 32810,
    ID_PAN = 32820,
    ID_MEASURE_AREA = 32824,
    ID_MEASURE_LENGTH = 32967,
    ID_MEASURE_RECT = 33050,
    ID_SELECT_AREA_SAVE = 33037,
    ID_SELECT_AREA_COPY = 57634,
    ID_SNAP_CENTER = 32960,
    ID_SNAP_ENDPOINT = 32961,
    ID_SNAP_MIDPOINT = 32997,
    ID_ENABLE_SNAP = 33083,
    ID_ELEMENT_PROPERTIES = 32917,
    ID_PASTE_MARKUP = 57637,
    ID_UNDO_MARKUP = 57643,
    // Pages and the zoom box.
    ID_NEXT_PAGE = 32798,
    ID_PREVIOUS_PAGE = 32799,
    ID_FIRST_PAGE = 33072,
    ID_LAST_PAGE = 33073,
    ID_GOTO_PAGE = 33068,
    ID_ZOOM_BOX = 33002,
    // PDF output.
    ID_PDF_PUBLISHER = 33115,
    ID_ADD_PDF_SIGNATURE = 33110,
    ID_APPEND_FILE = 33114,
    // Document features.
    ID_PEN_TABLE = 32806,
    ID_PAGE_EXTRACTOR = 33107,
    // Markup tools, defaults and edits.
    ID_MARKUP_SELECT = 32884,
    ID_LINEWIDTH_FIRST = 33006,
    ID_LINEWIDTH_LAST = 33016,
    ID_LINEWIDTH_CUSTOM_FIRST = 33017,
    ID_LINEWIDTH_CUSTOM_LAST = 33020,
    ID_LINEWIDTH_CUSTOM = 33100,
    ID_LINESTYLE_FIRST = 32945,
    ID_LINESTYLE_LAST = 32949,
    ID_FILL_FIRST = 32910,
    ID_FILL_LAST = 32916,
    ID_FILL_STYLE = 32908,
    ID_COLOR = 32905,
    ID_HIGHLIGHT = 32909,
    ID_DELETE = 32975,
    ID_SEND_TO_BACK = 32955,
    ID_BRING_TO_FRONT = 32954,
    ID_COPY_ELEMENT = 33104,
    ID_CHANGE_LAYER = 33057,
    ID_LAYERS = 32907,
    ID_SHOW_MARKUPS = 32900,
    ID_HIGHLIGHT_PATH = 33074,
    ID_INSERT_PICTURE = 32919,
    ID_PICTURE_CLIPBOARD = 32920,
    ID_PICTURE_FILE = 32921,
    ID_INSERT_SYMBOL = 33108,
    ID_ORTHOGONAL = 33059,
    // The colour buttons of the markup bars.
    ID_MARKUP_COLOR = 33098,
    ID_MARKUP_FILL_COLOR = 33099,
    // The markup element list's commands on its selected row.
    ID_GOTO_ELEMENT = 32983,
    ID_STATUS_FIRST = 32984,
    ID_STATUS_LAST = 32987,
    ID_LIST_OPTIONS = 32993,
    ID_LIST_PROPERTIES = 32992,
    ID_LIST_DELETE = 33066,
    ID_LIST_EXPORT = 33067,
    ID_LIST_CHANGE_LAYER = 33058,
    ID_RELOAD_FILE = 33035,
    ID_FILE_PRINT_PREVIEW = 57609,
    // Hands the full-screen toggle to the main frame (Escape in full screen).
    ID_TOGGLE_FULL_SCREEN = 101,
    // Commands of the main frame the view sends.
    ID_FULL_SCREEN = 32787,
    ID_TOGGLE_SNAP = 1277,
    ID_FILE_PRINT = 57607,
};

// Tool modes the view commands switch.
enum : int {
    TOOLMODE_NONE = 0,
    TOOLMODE_SELECTCOPY = 1,
    TOOLMODE_ZOOMWINDOW = 2,
    TOOLMODE_QUERY = 3,
    TOOLMODE_MEASURELINE = 4,
    TOOLMODE_PAN = 5,
    TOOLMODE_MEASUREAREA = 6,
    TOOLMODE_MARKUPDRAW = 7,
    TOOLMODE_MARKUPSELECT = 8,
    TOOLMODE_REALTIMEZOOM = 9,
    TOOLMODE_MIDDLEPAN = 10,
    TOOLMODE_MEASURELENGTH = 11,
    TOOLMODE_SELECTSAVE = 12,
    TOOLMODE_PRINTREGION = 13,
    TOOLMODE_MEASURERECT = 14,
    TOOLMODE_CROP = 15,
    TOOLMODE_HIGHLIGHTPATH = 16,
};

// The tool cursors: the program's cursor pictures by resource number, 32 x 32 one-bit with the
// hot spot each tool points with.
enum : int {
    IDC_ZOOM_WINDOW = 139,
    IDC_SELECT_AREA = 140,
    IDC_QUERY = 169,
    IDC_MAGNIFIER = 171,
    IDC_PAN = 172,
    IDC_PAN_DRAG = 174,
    IDC_MEASURE = 201,
    IDC_REALTIME_ZOOM = 208,
    IDC_PRINT_REGION = 269,
    // The system's text cursor.
    IDC_IBEAM = 32513,
};
QCursor ToolCursorFromResource(int resource);
// The application's cursor table by its order (1 to 17): the resource of an entry, 0 for none;
// and the entry of a resource, 0 for none.
int ToolCursorResourceAt(int index);
int ToolCursorIndexOf(int resource);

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

class CQuorvexView : public QAbstractScrollArea, public CAnnotateEvents {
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
    // Sets the zoom (pixels per drawing unit) within its limits and shows the page anew; the
    // scroll positions stay as far as the new range allows.
    void SetZoom(double zoom);
    double GetRotation() const { return m_dRotation; }
    // Stores the rotation; the caller refreshes the layout.
    void SetRotation(double rotation) { m_dRotation = rotation; }
    bool IsMirrored() const { return m_bMirror; }
    void SetMirrored(bool mirror) { m_bMirror = mirror; }
    bool IsFlipped() const { return m_bFlip; }
    void SetFlipped(bool flip) { m_bFlip = flip; }
    bool IsFilled() const { return m_bFill; }
    int GetPage() const { return m_nPage; }
    int GetCurrentPage() const { return m_nPage; }
    const std::int32_t* GetPenVisibility() const { return m_PenVisible.data(); }
    void SetPenVisibility(const std::int32_t* visible);
    // Draws the pane's thumbnails of this view's document again (after its pens changed).
    void RefreshPageThumbnails();
    const PENTABLEENTRY* GetPenTable() const { return m_PenTable.data(); }
    void GetPenTable(PENTABLEENTRY* table) const;
    void SetPenTable(const PENTABLEENTRY* table);
    // "Pen Table..." and "Pen Visibility Control...": the pens the current page uses, edited in
    // their dialogs; only a drawing with pens offers them.
    bool HasPens() const;
    void OnPenTable();
    void OnPenVisibility();
    // Comparison and overlays: "&Compare Files..." (or, while comparing, its end), "Close Compare
    // File", "Save Comparison Result to File...", "Comparison Options...", "Add &Overlay File...",
    // "Overlay Settings..." and "&Close All Overlay Files".
    void OnCompareFiles();
    void OnCloseCompareFile();
    void OnSaveComparison();
    void OnCompareOptions();
    void OnAddOverlay();
    void OnOverlaySettings();
    void OnCloseAllOverlays();
    ZOOMHISTORY& GetZoomHistory() { return m_ZoomHistory; }
    // "%2.2f%%" of the zoom as a percentage of real size, in the frame's zoom box.
    void ShowZoomPercent(double percent);
    // The frame's zoom box and drawing-scale box show this view's zoom and scale.
    void ShowZoomAndScale();

    // ---- painting ------------------------------------------------------------------------------
    // The screen paint into a picture of the client area, in client pixels: the cached or newly
    // rendered page with its frame, the markup and the found-text mark. FALSE while unzoomed.
    // Whether the view has painted the document once: work that can wait for it waits.
    bool HasPainted() const { return m_bFirstPaintDone; }
    BOOL OnDraw(qx::CDeviceContext& dc);
    // Before the window scrolls: a page cache only needs copying again, a window cache rendering.
    void OnScroll();
    // "Copy Drawing to Clipboard": a bitmap, an SVG picture or both, as "Clipboard" says.
    void OnCopyDrawing();
    // Renders the current page with the view's modes; the result of the document's Draw.
    virtual int RenderPage(qx::CDeviceContext& dc, double zoom, int offsetX, int offsetY, const RECT& clip,
                           BOOL printing, COLORREF background, BOOL cache);
    // Draws the markup of a page on top of a rendering whose page corner is at (pageX, pageY) of
    // the device.
    virtual void DrawMarkup(qx::CDeviceContext& dc, double zoom, int pageX, int pageY, const RECT& clip,
                            BOOL printing, COLORREF background, int page);
    // The background the current document is drawn on.
    COLORREF GetBackgroundColor() const;
    // Shows a found text's rectangle (drawing units: left, top, right, bottom) in the next paint.
    void ShowFoundText(const RECT& rect);
    // "Undo Crop": the current page as it was before its last crop.
    void OnUndoCrop();
    // "Crop Dialog...": crops the current page by the margins the dialog is given.
    void OnCropDialog();
    // "Find Text...": the dialog, then the first string of the current page that matches is
    // zoomed to, centred and marked.
    void OnFindText();
    // Zooms to a found text's box (drawing units), centres it and marks it in the next paint.
    void ZoomToFoundText(int left, int bottom, int right, int top);
    BOOL HasPageCache() const { return m_bPageCache; }
    BOOL HasWindowCache() const { return m_bWindowCache; }
    SIZE GetCacheSize() const { return m_sizeCache; }

    // ---- zoom, rotation and view modes --------------------------------------------------------
    // Runs one of the view's commands; FALSE for an id the view does not carry out.
    BOOL OnCommand(unsigned id);
    // The view's command table (docview/ViewCommands.h).
    static std::span<const qx::docview::ViewCommand> CommandTable();
    // Enabled state and check mark of a command as its row gives them now. Asking for the pan
    // tool's state ends the tool when the whole page fits the window.
    qx::docview::ViewCommandState GetCommandState(unsigned id);
    // The same without ending anything.
    qx::docview::ViewCommandState QueryCommandState(unsigned id) const;
    // Command 101: hands the full-screen toggle to the main frame.
    void OnToggleFullScreen();
    // Zoom In, Zoom Out and Default of the detail magnifier (its menu and the view's commands).
    static void OnMagnifierScale(unsigned id);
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
    // Turns the view to the rotation and lays the page out for it, as the rotate commands do.
    void ApplyRotation(double rotation);
    // A rotation given at the start: the turned page takes the zoom a new view starts with, as
    // a file opened turned would.
    void ApplyStartRotation(double rotation);
    void OnMirror();
    void OnFlip();
    void OnZoomWindow();
    void OnRealtimeZoom();
    int GetToolMode() const { return m_nToolMode; }
    // The cursor resource of the current tool, 0 for none.
    int GetToolCursorResource() const { return m_nToolCursorResource; }
    const std::optional<QCursor>& GetToolCursor() const { return m_hToolCursor; }

    // ---- mouse tools -------------------------------------------------------------------------
    void OnMouseMove(unsigned flags, QPoint point);
    void OnLButtonDown(unsigned flags, QPoint point);
    void OnLButtonUp(unsigned flags, QPoint point);
    void OnLButtonDblClk(unsigned flags, QPoint point);
    void OnRButtonDown(unsigned flags, QPoint point);
    // Shows the context menu of the selection or of the view at the screen point.
    void OnContextMenu(QPoint screen);
    // "Select Area and Copy to Clipboard" and the context menus' "Copy": the selected markup
    // element in the markup select tool, else the area copy tool.
    void OnCopy();
    // The middle button pans while held ("CadZP" on) or starts the automatic scrolling.
    void OnMButtonDown(unsigned flags, QPoint point);
    void OnMButtonUp(unsigned flags, QPoint point);
    // One zoom step per wheel message ("CadZP" on, or Ctrl held), else the scroll view's scrolling.
    BOOL OnMouseWheel(unsigned flags, int delta, QPoint screen);
    // Opens the automatic scrolling's indicator window; FALSE when the view cannot scroll.
    BOOL StartAutoScroll(QPoint press);
    // The indicator window while it is open.
    QWidget* GetAutoScrollWindow() const { return m_pWheelWnd; }
    void OnKeyDown(unsigned key, unsigned repeat, unsigned flags);
    void OnChar(unsigned character, unsigned repeat, unsigned flags);
    // Sets the cursor the markup, the tool or the magnifier asks for; TRUE when the markup did.
    BOOL OnSetCursor();
    // The menu OnContextMenu builds for the current state (182, 237 or 238); null when no menu
    // is due, and then the one suppressed menu has been used up.
    QMenu* CreateContextMenu();
    // The context menu shown last, while it is open.
    QMenu* GetContextMenu() const { return m_pContextMenu; }
    CBubble& GetInfoBubble() { return m_wndInfoBubble; }
    // How long the info bubble stays up, in milliseconds.
    static constexpr int kInfoBubbleTimeout = 15000;
    // The picture the rubber bands, the snap marker and the markup's drawing feedback are XORed
    // into; the paint XORs it over the page. Drawing a figure twice removes it.
    QImage& GetFeedbackImage();
    // The strokes a markup tool draws in their own colour while the button is held, laid over
    // the page as they are (transparent where there are none).
    QImage& GetOverlayImage();
    // A repaint the markup asks for ends the inverted figures of its gesture, as a repaint of the
    // window does: the rubber lines of a finished polyline, the strokes of a freehand line. The
    // snap marker goes with them.
    void ClearFeedback();
    // The selection tracker's frame, XORed like the bands.
    void DrawTrackerFrame(const QRect& rect);
    // Draws a figure in the inverting raster operation: each pixel becomes the complement of
    // (pixel XOR pen or brush colour).
    void DrawBand(QPoint a, QPoint b);
    void DrawMeasureLine(QPoint a, QPoint b);
    void DrawMeasurePolyline(int count, const POINT* points);
    void DrawMeasureRect(const POINT* points);
    void DrawSnapMark(int x, int y, int kind);
    void EraseSnapMark();
    void CaptureMouse();
    void ReleaseMouse();
    int GetMeasurePointCount() const { return m_nMeasurePoints; }
    const POINT* GetMeasurePoints() const { return m_MeasurePoints.data(); }
    bool IsSnapMarkShown() const { return m_bSnapMark; }
    QPoint GetSnapMark() const { return m_ptSnapMark; }
    const RECT& GetCropSelection() const { return m_rcCropSelection; }
    static constexpr int kMeasurePoints = 128;

    // ---- markup commands ------------------------------------------------------------------------
    // Whether a markup command can run now (paste while the clipboard offers markup, undo).
    BOOL IsMarkupCommandEnabled(unsigned id) const;
    // The stamp tool of the toolbox: its text (63 characters are kept) and colours; a second call
    // while it is active ends it.
    void StartStampTool(const QString& text, COLORREF color, COLORREF fillColor);
    // The toolbox button of the container's current tool pops up again.
    void ReleaseMarkupToolButton();
    // The element property sheet for the selected element.
    void OnElementProperties();
    // Shows one element: its page, zoomed to it with a margin, its info in the bubble and its row
    // selected in the markup list. A point element (no extent) changes nothing.
    void ZoomToElement(int index);
    // The markup list pane's commands on its selected row.
    void OnGotoElement();
    void OnMarkupListProperties();
    void OnMarkupListDelete();
    void OnMarkupListExport();
    void OnChangeElementLayer();
    void OnMarkupListChangeLayer();
    void OnOrthogonalMode();
    BOOL IsOrthogonalMode() const;
    // Set Status of the markup list: 0 none, 1 accepted, 2 completed, 3 rejected.
    void OnSetElementStatus(int status);

    // ---- markup events ---------------------------------------------------------------------------
    void OnElementAdded(int id) override;
    void OnElementDeleted(int id) override;
    void OnElementChanged(int id) override;
    void OnShowNote(int id) override;
    void OnOpenLink(const char16_t* target) override;
    void OnStatusText(const char16_t* text) override;
    void OnPlaySound(int id) override;
    void OnMarkupLoaded() override;
    void OnColorsChanged(int layer) override;

    // ---- pages and the zoom box ----------------------------------------------------------------
    // Shows another page (0 .. count - 1; others are ignored), keeping zoom, rotation and scroll.
    void GoToPage(int page);
    void OnNextPage();
    void OnPreviousPage();
    void OnGotoPageDialog();
    // Whether a page command (or Extract Text, which needs text on the drawing) can run now.
    BOOL IsCommandEnabled(unsigned id) const;
    // The zoom box: the text of its edit field after Enter, and a chosen entry of its list.
    void OnZoomBoxCommand(const QString& text);
    void OnZoomBoxSelect(int index);
    // The zoom for a fraction of real size; a fraction that is no positive number is ignored.
    void ApplyZoomFraction(double fraction);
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

    // ---- PDF output ----------------------------------------------------------------------------
    // "PDF Publisher": the wizard of format, security and output file, then the conversion with
    // those choices for this one file; the settings are as before afterwards.
    void OnPdfPublisher();
    // Enabled unless the document may not be saved from.
    BOOL OnUpdatePdfPublisher() const;
    // "Add PDF Signature": the signature settings, then the signer on the open PDF file; a
    // signer that did not sign is reported with its reason.
    void OnAddPdfSignature();
    // "Append File": another file of the same kind (vector or raster) as further pages; the view
    // then shows the last page.
    void OnAppendFile();

    // ---- sending by e-mail ---------------------------------------------------------------------
    // The drawing converted to PDF at its own size, to a JPEG of the size the Send As JPEG dialog
    // gives, or packed with its markup file into a ZIP archive, handed to the mail program.
    void OnSendAsPdf();
    void OnSendAsJpeg();
    void OnSendAsZip();

    // ---- page extractor and file information ---------------------------------------------------
    // "Page Extractor...": the dialog of format and output folder, then every page of the document
    // converted to a file of its own. Nothing is written where the document may not be saved from.
    void OnPageExtractor();
    // "File Information...": the sheet of the file's properties, the pens it uses, its pictures
    // and the current page's stored properties.
    void OnFileInformation();

    // ---- printing ------------------------------------------------------------------------------
    // "Print...": the print dialog (none while the settings say so), then the job.
    void OnFilePrint();
    // "Print Preview": the pages as the application's printer would print them.
    void OnFilePrintPreview();
    // Prints without a dialog on the named printer (a queue, or a PDF file path), or on the
    // application's printer when the name is empty, or on `printer` when given. For the command
    // line, hot folders and batch printing. With `printTo` the application's printer is printed
    // to as a named one: the plot settings' paper, orientation and bin apply. FALSE when nothing
    // was printed.
    BOOL PrintUnattended(const QString& printerName = QString(), QPrinter* printer = nullptr,
                         BOOL printTo = FALSE);
    // "Print Direct...": the document's file as it lies on disk, as raw jobs, one per copy.
    void OnPrintDirect();
    // "Select Region to Print": toggles the print-region tool.
    void OnSelectPrintRegion();
    // The print-region tool's rectangle (layout drawing units): a region of at least 6 x 6 units
    // is selected and opens the print dialog with it chosen.
    void SetPrintRegion(const RECT& region);
    // Keeps the region with its corners in order; TRUE when it is big enough to print.
    BOOL StorePrintRegion(const RECT& region);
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
    // One printed page: placement, drawing, markup, watermark, header and footer. What stopped
    // the page short (a cancel, a limit) goes into info.
    void DrawPrintedPage(qx::CDeviceContext& dc, const PRINTMETRICS& metrics, CPrintInfo& info);
    // The printed page's markup over its drawing; false when the job was cancelled meanwhile.
    bool DrawPrintedMarkup(qx::CDeviceContext& dc, const PRINTMETRICS& metrics, CPrintInfo& info, double zoom,
                           int offsetX, int offsetY, const RECT& clip, int page);
    void CapturePrintClient();
    // Ends a markup drawing tool when a view tool takes over.
    virtual void EndMarkupMode();
    // The markup container of the document shown: it gets the mouse and keys while no view tool
    // takes them. Null without a document.
    CAnnotate* GetMarkup() const;
    // The markup hook-ups that need markup editing: the query and path highlighting, the
    // measuring results, the area copy and save and the element properties.
    virtual void OnQueryClick(QPoint point);
    virtual void OnHighlightPathClick(QPoint point);
    // The result of a line or rectangle at the release, or the report of a polygon or polyline.
    virtual void ReportMeasurement(QPoint point);
    virtual void OnSelectAreaDone(int tool, const RECT& area);
    // The current page as SVG at `zoom` pixels per drawing unit, as the view lays it out, on a
    // width x height picture whose corner sits at (-offsetX, -offsetY) of the laid-out page
    // measured from its lower left; empty when it cannot be made.
    QByteArray PageSvg(double zoom, int width, int height, double offsetX, double offsetY) const;
    void wheelEvent(QWheelEvent* event) override;
    // The measuring tools' running result while the mouse moves.
    void ShowLiveMeasurement();
    // The report of a measured polygon or polyline: the measure report or the bubble and clipboard.
    void FinishMeasurement(QPoint point);
    // Hands the view's window side and events to the document's markup; another view of the same
    // document takes them over when it is activated.
    void BindMarkup();
    void UnbindMarkup();
    // Refills the markup list once, after the current event: a refill from inside a delete would
    // still list the element being removed.
    void RefillMarkupList();
    // The drawing tool commands' rule: toggles the element type's tool with its cursor.
    void ToggleMarkupTool(int type, int cursor);
    // The drawing tool of a command of the table (its row names the element type).
    void OnMarkupTool(unsigned id);
    // The markup commands of the table.
    void OnMarkupSelect();
    void OnHighlightPath();
    void OnHighlightMode();
    void OnMarkupColor();
    void OnLayers();
    void OnInsertSymbol();
    void OnDeleteSelected();
    // Bring to Front and Send to Back.
    void OnElementOrder(unsigned id);
    void OnListOptions();
    static void OnLineWidth(unsigned id);
    void OnCustomLineWidth();
    void OnFillType(unsigned id);
    // Select Area and Copy, Select Area and Save: the area tool (given again it stays).
    void OnSelectArea(unsigned id);
    // Whether the conditions of a command's row hold now.
    bool NeedsHold(std::uint32_t needs) const;
    // The check mark of a row for one of its ids: -1 none.
    int CommandMark(const qx::docview::ViewCommand& row, unsigned id) const;
    // The zoomed page is larger than the window in some direction.
    bool PageExceedsWindow() const;
    void EnterPictureTool(bool fromClipboard);
    void PasteMarkup();
    // The markup and the element index of the markup list's selected row; null without a row or
    // when the markup may not be changed.
    CAnnotate* ListRowToEdit(int* row) const;
    void UndoMarkup();
    // Runs the property sheet on the container's selected element.
    void RunElementSheet();
    // Plays a sound element's wave without waiting for its end.
    virtual void PlayWave(const QByteArray& wave);
    // Sets a tool cursor from its resource number (0: none) and shows it at once; the picture is
    // the application's cursor table entry of that resource.
    void SetToolCursorResource(int resource);
    // Gives the markup container the view's placement, page, zoom and orientation.
    void PrepareMarkup();
    // Ends a measuring figure still on the screen (a polyline, line or rectangle band).
    void EraseMeasuring();
    // Moves the measuring figures with the drawing after a scroll, zoom or turn.
    void FollowTransform();
    // The detail magnifier's picture of the drawing round the mouse point, while it is shown.
    void DrawMagnifier(QPoint point);
    // XORs a figure drawn by `draw` onto the feedback picture, then repaints its rectangle.
    template <class Draw> void XorFigure(COLORREF pen, const qx::DcBrush& brush, QRect bounds, Draw&& draw);
    BOOL SnapRequested() const;
    void EnterTool(int tool, int cursor, bool measuring);
    // A client point in the drawing units of the unturned layout (the print region's units).
    POINT ClientToLayoutUnits(QPoint point) const;
    void ZoomToBand();
    void CropToBand(QPoint point);
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The tool cursor: an entry of the application's cursor table (1 to 17), 0 the normal cursor.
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
    int m_nToolMode = 0;
    std::optional<QCursor> m_hToolCursor;
    int m_nToolCursorResource = 0;
    int m_nSavedToolMode = 0;
    int m_nSavedToolCursorResource = 0;
    QPointer<QWidget> m_pWheelWnd;
    QPoint m_ptAnchor;
    QPoint m_ptCurrent;
    bool m_bBand = false;
    bool m_bLineBand = false;
    bool m_bPolyline = false;
    bool m_bRectBand = false;
    bool m_bMeasuring = false;
    std::array<POINT, kMeasurePoints> m_MeasurePoints{};
    int m_nMeasurePoints = 0;
    QPoint m_ptLastMouse;
    RECT m_rcCropSelection{0, 0, 0, 0};
    bool m_bContextMenuAllowed = true;
    bool m_bSnapMark = false;
    QPoint m_ptSnapMark;
    int m_nSnapMarkKind = 0;
    int m_nQueryPen = -1;
    CBubble m_wndInfoBubble;
    QImage m_imgFeedback;
    QImage m_imgOverlay;
    // The placement the measuring figures on the feedback picture were drawn with.
    qx::docview::ViewTransform m_feedbackTransform;
    QPointer<QMenu> m_pContextMenu;
    bool m_bLeftDown = false;
    RECT m_rcPrintRegion{0, 0, 0, 0};
    BOOL m_bPrintRegionSelected = FALSE;
    BOOL m_bPrintRegion = FALSE;
    // The job prints the displayed portion (set when printing begins).
    bool m_bPrintPortion = false;
    BOOL m_bPreview = FALSE;
    RECT m_rcPrintClient{0, 0, 0, 0};
    RECT m_rcCrop{0, 0, 0, 0};
    BOOL m_bRedraw = TRUE;
    BOOL m_bPageCache = FALSE;
    BOOL m_bWindowCache = FALSE;
    SIZE m_sizeCache{0, 0};
    QImage m_bmpCache;
    std::array<PENTABLEENTRY, kPenTableEntries> m_PenTable{};
    std::array<std::int32_t, kPenTableEntries> m_PenVisible{};
    int m_nSnapKind = 0;
    ZOOMHISTORY m_ZoomHistory;
    int m_nPosterColumns = 0;
    int m_nPosterRows = 0;
    int m_nPrintPage = 0;
    int m_nLastPen = -1;
    BOOL m_bHighlightPending = FALSE;
    RECT m_rcHighlight{0, 0, 0, 0};
    SIZE m_sizeLastClient{0, 0};
    BOOL m_bCaptured = FALSE;
    int m_nDrawingScaleFirst = 1;
    int m_nDrawingScaleSecond = 1;
    // What the markup container asks of this window (cursor, bubble, tracker, feedback).
    std::unique_ptr<CViewMarkupWindow> m_pMarkupWindow;
    bool m_bListRefillPending = false;
    // The element index last shown by "Show Next Markup Element".
    int m_nNextElement = -1;
};
