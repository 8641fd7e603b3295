/*
 * Builds the page as a tree of groups, edit rows, a check box and a pair of radio buttons. The
 * four numbers and the font folder pass between members and rows through Bindings, while the
 * cropping box and the unit radios are filled when their rows are inserted and read back by hand
 * in OnOK. Values therefore have to be set before OnInitDialog and are current again after OnOK.
 */
#include "frame/options/OtherFormats.h"

#include "util/controls/TreeOptionsCtrl.h"
#include "util/controls/TreeOptionsEditors.h"

#include <QGroupBox>
#include <QVBoxLayout>

namespace qx::options {

COtherFormats::COtherFormats(QWidget* parent)
    : COptionPage("310", QStringLiteral("Other"), QStringLiteral("advanced.htm"), parent)
{
}

std::vector<qx::util::OPTIONBINDING> COtherFormats::Bindings()
{
    using B = qx::util::OPTIONBINDING;
    // The row pointers are copied as they stand at the call, so the list is useful only after
    // OnInitDialog has created the rows. A new bound row needs an entry here as well as its
    // insertion there.
    return {
        {1158, B::kTreeInt, &m_nPdfDpi, 1, 0, m_pPdfDpi},    {1158, B::kTreeInt, &m_nPdfBpp, 1, 0, m_pPdfBpp},
        {1158, B::kTreeInt, &m_nPsDpi, 1, 0, m_pPsDpi},      {1158, B::kTreeInt, &m_nPsBpp, 1, 0, m_pPsBpp},
        {1158, B::kTreeFolder, &m_szDxfFont, 1, 0, m_pFont},
    };
}

void COtherFormats::OnInitDialog()
{
    auto* column = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Formats Settings"), this);
    auto* g = new QVBoxLayout(group);
    m_pTree = NewOptionsTree(group);
    g->addWidget(m_pTree);
    column->addWidget(group);

    qx::util::CTreeOptionsCtrl& tree = *m_pTree;
    const auto editRow = [&tree](const QString& label, int image, QTreeWidgetItem* parent) {
        QTreeWidgetItem* row = tree.InsertItem(label, image, parent);
        tree.AddEditBox(row, &qx::util::CTreeOptionsEdit::Class);
        return row;
    };
    QTreeWidgetItem* importers = tree.InsertGroup(QStringLiteral("Importer Settings"), 11);
    QTreeWidgetItem* pdf = tree.InsertGroup(QStringLiteral("PDF Importer Settings"), 8, importers);
    m_pPdfDpi = editRow(QStringLiteral("Resolution (DPI)"), 12, pdf);
    m_pPdfBpp = editRow(QStringLiteral("Bits Per Pixel"), 13, pdf);
    QTreeWidgetItem* ps = tree.InsertGroup(QStringLiteral("Postscript Importer Settings"), 14, importers);
    m_pPsDpi = editRow(QStringLiteral("Resolution (DPI)"), 12, ps);
    m_pPsBpp = editRow(QStringLiteral("Bits Per Pixel"), 13, ps);
    m_pPsNoCrop = tree.InsertCheckBox(QStringLiteral("Disable Page Cropping"), ps, m_bPsNoCrop);
    QTreeWidgetItem* dxf = tree.InsertGroup(QStringLiteral("DXF Importer Settings"), 15, importers);
    QTreeWidgetItem* units = tree.InsertGroup(QStringLiteral("File Units"), 16, dxf);
    // The two tests are separate: 1 checks this row, 0 checks the next, and another number such as
    // 2 leaves both unchecked.
    m_pMetric = tree.InsertRadioButton(QStringLiteral("Metric"), units, m_nDxfUnits == 1);
    tree.InsertRadioButton(QStringLiteral("Imperial"), units, m_nDxfUnits == 0);
    m_pFont = tree.InsertItem(QStringLiteral("Font Folder"), 17, dxf);
    tree.AddFolderEditBox(m_pFont, &qx::util::CTreeOptionsEdit::Class,
                          &qx::util::CTreeOptionsBrowseButton::Class);
    tree.expandAll();
    tree.scrollToTop();
    // Comes after the last row is made, because the bindings point at those rows.
    UpdateData(FALSE);
}

void COtherFormats::OnOK()
{
    UpdateData(TRUE);
    BOOL checked = FALSE;
    // When the row gives no answer, the former value stays.
    if (m_pTree->GetCheckBox(m_pPsNoCrop, checked))
        m_bPsNoCrop = checked;
    // Only a checked "Metric" means metric; a hand-edited value that checked neither reads as 0.
    checked = FALSE;
    // The result is not looked at; checked was cleared beforehand so that the state of the
    // cropping box cannot pass for the radio's.
    m_pTree->GetRadioButton(m_pMetric, checked);
    m_nDxfUnits = checked ? 1 : 0;
}

} // namespace qx::options
