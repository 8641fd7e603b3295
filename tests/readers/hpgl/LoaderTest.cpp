/*
 * Runs small HPGL plots through the entry points that probe, open, configure, read and close a
 * reader, and checks what arrives in a model or in a sink that records calls as text. Load
 * performs the sequence in its required order: open, set options, read, ask for the rotation,
 * close. The tests then compare the page dump, sizes or extents with expected values. Some tests
 * enter through DetectFileType and LoadDrawingFile instead, which take their scan mode from the
 * global theSettings. Others attach a myParser to a RecordingSink to see the calls made on
 * failure, cancellation and raster output.
 */
#include "HpglTestUtil.h"

#include "app/Settings.h"
#include "readers/FileLoad.h"
#include "model/Zuvezed.h"
#include "support/DisplayListDump.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qx::readers;
using qx::test::PlotRun;
using qx::test::TempFolder;

namespace {

// Starts out as a failed load. With E_FAIL and a rotation of -1, a context that did not open
// cannot be mistaken for a plot that was read with rotation 0.
struct Loaded {
    HRESULT read = E_FAIL;
    int rotation = -1;
};

// The entry-point sequence of the load dispatch for a plot file.
Loaded Load(CZuvezed& model, const QString& path, double penMm = 0,
            std::function<void(CReaderContext*)> options = {})
{
    Loaded out;
    ReaderContextPtr ctx;
    if (OpenHpglReader(ctx, &model) != S_OK)
        return out;
    SetHpglHonourInputWindow(ctx.get(), 1);
    SetHpglLoadRasterImages(ctx.get(), 1);
    SetHpglFixedSpaceFont(ctx.get(), 0);
    SetHpglDefaultPenWidth(ctx.get(), penMm);
    // The callback runs after the defaults and before the read, so a test can override them.
    // OptionsReachTheReader turns the input window from 1 back to 0 this way.
    if (options)
        options(ctx.get());
    out.read = ReadHpglFile(ctx.get(), path);
    // The rotation has to be fetched before closing, because the close leaves ctx empty and
    // nothing could be asked of it afterwards.
    GetHpglRotation(ctx.get(), out.rotation);
    EXPECT_EQ(CloseHpglReader(ctx), S_OK);
    EXPECT_FALSE(ctx);
    return out;
}

// Matches whole lines, not prefixes, so a stroke with the right end points but another width does
// not count.
bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

TEST(HpglLoader, ProbeUsesTheStrictOrLenientScan)
{
    TempFolder dir;
    // This plot has six instructions, IN to SP0, and the next has three: enough for the lenient
    // scan but not for the strict one.
    const QString six = dir.Write(QStringLiteral("six.plt"), "IN;SP1;PU0,0;PD10,10;PU;SP0;");
    const QString three = dir.Write(QStringLiteral("three.plt"), "IN;SP1;PA0,0;");
    const QString text = dir.Write(QStringLiteral("text.txt"), "HELLO WORLD");
    EXPECT_EQ(IsHpglLoadable(six, true), S_OK);
    EXPECT_EQ(IsHpglLoadable(three, true), E_FAIL);
    EXPECT_EQ(IsHpglLoadable(three, false), S_OK);
    EXPECT_EQ(IsHpglLoadable(text, false), E_FAIL);
    EXPECT_EQ(IsHpglLoadable(dir.File(QStringLiteral("absent.plt")), false), E_FAIL);
}

TEST(HpglLoader, OptionSettersRefuseANullContext)
{
    EXPECT_EQ(SetHpglHonourInputWindow(nullptr, 1), E_INVALIDARG);
    EXPECT_EQ(SetHpglLoadRasterImages(nullptr, 1), E_INVALIDARG);
    EXPECT_EQ(SetHpglFixedSpaceFont(nullptr, 1), E_INVALIDARG);
    EXPECT_EQ(SetHpglPageSize(nullptr, 1, 1), E_INVALIDARG);
    EXPECT_EQ(SetHpglDefaultPenWidth(nullptr, 1), E_INVALIDARG);
}

TEST(HpglLoader, PlotFileLoadsIntoTheDisplayList)
{
    TempFolder dir;
    CZuvezed model;
    const Loaded r = Load(model, dir.Write(QStringLiteral("a.plt"), "IN;SP1;PA0,0;PD1016,0;"));
    EXPECT_EQ(r.read, S_OK);
    EXPECT_EQ(r.rotation, 0);
    EXPECT_EQ(model.GetPagesBuilt(), 1);
    const auto page = qx::test::DumpPage(model, 0);
    // Coordinates stay in plotter units: a stroke of 1016 units, one inch, is listed as 1016, in
    // keeping with the resolution of 1016 checked below.
    EXPECT_TRUE(Contains(page, "line 0x000000 p1 t9 w0 0 0 1016 0")) << qx::test::JoinLines(page);
    EXPECT_EQ(model.resolutionX, 1016);
}

TEST(HpglLoader, PlotFileIsDetectedAndLoadedThroughTheLoadDispatch)
{
    struct Case {
        int strict;
        const char* plot;
    };
    // The strict scan wants six instructions in a row; the lenient one two.
    const Case cases[] = {{0, "IN;SP1;PA0,0;PD1016,0;"}, {1, "IN;SP1;PA0,0;PD1016,0;PU;SP0;"}};
    // theSettings is global, so its value is kept here and put back after the loop. The checks in
    // this loop are EXPECTs, which carry on after a failure, so a failed check does not skip the
    // restore.
    const int strict = theSettings.StrictTypeDetection;
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plot);
        // Has to be set before FromSettings is called, since both the detection and the model's
        // load options are built from theSettings.
        theSettings.StrictTypeDetection = c.strict;
        const QString path = dir.Write(QStringLiteral("e.plt"), c.plot);
        int type = 0;
        EXPECT_EQ(qx::model::DetectFileType(path, type, qx::model::LoadOptions::FromSettings(theSettings)),
                  S_OK);
        EXPECT_EQ(type, 1);
        CZuvezed model;
        model.SetLoadOptions(qx::model::LoadOptions::FromSettings(theSettings));
        EXPECT_EQ(qx::model::LoadDrawingFile(path, 0, &model, 0), S_OK);
        EXPECT_EQ(model.GetFileType(), 1);
        EXPECT_EQ(model.GetFormatName(), QStringLiteral("HPGL/2"));
        EXPECT_EQ(model.GetPagesBuilt(), 1);
        std::vector<std::string> lines;
        for (const std::string& l : qx::test::DumpPage(model, 0))
            if (l.rfind("line ", 0) == 0 || l.rfind("polyline ", 0) == 0)
                lines.push_back(l);
        // The full list of strokes is compared, not just searched, so a doubled stroke or an extra
        // one caused by the trailing PU;SP0; would fail.
        EXPECT_EQ(lines, std::vector<std::string>{"line 0x000000 p1 t9 w0 0 0 1016 0"});
    }
    theSettings.StrictTypeDetection = strict;
}

