/*
 * Shows options as tree rows whose value is the text after a separator, and edits them in place.
 * Managed rows carry a record with their kind, state and editor classes, so a row must be inserted
 * or attached before its value is set. Selecting or clicking such a row lets CreateEditor lay an
 * editor over it; UpdateItemFromEditor writes the result back and DestroyEditor ends the edit.
 * m_hControlItem names the row being edited and is null when no edit is open. Scrolling,
 * expanding, a new selection or a lost focus commits the edit. Boxes and radio buttons are painted
 * by the delegate from the record.
 */
#include "util/controls/TreeOptionsCtrl.h"

#include "platform/Format.h"
#include "util/controls/ColorButton.h"
#include "util/controls/TreeOptionsEditors.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTimer>

#include <memory>

// Lets the shared record travel inside a QVariant; it has to precede the first use of that type in
// SetRecord and GetRecord.
Q_DECLARE_METATYPE(std::shared_ptr<qx::util::TREEOPTIONITEM>)

namespace qx::util {

namespace {

// The record rides in the row's data, so it goes with the row however the row is deleted.
constexpr int kRecordRole = Qt::UserRole + 7;

// Hides a window at once and deletes it once the event that closed it is over: an editor often
// ends the edit from its own focus or key handling.
void Dispose(QWidget* widget)
{
    // DestroyEditor passes all its editor pointers, and most edits fill just a few of them.
    if (!widget)
        return;
    widget->hide();
    // The window lives on until the event loop deletes it; without a name it cannot be found in
    // place of a new editor that uses the same name.
    widget->setObjectName(QString());
    widget->deleteLater();
}

// Makes an object from a descriptor and passes it to the caller, who owns it. An object of another
// type is deleted at once and null returned, so callers have to check the result.
template <class T> T* Create(const CTreeOptionsClass* cls)
{
    QWidget* object = cls ? cls->CreateObject() : nullptr;
    if (auto* typed = dynamic_cast<T*>(object))
        return typed;
    delete object;
    return nullptr;
}

void DrawFlatBox(QPainter& p, const QRect& box, const QPalette& palette, bool radio, bool checked,
                 bool enabled)
{
    const QColor ink =
        enabled ? palette.color(QPalette::Text) : palette.color(QPalette::Disabled, QPalette::Text);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, radio);
    p.setPen(ink);
    p.setBrush(enabled ? palette.base() : palette.button());
    // A 16-pixel box shrinks to a rectangle of 13, leaving room for the outline. For a box at 0,0
    // the tick below then runs from 4,7 through 7,10 to 11,4.
    const QRect inner = box.adjusted(1, 1, -2, -2);
    if (radio)
        p.drawEllipse(inner);
    else
        p.drawRect(inner);
    if (checked) {
        p.setBrush(ink);
        if (radio) {
            p.drawEllipse(inner.adjusted(4, 4, -4, -4));
        } else {
            QPen pen(ink, 2);
            p.setPen(pen);
            const QPointF tick[] = {{inner.left() + 3.0, inner.center().y() + 0.0},
                                    {inner.left() + 6.0, inner.bottom() - 3.0},
                                    {inner.right() - 2.0, inner.top() + 3.0}};
            p.drawPolyline(tick, 3);
        }
    }
    p.restore();
}

} // namespace

// Paints the rows, then the boxes and colours of the managed rows over their images.
class CTreeOptionsDelegate : public QStyledItemDelegate {
public:
    // Parented to the tree, so it is deleted together with the tree it points to.
    explicit CTreeOptionsDelegate(CTreeOptionsCtrl* tree) : QStyledItemDelegate(tree), m_pTree(tree) {}

    // Gives the place of the row's image, which is also where the box is painted and where a click
    // on the box is looked for. Rows without an image give an empty rectangle.
    QRect IconRect(const QStyleOptionViewItem& base, const QModelIndex& index) const
    {
        QStyleOptionViewItem opt = base;
        initStyleOption(&opt, index);
        if (!(opt.features & QStyleOptionViewItem::HasDecoration))
            return {};
        const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        return style->subElementRect(QStyle::SE_ItemViewItemDecoration, &opt, opt.widget);
    }

    QRect TextRect(const QStyleOptionViewItem& base, const QModelIndex& index) const
    {
        QStyleOptionViewItem opt = base;
        initStyleOption(&opt, index);
        const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        // The width is then set to that of the text itself plus a margin on both sides, because
        // CreateEditor starts the editor right after the text.
        QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
        text.setWidth(opt.fontMetrics.horizontalAdvance(opt.text) + 2 * margin);
        return text;
    }

    // Rows leave a little room around the 16-pixel boxes.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), 20));
        return size;
    }

    // The normal painting comes first, since the box or colour has to cover the placeholder image
    // it draws.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(p, option, index);
        QTreeWidgetItem* item = m_pTree->itemFromIndex(index);
        const TREEOPTIONITEM* record = m_pTree->GetRecord(item);
        // Plain rows have no record, and a tree without images has no place reserved for a box.
        if (!record || m_pTree->GetImageList().empty())
            return;
        const QRect icon = IconRect(option, index);
        if (icon.isEmpty())
            return;
        // As wide as the image but as high as the row, so no part of the image shows above or
        // below the box.
        const QRect cell(icon.left(), option.rect.top(), icon.width(), option.rect.height());
        const QPalette& palette = option.palette;
        const bool check = record->m_Type == TREEOPTIONITEM::kCheckBox;
        const bool radio = record->m_Type == TREEOPTIONITEM::kRadioButton;
        if (record->m_Type == TREEOPTIONITEM::kColor && record->m_bDrawColorForIcon) {
            p->fillRect(cell, ColorRefToQColor(record->m_Color));
            return;
        }
        if (!check && !radio)
            return;
        // A mixed check box is told apart by the button colour behind it; the box itself is still
        // drawn as checked or unchecked.
        p->fillRect(cell, check && record->m_bSemiChecked ? palette.button() : palette.base());
        const QRect box = CTreeOptionsCtrl::GetCheckBoxRect(cell);
        const bool checked = record->m_bChecked != 0;
        const bool enabled = record->m_bEnabled != 0;
        if (!m_pTree->GetUseThemes()) {
            DrawFlatBox(*p, box, palette, radio, checked, enabled);
            return;
        }
        QStyleOptionButton button;
        button.rect = box;
        button.palette = palette;
        // The option is built by hand, so a disabled look has to be chosen here as well as in the
        // state flags.
        button.palette.setCurrentColorGroup(enabled ? QPalette::Active : QPalette::Disabled);
        button.state = (checked ? QStyle::State_On : QStyle::State_Off) |
                       (enabled ? QStyle::State_Enabled : QStyle::State_None);
        m_pTree->style()->drawPrimitive(
            radio ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox, &button, p, m_pTree);
    }

private:
    CTreeOptionsCtrl* m_pTree;
};

// ---- construction ----------------------------------------------------------------------------

