/*
 * Drives a started application with bracketed command strings, most passed straight to
 * OnDDECommand and some sent through the instance socket, and checks the answer together with the
 * windows, markup or conversions it leaves behind. The fixture opens two drawings, and the one
 * opened last, b.plt, is what commands on the active file work on. Tiling and placing show their
 * effect on return, while zooming and closing take effect later and are waited for.
 */
#include "gui/AppFixture.h"

#include "shell/InstanceChecker.h"
#include "docview/DocFixtures.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "markup/elements/AnnotateElementPicture.h"
#include "support/OutsideTools.h"
#include "support/RecordingPrompt.h"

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
        // A fatal failure here keeps the test body from running, so the tests can rely on both
        // windows being open.
        ASSERT_TRUE(world.Start({a}));
        ASSERT_NE(world.app->OpenDocumentFile(b), nullptr);
        world.Frame()->resize(800, 600);
        // The condition stays false, so this is a plain pause of 100 ms for the windows to settle.
        qx::test::WaitFor([] { return false; }, 100);
        // Stands in for the real conversion, so convert commands write no file and leave one line
        // each in converted. The two-string arg fills %1 and %2 together, which leaves %3 for the
        // format number.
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
    // TRUE means the command was accepted, not that it had an effect: "pdfx" is answered TRUE yet
    // adds nothing to converted. A blank before the parenthesis is enough for a refusal. The
    // tiling done by the first entry is measured after the loop.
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
    // Read after the loop, so the expected width follows the frame as the commands left it.
    const int width = area->viewport()->width();
    std::vector<QRect> rects;
    for (CChildFrame* child : world.Frame()->GetDocumentWindows())
        rects.push_back(child->geometry());
    ASSERT_EQ(rects.size(), 2u);
    // The order of the window list says nothing about position; sorting by top edge makes rects[0]
    // the upper window.
    std::sort(rects.begin(), rects.end(), [](const QRect& l, const QRect& r) { return l.top() < r.top(); });
    EXPECT_EQ(rects[0].width(), width);
    EXPECT_EQ(rects[1].width(), width);
    EXPECT_EQ(rects[0].top(), 0);
    // QRect::bottom() is the last row inside the rectangle: a window at top 0 with height 250 has
    // bottom 249, and its neighbour starts at 250.
    EXPECT_EQ(rects[1].top(), rects[0].bottom() + 1);
    EXPECT_EQ(rects[1].bottom() + 1, area->viewport()->height());

    // The paths reach the conversion in their own letter case; an unknown format converts nothing.
    const QString out = world.dir.File(QStringLiteral("Out/A.pdf"));
    EXPECT_TRUE(world.app->OnDDECommand(QStringLiteral("[Convert(\"PDF\",\"%1\")]").arg(out)));
    // Without quotes, and with a blank after the comma, the arguments must come out the same as in
    // the quoted form.
    EXPECT_TRUE(world.app->OnDDECommand(QStringLiteral("[convert(pdf, %1)]").arg(out)));
    EXPECT_EQ(converted, QStringList({"b.plt -> " + out + " as 1", "b.plt -> " + out + " as 1"}));
}

TEST_F(Dde, AddXmlMarkupReadsTheTextAndAsksBeforeReadingNamedFiles)
{
    CQuorvexDoc* doc = world.Frame()->GetActiveView()->GetDocument();
    CAnnotate* markup = doc->GetAnnotate();
    // Markup text as a producer writes it: names in mixed case, a picture in base64.
    const QByteArray bmp = qx::test::BmpPicture(8, 4, 0x00FF00);
    {
        CAnnotate sent;
        // The element takes the bitmap without its 14-byte file header, so the pointer moves on by
        // 14 and the size shrinks by as much.
        ASSERT_EQ(
            sent.AddElement(std::make_unique<CAnnotateElementPicture>(
                                0, 0, 800, 400, FALSE, reinterpret_cast<const BYTE*>(bmp.constData()) + 14,
                                static_cast<std::size_t>(bmp.size() - 14)),
                            FALSE, FALSE),
            S_OK);
        ASSERT_NE(qx::test::AddRedRectangle(sent, 0, 0, 100, 100), nullptr);
        ASSERT_EQ(sent.SaveXmlFile(world.dir.File(QStringLiteral("sent.xml"))), S_OK);
    }
    const QString text =
        QString::fromUtf8(qx::test::FileContents(world.dir.File(QStringLiteral("sent.xml"))));
    ASSERT_TRUE(text.contains(QStringLiteral("<OLMarkupFormat")));
    // The first command asks nothing, so No is left for the first command that names a file and
    // Yes for its repeat.
    qx::test::RecordingPrompt prompt({qx::PromptAnswer::No, qx::PromptAnswer::Yes});
    EXPECT_TRUE(world.app->OnDDECommand(QStringLiteral("[addxmlmarkup(") + text + QStringLiteral(")]")));
    ASSERT_EQ(qx::test::MarkupElementCount(*markup), 2);
    CAnnotateElement* picture = nullptr;
    ASSERT_EQ(markup->GetElementAt(0, &picture), S_OK);
    auto* shown = dynamic_cast<CAnnotateElementPicture*>(picture);
    ASSERT_NE(shown, nullptr);
    // These are the bitmap's own 8 by 4 pixels, not the 800 by 400 boundary it is drawn in.
    EXPECT_EQ(shown->GetPictureWidth(), 8);
    EXPECT_EQ(shown->GetPictureHeight(), 4);
    EXPECT_TRUE(prompt.texts.isEmpty());

    // A picture named by its file: the text has no folder of its own, so every file asks first.
    const QString named = world.dir.Write(QStringLiteral("x.bmp"), bmp);
    const QString byName =
        QStringLiteral("[addxmlmarkup(<OLMarkupFormat><Header/><Elements><Element><Type>Picture</Type>"
                       "<Boundary x1='0' y1='0' x2='800' y2='400'/><FileName>%1</FileName>"
                       "</Element></Elements></OLMarkupFormat>)]")
            .arg(named);
    EXPECT_TRUE(world.app->OnDDECommand(byName));
    EXPECT_EQ(prompt.texts.size(), 1);
    EXPECT_EQ(qx::test::MarkupElementCount(*markup), 2) << "No reads nothing";
    // The same text asks again, so the earlier No is not remembered.
    EXPECT_TRUE(world.app->OnDDECommand(byName));
    EXPECT_EQ(prompt.texts.size(), 2);
    EXPECT_EQ(qx::test::MarkupElementCount(*markup), 3);
}

