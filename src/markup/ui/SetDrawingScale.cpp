/*
 * Edits the list of drawing scales held in theSettings and lets the user select one of them. OnAdd
 * and OnRemove change theSettings at once, sort it and rebuild the list box, so that row i on
 * screen stays entry i of the array. The selected scale reaches m_nFirst and m_nSecond in accept,
 * which also saves the list if it was changed.
 */
#include "markup/ui/SetDrawingScale.h"

#include "app/Settings.h"
#include "docview/FrameServices.h"
#include "markup/ui/MarkupDialogSupport.h"
#include "platform/Prompt.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

namespace qx::markupui {

namespace {

// OnAdd looks for duplicates by comparing this text with the rows, so the list and the search both
// have to use this format.
QString ScaleText(const DRAWINGSCALE& scale)
{
    return QStringLiteral("%1 : %2").arg(scale.first).arg(scale.second);
}

// The count comes from the settings and serves as loop bound and array index here, so it is first
// limited to the range from 0 to kMaxDrawingScales.
int ListedCount()
{
    return std::clamp(theSettings.DrawingScaleCount, 0, CSettings::kMaxDrawingScales);
}

// Without a frame the message appears with an empty title.
void ShowTranslatedMessage(int id)
{
    const qx::docview::CFrameServices* frame = qx::docview::Frame();
    qx::ShowMessage(theSettings.GetTranslatedMessage(id), frame ? frame->GetAppName() : QString(),
                    qx::PromptIcon::Warning);
}

} // namespace

CSetDrawingScale::CSetDrawingScale(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Drawing Scales"));

    auto* group = new QGroupBox(QStringLiteral("Edit and Select Drawing Scales"), this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("Available Scales:"), group), 0, 0);
    m_pList = new QListWidget(group);
    m_pList->setObjectName(QStringLiteral("1355"));
    // Row numbers are used as indexes into DrawingScales. Sorting by text would break that, since
    // "10 : 1" comes before "2 : 1" as text.
    m_pList->setSortingEnabled(false);
    m_pList->setMinimumSize(160, 200);
    grid->addWidget(m_pList, 1, 0, 5, 1);
    grid->addWidget(new QLabel(QStringLiteral("New Scale:"), group), 0, 1);
    m_pNewScale = new QLineEdit(group);
    m_pNewScale->setObjectName(QStringLiteral("1150"));
    // The scale is parsed from a buffer of 200 characters.
    m_pNewScale->setMaxLength(199);
    grid->addWidget(m_pNewScale, 1, 1);
    auto* add = new QPushButton(QStringLiteral("&Add to List"), group);
    add->setObjectName(QStringLiteral("1154"));
    // Keeps this button from becoming the dialog's default, which the Enter key would press.
    add->setAutoDefault(false);
    grid->addWidget(add, 2, 1);
    auto* remove = new QPushButton(QStringLiteral("&Remove Selected"), group);
    remove->setObjectName(QStringLiteral("1155"));
    remove->setAutoDefault(false);
    grid->addWidget(remove, 3, 1);
    grid->setRowStretch(4, 1);
    m_pUseAsDefault = new QCheckBox(QStringLiteral("&Use selected scale as default drawing scale."), group);
    m_pUseAsDefault->setObjectName(QStringLiteral("1441"));
    grid->addWidget(m_pUseAsDefault, 6, 0, 1, 2);