CTreeOptionsCtrl::CTreeOptionsCtrl(QWidget* parent) : QTreeWidget(parent), m_sSeparator(QStringLiteral(": "))
{
    setHeaderHidden(true);
    setColumnCount(1);
    setIconSize(QSize(16, 16));
    // GetIconRect and CreateEditor cast the item delegate back to this class, so it must not be
    // replaced by another kind.
    setItemDelegate(new CTreeOptionsDelegate(this));
    header()->setStretchLastSection(true);
    // This covers moves between rows. A click on the row that is already current changes nothing
    // here, which is why clicks are handled separately.
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { OnSelectionChanged(current); });
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { OnClick(item); });
    // Expanding or collapsing a branch moves the rows under the editor.
    connect(this, &QTreeWidget::itemExpanded, this, [this] { UpdateAndDestroyEditor(); });
    connect(this, &QTreeWidget::itemCollapsed, this, [this] { UpdateAndDestroyEditor(); });
    connect(qApp, &QApplication::focusChanged, this, &CTreeOptionsCtrl::OnFocusChanged);
    // A row the caller deletes takes its editor with it, without writing back.
    connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (!m_hControlItem)
                    return;
                // The signal names just the topmost removed rows, so the search climbs from the
                // edited row through its ancestors. If rows 2 to 4 go and the edited row is a
                // child of row 3, the second step finds it.
                for (QTreeWidgetItem* row = m_hControlItem; row; row = row->parent()) {
                    const QModelIndex index = indexFromItem(row);
                    if (index.parent() == parent && index.row() >= first && index.row() <= last) {
                        DestroyEditor();
                        return;
                    }
                }
            });
    // Clearing the tree resets the model, which does not announce rows one by one.
    connect(model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { DestroyEditor(); });
}

CTreeOptionsCtrl::~CTreeOptionsCtrl()
{
    // The tree's own destruction removes its rows and may move the focus; by then this object is
    // no longer one to answer them.
    disconnect(qApp, &QApplication::focusChanged, this, &CTreeOptionsCtrl::OnFocusChanged);
    // The base destructor still removes rows, and that must not reach the handlers connected in
    // the constructor.
    model()->disconnect(this);
    disconnect(this, nullptr, this, nullptr);
    m_hControlItem = nullptr;
    // Deleted at once: the editors must not outlive the tree they point to.
    delete m_pFrameWnd;
    m_pFrameWnd = nullptr;
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_pCombo, m_pEdit, m_pSpin, m_pButton, m_pDateTime, m_pIPAddress})
        delete w;
    m_pCombo = nullptr;
    m_pEdit = nullptr;
    m_pSpin = nullptr;
    m_pButton = nullptr;
    m_pDateTime = nullptr;
    m_pIPAddress = nullptr;
}

// Rows take their icon when they are inserted, so the images have to be set first; rows already
// present keep what they have.
void CTreeOptionsCtrl::SetImageList(std::vector<QIcon> images)
{
    m_images = std::move(images);
    viewport()->update();
}

// An index outside the list gives an empty icon.
QIcon CTreeOptionsCtrl::Image(int index) const
{
    return index >= 0 && index < static_cast<int>(m_images.size()) ? m_images[static_cast<std::size_t>(index)]
                                                                   : QIcon();
}

void CTreeOptionsCtrl::SetUseThemes(BOOL useThemes)
{
    m_bThemed = useThemes;
    viewport()->update();
}

// ---- rows ------------------------------------------------------------------------------------

HTREEITEM CTreeOptionsCtrl::Insert(const QString& text, int image, HTREEITEM parent, HTREEITEM after)
{
    QTreeWidgetItem* root = parent ? parent : invisibleRootItem();
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setIcon(0, Image(image));
    // A sibling counts only when it lies under the same parent; otherwise the row goes to the end.
    // With three children, following the first gives position 1 and following nothing gives 3. For
    // top-level rows both parents are null and compare equal.
    const int at = after && after->parent() == parent ? root->indexOfChild(after) + 1 : root->childCount();
    root->insertChild(at, item);
    return item;
}

HTREEITEM CTreeOptionsCtrl::InsertItem(const QString& text, int image, HTREEITEM parent, HTREEITEM after)
{
    return Insert(text, image, parent, after);
}

// Stores a new copy and drops the row's previous record, so pointers obtained earlier from
// GetRecord are no longer valid afterwards.
void CTreeOptionsCtrl::SetRecord(HTREEITEM item, const TREEOPTIONITEM& record)
{
    item->setData(0, kRecordRole, QVariant::fromValue(std::make_shared<TREEOPTIONITEM>(record)));
}

// The variant copied here shares the record with the row, so writing through the returned pointer
// changes the row's own state. Such writes raise no model signal, and callers that change what is
// painted must repaint the row. Null comes back for a null row and for one without a record.
TREEOPTIONITEM* CTreeOptionsCtrl::GetRecord(HTREEITEM item) const
{
    if (!item)
        return nullptr;
    const QVariant data = item->data(0, kRecordRole);
    return data.isValid() ? data.value<std::shared_ptr<TREEOPTIONITEM>>().get() : nullptr;
}

// TRUE also guarantees that GetRecord gives a record for this row, which the flag methods rely on.
BOOL CTreeOptionsCtrl::IsKind(HTREEITEM item, int kind) const
{
    const TREEOPTIONITEM* record = GetRecord(item);
    return record && record->m_Type == kind;
}

HTREEITEM CTreeOptionsCtrl::InsertGroup(const QString& text, int image, HTREEITEM parent, HTREEITEM after,
                                        quintptr data)
{
    HTREEITEM item = Insert(text, image, parent, after);
    TREEOPTIONITEM record;
    record.m_Type = TREEOPTIONITEM::kGroup;
    record.m_dwItemData = data;
    SetRecord(item, record);
    return item;
}

HTREEITEM CTreeOptionsCtrl::InsertCheckBox(const QString& text, HTREEITEM parent, BOOL checked,
                                           HTREEITEM after, quintptr data)
{
    // Image 0 only keeps the place under the box.
    HTREEITEM item = Insert(text, 0, parent, after);
    TREEOPTIONITEM record;
    record.m_Type = TREEOPTIONITEM::kCheckBox;
    record.m_dwItemData = data;
    SetRecord(item, record);
    // Comes after SetRecord because SetCheckBox looks the kind up in the record.
    SetCheckBox(item, checked);
    return item;
}

HTREEITEM CTreeOptionsCtrl::InsertRadioButton(const QString& text, HTREEITEM parent, BOOL checked,
                                              HTREEITEM after, quintptr data)
{
    HTREEITEM item = Insert(text, 0, parent, after);
    TREEOPTIONITEM record;
    record.m_Type = TREEOPTIONITEM::kRadioButton;
    record.m_dwItemData = data;
    SetRecord(item, record);
    // Goes through SetRadioButton so that the other buttons of the group are cleared; when two are
    // inserted as checked into one group, the later one wins.
    if (checked)
        SetRadioButton(item);
    return item;
}

// Shared by the Add methods. It replaces the whole record, so earlier values, flags and user data
// are lost and have to be set after this call. The descriptors are kept as pointers and must
// outlive the row.
BOOL CTreeOptionsCtrl::Attach(HTREEITEM item, const CTreeOptionsClass* editor, const CTreeOptionsClass* buddy,
                              int kind, quintptr data)
{
    if (!item)
        return FALSE;
    TREEOPTIONITEM record;
    record.m_pRuntimeClass1 = editor;
    record.m_pRuntimeClass2 = buddy;
    record.m_Type = kind;
    record.m_dwItemData = data;
    SetRecord(item, record);
    return TRUE;
}

BOOL CTreeOptionsCtrl::AddComboBox(HTREEITEM item, const CTreeOptionsClass* comboClass, quintptr data)
{
    return Attach(item, comboClass, nullptr, TREEOPTIONITEM::kComboBox, data);
}

BOOL CTreeOptionsCtrl::AddEditBox(HTREEITEM item, const CTreeOptionsClass* editClass, quintptr data)
{
    return Attach(item, editClass, nullptr, TREEOPTIONITEM::kEditBox, data);
}

