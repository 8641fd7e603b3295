// The work one load or one render may do, in proportion to the file's size: a small file that
// expands without end (blocks inserted in blocks) is refused with one message naming the limit,
// realistic drawings never meet it, and a render that would pass it stops with one message per
// document.
#include "app/Settings.h"
#include "export/Export.h"
#include "export/ExportReplay.h"
#include "export/ExporterFactory.h"
#include "model/DrawingWork.h"
#include "model/ExportOptions.h"
#include "model/RenderPage.h"
#include "model/WorkLimit.h"
#include "model/Zuvezed.h"
#include "platform/DeviceContext.h"
#include "readers/FileLoad.h"
#include "support/RealisticPlot.h"
#include "support/RecordingPrompt.h"
#include "support/TempFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace qx::model;
using qx::test::TempFolder;

namespace {

QByteArray Fixture(const char* name)
{
    QFile f(QStringLiteral(QX_TEST_DATA_DIR "/cost/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(WorkLimit, StepsGrowWithTheFileAboveAFloor)
{
    EXPECT_EQ(WorkUnitsAllowed(0, 0), kMinWorkUnits);
    EXPECT_EQ(WorkUnitsAllowed(1000, 256), kMinWorkUnits);
    EXPECT_EQ(WorkUnitsAllowed(std::int64_t{1} << 20, 256), std::int64_t{256} << 20);
    EXPECT_EQ(WorkUnitsAllowed(std::int64_t{1} << 20, 0), std::int64_t{kDefaultWorkPerInputByte} << 20);
    EXPECT_GT(WorkUnitsAllowed(INT64_MAX, 1024), 0);

    CWorkLimit work;
    work.Begin(10);
    EXPECT_TRUE(work.Charge(10));
    EXPECT_FALSE(work.Hit());
    EXPECT_FALSE(work.Charge(1));
    EXPECT_TRUE(work.Hit());
    EXPECT_FALSE(work.Charge(0));
    work.End();
    EXPECT_TRUE(work.Charge(1000));
}

TEST(WorkLimit, AFileThatExpandsPastItsSizeIsRefusedWithOneMessageWhileRealDrawingsLoad)
{
    TempFolder dir;
    struct Case {
        const char* name;
        QByteArray bytes;
        bool refused;
    };
    const Case cases[] = {
        // 543 bytes asking for a hundred million lines.
        {"nested-inserts.dxf", Fixture("nested-inserts.dxf"), true},
        // 4 KB filling a metafile's whole page 290 times.
        {"page-fills.wmf", Fixture("page-fills.wmf"), true},
        {"realistic.plt", QByteArray::fromStdString(qx::test::MakeRealisticPlot(1 << 20, 7)), false},
        {"small.plt", QByteArray("IN;SP1;PU0,0;PD4000,4000;CI500;PU;SP0;"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        qx::test::RecordingPrompt prompt;
        CZuvezed model;
        model.SetLoadOptions(LoadOptions::FromSettings(theSettings));
        ASSERT_EQ(LoadDrawingFile(dir.Write(QString::fromLatin1(c.name), c.bytes), 0, &model, 0), S_OK);
        if (c.refused) {
            EXPECT_TRUE(IsWorkCut(model));
            EXPECT_EQ(model.GetLoadFailure().cause, ReadFailure::OverBound);
            ASSERT_EQ(prompt.texts.size(), 1);
            EXPECT_TRUE(prompt.texts[0].contains(QLatin1String("WorkPerInputByte")))
                << prompt.texts[0].toStdString();
            // Stopped at the limit: far below what a hundred million lines take.
            EXPECT_LT(model.Budget().GetUsed(), std::int64_t{512} << 20);
        } else {
            EXPECT_FALSE(IsWorkCut(model));
            EXPECT_FALSE(model.GetLoadFailure().Failed())
                << DescribeReadFailure(model.GetLoadFailure()).toStdString();
            EXPECT_TRUE(prompt.texts.isEmpty());
            EXPECT_GT(model.GetPagesBuilt(), 0);
        }
    }
}

// Our own writers' metafiles of a realistic 1 MB plot, megabytes each, play within a step a byte
// of their size (the floor, at that rate): far within the steps the setting gives them.
TEST(WorkLimit, RealisticMetafilesPlayFarWithinTheirSteps)
{
    TempFolder dir;
    CZuvezed plot;
    plot.SetLoadOptions(LoadOptions::FromSettings(theSettings));
    ASSERT_EQ(LoadDrawingFile(dir.Write(QStringLiteral("realistic.plt"),
                                        QByteArray::fromStdString(qx::test::MakeRealisticPlot(1 << 20, 7))),
                              0, &plot, 0),
              S_OK);
    constexpr int kEmfFormat = 18, kWmfFormat = 19;
    for (const int format : {kEmfFormat, kWmfFormat}) {
        SCOPED_TRACE(format);
        const QString path =
            dir.File(format == kEmfFormat ? QStringLiteral("plot.emf") : QStringLiteral("plot.wmf"));
        std::unique_ptr<CExport> device;
        int vectorPdf = 0;
        ASSERT_EQ(qx::exporter::CreateExporter(format, device, vectorPdf,
                                               qx::exporter::ExporterSettings::FromSettings(theSettings)),
                  S_OK);
        const double s = device->GetUnitsPerInch() / 1016.0;
        const PAGEINFO& page = plot.GetPage(0);
        ASSERT_EQ(device->Begin(path, 0, 0, page.maxX * s, page.maxY * s, 1), S_OK);
        EXPORTOPTIONS options;
        CExportReplay::ExportPage(plot, device.get(), &options);
        device->End();
        ASSERT_GT(QFileInfo(path).size(), std::int64_t{1} << 20);

        qx::test::RecordingPrompt prompt;
        CZuvezed model;
        LoadOptions o = LoadOptions::FromSettings(theSettings);
        o.workPerInputByte = 1;
        model.SetLoadOptions(o);
        ASSERT_EQ(LoadDrawingFile(path, 0, &model, 0), S_OK);
        EXPECT_FALSE(IsWorkCut(model));
        EXPECT_GT(model.GetPagesBuilt(), 0);
        EXPECT_TRUE(prompt.texts.isEmpty());
    }
}

TEST(WorkLimit, ARenderPastTheLimitStopsWithOneMessageForTheDocument)
{
    // Circles drawn large enough to take every chord the renderer allows them.
    CZuvezed model;
    model.Line(0, 0, 0, 0);
    for (int i = 0; i < 200; ++i)
        model.Circle(100000, 100000, 90000 - i * 10);
    model.EndDocument();
    RENDEROPTIONS o;
    GetRenderOptions(theSettings, o);
    o.scale = 0.01;
    o.background = 0xFFFFFF;
    const auto render = [&] {
        QImage image(2000, 2000, QImage::Format_RGB32);
        image.fill(Qt::white);
        qx::CDeviceContext dc(image);
        return RenderPage(model, dc, o);
    };
    {
        qx::test::RecordingPrompt prompt;
        EXPECT_EQ(render(), 1);
        EXPECT_TRUE(prompt.texts.isEmpty());
    }
    // The same page under a limit of a small file's few steps.
    SetWorkAllowed(model, 100);
    qx::test::RecordingPrompt prompt;
    EXPECT_EQ(render(), 1);
    ASSERT_EQ(prompt.texts.size(), 1);
    EXPECT_TRUE(prompt.texts[0].contains(QLatin1String("WorkPerInputByte")));
    EXPECT_EQ(render(), 1);
    EXPECT_EQ(prompt.texts.size(), 1);
}

TEST(WorkLimit, StrokesAndHatchesCountThePixelsTheyDrawNotOnlyTheirPoints)
{
    // An arc of short chords, each filling the picture again when the pen is wider than it, and
    // as many points zigzagging across the whole picture.
    // And a star of 1000 spikes through the picture: a fill finds every one of its edges on
    // every row the edge crosses.
    std::vector<POINT> arc, zigzag, star;
    for (int i = 0; i <= 2000; ++i) {
        arc.push_back({100000 + int(50000 * std::cos(i * 0.001)), 100000 + int(50000 * std::sin(i * 0.001))});
        zigzag.push_back({i % 2 ? 190000 : 0, 100 * i});
        const double radius = i % 2 ? 100 : 90000;
        star.push_back(
            {100000 + int(radius * std::cos(i * 0.00314)), 100000 + int(radius * std::sin(i * 0.00314))});
    }
    struct Case {
        const char* name;
        const std::vector<POINT>& points;
        int penWidth;
        int fillType; // 0: the points as a stroke; else as an area with this fill
        bool stopped;
    };
    const Case cases[] = {
        {"thin arc", arc, 0, 0, false},
        // 65535 units, the widest a record keeps: 655 pixels, a third of the picture.
        {"arc a third of the picture wide", arc, 65535, 0, true},
        // 2000 lines of 1900 pixels.
        {"thin zigzag", zigzag, 0, 0, true},
        {"solid area", arc, 0, 1, false},
        // 2000 edges of up to 900 rows each.
        {"solid star of long spikes", star, 0, 1, true},
        // Lines 2 pixels apart, each cut by the 2000 edges.
        {"cross-hatched area", arc, 0, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZuvezed model;
        model.Line(0, 0, 0, 0);
        model.SetPenWidth(c.penWidth);
        if (c.fillType != 0) {
            model.SetFillType(c.fillType, 200, 0);
            model.Polygon(int(c.points.size()), c.points.data());
        } else {
            model.Polyline(int(c.points.size()), c.points.data());
        }
        model.EndDocument();
        RENDEROPTIONS o;
        GetRenderOptions(theSettings, o);
        o.scale = 0.01;
        o.background = 0xFFFFFF;
        o.showFills = 1; // widths and fills as the file gives them
        // Forty times the steps the records themselves take.
        SetWorkAllowed(model, 10000);
        QImage image(2000, 2000, QImage::Format_RGB32);
        image.fill(Qt::white);
        qx::CDeviceContext dc(image);
        qx::test::RecordingPrompt prompt;
        EXPECT_EQ(RenderPage(model, dc, o), 1);
        EXPECT_EQ(!prompt.texts.isEmpty(), c.stopped) << prompt.texts.join(u'\n').toStdString();
    }
}

// Strokes through whole-number points are counted on a shorter path: it must give the steps the
// general one gives the same points as doubles, for thin and wide pens, over short sheet strokes
// and over strokes that span the int range, where the picture's diagonal cuts each length.
TEST(WorkLimit, WholeNumberStrokesCountTheStepsOfTheGeneralWalk)
{
    struct DoublePoint {
        double x, y;
    };
    // A thin stroke counts a step for every 32 pixels of its length, however its points lie.
    const POINT line31[] = {{0, 0}, {31, 0}}, line32[] = {{0, 0}, {32, 0}},
                bent[] = {{0, 0}, {16, 16}, {48, 16}};
    EXPECT_EQ(StrokeSteps(line31, 2, 1.0, 610, 449), 0);
    EXPECT_EQ(StrokeSteps(line32, 2, 1.0, 610, 449), 1);
    EXPECT_EQ(StrokeSteps(bent, 3, 1.0, 610, 449), 1);
    std::mt19937 random(9);
    for (const int reach : {3, 300, INT_MAX}) {
        for (int stroke = 0; stroke < 200; ++stroke) {
            std::vector<POINT> points;
            std::vector<DoublePoint> doubles;
            const int count = 2 + stroke % 40;
            for (int i = 0; i < count; ++i) {
                const auto coordinate = [&] {
                    return reach == INT_MAX ? static_cast<int>(random())
                                            : std::uniform_int_distribution<int>(-reach, reach)(random);
                };
                points.push_back({coordinate(), coordinate()});
                doubles.push_back({double(points.back().x), double(points.back().y)});
            }
            for (const double width : {0.0, 1.0, 7.0}) {
                SCOPED_TRACE(testing::Message()
                             << "reach " << reach << " stroke " << stroke << " width " << width);
                EXPECT_EQ(StrokeSteps(points.data(), count, width, 610, 449),
                          StrokeSteps(doubles.data(), count, width, 610, 449));
            }
        }
    }
}