    connect(add, &QPushButton::clicked, this, &CSetDrawingScale::OnAdd);
    connect(remove, &QPushButton::clicked, this, &CSetDrawingScale::OnRemove);
    BindHelpKey(this, QStringLiteral("drawscale.htm"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    AddOkCancel(this, layout, QStringLiteral("Close"), QStringLiteral("Cancel"));
}

void CSetDrawingScale::showEvent(QShowEvent* event)
{
    // The controls are loaded on the first show only, so hiding and showing the same dialog again
    // keeps their contents.
    if (!m_bInitialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CSetDrawingScale::OnInitDialog()
{
    m_bInitialised = true;
    m_pNewScale->setText(m_strNewScale);
    m_pUseAsDefault->setChecked(m_bUseAsDefault);
    FillScaleList();
}

// The row equal to m_nFirst and m_nSecond is selected, or none if the list lacks that scale. Those
// two change only on accept within this code, so after an add or a removal the selection returns
// to that scale and not to the row just edited.
void CSetDrawingScale::FillScaleList()
{
    m_pList->clear();
    int selected = -1;
    const DRAWINGSCALE current{m_nFirst, m_nSecond};
    for (int i = 0; i < ListedCount(); ++i) {
        const DRAWINGSCALE& scale = theSettings.DrawingScales[static_cast<std::size_t>(i)];
        m_pList->addItem(ScaleText(scale));
        if (scale == current)
            selected = i;
    }
    m_pList->setCurrentRow(selected);
    if (selected >= 0)
        m_pList->scrollToItem(m_pList->item(selected));
}

void CSetDrawingScale::ReadControls()
{
    m_strNewScale = m_pNewScale->text();
    m_bUseAsDefault = m_pUseAsDefault->isChecked();
}

void CSetDrawingScale::OnAdd()
{
    ReadControls();
    if (m_strNewScale.isEmpty())
        return;
    // Characters outside Latin-1 become '?', which ends a number like any other non-digit.
    const DRAWINGSCALE scale = CSettings::ParseDrawingScale(m_strNewScale.toLatin1().toStdString());
    // The parsed scale is compared, not the typed text, so two spellings that parse to the same
    // pair count as duplicates.
    if (!m_pList->findItems(ScaleText(scale), Qt::MatchExactly).isEmpty()) {
        ShowTranslatedMessage(2);
        return;
    }
    const int count = ListedCount();
    // A full list is left as it is, without a message, and the typed text stays in its field.
    if (count >= kMaxListedScales)
        return;
    // The new scale takes the first slot after the list: with 5 entries it goes to index 5 and the
    // count becomes 6. The count is raised before the sort, and the rows are rebuilt last so that
    // they show the sorted order.
    theSettings.DrawingScales[static_cast<std::size_t>(count)] = scale;
    theSettings.DrawingScaleCount = count + 1;
    m_bListModified = true;
    theSettings.SortDrawingScales();
    FillScaleList();
}

void CSetDrawingScale::OnRemove()
{
    const int row = m_pList->currentRow();
    const int count = ListedCount();
    // A list widget can have a current row that is not selected, so both are checked before an
    // entry is removed.
    if (row < 0 || row >= count || m_pList->selectedItems().isEmpty())
        return;
    // The entry takes the largest scale there is, which sorting moves past the end of the list.
    theSettings.DrawingScales[static_cast<std::size_t>(row)] = DRAWINGSCALE{INT_MAX, INT_MAX};
    // The sort has to run before the count drops. With 5 entries and row 1 removed, the filler
    // moves to index 4, and the new count of 4 then leaves it out.
    theSettings.SortDrawingScales();
    theSettings.DrawingScaleCount = count - 1;
    m_bListModified = true;
    FillScaleList();
}

void CSetDrawingScale::accept()
{
    // The fields are read while the dialog is still open. The base class then hides it, so a
    // message about a failed save appears after the dialog has closed.
    ReadControls();
    QDialog::accept();
    const int row = m_pList->currentRow();
    // With nothing selected, the scale held before stays in force.
    if (row >= 0 && row < ListedCount() && !m_pList->selectedItems().isEmpty()) {
        const DRAWINGSCALE& scale = theSettings.DrawingScales[static_cast<std::size_t>(row)];
        m_nFirst = scale.first;
        m_nSecond = scale.second;
    }
    // An unchanged list is not written, since the save call is reached only when m_bListModified
    // is set.
    if (m_bListModified && !theSettings.SaveDrawingScales())
        ShowTranslatedMessage(3);
}

} // namespace qx::markupui
