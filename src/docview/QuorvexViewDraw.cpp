// Painting the view: the cache picture that lets the window repaint and scroll without rendering
// the drawing again, the surround, frame and shadow of a page smaller than the window, the markup
// and the found-text mark on top, and "Copy Drawing to Clipboard".
#include "docview/QuorvexView.h"

#include "app/Settings.h"
#include "export/ExportReplay.h"
#include "model/RenderTransform.h"
#include "docview/QuorvexDoc.h"
#include "docview/ReferenceWindow.h"
#include "export/SvgExport.h"
#include "markup/Annotate.h"
#include "model/ExportOptions.h"
#include "model/Zuvezed.h"
#include "platform/DeviceContext.h"
#include "platform/TempFile.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Coordinates far outside the page (a huge zoom) must not overflow an int.
constexpr auto Trunc = &qx::model::RenderTransform::Trunc;

// The size of the largest monitor: one screen is all a window cache ever shows.
QSize LargestMonitorSize()
{
    // With no screen the result stays 0 x 0, which AllocateCache catches with isEmpty(). Areas are
    // compared in 64 bits, and the first of two equal screens is kept. A 1200 x 1920 screen
    // (2,304,000 pixels) beats a 1920 x 1080 one (2,073,600), although it is narrower.
    QSize largest(0, 0);
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QSize s = screen->geometry().size();
        if (static_cast<std::int64_t>(s.width()) * s.height() >
            static_cast<std::int64_t>(largest.width()) * largest.height())
            largest = s;
    }
    return largest;
}

// The application workspace colour of the classic looks.
constexpr COLORREF kAppWorkspace = RGB(171, 171, 171);

// The SVG of a part of the page: what lies wholly outside the picture is left out, so that a
// small area of a large drawing gives a small picture (its box cuts what crosses the edge).
class CAreaSvgExport final : public CSvgExport {
public:
    // The size given here must be the one passed to Begin, because Shows() tests every figure
    // against the box from 0,0 to width,height in picture units.
    CAreaSvgExport(double width, double height) : CSvgExport(0), m_dWidth(width), m_dHeight(height) {}

    HRESULT SetLineWidth(double width) override
    {
        // The width is noted before the base class gets it, since Shows() widens the picture by
        // it. Taken as it is, a negative width would narrow the margin and drop strokes that touch
        // the edge.
        m_dLineWidth = std::abs(width);
        return CSvgExport::SetLineWidth(width);
    }
    HRESULT Line(double x1, double y1, double x2, double y2) override
    {
        // Shows() needs ordered bounds, while the end points may come in either direction. A line
        // left out still returns S_OK, so the replay does not take it for a failure.
        return Shows(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2))
                   ? CSvgExport::Line(x1, y1, x2, y2)
                   : S_OK;
    }
    HRESULT Polyline(const DPOINT* points, int count) override
    {
        return Shows(points, count) ? CSvgExport::Polyline(points, count) : S_OK;
    }
    HRESULT Polygon(const DPOINT* points, int count) override
    {
        return Shows(points, count) ? CSvgExport::Polygon(points, count) : S_OK;
    }
    HRESULT Rectangle(double x1, double y1, double x2, double y2, BYTE filled) override
    {
        return Shows(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2))
                   ? CSvgExport::Rectangle(x1, y1, x2, y2, filled)
                   : S_OK;
    }
    HRESULT PolyPolygon(const DPOINT* points, const int* counts, int polygonCount) override
    {
        int total = 0;
        // Null arrays leave the total at 0 and negative counts add nothing. Shows() answers true
        // for a total of 0, so such a call reaches the base class unchanged.
        for (int i = 0; points && counts && i < polygonCount; ++i)
            total += std::max(0, counts[i]);
        // One box is taken over the points of all the polygons, so the set is kept or dropped as a
        // whole and a hole is never parted from its outline.
        return Shows(points, total) ? CSvgExport::PolyPolygon(points, counts, polygonCount) : S_OK;
    }
    HRESULT Image(double x1, double y1, double x2, double y2, const BYTE* dib, std::size_t dibSize, DWORD rop,
                  int transparent) override
    {
        return Shows(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2))
                   ? CSvgExport::Image(x1, y1, x2, y2, dib, dibSize, rop, transparent)
                   : S_OK;
    }

