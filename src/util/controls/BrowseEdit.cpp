/*
 * Runs a line edit whose embedded button opens a file or folder dialog, toggles a calculator popup
 * or clears the text. The Enable methods set the mode and create the button once; a click then
 * goes to OnBrowse, which picks the action from the search flag, the text and the mode. Results
 * come back through TakeBrowsedPath, which reports them like a user's edit. The focus handlers
 * note whether a press on the button moved the focus into the edit, so that KeepFocus can return
 * it.
 */
#include "util/controls/BrowseEdit.h"

#include "util/controls/CalculatorPopup.h"
#include "util/controls/DataExchange.h"
#include "util/controls/QXCFileDialog.h"

#include <QApplication>
#include <QFileInfo>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace {

// The search button's two faces: a magnifier while the edit is empty, a cross while it has text.
QIcon SearchIcon(bool clear)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(64, 64, 64), 1.5));
    if (clear) {
        painter.drawLine(QPointF(2.5, 2.5), QPointF(9.5, 9.5));
        painter.drawLine(QPointF(9.5, 2.5), QPointF(2.5, 9.5));
    } else {
        painter.drawEllipse(QRectF(1.5, 1.5, 6.5, 6.5));
        painter.drawLine(QPointF(7.2, 7.2), QPointF(10.5, 10.5));
    }
    painter.end();
    return QIcon(pixmap);
}

} // namespace

CBCGPMyEdit::CBCGPMyEdit(QWidget* parent) : QLineEdit(parent)
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Coming back from the calculator, the focus comes from no widget of this window.
        if (now == this && old && old->window() == window())
            m_pFocusBefore = old;
    });
}

void CBCGPMyEdit::focusInEvent(QFocusEvent* event)
{
    // A press on the child button hands the focus to the edit before the button sees it.
    m_bFocusFromButton = event->reason() == Qt::MouseFocusReason;
    QLineEdit::focusInEvent(event);
}

void CBCGPMyEdit::mousePressEvent(QMouseEvent* event)
{
    // A press on the text also brings mouse focus, so focusInEvent may just have set the flag; a
    // press that arrives here hit the edit itself and takes it back.
    m_bFocusFromButton = false;
    QLineEdit::mousePressEvent(event);
}

void CBCGPMyEdit::KeepFocus()
{
    // The window's focus widget is asked rather than hasFocus(), since it stays known while
    // another window is active. The flag is spent in either case, so an old press can't move the
    // focus later.
    if (m_bFocusFromButton && m_pFocusBefore && window()->focusWidget() == this)
        m_pFocusBefore->setFocus(Qt::OtherFocusReason);
    m_bFocusFromButton = false;
}

void CBCGPMyEdit::EnableFileBrowseButton(const QString& defaultExtension, const QString& filter)
{
    m_szDefaultExtension = defaultExtension;
    m_szFilter = filter;
    m_mode = kBrowseFile;
    CreateBrowseButton();
}

void CBCGPMyEdit::EnableFolderBrowseButton()
{
    m_mode = kBrowseFolder;
    CreateBrowseButton();
}

void CBCGPMyEdit::EnableCalculatorButton()
{
    m_mode = kBrowseCalculator;
    CreateBrowseButton();
}

void CBCGPMyEdit::EnableSearchMode(bool enable, const QString& prompt)
{
    m_bSearchMode = enable;
    setPlaceholderText(enable ? prompt : QString());
    // A mode set earlier is kept, so a file edit in search mode clears while it has text and
    // browses while it is empty. kBrowseDefault has no case of its own in OnBrowse, where a click
    // then only focuses the edit.
    if (enable && m_mode == kBrowseNone)
        m_mode = kBrowseDefault;
    CreateBrowseButton();
    UpdateSearchButton();
}

void CBCGPMyEdit::CreateBrowseButton()
{
    // Each Enable method calls this, so a second call must not add another layout or connect the
    // signals twice.
    if (m_pButton)
        return;
    m_pButton = new QToolButton(this);
    m_pButton->setObjectName(QStringLiteral("browse"));
    m_pButton->setText(QStringLiteral("..."));
    m_pButton->setCursor(Qt::ArrowCursor);
    m_pButton->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    layout->addWidget(m_pButton);
    // Keeps 24 pixels free at the right so that the text doesn't run under the button.
    setTextMargins(0, 0, 24, 0);
    connect(m_pButton, &QToolButton::clicked, this, &CBCGPMyEdit::OnBrowse);
    connect(this, &QLineEdit::textChanged, this, &CBCGPMyEdit::UpdateSearchButton);
}