// A plot may stop right after its last stroke: before SP0, SP, IN or PG, at the end of the file
// without a terminator, inside encoded polylines, or after a raster block. The last stroke is
// drawn in each, and the file opens through the lenient detection.
TEST(HpglLoader, LastStrokeOfAPlotThatEndsRightAfterItIsDrawn)
{
    // The literal is split after the first \x1B because E is a hex digit: written together, the
    // compiler would read \x1BE as one escape. Each b1W is followed by exactly one data byte,
    // which covers a row of 8 dots.
    const QByteArray rtl("\x1B"
                         "E\x1B%1A\x1B*t300R\x1B*r8S\x1B*r1A\x1B*b1W\xFF\x1B*b1W\x81\x1B*rC\x1B%0B");
    // Two coordinate pairs: a pen-up move by 0,0 after the '<', then a stroke by 1000,1000, which
    // gives the same line as the plain PD cases. The terminator is left off so that the table can
    // try the plot with and without one.
    const QByteArray pe = "PE<" + qx::test::PeNumber(0) + qx::test::PeNumber(0) + qx::test::PeNumber(1000) +
                          qx::test::PeNumber(1000);
    struct Case {
        QByteArray plot;
        std::vector<std::string> drawn;
    };
    const std::string one = "line 0x000000 p1 t9 w0 0 0 1000 1000";
    // Positions are listed from the corner of the drawing, not from the plotter origin, which is
    // why the dot at 500,500 comes out as 0 0 0 0. In the PR case the pen is at 0,0, so the
    // relative move ends at the same 1000,1000.
    const Case cases[] = {
        {"IN;SP1;PA0,0;PD1000,1000;SP0;", {one}},
        {"IN;SP1;PA0,0;PD1000,1000;SP;", {one}},
        {"IN;SP1;PA0,0;PD1000,1000;IN;", {one}},
        {"IN;SP1;PA0,0;PD1000,1000;PG;", {one}},
        {"IN;SP1;PA0,0;PD1000,1000;", {one}},
        {"IN;SP1;PA0,0;PD1000,1000", {one}},
        {"IN;SP1;PA0,0;PR;PD1000,1000;SP0;", {one}},
        {"IN;SP1;PA0,0;PD1000,1000,2000,0;SP0;", {one, "line 0x000000 p1 t9 w0 1000 1000 2000 0"}},
        {"IN;SP1;" + pe + ";SP0;", {one}},
        {"IN;SP1;" + pe, {one}},
        {rtl + "IN;SP1;PA0,0;PD1000,1000", {one}},
        // A dot alone: the drawing is that one point.
        {"IN;SP1;PA500,500;PD;SP0;", {"line 0x000000 p1 t9 w0 0 0 0 0"}},
    };
    const int strict = theSettings.StrictTypeDetection;
    // The first plot has five instructions, one fewer than the strict scan wants, so it is
    // recognised only with the lenient setting.
    theSettings.StrictTypeDetection = 0;
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plot.toStdString());
        const QString path = dir.Write(QStringLiteral("end.plt"), c.plot);
        CZuvezed model;
        model.SetLoadOptions(qx::model::LoadOptions::FromSettings(theSettings));
        ASSERT_EQ(qx::model::LoadDrawingFile(path, 0, &model, 0), S_OK);
        ASSERT_EQ(model.GetPagesBuilt(), 1);
        std::vector<std::string> drawn;
        for (const std::string& l : qx::test::DumpPage(model, 0))
            if (l.rfind("line ", 0) == 0 || l.rfind("polyline ", 0) == 0)
                drawn.push_back(l);
        EXPECT_EQ(drawn, c.drawn);
    }
    theSettings.StrictTypeDetection = strict;
}

