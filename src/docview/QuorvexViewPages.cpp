// Changing the page the view shows (next, previous, first, last, a chosen page, and from the
// frame's page box and thumbnails), the "Goto Page" dialog, and the zoom box of the tool bar that
// sets the zoom as a percentage of real size.
#include "docview/QuorvexView.h"

#include "docview/FrameServices.h"
#include "docview/GotoPage.h"
#include "docview/QuorvexDoc.h"

#include <QScrollBar>

#include <charconv>
#include <cmath>

using qx::docview::Frame;

void CQuorvexView::GoToPage(int page)
{
    if (!m_pDocument || page == m_nPage || page < 0 || page >= m_pDocument->GetPageCount())
        return;
    int loaded = 0;
    m_pDocument->SetPage(page, loaded);
    auto* frame = Frame();
    if (loaded && frame)
        frame->UpdatePageThumbnail(page);
    m_nPage = page;
    if (frame)
        frame->UpdatePageCombo(m_nPage, m_pDocument->GetPageCount());
    // The scroll positions survive the layout as far as the new page's range allows.
    const int x = horizontalScrollBar()->value();
    const int y = verticalScrollBar()->value();
    UpdateLayout(TRUE);
    SetScrollPosition(x, y);
    m_ZoomHistory.Clear();
    RedrawDrawing();
}

void CQuorvexView::OnNextPage()
{
    GoToPage(m_nPage + 1);
}

void CQuorvexView::OnPreviousPage()
{
    if (m_nPage > 0)
        GoToPage(m_nPage - 1);
}

void CQuorvexView::OnGotoPageDialog()
{
    if (!m_pDocument)
        return;
    CGotoPage dialog(m_pDocument->GetPageCount(), m_nPage, this);
    if (dialog.exec() == QDialog::Accepted && dialog.GetPage() != m_nPage)
        GoToPage(dialog.GetPage());
}

// ---- zoom ----------------------------------------------------------------------------------------

void CQuorvexView::SetZoom(double zoom)
{
    m_dZoom = zoom;
    LimitZoom();
    UpdateLayout(TRUE);
    RedrawDrawing();
}

namespace {

// The number the text starts with, read with "." as its decimal point whatever the locale;
// nothing when it does not start with one.
std::optional<double> LeadingNumber(const QString& text)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    const char* begin = bytes.constData();
    if (*begin == '+')
        ++begin;
    double value = 0;
    const auto [end, error] = std::from_chars(begin, bytes.constData() + bytes.size(), value);
    if (error != std::errc() || end == begin)
        return std::nullopt;
    return value;
}

} // namespace

void CQuorvexView::ApplyZoomFraction(double fraction)
{
    const int res = m_pDocument ? m_pDocument->GetResolution() : 0;
    // A text that is no positive number leaves the zoom alone: no zoom could show it.
    if (res <= 0 || !std::isfinite(fraction) || fraction <= 0)
        return;
    SetZoom(fraction * logicalDpiX() / res);
}

void CQuorvexView::OnZoomBoxCommand(const QString& text)
{
    const std::optional<double> percent = LeadingNumber(text);
    if (percent)
        ApplyZoomFraction(*percent / 100.0);
}

void CQuorvexView::OnZoomBoxSelect(int index)
{
    static constexpr double fractions[] = {8, 6, 4, 2, 1, 0.75, 0.5, 0.25, 0.1};
    ApplyZoomFraction(index >= 0 && index < static_cast<int>(std::size(fractions)) ? fractions[index] : 1.0);
}