BOOL CTreeOptionsCtrl::AddSpinEditBox(HTREEITEM item, const CTreeOptionsClass* editClass,
                                      const CTreeOptionsClass* spinClass, quintptr data)
{
    return Attach(item, editClass, spinClass, TREEOPTIONITEM::kSpinEdit, data);
}

BOOL CTreeOptionsCtrl::AddFileEditBox(HTREEITEM item, const CTreeOptionsClass* editClass,
                                      const CTreeOptionsClass* buttonClass, quintptr data)
{
    return Attach(item, editClass, buttonClass, TREEOPTIONITEM::kFileEdit, data);
}

BOOL CTreeOptionsCtrl::AddFolderEditBox(HTREEITEM item, const CTreeOptionsClass* editClass,
                                        const CTreeOptionsClass* buttonClass, quintptr data)
{
    return Attach(item, editClass, buttonClass, TREEOPTIONITEM::kFolderEdit, data);
}

BOOL CTreeOptionsCtrl::AddColorSelector(HTREEITEM item, const CTreeOptionsClass* buttonClass, quintptr data,
                                        BOOL drawColorForIcon)
{
    if (!Attach(item, buttonClass, nullptr, TREEOPTIONITEM::kColor, data))
        return FALSE;
    // The record exists, since Attach has just stored it.
    GetRecord(item)->m_bDrawColorForIcon = drawColorForIcon;
    return TRUE;
}

BOOL CTreeOptionsCtrl::AddFontSelector(HTREEITEM item, const CTreeOptionsClass* buttonClass, quintptr data)
{
    return Attach(item, buttonClass, nullptr, TREEOPTIONITEM::kFont, data);
}

BOOL CTreeOptionsCtrl::AddDateTimeItem(HTREEITEM item, const CTreeOptionsClass* dateClass, quintptr data)
{
    return Attach(item, dateClass, nullptr, TREEOPTIONITEM::kDateTime, data);
}

BOOL CTreeOptionsCtrl::AddIPAddressItem(HTREEITEM item, const CTreeOptionsClass* ipClass, quintptr data)
{
    return Attach(item, ipClass, nullptr, TREEOPTIONITEM::kIPAddress, data);
}

BOOL CTreeOptionsCtrl::AddCustomBrowseItem(HTREEITEM item, const CTreeOptionsClass* editorClass,
                                           const CTreeOptionsClass* buttonClass, quintptr data)
{
    return Attach(item, editorClass, buttonClass, TREEOPTIONITEM::kCustomBrowse, data);
}

// ---- values ----------------------------------------------------------------------------------

QString CTreeOptionsCtrl::GetEditText(HTREEITEM item) const
{
    if (!item)
        return {};
    const QString text = item->text(0);
    // The first separator divides label from value. With the default separator, "Port: 4662" gives
    // "4662" and "Port" gives an empty text. A value may contain the separator, a label may not.
    const int at = text.indexOf(m_sSeparator);
    return at < 0 ? QString() : text.mid(at + m_sSeparator.size());
}

void CTreeOptionsCtrl::SetEditText(HTREEITEM item, const QString& value)
{
    if (!item)
        return;
    QString text = item->text(0);
    // Keeps the label with its separator and replaces the rest, or adds the separator when the row
    // has none: both "Port" and "Port: 80" become "Port: 4662".
    const int at = text.indexOf(m_sSeparator);
    if (at >= 0)
        text.truncate(at + m_sSeparator.size());
    else
        text += m_sSeparator;
    item->setText(0, text + value);
}

// Removes the separator along with the value, so the row shows just its label while an editor
// displays the value. SetEditText adds both again.
void CTreeOptionsCtrl::StripItemValue(HTREEITEM item)
{
    if (!item)
        return;
    const QString text = item->text(0);
    const int at = text.indexOf(m_sSeparator);
    if (at >= 0)
        item->setText(0, text.left(at));
}

QString CTreeOptionsCtrl::GetMultiLineEditText(HTREEITEM item) const
{
    const TREEOPTIONITEM* record = GetRecord(item);
    return record ? record->m_sMultiLineText : QString();
}

void CTreeOptionsCtrl::SetMultiLineEditText(HTREEITEM item, const QString& text)
{
    TREEOPTIONITEM* record = GetRecord(item);
    if (!record)
        return;
    record->m_sMultiLineText = text;
    // A row shows one line, so the editor class is asked to shape the text for it. The object made
    // for this is not shown and is gone when the method returns; the full text stays in the
    // record.
    std::unique_ptr<CTreeOptionsEdit> edit(Create<CTreeOptionsEdit>(record->m_pRuntimeClass1));
    if (edit)
        SetEditText(item, edit->FormatMultiLineText(text));
}

// A row without a record gives 0, which is black as well.
COLORREF CTreeOptionsCtrl::GetItemColor(HTREEITEM item) const
{
    const TREEOPTIONITEM* record = GetRecord(item);
    return record ? record->m_Color : 0;
}

