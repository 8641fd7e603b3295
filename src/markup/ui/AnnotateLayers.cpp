/*
 * Runs a dialog that lists the layers of a markup and applies layer commands straight to that
 * markup. Showing the window loads the interface texts and fills the list. The commands read layer
 * records, check the lock flags where access matters, write the records back and refill the list.
 * A refill selects the active layer again, so the row chosen for one command is not kept for the
 * next. Cancelled dialogs and refused commands return before the refill.
 */
#include "markup/ui/AnnotateLayers.h"

#include "app/Settings.h"
#include "util/StandardColors.h"
#include "markup/Annotate.h"
#include "markup/ui/EnableMarkupLayer.h"
#include "markup/ui/LayerDialogSupport.h"
#include "markup/ui/MarkupDialogSupport.h"
#include "markup/ui/NewMarkupLayer.h"
#include "markup/ui/WindowMarkupDialogs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kNoLayerSelected = QStringLiteral("No Layer Selected!");
const QString kCannotRemove = QStringLiteral("Cannot remove this layer");
const QString kCannotEdit = QStringLiteral("Can't edit this layer. The layer are protected.");
const QString kCannotView = QStringLiteral("Can't view this layer. The layer are protected.");
const QString kWrongModifyPassword = QStringLiteral("Wrong password for edit access.");
const QString kWrongViewPassword = QStringLiteral("Wrong password for view access.");

// Layers beyond the colour table start red.
constexpr COLORREF kOverflowLayerColor = 0x0000FF;

// Interface texts of the layer list.
enum : int {
    kTextUnlocked = 7,
    kTextLocked = 8,
    kTextShown = 9,
    kTextHidden = 10,
    kTextCurrent = 11,
    kTextLayer = 12,
    // First of four consecutive texts, 13 to 16, which OnInitDialog reads as the column headers
    // from left to right.
    kTextNameColumn = 13,
};

// The pointer leads into the string's own storage and is good only while that string lives
// unchanged. Passing Wide(dialog.GetName()) directly as an argument works even for a temporary,
// which lasts until the whole call has finished; storing the pointer would not.
const char16_t* Wide(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

// One layer's record as the markup hands it out; written back whole, so a command changes only
// the fields it means to.
struct LayerState {
    // Zeroed, so the three texts are terminated empty strings until Read fills them.
    char16_t name[MARKUPLAYER::kNameSize] = {};
    char16_t viewPassword[MARKUPLAYER::kPasswordSize] = {};
    char16_t modifyPassword[MARKUPLAYER::kPasswordSize] = {};
    int enabled = 0;
    int viewUnlocked = 0;
    int modifyUnlocked = 0;

    // False means the markup did not deliver the record, and the fields must not be used then.
    bool Read(const CAnnotate& markup, int index)
    {
        return SUCCEEDED(markup.GetLayerEx(index, name, &enabled, &viewUnlocked, &modifyUnlocked,
                                           viewPassword, modifyPassword));
    }
    // Call this only after a successful Read for the same index: a fresh LayerState would hand
    // over an empty name, empty passwords and cleared flags.
    void Write(CAnnotate& markup, int index) const
    {
        markup.SetLayerEx(index, name, enabled, viewUnlocked, modifyUnlocked, viewPassword, modifyPassword);
    }
};

// The count starts at 0, so a call that fails without setting it reads as a markup with no layers
// and the loops over it do nothing.
int LayerCount(const CAnnotate& markup)
{
    int count = 0;
    markup.GetLayerCount(&count);
    return count;
}

} // namespace

