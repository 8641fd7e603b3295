// The view's comparison and overlay commands: choosing the comparison file, its options and the
// saved picture, and the overlay dialogs.
#include "docview/QuorvexView.h"

#include "app/Settings.h"
#include "docview/AddOverlayFile.h"
#include "docview/CompareOptions.h"
#include "docview/OverlaySettings.h"
#include "util/controls/QXCFileDialog.h"
#include "docview/QuorvexDoc.h"

namespace {

// The overlay dialogs work on the document's slots; closed with OK, the view shows the result.
template <class Dialog> void RunOverlayDialog(CQuorvexView& view, CQuorvexDoc* document)
{
    Dialog dialog(view.window());
    dialog.m_pDocument = document;
    if (dialog.DoModal() == QDialog::Accepted)
        view.RedrawDrawing();
}

} // namespace

void CQuorvexView::OnCompareFiles()
{
    if (!m_pDocument)
        return;
    // The command toggles: pressed while comparing, it ends the comparison without asking.
    if (m_pDocument->IsCompareActive()) {
        OnCloseCompareFile();
        return;
    }
    QString filter;
    theSettings.BuildOpenFilter(filter);
    QXCFileDialog dialog(true, QString(), QString(), QXCFileDialog::kHideReadOnly, filter, window());
    dialog.setWindowTitle(QStringLiteral("Open Compare File"));
    if (!theSettings.LastLoadPath.isEmpty())
        dialog.setDirectory(theSettings.LastLoadPath);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    // A file that cannot be compared leaves the window as it was, without a word.
    if (SUCCEEDED(m_pDocument->LoadCompareFile(dialog.GetPathName())))
        RedrawDrawing();
}

void CQuorvexView::OnCloseCompareFile()
{
    if (!m_pDocument || !m_pDocument->IsCompareActive())
        return;
    m_pDocument->CloseCompareFile();
    RedrawDrawing();
}

void CQuorvexView::OnSaveComparison()
{
    if (m_pDocument && m_pDocument->IsCompareActive())
        m_pDocument->SaveComparison(GetBackgroundColor(), m_dRotation);
}

void CQuorvexView::OnCompareOptions()
{
    if (!m_pDocument || !m_pDocument->IsCompareActive())
        return;
    CCompareOptions dialog(window());
    dialog.SetBackColor(m_pDocument->GetCompareBackColor());
    dialog.SetForeColor(m_pDocument->GetCompareForeColor());
    double x = 0, y = 0;
    m_pDocument->GetCompareOffset(x, y);
    dialog.SetOffsets(x, y);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    dialog.GetOffsets(x, y);
    m_pDocument->SetCompareOffset(x, y);
    m_pDocument->SetCompareBackColor(dialog.GetBackColor());
    m_pDocument->SetCompareForeColor(dialog.GetForeColor());
    RedrawDrawing();
}

void CQuorvexView::OnAddOverlay()
{
    if (m_pDocument && m_pDocument->CanAddOverlay())
        RunOverlayDialog<CAddOverlayFile>(*this, m_pDocument);
}

void CQuorvexView::OnOverlaySettings()
{
    if (m_pDocument && m_pDocument->HasOverlays())
        RunOverlayDialog<COverlaySettings>(*this, m_pDocument);
}

void CQuorvexView::OnCloseAllOverlays()
{
    if (!m_pDocument)
        return;
    for (int slot = 0; slot < m_pDocument->GetOverlaySlotCount(); ++slot)
        m_pDocument->CloseOverlay(slot);
    RedrawDrawing();
}
