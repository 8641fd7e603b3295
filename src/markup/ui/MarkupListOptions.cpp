/*
 * Moves two bit sets into nine check boxes and back, with one table tying a box to its bit and to
 * the set holding that bit. exec() ticks the boxes from m_nColumns and m_nHide before the dialog
 * runs, and accept() goes through OnOK(), which rebuilds both sets from the boxes. Cancelling
 * leaves the sets as the caller filled them.
 */
#include "markup/ui/MarkupListOptions.h"

#include "markup/ui/MarkupDialogSupport.h"
#include "markup/ui/MarkupListBar.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The filter flag says which set the bit belongs to: m_nHide when true, m_nColumns when false. The
// bit alone cannot tell, since kHideFreehand and kColCreated are both 2.
struct OPTIONBOX {
    int id;
    const char* label;
    int bit;
    bool filter;
};

// The position in this table is also the index into m_boxes and m_bCheck, so a new entry needs
// both arrays widened in the header.
constexpr std::array<OPTIONBOX, 9> kBoxes{{
    {1337, "&Created", CMarkupListBar::kColCreated, false},
    {1143, "&Modified", CMarkupListBar::kColModified, false},
    {1150, "&Layer", CMarkupListBar::kColLayer, false},
    {1340, "&Text", CMarkupListBar::kColText, false},
    {1341, "&Status", CMarkupListBar::kColStatus, false},
    {1342, "&Page", CMarkupListBar::kColPage, false},
    {1344, "&Element Name", CMarkupListBar::kColName, false},
    {1372, "E&raser Elements", CMarkupListBar::kHideErasers, true},
    {1373, "&Freehand", CMarkupListBar::kHideFreehand, true},
}};

} // namespace

CMarkupListOptions::CMarkupListOptions(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Markup List Options"));
    auto* layout = new QVBoxLayout(this);
    auto* columns =
        new QGroupBox(QStringLiteral("Select columns to be included in  Markup Element List "), this);
    auto* columnLayout = new QVBoxLayout(columns);
    auto* filters = new QGroupBox(QStringLiteral("Element Filter"), this);
    auto* filterLayout = new QVBoxLayout(filters);
    filterLayout->addWidget(
        new QLabel(QStringLiteral("Exclude the following Elements from the list:"), filters));
    for (std::size_t i = 0; i < kBoxes.size(); ++i) {
        QGroupBox* group = kBoxes[i].filter ? filters : columns;
        auto* box = new QCheckBox(QString::fromLatin1(kBoxes[i].label), group);
        box->setObjectName(QString::number(kBoxes[i].id));
        (kBoxes[i].filter ? filterLayout : columnLayout)->addWidget(box);
        m_boxes[i] = box;
    }
    layout->addWidget(columns);
    layout->addWidget(filters);
    qx::markupui::AddOkCancel(this, layout, QStringLiteral("OK"), QStringLiteral("Cancel"));
}

BOOL CMarkupListOptions::OnInitDialog()
{
    for (std::size_t i = 0; i < kBoxes.size(); ++i) {
        const int bits = kBoxes[i].filter ? m_nHide : m_nColumns;
        m_bCheck[i] = (bits & kBoxes[i].bit) ? TRUE : FALSE;
        m_boxes[i]->setChecked(m_bCheck[i] != FALSE);
    }
    return TRUE;
}

int CMarkupListOptions::exec()
{
    // The boxes are ticked here because the constructor runs before the caller has filled the bit
    // sets.
    OnInitDialog();
    return QDialog::exec();
}

void CMarkupListOptions::OnOK()
{
    for (std::size_t i = 0; i < kBoxes.size(); ++i)
        m_bCheck[i] = m_boxes[i]->isChecked() ? TRUE : FALSE;
    QDialog::accept();
    // The Type column is the row itself: it stays whatever was unticked.
    m_nColumns = CMarkupListBar::kColType;
    m_nHide = 0;
    // With Created, Page and Freehand ticked, m_nColumns becomes 0x01 | 0x02 | 0x40 = 0x43 and
    // m_nHide becomes 2.
    for (std::size_t i = 0; i < kBoxes.size(); ++i)
        if (m_bCheck[i])
            (kBoxes[i].filter ? m_nHide : m_nColumns) |= kBoxes[i].bit;
}
