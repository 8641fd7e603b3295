/*
 * Runs a four-operation calculator in a popup window that deletes itself on closing. Button clicks
 * and typed keys both end in Press, which edits the entry text, folds it into the accumulator
 * through the pending operator, or finishes. The entry text is the operand itself: Show writes it
 * and Current parses it back. Operators work strictly left to right, and the result reaches the
 * callback only when it is finite.
 */
#include "util/controls/CalculatorPopup.h"

#include "platform/Format.h"
#include "util/controls/DataExchange.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <cmath>

namespace {

struct KEY {
    const char16_t* caption;
    char16_t key;
    int row;
    int column;
};

// Grid row 0 belongs to the display, so keys start at row 1. The caption may be a typographic
// sign, while key is the plain character that Press understands and that names the button.
constexpr KEY kKeys[] = {
    {u"7", u'7', 1, 0}, {u"8", u'8', 1, 1}, {u"9", u'9', 1, 2}, {u"\u00F7", u'/', 1, 3},
    {u"4", u'4', 2, 0}, {u"5", u'5', 2, 1}, {u"6", u'6', 2, 2}, {u"\u00D7", u'*', 2, 3},
    {u"1", u'1', 3, 0}, {u"2", u'2', 3, 1}, {u"3", u'3', 3, 2}, {u"\u2212", u'-', 3, 3},
    {u"0", u'0', 4, 0}, {u".", u'.', 4, 1}, {u"=", u'=', 4, 2}, {u"+", u'+', 4, 3},
    {u"C", u'C', 5, 0},
};

} // namespace

CCalculatorPopup::CCalculatorPopup(double value, std::function<void(double)> done, QWidget* closer,
                                   QWidget* parent)
    : QFrame(parent, Qt::Popup), m_done(std::move(done)), m_pCloser(closer)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(2);
    m_pDisplay = new QLabel(this);
    m_pDisplay->setObjectName(QStringLiteral("display"));
    m_pDisplay->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pDisplay->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pDisplay->setAutoFillBackground(true);
    m_pDisplay->setBackgroundRole(QPalette::Base);
    m_pDisplay->setMinimumWidth(120);
    grid->addWidget(m_pDisplay, 0, 0, 1, 4);
    for (const KEY& k : kKeys) {
        auto* button = new QPushButton(QString::fromUtf16(k.caption), this);
        button->setObjectName(QString(QChar(k.key)));
        // Without focus the buttons leave typed keys to the popup's own keyPressEvent.
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(30, 26);
        const QString key(QChar(k.key));
        connect(button, &QPushButton::clicked, this, [this, key] { Press(key); });
        grid->addWidget(button, k.row, k.column);
    }
    Show(value);
}

QString CCalculatorPopup::Format(double value)
{
    if (value == 0.0)
        value = 0.0; // no "-0"
    // Fifteen digits hide binary rounding: 0.1 + 0.2 reads 0.3.
    return qx::CFormatQ("%.15g", value);
}

QString CCalculatorPopup::DisplayText() const
{
    return m_pDisplay->text();
}

void CCalculatorPopup::Show(double value)
{
    m_strEntry = Format(value);
    m_pDisplay->setText(m_strEntry);
    // The shown number now counts as complete, so the next digit or point replaces it.
    m_bStartNew = true;
}

double CCalculatorPopup::Current() const
{
    return qx::util::ReadRealNumber(m_strEntry);
}

void CCalculatorPopup::Press(const QString& key)
{
    if (key.size() != 1)
        return;
    const QChar c = key.front();
    if (c.isDigit() || c == u'.') {
        // A lone 0 gives way to a digit ("0" then 5 is "5") but keeps a point ("0."), and a second
        // point changes nothing.
        if (m_bStartNew)
            m_strEntry = c == u'.' ? QStringLiteral("0.") : QString(c);
        else if (c != u'.' || !m_strEntry.contains(u'.'))
            m_strEntry = m_strEntry == QStringLiteral("0") && c != u'.' ? QString(c) : m_strEntry + c;
        m_bStartNew = false;
        m_pDisplay->setText(m_strEntry);
        return;
    }
    const auto apply = [this](double right) {
        switch (m_pending.unicode()) {
        case u'+':
            return m_dAccumulator + right;
        case u'-':
            return m_dAccumulator - right;
        case u'*':
            return m_dAccumulator * right;
        case u'/':
            // Division by zero has no result; it is never written into the edit.
            return right == 0.0 ? std::nan("") : m_dAccumulator / right;
        default:
            return right;
        }
    };
    if (c == u'C') {
        m_dAccumulator = 0.0;
        m_pending = QChar();
        Show(0.0);
        return;
    }
    if (c == u'+' || c == u'-' || c == u'*' || c == u'/') {
        // An operator right after another only replaces the pending one. Otherwise 2 + 3 * 4 =
        // runs like this: + stores 2, * makes 5 and shows it, = gives 20.
        m_dAccumulator = m_bStartNew && !m_pending.isNull() ? m_dAccumulator : apply(Current());
        m_pending = c;
        Show(m_dAccumulator);
        return;
    }
    if (c == u'=') {
        const double result = apply(Current());
        // close() marks this popup for deletion, so the callback is copied out first and runs with
        // the popup already closed.
        auto done = m_done;
        close();
        if (std::isfinite(result) && done)
            done(result);
    }
}

void CCalculatorPopup::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Press(QStringLiteral("="));
        return;
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Delete:
        Press(QStringLiteral("C"));
        return;
    default:
        break;
    }
    QString text = event->text();
    if (text == QStringLiteral(","))
        text = QStringLiteral(".");
    // The length test keeps keys without text away from front(). A lower-case c is raised to the C
    // that Press tests for.
    if (text.size() == 1 && QStringLiteral("0123456789.+-*/=cC").contains(text.front())) {
        Press(text.toUpper());
        return;
    }
    QFrame::keyPressEvent(event);
}

void CCalculatorPopup::mousePressEvent(QMouseEvent* event)
{
    // A press on the button that opened the calculator closes it and stops there: handed on to
    // the button, it would open the calculator again.
    if (m_pCloser && !rect().contains(event->position().toPoint()) &&
        m_pCloser->rect().contains(m_pCloser->mapFromGlobal(event->globalPosition().toPoint())))
        setAttribute(Qt::WA_NoMouseReplay);
    // The base class closes a popup on a press outside its rectangle, so the attribute must be set
    // before this call.
    QFrame::mousePressEvent(event);
}