TEST(HpglLoader, LabelReachesTheDisplayListAsATextGroup)
{
    TempFolder dir;
    CZuvezed model;
    Load(model, dir.Write(QStringLiteral("l.plt"), "IN;SP1;PA0,0;LBHI\x03"));
    const auto page = qx::test::DumpPage(model, 0);
    // More values follow the quoted text, so only the start of the line is matched. The closing
    // quote keeps a longer label that begins with HI from matching.
    const auto begin = std::find_if(
        page.begin(), page.end(), [](const std::string& l) { return l.rfind("textbegin \"HI\" ", 0) == 0; });
    ASSERT_NE(begin, page.end()) << qx::test::JoinLines(page);
    const auto end = std::find(begin, page.end(), "textend");
    ASSERT_NE(end, page.end());
    // H in three connected stroke runs, I in one, all inside the group and with the text's width.
    const auto stroke = [](const std::string& l) {
        // The spaces around w11 make it match the whole width field, so a width such as w110 is
        // not counted.
        return (l.rfind("line ", 0) == 0 || l.rfind("polyline ", 0) == 0) &&
               l.find(" w11 ") != std::string::npos;
    };
    EXPECT_EQ(std::count_if(begin, end, stroke), 4) << qx::test::JoinLines(page);
}

TEST(HpglLoader, UnopenableFileFailsWithoutEndingTheDocument)
{
    TempFolder dir;
    qx::test::RecordingSink sink;
    myParser reader(&sink);
    EXPECT_EQ(ReadHpglFile(&reader, dir.File(QStringLiteral("absent.plt"))), E_FAIL);
    // An empty record means the document was not even begun. This differs from a cancelled read,
    // which still ends its document.
    EXPECT_TRUE(sink.Lines().empty());
}

TEST(HpglLoader, PlotSizeRotationAndPagesReachTheModel)
{
    TempFolder dir;
    CZuvezed model;
    // PG finishes the first page; the strokes after it make a second page although no PG follows
    // them.
    const Loaded r =
        Load(model, dir.Write(QStringLiteral("b.plt"), "PS20000,30000;RO90;SP1;PA1000,1000;PD2000,2000;PG;"
                                                       "PA5000,5000;PD5100,5200;"));
    EXPECT_EQ(r.read, S_OK);
    EXPECT_EQ(r.rotation, 90);
    int w = 0, h = 0;
    EXPECT_TRUE(model.GetPaperSize(0, w, h));
    // RO90 swaps the PS size: 20000 by 30000 becomes 30000 wide and 20000 high.
    EXPECT_EQ(w, 30000);
    EXPECT_EQ(h, 20000);
    EXPECT_EQ(model.GetPagesBuilt(), 2);
    int minX, minY, maxX, maxY;
    model.GetPageExtents(0, minX, minY, maxX, maxY);
    EXPECT_EQ(maxX, 1000);
    EXPECT_EQ(maxY, 1000);
    model.GetPageExtents(1, minX, minY, maxX, maxY);
    // Extents count from the page's own lowest point: 5000 to 5100 gives 100, and 5000 to 5200
    // gives 200. They are not swapped, so here the rotation changes the paper size but not the
    // stroke coordinates.
    EXPECT_EQ(maxX, 100);
    EXPECT_EQ(maxY, 200);
}

