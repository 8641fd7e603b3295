// The busy page the benchmarks draw and convert: short lines scattered over the page in eight
// pens, with a dot in two corners so the page keeps its full size. Seeded, so every run and
// every program sees the same page.
#pragma once

#include "model/Zuvezed.h"

#include <algorithm>
#include <memory>
#include <random>

struct RandomLinePage {
    int width = 0; // plotter units
    int height = 0;
    int lines = 0;
    int reach = 400; // largest step of a line in x and in y
    int penEvery = 5000;
    unsigned seed = 7;
};

inline std::unique_ptr<CZuvezed> MakeRandomLinePage(const RandomLinePage& p)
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