void CTreeOptionsCtrl::SetItemColor(HTREEITEM item, COLORREF color)
{
    TREEOPTIONITEM* record = GetRecord(item);
    if (!record)
        return;
    record->m_Color = color;
    // A COLORREF keeps red in its lowest byte, while the text puts red first: 0x000080FF is shown
    // as &FF8000.
    SetEditText(item, qx::CFormatQ("&%02X%02X%02X", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
    RepaintItem(item);
}

LOGFONTW CTreeOptionsCtrl::GetItemFont(HTREEITEM item) const
{
    const TREEOPTIONITEM* record = GetRecord(item);
    return record ? record->m_Font : LOGFONTW{};
}

void CTreeOptionsCtrl::SetItemFont(HTREEITEM item, const LOGFONTW& font)
{
    TREEOPTIONITEM* record = GetRecord(item);
    if (!record)
        return;
    record->m_Font = font;
    // The row shows just the face name; size and style stay in the record.
    SetEditText(item, font.FaceName());
}

SYSTEMTIME CTreeOptionsCtrl::GetItemDateTime(HTREEITEM item) const
{
    const TREEOPTIONITEM* record = GetRecord(item);
    return record ? record->m_DateTime : SYSTEMTIME{};
}

void CTreeOptionsCtrl::SetItemDateTime(HTREEITEM item, const SYSTEMTIME& time)
{
    TREEOPTIONITEM* record = GetRecord(item);
    if (!record)
        return;
    record->m_DateTime = time;
    // How a time is written is up to the row's own date class, so a temporary one does the
    // formatting. With a class of another kind the record changes and the row's text does not.
    std::unique_ptr<CTreeOptionsDateCtrl> format(Create<CTreeOptionsDateCtrl>(record->m_pRuntimeClass1));
    if (format)
        SetEditText(item, format->FormatValue(time));
}

DWORD CTreeOptionsCtrl::GetItemIPAddress(HTREEITEM item) const
{
    const TREEOPTIONITEM* record = GetRecord(item);
    return record ? record->m_dwIPAddress : 0;
}

void CTreeOptionsCtrl::SetItemIPAddress(HTREEITEM item, DWORD address)
{
    TREEOPTIONITEM* record = GetRecord(item);
    if (!record)
        return;
    record->m_dwIPAddress = address;
    // Works as for dates: a temporary control of the row's class turns the address into text.
    std::unique_ptr<CTreeOptionsIPAddressCtrl> format(
        Create<CTreeOptionsIPAddressCtrl>(record->m_pRuntimeClass1));
    if (format)
        SetEditText(item, format->FormatValue(address));
}

quintptr CTreeOptionsCtrl::GetItemUserData(HTREEITEM item) const
{
    const TREEOPTIONITEM* record = GetRecord(item);
    return record ? record->m_dwItemData : 0;
}

BOOL CTreeOptionsCtrl::SetItemUserData(HTREEITEM item, quintptr data)
{
    if (TREEOPTIONITEM* record = GetRecord(item))
        record->m_dwItemData = data;
    return TRUE;
}

// ---- check boxes and radio buttons ------------------------------------------------------------

void CTreeOptionsCtrl::RepaintItem(HTREEITEM item)
{
    if (item)
        viewport()->update(visualItemRect(item));
}

// One body for the checked, mixed and enabled flags, chosen by the member pointer. A row of
// another kind is left alone and gives FALSE, so callers can run it over mixed children. The value
// is stored as exactly TRUE or FALSE.
BOOL CTreeOptionsCtrl::SetKindFlag(HTREEITEM item, int kind, BOOL TREEOPTIONITEM::*flag, BOOL value)
{
    if (!IsKind(item, kind))
        return FALSE;
    GetRecord(item)->*flag = value ? TRUE : FALSE;
    RepaintItem(item);
    return TRUE;
}

// The caller's variable keeps its old value when the result is FALSE.
BOOL CTreeOptionsCtrl::GetKindFlag(HTREEITEM item, int kind, BOOL TREEOPTIONITEM::*flag, BOOL& value) const
{
    if (!IsKind(item, kind))
        return FALSE;
    value = GetRecord(item)->*flag;
    return TRUE;
}

BOOL CTreeOptionsCtrl::SetCheckBox(HTREEITEM item, BOOL checked)
{
    return SetKindFlag(item, TREEOPTIONITEM::kCheckBox, &TREEOPTIONITEM::m_bChecked, checked);
}

BOOL CTreeOptionsCtrl::GetCheckBox(HTREEITEM item, BOOL& checked) const
{
    return GetKindFlag(item, TREEOPTIONITEM::kCheckBox, &TREEOPTIONITEM::m_bChecked, checked);
}

// Independent of the checked flag: a mixed parent has both set, as HandleCheckBox arranges.
BOOL CTreeOptionsCtrl::SetCheckBoxSemiState(HTREEITEM item, BOOL semi)
{
    return SetKindFlag(item, TREEOPTIONITEM::kCheckBox, &TREEOPTIONITEM::m_bSemiChecked, semi);
}

BOOL CTreeOptionsCtrl::GetCheckBoxSemiState(HTREEITEM item, BOOL& semi) const
{
    return GetKindFlag(item, TREEOPTIONITEM::kCheckBox, &TREEOPTIONITEM::m_bSemiChecked, semi);
}

BOOL CTreeOptionsCtrl::GetRadioSemiState(HTREEITEM item, BOOL& semi) const
{
    return GetKindFlag(item, TREEOPTIONITEM::kRadioButton, &TREEOPTIONITEM::m_bSemiChecked, semi);
}

// Takes the state before the toggle and sets the opposite, then brings the children and the direct
// parent into line. Ancestors above the parent are not recalculated.
void CTreeOptionsCtrl::HandleCheckBox(HTREEITEM item, BOOL checked)
{
    if (!IsCheckBoxItem(item))
        return;
    // Holds back painting until the box, its children and its parent agree.
    setUpdatesEnabled(false);
    const BOOL now = checked ? FALSE : TRUE;
    SetCheckBox(item, now);
    // Only the direct children follow; their own children keep their states.
    for (int i = 0; i < item->childCount(); ++i)
        SetCheckBox(item->child(i), now);
    // The toggled box's children now agree with it, so it is no longer mixed.
    SetCheckBoxSemiState(item, FALSE);
    // A parent that is a group or a plain row takes no state from its children.
    QTreeWidgetItem* parent = item->parent();
    if (IsCheckBoxItem(parent)) {
        int boxes = 0;
        int on = 0;
        for (int i = 0; i < parent->childCount(); ++i) {
            BOOL state = FALSE;
            if (GetCheckBox(parent->child(i), state)) {
                ++boxes;
                on += state ? 1 : 0;
            }
        }
        // The parent is on as soon as one child is on, and mixed while not all are. Of three
        // boxes, two on give checked and mixed, three give checked alone, and none clears both.
        SetCheckBox(parent, on > 0);
        SetCheckBoxSemiState(parent, on > 0 && on < boxes);
    }
    setUpdatesEnabled(true);
}

BOOL CTreeOptionsCtrl::SetRadioButton(HTREEITEM item)
{
    // A top-level button has no parent item, so its group lies under the invisible root.
    QTreeWidgetItem* parent = item && item->parent() ? item->parent() : invisibleRootItem();
    setUpdatesEnabled(false);
    // The group is the unbroken run of radio buttons at the start of the parent's rows.
    for (int i = 0; i < parent->childCount() && IsRadioButtonItem(parent->child(i)); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        // Setting and clearing happen in the same pass, so no moment is left with two buttons on.
        GetRecord(child)->m_bChecked = child == item ? TRUE : FALSE;
        RepaintItem(child);
    }
    setUpdatesEnabled(true);
    return TRUE;
}

// Addresses the button by its place in the leading run. An index that matches none, such as -1,
// leaves the whole run unchecked.
BOOL CTreeOptionsCtrl::SetRadioButton(HTREEITEM parent, int index)
{
    QTreeWidgetItem* root = parent ? parent : invisibleRootItem();
    setUpdatesEnabled(false);
    for (int i = 0; i < root->childCount() && IsRadioButtonItem(root->child(i)); ++i) {
        GetRecord(root->child(i))->m_bChecked = i == index ? TRUE : FALSE;
        RepaintItem(root->child(i));
    }
    setUpdatesEnabled(true);
    return TRUE;
}

BOOL CTreeOptionsCtrl::GetRadioButton(HTREEITEM item, BOOL& checked) const
{
    return GetKindFlag(item, TREEOPTIONITEM::kRadioButton, &TREEOPTIONITEM::m_bChecked, checked);
}

// Finds the first checked button under the parent. Its index counts from the start of its own run,
// because a row of another kind sets the count back: for two unchecked buttons, an edit row and a
// checked button the index is 0. The result is TRUE even when nothing is checked; index is then -1
// and item null.
BOOL CTreeOptionsCtrl::GetRadioButton(HTREEITEM parent, int& index, HTREEITEM& item) const
{
    QTreeWidgetItem* root = parent ? parent : invisibleRootItem();
    index = -1;
    item = nullptr;
    int count = 0;
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* child = root->child(i);
        if (!IsRadioButtonItem(child)) {
            count = 0;
            continue;
        }
        if (GetRecord(child)->m_bChecked) {
            index = count;
            item = child;
            break;
        }
        ++count;
    }
    return TRUE;
}

// Reaches the direct children that carry a record, whatever their kind; rows deeper down keep
// their state. A null parent means the top level.
BOOL CTreeOptionsCtrl::SetGroupEnable(HTREEITEM parent, BOOL enabled)
{
    QTreeWidgetItem* root = parent ? parent : invisibleRootItem();
    setUpdatesEnabled(false);
    for (int i = 0; i < root->childCount(); ++i)
        if (TREEOPTIONITEM* record = GetRecord(root->child(i))) {
            record->m_bEnabled = enabled ? TRUE : FALSE;
            RepaintItem(root->child(i));
        }
    setUpdatesEnabled(true);
    return TRUE;
}

BOOL CTreeOptionsCtrl::SetCheckBoxEnable(HTREEITEM item, BOOL enabled)
{
    return SetKindFlag(item, TREEOPTIONITEM::kCheckBox, &TREEOPTIONITEM::m_bEnabled, enabled);
}

BOOL CTreeOptionsCtrl::SetRadioButtonEnable(HTREEITEM item, BOOL enabled)
{
    return SetKindFlag(item, TREEOPTIONITEM::kRadioButton, &TREEOPTIONITEM::m_bEnabled, enabled);
}

BOOL CTreeOptionsCtrl::GetRadioButtonEnable(HTREEITEM item, BOOL& enabled) const
{
    return GetKindFlag(item, TREEOPTIONITEM::kRadioButton, &TREEOPTIONITEM::m_bEnabled, enabled);
}

BOOL CTreeOptionsCtrl::GetCheckBoxEnable(HTREEITEM item, BOOL& enabled) const
{
    return GetKindFlag(item, TREEOPTIONITEM::kCheckBox, &TREEOPTIONITEM::m_bEnabled, enabled);
}

HTREEITEM CTreeOptionsCtrl::CopyItem(HTREEITEM item, HTREEITEM newParent, HTREEITEM after)
{
    if (!item)
        return nullptr;
    QTreeWidgetItem* root = newParent ? newParent : invisibleRootItem();
    auto* copy = new QTreeWidgetItem(QStringList{item->text(0)});
    copy->setIcon(0, item->icon(0));
    copy->setChildIndicatorPolicy(item->childIndicatorPolicy());
    // SetRecord copies the record, so the two rows can change independently from then on.
    if (const TREEOPTIONITEM* record = GetRecord(item))
        SetRecord(copy, *record);
    const int at = after && after->parent() == newParent ? root->indexOfChild(after) + 1 : root->childCount();
    root->insertChild(at, copy);
    return copy;
}

// Copies the row and then its children, each appended in turn so their order is kept. The new
// parent must not lie inside the branch being copied, because the loop would go on to meet its own
// copies.
HTREEITEM CTreeOptionsCtrl::CopyBranch(HTREEITEM item, HTREEITEM newParent, HTREEITEM after)
{
    HTREEITEM copy = CopyItem(item, newParent, after);
    if (!copy)
        return nullptr;
    for (int i = 0; i < item->childCount(); ++i)
        CopyBranch(item->child(i), copy, nullptr);
    return copy;
}

// Takes rows from the end of the parent's list until the given one is gone, so the siblings after
// it are deleted too. With five rows and the item at index 2, rows 4, 3 and 2 go in that order. An
// editor open on one of them is closed without writing back.
void CTreeOptionsCtrl::DeleteBranch(HTREEITEM item)
{
    if (!item)
        return;
    QTreeWidgetItem* root = item->parent() ? item->parent() : invisibleRootItem();
    const int first = root->indexOfChild(item);
    if (first < 0)
        return;
    while (root->childCount() > first)
        delete root->takeChild(root->childCount() - 1);
}

BOOL CTreeOptionsCtrl::DeleteAllItems()
{
    // While this is set, selection changes caused by the clearing open no editor on rows about to
    // go.
    m_bDeletingAll = TRUE;
    // The rows go; what their editor shows goes with them.
    DestroyEditor();
    clear();
    m_bDeletingAll = FALSE;
    return TRUE;
}

// ---- geometry --------------------------------------------------------------------------------

QRect CTreeOptionsCtrl::GetIconRect(HTREEITEM item) const
{
    // Without images there is no box area, so with m_bToggleOverIconOnly set a click then toggles
    // nothing.
    if (!item || m_images.empty())
        return {};
    const QModelIndex index = indexFromItem(item);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The option starts without a position; the style computes the image's place from this
    // rectangle.
    option.rect = visualRect(index);
    return static_cast<CTreeOptionsDelegate*>(itemDelegate())->IconRect(option, index);
}

// Centres a 16-pixel square in the given cell. A cell at 10,40 of 16 by 20 has its centre at
// 18,50, and the box covers 10,42 to 25,57; the last pixel is inclusive, hence the 1 taken off.
QRect CTreeOptionsCtrl::GetCheckBoxRect(const QRect& rect)
{
    const int cx = rect.left() + rect.width() / 2;
    const int cy = rect.top() + rect.height() / 2;
    return QRect(QPoint(cx - 8, cy - 8), QPoint(cx + 8 - 1, cy + 8 - 1));
}

// ---- mouse and keys --------------------------------------------------------------------------

bool CTreeOptionsCtrl::CountsForToggle(HTREEITEM item, const QPoint& pos) const
{
    if (m_bToggleOverIconOnly)
        return GetIconRect(item).contains(pos);
    return true;
}

// Common to mouse and Space. A disabled row ignores both, and a radio button that is already on
// stays on, so the user cannot empty a group.
void CTreeOptionsCtrl::ToggleByUser(HTREEITEM item)
{
    const TREEOPTIONITEM* record = GetRecord(item);
    if (!record || !record->m_bEnabled)
        return;
    if (record->m_Type == TREEOPTIONITEM::kCheckBox)
        HandleCheckBox(item, record->m_bChecked);
    else if (record->m_Type == TREEOPTIONITEM::kRadioButton && !record->m_bChecked)
        SetRadioButton(item);
}

void CTreeOptionsCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint pos = event->position().toPoint();
        // itemAt gives null below the last row, which is then no toggle.
        if (QTreeWidgetItem* item = itemAt(pos); item && CountsForToggle(item, pos))
            ToggleByUser(item);
    }
    // The base class still gets the press, because it moves the current row and so starts an
    // editor where one belongs.
    QTreeWidget::mousePressEvent(event);
}