// The markup is borrowed: the dialog keeps the pointer and never deletes it, so the markup has to
// outlive the dialog. The list stays empty until the dialog is shown.
CAnnotateLayers::CAnnotateLayers(CAnnotate* markup, QWidget* parent)
    : QDialog(parent), m_pMarkup(markup), m_pList(new QTreeWidget(this))
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Markup Layers"));
    m_pList->setObjectName(QString::number(kListId));
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setAllColumnsShowFocus(true);
    m_pList->header()->setSectionsMovable(true);
    // Without this the last column would grow to fill the view and override the width that
    // OnInitDialog gives it.
    m_pList->header()->setStretchLastSection(false);
    // Wide enough that the three narrow columns show their whole headers.
    m_pList->setMinimumSize(660, 260);
    // The clicked item is not passed on; OnSetActive works from the selection, which the double
    // click has already moved to that row.
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this] { OnSetActive(); });

    auto* side = new QVBoxLayout;
    const auto addButton = [this, side](const QString& text, int id, void (CAnnotateLayers::*command)()) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(QString::number(id));
        // Push buttons in a dialog are auto-default unless told otherwise, and one with the focus
        // would then take the Enter key away from Done.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, command);
        side->addWidget(button);
        return button;
    };
    auto* done = new QPushButton(QStringLiteral("&Done"), this);
    done->setObjectName(QStringLiteral("1"));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    side->addWidget(done);
    side->addSpacing(10);
    addButton(QStringLiteral("All &On"), kAllOnId, &CAnnotateLayers::OnAllOn);
    addButton(QStringLiteral("All O&ff"), kAllOffId, &CAnnotateLayers::OnAllOff);
    addButton(QStringLiteral("&Toggle"), kToggleId, &CAnnotateLayers::OnToggle);
    addButton(QStringLiteral("Set Active"), kSetActiveId, &CAnnotateLayers::OnSetActive);
    addButton(QStringLiteral("&Enable..."), kEnableId, &CAnnotateLayers::OnEnable);
    side->addSpacing(10);
    addButton(QStringLiteral("&Add..."), kAddId, &CAnnotateLayers::OnAdd);
    addButton(QStringLiteral("&Edit..."), kEditId, &CAnnotateLayers::OnEdit);
    addButton(QStringLiteral("&Remove"), kRemoveId, &CAnnotateLayers::OnRemove);
    side->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_pList, 1);
    layout->addLayout(side);
    qx::markupui::BindHelpKey(this, QStringLiteral("markuplayers.htm"));
}

void CAnnotateLayers::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Skipping them keeps the user's column widths and selection.
    if (!event->spontaneous())
        OnInitDialog();
    QDialog::showEvent(event);
}

// Texts come first because FillList puts the four state strings into the rows, and headers come
// before the widths because they set the number of columns.
void CAnnotateLayers::OnInitDialog()
{
    m_strUnlocked = theSettings.GetUIText(kTextUnlocked);
    m_strLocked = theSettings.GetUIText(kTextLocked);
    m_strShown = theSettings.GetUIText(kTextShown);
    m_strHidden = theSettings.GetUIText(kTextHidden);
    QStringList headers;
    for (int i = 0; i < 4; ++i)
        headers << theSettings.GetUIText(kTextNameColumn + i);
    m_pList->setHeaderLabels(headers);
    // The 10 pixels held back keep the columns a little narrower than the list. At a width of 660,
    // w is 650, so the first column gets 357 and the other three 97 each, 648 in all.
    const int w = m_pList->width() - 10;
    m_pList->setColumnWidth(0, static_cast<int>(0.55 * w));
    for (int column = 1; column < 4; ++column)
        m_pList->setColumnWidth(column, static_cast<int>(0.15 * w));
    FillList();
}

// Rebuilds the rows from the markup. Clearing deletes the old items and with them the selection,
// so no item pointer may be kept across a call.
void CAnnotateLayers::FillList()
{
    m_pList->clear();
    if (!m_pMarkup)
        return;
    const int count = LayerCount(*m_pMarkup);
    // Fetched before the loop, which compares the index of each layer with it to choose the status
    // text and the row to select.
    m_pMarkup->GetCurrentLayer(&m_nCurrent);
    QTreeWidgetItem* current = nullptr;
    for (int i = 0; i < count; ++i) {
        LayerState layer;
        if (!layer.Read(*m_pMarkup, i))
            continue;
        // Being current takes precedence over the enabled flag: the active layer shows the current
        // text even after All Off has hidden it.
        const QString status = i == m_nCurrent ? theSettings.GetUIText(kTextCurrent)
                               : layer.enabled ? m_strShown
                                               : m_strHidden;
        auto* item = new QTreeWidgetItem(m_pList, {QString::fromUtf16(layer.name), status,
                                                   layer.viewUnlocked ? m_strUnlocked : m_strLocked,
                                                   layer.modifyUnlocked ? m_strUnlocked : m_strLocked});
        if (i == m_nCurrent)
            current = item;
    }
    if (current) {
        m_pList->setCurrentItem(current);
        current->setSelected(true);
    }
}

