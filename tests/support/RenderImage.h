// Page pictures for tests that compare our renderer with another program's output: page 0 of a
// model drawn on white, fills shown, no pen table.
#pragma once

#include <QImage>
#include <QSize>

class CZuvezed;

namespace qx::test {

// The page at `scale` device pixels per unit, with `margin` white pixels on every side.
QImage RenderPageImage(CZuvezed& model, double scale, int margin);
// The page at `scale` onto a picture of the given size, from its top-left corner.
QImage RenderPageImage(CZuvezed& model, double scale, QSize size);
// The middle of the page at `scale` onto a picture of the given size, as a zoomed-in window shows it.
QImage RenderPageMiddle(CZuvezed& model, double scale, QSize size);

} // namespace qx::test
