// A conversion whose device fails a call: the replay stops at the first failed call, whichever
// it was, and the conversion fails without leaving a file; without failures the device sees
// exactly the calls it saw before.
#include "ExportTestSupport.h"
#include "app/Settings.h"
#include "export/ExporterFactory.h"
#include "export/ExportReplay.h"
#include "readers/FileLoad.h"
#include "model/WorkLimit.h"
#include "model/Zuvezed.h"
#include "support/RecordingExport.h"
#include "support/RecordingPrompt.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <utility>

namespace {

const QString kPlot = QStringLiteral(QX_TEST_DATA_DIR "/plots/three-pages.plt");
const QString kExpected = QStringLiteral(QX_TEST_DATA_DIR "/replay/three-pages.calls");

class ReplayFailure : public ::testing::Test {
protected:
    void SetUp() override
    {
        theSettings.ScalingType = 0;
        theSettings.UseFilePaperSize = 0;
        theSettings.ConversionLogEnabled = 0;
        theSettings.UseLA = 1;
        theSettings.UseUL = 1;
        ASSERT_EQ(qx::model::LoadDrawingFile(kPlot, 0, &model, 0), S_OK);
        ASSERT_EQ(model.GetPagesBuilt(), 3);
    }
    qx::test::SettingsRestore restore{&theSettings.ScalingType, &theSettings.UseFilePaperSize,
                                      &theSettings.ConversionLogEnabled, &theSettings.UseLA,
                                      &theSettings.UseUL};

    // Every page into one multi-page file, as the conversion commands do it: End's answer is the
    // conversion's.
    HRESULT Convert(CRecordingExport& dev, const QString& out)
    {
        dev.SetMultiPage(1);
        dev.SetTextMode(1);
        dev.SetWriteFile(true);
        if (FAILED(dev.Begin(out, 0, 0, 100, 100, 3)))
            return E_FAIL;
        EXPORTOPTIONS o;
        o.page = -1;
        CExportReplay::ExportPage(model, &dev, &o);
        return dev.End();
    }

    CZuvezed model;
    qx::test::TempFolder dir;
};

TEST_F(ReplayFailure, WithoutFailuresTheDeviceSeesTheSameCallsAsBefore)
{
    CRecordingExport dev;
    const QString out = dir.File(QStringLiteral("plan.calls"));
    ASSERT_EQ(Convert(dev, out), S_OK);
    std::string written = qx::test::ReadFileBytes(out);
    // The output folder differs from run to run.
    const std::string folder = QFile::encodeName(dir.Path()).toStdString();
    for (std::size_t at = written.find(folder); at != std::string::npos; at = written.find(folder))
        written.replace(at, folder.size(), "OUT");
    if (qEnvironmentVariableIsSet("QX_UPDATE_EXPECTED")) {
        QFile f(kExpected);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(written.data(), qint64(written.size()));
    }
    EXPECT_EQ(written, qx::test::ReadFileBytes(kExpected));
}

TEST_F(ReplayFailure, FirstFailedCallOnPageTwoFailsTheConversionAndLeavesNoFile)
{
    struct Case {
        const char* name;
        const char* operation;
        HRESULT result;
    };
    // The hatch of page two draws its lines as two-point polylines, the only ones of that page.
    for (const Case c : {Case{"NewPage", "NewPage", E_FAIL}, Case{"Text", "Text", E_FAIL},
                         Case{"HatchFillPolygon", "Polyline", E_OUTOFMEMORY}}) {
        SCOPED_TRACE(c.name);
        CRecordingExport dev;
        dev.FailOn(c.operation, c.result, 1);
        const QString out = dir.File(QStringLiteral("plan.calls"));
        EXPECT_TRUE(FAILED(Convert(dev, out)));
        EXPECT_FALSE(QFile::exists(out));
        EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        // Nothing is sent after the failed call but the caller's End.
        const std::vector<std::string>& calls = dev.Calls();
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls.back(), "End");
        EXPECT_EQ(calls[calls.size() - 2].rfind(c.operation, 0), 0u) << calls[calls.size() - 2];
        EXPECT_EQ(dev.CallsOf({"NewPage"}).size(), std::string(c.operation) == "NewPage" ? 2u : 1u);
    }
}

TEST_F(ReplayFailure, WritingPastTheDocumentsWorkFailsTheConversionWithTheLimitsMessage)
{
    // The steps of a tiny file: fewer than the plot's records.
    qx::model::SetWorkAllowed(model, 20);
    qx::test::RecordingPrompt prompt;
    CRecordingExport dev;
    const QString out = dir.File(QStringLiteral("plan.calls"));
    EXPECT_TRUE(FAILED(Convert(dev, out)));
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    ASSERT_EQ(prompt.texts.size(), 1);
    EXPECT_TRUE(prompt.texts[0].contains(QLatin1String("WorkPerInputByte"))) << prompt.texts[0].toStdString();
}

// Each page written has the steps a render of a page may take: a long document of short pages
// goes out whole.
TEST(ReplayWork, EveryPageHasTheStepsOfOneRender)
{
    CZuvezed model;
    for (int page = 0; page < 3; ++page) {
        for (int i = 0; i < 100; ++i)
            model.Line(0, i * 10, 1000, i * 10);
        model.NewPage();
    }
    model.EndDocument();
    ASSERT_EQ(model.GetPagesBuilt(), 3);
    qx::test::TempFolder dir;
    for (const auto& [steps, written] : {std::pair{150, true}, std::pair{50, false}}) {
        SCOPED_TRACE(steps);
        qx::model::SetWorkAllowed(model, steps);
        qx::test::RecordingPrompt prompt;
        CRecordingExport dev;
        dev.SetMultiPage(1);
        dev.SetWriteFile(true);
        const QString out = dir.File(QStringLiteral("pages.calls"));
        ASSERT_EQ(dev.Begin(out, 0, 0, 100, 100, 3), S_OK);
        EXPORTOPTIONS o;
        o.page = -1;
        CExportReplay::ExportPage(model, &dev, &o);
        EXPECT_EQ(SUCCEEDED(dev.End()), written);
        EXPECT_EQ(QFile::exists(out), written);
        EXPECT_EQ(prompt.texts.isEmpty(), written);
        QFile::remove(out);
    }
}

TEST_F(ReplayFailure, EveryWriterDropsAnOutputTheReplayCouldNotFinish)
{
    for (int format = 0; format <= 64; ++format) {
        if (!qx::exporter::HasExporter(format))
            continue;
        SCOPED_TRACE(format);
        std::unique_ptr<CExport> dev;
        int vectorPdf = 1;
        ASSERT_EQ(qx::exporter::CreateExporter(format, dev, vectorPdf,
                                               qx::exporter::ExporterSettings::FromSettings(theSettings)),
                  S_OK);
        const QString out = dir.File(QStringLiteral("out.%1").arg(format));
        ASSERT_EQ(dev->Begin(out, 0, 0, 3000, 3000, 3), S_OK);
        EXPORTOPTIONS o;
        o.page = -1;
        CExportReplay::ExportPage(model, dev.get(), &o);
        // The device failed a call on the way.
        dev->FailOutput(E_FAIL);
        EXPECT_TRUE(FAILED(dev->End()));
        EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}

} // namespace
