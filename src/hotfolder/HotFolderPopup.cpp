/*
 * Draws the program's icon and the tray tip, and shows the small frameless windows that report a
 * print's start or failure. Both show functions put a heading before the file name and hand over
 * to ShowPopup, which builds the widget, lifts it clear of other open popups, fades it in and sets
 * the closing timer. The timer or a click closes a popup, and closing deletes it, so a returned
 * pointer must not be used after that.
 */
#include "hotfolder/HotFolderPopup.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>

namespace qx::hotfolder {

namespace {

// The popup fades in this fast (milliseconds).
constexpr int kFadeMs = 200;
constexpr int kTipChars = 127;
constexpr int kMaxTextWidth = 420;

} // namespace

QIcon ProgramIcon()
{
    QIcon icon;
    // Each size is drawn on its own instead of scaled: at 16 the corner radius is 3.2 and the font
    // 12 pixels, at 32 they are 6.4 and 24.
    for (int size : {16, 32}) {
        QPixmap image(size, size);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(38, 84, 148));
        painter.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 5.0, size / 5.0);
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(size * 3 / 4);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("Q"));
        icon.addPixmap(image);
    }
    return icon;
}

QString TrayTip(const QString& folder)
{
    // The heading and the line break take 30 of the 127 characters, so a long folder keeps its
    // first 97 and loses its end.
    return (QStringLiteral("Quorvex is monitoring folder:") + u'\n' + folder).left(kTipChars);
}

CHotFolderPopup::CHotFolderPopup(QWidget* anchor, const QString& popupText)
    : QWidget(anchor,
              Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint),
      m_strText(popupText)
{
    setObjectName(QStringLiteral("HotFolderPopup"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QHBoxLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIcon().pixmap(32, 32));
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto* text = new QLabel(m_strText, this);
    text->setObjectName(QStringLiteral("PopupText"));
    // A reason with a long path wraps instead of widening the popup past the window.
    text->setWordWrap(true);
    text->setMaximumWidth(kMaxTextWidth);
    layout->addWidget(text, 1);
    setMinimumWidth(220);
    adjustSize();

    // Over the main window's lower right corner, else the screen's.
    QRect area = anchor ? QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size()) : QRect();
    if (area.isEmpty() || (anchor && !anchor->isVisible()))
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
    // Needs the size set by adjustSize(). right() is the last column inside the area: 800 wide
    // from x 100 gives 899, and a 220 wide popup lands at x 671.
    move(area.right() - width() - 8, area.bottom() - height() - 8);
}

void CHotFolderPopup::mousePressEvent(QMouseEvent*)
{
    close();
}

namespace {

CHotFolderPopup* ShowPopup(QWidget* anchor, const QString& text, int ms)
{
    auto* popup = new CHotFolderPopup(anchor, text);
    // Popups still open are not covered: a failure that stays a while would hide under the next
    // file's popup. The new one goes above them.
    for (bool moved = true; moved;) {
        // Every move goes upwards, so the loop ends; the pass is repeated because the new spot may
        // meet another popup. Against one at y 700, a popup 50 high goes to 646, leaving 4 free
        // rows. Where the result would be above y 0 it is not moved and overlaps.
        moved = false;
        for (QWidget* other : QApplication::topLevelWidgets())
            if (other != popup && other->isVisible() && qobject_cast<CHotFolderPopup*>(other) &&
                other->geometry().intersects(popup->geometry()) && other->y() - popup->height() - 4 >= 0) {
                popup->move(popup->x(), other->y() - popup->height() - 4);
                moved = true;
            }
    }
    // Platforms without a compositor (or without a screen) show it at once.
    const QString platform = QGuiApplication::platformName();
    const bool fades = platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
    if (fades)
        popup->setWindowOpacity(0.0);
    popup->show();
    if (fades) {
        auto* fade = new QPropertyAnimation(popup, "windowOpacity", popup);
        fade->setDuration(kFadeMs);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // With the popup as its context, the timer is dropped if a click has already deleted the
    // popup.
    QTimer::singleShot(ms, Qt::PreciseTimer, popup, &QWidget::close);
    return popup;
}

} // namespace

CHotFolderPopup* ShowPrintingPopup(QWidget* anchor, const QString& fileName)
{
    return ShowPopup(anchor, QStringLiteral("Printing File:\n") + fileName, kPopupMs);
}

CHotFolderPopup* ShowFailedPopup(QWidget* anchor, const QString& fileName, const QString& reason)
{
    return ShowPopup(anchor, QStringLiteral("Printing Failed:\n") + fileName + u'\n' + reason,
                     kFailedPopupMs);
}

} // namespace qx::hotfolder
