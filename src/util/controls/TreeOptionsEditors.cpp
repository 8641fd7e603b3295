/*
 * Fills, formats and reads the small editors that the options tree lays over its rows. Values
 * reach the tree as plain records: a SYSTEMTIME, a DWORD address, a COLORREF, a LOGFONTW or text,
 * and optional results are empty when the user cancelled or the editor holds nothing usable.
 * OnCreate prepares an editor after construction, because a virtual call from the base constructor
 * would not reach a derived class. The pairs that format and read, or convert to and from Qt, have
 * to agree with each other, so a change to one side needs the same change on the other.
 */
#include "util/controls/TreeOptionsEditors.h"

#include "platform/Format.h"
#include "util/controls/ColorButton.h"
#include "util/controls/TreeOptionsCtrl.h"

#include <QColorDialog>
#include <QEvent>
#include <QFontDatabase>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>

namespace qx::util {

// The second argument is the descriptor of the C++ base class when that is itself an editor of the
// tree, and null when the class derives directly from a Qt widget.
QX_IMPLEMENT_TREEOPTIONS_CLASS(CTreeOptionsCombo, nullptr);
QX_IMPLEMENT_TREEOPTIONS_CLASS(CTreeOptionsFontNameCombo, &CTreeOptionsCombo::Class);
QX_IMPLEMENT_TREEOPTIONS_CLASS(CTreeOptionsBooleanCombo, &CTreeOptionsCombo::Class);
QX_IMPLEMENT_TREEOPTIONS_CLASS(CTreeOptionsDateCtrl, nullptr);
QX_IMPLEMENT_TREEOPTIONS_CLASS(CTreeOptionsTimeCtrl, &CTreeOptionsDateCtrl::Class);
QX_IMPLEMENT_TREEOPTIONS_CLASS(CTreeOptionsIPAddressCtrl, nullptr);
QX_IMPLEMENT_TREEOPTIONS_CLASS(CTreeOptionsEdit, nullptr);
QX_IMPLEMENT_TREEOPTIONS_CLASS(CTreeOptionsSpinCtrl, nullptr);
QX_IMPLEMENT_TREEOPTIONS_CLASS(CTreeOptionsBrowseButton, nullptr);

// ---- lists -----------------------------------------------------------------------------------

CTreeOptionsCombo::CTreeOptionsCombo() = default;

void CTreeOptionsFontNameCombo::OnCreate()
{
    QStringList families = QFontDatabase::families();
    // Sorting ignores case, so a family with a lower-case name is not pushed behind all the
    // capitalised ones.
    families.sort(Qt::CaseInsensitive);
    addItems(families);
}

void CTreeOptionsBooleanCombo::OnCreate()
{
    addItem(QStringLiteral("True"));
    addItem(QStringLiteral("False"));
}

// ---- date and time ---------------------------------------------------------------------------

CTreeOptionsDateCtrl::CTreeOptionsDateCtrl() = default;

void CTreeOptionsDateCtrl::OnCreate()
{
    // The same short locale format is used by FormatValue, so the text does not change its look
    // when the picker opens over the row.
    setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    setCalendarPopup(true);
}

// A record without a real date, for example month 0, makes an invalid QDate and gives an empty
// text.
QString CTreeOptionsDateCtrl::FormatValue(const SYSTEMTIME& time) const
{
    return QLocale().toString(QDate(time.wYear, time.wMonth, time.wDay), QLocale::ShortFormat).left(100);
}

// Qt ignores an invalid date and time here, so such a record leaves the picker at its previous
// value.
void CTreeOptionsDateCtrl::SetTime(const SYSTEMTIME& time)
{
    setDateTime(QDateTime(QDate(time.wYear, time.wMonth, time.wDay),
                          QTime(time.wHour, time.wMinute, time.wSecond, time.wMilliseconds)));
}

std::optional<SYSTEMTIME> CTreeOptionsDateCtrl::GetTime() const
{
    const QDateTime value = dateTime();
    if (!value.isValid())
        return std::nullopt;
    SYSTEMTIME t;
    t.wYear = static_cast<WORD>(value.date().year());
    t.wMonth = static_cast<WORD>(value.date().month());
    t.wDay = static_cast<WORD>(value.date().day());
    // Qt counts Monday as 1 to Sunday as 7, while SYSTEMTIME counts Sunday as 0. The remainder
    // maps 7 to 0 and leaves Monday to Saturday at 1 to 6.
    t.wDayOfWeek = static_cast<WORD>(value.date().dayOfWeek() % 7);
    t.wHour = static_cast<WORD>(value.time().hour());
    t.wMinute = static_cast<WORD>(value.time().minute());
    t.wSecond = static_cast<WORD>(value.time().second());
    t.wMilliseconds = static_cast<WORD>(value.time().msec());
    return t;
}

// Replaces the base version without calling it: the time format takes the place of the date
// format, and with the calendar off the arrows step the time.
void CTreeOptionsTimeCtrl::OnCreate()
{
    setDisplayFormat(QLocale().timeFormat(QLocale::ShortFormat));
    setCalendarPopup(false);
}

QString CTreeOptionsTimeCtrl::FormatValue(const SYSTEMTIME& time) const
{
    return QLocale().toString(QTime(time.wHour, time.wMinute, time.wSecond), QLocale::ShortFormat).left(100);
}

// ---- IP address ------------------------------------------------------------------------------

CTreeOptionsIPAddressCtrl::CTreeOptionsIPAddressCtrl()
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // A part never takes a value above 255.
    static const QRegularExpression part(QStringLiteral("25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9]"));
    for (int i = 0; i < 4; ++i) {
        m_parts[i] = new QLineEdit(this);
        // The validator matches the whole part, so "256" and "01" are refused while typing. It
        // lets a part stay empty, which is why GetAddress still has to check each one. The edit
        // owns its validator.
        m_parts[i]->setValidator(new QRegularExpressionValidator(part, m_parts[i]));
        m_parts[i]->setAlignment(Qt::AlignCenter);
        m_parts[i]->setObjectName(QString::number(i));
        row->addWidget(m_parts[i], 1);
        if (i < 3)
            row->addWidget(new QLabel(QStringLiteral("."), this));
    }
}

