// The aliased fill of closed outlines, row by row, as spans of whole pixels: a pixel is inside
// when its centre is (by the even-odd or the non-zero winding rule). It gives the pixels the
// painter's own aliased polygon fill gives, but sorts the edges once by their top row and the
// crossings of each row in n log n, so an outline of tens of thousands of edges that cross the
// same rows costs what its crossings cost, not their square.
#pragma once

#include "platform/Types.h"

#include <QRect>

#include <functional>

namespace qx {

// Whether the outlines can be filled here: their points lie within the range the fill's fixed
// point arithmetic (and the painter's) holds exactly.
bool SpanFillTakes(const POINT* points, int count);

// Calls span(y, x0, x1) for the pixels x0 .. x1 - 1 of row y inside the outlines, row by row
// from the top, within clip. counts holds the points of each outline (each closes on its own).
void FillSpans(const POINT* points, const int* counts, int outlines, bool winding, const QRect& clip,
               const std::function<void(int y, int x0, int x1)>& span);

} // namespace qx
