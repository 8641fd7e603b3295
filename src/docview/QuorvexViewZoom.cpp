// The view's commands that change how the page is shown: zooms with their history and limits,
// the zoom tools, rotation, mirror and flip, the colour modes, the arrow-key scrolling and the
// Options command handed to the frame.
#include "docview/QuorvexView.h"

#include "app/Settings.h"
#include "model/RenderTransform.h"
#include "docview/FrameServices.h"
#include "docview/MarkupDialogs.h"
#include "docview/QuorvexDoc.h"
#include "docview/ReferenceWindow.h"
#include "markup/Annotate.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <limits>

using qx::docview::Frame;

namespace {

// Coordinates far outside the page (a huge zoom) must not overflow an int.
constexpr auto Trunc = &qx::model::RenderTransform::Trunc;

// No side of a zoomed page may pass this many pixels (scroll ranges and pictures stay in range).
constexpr double kMaxZoomedSide = 32700.0;

} // namespace

// ---- zoom ----------------------------------------------------------------------------------------

void CQuorvexView::PushZoomHistory()
{
    m_ZoomHistory.Push({m_dZoom, m_dRotation, horizontalScrollBar()->value(), verticalScrollBar()->value()});
}

void CQuorvexView::SetScrollPosition(int x, int y)
{
    horizontalScrollBar()->setValue(std::max(0, x));
    verticalScrollBar()->setValue(std::max(0, y));
}

void CQuorvexView::LimitZoom()
{
    const SIZE page = m_pDocument ? m_pDocument->GetPageSize() : SIZE{0, 0};
    if (page.cx > 0)
        m_dZoom = std::min(m_dZoom, kMaxZoomedSide / page.cx);
    if (page.cy > 0)
        m_dZoom = std::min(m_dZoom, kMaxZoomedSide / page.cy);
    // Zooming out ends where the whole page is one pixel: a zoom of 0 would draw nothing again.
    double wr = 0, hr = 0;
    GetRotatedPageSize(wr, hr);
    m_dZoom = std::max(m_dZoom, 1.0 / std::max({wr, hr, 1.0}));
}

void CQuorvexView::ZoomAbout(double zoom, const QPoint* point, bool layoutFirst)
{
    const double z = m_dZoom;
    const int cw = viewport()->width();
    const int ch = viewport()->height();
    const int su = Trunc(horizontalScrollBar()->value() / z);
    const int sv = Trunc(verticalScrollBar()->value() / z);
    int cx = 0, cy = 0;
    double px = 0, py = 0;
    if (point) {
        cx = Trunc(point->x() / z) + su;
        cy = Trunc(point->y() / z) + sv;
        px = point->x();
        py = point->y();
    } else {
        cx = Trunc(cw / z) / 2 + su;
        cy = Trunc(ch / z) / 2 + sv;
        px = cw / 2;
        py = ch / 2;
    }
    m_dZoom = zoom;
    LimitZoom();
    const double nz = m_dZoom;
    int nx = Trunc((cx - px / nz) * nz);
    int ny = Trunc(nz * (cy - py / nz));
    double wr = 0, hr = 0;
    GetRotatedPageSize(wr, hr);
    if (Trunc(wr * nz) < cw + nx)
        nx = Trunc(wr * nz) - cw;
    if (Trunc(hr * nz) < ch + ny)
        ny = Trunc(hr * nz) - ch;
    if (layoutFirst) {
        UpdateLayout(TRUE);
        SetScrollPosition(nx, ny);
    } else {
        SetScrollPosition(nx, ny);
        UpdateLayout(TRUE);
    }
    viewport()->update();
}

void CQuorvexView::ZoomIn(const QPoint* point)
{
    PushZoomHistory();
    if (m_dZoom > 0)
        ZoomAbout(m_dZoom * 1.5, point, true);
}

void CQuorvexView::ZoomOut()
{
    PushZoomHistory();
    if (m_dZoom > 0)
        ZoomAbout(m_dZoom / 1.5, nullptr, false);
}