// Selected items come in no promised order, so the smallest row number is searched for, with -1
// standing for none found yet. FillList adds rows in layer order, and the commands use the result
// as the layer index.
int CAnnotateLayers::GetSelectedLayer() const
{
    const QList<QTreeWidgetItem*> selected = m_pList->selectedItems();
    int first = -1;
    for (QTreeWidgetItem* item : selected) {
        const int row = m_pList->indexOfTopLevelItem(item);
        if (row >= 0 && (first < 0 || row < first))
            first = row;
    }
    return first;
}

void CAnnotateLayers::OnAllOn()
{
    // A view-locked layer stays hidden until its password is given.
    const int count = LayerCount(*m_pMarkup);
    for (int i = 0; i < count; ++i) {
        LayerState layer;
        if (layer.Read(*m_pMarkup, i) && layer.viewUnlocked) {
            layer.enabled = 1;
            layer.Write(*m_pMarkup, i);
        }
    }
    FillList();
}

// Unlike OnAllOn this does not look at the view lock, because hiding a layer reveals nothing. The
// active layer is hidden too and remains the active one.
void CAnnotateLayers::OnAllOff()
{
    const int count = LayerCount(*m_pMarkup);
    for (int i = 0; i < count; ++i) {
        LayerState layer;
        if (layer.Read(*m_pMarkup, i)) {
            layer.enabled = 0;
            layer.Write(*m_pMarkup, i);
        }
    }
    FillList();
}

void CAnnotateLayers::OnToggle()
{
    const int index = GetSelectedLayer();
    LayerState layer;
    // The index is tested first, so Read is never called with -1. A layer that cannot be read is
    // reported in the same way as a missing selection.
    if (index < 0 || !layer.Read(*m_pMarkup, index)) {
        qx::markupui::ShowLayerError(kNoLayerSelected);
        return;
    }
    // The lock stops both directions: a view-locked layer can be neither shown nor hidden from
    // here.
    if (!layer.viewUnlocked) {
        qx::markupui::ShowLayerError(kCannotView);
        return;
    }
    // Any nonzero flag becomes 0 and 0 becomes 1, so the value written is one of those two.
    layer.enabled = layer.enabled ? 0 : 1;
    layer.Write(*m_pMarkup, index);
    FillList();
}

// Makes the selected layer the active one and shows it. With nothing selected it returns silently,
// unlike OnToggle, which reports an error.
void CAnnotateLayers::OnSetActive()
{
    const int index = GetSelectedLayer();
    LayerState layer;
    if (index < 0 || !layer.Read(*m_pMarkup, index))
        return;
    if (!layer.viewUnlocked) {
        qx::markupui::ShowLayerError(kCannotView);
        return;
    }
    m_pMarkup->SetCurrentLayer(index);
    // A hidden layer is switched on as it becomes active, so that new work on it can be seen.
    layer.enabled = 1;
    layer.Write(*m_pMarkup, index);
    FillList();
}

// Unlocks the selected layer with the passwords typed in a second dialog. Access is only ever
// added here; no flag is taken back.
void CAnnotateLayers::OnEnable()
{
    const int index = GetSelectedLayer();
    LayerState layer;
    if (index < 0 || !layer.Read(*m_pMarkup, index)) {
        qx::markupui::ShowLayerError(kNoLayerSelected);
        return;
    }
    CEnableMarkupLayer dialog(this);
    // The dialog is told what is locked, the inverse of the unlocked flags in the record.
    dialog.SetViewLocked(!layer.viewUnlocked);
    dialog.SetModifyLocked(!layer.modifyUnlocked);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Both checks run; a failed one leaves what the other unlocked standing. Passwords compare
    // exactly, case included.
    bool changed = false;
    // An empty entry counts as no attempt: it neither unlocks anything nor raises an error.
    if (!dialog.GetModifyPassword().isEmpty()) {
        if (dialog.GetModifyPassword() == QString::fromUtf16(layer.modifyPassword)) {
            // Whoever may change a layer may also see it.
            layer.modifyUnlocked = 1;
            layer.viewUnlocked = 1;
            changed = true;
        } else {
            qx::markupui::ShowLayerError(kWrongModifyPassword);
        }
    }
    // With a right edit password and a wrong view password, the block above has set both flags
    // already. This one reports the error, changed stays true and the layer is still written back
    // as unlocked for both.
    if (!dialog.GetViewPassword().isEmpty()) {
        if (dialog.GetViewPassword() == QString::fromUtf16(layer.viewPassword)) {
            layer.viewUnlocked = 1;
            changed = true;
        } else {
            qx::markupui::ShowLayerError(kWrongViewPassword);
        }
    }
    // Nothing was unlocked, so the markup is left alone and the user's selection stays.
    if (!changed)
        return;
    layer.enabled = 1;
    layer.Write(*m_pMarkup, index);
    FillList();
}

