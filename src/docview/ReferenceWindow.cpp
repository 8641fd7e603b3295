/*
 * Draws a small picture of a view's whole page, marks the visible part on it and turns mouse
 * actions into scrolling or zooming of that view. Changes of view, orientation or size only mark
 * the picture stale; the next paint renders it again, while the rectangle and the band are drawn
 * over a copy. Rendering sets m_dZoom, by which the mouse handlers divide to get from window
 * pixels to drawing units. Create must run before the view, rectangle or orientation is set, since
 * those calls do nothing until then.
 */
#include "docview/ReferenceWindow.h"

#include "app/Settings.h"
#include "model/RenderTransform.h"
#include "docview/FrameServices.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "docview/ToolWindowPlacement.h"
#include "platform/DeviceContext.h"
#include "util/Geometry.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Loading, testing for and saving the placement all use this one key, so they must keep sharing
// it.
const QString kSection = QStringLiteral("Reference");

// Coordinates far outside the page (a huge zoom) must not overflow an int.
constexpr auto Trunc = &qx::model::RenderTransform::Trunc;

} // namespace

CReferenceWindow::CReferenceWindow()
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Qt need not clear the background first, because paintEvent covers the window with a picture
    // of the same size.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
}

CReferenceWindow::~CReferenceWindow()
{
    // A window never placed keeps no placement: its stand-in rectangle would put it over the
    // other tool window the next time, instead of beside the main window.
    if (m_bCreated && m_bPlaced)
        qx::docview::SaveToolWindowPlacement(*this, kSection);
}

BOOL CReferenceWindow::Create(QWidget* mainFrame)
{
    // The flags are passed again because setParent without them would turn the tool window into a
    // plain child widget.
    setParent(mainFrame, windowFlags());
    setWindowTitle(QStringLiteral("Reference Window"));
    setGeometry(qx::docview::LoadToolWindowPlacement(kSection, QRect(100, 100, 200, 200)));
    // Without a placement of its own it is placed when first shown, once the main window
    // stands where the user sees it.
    m_bPlaced = qx::docview::HasToolWindowPlacement(kSection);
    m_bCreated = TRUE;
    return TRUE;
}

void CReferenceWindow::Show()
{
    if (!m_bPlaced && parentWidget())
        setGeometry(qx::docview::PlaceBesideMainWindow(*parentWidget(), size()));
    // From here on the position is a real one, so the destructor may save it.
    m_bPlaced = TRUE;
    show();
}

void CReferenceWindow::Hide()
{
    hide();
}

// Setting the same view again returns FALSE and renders nothing; Refresh does that. Null detaches
// the view, and the next paint shows only the background. The pointer is not owned, so it must be
// replaced before its view is destroyed.
BOOL CReferenceWindow::SetView(CQuorvexView* view)
{
    if (!m_bCreated || view == m_pView)
        return FALSE;
    m_pView = view;
    m_bCurrent = FALSE;
    update();
    return TRUE;
}

// m_bCurrent stays as it is: the rectangle is not part of the rendered overview, so moving it
// costs no new page drawing.
void CReferenceWindow::SetVisibleRect(const RECT* visible)
{
    if (!m_bCreated || !visible)
        return;
    m_rcVisible = *visible;
    update();
}

// A null rectangle keeps the last one. The page itself is drawn turned or mirrored, so the
// overview has to be rendered again.
void CReferenceWindow::SetOrientation(double rotation, bool mirror, bool flip, const RECT* visible)
{
    if (!m_bCreated)
        return;
    if (visible)
        m_rcVisible = *visible;
    m_dRotation = rotation;
    m_bMirror = mirror;
    m_bFlip = flip;
    m_bCurrent = FALSE;
    update();
}

void CReferenceWindow::Refresh()
{
    m_bCurrent = FALSE;
    update();
}

