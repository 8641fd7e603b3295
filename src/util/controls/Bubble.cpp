#include "util/controls/Bubble.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

#include <optional>

namespace {

// The frame the window's thin border and its margins take on each axis.
constexpr int kBorderSpace = 6;
constexpr int kTimerId = 1000;

struct SharedFont {
    std::optional<QFont> font;
    // 0 until the first bubble needs it: measuring a font loads the system's font set, which a
    // window that never shows a bubble (a conversion's above all) can do without.
    int lineHeight = 0;
};
SharedFont& Shared()
{
    static SharedFont shared;
    return shared;
}

int SharedLineHeight()
{
    SharedFont& shared = Shared();
    if (shared.lineHeight == 0 && shared.font) {
        const QFontMetrics metrics(*shared.font);
        shared.lineHeight = metrics.height() + std::max(0, metrics.leading()) + kBorderSpace;
    }
    return shared.lineHeight;
}

// The text's lines: split at line feeds, a carriage return before one dropped.
QStringList Lines(const QString& text)
{
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    return lines;
}

} // namespace

class CBubble::Window : public QWidget {
public:
    explicit Window(CBubble* owner)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus),
          m_owner(owner)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setObjectName(QStringLiteral("bubble"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, QColor(255, 255, 225));
        gradient.setColorAt(1, QColor(255, 255, 250));
        p.fillRect(rect(), gradient);
        p.setPen(Qt::black);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        const QFont* font = GetSharedFont();
        if (!font)
            return;
        p.setFont(*font);
        const QFontMetrics metrics(*font);
        const QStringList lines = Lines(m_owner->m_strText);
        const int lineHeight = metrics.height();
        int y = (height() - int(lines.size()) * lineHeight) / 2;
        for (const QString& line : lines) {
            p.drawText(2, y + metrics.ascent(), line);
            y += lineHeight;
        }
    }

private:
    CBubble* m_owner;
};

CBubble::CBubble() = default;

CBubble::~CBubble() = default;

BOOL CBubble::Create()
{
    if (m_pWindow)
        return m_bCreated;
    m_pWindow = std::make_unique<Window>(this);
    m_bCreated = TRUE;
    m_pTimer = new QTimer(m_pWindow.get());
    m_pTimer->setSingleShot(true);
    m_pTimer->setObjectName(QString::number(kTimerId));
    QObject::connect(m_pTimer, &QTimer::timeout, m_pWindow.get(), [this] { Hide(); });
    SharedFont& shared = Shared();
    if (!shared.font) {
        const int dpi = m_pWindow->logicalDpiY();
        QFont font(QStringLiteral("Courier New"));
        // Where the face is missing its metric twin stands in.
        font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")});
        font.setBold(true);
        font.setStyleHint(QFont::TypeWriter);
        font.setPixelSize(std::max(1, (m_nFontSize * dpi + 36) / 72));
        shared.font = font;
    }
    m_pWindow->setFont(*shared.font);
    return m_bCreated;
}

int CBubble::GetLineHeight()
{
    return SharedLineHeight();
}

void CBubble::Hide()
{
    if (m_pWindow)
        m_pWindow->hide();
}

bool CBubble::IsVisible() const
{
    return m_pWindow && m_pWindow->isVisible();
}

QWidget* CBubble::GetWindow() const
{
    return m_pWindow.get();
}

const QFont* CBubble::GetSharedFont()
{
    return Shared().font ? &*Shared().font : nullptr;
}

void CBubble::SetText(const QString& text)
{
    // The text is the window's own text, as a tool-tip window's is.
    m_strText = text;
    m_pWindow->setWindowTitle(text);
    const QStringList lines = Lines(text);
    m_nLineCount = int(lines.size());
    const QFontMetrics metrics(*Shared().font);
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const int blankWidth = metrics.horizontalAdvance(QLatin1Char(' '));
    m_pWindow->resize(widest + blankWidth + kBorderSpace, m_nLineCount * metrics.height() + kBorderSpace);
}

void CBubble::Show(QPoint position, const QString& text, int timeout)
{
    if (!m_pWindow)
        Create();
    if (IsVisible() && position == m_ptLast) {
        SetText(text);
        m_pWindow->repaint();
        return;
    }
    m_pWindow->hide();
    SetText(text);
    // Kept on the screen only where there is one screen; with several the point is the caller's.
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() == 1) {
        const QRect desktop = screens.front()->geometry();
        const int right = desktop.x() + desktop.width();
        const int bottom = desktop.y() + desktop.height();
        const int w = m_pWindow->width(), h = m_pWindow->height();
        if (position.y() < 0)
            position.setY(0);
        if (position.y() + h > bottom)
            position.setY(bottom - h - 1);
        if (position.x() < 0)
            position.setX(-position.x() - w / 2);
        if (position.x() > right)
            position.setX(right - w - 1);
    }
    if (timeout > 0)
        m_pTimer->start(timeout);
    m_ptLast = position;
    m_pWindow->move(position);
    // A tool-tip window stands above the others already.
    m_pWindow->show();
}