private:
    // A stroke reaches half its width beyond its points; the whole width is allowed for.
    bool Shows(double left, double bottom, double right, double top) const
    {
        // The extra unit keeps hairlines on the edge. With a line width of 4 the margin is 5: a
        // figure whose right end is at -5 is still written, one ending at -5.5 is not.
        const double margin = m_dLineWidth + 1.0;
        return right >= -margin && left <= m_dWidth + margin && top >= -margin &&
               bottom <= m_dHeight + margin;
    }
    bool Shows(const DPOINT* points, int count) const
    {
        // Without points there is no box to test, so the call is let through and the base class
        // deals with it.
        if (!points || count <= 0)
            return true;
        double left = points[0].x, right = points[0].x, bottom = points[0].y, top = points[0].y;
        for (int i = 1; i < count; ++i) {
            left = std::min(left, points[i].x);
            right = std::max(right, points[i].x);
            bottom = std::min(bottom, points[i].y);
            top = std::max(top, points[i].y);
        }
        return Shows(left, bottom, right, top);
    }

    double m_dWidth;
    double m_dHeight;
    // This width holds until the first SetLineWidth, so figures drawn before it are tested with a
    // margin of 2.
    double m_dLineWidth = 1.0;
};

} // namespace

COLORREF CQuorvexView::GetBackgroundColor() const
{
    return theSettings.GetBackgroundColor(m_pDocument ? m_pDocument->GetFileType() : 0);
}

// Shared by the window, both kinds of cache and the clipboard bitmap; the caller decides where the
// page corner lies through the offsets. OnDraw reads a result above 0 as a finished picture and
// anything else as one to be tried again, hence the 0 without a document.
int CQuorvexView::RenderPage(qx::CDeviceContext& dc, double zoom, int offsetX, int offsetY, const RECT& clip,
                             BOOL printing, COLORREF background, BOOL cache)
{
    if (!m_pDocument)
        return 0;
    return m_pDocument->Draw(dc, zoom, offsetX, offsetY, -m_dRotation, &clip, printing ? 1 : 0, m_bFill,
                             m_bMirror, m_bFlip, theSettings.Monochrome, theSettings.Grayscale, background,
                             m_PenTable.data(), m_PenVisible.data(), cache);
}

void CQuorvexView::DrawMarkup(qx::CDeviceContext& dc, double zoom, int pageX, int pageY, const RECT& clip,
                              BOOL printing, COLORREF background, int page)
{
    if (!m_pDocument)
        return;
    // The same turn and mirroring the page was rendered with; printing draws without
    // anti-aliasing.
    m_pDocument->GetAnnotate()->Draw(&dc, zoom, pageX, pageY, -m_dRotation, &clip, printing, m_bMirror,
                                     m_bFlip, theSettings.Monochrome, theSettings.Grayscale, background,
                                     page);
}

// Picks between a cache of the whole page, one of the size of a screen, and none. The page cache
// makes scrolling a mere copy but grows with the zoom, so it is taken only below the memory limit.
// At most one of the two flags is set afterwards, and m_sizeCache is valid only while one of them
// is.
void CQuorvexView::AllocateCache(int width, int height)
{
    if (!theSettings.MinimizeRedraws || width <= 0 || height <= 0)
        return;
    // A page smaller than the window still gets a cache that covers the window, so that the copy
    // also brings the surround, frame and shadow.
    width = std::max(width, viewport()->width());
    height = std::max(height, viewport()->height());
    // The old picture is let go before the new one is made, so that two large bitmaps need not be
    // in memory together.
    m_bmpCache = QImage();
    m_bWindowCache = FALSE;
    m_bPageCache = FALSE;

    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int bits = screen ? screen->depth() : 32;
    // Whole megabytes, rounded down and worked out in 64 bits because a large zoom would overflow
    // an int. 4000 x 3000 at 32 bits is 48,000,000 bytes, which gives 45, so the limit has to be
    // 46 or more for a page cache.
    const std::int64_t megabytes = static_cast<std::int64_t>(width) * height * (bits / 8) / (1024 * 1024);
    if (theSettings.MaxBitmapSize > megabytes) {
        m_bmpCache = QImage(width, height, QImage::Format_RGB32);
        m_bPageCache = m_bmpCache.isNull() ? FALSE : TRUE;
        m_sizeCache = SIZE{width, height};
    } else if (theSettings.OptimizedRedraw) {
        QSize size = LargestMonitorSize();
        if (size.isEmpty() && screen)
            size = screen->size();
        // A window stretched over several monitors still gets a cache that covers it.
        size = size.expandedTo(viewport()->size());
        m_bmpCache = QImage(size, QImage::Format_RGB32);
        m_bWindowCache = m_bmpCache.isNull() ? FALSE : TRUE;
        m_sizeCache = SIZE{size.width(), size.height()};
    }
    if (!m_bPageCache && !m_bWindowCache)
        m_bmpCache = QImage();
    // The new bitmap holds no drawing yet. This flag keeps OnDraw from copying it to the window
    // before it has been rendered.
    m_bRedraw = TRUE;
}

