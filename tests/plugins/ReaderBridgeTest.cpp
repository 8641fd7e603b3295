// The readers whose work a plug-in does, driven with fake plug-ins that record their calls.
#include "PluginFolder.h"

#include "readers/FileLoad.h"
#include "model/FileTypes.h"
#include "model/Zuvezed.h"
#include "readers/plugins/PluginReaders.h"
#include "support/RecordingPrompt.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

using namespace qx::readers;
using qx::model::FT_CGM;
using qx::model::FT_DXF;
using qx::model::FT_JPEG2000;
using qx::test::PluginFolder;

// The fakes take files that start with "FAKE"; the bytes after it keep every built-in probe
// away.
QString FakeDrawing(const PluginFolder& folder, const QString& name = QStringLiteral("drawing.bin"))
{
    QByteArray bytes("FAKE");
    for (int i = 0; i < 64; ++i)
        bytes.append(char(i % 7));
    return folder.Dir().Write(name, bytes);
}

TEST(ReaderPluginDetection, AProbeAsksOnlyThePluginInTheProgramsFolder)
{
    PluginFolder folder;
    const QString file = FakeDrawing(folder);
    int type = 0;
    EXPECT_EQ(qx::model::DetectFileType(file, type), E_FAIL);

    // Beside the drawing, in the working folder and on the library path it is not looked for.
    const QString elsewhere = folder.Dir().File("elsewhere");
    QDir().mkpath(elsewhere);
    ASSERT_TRUE(PluginFolder::Copy(PluginFolder::FakePath("fake_plugin"), elsewhere + "/olrdCGM.so"));
    const QString oldCurrent = QDir::currentPath();
    QDir::setCurrent(elsewhere);
    ScopedEnv libraryPath("LD_LIBRARY_PATH", elsewhere);
    EXPECT_EQ(qx::model::DetectFileType(file, type), E_FAIL);
    EXPECT_LT(IsCgmLoadable(file), 0);
    QDir::setCurrent(oldCurrent);
    EXPECT_TRUE(folder.Calls().isEmpty()) << folder.Calls().join(u'|').toStdString();

    // Without the CGM plug-in the later probes are asked: the DXF plug-in takes the file.
    ASSERT_TRUE(folder.InstallFake("fake_plugin", "olrdDXF.so"));
    ASSERT_EQ(qx::model::DetectFileType(file, type), S_OK);
    EXPECT_EQ(type, FT_DXF);
    ASSERT_TRUE(folder.InstallFake("fake_plugin", "olrdCGM.so"));
    ASSERT_EQ(qx::model::DetectFileType(file, type), S_OK);
    EXPECT_EQ(type, FT_CGM);
}

TEST(ReaderPluginDetection, EveryProbeLoadsAndFreesItsLibrary)
{
    PluginFolder folder;
    ASSERT_TRUE(folder.InstallFake("fake_plugin", "olrdCGM.so"));
    const QString file = FakeDrawing(folder);
    EXPECT_EQ(IsCgmLoadable(file), 0);
    EXPECT_EQ(IsCgmLoadable(file), 0);
    // Loaded anew for each probe: the library's start-up ran twice.
    EXPECT_EQ(folder.Calls(), (QStringList{"loaded", "probe", "loaded", "probe"}));
}

struct DxfOptionsCase {
    const char* name;
    int unit;
    const char* fontFolder;
    QStringList calls;
};

class DxfOptions : public ::testing::TestWithParam<DxfOptionsCase> {};

