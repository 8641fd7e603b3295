// The command line's comparison: "-compare a b" opens a in its window compared with b, and the
// frame's command ends it.
#include "gui/AppFixture.h"

#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "frame/FrameCommands.h"

#include <QAction>

#include <gtest/gtest.h>

using qx::test::AppWorld;

TEST(CompareStart, CompareSwitchShowsTheFirstFileComparedWithTheSecond)
{
    AppWorld world;
    const QString a = world.dir.Write(QStringLiteral("a.plt"), qx::test::PlotBytes(4000));
    const QString b = world.dir.Write(QStringLiteral("b.plt"), qx::test::PlotBytes(3000));
    ASSERT_TRUE(world.Start({QStringLiteral("-compare"), a, b}));
    CMainFrame* frame = world.Frame();
    frame->resize(1024, 768);
    frame->show();
    ASSERT_TRUE(qx::test::WaitFor([&] { return frame->GetActiveView() != nullptr; }));
    EXPECT_EQ(world.WindowTitles(), QStringList{QStringLiteral("a.plt")});
    CQuorvexDoc* doc = frame->GetActiveView()->GetDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetPathName(), a);
    EXPECT_TRUE(doc->IsCompareActive());
    qx::test::WaitFor([] { return false; }, 200);
    qx::test::SaveScreenshot(frame, QStringLiteral("compare-window.png"));

    // The frame's "Close Compare File" ends it.
    frame->UpdateCommandUI();
    QAction* close = frame->Commands().Action(33076);
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->isEnabled());
    close->trigger();
    EXPECT_FALSE(doc->IsCompareActive());
}
