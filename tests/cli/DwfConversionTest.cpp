// A multi-page plot converted to DWF from the command line: one package holding every page.
#include "support/OutsideTools.h"
#include "support/ProgramRun.h"
#include "support/TempFolder.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

TEST(CommandLineDwf, ThreePagePlotBecomesOnePackageOfThreeSheets)
{
    qx::test::TempFolder work, profile;
    QFile plot(work.File("plan.plt"));
    ASSERT_TRUE(plot.open(QIODevice::WriteOnly));
    plot.write("IN;SP1;PU0,0;PD4000,0,4000,3000;PG;SP1;PU0,0;PD2000,2000;PG;SP1;LT2;PU0,0;PD3000,0;PG;");
    plot.close();
    QProcess process;
    qx::test::PrepareQuorvex(process, work.Path(), profile.Path());
    process.start(QStringLiteral(QX_BIN_DIR "/quorvex"), {"-c", "DWF", "plan.plt", "plan.dwf"});
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_FALSE(QFile::exists(work.File("plan_001.dwf")));
    const QByteArray package = qx::test::FileContents(work.File("plan.dwf"));
    ASSERT_TRUE(package.startsWith("(DWF V06.00)"));
    if (!qx::test::HaveTools({"unzip"}))
        GTEST_SKIP() << "unzip is missing";
    EXPECT_TRUE(qx::test::RunTool("unzip", {"-t", work.File("plan.dwf")}).contains("No errors detected"));
    const QByteArray manifest = qx::test::RunTool("unzip", {"-p", work.File("plan.dwf"), "manifest.xml"});
    for (const char* title : {"title=\"Sheet 1\"", "title=\"Sheet 2\"", "title=\"Sheet 3\""})
        EXPECT_TRUE(manifest.contains(title)) << title;
    EXPECT_FALSE(manifest.contains("title=\"Sheet 4\""));
}

} // namespace