void CReferenceWindow::RenderOverview()
{
    CQuorvexDoc* doc = m_pView ? m_pView->GetDocument() : nullptr;
    const COLORREF background = theSettings.GetBackgroundColor(doc ? doc->GetFileType() : 1);
    m_bmpOverview.fill(QColor(GetRValue(background), GetGValue(background), GetBValue(background)));
    if (doc) {
        const SIZE page = doc->GetPageSize();
        double w = page.cx, h = page.cy;
        if (m_dRotation != 0)
            qx::util::GetRotatedExtent(m_dRotation, w, h);
        if (w > 0 && h > 0) {
            // The smaller ratio makes the whole page fit: a page of 400 by 200 units in a 200 by
            // 200 window gives min(200/200, 200/400) = 0.5. The extents are those after rotation,
            // so a quarter turn swaps them.
            m_dZoom = std::min(m_sizeBitmap.cy / h, m_sizeBitmap.cx / w);
            const RECT clip{0, 0, m_sizeBitmap.cx, m_sizeBitmap.cy};
            qx::CDeviceContext dc(m_bmpOverview);
            // The overview always shows filled shapes and the file's own pens.
            doc->Draw(dc, m_dZoom, 0, 0, -m_dRotation, &clip, 0, 1, m_bMirror, m_bFlip,
                      theSettings.Monochrome, theSettings.Grayscale, background, nullptr, nullptr, 1);
            if (m_pView->IsMarkupVisible())
                m_pView->DrawMarkup(dc, m_dZoom, 0, 0, clip, FALSE, background, doc->GetCurrentPage());
        }
    }
    // Remembered for PageChanged, which compares it at each paint; that way a page turn is noticed
    // without the view reporting it, once the window repaints.
    m_nRenderedPage = doc ? doc->GetCurrentPage() : -1;
    m_bCurrent = TRUE;
}

bool CReferenceWindow::PageChanged() const
{
    const CQuorvexDoc* doc = m_pView ? m_pView->GetDocument() : nullptr;
    return doc && doc->GetCurrentPage() != m_nRenderedPage;
}

void CReferenceWindow::paintEvent(QPaintEvent*)
{
    if (!m_bBitmap)
        return;
    if (!m_bCurrent || PageChanged())
        RenderOverview();
    // The rectangle and the band go on a copy: the band's inverting pen needs a picture.
    QImage shown = m_bmpOverview.copy();
    {
        // The inner block destroys this device context before the finished picture is drawn to the
        // window.
        qx::CDeviceContext dc(shown);
        if (m_pView) {
            dc.SelectPen(qx::DcPen::Create(qx::PS_SOLID, 3, RGB(255, 0, 0)));
            dc.SelectBrush(qx::DcBrush::Null());
            // The first corner is repeated as the fifth point to close the outline.
            const POINT ring[5] = {{Trunc(m_rcVisible.left * m_dZoom), Trunc(m_rcVisible.top * m_dZoom)},
                                   {Trunc(m_rcVisible.right * m_dZoom), Trunc(m_rcVisible.top * m_dZoom)},
                                   {Trunc(m_rcVisible.right * m_dZoom), Trunc(m_rcVisible.bottom * m_dZoom)},
                                   {Trunc(m_rcVisible.left * m_dZoom), Trunc(m_rcVisible.bottom * m_dZoom)},
                                   {Trunc(m_rcVisible.left * m_dZoom), Trunc(m_rcVisible.top * m_dZoom)}};
            dc.Polyline(ring, 5);
        }
        if (m_bBand) {
            dc.SetROP2(R2_NOTXORPEN);
            dc.SelectPen(qx::DcPen::Create(qx::PS_SOLID, 1, RGB(0, 0, 0)));
            dc.SelectBrush(qx::DcBrush::Null());
            dc.Rectangle(m_ptBandStart.x(), m_ptBandStart.y(), m_ptBandEnd.x(), m_ptBandEnd.y());
        }
    }
    QPainter(this).drawImage(0, 0, shown);
}

void CReferenceWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // At least one pixel each way, as a QImage with a zero side is null.
    m_bmpOverview = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    // A null image, as after a failed allocation, makes paintEvent draw nothing.
    m_bBitmap = m_bmpOverview.isNull() ? FALSE : TRUE;
    m_sizeBitmap = m_bBitmap ? SIZE{m_bmpOverview.width(), m_bmpOverview.height()} : SIZE{0, 0};
    // The new image's pixels are not initialised, so it must be rendered before it is shown.
    m_bCurrent = FALSE;
}

// Shifts the area without resizing it: on a page 1000 wide, an area from 900 to 1100 becomes 800
// to 1000.
void CReferenceWindow::ClampToPage(RECT& area) const
{
    if (!m_pView)
        return;
    double pw = 0, ph = 0;
    m_pView->GetRotatedPageSize(pw, ph);
    const int w = area.right - area.left;
    const int h = area.bottom - area.top;
    // Only the far sides stop the area: a page wider than the window may still be panned so
    // its left edge shows inside.
    if (area.left + w > pw) {
        area.left = Trunc(pw) - w;
        area.right = area.left + w;
    }
    if (area.top + h > ph) {
        area.top = Trunc(ph) - h;
        area.bottom = area.top + h;
    }
}

// Pixels divided by the overview zoom give drawing units: x = 50 at zoom 0.5 is 100. The area is
// laid around that point, then clamped. FALSE makes the view scroll there and keep its zoom.
void CReferenceWindow::DragTo(const QPoint& point)
{
    if (!m_pView || m_dZoom <= 0)
        return;
    const int w = m_rcVisible.right - m_rcVisible.left + 1;
    const int h = m_rcVisible.bottom - m_rcVisible.top + 1;
    const int x = Trunc(point.x() / m_dZoom);
    const int y = Trunc(point.y() / m_dZoom);
    RECT area{x - w / 2, y - h / 2, x + w - w / 2, y + h - h / 2};
    ClampToPage(area);
    m_rcVisible = area;
    m_pView->ShowDrawingRect(area, FALSE);
    update();
}

void CReferenceWindow::mousePressEvent(QMouseEvent* event)
{
    if (!m_pView)
        return;
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        m_bDragging = TRUE;
        // The view moves on the press already, so a plain click pans too.
        DragTo(p);
    } else if (event->button() == Qt::RightButton) {
        m_bBand = TRUE;
        m_ptBandStart = m_ptBandEnd = p;
        update();
    }
}

void CReferenceWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pView)
        return;
    const QPoint p = event->position().toPoint();
    // With both buttons down the pan wins and the band stays as it was.
    if (m_bDragging) {
        DragTo(p);
    } else if (m_bBand) {
        m_ptBandEnd = p;
        update();
    }
}

void CReferenceWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pView)
        return;
    if (event->button() == Qt::LeftButton) {
        m_bDragging = FALSE;
    } else if (event->button() == Qt::RightButton && m_bBand) {
        m_bBand = FALSE;
        update();
        // Before a page has been rendered the zoom is 0 and pixels cannot be converted.
        if (m_dZoom <= 0)
            return;
        const int x1 = Trunc(m_ptBandStart.x() / m_dZoom), y1 = Trunc(m_ptBandStart.y() / m_dZoom);
        const int x2 = Trunc(m_ptBandEnd.x() / m_dZoom), y2 = Trunc(m_ptBandEnd.y() / m_dZoom);
        // The corners are sorted so that a band may be drawn in any direction: from (80,60) to
        // (20,10) at zoom 0.5 gives left 40, top 20, right 160, bottom 120.
        const RECT band{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
        m_pView->ShowDrawingRect(band, TRUE);
    }
}

void CReferenceWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F5)
        Refresh();
    else
        QWidget::keyPressEvent(event);
}

void CReferenceWindow::closeEvent(QCloseEvent* event)
{
    // Refusing the event keeps Qt from closing the window itself. It is hidden instead, through
    // the frame if there is one, and can be shown again with its state intact.
    event->ignore();
    if (auto* frame = qx::docview::Frame())
        frame->HideReferenceWindow();
    else
        Hide();
}
