// The "Pages" pane of the main frame: a thumbnail per page of the document the active view shows,
// kept current as pages load, and a click that goes to the page.
#include "frame/MainFrame.h"

#include "app/Settings.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "frame/PageListControl.h"
#include "frame/ThumbnailCount.h"
#include "platform/DeviceContext.h"

#include <QListWidget>
#include <QTimer>

#include <algorithm>

namespace {

int g_thumbnailsRendered = 0;

// Page sizes are kept in plotter units.
constexpr double kUnitsPerInch = 1016.0;
constexpr double kMillimetresPerInch = 25.4;

QString PageCaption(int page, bool loaded, int width, int height)
{
    const QString head = QStringLiteral("%1 %2\n").arg(theSettings.PageWord).arg(page + 1);
    if (!loaded)
        return head + theSettings.GetUIText(6);
    const double factor = theSettings.Metric ? kMillimetresPerInch / kUnitsPerInch : 1.0 / kUnitsPerInch;
    return head + QStringLiteral("%1 x %2 %3")
                      .arg(width * factor, 2, 'f', 2)
                      .arg(height * factor, 2, 'f', 2)
                      .arg(theSettings.Metric ? QStringLiteral("mm") : QStringLiteral("\""));
}

} // namespace

int qx::frame::ThumbnailsRendered()
{
    return g_thumbnailsRendered;
}

void CMainFrame::SetPagesPaneDocument(CQuorvexView* view, CQuorvexDoc* document)
{
    // A run without a person never shows the pane: its thumbnails would be drawn for nobody.
    if (IsUnattended())
        return;
    // Another view of the same document only becomes the one a click pages.
    const bool other = document != m_pPagesDocument;
    m_pPagesView = view;
    if (other)
        FillPagesPane(view, document);
    m_pPagesDocument = document;
}

void CMainFrame::FillPagesPane(CQuorvexView* view, CQuorvexDoc* document)
{
    if (!m_pPageList)
        return;
    m_pPageList->clear();
    if (!view || !document)
        return;
    // All thumbnails take the orientation of the page shown, so the one in view fills its frame.
    const SIZE shown = document->GetPageSize();
    m_sizeThumbnail = shown.cy < shown.cx ? QSize(m_nThumbnailHeight, m_nThumbnailWidth)
                                          : QSize(m_nThumbnailWidth, m_nThumbnailHeight);
    m_pPageList->setIconSize(m_sizeThumbnail);
    const int current = document->GetCurrentPage();
    const QFontMetrics metrics = m_pPageList->fontMetrics();
    int captionWidth = 0;
    // Pages start blank; their drawings follow once the view has shown its page.
    const bool drawn = theSettings.PageThumbnails != 0;
    const QImage blank = RenderPageThumbnail(document, current, false);
    for (int k = 0; k < document->GetPageCount(); ++k) {
        const QImage& thumbnail = blank;
        int loaded = 0, width = 0, height = 0;
        document->GetPageExtents(k, loaded, width, height);
        auto* item = new QListWidgetItem(PageCaption(k, loaded != 0, width, height));
        if (!thumbnail.isNull())
            item->setIcon(QPixmap::fromImage(thumbnail));
        item->setData(Qt::UserRole, k);
        item->setToolTip(item->text());
        for (const QString& line : item->text().split(u'\n'))
            captionWidth = std::max(captionWidth, metrics.horizontalAdvance(line));
        m_pPageList->addItem(item);
        if (k == current)
            item->setSelected(true);
    }
    // Each cell holds the thumbnail and both caption lines unwrapped.
    constexpr int kMargin = 12;
    m_pPageList->setGridSize(QSize(std::max(m_sizeThumbnail.width(), captionWidth) + kMargin,
                                   m_sizeThumbnail.height() + 2 * metrics.lineSpacing() + kMargin));
    // The page in view is in view in the pane too (after an append, the last one).
    if (QListWidgetItem* shownItem = m_pPageList->item(current))
        m_pPageList->scrollToItem(shownItem);
    m_pThumbnailsWaiting = drawn ? document : nullptr;
    m_thumbnailsWaitingSince.start();
    if (drawn)
        QTimer::singleShot(0, this, &CMainFrame::DrawWaitingThumbnails);
}

