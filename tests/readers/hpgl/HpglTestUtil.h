// Shared helpers of the plot-file reader tests: a reader wired to a recording sink, run over bytes
// written to a private file.
#pragma once

#include "model/Zuvezed.h"
#include "readers/hpgl/myParser.h"
#include "support/RecordingSink.h"
#include "support/TempFolder.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qx::test {

struct PlotRun {
    TempFolder dir;
    RecordingSink sink;
    std::unique_ptr<myParser> reader = std::make_unique<myParser>(&sink);

    // Parses the bytes; the reader keeps its state for inspection.
    const std::vector<std::string>& Run(const QByteArray& plot)
    {
        const QString path = dir.Write(QStringLiteral("plot.plt"), plot);
        reader->OpenInput(path);
        reader->Parse();
        return sink.Lines();
    }
    // Opens the bytes without parsing, for tests of the stream and the number parsers.
    HPGLRead& Open(const QByteArray& bytes)
    {
        reader->OpenInput(dir.Write(QStringLiteral("bytes.bin"), bytes));
        return *reader;
    }
    std::vector<std::string> Of(const std::string& op) const { return sink.LinesOf(op); }
    // The sink's lines without the progress reports.
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> out;
        for (const std::string& l : sink.Lines())
            if (l.rfind("Progress ", 0) != 0)
                out.push_back(l);
        return out;
    }
    POINT Pen() const { return reader->ToPlotter(reader->m_dPenX, reader->m_dPenY); }
};

// Lines of the sink without the pen-setting noise of SP, for geometry checks.
inline std::vector<std::string> Geometry(const std::vector<std::string>& lines)
{
    static const char* const kOps[] = {"Line ", "Rectangle ", "FilledRectangle ", "Circle ",
                                       "Arc ",  "Polyline ",  "Polygon ",         "PolyPolygon "};
    std::vector<std::string> out;
    for (const std::string& l : lines)
        for (const char* op : kOps)
            if (l.rfind(op, 0) == 0)
                out.push_back(l);
    return out;
}

// A PE number: sign folded into the lowest bit, least significant digit first, the last digit
// marked by the upper byte range (base 64, or base 32 in seven-bit mode).
inline QByteArray PeNumber(long value, bool eightBit = true)
{
    unsigned long n = value >= 0 ? 2ul * value : 2ul * -value + 1;
    const unsigned long base = eightBit ? 64 : 32;
    QByteArray out;
    while (n >= base) {
        out += static_cast<char>(63 + n % base);
        n /= base;
    }
    out += static_cast<char>((eightBit ? 191 : 95) + n);
    return out;
}

// Reads a plot file into a display list through the reader's entry points.
inline void LoadPlot(CZuvezed& model, const QString& path)
{
    qx::model::ReaderContextPtr ctx;
    EXPECT_EQ(qx::readers::OpenHpglReader(ctx, &model), S_OK);
    EXPECT_EQ(qx::readers::ReadHpglFile(ctx.get(), path), S_OK);
    EXPECT_EQ(qx::readers::CloseHpglReader(ctx), S_OK);
}

// Counts the points of a recorded point-array line ("Polyline 3 0,0 ...").
inline int PointCount(const std::string& line)
{
    const auto blank = line.find(' ');
    return std::stoi(line.substr(blank + 1));
}

} // namespace qx::test