void CTreeOptionsCtrl::keyPressEvent(QKeyEvent* event)
{
    QTreeWidgetItem* item = currentItem();
    const TREEOPTIONITEM* record = GetRecord(item);
    // Space is taken just for enabled boxes and radio buttons; elsewhere it keeps the tree's usual
    // meaning.
    if (event->key() == Qt::Key_Space && record && record->m_bEnabled &&
        (record->m_Type == TREEOPTIONITEM::kCheckBox || record->m_Type == TREEOPTIONITEM::kRadioButton)) {
        ToggleByUser(item);
        event->accept();
        return;
    }
    // With an edit open, Right steps into the editor. Otherwise the base class gets the key and
    // can expand the branch.
    if (event->key() == Qt::Key_Right && m_hControlItem && record) {
        FocusEditor();
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void CTreeOptionsCtrl::scrollContentsBy(int dx, int dy)
{
    // The editor sits over its row; once the rows move it ends, unless it is placing itself.
    if (m_hControlItem && !m_bPlacing)
        UpdateAndDestroyEditor();
    QTreeWidget::scrollContentsBy(dx, dy);
}

// ---- editing ---------------------------------------------------------------------------------

void CTreeOptionsCtrl::OnSelectionChanged(QTreeWidgetItem* current)
{
    if (m_bDeletingAll)
        return;
    // Has to run before the new editor is made, because CreateEditor drops an edit that is still
    // open without saving it.
    UpdateAndDestroyEditor();
    const TREEOPTIONITEM* record = GetRecord(current);
    if (record && record->m_pRuntimeClass1)
        CreateEditor(current);
}

void CTreeOptionsCtrl::OnClick(QTreeWidgetItem* item)
{
    const TREEOPTIONITEM* record = GetRecord(item);
    // Opens the editor again on the current row after an earlier edit ended, for instance through
    // scrolling, when no selection change would do it.
    if (record && record->m_pRuntimeClass1 && !m_hControlItem)
        CreateEditor(item);
    // Waits until the click has been fully handled, so that handling cannot take the focus back
    // from the editor.
    if (m_bAutoSelect)
        QTimer::singleShot(0, this, [this] { FocusEditor(); });
}

// The order of the tests matters: an edit or combo box with a "..." button fills two pointers, and
// the button may take the focus only when it stands alone.
void CTreeOptionsCtrl::FocusEditor()
{
    QWidget* target = nullptr;
    if (m_pCombo)
        target = m_pCombo;
    else if (m_pFrameWnd)
        target = m_pFrameWnd->Editor();
    else if (m_pEdit)
        target = m_pEdit;
    else if (m_pDateTime)
        target = m_pDateTime;
    else if (m_pIPAddress)
        target = m_pIPAddress->Part(0);
    else if (m_pButton)
        target = m_pButton;
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

// The filter brings the editor's Tab key to eventFilter. It has to sit on the widget that receives
// the keys, which is why the parts of an address and the text area of the frame are watched
// themselves.
void CTreeOptionsCtrl::WatchEditor(QWidget* editor)
{
    editor->installEventFilter(this);
    editor->setFont(font());
}

// Builds the editor in stages: create it and its buddy from the record's classes, link them to the
// tree and row, scroll the row into view, then fill and place the editor, and last the buddy. An
// edit that is still open is discarded, not saved.
void CTreeOptionsCtrl::CreateEditor(HTREEITEM item)
{
    TREEOPTIONITEM* record = GetRecord(item);
    if (!record || !record->m_pRuntimeClass1)
        return;
    if (m_hControlItem)
        DestroyEditor();
    m_hControlItem = item;
    const CTreeOptionsClass* editorClass = record->m_pRuntimeClass1;
    const CTreeOptionsClass* buddyClass = record->m_pRuntimeClass2;

    QString value;
    bool buttonAlone = false;
    if (editorClass->IsDerivedFrom(&CTreeOptionsCombo::Class)) {
        // Read before the text is stripped, or the value would be lost.
        value = GetEditText(item);
        StripItemValue(item);
        m_pCombo = Create<CTreeOptionsCombo>(editorClass);
    } else if (editorClass->IsDerivedFrom(&CTreeOptionsEdit::Class)) {
        value = GetEditText(item);
        StripItemValue(item);
        m_pEdit = Create<CTreeOptionsEdit>(editorClass);
    } else if (editorClass->IsDerivedFrom(&CTreeOptionsDateCtrl::Class)) {
        // Dates and addresses are filled from the record, so the row's text is not needed here.
        StripItemValue(item);
        m_pDateTime = Create<CTreeOptionsDateCtrl>(editorClass);
    } else if (editorClass->IsDerivedFrom(&CTreeOptionsIPAddressCtrl::Class)) {
        StripItemValue(item);
        m_pIPAddress = Create<CTreeOptionsIPAddressCtrl>(editorClass);
    } else if (editorClass->IsDerivedFrom(&CTreeOptionsBrowseButton::Class)) {
        m_pButton = Create<CTreeOptionsBrowseButton>(editorClass);
        // Marks a button that is the editor itself, as for colours and fonts. It suppresses any
        // buddy and gets its own placement further down.
        buttonAlone = m_pButton != nullptr;
        if (m_pButton) {
            m_pButton->m_Color = record->m_Color;
            m_pButton->m_Font = record->m_Font;
        }
    }
    if (buddyClass && !buttonAlone) {
        if (buddyClass->IsDerivedFrom(&CTreeOptionsSpinCtrl::Class))
            m_pSpin = Create<CTreeOptionsSpinCtrl>(buddyClass);
        else
            m_pButton = Create<CTreeOptionsBrowseButton>(buddyClass);
    }
    // As children of the viewport the editors share its coordinates, so rectangles of rows can be
    // used for them directly.
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_pCombo, m_pEdit, m_pDateTime, m_pIPAddress, m_pButton, m_pSpin})
        if (w)
            w->setParent(viewport());
    if (m_pCombo) {
        m_pCombo->m_pTreeCtrl = this;
        m_pCombo->m_hTreeCtrlItem = item;
    }
    if (m_pEdit) {
        m_pEdit->m_pTreeCtrl = this;
        m_pEdit->m_hTreeCtrlItem = item;
    }
    if (m_pDateTime) {
        m_pDateTime->m_pTreeCtrl = this;
        m_pDateTime->m_hTreeCtrlItem = item;
    }
    if (m_pIPAddress) {
        m_pIPAddress->m_pTreeCtrl = this;
        m_pIPAddress->m_hTreeCtrlItem = item;
    }
    if (m_pButton) {
        m_pButton->m_pTreeCtrl = this;
        m_pButton->m_hTreeCtrlItem = item;
    }
    if (m_pSpin) {
        m_pSpin->m_pTreeCtrl = this;
        m_pSpin->m_hTreeCtrlItem = item;
    }

    // A row outside the visible part comes into view before the editor is laid over it.
    m_bPlacing = true;
    QRect row = visualItemRect(item);
    if (row.isEmpty() || row.bottom() > viewport()->rect().bottom() || row.top() < 0) {
        scrollToItem(item);
        // The scroll has moved the row, so the rectangle measured before it no longer fits.
        row = visualItemRect(item);
    }
    // From here on, scrolling and focus changes can end the edit again.
    m_bPlacing = false;
    const QModelIndex index = indexFromItem(item);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = row;
    const QRect text = static_cast<CTreeOptionsDelegate*>(itemDelegate())->TextRect(option, index);
    const QRect full(0, row.top(), viewport()->width(), row.height());
    // Starts with an empty size just after the text; the branches below set the right edge and the
    // height that suit their editor.
    QRect editor(text.right() + 2, text.top(), 0, 0);
    // Space kept free for the "..." button. In a row ending at pixel 299 with a button of 20, the
    // editor ends at 279 and the button covers 280 to 299.
    const int buttonWidth = m_pButton && !buttonAlone ? m_pButton->GetButtonWidth() : 0;

    if (m_pCombo) {
        editor.setRight(full.right() - buttonWidth);
        m_pCombo->setObjectName(QStringLiteral("100"));
        WatchEditor(m_pCombo);
        m_pCombo->OnCreate();
        const int rowHeight = std::max(1, m_pCombo->fontMetrics().height());
        // Turns a height in pixels into a number of lines: a drop-down height of 120, a row of 20
        // and a font of 16 give 6. At least one line stays visible.
        m_pCombo->setMaxVisibleItems(std::max(1, (m_pCombo->GetDropDownHeight() - row.height()) / rowHeight));
        editor.setHeight(std::max(row.height(), m_pCombo->sizeHint().height()));
        m_pCombo->setGeometry(editor);
        if (m_pCombo->isEditable()) {
            m_pCombo->setEditText(value);
        } else {
            // A fixed list selects the first entry that begins with the value, ignoring case. An
            // empty value matches the first entry, and a value that matches none leaves the
            // selection as it was.
            for (int i = 0; i < m_pCombo->count(); ++i)
                if (m_pCombo->itemText(i).startsWith(value, Qt::CaseInsensitive)) {
                    m_pCombo->setCurrentIndex(i);
                    break;
                }
        }
        m_pCombo->show();
    } else if (m_pEdit && !m_pEdit->IsMultiLine()) {
        editor.setRight(full.right() - buttonWidth);
        editor.setHeight(m_pEdit->GetEditorHeight(text.height()));
        m_pEdit->setObjectName(QStringLiteral("101"));
        m_pEdit->setText(value);
        WatchEditor(m_pEdit);
        m_pEdit->setGeometry(editor);
        m_pEdit->show();
    } else if (m_pEdit) {
        editor.setRight(full.right() - buttonWidth);
        editor.setHeight(m_pEdit->GetEditorHeight(text.height()));
        // The edit moves into the frame and the tree's own pointer is cleared. From then on
        // m_pFrameWnd alone stands for a multi-line edit, which the other methods test for.
        CTreeOptionsEdit* rowEdit = m_pEdit;
        m_pEdit = nullptr;
        m_pFrameWnd = new CMultiLineEditFrameWnd(rowEdit);
        m_pFrameWnd->Editor()->setPlainText(
            QString(record->m_sMultiLineText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        WatchEditor(m_pFrameWnd->Editor());
        // Unlike the other editors the frame is placed in screen coordinates, so the viewport's
        // position has to be converted.
        m_pFrameWnd->setGeometry(QRect(viewport()->mapToGlobal(editor.topLeft()), editor.size()));
        m_pFrameWnd->show();
    } else if (m_pDateTime) {
        editor.setRight(full.right());
        editor.setBottom(full.bottom());
        m_pDateTime->setObjectName(QStringLiteral("105"));
        m_pDateTime->OnCreate();
        WatchEditor(m_pDateTime);
        // An empty value leaves the picker at its own default.
        if (!(record->m_DateTime == SYSTEMTIME{}))
            m_pDateTime->SetTime(record->m_DateTime);
        m_pDateTime->setGeometry(editor);
        m_pDateTime->show();
    } else if (m_pIPAddress) {
        editor.setRight(full.right());
        editor.setBottom(full.bottom());
        m_pIPAddress->setObjectName(QStringLiteral("106"));
        WatchEditor(m_pIPAddress);
        // The focus sits in one of the four parts, not in the control around them.
        for (int i = 0; i < 4; ++i)
            WatchEditor(m_pIPAddress->Part(i));
        m_pIPAddress->SetAddress(record->m_dwIPAddress);
        m_pIPAddress->setGeometry(editor);
        m_pIPAddress->show();
    } else if (buttonAlone) {
        PositionEditor(editorClass, full, text);
    }
    if (m_bAutoSelect)
        FocusEditor();

    // A spin buddy is placed against the edit's real geometry, which was set just above.
    if (m_pSpin && !buttonAlone)
        PositionSpinControl(buddyClass, full, text, m_pEdit ? m_pEdit->geometry() : editor);
    else if (m_pButton && !buttonAlone) {
        PositionEditor(buddyClass, full, text);
        // Completes the link in both directions: PositionEditor told the button about its partner,
        // and here the partner learns about its button.
        if (m_pFrameWnd)
            m_pFrameWnd->RowEdit()->m_pButtonCtrl = m_pButton;
        else if (m_pEdit)
            m_pEdit->m_pButtonCtrl = m_pButton;
        else if (m_pCombo)
            m_pCombo->m_pButtonCtrl = m_pButton;
    }
}

void CTreeOptionsCtrl::PositionSpinControl(const CTreeOptionsClass* spinClass, const QRect& full,
                                           const QRect&, const QRect& editor)
{
    if (!m_pSpin || !spinClass || !spinClass->IsDerivedFrom(&CTreeOptionsSpinCtrl::Class))
        return;
    // Three quarters of the height but at least 16: a height of 24 gives 18, one of 20 gives 15
    // and is raised to 16.
    const int width = std::max(16, editor.height() * 3 / 4);
    QRect rect(editor.right() + 1, editor.top(), width, editor.height());
    // An edit without a "..." button already fills the row, so the arrows would fall outside. With
    // the row and edit ending at 299 and a width of 16, the arrows move to 284 to 299 and the edit
    // is cut back to 283.
    if (rect.right() > full.right()) {
        // The arrows sit at the right end of their edit, as an up-down control aligns itself.
        rect.moveRight(full.right());
        if (m_pEdit)
            m_pEdit->setGeometry(m_pEdit->geometry().adjusted(0, 0, -width, 0));
    }
    m_pSpin->setObjectName(QStringLiteral("102"));
    if (m_pEdit)
        m_pSpin->SetBuddy(m_pEdit);
    m_pSpin->setGeometry(rect);
    WatchEditor(m_pSpin);
    m_pSpin->show();
}

void CTreeOptionsCtrl::PositionEditor(const CTreeOptionsClass* buttonClass, const QRect& full,
                                      const QRect& text)
{
    // Also stops here when the button could not be created from its class.
    if (!m_pButton || !buttonClass || !buttonClass->IsDerivedFrom(&CTreeOptionsBrowseButton::Class))
        return;
    QRect rect;
    rect.setRight(full.right());
    rect.setLeft(full.right() - m_pButton->GetButtonWidth() + 1);
    // The button's height depends on its company: the row's height beside a multi-line frame, down
    // to the partner's lower edge beside an edit or combo box, and the text's height when alone.
    if (m_pFrameWnd) {
        rect.setTop(full.top());
        rect.setBottom(full.bottom());
        m_pButton->m_pFrameWnd = m_pFrameWnd;
        m_pButton->m_pEdit = m_pFrameWnd->RowEdit();
    } else if (m_pEdit || m_pCombo) {
        QWidget* partner = m_pEdit ? static_cast<QWidget*>(m_pEdit) : m_pCombo;
        rect.setTop(full.top());
        rect.setBottom(partner->geometry().bottom());
        m_pButton->m_pEdit = m_pEdit;
        m_pButton->m_pCombo = m_pCombo;
    } else {
        rect.setTop(text.top());
        rect.setBottom(text.bottom());
    }
    m_pButton->setObjectName(QStringLiteral("103"));
    m_pButton->setText(m_pButton->GetButtonCaption());
    m_pButton->setGeometry(rect);
    WatchEditor(m_pButton);
    // Made anew for each button and gone when that button is deleted, so connections do not pile
    // up.
    connect(m_pButton, &QToolButton::clicked, this, &CTreeOptionsCtrl::OnBrowse);
    m_pButton->show();
}

// Writes the open editor's value to the row and its record without closing the editor. The button
// is tested last, because beside an edit or combo box it is just a helper. A font needs no branch,
// as OnBrowse has already stored it.
void CTreeOptionsCtrl::UpdateItemFromEditor(HTREEITEM item)
{
    TREEOPTIONITEM* record = GetRecord(item);
    if (!item || !record)
        return;
    if (m_pCombo) {
        SetEditText(item, m_pCombo->currentText());
    } else if (m_pEdit) {
        SetEditText(item, m_pEdit->text());
    } else if (m_pFrameWnd) {
        record->m_sMultiLineText = m_pFrameWnd->GetText();
        // The full text stays in the record, and the row gets the one-line form.
        SetEditText(item, m_pFrameWnd->RowEdit()->FormatMultiLineText(record->m_sMultiLineText));
    } else if (m_pDateTime) {
        // A picker without a valid time leaves the row's value as it was.
        const std::optional<SYSTEMTIME> time = m_pDateTime->GetTime();
        if (time)
            m_pDateTime->m_LastValidTime = *time;
        // Called even without a valid time, because CreateEditor stripped the value from the row's
        // text and this puts it back.
        SetItemDateTime(item, time ? *time : record->m_DateTime);
    } else if (m_pIPAddress) {
        const std::optional<DWORD> address = m_pIPAddress->GetAddress();
        // An incomplete address likewise brings back the stored one, together with its text.
        SetItemIPAddress(item, address ? *address : record->m_dwIPAddress);
    } else if (m_pButton && record->m_Type == TREEOPTIONITEM::kColor) {
        SetItemColor(item, m_pButton->m_Color);
    }
}

void CTreeOptionsCtrl::DestroyEditor()
{
    // Forget the edit first: hiding a window that has the focus moves the focus, and that must
    // not end the same edit a second time.
    QWidget* windows[] = {m_pFrameWnd, m_pCombo, m_pEdit, m_pSpin, m_pButton, m_pDateTime, m_pIPAddress};
    // Has to be worked out before the pointers are cleared, since BelongsToEdit compares against
    // them. If the tree itself has the focus, nothing needs moving.
    const bool hadFocus =
        m_hControlItem && BelongsToEdit(QApplication::focusWidget()) && QApplication::focusWidget() != this;
    m_hControlItem = nullptr;
    m_pFrameWnd = nullptr;
    m_pCombo = nullptr;
    m_pEdit = nullptr;
    m_pSpin = nullptr;
    m_pButton = nullptr;
    m_pDateTime = nullptr;
    m_pIPAddress = nullptr;
    // The focus stays in the tree rather than wandering to the next control of the page.
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
    // The windows go last, when the focus has already been moved and no member refers to them any
    // more.
    for (QWidget* w : windows)
        Dispose(w);
}

// The normal end of an edit: save, then close. Without an open edit it does nothing, so the
// handlers can call it freely.
void CTreeOptionsCtrl::UpdateAndDestroyEditor()
{
    if (!m_hControlItem)
        return;
    UpdateItemFromEditor(m_hControlItem);
    DestroyEditor();
}

// Closes and rebuilds the editor on the same row, so that it is laid out after the row's new text.
// It runs from a timer, by which time the edit may have ended; then there is nothing to do.
void CTreeOptionsCtrl::ReopenEditor()
{
    // Kept in a local variable because DestroyEditor clears the member.
    HTREEITEM item = m_hControlItem;
    if (!item)
        return;
    UpdateItemFromEditor(item);
    DestroyEditor();
    CreateEditor(item);
}

// Answers the "..." button. The editor class decides first, then the row's kind: an edit may pick
// a file or folder, a button standing alone may pick a colour or font, and custom rows leave the
// work to the button's PickCustom.
void CTreeOptionsCtrl::OnBrowse()
{
    HTREEITEM item = m_hControlItem;
    TREEOPTIONITEM* record = GetRecord(item);
    if (!record || !m_pButton)
        return;
    const CTreeOptionsClass* editorClass = record->m_pRuntimeClass1;
    if (editorClass->IsDerivedFrom(&CTreeOptionsEdit::Class)) {
        // A multi-line edit has its own window, so the button just returns the focus to it.
        if (m_pFrameWnd) {
            m_pFrameWnd->Editor()->setFocus();
            return;
        }
        if (!m_pEdit)
            return;
        if (record->m_Type == TREEOPTIONITEM::kFileEdit || record->m_Type == TREEOPTIONITEM::kFolderEdit) {
            // While the dialog is open other events are handled, and the edit may be deleted in
            // the meantime. The guarded pointer then turns null and nothing more is touched.
            QPointer<CTreeOptionsEdit> edit = m_pEdit;
            // Read by OnFocusChanged, which would otherwise end the edit as soon as the dialog
            // takes the focus.
            edit->m_bDoNotDestroyUponLoseFocus = TRUE;
            const std::optional<QString> picked = record->m_Type == TREEOPTIONITEM::kFileEdit
                                                      ? edit->PickFile(edit->text())
                                                      : edit->PickFolder(edit->text());
            if (!edit)
                return;
            edit->m_bDoNotDestroyUponLoseFocus = FALSE;
            // A cancelled dialog gives no value and leaves the edit's text as it was.
            if (picked)
                edit->setText(*picked);
        } else if (record->m_Type == TREEOPTIONITEM::kCustomBrowse) {
            m_pButton->PickCustom();
        }
        return;
    }
    if (editorClass->IsDerivedFrom(&CTreeOptionsCombo::Class)) {
        if (record->m_Type == TREEOPTIONITEM::kCustomBrowse)
            m_pButton->PickCustom();
        return;
    }
    if (record->m_Type == TREEOPTIONITEM::kColor) {
        if (const std::optional<COLORREF> color = m_pButton->PickColor(m_pButton->m_Color)) {
            m_pButton->m_Color = *color;
            // The row takes the colour at once instead of waiting for the edit to end.
            SetItemColor(item, *color);
            // Put off because this code runs inside the clicked signal of the very button that
            // reopening replaces.
            QTimer::singleShot(0, this, [this] { ReopenEditor(); });
        }
    } else if (record->m_Type == TREEOPTIONITEM::kFont) {
        if (const std::optional<LOGFONTW> font = m_pButton->PickFont(m_pButton->m_Font)) {
            m_pButton->m_Font = *font;
            // Stored directly, since UpdateItemFromEditor has no branch for fonts.
            SetItemFont(item, *font);
            QTimer::singleShot(0, this, [this] { ReopenEditor(); });
        }
    } else if (record->m_Type == TREEOPTIONITEM::kCustomBrowse) {
        m_pButton->PickCustom();
    }
}

// ---- focus -----------------------------------------------------------------------------------

bool CTreeOptionsCtrl::BelongsToEdit(const QWidget* widget) const
{
    // Climbs through the parents so that a widget inside an editor, such as one part of an
    // address, counts as the editor. The tree counts too, so moving between it and its editor ends
    // nothing. Empty pointers cannot match, because the loop stops at null.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w == this || w == m_pCombo || w == m_pEdit || w == m_pFrameWnd || w == m_pSpin ||
            w == m_pButton || w == m_pDateTime || w == m_pIPAddress)
            return true;
    }
    return false;
}

void CTreeOptionsCtrl::OnFocusChanged(QWidget* old, QWidget* now)
{
    // During placing, scrolling and focus moves are the tree's own doing.
    if (!m_hControlItem || m_bPlacing)
        return;
    // A picker's dialog takes the focus while the edit waits for its answer.
    const CTreeOptionsEdit* edit = m_pFrameWnd ? m_pFrameWnd->RowEdit() : m_pEdit;
    if (edit && edit->m_bDoNotDestroyUponLoseFocus)
        return;
    // The program losing the focus to another one ends nothing.
    if (!now || BelongsToEdit(now) || !BelongsToEdit(old))
        return;
    // The focus has gone from the edit or the tree to another widget of the program, so the value
    // is saved.
    UpdateAndDestroyEditor();
}

bool CTreeOptionsCtrl::eventFilter(QObject* watched, QEvent* event)
{
    // Tab needs handling here because it reaches the editor and not the tree; a multi-line text
    // area, for one, would insert it as text.
    if (event->type() == QEvent::KeyPress && m_hControlItem) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // Tab goes between an edit and its "..." button, and otherwise back to the tree.
            if (m_pButton && (watched == m_pEdit || (m_pFrameWnd && watched == m_pFrameWnd->Editor())))
                m_pButton->setFocus(Qt::TabFocusReason);
            else if (watched == m_pButton && (m_pEdit || m_pFrameWnd))
                (m_pEdit ? static_cast<QWidget*>(m_pEdit) : m_pFrameWnd->Editor())
                    ->setFocus(Qt::TabFocusReason);
            else
                setFocus(Qt::TabFocusReason);
            // Swallows the key, so that Qt does not move the focus a second time.
            return true;
        }
    }
    return QTreeWidget::eventFilter(watched, event);
}

} // namespace qx::util
