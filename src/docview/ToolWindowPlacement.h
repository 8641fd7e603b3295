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
// Writes the window's show state and normal rectangle to the section.
void SaveToolWindowPlacement(const QWidget& window, const QString& section);

} // namespace qx::docview
