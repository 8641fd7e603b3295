// The drawn geometry of an SVG file, for tests that let an outside program judge our drawing:
// its strokes as segments, brought to a common box, and how far one set strays from another.
#pragma once

#include <QByteArray>
#include <vector>

namespace qx::test::svg {

struct Seg {
    double x1, y1, x2, y2;
};

// Segments of an SVG's <line> elements and of the M/L/Z commands (absolute or relative) of its
// <path> elements.
std::vector<Seg> SvgSegments(const QByteArray& svg);
// Moves the drawing's box to the origin and scales its larger side to 1.
void Normalise(std::vector<Seg>& segs);
double Distance(double px, double py, const Seg& s);
// The largest distance from a point sampled along a to the strokes of b.
double Deviation(const std::vector<Seg>& a, const std::vector<Seg>& b);

} // namespace qx::test::svg
