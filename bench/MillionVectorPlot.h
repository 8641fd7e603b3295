// A plot file of a million short vectors in eight pens over a 36 x 24 inch sheet, with a frame
// line so the page keeps its size. Seeded, so every benchmark reads the same file.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <random>

constexpr int kMillionPlotW = 36576;
constexpr int kMillionPlotH = 24384;

inline bool WriteMillionVectorPlot(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> x(0, kMillionPlotW - 1), y(0, kMillionPlotH - 1), d(-400, 400),
        pen(1, 8);
    QByteArray plot = "IN;SP1;PU0,0;PD" + QByteArray::number(kMillionPlotW - 1) + "," +
                      QByteArray::number(kMillionPlotH - 1) + ";";
    for (int i = 0; i < 1000000; ++i) {
        if (i % 5000 == 0)
            plot += "SP" + QByteArray::number(pen(rng)) + ";";
        const int x1 = x(rng), y1 = y(rng);
        plot += "PU" + QByteArray::number(x1) + "," + QByteArray::number(y1) + ";PD" +
                QByteArray::number(std::clamp(x1 + d(rng), 0, kMillionPlotW - 1)) + "," +
                QByteArray::number(std::clamp(y1 + d(rng), 0, kMillionPlotH - 1)) + ";";
        if (plot.size() > (1 << 20)) {
            if (file.write(plot) != plot.size())
                return false;
            plot.clear();
        }
    }
    plot += "PU;SP0;";
    return file.write(plot) == plot.size() && file.flush();
}
