// The unattended conversions and reports run in a program that has no window toolkit at all: this
// test program links no widget library, so whatever they need, they need without a window.
#include "convert/UnattendedConversion.h"

#include "app/QXCommandLineInfo.h"
#include "app/Settings.h"
#include "convert/DocumentConversion.h"
#include "convert/DrawingFile.h"
#include "support/OutsideTools.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>

namespace {

using qx::test::TempFolder;

// A closed square on pen 1, size plotter units a side.
QByteArray Square(int size)
{
    const QByteArray n = QByteArray::number(size);
    // One PD visits the other three corners and returns to the start. With 1016 plotter units to
    // the inch, Square(4000) is a little under four inches wide.
    return "IN;SP1;PU0,0;PD" + n + ",0," + n + "," + n + ",0," + n + ",0,0;PU;SP0;";
}

// Takes the same way as a real start: the switches are parsed, the run is recognised as
// windowless, then it is carried out with the global settings. The check is an EXPECT because an
// ASSERT can't be used in a function that returns a value.
int RunCommandLine(const QStringList& arguments)
{
    CQXCommandLineInfo cmd;
    ParseCommandLine(cmd, arguments);
    EXPECT_TRUE(qx::convert::IsWindowlessRun(cmd)) << arguments.join(u' ').toStdString();
    return qx::convert::RunUnattendedConversion(cmd, theSettings);
}

TEST(UnattendedConversion, EveryModeWritesItsOutputWithoutAWindow)
{
    TempFolder dir;
    const QString a = dir.Write(QStringLiteral("a.plt"), Square(4000));
    const QString b = dir.Write(QStringLiteral("b.plt"), Square(2000));
    // These 64 bytes hold no plotter command, so the file has a plot's extension without a plot's
    // content.
    const QString junk = dir.Write(QStringLiteral("junk.plt"), QByteArray(64, '\x01'));
    const QString list = dir.Write(QStringLiteral("files.lst"), (a + u'\n' + b + u'\n').toUtf8());
    const QString out = dir.File(QStringLiteral("out"));
    // The folder is made beforehand, so the list and pattern cases have a real folder as their
    // target.
    ASSERT_TRUE(QDir().mkpath(out));
    struct Case {
        const char* name;
        QStringList arguments;
        int exitCode;
        QStringList outputs;
    };
    // The pattern ?.plt takes a.plt and b.plt but not junk.plt, whose name is longer than one
    // character. The expected outputs all have different names, so a file left by one case can't
    // satisfy another. The two log cases name no output: the log goes beside the input.
    const Case cases[] = {
        {"one file", {"-c", "SVG", a, dir.File("a.svg")}, 0, {dir.File("a.svg")}},
        {"a list", {"-c", "PNG", list, out, "-f"}, 0, {out + "/a.png", out + "/b.png"}},
        {"a pattern", {"-c", "TIF", dir.Path() + "/?.plt", out}, 0, {out + "/a.tif", out + "/b.tif"}},
        {"merged", {"-cm", "PDF", list, dir.File("both.pdf")}, 0, {dir.File("both.pdf")}},
        {"analysis", {"-analyze", a}, 0, {dir.File("a.log")}},
        {"page information", {"-logonly", b}, 0, {dir.File("b.log")}},
        {"an unknown format", {"-c", "NOSUCH", a, dir.File("x.out")}, qx::convert::kExitInputFailed, {}},
        {"an input that is no drawing",
         {"-c", "SVG", junk, dir.File("j.svg")},
         qx::convert::kExitInputFailed,
         {}},
        {"an output that is the input", {"-c", "SVG", a, a}, qx::convert::kExitOutputFailed, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunCommandLine(c.arguments), c.exitCode);
        // A missing file has size 0 for QFileInfo, so this one check covers both a file that was
        // not written and an empty one.
        for (const QString& output : c.outputs)
            EXPECT_GT(QFileInfo(output).size(), 0) << output.toStdString();
    }
    EXPECT_EQ(qx::test::FileContents(a), Square(4000)) << "the refused output left its input alone";
    // Two plots in the list must become two pages of one PDF. Without pdfinfo on the machine only
    // this check is dropped.
    if (qx::test::HaveTools({"pdfinfo"}))
        EXPECT_EQ(qx::test::PdfInfo(dir.File("both.pdf")).value(QStringLiteral("Pages")),
                  QStringLiteral("2"));
}

// A caller that needs other switches changes its request, never the settings: the settings'
// scale leaves a conversion with its own scale alone.
TEST(UnattendedConversion, TheRequestNotTheSettingsDecides)
{
    TempFolder dir;
    qx::convert::CDrawingFile drawing;
    // 1016 plotter units are one inch, which makes the expected pixel width equal to the
    // resolution.
    const QString plot = dir.Write(QStringLiteral("p.plt"), Square(1016));
    const int png = CSettings::GetExportFormatFromName(QStringLiteral("PNG"));
    // The request is filled from the settings once. What is changed in it below has to count, and
    // what is changed in the settings afterwards must not.
    qx::convert::CONVERSIONREQUEST request = qx::convert::RequestFromSettings(theSettings);
    ASSERT_TRUE(drawing.Open(plot, request));
    request.replay.scalingType = 0;
    request.exporter.rasterDpi = 100;
    // The settings are global and shared with the other tests of this program, so the values
    // changed here are kept to be put back.
    const int savedScaling = theSettings.ScalingType;
    const double savedScale = theSettings.ExportScale;
    theSettings.ScalingType = 0;
    QSize sizes[2];
    for (int i = 0; i < 2; ++i) {
        // The two rounds ask for scales 1 and 2 from the same open drawing, so the second also
        // shows that the first left the drawing usable.
        request.exportScale = i + 1;
        request.path = dir.File(QStringLiteral("p%1.png").arg(i));
        request.format = png;
        // If the conversion looked here for its scale, both pictures would be about 700 pixels
        // wide instead of 100 and 200.
        theSettings.ExportScale = 7.0;
        ASSERT_EQ(qx::convert::ConvertDocument(drawing.GetConversionSource(), request),
                  qx::convert::ConversionResult::Written);
        // The size comes from the written file. A picture that can't be loaded has size 0 x 0 and
        // fails the width checks below.
        sizes[i] = QImage(request.path).size();
        EXPECT_EQ(theSettings.ExportScale, 7.0);
    }
    theSettings.ScalingType = savedScaling;
    theSettings.ExportScale = savedScale;
    // One inch at 100 pixels per inch, then twice that.
    EXPECT_NEAR(sizes[0].width(), 100, 2);
    EXPECT_NEAR(sizes[1].width(), 2 * sizes[0].width(), 2);
}

} // namespace
