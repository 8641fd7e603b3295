// The synthetic plots the benchmarks draw, export and query: a page of short random lines between
// two dots at its corners, with the pen changing every so many lines.
#pragma once

#include "model/Zuvezed.h"

#include <algorithm>
#include <memory>
#include <random>

namespace qx::bench {

struct RandomLinePlot {
    int width;
    int height;
    int lines;
    int reach;        // each line ends within this many units of its start, on both axes
    int penEvery;
    unsigned seed;
};

inline std::unique_ptr<CZuvezed> MakeRandomLinePage(const RandomLinePlot& p)
{
    auto m = std::make_unique<CZuvezed>();
    std::mt19937 rng(p.seed);
    std::uniform_int_distribution<int> x(0, p.width), y(0, p.height), d(-p.reach, p.reach), pen(1, 8);
    m->Line(0, 0, 0, 0);
    m->Line(p.width, p.height, p.width, p.height);
    for (int i = 0; i < p.lines; ++i) {
        if (i % p.penEvery == 0)
            m->SelectPen(pen(rng));
        const int x1 = x(rng), y1 = y(rng);
        m->Line(x1, y1, std::clamp(x1 + d(rng), 0, p.width), std::clamp(y1 + d(rng), 0, p.height));
    }
    m->EndDocument();
    return m;
}

} // namespace qx::bench
