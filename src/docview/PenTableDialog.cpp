/*
 * Shows an in-memory pen table as a list, edits the selected pens and exchanges the table with
 * files. DoModal calls OnInitDialog, which copies the options to the controls and fills the list
 * before the event loop starts. FillPenList rebuilds the rows and records in m_RowPens which pen
 * each one stands for; OnPenActivate and OnApply go through that map to reach m_PenTable. Widths
 * are held in inches and converted only for display and input, while an undefined colour is held
 * as kKeepColor.
 */
#include "docview/PenTableDialog.h"

#include "app/Settings.h"
#include "docview/FrameServices.h"
#include "convert/PenTableFile.h"
#include "util/controls/QXCFileDialog.h"
#include "util/StandardColors.h"
#include "platform/Format.h"
#include "platform/Prompt.h"
#include "util/controls/BrowseEdit.h"
#include "util/controls/ColorButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString kUndefined = QStringLiteral("Undefined");
const QString kFilter = QStringLiteral("Pen Table (*.qpt)|*.qpt|All Files (*.*)|*.*||");
constexpr double kMmPerInch = 25.4;
constexpr COLORREF kKeepColor = 0xFFFFFFFFu;
// Must match the place of "Color" among the header labels set in OnInitDialog, for the colour
// delegate is attached to this column.
constexpr int kColorColumn = 3;

// Both arrays are indexed by style 0 to 4 and need the same order. The shorter pictures fill the
// list, the longer ones the combo box.
const char* const kStyleCells[] = {"_________", "_ _ _ _ _", ".........", "_._._._._", "_.._.._.."};
const char* const kStyleChoices[] = {"_____________", "_ _ _ _ _ _ _", ".............", "_._._._._._._",
                                     "_.._.._.._.._"};

QString StyleText(int style)
{
    // Style -1 stands for undefined, and a style outside the array is shown the same way instead
    // of being read past its end.
    return style >= 0 && style <= 4 ? QString::fromLatin1(kStyleCells[style]) : kUndefined;
}

void ShowHelp(QWidget* parent, const QString& topic)
{
    if (qx::docview::CFrameServices* frame = qx::docview::Frame())
        frame->ShowHelpTopic(parent, topic);
}

} // namespace

// ---- the pen list ------------------------------------------------------------------------------

CPenTableListCtrl::CPenTableListCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    header()->setSectionsMovable(true);
    // A view does not own its delegate, so the list is passed as parent to delete it. The column
    // number is the logical one and stays valid when the user drags the columns into another
    // order.
    setItemDelegateForColumn(kColorColumn, new CPenColorDelegate(this));
}

void CPenColorDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    const QString text = index.data().toString();
    bool ok = false;
    // FillPenList writes a colour as a decimal number. It is read as a 64-bit value because a
    // COLORREF can exceed the range of int. "Undefined" and other text that is no number get the
    // normal text painting.
    const long long value = text.toLongLong(&ok);
    if (text.startsWith(QLatin1Char('U')) || !ok || value < 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const COLORREF color = static_cast<COLORREF>(value);
    const bool selected = option.state & QStyle::State_Selected;
    const bool focus = option.widget && option.widget->hasFocus();
    const QPalette& palette = option.palette;
    QColor background = palette.color(QPalette::Base);
    // The inactive highlight is used while the list lacks the focus, so that the cell matches the
    // rest of its row.
    if (selected)
        background = focus ? palette.color(QPalette::Active, QPalette::Highlight)
                           : palette.color(QPalette::Inactive, QPalette::Highlight);
    const QRect cell = option.rect;
    painter->save();
    painter->fillRect(cell, background);
    // Leaves a quarter of the width and a sixth of the height free on each side: a cell of 80 by
    // 18 gets a swatch of 40 by 12.
    const QRect swatch =
        cell.adjusted(cell.width() / 4, cell.height() / 6, -cell.width() / 4, -cell.height() / 6);
    painter->fillRect(swatch, qx::util::ColorRefToQColor(color));
    // drawRect with a one-pixel pen reaches one pixel beyond the rectangle at the right and
    // bottom. The shrunken frame therefore lies on the edge of the swatch.
    const QRect frame = swatch.adjusted(0, 0, -1, -1);
    if (selected) {
        // On the highlight a fixed frame colour may vanish; inverting what is there keeps it seen.
        painter->setPen(palette.color(QPalette::Base));
        painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter->drawRect(frame);
    } else {
        // The complement of the base colour stands out from the list's background: a white base
        // gives a black frame.
        const QColor base = palette.color(QPalette::Base);
        painter->setPen(QColor(255 - base.red(), 255 - base.green(), 255 - base.blue()));
        painter->drawRect(frame);
    }
    // Also puts the composition mode back; otherwise the cells painted next would be drawn with
    // XOR.
    painter->restore();
}

