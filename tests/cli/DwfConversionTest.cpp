// A multi-page plot converted to DWF from the command line: one package holding every page.
#include "support/OutsideTools.h"
#include "support/ProgramRun.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Three drawn pages go in, and the checks run from the outside in: exit status, file names, the
// leading bytes, then the archive's integrity and its manifest as unzip reads them.
TEST(CommandLineDwf, ThreePagePlotBecomesOnePackageOfThreeSheets)
{
    qx::test::TempFolder work, profile;
    QFile plot(work.File("plan.plt"));
    ASSERT_TRUE(plot.open(QIODevice::WriteOnly));
    // Each PG ends a page, and the third has nothing drawn after it.
    plot.write("IN;SP1;PU0,0;PD4000,0,4000,3000;PG;SP1;PU0,0;PD2000,2000;PG;SP1;LT2;PU0,0;PD3000,0;PG;");
    plot.close();
    QProcess process;
    qx::test::PrepareQuorvex(process, work.Path(), profile.Path());
    process.start(QStringLiteral(QX_BIN_DIR "/quorvex"), {"-c", "DWF", "plan.plt", "plan.dwf"});
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // A numbered name would mean the pages had been split into one file each.
    EXPECT_FALSE(QFile::exists(work.File("plan_001.dwf")));
    const QByteArray package = qx::test::FileContents(work.File("plan.dwf"));
    ASSERT_TRUE(package.startsWith("(DWF V06.00)"));
    // The skip comes this late so that the checks above still run where unzip is not installed.
    if (!qx::test::HaveTools({"unzip"}))
        GTEST_SKIP() << "unzip is missing";
    EXPECT_TRUE(qx::test::RunTool("unzip", {"-t", work.File("plan.dwf")}).contains("No errors detected"));
    const QByteArray manifest = qx::test::RunTool("unzip", {"-p", work.File("plan.dwf"), "manifest.xml"});
    for (const char* title : {"title=\"Sheet 1\"", "title=\"Sheet 2\"", "title=\"Sheet 3\""})
        EXPECT_TRUE(manifest.contains(title)) << title;
    // The closing PG must not add an empty fourth sheet.
    EXPECT_FALSE(manifest.contains("title=\"Sheet 4\""));
}

// The archive library comes with the first package: a program whose plug-in folder lacks the ZIP
// module still converts to other formats, and a DWF conversion says it could not write and
// leaves nothing behind.
TEST(CommandLineDwf, WithoutTheZipModuleNothingIsWrittenAndTheRunSaysSo)
{
    qx::test::TempFolder work, profile, program;
    for (const char* name : {"Quorvex.StringTable", "Quorvex.TextResources"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(QX_BIN_DIR "/") + QLatin1String(name), program.File(name)));
    ASSERT_TRUE(QDir(program.Path()).mkdir(QStringLiteral("plugins")));
    QFile plot(work.File("plan.plt"));
    ASSERT_TRUE(plot.open(QIODevice::WriteOnly));
    plot.write("IN;SP1;PU0,0;PD4000,0,4000,3000,0,3000,0,0;PU;SP0;");
    plot.close();
    // Expectations inside the lambda are EXPECT, because an ASSERT returns without a value and
    // would not compile in a function that returns a pair.
    const auto run = [&](const char* format, const char* output) {
        QProcess process;
        qx::test::PrepareQuorvex(process, work.Path(), profile.Path());
        // Starts from the environment PrepareQuorvex left, since setProcessEnvironment replaces
        // the whole set and a fresh one would lose it.
        QProcessEnvironment env = process.processEnvironment();
        env.insert(QStringLiteral("QUORVEX_PROGRAM_DIR"), program.Path());
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(QX_BIN_DIR "/quorvex"), {"-c", format, "plan.plt", output});
        EXPECT_TRUE(process.waitForFinished(120000));
        return std::make_pair(process.exitCode(), process.readAllStandardError());
    };
    const auto [dwfCode, dwfErrors] = run("DWF", "plan.dwf");
    EXPECT_EQ(dwfCode, 2);
    EXPECT_TRUE(dwfErrors.contains("cannot write: plan.dwf")) << dwfErrors.toStdString();
    EXPECT_FALSE(QFile::exists(work.File("plan.dwf")));
    // The same reduced folder must still give a PDF, which ties the DWF failure to the missing
    // module and not to the folder itself.
    const auto [pdfCode, pdfErrors] = run("PDF", "plan.pdf");
    EXPECT_EQ(pdfCode, 0) << pdfErrors.toStdString();
    EXPECT_TRUE(qx::test::FileContents(work.File("plan.pdf")).startsWith("%PDF"));
}

} // namespace
