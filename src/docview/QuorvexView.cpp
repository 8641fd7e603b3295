/*
 * Shows one page of a document in a scrolling widget and keeps the surrounding frame, the
 * reference window and the markup in step with it. Zoom, rotation, mirroring, scroll position and
 * centring offsets are gathered by GetTransform into one ViewTransform, which maps between client
 * and drawing coordinates and gives the layout its page size. Changes of size, scale or file go
 * through UpdateLayout, which sets the scroll bars and, on request, has the page cache made again.
 * The document is not owned: the view registers with it, and several views may share its markup,
 * which is bound anew on activation.
 */
#include "docview/QuorvexView.h"

#include "app/Settings.h"
#include "docview/FrameServices.h"
#include "docview/QuorvexDoc.h"
#include "docview/ReferenceWindow.h"
#include "docview/ViewMarkupWindow.h"
#include "markup/Annotate.h"
#include "platform/Format.h"

#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>

using qx::docview::Frame;

// ---- ZOOMHISTORY -------------------------------------------------------------------------------

void ZOOMHISTORY::Push(const ENTRY& entry)
{
    // A full history drops its oldest entry and moves the rest down by one, so the newest is at
    // count - 1 in either case.
    if (count >= kEntries) {
        std::move(entries.begin() + 1, entries.end(), entries.begin());
        count = kEntries - 1;
    }
    entries[static_cast<std::size_t>(count++)] = entry;
}

// Gives back the newest entry first, and nothing when the history is empty. The slot is not wiped;
// the next Push overwrites it.
std::optional<ZOOMHISTORY::ENTRY> ZOOMHISTORY::Pop()
{
    if (count <= 0)
        return std::nullopt;
    return entries[static_cast<std::size_t>(--count)];
}

// ---- construction ------------------------------------------------------------------------------

CQuorvexView::CQuorvexView(QWidget* parent) : QAbstractScrollArea(parent)
{
    for (PENTABLEENTRY& e : m_PenTable)
        e = PENTABLEENTRY{-1, -1, 0.01, 0xFFFFFFFFu};
    // All pens start visible, so a view that is given no pen choice hides nothing.
    m_PenVisible.fill(1);
    m_nDrawingScaleFirst = theSettings.DefaultScaleFirst;
    m_nDrawingScaleSecond = theSettings.DefaultScaleSecond;
    // The bars stay off until UpdateLayout finds the page larger than the viewport.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every pixel of the client area comes from OnDraw: nothing is erased first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    // The tools follow the mouse without a button held (snap marker, coordinates, magnifier).
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    m_wndInfoBubble.Create();
}

