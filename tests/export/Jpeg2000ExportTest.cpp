// The JPEG 2000 writer: what it hands the plug-in (with a recording fake), what is left when the
// plug-in is missing or fails, and the files our plug-in writes, judged by the outside decoder.
#include "../plugins/Jpeg2000Fixtures.h"
#include "../plugins/PluginFolder.h"

#include "ExportTestSupport.h"
#include "app/Settings.h"
#include "export/ExporterFactory.h"
#include "export/raster/JPEG2000Export.h"
#include "readers/FileLoad.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QColor>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using namespace qx::test;

// Settings the writer reads, restored afterwards.
class Jpeg2000Writer : public ::testing::Test {
protected:
    void SetUp() override
    {
        theSettings.RasterDpi = 150;
        theSettings.RasterBitsPerPixel = 24;
        theSettings.Jpeg2000Level = 20;
    }
    static std::unique_ptr<CExport> Make()
    {
        std::unique_ptr<CExport> dev;
        int vectorPdf = 0;
        EXPECT_EQ(qx::exporter::CreateExporter(12, dev, vectorPdf,
                                               qx::exporter::ExporterSettings::FromSettings(theSettings)),
                  S_OK);
        EXPECT_EQ(vectorPdf, 0);
        return dev;
    }
    // A red diagonal and a blue block on a w by h page.
    static void Draw(CExport& dev, double w, double h)
    {
        dev.SetColor(255, 0, 0);
        dev.SetLineWidth(3);
        dev.Line(2, 2, w - 3, h - 3);
        dev.SetColor(0, 0, 255);
        dev.Rectangle(w / 2, h / 4, w * 3 / 4, h / 2, 1);
    }
    SettingsRestore restore{&theSettings.RasterDpi, &theSettings.RasterBitsPerPixel,
                            &theSettings.Jpeg2000Level, &theSettings.MultiPage,
                            &theSettings.DocumentMemoryMB};
};

TEST_F(Jpeg2000Writer, HandsThePluginTheRateThenThe24BitPage)
{
    PluginFolder folder;
    ASSERT_TRUE(folder.InstallFake("fake_plugin", "olrwJPEG2000.so"));
    theSettings.MultiPage = 1;
    auto dev = Make();
    EXPECT_EQ(dev->IsMultiPage(), 0);
    const QString out = folder.Dir().File("page.j2k");
    ASSERT_EQ(dev->Begin(out, 0, 0, 1000, 500, 3), S_OK);
    Draw(*dev, 1000, 500);
    ASSERT_EQ(dev->End(), S_OK);
    EXPECT_EQ(folder.Calls(),
              (QStringList{"loaded", "rate 20", "write 1000 x 500, 24 bits, block 1500040, dpi 150 150"}));
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "fake");
    // Only the output remains in the folder: the plug-in wrote the private file that became it.
    EXPECT_EQ(QDir(folder.Dir().Path()).entryList({"*.j2k*"}, QDir::Files), QStringList{"page.j2k"});
}

struct MissingCase {
    const char* name;
    const char* fake; // nullptr: no plug-in in plugins/
    bool fails;       // the plug-in answers the write with a failure
    bool beginFails;
};

class Jpeg2000WriterFailure : public Jpeg2000Writer, public ::testing::WithParamInterface<MissingCase> {};