// ---- the dialog --------------------------------------------------------------------------------

CPenTable::CPenTable(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("163"));
    setWindowTitle(QStringLiteral("Pen Table"));
    // Every entry starts with number -1 (not used), style -1 (undefined), a width of 0.01 inch and
    // no colour of its own. SetPen replaces single entries before the dialog runs.
    for (PENTABLEENTRY& e : m_PenTable)
        e = PENTABLEENTRY{-1, -1, 0.01, kKeepColor};
    m_RowPens.fill(-1);

    m_pList = new CPenTableListCtrl(this);
    m_pList->setObjectName(QStringLiteral("1160"));
    m_pList->setMinimumSize(340, 300);

    m_pWidthLabel = new QLabel(this);
    m_pWidthLabel->setObjectName(QStringLiteral("1166"));
    m_pWidth = new QLineEdit(this);
    m_pWidth->setObjectName(QStringLiteral("1150"));
    m_pStyle = new QComboBox(this);
    m_pStyle->setObjectName(QStringLiteral("1149"));
    m_pColor = new qx::util::CColorButton(this);
    m_pColor->setObjectName(QStringLiteral("1172"));
    auto* apply = new QPushButton(QStringLiteral("&Apply"), this);
    apply->setObjectName(QStringLiteral("3"));

    m_pUse = new QCheckBox(QStringLiteral("&Use Pen Table"), this);
    m_pUse->setObjectName(QStringLiteral("1162"));
    m_pScale = new QCheckBox(QStringLiteral("&Scale Pen Table"), this);
    m_pScale->setObjectName(QStringLiteral("1165"));
    m_pShowUsed = new QCheckBox(QStringLiteral("Show &Only Used Pens"), this);
    m_pShowUsed->setObjectName(QStringLiteral("1170"));
    m_pAutoLoadCheck = new QCheckBox(QStringLiteral("&Autoload Table"), this);
    m_pAutoLoadCheck->setObjectName(QStringLiteral("1210"));
    m_pAutoLoadEdit = new CBCGPMyEdit(this);
    m_pAutoLoadEdit->setObjectName(QStringLiteral("1211"));

    auto* load = new QPushButton(QStringLiteral("L&oad..."), this);
    load->setObjectName(QStringLiteral("1164"));
    auto* save = new QPushButton(QStringLiteral("S&ave..."), this);
    save->setObjectName(QStringLiteral("4"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    help->setObjectName(QStringLiteral("57667"));

    auto* edits = new QGridLayout;
    edits->addWidget(m_pWidthLabel, 0, 0);
    edits->addWidget(m_pWidth, 0, 1);
    edits->addWidget(new QLabel(QStringLiteral("Style:"), this), 1, 0);
    edits->addWidget(m_pStyle, 1, 1);
    edits->addWidget(new QLabel(QStringLiteral("Color:"), this), 2, 0);
    edits->addWidget(m_pColor, 2, 1);
    edits->addWidget(apply, 3, 1, Qt::AlignRight);
    auto* side = new QVBoxLayout;
    side->addLayout(edits);
    side->addSpacing(8);
    side->addWidget(m_pUse);
    side->addWidget(m_pScale);
    side->addWidget(m_pShowUsed);
    side->addStretch(1);
    side->addWidget(m_pAutoLoadCheck);
    side->addWidget(m_pAutoLoadEdit);
    auto* upper = new QHBoxLayout;
    upper->addWidget(m_pList, 1);
    upper->addLayout(side);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(load);
    buttons->addWidget(save);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(upper);
    layout->addLayout(buttons);

    connect(apply, &QPushButton::clicked, this, &CPenTable::OnApply);
    connect(load, &QPushButton::clicked, this, &CPenTable::OnLoad);
    connect(save, &QPushButton::clicked, this, &CPenTable::OnSave);
    connect(ok, &QPushButton::clicked, this, &CPenTable::accept);
    connect(cancel, &QPushButton::clicked, this, &CPenTable::reject);
    connect(m_pList, &QTreeWidget::itemActivated, this, &CPenTable::OnPenActivate);
    // The click signal is not sent by setChecked, so UpdateData(false) can set the box without
    // refilling the list. The member is set first because FillPenList filters by it.
    connect(m_pShowUsed, &QCheckBox::clicked, this, [this](bool on) {
        m_bShowUsedPens = on ? 1 : 0;
        FillPenList();
    });
    const auto showHelp = [this] { ShowHelp(this, QStringLiteral("pentable.htm")); };
    connect(help, &QPushButton::clicked, this, showHelp);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, showHelp);
}

