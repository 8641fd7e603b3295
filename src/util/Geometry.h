// Plane geometry shared by markup hit testing, measuring and the renderer. Every routine is
// unit-agnostic (plotter units, pixels or millimetres, as the caller works in), keeps no state and
// allocates nothing: they run on every mouse move while markup is hit-tested.
#pragma once

#include "platform/Types.h"

#include <span>

namespace qx::util {

// Euclidean distance between two points.
double PointDistance(double x1, double y1, double x2, double y2);

// Distance from P to the segment AB: to A when the projection falls before A or the segment has
// no length, to B when it falls beyond B, else the perpendicular distance.
double DistancePointToSegment(double px, double py, double ax, double ay, double bx, double by);

// Distance from P to the circle's outline, measured to the outline point in P's direction.
double DistancePointToCircle(double px, double py, double cx, double cy, double radius);

// Distance from P to an arc; angles in radians. The range is [start, start + sweep] after a
// negative start was lifted by 2π once; it is not wrapped past 2π, so for an arc crossing angle 0
// a point just past 0 is measured to the start point (hit testing relies on exactly this).
double DistancePointToArc(double px, double py, double cx, double cy, double radius, double start,
                          double sweep);

// Where the infinite line through (x3,y3)-(x4,y4) crosses the segment (x1,y1)-(x2,y2). TRUE and the
// point when it does; the outputs stay untouched otherwise. For a parallel line the undivided
// numerator stands in for the parameter, so a segment lying on the line gives its start point.
BOOL IntersectSegmentWithLine(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                              double y4, double& outX, double& outY);

// Moves (x, y) so that the line from the anchor is horizontal, vertical or diagonal.
void SnapTo45Degrees(int anchorX, int anchorY, int& x, int& y);

// Shoelace area of the closed polygon, always positive; an empty polygon has area 0.
double PolygonAreaInt(std::span<const POINT> points);
// Perimeter of the closed polygon, closing edge included.
double PolygonPerimeterInt(std::span<const POINT> points);
// Length of the open polyline, no closing edge.
double PolylineLengthInt(std::span<const POINT> points);
// 1 when (x, y) lies inside the closed polygon by the even-odd rule with half-open edges, else 0.
int PointInPolygonInt(std::span<const POINT> points, int x, int y);

// The same direction in [0, 360) degrees.
double NormalizeAngle(double angle);

// Replaces width and height by the axis-parallel box around the width x height rectangle turned
// by the angle (degrees) about its centre. Always TRUE.
BOOL GetRotatedExtent(double angle, double& width, double& height);
// The same through doubles, truncated toward zero (clamped to the int range).
BOOL GetRotatedExtentInt(double angle, int& width, int& height);

// Toward zero into an int: results of size computations go back into ints, and a huge or
// non-finite value must not overflow (NaN gives 0, the rest clamps to the int range).
int TruncToInt(double v);

// value x (dpi / 72 truncated): printers scale font heights given in points by whole factors.
int ScalePointsToDpi(int value, int dpi);

} // namespace qx::util