TEST_F(Dde, ViewCommandsArePostedAndRunLater)
{
    CChildFrame* active = world.Frame()->MDIGetActive();
    ASSERT_NE(active, nullptr);
    QSignalSpy posted(active, &CChildFrame::commandPosted);
    EXPECT_TRUE(world.app->OnDDECommand(QStringLiteral("[ZoomIn()]")));
    // Still zero on return: the command is waiting in the queue and runs once WaitFor lets events
    // through.
    EXPECT_EQ(posted.count(), 0);
    ASSERT_TRUE(qx::test::WaitFor([&] { return posted.count() == 1; }));
    EXPECT_EQ(posted.at(0).at(0).toInt(), 32774);

    EXPECT_TRUE(world.app->OnDDECommand(QStringLiteral("[setwindowpos(10,20,640,480)]")));
    EXPECT_EQ(world.Frame()->size(), QSize(640, 480));
    EXPECT_TRUE(world.app->OnDDECommand(QStringLiteral("[closeactivefile()]")));
    EXPECT_TRUE(qx::test::WaitFor([&] { return world.WindowTitles().size() == 1; }));
}

TEST_F(Dde, WindowPlacesNoScreenCanShowAreRefused)
{
    const QRect before = world.Frame()->geometry();
    // Covers a size at the int limit, a negative width, and corners at either end of the range;
    // 2147483647 + 640 would no longer fit an int.
    for (const char* command : {"[SetWindowPos(0,0,2147483647,2147483647)]", "[setwindowpos(10,20,-640,480)]",
                                "[setwindowpos(2147483647,2147483647,640,480)]",
                                "[setwindowpos(-2147483647,-2147483647,640,480)]"}) {
        EXPECT_FALSE(world.app->OnDDECommand(QString::fromLatin1(command))) << command;
        EXPECT_EQ(world.Frame()->geometry(), before) << command;
    }

    // From another program of the user, over the socket: refused, and the window answers the next.
    const QString socket =
        qx::app::InstanceSocketFolder() + QStringLiteral("/QuorvexPro64_CInstanceChecker_MMF");
    // SendInstanceMessage blocks until the answer comes, so it runs on its own thread while this
    // one keeps the application responding. The result is -1 when the message was not delivered,
    // which keeps that apart from 0 for a refused command.
    const auto send = [&](const QString& command) {
        auto answer = std::async(std::launch::async, [&] {
            int result = -1;
            const bool sent =
                qx::app::SendInstanceMessage(socket, qx::app::InstanceMessage::Dde, command, 5000, &result);
            return sent ? result : -1;
        });
        // A zero wait just polls the future, so events go on being handled between checks.
        EXPECT_TRUE(qx::test::WaitFor(
            [&] { return answer.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }));
        return answer.get();
    };
    EXPECT_EQ(send(QStringLiteral("[SetWindowPos(0,0,2147483647,2147483647)]")), 0);
    EXPECT_EQ(world.Frame()->geometry(), before);
    EXPECT_EQ(send(QStringLiteral("[setwindowpos(10,20,640,480)]")), 1);
    EXPECT_EQ(world.Frame()->size(), QSize(640, 480));
}

TEST_F(Dde, CommandsArriveOverTheInstanceSocket)
{
    const QString socket =
        qx::app::InstanceSocketFolder() + QStringLiteral("/QuorvexPro64_CInstanceChecker_MMF");
    // The future waits for its thread when destroyed and is declared after socket, so the captured
    // reference stays valid even if the assertion below returns early.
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
