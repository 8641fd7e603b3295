// The crop commands (Undo Crop and the Crop dialog; the crop tool is a mouse tool) and Find Text,
// which zooms to the first string of the current page that matches and marks it.
#include "docview/QuorvexView.h"

#include "docview/CropDialog.h"
#include "docview/FindText.h"
#include "docview/QuorvexDoc.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A found text is shown this many pixels high, unless its width would then pass half the window.
constexpr double kFoundTextHeight = 35.0;

int Trunc(double v)
{
    return static_cast<int>(std::clamp(v, -2e9, 2e9));
}

} // namespace

void CQuorvexView::OnUndoCrop()
{
    if (!m_pDocument)
        return;
    m_pDocument->UncropPage();
    UpdateLayout(TRUE);
    RedrawDrawing();
}

void CQuorvexView::OnCropDialog()
{
    if (!m_pDocument)
        return;
    CCropDialog dialog(this, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The margins cut the page the dialog shows (unturned), so that a turned view crops the same
    // part of the page.
    const SIZE page = m_pDocument->GetPageSize();
    const RECT crop{Trunc(dialog.m_dLeft), Trunc(page.cy - dialog.m_dTop), Trunc(page.cx - dialog.m_dRight),
                    Trunc(dialog.m_dBottom)};
    // Margins that leave nothing of the page crop nothing.
    if (crop.right <= crop.left || crop.top <= crop.bottom)
        return;
    m_pDocument->CropPage(crop);
    UpdateLayout(TRUE);
    RedrawDrawing();
}

void CQuorvexView::OnFindText()
{
    if (!m_pDocument)
        return;
    CFindText dialog(m_pDocument, this);
    // Nothing typed and nothing picked: an empty text occurs in every label, and the view would
    // go to whichever comes first on the page.
    if (dialog.exec() != QDialog::Accepted || dialog.m_strFindText.isEmpty())
        return;
    int left = 0, bottom = 0, right = 0, top = 0;
    if (FAILED(m_pDocument->FindText(m_nPage, dialog.m_strFindText, dialog.m_nMatchWholeWord,
                                     dialog.m_nMatchCase, left, bottom, right, top)))
        return;
    ZoomToFoundText(left, bottom, right, top);
}

void CQuorvexView::ZoomToFoundText(int left, int bottom, int right, int top)
{
    const double w = std::abs(static_cast<double>(right) - left);
    const double h = std::abs(static_cast<double>(top) - bottom);
    const int cw = viewport()->width(), ch = viewport()->height();
    // A hit without height takes the width rule; one without any size keeps the zoom.
    if (h > 0 && (w <= 0 || kFoundTextHeight / h < cw / 2.0 / w))
        m_dZoom = kFoundTextHeight / h;
    else if (w > 0)
        m_dZoom = cw / 2.0 / w;
    LimitZoom();
    UpdateLayout(TRUE);
    double wr = 0, hr = 0;
    GetRotatedPageSize(wr, hr);
    horizontalScrollBar()->setValue(Trunc(left * m_dZoom - (cw - w * m_dZoom) / 2));
    verticalScrollBar()->setValue(Trunc((hr - top) * m_dZoom - (ch - h * m_dZoom) / 2));
    m_bRedraw = TRUE;
    ShowFoundText(RECT{left, top, right, bottom});
}
