// Append File from the ribbon as a user reaches it: the chosen plot's pages follow the open
// ones, the window shows the last of them and the Pages pane lists them all.
#include "AppFixture.h"

#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "frame/MainFrame.h"
#include "frame/PageListControl.h"
#include "frame/RibbonBar.h"
#include "frame/RibbonButton.h"
#include "util/controls/QXCFileDialog.h"

#include <QDockWidget>
#include <QTabBar>
#include <QTest>
#include <QToolBox>

#include <gtest/gtest.h>

namespace ids = qx::frame::ids;
using qx::frame::CRibbonBar;
using qx::frame::CRibbonButton;
using qx::test::AppWorld;

// Clicks the real ribbon button while a callback answers the file dialog, then checks document,
// view and page list against one another. The order matters: the ribbon setting precedes the
// start, the button's tab must be showing before the click, and the callback must be in place by
// then. A plot of one page is open first, so the expected numbers follow from one page plus the
// three appended.
TEST(AppendFileCommand, RibbonButtonAppendsAllPagesAndThePagesPaneListsThem)
{
    AppWorld world;
    // Written after the world has set up its own profile and before Start, so that the frame comes
    // up with the ribbon.
    qx::Profile().WriteProfileInt(QStringLiteral("Workspace (Unicode)"), QStringLiteral("useribbon"), 1);
    const QString plan = world.dir.Write(QStringLiteral("plan.plt"), qx::test::PlotBytes());
    ASSERT_TRUE(world.Start({plan}));
    CMainFrame* frame = world.Frame();
    frame->resize(1024, 768);
    frame->show();
    ASSERT_TRUE(qx::test::WaitFor([&] { return frame->GetActiveView() != nullptr; }));
    CQuorvexView* view = frame->GetActiveView();
    if (auto* bar = frame->findChild<QDockWidget*>(QString::number(ids::kOutlookBar)))
        if (auto* panes = qobject_cast<QToolBox*>(bar->widget()))
            panes->setCurrentWidget(frame->GetPageList());
    ASSERT_EQ(frame->GetPageList()->count(), 1);

    CRibbonBar* ribbon = frame->GetRibbonBar();
    ASSERT_NE(ribbon, nullptr);
    auto* append = ribbon->Find<CRibbonButton>(ID_APPEND_FILE);
    ASSERT_NE(append, nullptr);
    // Turns the tabs until the button shows; the short wait lets the event loop lay out each tab.
    for (int tab = 0; tab < ribbon->GetTabBar()->count() && !append->isVisible(); ++tab) {
        ribbon->GetTabBar()->setCurrentIndex(tab);
        qx::test::WaitFor([] { return false; }, 20);
    }
    frame->UpdateCommandUI();
    ASSERT_TRUE(append->isVisible() && append->isEnabled());

    const QString three = QStringLiteral(QX_TEST_DATA_DIR "/plots/three-pages.plt");
    QString title;
    // The title is kept for a check after the click; it stays empty, and that check fails, if no
    // dialog is run.
    QXCFileDialog::SetModalRunner([&](QXCFileDialog& dialog) {
        title = dialog.windowTitle();
        dialog.selectFile(three);
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(append, Qt::LeftButton);
    // The callback holds references to this test's locals, so it must not outlive them.
    QXCFileDialog::SetModalRunner(nullptr);

    EXPECT_EQ(title, QStringLiteral("Append File"));
    EXPECT_EQ(view->GetDocument()->GetPageCount(), 4);
    // Pages count from 0: of 1 + 3 = 4 pages the last is 3, the same index as its list row.
    EXPECT_EQ(view->GetPage(), 3);
    EXPECT_EQ(view->GetZoomHistory().count, 0);
    CPageListControl* list = frame->GetPageList();
    ASSERT_EQ(list->count(), 4);
    EXPECT_TRUE(list->item(3)->isSelected());
    qx::test::WaitFor([] { return false; }, 100);
    qx::test::SaveScreenshot(frame, QStringLiteral("append-file.png"));
}