TEST(HpglLoader, OptionsReachTheReader)
{
    TempFolder dir;
    // SC spreads 0 to 100 over the page. At 1016 units per inch, 254 mm are 10160 units, so
    // PD100,100 ends at 10160, and the 7 units of ink move the line to 7..10167. If the small IW
    // window were honoured, the stroke would be cut short.
    const QString path = dir.Write(QStringLiteral("c.plt"), "IW0,0,10,10;SC0,100,0,100;SP1;PA0,0;PD100,100;");
    CZuvezed model;
    Load(model, path, 0.35, [](CReaderContext* c) {
        SetHpglPageSize(c, 254, 254);
        SetHpglHonourInputWindow(c, 0);
    });
    const auto page = qx::test::DumpPage(model, 0);
    // The 0.35 mm pen is 14 units wide: the page holds the stroke's ink, 7 units beyond its ends.
    EXPECT_TRUE(Contains(page, "line 0x000000 p1 t9 w14 7 7 10167 10167")) << qx::test::JoinLines(page);
}

TEST(HpglLoader, CancelStopsTheReadButEndsTheDocument)
{
    TempFolder dir;
    QByteArray plot = "SP1;PA0,0;";
    for (int i = 0; i < 5000; ++i)
        plot += "PD" + QByteArray::number(i) + ",0;";
    qx::test::RecordingSink sink;
    sink.CancelAt(2);
    myParser reader(&sink);
    EXPECT_EQ(ReadHpglFile(&reader, dir.Write(QStringLiteral("d.plt"), plot)), S_OK);
    const auto lines = sink.LinesOf("Line");
    // The count is bounded, not fixed: above 0 shows that reading had begun, and below 500 of the
    // 5000 pen moves shows that it stopped early.
    EXPECT_GT(lines.size(), 0u);
    EXPECT_LT(lines.size(), 500u);
    EXPECT_EQ(sink.Lines().back(), "EndDocument");
}

TEST(HpglLoader, FrameOffsetAndPageResetInTheAdapter)
{
    PlotRun run;
    run.Run("FR1000;PA0,0;PD10,10;PG;PA0,0;PD10,10;");
    // FR1000 lowers y by 1000, so 0 and 10 become -1000 and -990. After PG the same moves come out
    // unshifted.
    EXPECT_EQ(run.Of("Line"), (std::vector<std::string>{"Line 0 -1000 10 -990", "Line 0 0 10 10"}));
}

TEST(HpglLoader, RasterMergeValuesMapToRasterOperations)
{
    struct Case {
        int hp;
        DWORD rop;
        int transparent;
    };
    // 168, 226 and 252 all map to SRCCOPY and differ only in the transparent flag, so both values
    // have to be checked.
    const Case cases[] = {
        {136, SRCAND, 0}, {168, SRCCOPY, 1}, {226, SRCCOPY, 1}, {238, SRCPAINT, 0}, {252, SRCCOPY, 0}};
    for (const Case& c : cases) {
        qx::test::RecordingSink sink;
        myParser reader(&sink);
        qx::PackedDib dib = qx::PackedDib::Create(2, 2, 1);
        EXPECT_EQ(reader.Bitmap(0, 0, 10, 10, dib, c.hp, 0), 1);
        ASSERT_EQ(sink.LinesOf("Bitmap").size(), 1u);
        EXPECT_EQ(sink.LinesOf("Bitmap")[0],
                  "Bitmap 0 0 10 10 2x2x1 " + std::to_string(c.rop) + " " + std::to_string(c.transparent));
    }
    // Without a model nothing is taken and raster images are wanted by default.
    myParser probe;
    qx::PackedDib dib = qx::PackedDib::Create(2, 2, 1);
    // A result of 0 means the bitmap was refused, and the caller still holds its pixels, as the
    // isNull check shows.
    EXPECT_EQ(probe.Bitmap(0, 0, 1, 1, dib, 226, 0), 0);
    EXPECT_FALSE(dib.isNull());
    EXPECT_EQ(probe.WantRasterImages(), 1);
    probe.SetLoadRasterImages(false);
    EXPECT_EQ(probe.WantRasterImages(), 0);
}