CPenTable::~CPenTable() = default;

void CPenTable::SetPen(int index, int number, int style, double width, COLORREF color)
{
    // An index outside the table is ignored, so callers may pass pens the table has no room for.
    if (index < 0 || index >= kPenTableEntries)
        return;
    m_PenTable[static_cast<std::size_t>(index)] = PENTABLEENTRY{number, style, width, color};
}

BOOL CPenTable::GetPen(int index, int& number, int& style, double& width, COLORREF& color) const
{
    if (index < 0 || index >= kPenTableEntries)
        return TRUE;
    const PENTABLEENTRY& e = m_PenTable[static_cast<std::size_t>(index)];
    number = e.number;
    style = e.style;
    width = e.width;
    color = e.color;
    return TRUE;
}

double CPenTable::DisplayFactor() const
{
    return theSettings.Metric ? kMmPerInch : 1.0;
}

void CPenTable::OnInitDialog()
{
    // The style pictures only line up in a fixed-pitch face.
    QFont font(QStringLiteral("Liberation Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(10);
    m_pStyle->setFont(font);
    m_pStyle->clear();
    // The undefined entry comes first, so a combo index is always the style plus one: style 2 is
    // index 3. ShowPen and OnApply both count on this.
    m_pStyle->addItem(kUndefined);
    for (const char* choice : kStyleChoices)
        m_pStyle->addItem(QString::fromLatin1(choice));
    m_pStyle->setCurrentIndex(0);

    const QString widthTitle =
        theSettings.Metric ? QStringLiteral("Width (mm)") : QStringLiteral("Width (inch)");
    m_pList->setColumnCount(4);
    m_pList->setHeaderLabels(
        {QStringLiteral("Pen"), widthTitle, QStringLiteral("Style"), QStringLiteral("Color")});
    // A width of 100 or less is taken as not laid out yet, and the minimum width is used in its
    // place.
    const int listWidth = m_pList->width() > 100 ? m_pList->width() : m_pList->minimumWidth();
    // Percentages of the list width that add up to 94, so the columns leave a little room. A list
    // of 340 pixels gets 47, 95, 95 and 81.
    const int fractions[] = {14, 28, 28, 24};
    for (int c = 0; c < 4; ++c)
        m_pList->setColumnWidth(c, listWidth * fractions[c] / 100);
    m_pWidthLabel->setText(widthTitle + QLatin1Char(':'));

    // EditPenTableSettings runs in mode 0 and sets no pens, so every number is still -1 and the
    // filter would leave the list empty. It is switched off before UpdateData(false) sets the
    // check box.
    if (m_nMode == 0) {
        m_bShowUsedPens = 0;
        m_pShowUsed->setEnabled(false);
    }
    m_pColor->SetColors(qx::STANDARDCOLORS, 8);
    m_pColor->EnableAutomatic(kUndefined, 0xD2D2D2);
    m_pColor->EnableOtherButton(QStringLiteral("More Colors..."));
    m_pColor->SetAutomatic();
    m_pAutoLoadEdit->EnableFileBrowseButton(QStringLiteral("qpt"), kFilter);
    m_pAutoLoadEdit->SetDialogTitle(QStringLiteral("Select Pen Table File To Use"));
    UpdateData(false);
    FillPenList();
    // Without a pen to start on, the first listed one is picked: the boxes never show a width
    // that no pen has.
    if (m_nCurrentPen == -1 && m_pList->topLevelItemCount() > 0) {
        // m_RowPens is valid only after the first FillPenList. The second call selects the row of
        // the pen just chosen.
        m_nCurrentPen = m_RowPens[0];
        FillPenList();
    }
    // Has to follow UpdateData(false), which puts the old m_dWidth into the width field.
    if (m_nCurrentPen != -1)
        ShowPen(m_nCurrentPen);
}

int CPenTable::DoModal()
{
    OnInitDialog();
    return exec();
}

bool CPenTable::UpdateData(bool save)
{
    if (!save) {
        m_pUse->setChecked(m_bUsePenTable != 0);
        m_pScale->setChecked(m_bScalePenTable != 0);
        m_pShowUsed->setChecked(m_bShowUsedPens != 0);
        m_pAutoLoadCheck->setChecked(m_bAutoLoad != 0);
        m_pAutoLoadEdit->setText(m_szAutoLoadName);
        m_pWidth->setText(qx::CFormatQ("%g", m_dWidth));
        return true;
    }
    m_bUsePenTable = m_pUse->isChecked() ? 1 : 0;
    m_bScalePenTable = m_pScale->isChecked() ? 1 : 0;
    m_bShowUsedPens = m_pShowUsed->isChecked() ? 1 : 0;
    m_bAutoLoad = m_pAutoLoadCheck->isChecked() ? 1 : 0;
    m_color = m_pColor->IsAutomatic() ? 0xFF000000u : m_pColor->GetColor();
    // Widths are typed with '.' whatever the desktop's language.
    bool ok = false;
    const QByteArray typed = m_pWidth->text().trimmed().toLatin1();
    // An empty field counts as 0, which the list shows as undefined. Text that does not parse, and
    // infinite or NaN values, are refused with a message; m_dWidth keeps its last value, but the
    // check boxes have been taken over by then.
    const double width = typed.isEmpty() ? 0.0 : qx::CParseDouble(typed.constData(), &ok);
    if (!typed.isEmpty() && (!ok || !std::isfinite(width))) {
        qx::ShowMessage(QStringLiteral("Please enter a number."), windowTitle(), qx::PromptIcon::Warning);
        m_pWidth->setFocus();
        m_pWidth->selectAll();
        return false;
    }
    m_dWidth = width;
    return true;
}

void CPenTable::ShowPen(int pen)
{
    if (pen < 0 || pen >= kPenTableEntries)
        return;
    const PENTABLEENTRY& e = m_PenTable[static_cast<std::size_t>(pen)];
    m_dWidth = e.width * DisplayFactor();
    m_pWidth->setText(qx::CFormatQ("%g", m_dWidth));
    // Moves styles -1 to 4 to the combo indexes 0 to 5; any other style selects the undefined
    // entry.
    const int combo = e.style >= -1 && e.style <= 4 ? e.style + 1 : 0;
    m_pStyle->setCurrentIndex(combo);
    if (e.color == kKeepColor)
        m_pColor->SetAutomatic();
    else
        m_pColor->SetColor(e.color);
}

void CPenTable::FillPenList()
{
    // Clearing deletes all items, so no item pointer may be kept across a call. The selection goes
    // too; only the row of m_nCurrentPen is selected again below.
    m_pList->clear();
    m_RowPens.fill(-1);
    const double factor = DisplayFactor();
    QTreeWidgetItem* current = nullptr;
    int row = 0;
    for (int j = 0; j < kPenTableEntries; ++j) {
        const PENTABLEENTRY& e = m_PenTable[static_cast<std::size_t>(j)];
        if (m_bShowUsedPens && e.number == -1)
            continue;
        // A number outside the table cannot name a pen; show and edit the entry under its index.
        const int pen = m_bShowUsedPens && e.number >= 0 && e.number < kPenTableEntries ? e.number : j;
        // Zero and negative widths count as undefined. With metric units 0.01 inch becomes
        // "0.254", otherwise "0.010".
        const QString width = e.width > 0 ? qx::CFormatQ("%2.3f", e.width * factor) : kUndefined;
        // The colour travels as a decimal number for the delegate to read back: pure red,
        // 0x0000FF, is the text "255".
        const QString color = e.color == kKeepColor ? kUndefined : QString::number(e.color);
        auto* item = new QTreeWidgetItem(m_pList, {QString::number(pen), width, StyleText(e.style), color});
        // Rows and table indexes part ways once unused entries are skipped. If entries 0 and 1 are
        // unused and entry 2 has number 2, row 0 stands for pen 2.
        m_RowPens[static_cast<std::size_t>(row++)] = pen;
        if (pen == m_nCurrentPen)
            current = item;
    }
    if (current) {
        current->setSelected(true);
        m_pList->setCurrentItem(current);
    }
}

void CPenTable::OnPenActivate()
{
    const QList<QTreeWidgetItem*> selected = m_pList->selectedItems();
    if (selected.isEmpty())
        return;
    // Several rows may be selected; the first of them becomes the current pen and fills the edit
    // fields.
    const int row = m_pList->indexOfTopLevelItem(selected.first());
    if (row < 0 || row >= kPenTableEntries)
        return;
    m_nCurrentPen = m_RowPens[static_cast<std::size_t>(row)];
    ShowPen(m_nCurrentPen);
}

void CPenTable::OnApply()
{
    // A width that is no number was reported; the last valid one is applied.
    UpdateData(true);
    const double factor = DisplayFactor();
    for (QTreeWidgetItem* item : m_pList->selectedItems()) {
        const int row = m_pList->indexOfTopLevelItem(item);
        if (row < 0 || row >= kPenTableEntries)
            continue;
        // Row and pen are both checked, because m_RowPens holds -1 for rows that were not filled.
        const int pen = m_RowPens[static_cast<std::size_t>(row)];
        if (pen < 0 || pen >= kPenTableEntries)
            continue;
        PENTABLEENTRY& e = m_PenTable[static_cast<std::size_t>(pen)];
        e.width = m_dWidth / factor;
        // Reverses the shift made in ShowPen: index 0, the undefined entry, gives style -1.
        e.style = m_pStyle->currentIndex() - 1;
        e.color = m_pColor->IsAutomatic() ? kKeepColor : m_pColor->GetColor();
    }
    // Applying a change also turns the table on. This must come after UpdateData(true), which
    // would set the member from the check box again.
    m_bUsePenTable = 1;
    m_pUse->setChecked(true);
    // Refilling waits until the loop is done, since it deletes the items being walked through.
    FillPenList();
}

void CPenTable::OnLoad()
{
    QXCFileDialog dialog(true, QStringLiteral("qpt"), QString(), QXCFileDialog::kHideReadOnly, kFilter, this);
    // The file is read straight into the table. After a cancel the table is unchanged and the
    // refill only redraws it.
    if (dialog.DoModal() == QDialog::Accepted)
        ReadPenTableFile(dialog.GetPathName(), m_PenTable, FALSE);
    FillPenList();
}

void CPenTable::OnSave()
{
    // The table is written as it stands in memory, so values typed into the fields but not yet
    // applied are not in the file.
    QXCFileDialog dialog(false, QStringLiteral("qpt"), QString(),
                         QXCFileDialog::kHideReadOnly | QXCFileDialog::kOverwritePrompt, kFilter, this);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    // The file is replaced whole or not at all; say so when the old one stayed.
    if (!qx::convert::WritePenTableFile(dialog.GetPathName(), m_PenTable))
        qx::ShowMessage(QStringLiteral("The pen table could not be saved to %1.").arg(dialog.GetPathName()),
                        windowTitle(), qx::PromptIcon::Error);
}

void CPenTable::accept()
{
    if (!UpdateData(true))
        return;
    // UpdateData(true) does not read the file name, so it is taken here, and only when the dialog
    // is accepted.
    m_szAutoLoadName = m_pAutoLoadEdit->text();
    QDialog::accept();
}

namespace qx::docview {

void EditPenTableSettings(QWidget* parent)
{
    CPenTable dialog(parent);
    dialog.SetUsePenTable(theSettings.UsePenTable);
    dialog.SetScalePenTable(theSettings.ScalePenTable);
    dialog.SetAutoLoadPenTable(theSettings.AutoLoadPenTable);
    dialog.SetAutoLoadPenTableName(theSettings.AutoLoadPenTableName);
    // Has to be set before DoModal, because OnInitDialog decides by it whether the filter for used
    // pens is available.
    dialog.SetMode(0);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    // Only the four options go back to the settings, and none of them after a cancel. The pen
    // entries belong to this local dialog and end with it, so edits last only when they are saved
    // to a file.
    theSettings.AutoLoadPenTable = dialog.GetAutoLoadPenTable();
    theSettings.AutoLoadPenTableName = dialog.GetAutoLoadPenTableName();
    theSettings.UsePenTable = dialog.GetUsePenTable();
    theSettings.ScalePenTable = dialog.GetScalePenTable();
}

} // namespace qx::docview