TEST_P(DxfOptions, ReachThePluginBeforeTheRead)
{
    const DxfOptionsCase& c = GetParam();
    PluginFolder folder;
    ASSERT_TRUE(folder.InstallFake("fake_plugin", "olrdDXF.so"));
    const QString file = FakeDrawing(folder);
    CZuvezed model;
    model.SetDxfOptions(c.unit, QString::fromUtf8(c.fontFolder));
    ASSERT_EQ(qx::model::LoadDrawingFile(file, FT_DXF, &model, 0), S_OK);
    EXPECT_EQ(folder.Calls(), c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Bridge, DxfOptions,
    ::testing::Values(DxfOptionsCase{"MetricWithoutFolder",
                                     1,
                                     "",
                                     {"loaded", "init", "unit 1", "read drawing.bin at 1016", "terminate"}},
                      DxfOptionsCase{"ImperialWithFolder",
                                     0,
                                     "/usr/share/fonts/cad",
                                     {"loaded", "init", "unit 0", "folder /usr/share/fonts/cad",
                                      "read drawing.bin at 1016", "terminate"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct VectorPluginCase {
    const char* name;
    int type;
    const char* plugin;
    // What the plug-in finds in the sink when it reads, and what the sink holds afterwards.
    int resolutionAtRead;
    int resolutionAfter;
    const char* formatName;
};

class VectorPluginLoad : public ::testing::TestWithParam<VectorPluginCase> {};

// The plug-in writes 300 into the sink's resolution while it reads: CGM keeps it, DXF has it
// replaced by the plotter units afterwards.
TEST_P(VectorPluginLoad, DrawsOnePageAndSetsTheResolutionAroundTheRead)
{
    const VectorPluginCase& c = GetParam();
    PluginFolder folder;
    ASSERT_TRUE(folder.InstallFake("fake_plugin", c.plugin));
    const QString file = FakeDrawing(folder);
    CZuvezed model;
    model.resolutionX = model.resolutionY = 4;
    ASSERT_EQ(qx::model::LoadDrawingFile(file, 0, &model, 0), S_OK);
    EXPECT_EQ(model.GetFileType(), c.type);
    EXPECT_EQ(model.GetFormatName(), QString::fromLatin1(c.formatName));
    EXPECT_EQ(model.GetDeclaredPageCount(), 1);
    // The document was ended: the drawn line is a recorded page.
    ASSERT_EQ(model.GetPageCount(), 1);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    model.GetPageExtents(0, x0, y0, x1, y1);
    EXPECT_EQ(x1 - x0, 2032);
    EXPECT_EQ(y1 - y0, 1016);
    EXPECT_TRUE(folder.Calls().contains(QStringLiteral("read drawing.bin at %1").arg(c.resolutionAtRead)));
    EXPECT_EQ(folder.Calls().last(), "terminate");
    EXPECT_EQ(model.resolutionX, c.resolutionAfter);
    EXPECT_EQ(model.resolutionY, c.resolutionAfter);
}

INSTANTIATE_TEST_SUITE_P(Bridge, VectorPluginLoad,
                         ::testing::Values(VectorPluginCase{"Cgm", FT_CGM, "olrdCGM.so", 1016, 300, "CGM"},
                                           VectorPluginCase{"Dxf", FT_DXF, "olrdDXF.so", 4, 1016,
                                                            "AutoDesk DXF"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A plug-in that kept only part of a drawing says so: what it drew stays, and the reason goes
// where a reading's failure goes (the model, stderr of an unattended run, the conversion log).
TEST(ReaderPluginExports, ADrawingCutAtThePluginsCapKeepsItsPageAndSaysWhy)
{
    PluginFolder folder;
    ASSERT_TRUE(folder.InstallFake("fake_plugin", "olrdDXF.so"));
    const QString file = FakeDrawing(folder);
    ScopedEnv cut("QX_FAKE_READ", "cut");
    qx::test::RecordingPrompt prompt;
    CZuvezed model;
    ASSERT_EQ(qx::model::LoadDrawingFile(file, FT_DXF, &model, 0), S_OK);
    EXPECT_EQ(model.GetPageCount(), 1);
    const QString why = QStringLiteral("more entities than are read (2000000 kept from a file, 20000000 "
                                       "drawn with inserts expanded); the rest is left out");
    EXPECT_EQ(model.GetLoadFailure(), (qx::model::READFAILURE{qx::model::ReadFailure::OverBound, why}));
    EXPECT_EQ(prompt.notes, QStringList{file + QStringLiteral(": over a bound: ") + why});
}

TEST(ReaderPluginExports, AMissingReadDrawsNothing)
{
    PluginFolder folder;
    ASSERT_TRUE(folder.InstallFake("fake_plugin_noread", "olrdCGM.so"));
    const QString file = FakeDrawing(folder);
    CZuvezed model;
    qx::model::ReaderContextPtr bridge;
    ASSERT_EQ(OpenCgmReader(bridge, &model), S_OK);
    EXPECT_EQ(ReadCgmFile(bridge.get(), file), E_FAIL);
    EXPECT_EQ(CloseCgmReader(bridge), S_OK);
    EXPECT_EQ(model.GetPageCount(), 0);
    EXPECT_EQ(folder.Calls(), (QStringList{"loaded", "init", "terminate"}));
}

// Without olInitReader the plug-in never gave a handle: nothing else of it is called, not the
// options, not the read and not the end.
TEST(ReaderPluginExports, AMissingInitEndsTheLoad)
{
    PluginFolder folder;
    ASSERT_TRUE(folder.InstallFake("fake_plugin_noinit", "olrdDXF.so"));
    const QString file = FakeDrawing(folder);
    CZuvezed model;
    qx::model::ReaderContextPtr bridge;
    EXPECT_EQ(OpenDxfReader(bridge, &model), E_FAIL);
    ASSERT_TRUE(bridge);
    EXPECT_EQ(SetDxfUnit(bridge.get(), 1), S_OK);
    EXPECT_EQ(ReadDxfFile(bridge.get(), file), E_FAIL);
    EXPECT_EQ(CloseDxfReader(bridge), S_OK);

    model.SetDxfOptions(1, QStringLiteral("/fonts"));
    ASSERT_EQ(qx::model::LoadDrawingFile(file, FT_DXF, &model, 0), S_OK);
    EXPECT_EQ(model.GetPageCount(), 0);
    EXPECT_EQ(folder.Calls(), (QStringList{"loaded", "loaded"}));
}

TEST(ReaderPluginExports, AMissingProbeRefusesEveryFile)
{
    PluginFolder folder;
    for (const char* name : {"olrdCGM.so", "olrdDXF.so", "olrwJPEG2000.so"})
        ASSERT_TRUE(folder.InstallFake("fake_plugin_noprobe", name));
    const QString file = FakeDrawing(folder);
    EXPECT_LT(IsCgmLoadable(file), 0);
    EXPECT_LT(IsDxfLoadable(file), 0);
    EXPECT_LT(IsJpeg2000Loadable(file), 0);
}

TEST(ReaderPluginExports, EntriesRefuseWhatTheyWereNotGiven)
{
    PluginFolder folder;
    qx::model::ReaderContextPtr context;
    EXPECT_EQ(OpenCgmReader(context, nullptr), E_INVALIDARG);
    CZuvezed model;
    // No plug-in: no bridge is handed out.
    EXPECT_EQ(OpenCgmReader(context, &model), E_FAIL);
    EXPECT_FALSE(context);
    EXPECT_EQ(ReadCgmFile(nullptr, QStringLiteral("x")), E_FAIL);
    EXPECT_EQ(SetDxfUnit(nullptr, 1), E_INVALIDARG);
    EXPECT_EQ(SetDxfFontFolder(nullptr, QStringLiteral("x")), E_INVALIDARG);
    EXPECT_EQ(CloseDxfReader(context), E_INVALIDARG);
    EXPECT_EQ(OpenJpeg2000Reader(context, nullptr), E_INVALIDARG);
    EXPECT_EQ(CloseJpeg2000Reader(context), E_INVALIDARG);
}

struct BadImageCase {
    const char* name;
    const char* mode;
};

class Jpeg2000PluginImage : public ::testing::TestWithParam<BadImageCase> {};

// A bitmap the plug-in hands back is outside input: one whose rows do not fit its block, or none,
// leaves the page empty, and the read still answers 0.
TEST_P(Jpeg2000PluginImage, ThatDoesNotHoldLeavesThePageEmpty)
{
    PluginFolder folder;
    ASSERT_TRUE(folder.InstallFake("fake_plugin", "olrwJPEG2000.so"));
    ScopedEnv mode("QX_FAKE_IMAGE", QString::fromLatin1(GetParam().mode));
    const QString file = FakeDrawing(folder);
    CZuvezed model;
    qx::model::ReaderContextPtr context;
    ASSERT_EQ(OpenJpeg2000Reader(context, &model), S_OK);
    EXPECT_EQ(ReadJpeg2000File(context.get(), file), S_OK);
    EXPECT_TRUE(context->Failure().Failed());
    EXPECT_EQ(CloseJpeg2000Reader(context), S_OK);
    EXPECT_EQ(model.GetPageCount(), 0);
    EXPECT_EQ(model.GetBitmapCount(), 0);
    EXPECT_EQ(folder.Calls(), (QStringList{"loaded", "read image at 72"}));
}

INSTANTIATE_TEST_SUITE_P(Bridge, Jpeg2000PluginImage,
                         ::testing::Values(BadImageCase{"RowsPastTheBlock", "short"},
                                           BadImageCase{"NoImage", "none"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Jpeg2000PluginImage, OverTheMemoryBudgetIsRefusedWithTheBudgetsMessage)
{
    PluginFolder folder;
    ASSERT_TRUE(folder.InstallFake("fake_plugin", "olrwJPEG2000.so"));
    ScopedEnv mode("QX_FAKE_IMAGE", QStringLiteral("100"));
    const QString file = FakeDrawing(folder);
    qx::test::RecordingPrompt prompt;
    CZuvezed model;
    model.Budget().SetLimit(std::int64_t{64} << 20);
    ASSERT_EQ(qx::model::LoadDrawingFile(file, FT_JPEG2000, &model, 0), S_OK);
    EXPECT_EQ(model.GetBitmapCount(), 0);
    ASSERT_EQ(prompt.notes.size(), 1);
    EXPECT_TRUE(prompt.notes[0].contains("over the memory budget")) << prompt.notes[0].toStdString();
    ASSERT_EQ(prompt.captions, QStringList{"Memory limit"});
    EXPECT_TRUE(prompt.texts[0].contains("64 MB")) << prompt.texts[0].toStdString();
}

} // namespace