void CQuorvexView::SetZoomFactor(double f)
{
    const int res = m_pDocument ? m_pDocument->GetResolution() : 0;
    if (res <= 0 || m_dZoom <= 0 || !(f > 0))
        return;
    const int dpi = std::max(1, logicalDpiX());
    ZoomAbout(f / (static_cast<double>(res) / dpi), nullptr, true);
}

void CQuorvexView::FitZoom(int kind)
{
    PushZoomHistory();
    double wr = 0, hr = 0;
    GetRotatedPageSize(wr, hr);
    if ((kind != 1 && wr <= 0) || (kind != 0 && hr <= 0))
        return;
    // A window too small to show a page less its margin keeps the zoom it has.
    const auto fit = [&](int margin) -> double {
        const int cw = viewport()->width() - margin;
        const int ch = viewport()->height() - margin;
        if ((kind != 1 && cw <= 0) || (kind != 0 && ch <= 0))
            return 0;
        if (kind == 0)
            return cw / wr;
        if (kind == 1)
            return ch / hr;
        return std::min(cw / wr, ch / hr);
    };
    if (fit(10) <= 0)
        return;
    m_dZoom = fit(0);
    LimitZoom();
    UpdateLayout(TRUE);
    // The layout may have shown or hidden scroll bars: fit again in the client area left.
    if (const double z = fit(10); z > 0) {
        m_dZoom = z;
        LimitZoom();
    }
    UpdateLayout(TRUE);
    SetScrollPosition(0, 0);
    viewport()->update();
}

void CQuorvexView::ZoomToWidth()
{
    FitZoom(0);
}

void CQuorvexView::ZoomToHeight()
{
    FitZoom(1);
}

void CQuorvexView::ZoomAll()
{
    FitZoom(2);
}

void CQuorvexView::ZoomUnscaled()
{
    const int res = m_pDocument ? m_pDocument->GetResolution() : 0;
    if (res <= 0)
        return;
    if (m_dZoom != 0)
        PushZoomHistory();
    const int dpi = std::max(1, logicalDpiX());
    int su = 0, sv = 0;
    if (m_dZoom != 0) {
        su = Trunc(horizontalScrollBar()->value() / m_dZoom);
        sv = Trunc(verticalScrollBar()->value() / m_dZoom);
    }
    m_dZoom = static_cast<double>(dpi) / res;
    LimitZoom();
    const double z = m_dZoom;
    int nx = Trunc(su * z);
    int ny = Trunc(sv * z);
    double wr = 0, hr = 0;
    GetRotatedPageSize(wr, hr);
    if (Trunc(wr * z) < viewport()->width() + nx)
        nx = Trunc(wr * z) - viewport()->width();
    if (Trunc(hr * z) < viewport()->height() + ny)
        ny = Trunc(hr * z) - viewport()->height();
    UpdateLayout(TRUE);
    SetScrollPosition(nx, ny);
    viewport()->update();
}

void CQuorvexView::ZoomPrevious()
{
    const std::optional<ZOOMHISTORY::ENTRY> entry = m_ZoomHistory.Pop();
    if (!entry)
        return;
    m_dZoom = entry->zoom;
    // A turn taken back is a turn like any other: new stamps and texts and the reference window
    // follow it.
    if (entry->rotation != m_dRotation)
        ApplyRotation(entry->rotation);
    else
        UpdateLayout(TRUE);
    SetScrollPosition(entry->scrollX, entry->scrollY);
    viewport()->update();
}

void CQuorvexView::ShowDrawingRect(const RECT& rect, BOOL fit)
{
    PushZoomHistory();
    if (fit) {
        const double w = static_cast<double>(rect.right) - rect.left + 1;
        const double h = static_cast<double>(rect.bottom) - rect.top + 1;
        if (w > 0 && h > 0) {
            m_dZoom = std::min(viewport()->width() / w, viewport()->height() / h);
            LimitZoom();
            UpdateLayout(TRUE);
            viewport()->update();
        }
    }
    SetScrollPosition(Trunc(rect.left * m_dZoom), Trunc(rect.top * m_dZoom));
    viewport()->update();
    if (!m_bPageCache)
        RedrawDrawing();
}

// ---- tools -----------------------------------------------------------------------------------------

