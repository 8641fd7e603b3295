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

    // Reload File: reads the file again, keeps the page shown when it still exists.
    void OnReloadFile();

    // Whether the first screen paint has happened.
    bool m_bFirstPaintDone = false;

protected:
    // Runs the initial zoom of the setting "InitZoomType" (fit all, fit width, real size).
    virtual void ApplyInitialZoom();
    // Makes the cache picture for the current layout.
    virtual void AllocateCache();
    // Reads the pen table the settings name for every new window into m_PenTable; a file that
    // cannot be read leaves the neutral table.
    virtual void AutoLoadPenTable(const QString& path);
    // Gives the reference window this view, its orientation and, once zoomed, its visible area.
    virtual void ShowInReferenceWindow();

    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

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
