// The view's two bubbles as a person sees them: the info bubble after showing an element, and the
// note bubble while the pointer rests on a note.
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "markup/Annotate.h"
#include "markup/elements/AnnotateElementNote.h"
#include "support/Screenshot.h"
#include "support/TempFolder.h"
#include "support/TempProfile.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The visible bubble windows of the program.
std::vector<QWidget*> ShownBubbles()
{
    std::vector<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("bubble") && w->isVisible())
            shown.push_back(w);
    return shown;
}

struct ViewWorld {
    qx::test::TempProfile profile;
    qx::test::TempFolder dir;
    CQuorvexDoc doc;
    CQuorvexView view;
    bool Open()
    {
        if (!doc.OnOpenDocument(dir.Write(QStringLiteral("plan.plt"), "IN;SP1;PU0,0;PD20000,0,20000,15000,0,15000,0,0;SP0;")))
            return false;
        view.SetDocument(&doc);
        view.resize(600, 450);
        view.show();
        QApplication::processEvents();
        return true;
    }
};

TEST(ViewBubbles, ZoomToElementShowsTheInfoBubbleForFifteenSeconds)
{
    ViewWorld w;
    ASSERT_TRUE(w.Open());
    ASSERT_EQ(w.doc.GetAnnotate()->AddElement(std::make_unique<CAnnotateElementNote>(2000, 2000, 3000, 2000, u"Check valve"),
                                              FALSE, FALSE),
              S_OK);
    w.view.ZoomToElement(0);
    CBubble& bubble = w.view.GetInfoBubble();
    ASSERT_TRUE(bubble.IsVisible());
    QWidget* window = bubble.GetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(bubble.GetText().startsWith(QStringLiteral("Type  : ")));
    auto* timer = window->findChild<QTimer*>(QStringLiteral("1000"));
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), CQuorvexView::kInfoBubbleTimeout);
    EXPECT_EQ(CQuorvexView::kInfoBubbleTimeout, 15000);
    qx::test::SaveScreenshot(*window, QStringLiteral("infobubble.png"));
}

TEST(ViewBubbles, HoveringANoteShowsItsTypeAndTextUntilThePointerLeaves)
{
    ViewWorld w;
    ASSERT_TRUE(w.Open());
    const QPoint centre = w.view.viewport()->rect().center();
    int x = centre.x(), y = centre.y();
    w.view.ClientToDrawing(x, y, FALSE);
    ASSERT_EQ(w.doc.GetAnnotate()->AddElement(
                  std::make_unique<CAnnotateElementNote>(x - 500, y - 500, 1000, 1000, u"Check the valve"), FALSE, FALSE),
              S_OK);
    w.view.viewport()->update();
    QApplication::processEvents();
    ASSERT_TRUE(ShownBubbles().empty());

    QTest::mouseMove(w.view.viewport(), centre);
    QApplication::processEvents();
    const auto shown = ShownBubbles();
    ASSERT_EQ(shown.size(), 1u);
    const QStringList lines = shown.front()->windowTitle().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], "Check the valve");
    EXPECT_FALSE(lines[0].isEmpty());
    qx::test::SaveScreenshot(*shown.front(), QStringLiteral("notebubble.png"));
    // No timeout: still up a moment later while the pointer rests there.
    QTest::qWait(200);
    EXPECT_EQ(ShownBubbles().size(), 1u);

    QTest::mouseMove(w.view.viewport(), QPoint(3, 3));
    QApplication::processEvents();
    EXPECT_TRUE(ShownBubbles().empty());
}

} // namespace
