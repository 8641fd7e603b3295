#include "docview/ToolWindowPlacement.h"

#include "platform/ProfileStore.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace qx::docview {

namespace {

// A window dragged almost off the screen keeps at least an icon's size in view.
constexpr int kIconSize = 32;
// Show states as the profile keeps them.
constexpr int kShowNormal = 1;
constexpr int kShowMinimized = 2;
constexpr int kShowMaximized = 3;

QRect WorkArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

const char* const kPlacementNames[] = {"Status", "Top", "Left", "Bottom", "Right"};

bool ReadPlacement(const QString& section, int (&values)[5])
{
    const qx::ProfileStore& profile = qx::Profile();
    for (int i = 0; i < 5; ++i) {
        values[i] = profile.GetProfileInt(section, QString::fromLatin1(kPlacementNames[i]), -1);
        if (values[i] == -1)
            return false;
    }
    return true;
}

} // namespace

bool HasToolWindowPlacement(const QString& section)
{
    int values[5] = {};
    return ReadPlacement(section, values);
}

QRect PlaceBesideMainWindow(const QWidget& mainWindow, const QSize& size)
{
    const QRect main = mainWindow.frameGeometry();
    const QScreen* screen = mainWindow.screen() ? mainWindow.screen() : QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : main;
    const int w = std::min(size.width(), work.width());
    const int h = std::min(size.height(), work.height());
    const int x = std::clamp(main.right() + 1, work.left(), work.right() + 1 - w);
    const int y = std::clamp(main.top(), work.top(), work.bottom() + 1 - h);
    QRect placed(x, y, w, h);
    // A tool window of the main window already standing there stays in view: this one goes
    // below it while the screen has room, else to its left.
    for (const QObject* child : mainWindow.children()) {
        const auto* other = qobject_cast<const QWidget*>(child);
        if (!other || other->windowType() != Qt::Tool || !other->isVisible() ||
            !other->frameGeometry().intersects(placed))
            continue;
        // The rectangle placed is the inside of the window: its frame, as thick as the
        // other's, goes around it.
        const QRect taken = other->frameGeometry();
        const QRect inside = other->geometry();
        const int top = inside.top() - taken.top(), side = taken.right() - inside.right();
        if (taken.bottom() + top + h <= work.bottom())
            placed.moveTop(taken.bottom() + 1 + top);
        else
            placed.moveRight(std::max(work.left() + w - 1, taken.left() - 1 - side));
    }
    return placed;
}

QRect LoadToolWindowPlacement(const QString& section, const QRect& fallback)
{
    int values[5] = {};
    if (!ReadPlacement(section, values))
        return fallback;
    const int top = values[1], left = values[2], bottom = values[3], right = values[4];
    const QRect work = WorkArea();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect screenRect = screen ? screen->geometry() : QRect();
    const int x = std::min(left + work.left(), screenRect.width() - kIconSize);
    const int y = std::min(top + work.top(), screenRect.height() - kIconSize);
    return QRect(x, y, std::max(1, right - left), std::max(1, bottom - top));
}

void SaveToolWindowPlacement(const QWidget& window, const QString& section)
{
    // The normal rectangle, relative to the work area as it is read back.
    const QRect r =
        (window.isMaximized() || window.isMinimized() ? window.normalGeometry() : window.geometry())
            .translated(-WorkArea().topLeft());
    const int status =
        window.isMinimized() ? kShowMinimized : (window.isMaximized() ? kShowMaximized : kShowNormal);
    qx::ProfileStore& profile = qx::Profile();
    profile.WriteProfileInt(section, QStringLiteral("Status"), status);
    profile.WriteProfileInt(section, QStringLiteral("Top"), r.top());
    profile.WriteProfileInt(section, QStringLiteral("Left"), r.left());
    profile.WriteProfileInt(section, QStringLiteral("Bottom"), r.top() + r.height());
    profile.WriteProfileInt(section, QStringLiteral("Right"), r.left() + r.width());
}

} // namespace qx::docview
