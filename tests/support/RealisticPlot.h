// A seeded generator of the plots users load: random-walk PA/PD and PR polylines, PE polylines,
// labels, RA and PM/FP fills, circles and pen changes with PW 0.1-0.9 mm. Shared by the tests
// that compare output before and after a change and by the benchmarks.
#pragma once

#include <cstddef>
#include <string>

namespace qx::test {

// About `bytes` of HP-GL/2 text (a little more: the last instruction is completed). The same seed
// gives the same text. With penWidths false every PW is 0, so the same drawing is made of thin
// lines.
std::string MakeRealisticPlot(std::size_t bytes, unsigned seed, bool penWidths = true);

} // namespace qx::test