void CQuorvexView::OnZoomWindow()
{
    EraseMeasuring();
    m_nToolMode = m_nToolMode == TOOLMODE_ZOOMWINDOW ? TOOLMODE_NONE : TOOLMODE_ZOOMWINDOW;
    SetToolCursor(m_nToolMode == TOOLMODE_ZOOMWINDOW ? 2 : 0);
    EndMarkupMode();
}

void CQuorvexView::OnRealtimeZoom()
{
    EraseMeasuring();
    m_nToolMode = m_nToolMode == TOOLMODE_REALTIMEZOOM ? TOOLMODE_NONE : TOOLMODE_REALTIMEZOOM;
    SetToolCursor(m_nToolMode == TOOLMODE_REALTIMEZOOM ? 8 : 0);
}

// ---- orientation -------------------------------------------------------------------------------------

void CQuorvexView::OrientationChanged()
{
    if (CReferenceWindow* window = ReferenceWindow())
        window->SetOrientation(m_dRotation, m_bMirror, m_bFlip);
    ClearPrintRegion();
    viewport()->update();
}

void CQuorvexView::ApplyRotation(double rotation)
{
    m_dRotation = rotation;
    if (m_pDocument)
        m_pDocument->GetAnnotate()->SetTextAngle(360.0 - m_dRotation);
    // The turned page has other extents: the scroll bars reach all of it again.
    UpdateLayout(TRUE);
    OrientationChanged();
}

void CQuorvexView::ApplyStartRotation(double rotation)
{
    m_dRotation = rotation;
    ApplyInitialZoom();
    ApplyRotation(rotation);
}

void CQuorvexView::RotateLeft()
{
    PushZoomHistory();
    ApplyRotation(m_dRotation + 90 >= 360 ? 0 : m_dRotation + 90);
}

void CQuorvexView::RotateRight()
{
    PushZoomHistory();
    ApplyRotation(m_dRotation - 90 < 0 ? 270 : m_dRotation - 90);
}

void CQuorvexView::OnMirror()
{
    m_bMirror = !m_bMirror;
    m_bFlip = false;
    m_bRedraw = TRUE;
    OrientationChanged();
}

void CQuorvexView::OnFlip()
{
    m_bFlip = !m_bFlip;
    m_bMirror = false;
    m_bRedraw = TRUE;
    OrientationChanged();
}

// ---- arrow keys ------------------------------------------------------------------------------------

BOOL CQuorvexView::HasHorizontalScrollBar() const
{
    return horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn && horizontalScrollBar()->isEnabled();
}

BOOL CQuorvexView::HasVerticalScrollBar() const
{
    return verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn && verticalScrollBar()->isEnabled();
}

void CQuorvexView::ScrollByStep(int dx, int dy)
{
    // Up and down move by a quarter of the width too, like left and right.
    const int step = viewport()->width() / 4;
    SetScrollPosition(horizontalScrollBar()->value() + dx * step, verticalScrollBar()->value() + dy * step);
}

void CQuorvexView::OnScrollLeft()
{
    if (HasHorizontalScrollBar())
        ScrollByStep(-1, 0);
}

void CQuorvexView::OnScrollRight()
{
    if (HasHorizontalScrollBar())
        ScrollByStep(1, 0);
}

void CQuorvexView::OnScrollUp()
{
    if (HasVerticalScrollBar())
        ScrollByStep(0, -1);
}

void CQuorvexView::OnScrollDown()
{
    if (HasVerticalScrollBar())
        ScrollByStep(0, 1);
}

void CQuorvexView::OnMagnifierScale(unsigned id)
{
    // The magnifier's scale stays within what a magnifier can show: above 0, at most 10.
    switch (id) {
    case ID_MAGNIFIER_ZOOM_IN:
        theSettings.MagnifierScale = std::min(theSettings.MagnifierScale * 1.5, 10.0);
        break;
    case ID_MAGNIFIER_ZOOM_OUT:
        if (theSettings.MagnifierScale / 1.5 > 0)
            theSettings.MagnifierScale /= 1.5;
        break;
    case ID_MAGNIFIER_DEFAULT:
        theSettings.MagnifierScale = 2.0;
        break;
    default:
        break;
    }
}
