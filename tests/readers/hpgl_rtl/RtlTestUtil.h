// A plot-file reader with the raster interpreter installed, wired to a recording sink and run
// over bytes written to a private file; and a small builder for escape sequences.
#pragma once

#include "readers/hpgl/myParser.h"
#include "readers/hpgl/rtl/RtlInterpreter.h"
#include "support/ReaderFiles.h"
#include "support/RecordingSink.h"
#include "support/TempFolder.h"

#include <QByteArray>

#include <memory>
#include <string>
#include <vector>

namespace qx::test {

inline QByteArray Bytes(std::initializer_list<int> bytes)
{
    QByteArray out;
    for (int b : bytes)
        out.append(static_cast<char>(b));
    return out;
}

// A reader that also keeps what the interpreter handed to the Bitmap slot, before the loader
// front maps it.
class CapturingParser : public myParser {
public:
    using myParser::myParser;
    int Bitmap(int x1, int y1, int x2, int y2, qx::PackedDib& dib, int rop, int transparent) override
    {
        rops.push_back(rop);
        transparents.push_back(transparent);
        return myParser::Bitmap(x1, y1, x2, y2, dib, rop, transparent);
    }
    std::vector<int> rops;
    std::vector<int> transparents;
};

struct RtlRun {
    explicit RtlRun(bool loadRaster = true)
    {
        reader->SetLoadRasterImages(loadRaster);
        hpgl::rtl::Install(*reader);
    }
    const std::vector<std::string>& Run(const QByteArray& plot)
    {
        reader->OpenInput(dir.Write(QStringLiteral("plot.plt"), plot));
        reader->Parse();
        return sink.Lines();
    }
    std::vector<std::string> Of(const std::string& op) const { return sink.LinesOf(op); }
    CRtlInterpreter& State() { return hpgl::rtl::StateOf(*reader); }

    TempFolder dir;
    RecordingSink sink;
    std::unique_ptr<CapturingParser> reader = std::make_unique<CapturingParser>(&sink);
};

} // namespace qx::test