void CBCGPMyEdit::UpdateSearchButton()
{
    if (!m_pButton || !m_bSearchMode)
        return;
    m_pButton->setIcon(SearchIcon(!text().isEmpty()));
    m_pButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void CBCGPMyEdit::TakeBrowsedPath(const QString& path)
{
    if (path == text())
        return;
    // setText resets the modified flag and doesn't emit editingFinished, so both follow by hand,
    // the flag after the text.
    setText(path);
    setModified(true);
    Q_EMIT editingFinished();
}

void CBCGPMyEdit::OnBrowse()
{
    if (m_bSearchMode && !text().isEmpty()) {
        // Clearing leaves the focus where the user had it.
        clear();
        update();
        KeepFocus();
        return;
    }
    switch (m_mode) {
    case kBrowseCalculator: {
        // A click while the calculator is open closes it. One that is closed but not yet deleted
        // counts as null here, so the click opens a new one.
        if (GetCalculator()) {
            m_pCalculator->close();
            m_pCalculator = nullptr;
            // While the calculator was open the press could not tell where the focus had been.
            if (m_pFocusAtOpen)
                m_pFocusAtOpen->setFocus(Qt::OtherFocusReason);
            m_bFocusFromButton = false;
            return;
        }
        // The user may type a decimal comma; an empty edit starts at 0.
        QString number = text();
        number.replace(u',', u'.');
        const double value = qx::util::ReadRealNumber(number);
        m_pCalculator = new CCalculatorPopup(
            value, [this](double result) { TakeBrowsedPath(CCalculatorPopup::Format(result)); }, m_pButton,
            this);
        m_pCalculator->adjustSize();
        m_pCalculator->move(mapToGlobal(QPoint(0, height())));
        m_pCalculator->show();
        if (!m_pCalculator->isVisible()) {
            m_pCalculator->close();
            m_pCalculator = nullptr;
        }
        // The focus goes back first, so that m_pFocusAtOpen notes the widget the user came from
        // and not the edit.
        KeepFocus();
        m_pFocusAtOpen = window()->focusWidget();
        return;
    }
    case kBrowseFolder: {
        QXCFileDialog dialog(true, QString(), QString(), QXCFileDialog::kHideReadOnly, QString(),
                             parentWidget());
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        if (!text().isEmpty())
            dialog.setDirectory(text());
        if (dialog.DoModal() == QDialog::Accepted && !dialog.GetPathName().isEmpty())
            TakeBrowsedPath(dialog.GetPathName());
        break;
    }
    case kBrowseFile: {
        // The text names the start: an existing folder, or a folder and a file name in it.
        const QString current = text();
        QString folder;
        QString name;
        // "/home/a/b.txt" gives folder "/home/a" and name "b.txt", unless the whole text is a
        // folder. "b.txt" has no slash and "/b.txt" has it at 0, so both go whole into name.
        const qsizetype slash = current.lastIndexOf(QLatin1Char('/'));
        if (!current.isEmpty() && QFileInfo(current).isDir()) {
            folder = current;
        } else if (slash > 0) {
            folder = current.left(slash);
            name = current.mid(slash + 1);
        } else {
            name = current;
        }
        QXCFileDialog dialog(m_bOpen != 0, m_szDefaultExtension, name, QXCFileDialog::kHideReadOnly,
                             m_szFilter, parentWidget());
        if (!m_szTitle.isEmpty())
            dialog.setWindowTitle(m_szTitle);
        if (!folder.isEmpty())
            dialog.setDirectory(folder);
        if (dialog.DoModal() == QDialog::Accepted)
            TakeBrowsedPath(dialog.GetPathName());
        break;
    }
    default:
        break;
    }
    // Reached after a dialog, accepted or cancelled, and in modes without a case: the edit takes
    // the focus, so the remembered press no longer matters.
    m_bFocusFromButton = false;
    setFocus();
}
