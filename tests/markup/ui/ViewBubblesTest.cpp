// The view's info bubble as a person sees it after showing an element: a window of its own that
// hides itself after fifteen seconds.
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

// Members are destroyed in reverse order, so the view goes before the document it was given, and
// the document before the folder holding its file.
struct ViewWorld {
    qx::test::TempProfile profile;
    qx::test::TempFolder dir;
    CQuorvexDoc doc;
    CQuorvexView view;
    bool Open()
    {
        if (!doc.OnOpenDocument(dir.Write(QStringLiteral("plan.plt"), "IN;SP1;PU0,0;PD19999,14999;PU;SP0;")))
            return false;
        view.SetDocument(&doc);
        view.resize(600, 450);
        view.show();
        // Lets the pending show and resize events run, so the view has its 600 by 450 size before
        // a test zooms.
        QApplication::processEvents();
        return true;
    }
};

TEST(ViewBubbles, ZoomToElementShowsTheInfoBubbleForFifteenSeconds)
{
    ViewWorld w;
    ASSERT_TRUE(w.Open());
    ASSERT_EQ(
        w.doc.GetAnnotate()->AddElement(
            std::make_unique<CAnnotateElementNote>(2000, 2000, 3000, 2000, u"Check valve"), FALSE, FALSE),
        S_OK);
    // Index 0 is the note just added, the first annotation of a newly opened drawing.
    w.view.ZoomToElement(0);
    CBubble& bubble = w.view.GetInfoBubble();
    ASSERT_TRUE(bubble.IsVisible());
    QWidget* window = bubble.GetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(bubble.GetText().startsWith(QStringLiteral("Type  : ")));
    // The timer is found by its object name among the bubble window's children. Checking that it
    // is active and reading its interval replaces waiting the full 15000 milliseconds for the
    // bubble to hide.
    auto* timer = window->findChild<QTimer*>(QStringLiteral("1000"));
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), CQuorvexView::kInfoBubbleTimeout);
    EXPECT_EQ(CQuorvexView::kInfoBubbleTimeout, 15000);
    qx::test::SaveScreenshot(*window, QStringLiteral("infobubble.png"));
}

} // namespace