// Whatever goes wrong, no file is left under the output name, nor beside it.
TEST_P(Jpeg2000WriterFailure, LeavesNoFile)
{
    const MissingCase& c = GetParam();
    PluginFolder folder;
    if (c.fake) {
        ASSERT_TRUE(folder.InstallFake(c.fake, "olrwJPEG2000.so"));
    }
    // A library of the plug-in's name beside the output or in the working folder is never used.
    ASSERT_TRUE(
        PluginFolder::Copy(PluginFolder::FakePath("fake_plugin"), folder.Dir().File("olrwJPEG2000.so")));
    const QString oldCurrent = QDir::currentPath();
    QDir::setCurrent(folder.Dir().Path());
    ScopedEnv fails("QX_FAKE_WRITE_FAILS", c.fails ? QStringLiteral("1") : QString());
    const QString out = folder.Dir().File("page.j2k");
    auto dev = Make();
    const HRESULT begun = dev->Begin(out, 0, 0, 200, 100, 1);
    QDir::setCurrent(oldCurrent);
    if (c.beginFails) {
        EXPECT_EQ(begun, E_FAIL);
    } else {
        ASSERT_EQ(begun, S_OK);
        Draw(*dev, 200, 100);
        // The plug-in's own failure result is the writer's.
        EXPECT_TRUE(FAILED(dev->End()));
    }
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_TRUE(QDir(folder.Dir().Path()).entryList({"*.j2k*"}, QDir::Files).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Plugin, Jpeg2000WriterFailure,
                         ::testing::Values(MissingCase{"NoPlugin", nullptr, false, true},
                                           MissingCase{"NoWriteExport", "fake_plugin_nowrite", false, false},
                                           MissingCase{"WriteFails", "fake_plugin", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Jpeg2000Writer, AnExtentBeyondTheBudgetFailsBegin)
{
    TempFolder dir;
    theSettings.DocumentMemoryMB = 1024;
    auto dev = Make();
    const QString out = dir.File("huge.j2k");
    EXPECT_EQ(dev->Begin(out, 0, 0, 200000, 200000, 1), E_FAIL);
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_TRUE(QDir(dir.Path()).entryList(QDir::Files).isEmpty());
}

// Our plug-in: lossless at rate 0, exactly the page; a rate is a smaller file in one layer.
TEST_F(Jpeg2000Writer, OurPluginWritesThePageTheOutsideDecoderReads)
{
    TempFolder dir;
    // A scanned picture under the drawing, which lossless coding cannot shrink much.
    qx::PackedDib scan = qx::PackedDib::Create(250, 125, 24);
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < scan.ImageSize(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        scan.Bits()[i] = BYTE(seed >> 24);
    }
    const auto write = [&](int rate, const QString& name, QImage* page) {
        theSettings.Jpeg2000Level = rate;
        CJPEG2000Export dev(qx::exporter::ExporterSettings::FromSettings(theSettings));
        const QString out = dir.File(name);
        EXPECT_EQ(dev.Begin(out, 0, 0, 1000, 500, 1), S_OK);
        dev.Image(0, 0, 1000, 250, scan.data(), scan.size(), SRCCOPY, 0);
        Draw(dev, 1000, 500);
        if (page)
            *page = dev.PageDib().ToQImage();
        EXPECT_EQ(dev.End(), S_OK);
        return out;
    };
    QImage page;
    const QString lossless = write(0, "lossless.j2k", &page);
    const QString lossy = write(20, "lossy.j2k", nullptr);

    const QString decoded = dir.File("lossless.ppm");
    ASSERT_TRUE(ToolSucceeds("opj_decompress", {"-i", lossless, "-o", decoded}));
    const QImage back(decoded);
    EXPECT_EQ(back.size(), QSize(1000, 500));
    EXPECT_TRUE(back.allGray() == false);
    EXPECT_TRUE(SamePixels(back, page));

    // Our own reader reads it back as the same 24-bit picture.
    qx::PackedDib ours;
    int x = 0, y = 0;
    ASSERT_EQ(qx::model::LoadImageFile(lossless, ours, x, y), S_OK);
    EXPECT_EQ(ours.BitCount(), 24);
    EXPECT_TRUE(SamePixels(ours.ToQImage(), page));

    EXPECT_LT(QFileInfo(lossy).size(), QFileInfo(lossless).size());
    QProcess dump;
    dump.start("opj_dump", {"-i", lossy});
    ASSERT_TRUE(dump.waitForFinished(60000));
    const QString info = QString::fromUtf8(dump.readAllStandardOutput());
    EXPECT_TRUE(info.contains("numlayers=1")) << info.left(2000).toStdString();
    EXPECT_FALSE(info.contains(QRegularExpression("numlayers=[02-9]")));
    const QString lossyDecoded = dir.File("lossy.ppm");
    ASSERT_TRUE(ToolSucceeds("opj_decompress", {"-i", lossy, "-o", lossyDecoded}));
    EXPECT_EQ(QImage(lossyDecoded).size(), QSize(1000, 500));
}

// Only pictures are dithered at one bit: the page itself stays colour.
TEST_F(Jpeg2000Writer, AOneBitSettingKeepsARedLineRed)
{
    TempFolder dir;
    theSettings.RasterBitsPerPixel = 1;
    theSettings.Jpeg2000Level = 0;
    CJPEG2000Export dev(qx::exporter::ExporterSettings::FromSettings(theSettings));
    const QString out = dir.File("mono.j2k");
    ASSERT_EQ(dev.Begin(out, 0, 0, 300, 200, 1), S_OK);
    dev.SetColor(255, 0, 0);
    dev.SetLineWidth(5);
    dev.Line(0, 100, 299, 100);
    ASSERT_EQ(dev.End(), S_OK);
    const QString decoded = dir.File("mono.ppm");
    ASSERT_TRUE(ToolSucceeds("opj_decompress", {"-i", out, "-o", decoded}));
    const QImage back(decoded);
    ASSERT_EQ(back.size(), QSize(300, 200));
    EXPECT_EQ(QColor(back.pixel(150, 100)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(back.pixel(150, 10)), QColor(255, 255, 255));
}

} // namespace