void CMainFrame::DrawWaitingThumbnails()
{
    // Only the thumbnails of the document the pane still shows, and only once.
    CQuorvexDoc* document = m_pThumbnailsWaiting;
    if (!document || !m_pPageList || document != m_pPagesDocument)
        return;
    // A view that is on screen paints first; one that never paints is not waited for long.
    constexpr int kRetryMs = 25;
    constexpr qint64 kLongestWaitMs = 3000;
    if (m_pPagesView && m_pPagesView->isVisible() && !m_pPagesView->HasPainted() &&
        m_thumbnailsWaitingSince.elapsed() < kLongestWaitMs) {
        QTimer::singleShot(kRetryMs, this, &CMainFrame::DrawWaitingThumbnails);
        return;
    }
    m_pThumbnailsWaiting = nullptr;
    const int pages = std::min(m_pPageList->count(), document->GetPageCount());
    for (int k = 0; k < pages; ++k) {
        const QImage thumbnail = RenderPageThumbnail(document, k);
        if (!thumbnail.isNull())
            m_pPageList->item(k)->setIcon(QPixmap::fromImage(thumbnail));
    }
    m_pPageList->viewport()->update();
}

QImage CMainFrame::RenderPageThumbnail(CQuorvexDoc* document, int page, bool drawPage)
{
    const int w = m_sizeThumbnail.width();
    const int h = m_sizeThumbnail.height();
    QImage thumbnail(w, h, QImage::Format_RGB32);
    if (thumbnail.isNull() || !document)
        return {};
    const RECT clip{0, 0, w, h};
    const int remembered = document->GetCurrentPage();
    int loaded = 0, pageWidth = 0, pageHeight = 0;
    document->GetPageExtents(page, loaded, pageWidth, pageHeight);
    {
        qx::CDeviceContext dc(thumbnail);
        dc.SetStretchBltMode(qx::HALFTONE);
        dc.SelectPen(qx::DcPen::Create(qx::PS_SOLID, 1, RGB(0, 0, 0)));
        dc.SelectBrush(qx::DcBrush::Solid(RGB(255, 255, 255)));
        dc.Rectangle(0, 0, w, h);
        if (drawPage && theSettings.PageThumbnails && loaded && pageWidth > 0 && pageHeight > 0) {
            ++g_thumbnailsRendered;
            // The document draws its current page: the page is made current for the drawing.
            int loadedNow = 0;
            if (page != remembered)
                document->SetPage(page, loadedNow);
            const double s =
                std::min(static_cast<double>(w - 2) / pageWidth, static_cast<double>(h - 2) / pageHeight);
            const int offsetX = (w - static_cast<int>(pageWidth * s)) / 2;
            const int offsetY = (h - static_cast<int>(pageHeight * s)) / 2;
            // The pens hidden in the view that pages through the document are hidden here too.
            const std::int32_t* visible = m_pPagesView && m_pPagesView->GetDocument() == document
                                              ? m_pPagesView->GetPenVisibility()
                                              : nullptr;
            document->Draw(dc, s, offsetX, offsetY, 0, &clip, 0, 1, 0, 0, theSettings.Monochrome,
                           theSettings.Grayscale, RGB(255, 255, 255), nullptr, visible, 0);
        }
    }
    if (document->GetCurrentPage() != remembered) {
        int loadedNow = 0;
        document->SetPage(remembered, loadedNow);
    }
    return thumbnail.convertToFormat(QImage::Format_RGB888);
}

void CMainFrame::UpdatePageThumbnail(int page)
{
    // Pages past the list (a view of another document, a reloaded file with more pages) have no
    // thumbnail to replace.
    if (!m_pPageList || !m_pPagesDocument || page < 0 || page >= m_pPageList->count())
        return;
    const QImage thumbnail = RenderPageThumbnail(m_pPagesDocument, page);
    if (thumbnail.isNull())
        return;
    QListWidgetItem* item = m_pPageList->item(page);
    item->setIcon(QPixmap::fromImage(thumbnail));
    int loaded = 0, width = 0, height = 0;
    m_pPagesDocument->GetPageExtents(page, loaded, width, height);
    item->setText(PageCaption(page, true, width, height));
    item->setToolTip(item->text());
    m_pPageList->viewport()->update();
}

void CMainFrame::FollowPageInPagesPane()
{
    if (!m_pPageList || !m_pPagesDocument)
        return;
    QListWidgetItem* item = m_pPageList->item(m_pPagesDocument->GetCurrentPage());
    if (!item || item->isSelected())
        return;
    // Selecting is no click: the view is already on that page.
    const QSignalBlocker quiet(m_pPageList);
    m_pPageList->clearSelection();
    item->setSelected(true);
    m_pPageList->setCurrentItem(item);
    m_pPageList->scrollToItem(item);
}

void CMainFrame::OnPageListClick()
{
    if (!m_pPagesDocument || !m_pPagesView || !m_pPageList)
        return;
    const QList<QListWidgetItem*> selected = m_pPageList->selectedItems();
    if (!selected.isEmpty())
        m_pPagesView->GoToPage(selected.front()->data(Qt::UserRole).toInt());
}