// A page cache already holds every scroll position, and CopyCache just reads from another place. A
// window cache holds the picture at the old position only, so it has to be rendered anew. Without
// a cache each paint renders directly.
void CQuorvexView::OnScroll()
{
    if (m_bPageCache)
        viewport()->update();
    else if (m_bWindowCache)
        RedrawDrawing();
    else
        viewport()->update();
}

void CQuorvexView::PaintPageBackground(qx::CDeviceContext& dc, int pageX, int pageY, const RECT& area,
                                       COLORREF background) const
{
    const qx::DcBrush back = qx::DcBrush::Solid(background);
    // Both offsets are 0 when no room is left around the page; then there is no surround, frame or
    // shadow to draw.
    if (m_nOffsetX == 0 && m_nOffsetY == 0) {
        dc.FillRect(area, back);
        return;
    }
    const QRect areaRect(area.left, area.top, area.right - area.left, area.bottom - area.top);
    switch (theSettings.GUILook) {
    case 0:
    case 1:
    case 2:
    case 4:
    case 5:
        dc.FillRect(area, qx::DcBrush::Solid(kAppWorkspace));
        break;
    case 3: {
        // QRect::right() is the last pixel inside the rectangle, so 1 is added to let the gradient
        // span the full width.
        QLinearGradient gradient(areaRect.left(), 0, areaRect.right() + 1, 0);
        gradient.setColorAt(0, QColor(101, 145, 205));
        gradient.setColorAt(1, QColor(136, 170, 214));
        dc.Painter().fillRect(areaRect, gradient);
        break;
    }
    default:
        break;
    }
    double wr = 0, hr = 0;
    GetRotatedPageSize(wr, hr);
    const int pw = Trunc(wr * m_dZoom);
    const int ph = Trunc(hr * m_dZoom);
    // The frame lies just outside the page, so the page fill at the end does not cover it. For a
    // page at x = 100 that is 200 pixels wide, left is 99 and right is 302.
    const int left = pageX - 1, top = pageY - 1, right = pageX + pw + 2, bottom = pageY + ph + 2;
    const qx::DcPen oldPen = dc.SelectPen(qx::DcPen::Create(qx::PS_SOLID, 1, RGB(0, 0, 0)));
    const qx::DcBrush oldBrush = dc.SelectBrush(qx::DcBrush::Null());
    dc.Rectangle(left, top, right, bottom);
    // Three lines below and three to the right make the shadow, each starting 3 pixels in from the
    // corner. With right at 302 the vertical ones stand at x = 302, 303 and 304.
    for (int i = 0; i < 3; ++i) {
        dc.MoveTo(left + 3, bottom + i);
        dc.LineTo(right + 3, bottom + i);
        dc.MoveTo(right + i, top + 3);
        dc.LineTo(right + i, bottom + 2);
    }
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
    dc.FillRect(RECT{pageX, pageY, pageX + pw, pageY + ph}, back);
}

void CQuorvexView::CopyCache(qx::CDeviceContext& dc) const
{
    if (m_bmpCache.isNull())
        return;
    // The cache may be larger or smaller than the window; the smaller size keeps the copy within
    // both.
    const int cw = std::min(viewport()->width(), m_sizeCache.cx);
    const int ch = std::min(viewport()->height(), m_sizeCache.cy);
    // A page cache holds the whole scrolled page, a window cache the window as it stands.
    const QPoint source =
        m_bPageCache ? QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()) : QPoint(0, 0);
    dc.Painter().drawImage(QPoint(0, 0), m_bmpCache, QRect(source, QSize(cw, ch)));
}

