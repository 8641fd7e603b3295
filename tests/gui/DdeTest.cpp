/*
 * Sends bracketed text commands to a running application and checks the returned result, the
 * window changes and the conversions asked for. The fixture opens two plots and swaps the
 * conversion hook for a recorder, so a convert command writes no file and leaves one line of text
 * instead. Two tests call the command handler directly; the last goes through the instance socket
 * from a second thread, while the test's own thread keeps handling events.
 */
#include "AppFixture.h"

#include "app/gui/InstanceChecker.h"
#include "docview/QuorvexDoc.h"

#include <QMdiArea>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <future>

using qx::test::AppWorld;

namespace {

class Dde : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString a = world.dir.Write(QStringLiteral("a.plt"), qx::test::PlotBytes());
        const QString b = world.dir.Write(QStringLiteral("b.plt"), qx::test::PlotBytes(2000));
        ASSERT_TRUE(world.Start({a}));
        ASSERT_NE(world.app->OpenDocumentFile(b), nullptr);
        world.Frame()->resize(800, 600);
        // The condition never holds, so this waits out the full timeout and lets pending window
        // events settle before a test measures geometry.
        qx::test::WaitFor([] { return false; }, 100);
        world.app->m_convertDocument = [this](CQuorvexDoc& doc, const QString& output, int format) {
            converted << QStringLiteral("%1 -> %2 as %3").arg(doc.GetTitle(), output).arg(format);
            return TRUE;
        };
    }
    AppWorld world;
    QStringList converted;
};

} // namespace

TEST_F(Dde, CommandWordsIgnoreCaseArgumentsKeepIt)
{
    struct Case {
        const char* command;
        BOOL result;
    };
    // A space before the parenthesis or an unclosed quote fails the command. An unknown conversion
    // format still returns TRUE, so only the recorder can show that nothing was converted.
    const Case cases[] = {
        {"[TILEHORZ()]", TRUE},
        {"[tilehorz ()]", FALSE},
        {"[nosuchcommand()]", FALSE},
        {"[showmainwindow(maximized)]", FALSE},
        {"[setactivefile(\"/no/closing/quote)]", FALSE},
        {"[convert(\"pdfx\",\"/tmp/x.pdf\")]", TRUE},
        {"[setwindowpos(10,20)]", TRUE},
        {"[zoomin()]", TRUE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(world.app->OnDDECommand(QString::fromLatin1(c.command)), c.result) << c.command;

    // Horizontal tiling stacks the two windows, each the full width.
    QMdiArea* area = world.Frame()->GetMdiArea();
    const int width = area->viewport()->width();
    std::vector<QRect> rects;
    for (CChildFrame* child : world.Frame()->GetDocumentWindows())
        rects.push_back(child->geometry());
    ASSERT_EQ(rects.size(), 2u);
    // Sorted by top edge, so the checks don't depend on the order in which the windows are listed.
    // QRect::bottom() is top + height - 1, hence the + 1: in a viewport 500 high the windows cover
    // rows 0 to 249 and 250 to 499.
    std::sort(rects.begin(), rects.end(), [](const QRect& l, const QRect& r) { return l.top() < r.top(); });
    EXPECT_EQ(rects[0].width(), width);
    EXPECT_EQ(rects[1].width(), width);
    EXPECT_EQ(rects[0].top(), 0);
    EXPECT_EQ(rects[1].top(), rects[0].bottom() + 1);
    EXPECT_EQ(rects[1].bottom() + 1, area->viewport()->height());

    // The paths reach the conversion in their own letter case; an unknown format converts nothing.
    const QString out = world.dir.File(QStringLiteral("Out/A.pdf"));
    EXPECT_TRUE(world.app->OnDDECommand(QStringLiteral("[Convert(\"PDF\",\"%1\")]").arg(out)));
    EXPECT_TRUE(world.app->OnDDECommand(QStringLiteral("[convert(pdf, %1)]").arg(out)));
    // Exactly two entries: the quoted and the bare form give the same result, and the earlier
    // "pdfx" command added none.
    EXPECT_EQ(converted, QStringList({"b.plt -> " + out + " as 1", "b.plt -> " + out + " as 1"}));
}

TEST_F(Dde, ViewCommandsArePostedAndRunLater)
{
    CChildFrame* active = world.Frame()->MDIGetActive();
    ASSERT_NE(active, nullptr);
    QSignalSpy posted(active, &CChildFrame::commandPosted);
    EXPECT_TRUE(world.app->OnDDECommand(QStringLiteral("[ZoomIn()]")));
    // Still zero right after the call returned: the command runs only once WaitFor lets events
    // through.
    EXPECT_EQ(posted.count(), 0);
    ASSERT_TRUE(qx::test::WaitFor([&] { return posted.count() == 1; }));
    EXPECT_EQ(posted.at(0).at(0).toInt(), 32774);

    EXPECT_TRUE(world.app->OnDDECommand(QStringLiteral("[setwindowpos(10,20,640,480)]")));
    EXPECT_EQ(world.Frame()->size(), QSize(640, 480));
    EXPECT_TRUE(world.app->OnDDECommand(QStringLiteral("[closeactivefile()]")));
    EXPECT_TRUE(qx::test::WaitFor([&] { return world.WindowTitles().size() == 1; }));
}

TEST_F(Dde, CommandsArriveOverTheInstanceSocket)
{
    const QString socket =
        qx::app::InstanceSocketFolder() + QStringLiteral("/QuorvexPro64_CInstanceChecker_MMF");
    // The send blocks its caller until the answer comes or the timeout ends, so it runs on another
    // thread; on this one it would hold up the event loop that has to answer. -1 stands for a
    // failed send.
    auto answer = std::async(std::launch::async, [&] {
        int result = -1;
        const bool sent = qx::app::SendInstanceMessage(socket, qx::app::InstanceMessage::Dde,
                                                       QStringLiteral("[cascade()]"), 5000, &result);
        return sent ? result : -1;
    });
    ASSERT_TRUE(qx::test::WaitFor(
        [&] { return answer.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(answer.get(), 1);
}
