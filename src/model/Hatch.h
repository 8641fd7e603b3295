// Hatch fills drawn line by line: each hatch line is cut against the area's edges and the pieces
// inside are drawn as short segments in the current pen, so hatches look the same on every
// device and follow the area's holes. Also the flattening of elliptic arcs into points.
//
// Points are device units of the target. A ring is not closed implicitly: callers repeat the
// first point at the end. Each function takes up to two directions (angle in radians, spacing in
// device units); direction 1 is used when its spacing is not 0, direction 2 when its spacing is
// larger than 1e-6 in magnitude.
#pragma once

#include "platform/Types.h"

#include <QPen>

class QPainter;

namespace qx {
class CDeviceContext;
}

namespace qx::model {

// One polygon of integer points (filled rectangles pass their 5-point ring).
HRESULT HatchFillPolygonInt(CDeviceContext& dc, const POINT* points, int count, double angle1,
                            double spacing1, double angle2, double spacing2);
// One polygon of (x, y) pairs.
HRESULT HatchFillPolygon(CDeviceContext& dc, const double* points, int count, double angle1, double spacing1,
                         double angle2, double spacing2);
// The same geometry drawn with a given pen on an anti-aliasing painter.
HRESULT HatchFillPolygonGdiPlus(QPainter& painter, const QPen& pen, const double* points, int count,
                                double angle1, double spacing1, double angle2, double spacing2);
// Several polygons at once: holes and islands cut the lines alike.
HRESULT HatchFillPolyPolygon(CDeviceContext& dc, const double* points, const int* counts, int polygonCount,
                             double angle1, double spacing1, double angle2, double spacing2);

// Where the unbounded hatch line (x3,y3)-(x4,y4) crosses the edge (x1,y1)-(x2,y2). Only the
// parameter along the edge is tested; an edge lying on the line gives its first end point.
bool IntersectSegments(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                       double& x, double& y);
// In-place exchange sorts by one coordinate that never swap equal keys.
void SortPointsByY(double* points, int count);
void SortIntPointsByX(POINT* points, int count);
void SortIntPointsByY(POINT* points, int count);
// Odd multiples of pi/2.
bool IsVerticalAngle(double angle);
// The angle of the second family of a cross hatch for the single-polygon placement: its lines
// cross those that `angle` gives at right angles. That placement takes no account of an angle's
// sign and leans the lines of pi/2 and more to the left, so the negated angle, or the angle half
// a turn on, gives the same lines again.
double CrossingHatchAngle(double angle);

// Points ArcToPolyline appends for a sweep (degrees).
int ArcPointCount(double sweep);
// Appends the arc's points (degrees, 6-degree steps, truncated to whole units) at index `count`
// of the (x, y) pair array and advances count; the array must have room for ArcPointCount more.
HRESULT ArcToPolyline(double cx, double cy, double rx, double ry, double start, double sweep, double* points,
                      int& count);

} // namespace qx::model