// The mark lasts for one paint: the flag is cleared even when a turned page shows nothing. It is
// drawn on the window picture and not into the cache, so the next paint from the cache shows the
// page without it.
void CQuorvexView::DrawHighlight(qx::CDeviceContext& dc)
{
    if (!m_bHighlightPending)
        return;
    // The mark is only shown upright: a rotated page would need a rotated rectangle.
    if (m_dRotation == 0) {
        double wr = 0, hr = 0;
        GetRotatedPageSize(wr, hr);
        const int ox = m_nOffsetX - horizontalScrollBar()->value();
        const int oy = m_nOffsetY - verticalScrollBar()->value();
        int left = ox + Trunc(m_rcHighlight.left * m_dZoom);
        // Page heights count upwards and window rows downwards, so the distance is taken from the
        // page's upper edge. With hr = 1000, a top of 800 and a zoom of 0.5, the mark starts 100
        // pixels below that edge.
        int top = oy + Trunc((hr - m_rcHighlight.top) * m_dZoom);
        int right = ox + Trunc(m_rcHighlight.right * m_dZoom);
        int bottom = oy + Trunc((hr - m_rcHighlight.bottom) * m_dZoom);
        if (right < left)
            std::swap(left, right);
        if (bottom < top)
            std::swap(top, bottom);
        const qx::DcPen oldPen = dc.SelectPen(qx::DcPen::Create(qx::PS_SOLID, 1, RGB(255, 255, 0)));
        const qx::DcBrush oldBrush = dc.SelectBrush(qx::DcBrush::Solid(RGB(255, 255, 0)));
        // The added pixel gives a hit without width or height a rectangle that is not empty.
        dc.Rectangle(left, top, right + 1, bottom + 1);
        dc.SelectPen(oldPen);
        dc.SelectBrush(oldBrush);
    }
    m_bHighlightPending = FALSE;
}

// The rectangle is in page units, with top as the upper and thus larger value. It is turned into
// pixels only when painted, so it follows the zoom and scroll position in force by then.
void CQuorvexView::ShowFoundText(const RECT& rect)
{
    m_rcHighlight = rect;
    m_bHighlightPending = TRUE;
    viewport()->update();
}

