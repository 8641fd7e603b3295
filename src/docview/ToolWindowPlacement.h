// Where a floating tool window (the reference window, the detail magnifier) sits between runs: a
// profile section of plain integers "Status", "Top", "Left", "Bottom", "Right", the rectangle in
// coordinates of the desktop's work area.
#pragma once

#include <QRect>
#include <QString>

class QWidget;

namespace qx::docview {

// The stored rectangle in screen coordinates, pulled back so that at least an icon's size of it
// stays on the screen; the fallback when any of the values is missing (-1).
QRect LoadToolWindowPlacement(const QString& section, const QRect& fallback);
// Whether the section holds a complete placement.
bool HasToolWindowPlacement(const QString& section);
// Where a tool window of that size goes when it has no placement yet: beside the main window's
// right edge, level with its top, and wholly on the main window's screen (over the main
// window's right part when the screen has no room beside it), below or left of another tool
// window of the main window that stands there already.
QRect PlaceBesideMainWindow(const QWidget& mainWindow, const QSize& size);
// Writes the window's show state and normal rectangle to the section.
void SaveToolWindowPlacement(const QWidget& window, const QString& section);

} // namespace qx::docview
