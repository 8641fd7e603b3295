// The view's pen commands: the pen table and the pen visibility of the drawing in the window, and
// the pen table every new window loads.
#include "app/Settings.h"
#include "docview/PenTableDialog.h"
#include "convert/PenTableFile.h"
#include "docview/PenVisControl.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"

#include <vector>

namespace {

// The pens the current page draws with, in pen order.
std::vector<int> UsedPens(const CQuorvexDoc* document)
{
    std::vector<int> pens;
    if (!document)
        return pens;
    // The lower of the two counts keeps each returned number a valid index into a table of
    // kPenTableEntries entries, even when the document reports more pens.
    const int count = std::min(document->GetPenCount(), kPenTableEntries);
    for (int pen = 0; pen < count; ++pen) {
        int items = 0;
        COLORREF color = 0;
        int type = 0;
        int width = 0;
        // A pen is listed only if its data could be read and at least one item uses it.
        if (document->GetPenInfo(pen, items, color, type, width) && items != 0)
            pens.push_back(pen);
    }
    return pens;
}

} // namespace

void CQuorvexView::AutoLoadPenTable(const QString& path)
{
    // Reading into a local table means a read that fails partway cannot leave m_PenTable half
    // changed.
    std::array<PENTABLEENTRY, kPenTableEntries> table{};
    // A file that cannot be read keeps what the window has.
    if (ReadPenTableFile(path, table, TRUE))
        SetPenTable(table.data());
}

void CQuorvexView::OnPenTable()
{
    if (!HasPens())
        return;
    CPenTable dialog(this);
    // Only the pens the page uses travel to the dialog and back.
    const std::vector<int> pens = UsedPens(m_pDocument);
    for (int pen : pens) {
        PENTABLEENTRY& e = m_PenTable[static_cast<std::size_t>(pen)];
        // The entry's number is set to its own index, so a number that comes back unchanged leads
        // to the same entry. This happens even if the dialog is then cancelled.
        e.number = pen;
        dialog.SetPen(pen, e.number, e.style, e.width, e.color);
    }
    dialog.SetUsePenTable(theSettings.UsePenTable);
    dialog.SetScalePenTable(theSettings.ScalePenTable);
    dialog.SetShowUsedPens(theSettings.ShowUsedPens);
    dialog.SetAutoLoadPenTable(theSettings.AutoLoadPenTable);
    dialog.SetAutoLoadPenTableName(theSettings.AutoLoadPenTableName);
    dialog.SetCurrentPen(m_nQueryPen);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    // Settings and pen entries change only from here on, once the dialog is accepted.
    theSettings.UsePenTable = dialog.GetUsePenTable();
    theSettings.ScalePenTable = dialog.GetScalePenTable();
    theSettings.ShowUsedPens = dialog.GetShowUsedPens();
    theSettings.AutoLoadPenTable = dialog.GetAutoLoadPenTable();
    theSettings.AutoLoadPenTableName = dialog.GetAutoLoadPenTableName();
    const int count = std::min(m_pDocument ? m_pDocument->GetPenCount() : 0, kPenTableEntries);
    for (int i = 0; i < count; ++i) {
        // The loop also visits pens that were never handed to the dialog. If GetPen leaves number
        // at -1, the range check skips that pen.
        int number = -1;
        int style = -1;
        double width = 0;
        COLORREF color = 0;
        dialog.GetPen(i, number, style, width, color);
        if (number < 0 || number >= kPenTableEntries)
            continue;
        // The returned number picks the entry, not i: if pen 3 comes back with number 7, entry 7
        // is changed.
        PENTABLEENTRY& e = m_PenTable[static_cast<std::size_t>(number)];
        e.style = style;
        e.width = width;
        e.color = color;
    }
    RedrawDrawing();
}

void CQuorvexView::OnPenVisibility()
{
    if (!HasPens())
        return;
    // Rows are packed: used pens 0, 4 and 9 become rows 0, 1 and 2, so each row carries its pen
    // number for the way back.
    std::vector<PENVISENTRY> rows;
    for (int pen : UsedPens(m_pDocument))
        rows.push_back(PENVISENTRY{pen, m_PenVisible[static_cast<std::size_t>(pen)]});
    CPenVisControl dialog(this);
    dialog.SetPens(static_cast<int>(rows.size()), rows.data());
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    dialog.GetPens(static_cast<int>(rows.size()), rows.data());
    for (const PENVISENTRY& row : rows)
        if (row.pen >= 0 && row.pen < kPenTableEntries)
            m_PenVisible[static_cast<std::size_t>(row.pen)] = row.visible;
    RedrawDrawing();
    RefreshPageThumbnails();
}
