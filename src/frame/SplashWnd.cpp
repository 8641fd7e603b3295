#include "frame/SplashWnd.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QTimerEvent>

#include <zlib.h>

#include <cstring>

namespace {

struct SplashState {
    QPointer<CSplashWnd> current;
    QString picturePath;
    int displayMs = 0;
    BOOL show = FALSE;
};

SplashState& State()
{
    static SplashState state;
    return state;
}

// A splash picture is a screen-sized image at most; anything larger is refused before decoding.
constexpr int kMaxSide = 8192;
constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;
// The title's cell height (ascent plus descent) in pixels.
constexpr double kTitleCellHeight = 27.0;

quint32 BigEndian32(const QByteArray& bytes, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

bool IsPng(const QByteArray& bytes)
{
    return bytes.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1a\n"));
}

// Every chunk present with its checksum, up to the end chunk. The PNG library reports a damaged
// file on stderr while it decodes, so a damaged splash picture is refused before that.
bool IsWholePng(const QByteArray& bytes)
{
    qsizetype pos = 8;
    for (;;) {
        if (bytes.size() - pos < 12)
            return false;
        const quint32 length = BigEndian32(bytes, pos);
        if (length > 0x7FFFFFFFu || bytes.size() - pos - 12 < static_cast<qsizetype>(length))
            return false;
        const auto* typeAndData = reinterpret_cast<const Bytef*>(bytes.constData() + pos + 4);
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), typeAndData, static_cast<uInt>(length + 4));
        if (crc != BigEndian32(bytes, pos + 8 + length))
            return false;
        if (std::memcmp(bytes.constData() + pos + 4, "IEND", 4) == 0)
            return true;
        pos += 12 + static_cast<qsizetype>(length);
    }
}

} // namespace

QImage CSplashWnd::ReadPicture(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxFileBytes)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    if (IsPng(bytes) && !IsWholePng(bytes))
        return {};
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > kMaxSide || size.height() > kMaxSide)
        return {};
    return reader.read();
}

CSplashWnd::CSplashWnd() = default;

CSplashWnd::~CSplashWnd()
{
    if (State().current == this)
        State().current = nullptr;
}

void CSplashWnd::SetOptions(BOOL show, const QString& picturePath, int displayMs)
{
    State().show = show;
    State().picturePath = picturePath;
    State().displayMs = displayMs;
}

BOOL CSplashWnd::IsEnabled()
{
    return State().show;
}

const QString& CSplashWnd::GetPicturePath()
{
    return State().picturePath;
}

int CSplashWnd::GetDisplayTime()
{
    return State().displayMs;
}

CSplashWnd* CSplashWnd::GetCurrent()
{
    return State().current.data();
}

void CSplashWnd::ShowSplash(QWidget* mainWindow)
{
    if (!State().show || State().current)
        return;
    auto* splash = new CSplashWnd;
    if (!splash->Create(mainWindow)) {
        delete splash;
        return;
    }
    State().current = splash;
    splash->m_nTimer = splash->startTimer(State().displayMs);
    splash->show();
    splash->raise();
    splash->repaint();
    // The splash only decorates the start: typing still goes to the main window.
    if (mainWindow && mainWindow->isVisible())
        mainWindow->activateWindow();
}

BOOL CSplashWnd::Create(QWidget* parent)
{
    m_image = ReadPicture(State().picturePath);
    if (m_image.isNull())
        return FALSE;
    setParent(parent, Qt::SplashScreen | Qt::FramelessWindowHint);
    setObjectName(QStringLiteral("SplashWnd"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
    setFixedSize(m_image.size());
    const QRect owner = parent ? parent->frameGeometry() : QRect();
    if (!owner.isEmpty())
        move(owner.center() - rect().center());
    return TRUE;
}

void CSplashWnd::HideSplashScreen()
{
    if (m_nTimer) {
        killTimer(m_nTimer);
        m_nTimer = 0;
    }
    if (State().current == this)
        State().current = nullptr;
    hide();
    deleteLater();
}

void CSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_image);

    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setStyleStrategy(QFont::PreferAntialias);
    // The title's size is given as the cell height; Qt sizes fonts by their em, so scale.
    font.setPixelSize(static_cast<int>(kTitleCellHeight));
    const double cell = QFontMetricsF(font).height();
    if (cell > 0)
        font.setPixelSize(qMax(1, qRound(kTitleCellHeight * kTitleCellHeight / cell)));
    painter.setFont(font);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, kTitleTop, kTitleWidth, kTitleBottom - kTitleTop),
                     Qt::AlignCenter | Qt::TextSingleLine,
                     QCoreApplication::applicationName() + QStringLiteral(" 7"));
}

void CSplashWnd::mouseMoveEvent(QMouseEvent*)
{
    HideSplashScreen();
}

void CSplashWnd::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_nTimer)
        HideSplashScreen();
}
