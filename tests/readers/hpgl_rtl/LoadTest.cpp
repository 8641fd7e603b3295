// Rasters of a plot file read through the reader's entry points into a display list, and the
// seeding of a delta-coded strip from the strip above it.
#include "RtlTestUtil.h"

#include "model/ReaderEntryPoints.h"
#include "model/Zuvezed.h"
#include "support/DisplayListDump.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qx::readers;
using qx::test::Bytes;
using qx::test::Esc;
using qx::test::RtlRun;
using qx::test::TempFolder;

namespace {

std::vector<std::string> LoadPlot(const QByteArray& plot, bool loadRaster)
{
    TempFolder dir;
    const QString path = dir.Write(QStringLiteral("plot.plt"), plot);
    CZuvezed model;
    ReaderContextPtr ctx;
    EXPECT_EQ(OpenHpglReader(ctx, &model), S_OK);
    hpgl::rtl::Install(*dynamic_cast<myParser*>(ctx.get()));
    SetHpglLoadRasterImages(ctx.get(), loadRaster ? 1 : 0);
    EXPECT_EQ(ReadHpglFile(ctx.get(), path), S_OK);
    CloseHpglReader(ctx);
    return qx::test::DumpDisplayList(model);
}

long Count(const std::vector<std::string>& lines, const char* prefix)
{
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

} // namespace

TEST(RtlLoad, LoadRasterOptionDecidesWhetherTheRasterIsRecorded)
{
    QByteArray plot = Esc("IN;SP1;PU1016,2032;~%1A~*t300R~*r16S~*r1A");
    for (int row = 0; row < 3; ++row)
        plot += Esc("~*b2W") + Bytes({0xAA, 0x55});
    plot += Esc("~*rB") + "PA0,0;PD100,0;";
    const auto on = LoadPlot(plot, true);
    EXPECT_EQ(Count(on, "bitmap rop=0xcc0020 tr=1 "), 1) << qx::test::JoinLines(on);
    EXPECT_EQ(Count(on, "line "), 1);
    const auto off = LoadPlot(plot, false);
    EXPECT_EQ(Count(off, "bitmap"), 0);
    EXPECT_EQ(Count(off, "line "), 1);
}

TEST(RtlLoad, DeltaStripTakesItsSeedFromTheStripAbove)
{
    // RO 180, one-pixel 24-bit strips of two rows: the second strip starts where the first one
    // ended, so its first delta row repeats the first strip's last row. A first strip has no
    // strip above and starts from white.
    const QByteArray cid = Esc("~*v6W") + Bytes({0, 3, 8, 8, 8, 8});
    auto strip = [](const QByteArray& row0) {
        return Esc("~*r1S~*r2T~*r1A~*b0M~*b3W") + row0 + Esc("~*b3M~*b0W");
    };
    RtlRun run;
    run.Run(Esc("RO180;~%0A") + cid + strip(Bytes({10, 20, 30})) + Esc("~*b3M~*b0W~*b0W~*rB"));
    ASSERT_EQ(run.sink.Bitmaps().size(), 2u);
    const auto pixel = [](const qx::PackedDib& dib, int rowFromTop) {
        const BYTE* p = dib.ScanLineFromTop(rowFromTop);
        return std::vector<int>{p[2], p[1], p[0]}; // red, green, blue
    };
    EXPECT_EQ(pixel(run.sink.Bitmaps()[0], 1), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(pixel(run.sink.Bitmaps()[1], 0), (std::vector<int>{10, 20, 30}));

    RtlRun first;
    first.Run(Esc("RO180;~%0A") + cid + Esc("~*r1S~*r2T~*r1A~*b3M~*b0W~*b0W~*rB"));
    ASSERT_EQ(first.sink.Bitmaps().size(), 1u);
    EXPECT_EQ(pixel(first.sink.Bitmaps()[0], 0), (std::vector<int>{255, 255, 255}));
}
