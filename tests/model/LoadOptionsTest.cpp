// A load follows the options its caller gave the model: the program's own settings saying
// otherwise change neither the type a file is given nor what is recorded.
#include "app/Settings.h"
#include "model/FileTypes.h"
#include "model/Zuvezed.h"
#include "readers/FileLoad.h"
#include "support/TempFolder.h"
#include "support/ScopedSetting.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace qx::model;
using qx::test::TempFolder;

namespace {

TEST(LoadOptions, DetectionFollowsTheModelsOptionsNotTheProgramSettings)
{
    // Two instructions in a row pass only the lenient scan for plot files.
    TempFolder dir;
    const QString plot = dir.Write(QStringLiteral("short.plt"), "IN;SP1;PA0,0;PD1016,0;");
    qx::test::ScopedSetting restore(theSettings.StrictTypeDetection);
    struct Case {
        int program;
        int given;
        HRESULT loaded;
    };
    const Case cases[] = {{1, 0, S_OK}, {0, 1, E_FAIL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        theSettings.StrictTypeDetection = c.program;
        LoadOptions options = LoadOptions::FromSettings(theSettings);
        options.strictTypeDetection = c.given;
        int type = 0;
        EXPECT_EQ(DetectFileType(plot, type, options), c.loaded);
        CZuvezed model;
        model.SetLoadOptions(options);
        EXPECT_EQ(LoadDrawingFile(plot, 0, &model, 0), c.loaded);
        EXPECT_EQ(model.GetFileType(), c.loaded == S_OK ? FT_HPGL : 0);
    }
}

TEST(LoadOptions, ArcsAreMeasuredAtTheModelsResolution)
{
    qx::test::ScopedSetting restore(theSettings.ArcResolution);
    // Half a turn starting just past 0: four chords a circle miss its top, sixty nearly reach it.
    const auto height = [](int programResolution, int givenResolution) {
        theSettings.ArcResolution = programResolution;
        LoadOptions options = LoadOptions::FromSettings(theSettings);
        options.arcResolution = givenResolution;
        CZuvezed model;
        model.SetLoadOptions(options);
        model.Arc(0, 0, 10000, 0.1, std::numbers::pi);
        model.EndDocument();
        return model.GetPage(0).maxY - model.GetPage(0).minY;
    };
    EXPECT_EQ(height(60, 4), height(4, 4));
    EXPECT_EQ(height(4, 60), height(60, 60));
    EXPECT_LT(height(60, 4), height(4, 60));
}

TEST(LoadOptions, TheDocumentBudgetComesWithTheOptions)
{
    qx::test::ScopedSetting restore(theSettings.DocumentMemoryMB);
    theSettings.DocumentMemoryMB = 0;
    LoadOptions options = LoadOptions::FromSettings(theSettings);
    options.documentBudget = std::int64_t{1} << 20;
    CZuvezed model;
    model.SetLoadOptions(options);
    // A 2 MB picture does not fit a 1 MB document, whatever the program's own limit.
    EXPECT_EQ(model.Bitmap(0, 0, 1000, 1000, qx::PackedDib::Create(1000, 700, 24), 0, 0), E_OUTOFMEMORY);
    EXPECT_EQ(model.GetBitmapCount(), 0);
}

} // namespace