QString CTreeOptionsIPAddressCtrl::FormatValue(DWORD address) const
{
    return qx::CFormatQ("%d.%d.%d.%d", static_cast<int>((address >> 24) & 0xFF),
                        static_cast<int>((address >> 16) & 0xFF), static_cast<int>((address >> 8) & 0xFF),
                        static_cast<int>(address & 0xFF));
}

void CTreeOptionsIPAddressCtrl::SetAddress(DWORD address)
{
    // The shift runs 24, 16, 8, 0, so part 0 gets the high byte: 0xC0A8010A fills the parts with
    // 192, 168, 1 and 10.
    for (int i = 0; i < 4; ++i)
        m_parts[i]->setText(QString::number((address >> (24 - 8 * i)) & 0xFF));
}

std::optional<DWORD> CTreeOptionsIPAddressCtrl::GetAddress() const
{
    DWORD address = 0;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int value = m_parts[i]->text().toInt(&ok);
        // An empty part fails the conversion, so a half-filled address gives no value instead of
        // counting the gap as 0.
        if (!ok || value < 0 || value > 255)
            return std::nullopt;
        // Each part pushes the earlier ones up by a byte: 192 becomes 0xC0, then 168 makes it
        // 0xC0A8, which reverses the split in SetAddress.
        address = (address << 8) | static_cast<DWORD>(value);
    }
    return address;
}

// ---- edit ------------------------------------------------------------------------------------

CTreeOptionsEdit::CTreeOptionsEdit() = default;

// Looks for the carriage return that GetText of the pop-up puts at each line end: "one\r\ntwo"
// becomes "one...". Text with bare "\n" line ends is returned whole.
QString CTreeOptionsEdit::FormatMultiLineText(const QString& text) const
{
    const int end = text.indexOf(QLatin1Char('\r'));
    return end < 0 ? text : text.left(end) + QStringLiteral("...");
}

std::optional<QString> CTreeOptionsEdit::PickFolder(const QString& initialFolder)
{
    const QString folder =
        QFileDialog::getExistingDirectory(m_pTreeCtrl, GetPickFolderTitle(), initialFolder);
    // Qt reports a cancelled folder dialog as an empty string.
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

std::optional<QString> CTreeOptionsEdit::PickFile(const QString& initialFile)
{
    CTreeOptionsFileDialog dialog(m_pTreeCtrl, GetPickFileTitle(), initialFile, GetPickFileFilter());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

CTreeOptionsFileDialog::CTreeOptionsFileDialog(QWidget* parent, const QString& title, const QString& file,
                                               const QString& filter)
    : QFileDialog(parent, title, file, filter)
{
    setAcceptMode(QFileDialog::AcceptOpen);
    // Restricts the choice to one existing file, so PickFile needs just the first selected entry.
    setFileMode(QFileDialog::ExistingFile);
    setLabelText(QFileDialog::Accept, QStringLiteral("Ok"));
}

CMultiLineEditFrameWnd::CMultiLineEditFrameWnd(CTreeOptionsEdit* edit)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), m_pEdit(edit)
{
    // Showing the pop-up must not activate it, or the window with the tree would lose the
    // activation.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Reparenting makes the frame the owner of the row's edit, which is deleted with it. The edit
    // stays hidden because the user types into the plain text edit; it is kept for its virtual
    // formatting.
    m_pEdit->setParent(this);
    m_pEdit->hide();
    m_pEdit->m_pFrameWnd = this;
    m_pText = new QPlainTextEdit(this);
    m_pText->setObjectName(QStringLiteral("101"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pText);
}

CMultiLineEditFrameWnd::~CMultiLineEditFrameWnd() = default;

QString CMultiLineEditFrameWnd::GetText() const
{
    QString text = m_pText->toPlainText();
    // Qt returns bare "\n" between lines. The conversion gives the line ends that
    // FormatMultiLineText searches for.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

// Focus given to the frame is passed on to the text, so callers can focus the pop-up without
// knowing its inner edit.
void CMultiLineEditFrameWnd::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    m_pText->setFocus();
}

// ---- up-down ---------------------------------------------------------------------------------

CTreeOptionsSpinCtrl::CTreeOptionsSpinCtrl()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int direction : {1, -1}) {
        auto* arrow = new QToolButton(this);
        arrow->setArrowType(direction > 0 ? Qt::UpArrow : Qt::DownArrow);
        arrow->setObjectName(direction > 0 ? QStringLiteral("up") : QStringLiteral("down"));
        arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Clicking an arrow leaves the focus in the buddy edit, so typing can go on and no focus
        // change is caused by stepping.
        arrow->setFocusPolicy(Qt::NoFocus);
        // Holding an arrow down sends repeated clicks, each of which is one Step.
        arrow->setAutoRepeat(true);
        column->addWidget(arrow);
        connect(arrow, &QToolButton::clicked, this, [this, direction] { Step(direction); });
    }
}