// Paints the page, the markup and the found-text mark in that order, from the cache when it is up
// to date. FALSE means that nothing was drawn, and paintEvent then leaves the window alone.
BOOL CQuorvexView::OnDraw(qx::CDeviceContext& dc)
{
    if (!m_bFirstPaintDone) {
        // Set before the call, so that a paint set off by the zooming does not zoom again.
        m_bFirstPaintDone = true;
        OnZoomWindow();
    }
    // The visible rectangle below is divided by the zoom, so a zoom of 0 must not get past here.
    if (m_dZoom == 0 || !m_pDocument)
        return FALSE;

    UpdateCentring();
    const COLORREF background = GetBackgroundColor();
    const int sx = horizontalScrollBar()->value();
    const int sy = verticalScrollBar()->value();
    const int cw = viewport()->width();
    const int ch = viewport()->height();
    const RECT client{0, 0, cw, ch};
    // The page corner in client pixels; the page cache holds it at the centring offsets.
    const int pageX = m_nOffsetX - sx;
    const int pageY = m_nOffsetY - sy;
    const bool minimize = theSettings.MinimizeRedraws != 0;
    const bool optimize = theSettings.OptimizedRedraw != 0;
    const bool cache = m_bPageCache || m_bWindowCache;

    if (CReferenceWindow* window = ReferenceWindow()) {
        // Dividing by the zoom takes window pixels back to page units: scrolled by 300 in a window
        // 800 wide at a zoom of 0.5, the part shown runs from 600 to 2200.
        const RECT visible{Trunc(sx / m_dZoom), Trunc(sy / m_dZoom), Trunc((sx + cw) / m_dZoom),
                           Trunc((sy + ch) / m_dZoom)};
        window->SetVisibleRect(&visible);
    }
    // Markup events come in client pixels; the container takes them back to the page.
    m_pDocument->GetAnnotate()->SetOffset(sx - m_nOffsetX, sy - m_nOffsetY);

    // The markup goes to the window picture and never into the cache, so a change to it needs no
    // new rendering of the page.
    const auto markup = [&] {
        if (m_bShowMarkup)
            DrawMarkup(dc, m_dZoom, pageX, pageY, client, FALSE, background, m_nPage);
    };

    if (minimize && !m_bRedraw && cache) {
        CopyCache(dc);
        markup();
        DrawHighlight(dc);
        return TRUE;
    }

    // With both settings on, the page is rendered once, into the cache, and copied from there.
    // Otherwise it is drawn straight to the window first, and a cache is filled by a second
    // rendering only if the first one finished; if not, m_bRedraw stays set for the next paint.
    bool renderCache = minimize && optimize && cache;
    if (!renderCache) {
        PaintPageBackground(dc, pageX, pageY, client, background);
        const int result = RenderPage(dc, m_dZoom, pageX, pageY, client, FALSE, background, m_bPageCache);
        markup();
        renderCache = result > 0;
    }
    if (renderCache && minimize && cache) {
        // This context lives only within the block, so drawing into the bitmap has ended before
        // CopyCache reads it.
        qx::CDeviceContext cacheDc(m_bmpCache);
        const RECT all{0, 0, m_sizeCache.cx, m_sizeCache.cy};
        int result = 0;
        if (m_bPageCache) {
            // The page cache leaves the scroll position out of the offsets, because CopyCache adds
            // it when it picks the source. The window cache below is rendered with the scroll
            // position in pageX and pageY and is copied from 0,0.
            PaintPageBackground(cacheDc, m_nOffsetX, m_nOffsetY, all, background);
            result = RenderPage(cacheDc, m_dZoom, m_nOffsetX, m_nOffsetY, all, FALSE, background, TRUE);
        } else {
            cacheDc.FillRect(all, qx::DcBrush::Solid(background));
            result = RenderPage(cacheDc, m_dZoom, pageX, pageY, all, FALSE, background, FALSE);
        }
        // A cancelled or failed rendering is tried again at the next paint.
        m_bRedraw = result > 0 ? FALSE : TRUE;
    }
    // Without a cache the direct rendering already carries the markup.
    if (optimize && cache) {
        CopyCache(dc);
        markup();
    }
    DrawHighlight(dc);
    return TRUE;
}

void CQuorvexView::paintEvent(QPaintEvent* event)
{
    FollowTransform();
    // Everything is put together in this picture and reaches the window in one step, so no
    // half-painted state shows. The XOR figures also need the finished page pixels beneath them.
    QImage window(viewport()->size(), QImage::Format_RGB32);
    if (window.isNull())
        return;
    // A rubber band's step repaints two small rectangles: only they are copied from the cache.
    const QRect area = event->rect() & window.rect();
    BOOL painted = FALSE;
    {
        qx::CDeviceContext dc(window);
        dc.SetLogPixels(logicalDpiX(), logicalDpiY());
        // RECT leaves out its right and bottom edges while QRect::right() is the last pixel
        // inside, hence the 1: an area of 10 pixels from 10 has right() = 19 and a clip edge of
        // 20.
        const RECT clip{area.left(), area.top(), area.right() + 1, area.bottom() + 1};
        if (area != window.rect())
            dc.SetClipRect(&clip);
        painted = OnDraw(dc);
    }
    if (!painted)
        return;
    // The rubber bands and markers are XORed over the page: pixels without a figure hold 0.
    if (m_imgFeedback.size() == window.size()) {
        // Only one painter may work on an image at a time, which is why the device context above
        // is closed in its own block first. A feedback picture of another size belongs to a
        // different window size and is skipped.
        QPainter over(&window);
        // A white figure inverts what lies under it: green 00FF00 becomes FF00FF.
        over.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        over.drawImage(area, m_imgFeedback, area);
    }
    // Strokes in their own colour go over the inverted figures as they are.
    if (m_imgOverlay.size() == window.size())
        QPainter(&window).drawImage(area, m_imgOverlay, area);
    QPainter(viewport()).drawImage(area, window, area);
}

