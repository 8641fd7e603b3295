// Following a path of connected lines and polylines of the drawing from one line, for the path
// highlighting of the view.
#pragma once

#include "platform/Types.h"

#include <vector>

class CQuorvexDoc;

namespace qx::docview {

// The record kinds of the path, as the display list reports them (opcode in the top byte).
inline constexpr int kPathKindLine = 0x01 << 24;
inline constexpr int kPathKindPolyline = 0x05 << 24;
inline constexpr int kPathKindPolygon = 0x06 << 24;

// The points of the path through the line record (from q0 to q1), in chain order: the lines and
// polylines that touch its ends within the tolerance (drawing units), followed on until an end
// leads nowhere, back to a record already followed, or to a line whose ends lie equally far.
std::vector<POINT> TracePath(const CQuorvexDoc& doc, int record, POINT q0, POINT q1, int tolerance);

} // namespace qx::docview