// Removes the key filter from the previous buddy first, so that its arrow keys no longer change
// the new one. Null detaches. The pointer is not owned and must be detached before the edit is
// deleted.
void CTreeOptionsSpinCtrl::SetBuddy(QLineEdit* edit)
{
    if (m_pEdit)
        m_pEdit->removeEventFilter(this);
    m_pEdit = edit;
    if (m_pEdit)
        m_pEdit->installEventFilter(this);
}

void CTreeOptionsSpinCtrl::Step(int direction)
{
    if (!m_pEdit)
        return;
    // These values stand if an override of GetSpinRange leaves a bound unset.
    int lower = 0;
    int upper = 100;
    GetSpinRange(lower, upper);
    // Text that is no integer counts as 0, so one step up from "abc" gives 1. The result is
    // clamped after the step: 100 stays 100 in the default range, and 250 drops to 100 in either
    // direction. Taking the minimum and maximum of the bounds allows a range given in reverse,
    // which std::clamp does not accept.
    const int value = std::clamp(m_pEdit->text().trimmed().toInt() + direction, std::min(lower, upper),
                                 std::max(lower, upper));
    m_pEdit->setText(QString::number(value));
}

bool CTreeOptionsSpinCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? 1 : -1);
            // The key is consumed, so the edit itself does not see it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- "..." button ----------------------------------------------------------------------------

CTreeOptionsBrowseButton::CTreeOptionsBrowseButton()
{
    setFocusPolicy(Qt::StrongFocus);
}

// Four spaces in the button's own font serve as the margin around the caption, so the width
// follows both the font and an overridden caption.
int CTreeOptionsBrowseButton::GetButtonWidth() const
{
    const QFontMetrics metrics(font());
    return metrics.horizontalAdvance(QStringLiteral("    ")) + metrics.horizontalAdvance(GetButtonCaption());
}

std::optional<COLORREF> CTreeOptionsBrowseButton::PickColor(COLORREF initial)
{
    const QColor chosen = QColorDialog::getColor(ColorRefToQColor(initial), window());
    if (!chosen.isValid())
        return std::nullopt;
    // COLORREF keeps red in the low byte, the reverse of Qt's RGB order: red 255, green 128, blue
    // 0 gives 0x0080FF.
    return static_cast<COLORREF>(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16));
}

std::optional<LOGFONTW> CTreeOptionsBrowseButton::PickFont(const LOGFONTW& initial)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, FontFromLogFont(initial), window());
    if (!ok)
        return std::nullopt;
    return LogFontFromFont(chosen);
}

// ---- fonts -----------------------------------------------------------------------------------

QFont FontFromLogFont(const LOGFONTW& record)
{
    QFont font(record.FaceName());
    // The sign is dropped, so -16 and 16 both give 16 pixels. Height 0 keeps Qt's default size,
    // and a weight of 0 below likewise keeps the default weight.
    if (record.lfHeight != 0)
        font.setPixelSize(std::max(1, std::abs(record.lfHeight)));
    if (record.lfWeight > 0)
        font.setWeight(static_cast<QFont::Weight>(std::clamp(record.lfWeight, 1, 1000)));
    font.setItalic(record.lfItalic != 0);
    font.setUnderline(record.lfUnderline != 0);
    font.setStrikeOut(record.lfStrikeOut != 0);
    return font;
}

LOGFONTW LogFontFromFont(const QFont& font)
{
    LOGFONTW record;
    record.SetFaceName(font.family());
    // A font sized in points reports a pixel size of -1, so its size is converted at 96 pixels per
    // inch and rounded: 12 points give 16 pixels, 10 points give 13.
    const int pixels =
        font.pixelSize() > 0 ? font.pixelSize() : static_cast<int>(font.pointSizeF() * 96.0 / 72.0 + 0.5);
    // In a LOGFONTW a negative height means the character height without internal leading, which
    // is closest to Qt's pixel size.
    record.lfHeight = -pixels;
    record.lfWeight = font.weight();
    record.lfItalic = font.italic() ? 1 : 0;
    record.lfUnderline = font.underline() ? 1 : 0;
    record.lfStrikeOut = font.strikeOut() ? 1 : 0;
    return record;
}

} // namespace qx::util