// The exporter writes to a path, so the picture goes through a temporary file and is read back.
// Any failure gives an empty array, and OnCopyDrawing then offers no SVG.
QByteArray CQuorvexView::PageSvg(double zoom, int width, int height, double offsetX, double offsetY) const
{
    CZuvezed* model = m_pDocument ? m_pDocument->GetModel() : nullptr;
    qx::TempFile file = qx::TempFile::Create(QStringLiteral("clip"));
    if (!model || file.isNull() || !file.Close())
        return {};
    CAreaSvgExport svg(width, height);
    EXPORTOPTIONS options;
    options.page = m_pDocument->GetCurrentPage();
    const int res = m_pDocument->GetResolution() > 0 ? m_pDocument->GetResolution() : 1016;
    // Zoom is picture units per page unit and res is page units per inch, so their product is
    // picture units per inch; dividing by the exporter's own units per inch gives the plain
    // factor.
    options.scale = zoom * res / CSvgExport::kUnitsPerInch;
    options.rotation = m_dRotation;
    options.mirrorLeftRight = m_bMirror;
    options.mirrorTopBottom = m_bFlip;
    options.monochrome = theSettings.Monochrome;
    options.grayscale = theSettings.Grayscale;
    options.penTable = theSettings.UsePenTable ? m_PenTable.data() : nullptr;
    options.penVisible = m_PenVisible.data();
    options.newPageAtEnd = 0;
    options.offsetX = offsetX;
    options.offsetY = offsetY;
    // The markup shown is part of the picture copied.
    options.markup = m_bShowMarkup ? m_pDocument->GetAnnotate() : nullptr;
    qx::model::GetExportSwitches(theSettings, options);
    svg.SetBackgroundColor(RGB(255, 255, 255));
    // The calls run from left to right and stop at the first failure. End has to succeed before
    // the file is read.
    if (FAILED(svg.Begin(file.Path(), 0, 0, width, height, 1)) ||
        CExportReplay::ExportPage(*model, &svg, &options) < 0 || FAILED(svg.End()))
        return {};
    QFile written(file.Path());
    return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
}

void CQuorvexView::OnCopyDrawing()
{
    if (!m_pDocument)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    clipboard->clear();
    const int format = theSettings.ClipboardFormat;
    if (format < 0 || format > 2)
        return;
    double wr = 0, hr = 0;
    GetRotatedPageSize(wr, hr);
    if (wr <= 0 || hr <= 0)
        return;
    constexpr COLORREF white = RGB(255, 255, 255);
    auto data = std::make_unique<QMimeData>();

    if (format == 1 || format == 2) {
        // The picture other programs paste scalably, 2499 units on its longer side.
        const double z = std::min(2499.0 / wr, 2499.0 / hr);
        // Adding 0.9 rounds nearly every fraction up but leaves whole sizes alone. A page of 10000
        // x 5000 gets z = 0.2499 and a picture of 2499 x 1250.
        const QByteArray svg = PageSvg(z, Trunc(wr * z + 0.9), Trunc(hr * z + 0.9), 0, 0);
        if (!svg.isEmpty())
            data->setData(QStringLiteral("image/svg+xml"), svg);
    }
    if (format == 0 || format == 2) {
        // The bitmap keeps the page's proportions within 1023 x 767: a page of 10000 x 5000 gets z
        // = 0.1023 and a picture of 1023 x 512.
        const double z = std::min(1023.0 / wr, 767.0 / hr);
        QImage picture(Trunc(wr * z + 0.9), Trunc(hr * z + 0.9), QImage::Format_RGB32);
        if (!picture.isNull()) {
            // A new QImage has undefined pixels, so whatever the drawing does not touch must be
            // made white first.
            picture.fill(Qt::white);
            {
                qx::CDeviceContext dc(picture);
                dc.SetLogPixels(logicalDpiX(), logicalDpiY());
                const RECT clip{0, 0, picture.width(), picture.height()};
                RenderPage(dc, z, 0, 0, clip, TRUE, white, FALSE);
                if (m_bShowMarkup)
                    DrawMarkup(dc, z, 0, 0, clip, TRUE, white, m_nPage);
            }
            data->setImageData(picture);
        }
    }
    // The clipboard takes ownership of the data object. Format 2 puts both pictures into the same
    // one, because a second setMimeData would replace the first.
    clipboard->setMimeData(data.release());
}
