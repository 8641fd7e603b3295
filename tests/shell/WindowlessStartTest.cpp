// Which command-line runs start without the platform's graphics part: only plots converted on
// their own, with no markup that could hold a picture drawn with the system's fonts.
#include "support/TempFolder.h"
#include "support/TempProfile.h"

#include "app/QXCommandLineInfo.h"
#include "markup/MarkupDefaults.h"
#include "platform/ProfileStore.h"
#include "shell/WindowlessRun.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

bool NeedsGui(const QStringList& arguments)
{
    CQXCommandLineInfo cmd;
    ParseCommandLine(cmd, arguments);
    return qx::app::NeedsGuiPlatform(cmd, arguments);
}

TEST(WindowlessStart, OnlyAPlainPlotConversionGoesWithoutTheGraphicsPart)
{
    qx::test::TempProfile profile;
    qx::test::TempFolder dir;
    const QByteArray plotBytes("IN;SP1;PU0,0;PD1000,0,1000,1000;PU;PA100,100;LBplan\x03;SP0;");
    const QString plot = dir.Write(QStringLiteral("plan.plt"), plotBytes);
    const QString marked = dir.Write(QStringLiteral("marked.plt"), plotBytes);
    dir.Write(QStringLiteral("marked.qxm"), QByteArray("markup"));
    const QString picture =
        dir.Write(QStringLiteral("picture.png"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    const QString out = dir.File(QStringLiteral("out.svg"));
    struct Case {
        QStringList arguments;
        bool gui;
    };
    const Case cases[] = {
        {{"-c", "SVG", plot, out}, false},
        {{"-c", "SVG", plot}, false},
        {{"-C", "PDF", plot, out}, false},
        // Markup beside the plot may hold a metafile picture.
        {{"-c", "SVG", marked, out}, true},
        // Another type may be, or hold, a metafile.
        {{"-c", "SVG", picture, out}, true},
        {{"-c", "SVG", dir.File(QStringLiteral("missing.plt")), out}, true},
        // A pattern goes as every file it matches would; one that matches nothing needs nothing.
        {{"-c", "SVG", dir.File(QStringLiteral("pla?.*")), dir.Path()}, false},
        {{"-c", "SVG", dir.File(QStringLiteral("*.plt")), dir.Path()}, true},
        {{"-c", "SVG", dir.File(QStringLiteral("p*")), dir.Path()}, true},
        {{"-c", "SVG", dir.File(QStringLiteral("none*")), dir.Path()}, false},
        // Any other switch, the platform's own among them, or another kind of run.
        {{"-c", "SVG", plot, out, "-platform", "offscreen"}, true},
        {{"-ro90", "-c", "SVG", plot, out}, true},
        {{"-ci", "SVG", plot, out}, true},
        {{"-cm", "PDF", plot, out}, true},
        {{"-analyze", plot}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NeedsGui(c.arguments), c.gui) << c.arguments.join(u' ').toStdString();

    // A pattern that goes without the graphics part hands on the files it was judged by, and
    // only those are converted.
    qx::convert::PatternFiles checked;
    CQXCommandLineInfo cmd;
    const QStringList arguments{"-c", "SVG", dir.File(QStringLiteral("pla*")), dir.Path()};
    ParseCommandLine(cmd, arguments);
    ASSERT_FALSE(qx::app::NeedsGuiPlatform(cmd, arguments, &checked));
    EXPECT_EQ(checked.names, QStringList{"plan.plt"});
    EXPECT_EQ(checked.folder, dir.Path() + u'/');
    dir.Write(QStringLiteral("plan2.plt"), plotBytes);
    ASSERT_EQ(qx::app::RunWindowless(arguments, &checked), 0);
    EXPECT_TRUE(QFileInfo::exists(dir.File(QStringLiteral("plan.svg"))));
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("plan2.svg"))));

    // A large pattern is probed file by file on several threads at once: one file that is no plot
    // anywhere among many plots is found, wherever it lies; without it all of them go.
    qx::test::TempFolder many;
    for (int i = 0; i < 300; ++i)
        many.Write(QStringLiteral("s%1.plt").arg(i, 3, 10, QLatin1Char('0')), plotBytes);
    const QStringList manyPlots{"-c", "SVG", many.File(QStringLiteral("s*")), many.Path()};
    EXPECT_FALSE(NeedsGui(manyPlots));
    for (const char* odd : {"s000.plt", "s151.plt", "s299.plt"}) {
        const QString name = QString::fromLatin1(odd);
        many.Write(name, QByteArray("not a plot at all"));
        EXPECT_TRUE(NeedsGui(manyPlots)) << odd;
        many.Write(name, plotBytes);
    }
    EXPECT_FALSE(NeedsGui(manyPlots));

    // The profile's own markup extension, and its default markup file, count as markup too.
    qx::Profile().WriteProfileString(kMarkupSection, QStringLiteral("Extension"), QStringLiteral("mkp"));
    EXPECT_FALSE(NeedsGui({"-c", "SVG", plot, out}));
    dir.Write(QStringLiteral("plan.mkp"), QByteArray("markup"));
    EXPECT_TRUE(NeedsGui({"-c", "SVG", plot, out}));
    const QString other = dir.Write(QStringLiteral("other.plt"), plotBytes);
    EXPECT_FALSE(NeedsGui({"-c", "SVG", other, out}));
    qx::Profile().WriteProfileString(kMarkupSection, QStringLiteral("DefaultFile"),
                                     dir.File(QStringLiteral("d.qxm")));
    EXPECT_TRUE(NeedsGui({"-c", "SVG", other, out}));
}

} // namespace