// The layer count before adding is also the index the new layer will have. With three layers, n is
// 3: the suggested name ends in 4, the colour is table entry 3, and the calls after AddLayer
// address index 3.
void CAnnotateLayers::OnAdd()
{
    const int n = LayerCount(*m_pMarkup);
    CNewMarkupLayer dialog(this);
    dialog.SetName(QStringLiteral("%1 %2").arg(theSettings.GetUIText(kTextLayer)).arg(n + 1));
    dialog.SetModifyPassword(QString());
    dialog.SetViewPassword(QString());
    // Table entries 0 to 38 serve the first 39 layers; the bound must not exceed the table's
    // length, or the lookup would read past its end.
    dialog.SetColor(n < 39 ? qx::STANDARDCOLORS[static_cast<std::size_t>(n)].color : kOverflowLayerColor);
    dialog.SetUserCanChangeColor(1);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A full table refuses the layer; the calls on its index then fail and nothing changes.
    m_pMarkup->AddLayer(Wide(dialog.GetName()), Wide(dialog.GetViewPassword()),
                        Wide(dialog.GetModifyPassword()));
    // Colour and activation have to follow AddLayer, since index n does not exist before it. The
    // new layer becomes the active one.
    m_pMarkup->SetLayerColor(n, dialog.GetColor(), dialog.GetUserCanChangeColor());
    m_pMarkup->SetCurrentLayer(n);
    FillList();
}

// Changes name, passwords and colour of the selected layer. This needs edit access, not just view
// access, because the dialog is filled with both stored passwords.
void CAnnotateLayers::OnEdit()
{
    const int index = GetSelectedLayer();
    LayerState layer;
    if (index < 0 || !layer.Read(*m_pMarkup, index)) {
        qx::markupui::ShowLayerError(kNoLayerSelected);
        return;
    }
    if (!layer.modifyUnlocked) {
        qx::markupui::ShowLayerError(kCannotEdit);
        return;
    }
    // Initialised so that the dialog gets defined values even if the colour query sets nothing.
    COLORREF color = 0;
    int changeable = 0;
    m_pMarkup->GetLayerColor(index, &color, &changeable);
    CNewMarkupLayer dialog(this);
    dialog.SetEditMode();
    dialog.SetName(QString::fromUtf16(layer.name));
    dialog.SetModifyPassword(QString::fromUtf16(layer.modifyPassword));
    dialog.SetViewPassword(QString::fromUtf16(layer.viewPassword));
    dialog.SetColor(color);
    dialog.SetUserCanChangeColor(changeable);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The enabled and unlocked flags go back as they were read, so a changed password does not
    // lock the layer again for the user who set it.
    m_pMarkup->SetLayerEx(index, Wide(dialog.GetName()), layer.enabled, layer.viewUnlocked,
                          layer.modifyUnlocked, Wide(dialog.GetViewPassword()),
                          Wide(dialog.GetModifyPassword()));
    m_pMarkup->SetLayerColor(index, dialog.GetColor(), dialog.GetUserCanChangeColor());
    FillList();
}

// Removes the selected layer. The record is read for its name, because DeleteLayer takes a name
// and not an index.
void CAnnotateLayers::OnRemove()
{
    const int index = GetSelectedLayer();
    LayerState layer;
    if (index < 0 || !layer.Read(*m_pMarkup, index)) {
        qx::markupui::ShowLayerError(kNoLayerSelected);
        return;
    }
    // The markup decides: only the last, unlocked and empty layer of several goes.
    if (FAILED(m_pMarkup->DeleteLayer(layer.name))) {
        qx::markupui::ShowLayerError(kCannotRemove);
        return;
    }
    FillList();
}

namespace qx::markupui {

// True means the dialog was closed with Done. False stands for a null markup or any other way of
// closing, and does not mean that nothing changed, as the commands take effect at once. Null is
// turned away here because the command handlers use the pointer without testing it.
bool CWindowMarkupDialogs::EditLayers(CAnnotate* markup)
{
    if (!markup)
        return false;
    CAnnotateLayers dialog(markup, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}

} // namespace qx::markupui
