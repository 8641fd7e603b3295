/*
 * Runs CClipper::ClipSegment on a table of segments against one fixed square, each row as its own
 * named test with a fresh clipper, checking the returned code and then the end points.
 */
#include "model/Clipper.h"

#include <gtest/gtest.h>

namespace {

struct ClipCase {
    const char* name;
    POINT a, b;
    int result;
    // Order counts: {-100, 50} to {200, 50} must come back as {100, 50}, {0, 50}, reversed.
    POINT outA, outB;
};

class ClipperCases : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ClipperCases, ClipsAgainstTheHundredSquare)
{
    const ClipCase& c = GetParam();
    CClipper clipper;
    clipper.SetRect(RECT{0, 0, 100, 100});
    // ClipSegment moves the ends in place, so it gets copies of the const row.
    int x1 = c.a.x, y1 = c.a.y, x2 = c.b.x, y2 = c.b.y;
    EXPECT_EQ(clipper.ClipSegment(x1, y1, x2, y2), c.result);
    // Coordinates left after an Outside result are not checked, so those rows leave outA and outB
    // empty.
    if (c.result != CClipper::Outside) {
        EXPECT_EQ((POINT{x1, y1}), c.outA);
        EXPECT_EQ((POINT{x2, y2}), c.outB);
    }
}

// PassingOutsideTheCorner has its ends beyond different sides, yet at x = 0 the line is already at
// y of about -11.7, above the square.
INSTANTIATE_TEST_SUITE_P(
    Segments, ClipperCases,
    ::testing::Values(
        ClipCase{"InsideUnchanged", {10, 10}, {90, 90}, CClipper::Inside, {10, 10}, {90, 90}},
        ClipCase{"OnTheEdgesIsInside", {0, 0}, {100, 100}, CClipper::Inside, {0, 0}, {100, 100}},
        ClipCase{"BothLeft", {-5, 10}, {-1, 90}, CClipper::Outside, {}, {}},
        ClipCase{"BothAbove", {10, -5}, {90, -1}, CClipper::Outside, {}, {}},
        ClipCase{"EnteringFromTheLeft", {-50, 50}, {50, 50}, CClipper::Clipped, {0, 50}, {50, 50}},
        ClipCase{"PassingOutsideTheCorner", {-10, 5}, {5, -20}, CClipper::Outside, {}, {}},
        // The inside end is swapped to the front before the outside one is moved.
        ClipCase{"EndsExchanged", {50, 50}, {50, -50}, CClipper::Clipped, {50, 0}, {50, 50}},
        ClipCase{"EndsKept", {50, -50}, {50, 50}, CClipper::Clipped, {50, 0}, {50, 50}},
        ClipCase{"CrossingBothSides", {-100, 50}, {200, 50}, CClipper::Clipped, {100, 50}, {0, 50}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
