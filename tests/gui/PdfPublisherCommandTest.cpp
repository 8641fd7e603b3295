// The PDF Publisher command of the frame: there for every document, but not where the command
// line forbids saving.
#include "AppFixture.h"

#include "docview/QuorvexView.h"
#include "frame/FrameCommands.h"
#include "frame/MainFrame.h"

#include <gtest/gtest.h>

using qx::test::AppWorld;

TEST(PdfPublisherCommand, IsEnabledUnlessTheRunMayNotSave)
{
    AppWorld world;
    const QString plan = world.dir.Write(QStringLiteral("a.plt"), qx::test::PlotBytes());
    struct Case {
        QStringList arguments;
        bool enabled;
    };
    const Case cases[] = {{{plan}, true}, {{plan, "-nosave"}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        ASSERT_TRUE(world.Start(c.arguments));
        ASSERT_NE(world.Frame()->GetActiveView(), nullptr);
        EXPECT_EQ(world.Frame()->Commands().State(ID_PDF_PUBLISHER).enabled, c.enabled);
        world.Stop();
    }
}