CQuorvexView::~CQuorvexView()
{
    // The window may be showing another view by now, so it is released only when it still points
    // here; otherwise it would keep a pointer to a destroyed view.
    if (CReferenceWindow* window = ReferenceWindow(); window && window->GetView() == this)
        window->SetView(nullptr);
    UnbindMarkup();
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

void CQuorvexView::SetDocument(CQuorvexDoc* document)
{
    // The markup is released while the old document is still attached, and bound again only after
    // the new one has been registered. A null document simply leaves the view empty.
    UnbindMarkup();
    if (m_pDocument)
        m_pDocument->RemoveView(this);
    m_pDocument = document;
    if (m_pDocument) {
        m_pDocument->AddView(this);
        BindMarkup();
    }
}

void CQuorvexView::BindMarkup()
{
    CAnnotate* markup = GetMarkup();
    if (!markup)
        return;
    // Created at the first binding and reused afterwards, so binding again on each activation
    // makes no second window.
    if (!m_pMarkupWindow)
        m_pMarkupWindow = std::make_unique<CViewMarkupWindow>(this);
    if (markup->GetView() != m_pMarkupWindow.get())
        markup->SetView(m_pMarkupWindow.get());
    markup->SetEvents(this);
}

void CQuorvexView::UnbindMarkup()
{
    CAnnotate* markup = GetMarkup();
    if (!markup)
        return;
    // Another view of the same document may have taken the markup over since.
    if (m_pMarkupWindow && markup->GetView() == m_pMarkupWindow.get())
        markup->SetView(nullptr);
    // Checked apart from the window above, since the two bindings can have passed to another view
    // independently.
    if (markup->GetEvents() == this)
        markup->SetEvents(nullptr);
}

// ---- framework steps ---------------------------------------------------------------------------

void CQuorvexView::OnInitialUpdate()
{
    if (auto* frame = Frame())
        frame->SetPagesPaneDocument(this, m_pDocument);
    OnUpdate();
}

void CQuorvexView::OnUpdate()
{
    // The starting rotation and the file's own add up: 90 from the settings and 90 from the file
    // show the page at 180, and new texts then get an angle of 360 - 180 = 180.
    m_dRotation = theSettings.InitRotated ? theSettings.InitRotation : 0.0;
    if (theSettings.UseRotateInstruction && m_pDocument)
        m_dRotation += m_pDocument->GetFileRotation();
    // New stamps and texts stand upright in the rotated view.
    if (m_pDocument)
        m_pDocument->GetAnnotate()->SetTextAngle(360.0 - m_dRotation);
    if (theSettings.AutoLoadPenTable && !theSettings.AutoLoadPenTableName.isEmpty())
        AutoLoadPenTable(theSettings.AutoLoadPenTableName);
    // The zoom comes after the rotation is settled, because a turned page has a different width
    // and height to fit.
    ApplyInitialZoom();
    // Emptied after the initial zoom, so that going back cannot lead to a view from before this
    // update.
    m_ZoomHistory.Clear();
    ShowInReferenceWindow(true);
    if (auto* frame = Frame(); frame && m_pDocument)
        frame->UpdatePageCombo(m_nPage, m_pDocument->GetPageCount());
}

void CQuorvexView::OnActivateView(bool activate)
{
    auto* frame = Frame();
    if (!frame)
        return;
    if (activate) {
        // Another view of the same document may have held the markup while this one was inactive.
        BindMarkup();
        if (m_pDocument)
            frame->UpdatePageCombo(m_nPage, m_pDocument->GetPageCount());
        ShowZoomAndScale();
        frame->FillMarkupList(this, m_pDocument ? m_pDocument->GetAnnotate() : nullptr);
        frame->SetPagesPaneDocument(this, m_pDocument);
        ShowInReferenceWindow(false);
    } else {
        // A measurement's or query's box belongs over this view, not over the next one.
        m_wndInfoBubble.Hide();
        // Empties the list only while it shows this view: the view activated next may have
        // filled it already.
        frame->FillMarkupList(this, nullptr);
    }
}

void CQuorvexView::ApplyInitialZoom()
{
    // Other values of InitZoomType leave the zoom as it is.
    switch (theSettings.InitZoomType) {
    case 0:
        ZoomAll();
        break;
    case 1:
        ZoomToWidth();
        break;
    case 2:
        ZoomUnscaled();
        break;
    default:
        break;
    }
}

void CQuorvexView::ShowInReferenceWindow(bool always)
{
    CReferenceWindow* window = ReferenceWindow();
    if (!window)
        return;
    // SetView is called in either case; always only decides whether to go on when it returns
    // false.
    if (!window->SetView(this) && !always)
        return;
    window->SetOrientation(m_dRotation, m_bMirror, m_bFlip);
    // A zoom of zero has no visible area and would divide by zero. Otherwise pixels become page
    // units: scrolled to 200 in a viewport 800 wide at zoom 0.5, the rectangle runs from 400 to
    // 2000.
    if (m_dZoom != 0) {
        const int sx = horizontalScrollBar()->value();
        const int sy = verticalScrollBar()->value();
        const RECT visible{static_cast<int>(sx / m_dZoom), static_cast<int>(sy / m_dZoom),
                           static_cast<int>((sx + viewport()->width()) / m_dZoom),
                           static_cast<int>((sy + viewport()->height()) / m_dZoom)};
        window->SetVisibleRect(&visible);
    }
}

CReferenceWindow* CQuorvexView::ReferenceWindow()
{
    auto* frame = Frame();
    return frame ? frame->GetReferenceWindow() : nullptr;
}

// ---- layout ------------------------------------------------------------------------------------

qx::docview::ViewTransform CQuorvexView::GetTransform() const
{
    // A fresh snapshot on each call, so a caller that changes zoom, rotation or scroll position
    // has to ask again. Without a document the page size keeps the defaults of ViewTransform.
    qx::docview::ViewTransform t;
    if (m_pDocument) {
        const SIZE page = m_pDocument->GetPageSize();
        t.pageWidth = page.cx;
        t.pageHeight = page.cy;
    }
    t.zoom = m_dZoom;
    t.rotation = m_dRotation;
    t.mirror = m_bMirror;
    t.flip = m_bFlip;
    t.scrollX = horizontalScrollBar()->value();
    t.scrollY = verticalScrollBar()->value();
    t.offsetX = m_nOffsetX;
    t.offsetY = m_nOffsetY;
    return t;
}

void CQuorvexView::GetRotatedPageSize(double& width, double& height) const
{
    GetTransform().RotatedPageSize(width, height);
}

void CQuorvexView::UpdateCentring()
{
    // The offsets are worked out on a copy and only they are written back; zoom and scroll
    // position stay untouched.
    qx::docview::ViewTransform t = GetTransform();
    t.UpdateCentring(viewport()->width(), viewport()->height());
    m_nOffsetX = t.offsetX;
    m_nOffsetY = t.offsetY;
}

void CQuorvexView::UpdateLayout(BOOL allocate)
{
    int cx = 0, cy = 0;
    GetTransform().ZoomedPageSize(cx, cy);
    setHorizontalScrollBarPolicy(viewport()->width() < cx ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(viewport()->height() < cy ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    if (allocate)
        AllocateCache(cx, cy);
    // Measured again only after the policies are set, since a bar that appears takes space from
    // the viewport.
    const int cw = viewport()->width();
    const int ch = viewport()->height();
    // The range is the part of the page that does not fit: 2000 pixels in a viewport of 800 give 0
    // to 1200. A page that fits gives 0 to 0, which also brings the scroll position back to 0.
    horizontalScrollBar()->setRange(0, std::max(0, cx - cw));
    horizontalScrollBar()->setPageStep(std::max(1, cw));
    horizontalScrollBar()->setSingleStep(std::max(1, cw / 10));
    verticalScrollBar()->setRange(0, std::max(0, cy - ch));
    verticalScrollBar()->setPageStep(std::max(1, ch));
    verticalScrollBar()->setSingleStep(std::max(1, ch / 10));

    ShowZoomAndScale();
}

void CQuorvexView::ShowZoomAndScale()
{
    const int dpi = std::max(1, logicalDpiX());
    const int res = m_pDocument ? m_pDocument->GetResolution() : 0;
    // 100 percent means that an inch of the drawing covers a logical inch of the screen: 1000
    // units per inch at 96 dpi reach it at a zoom of 0.096.
    ShowZoomPercent(static_cast<double>(res) / dpi * m_dZoom * 100.0);
    if (auto* frame = Frame())
        frame->UpdateScaleCombo(m_nDrawingScaleFirst, m_nDrawingScaleSecond);
}

void CQuorvexView::ShowZoomPercent(double percent)
{
    if (auto* frame = Frame())
        frame->SetZoomText(qx::CFormatQ("%2.2f%%", percent));
}

void CQuorvexView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    const SIZE now{viewport()->width(), viewport()->height()};
    // Until the first paint the window has not settled, so each resize fits the page anew. Later
    // ones keep the user's zoom.
    if (!m_bFirstPaintDone) {
        ApplyInitialZoom();
        UpdateLayout(TRUE);
    } else {
        // From 800 x 600 to 801 x 601 the cache is kept; 801 x 600 differs in one direction only
        // and has it made again.
        const int dw = now.cx - m_sizeLastClient.cx;
        const int dh = now.cy - m_sizeLastClient.cy;
        // A one-pixel wobble in both directions at once (a frame border being redrawn) keeps the
        // cache: making a page-sized picture again is the expensive part of a layout.
        const bool wobble = dw == dh && std::abs(dw) == 1;
        UpdateLayout(now != m_sizeLastClient && !wobble ? TRUE : FALSE);
    }
    // Stored last, because the differences above need the previous size.
    m_sizeLastClient = now;
}

void CQuorvexView::scrollContentsBy(int, int)
{
    OnScroll();
}

// ---- coordinates -------------------------------------------------------------------------------

BOOL CQuorvexView::ClientToDrawing(int& x, int& y, BOOL snap)
{
    // x and y are converted in any case; TRUE only says that they were then moved to a snap point.
    GetTransform().ClientToDrawing(x, y);
    if (!snap || theSettings.SnapModes == 0 || !theSettings.SnapEnabled || !m_pDocument || m_dZoom <= 0)
        return FALSE;
    // The box is in screen pixels, the tolerance in drawing units: half of a box of 10 at a zoom
    // of 0.1 reaches 50 units.
    const int tolerance = static_cast<int>((theSettings.SnapBoxSize / 2) / m_dZoom);
    int sx = 0, sy = 0, kind = 0;
    if (m_pDocument->Snap(theSettings.SnapModes, x, y, m_nPage, tolerance, sx, sy, kind) < 0)
        return FALSE;
    x = sx;
    y = sy;
    // Changed only by a successful snap, so after FALSE it still holds the kind found before.
    m_nSnapKind = kind;
    return TRUE;
}

void CQuorvexView::ClientToPageUnits(int& x, int& y) const
{
    GetTransform().ClientToDrawing(x, y);
}

void CQuorvexView::DrawingToClient(int& x, int& y, BOOL windowRelative) const
{
    GetTransform().DrawingToClient(x, y, windowRelative != FALSE);
}

void CQuorvexView::ClientToDisplayUnits(double& x, double& y) const
{
    const qx::docview::ViewTransform t = GetTransform();
    const int res = m_pDocument ? m_pDocument->GetResolution() : 0;
    if (t.zoom <= 0 || res <= 0) {
        x = y = 0;
        return;
    }
    // Worked in doubles to keep fractions of a unit. Scrolling and centring are undone before the
    // zoom, and both values are taken before x and y are overwritten.
    const double u = (x + t.scrollX - t.offsetX) / t.zoom;
    const double v = (y + t.scrollY - t.offsetY) / t.zoom;
    t.LayoutToDrawing(u, v, x, y);
    // Units become inches first: 2000 at a resolution of 1000 are 2 inches, or 50.8 with Metric
    // on. The user's factor then multiplies whichever of the two applies.
    x /= res;
    y /= res;
    if (theSettings.Metric) {
        x *= 25.4;
        y *= 25.4;
    }
    if (theSettings.UseUserUnits) {
        x *= theSettings.UserUnitScale;
        y *= theSettings.UserUnitScale;
    }
}

// ---- drawing scale -----------------------------------------------------------------------------

void CQuorvexView::SetDrawingScale(int first, int second)
{
    m_nDrawingScaleFirst = first;
    m_nDrawingScaleSecond = second;
    UpdateLayout(TRUE);
}

void CQuorvexView::GetDrawingScale(int& first, int& second) const
{
    first = m_nDrawingScaleFirst;
    second = m_nDrawingScaleSecond;
}

double CQuorvexView::GetDrawingScaleFactor() const
{
    // A ratio with a zero first number (a damaged setting) reads as 1 : second.
    const int first = m_nDrawingScaleFirst != 0 ? m_nDrawingScaleFirst : 1;
    // A scale of 1 : 50 gives 50, and 2 : 1 gives 0.5.
    return static_cast<double>(m_nDrawingScaleSecond) / first;
}

// ---- state -------------------------------------------------------------------------------------

void CQuorvexView::RedrawDrawing()
{
    // Set before update(), which only queues a paint event, so the flag is in place when the paint
    // arrives.
    m_bRedraw = TRUE;
    viewport()->update();
}

void CQuorvexView::SetPenVisibility(const std::int32_t* visible)
{
    // A null pointer keeps the current pens but still refreshes the thumbnails; any other must
    // hold kPenTableEntries values.
    if (visible)
        std::copy(visible, visible + kPenTableEntries, m_PenVisible.begin());
    RefreshPageThumbnails();
}

void CQuorvexView::RefreshPageThumbnails()
{
    // The thumbnails show the pens this view shows; only the pane's own document has them.
    auto* frame = Frame();
    if (!frame || !m_pDocument || frame->GetPagesPaneDocument() != m_pDocument)
        return;
    for (int page = 0; page < m_pDocument->GetPageCount(); ++page) {
        int loaded = 0, width = 0, height = 0;
        m_pDocument->GetPageExtents(page, loaded, width, height);
        // Pages not loaded yet are passed over rather than loaded for their thumbnail.
        if (loaded)
            frame->UpdatePageThumbnail(page);
    }
}

void CQuorvexView::GetPenTable(PENTABLEENTRY* table) const
{
    if (table)
        std::copy(m_PenTable.begin(), m_PenTable.end(), table);
}

void CQuorvexView::SetPenTable(const PENTABLEENTRY* table)
{
    // Only copies the table; the caller has to ask for the redraw.
    if (table)
        std::copy(table, table + kPenTableEntries, m_PenTable.begin());
}

// ---- Reload File -------------------------------------------------------------------------------

void CQuorvexView::OnReloadFile()
{
    if (!m_pDocument)
        return;
    m_pDocument->ReloadFile();
    // The document keeps the page shown when the file still has it.
    m_nPage = m_pDocument->GetCurrentPage();
    if (auto* frame = Frame()) {
        frame->UpdatePageThumbnail(0);
        frame->UpdatePageCombo(m_nPage, m_pDocument->GetPageCount());
    }
    // The file read again may have another page size, so bars and cache are remade before the
    // redraw, and earlier zoom positions are dropped.
    UpdateLayout(TRUE);
    m_ZoomHistory.Clear();
    RedrawDrawing();
}
