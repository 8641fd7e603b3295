// Page changes of the view (keys, commands, the "Goto Page" dialog) and the zoom box.
#include "docview/DocFixtures.h"
#include "docview/GotoPage.h"
#include "docview/PaintedView.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

namespace {

// Drives the view through keys, commands, the modal page dialog and the zoom box, then compares
// its state with the calls the recording frame received. Tests call Show first, which presents
// generated plot pages in a client area small enough to scroll and leaves the zoom history empty.
// The frame's calls pile up in one list, so a test clears it before the action it measures. The
// view counts pages from 0, the dialog's entries from 1.
class PageNavigationTest : public qx::test::PaintedViewTest {
protected:
    void Show(int pages)
    {
        Open(qx::test::HpglPages(pages));
        Present(0.5, 200, 150);
    }
};

TEST_F(PageNavigationTest, KeysWalkThePagesKeepingTheViewAndEmptyingTheHistory)
{
    Show(3);
    view.ZoomIn();
    view.RotateLeft();
    view.horizontalScrollBar()->setValue(20);
    const double zoom = view.GetZoom();
    ASSERT_GT(view.GetZoomHistory().count, 0);
    frame.calls.clear();

    std::vector<int> pages;
    // Three presses on three pages go 0 to 1, 1 to 2, then nowhere, so only two combo updates are
    // expected below.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(&view, Qt::Key_PageDown);
        pages.push_back(view.GetCurrentPage());
    }
    EXPECT_EQ(pages, (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(doc.GetCurrentPage(), 2);
    EXPECT_EQ(view.GetZoom(), zoom);
    EXPECT_EQ(view.GetRotation(), 90);
    EXPECT_EQ(view.horizontalScrollBar()->value(), 20);
    EXPECT_EQ(view.GetZoomHistory().count, 0);
    EXPECT_EQ(frame.With("UpdatePageCombo").join(','), "UpdatePageCombo 1 3,UpdatePageCombo 2 3");

    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view.GetCurrentPage(), 0);
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view.GetCurrentPage(), 2);
    QTest::keyClick(&view, Qt::Key_PageUp);
    EXPECT_EQ(view.GetCurrentPage(), 1);

    // Plot pages are all read with the file: no thumbnail needs rendering again on any visit.
    EXPECT_TRUE(frame.With("UpdatePageThumbnail").isEmpty());

    // A page out of range is ignored.
    view.GoToPage(3);
    view.GoToPage(-1);
    EXPECT_EQ(view.GetCurrentPage(), 1);
}

TEST_F(PageNavigationTest, EnabledStatesFollowThePageAndCount)
{
    Show(1);
    for (const unsigned id : {ID_NEXT_PAGE, ID_PREVIOUS_PAGE, ID_GOTO_PAGE})
        EXPECT_FALSE(view.IsCommandEnabled(id)) << id;
    frame.calls.clear();
    // Sent directly, past the disabled states: with one page there is nowhere to go, so the frame
    // must hear of no change.
    view.OnCommand(ID_FIRST_PAGE);
    view.OnCommand(ID_LAST_PAGE);
    view.OnCommand(ID_NEXT_PAGE);
    EXPECT_TRUE(frame.With("UpdatePageCombo").isEmpty());
    EXPECT_EQ(view.GetCurrentPage(), 0);
}

TEST_F(PageNavigationTest, GotoPageDialogListsThePagesAndGoesToTheChosenOne)
{
    Show(3);
    CGotoPage dialog(3, 1);
    QStringList entries;
    for (int i = 0; i < dialog.GetPageList()->count(); ++i)
        entries << dialog.GetPageList()->itemText(i);
    EXPECT_EQ(entries.join(','), "1,2,3");
    EXPECT_EQ(dialog.GetPageList()->currentIndex(), 1);

    // "Go" on "3", then "Cancel" on "1".
    const auto answer = [](const QString& button, int entry) {
        // Queued before the command runs, because OnCommand does not return until the dialog
        // closes. The captures are copies, since this lambda has returned by the time the timer
        // fires.
        QTimer::singleShot(0, [button, entry] {
            auto* open = qobject_cast<CGotoPage*>(QApplication::activeModalWidget());
            ASSERT_TRUE(open);
            open->GetPageList()->setCurrentIndex(entry);
            for (QPushButton* b : open->findChildren<QPushButton*>())
                if (b->text() == button)
                    b->click();
        });
    };
    answer(QStringLiteral("Go"), 2);
    view.OnCommand(ID_GOTO_PAGE);
    EXPECT_EQ(view.GetCurrentPage(), 2);
    // Selects "1" before cancelling, so staying on page index 2 shows that the selection is
    // dropped.
    answer(QStringLiteral("Cancel"), 0);
    view.OnCommand(ID_GOTO_PAGE);
    EXPECT_EQ(view.GetCurrentPage(), 2);
}

TEST_F(PageNavigationTest, ZoomBoxSetsAPercentageOfRealSize)
{
    Show(1);
    const int dpi = view.logicalDpiX();
    const double z0 = view.GetZoom();
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        // German writes a decimal comma, yet "12.5%" must still mean 12.5. If that locale is not
        // installed, setlocale changes nothing and the pass repeats under "C".
        std::setlocale(LC_ALL, locale);
        for (const char* bad : {"abc", "0", "-5", ""}) {
            view.OnZoomBoxCommand(QString::fromLatin1(bad));
            EXPECT_EQ(view.GetZoom(), z0) << bad << " " << locale;
        }
        frame.calls.clear();
        view.OnZoomBoxCommand(QStringLiteral("150"));
        // An inch is 1016 drawing units, so real size is dpi / 1016; at 96 dpi, 150% gives 144 /
        // 1016, about 0.142.
        EXPECT_DOUBLE_EQ(view.GetZoom(), 1.5 * dpi / 1016);
        EXPECT_EQ(frame.With("SetZoomText").last(), "SetZoomText 150.00%");
        view.OnZoomBoxCommand(QStringLiteral("12.5%"));
        EXPECT_DOUBLE_EQ(view.GetZoom(), 0.125 * dpi / 1016);
        view.OnZoomBoxSelect(8);
        EXPECT_DOUBLE_EQ(view.GetZoom(), 0.1 * dpi / 1016);
        view.OnZoomBoxSelect(0);
        EXPECT_DOUBLE_EQ(view.GetZoom(), 8.0 * dpi / 1016);
        view.OnZoomBoxSelect(42);
        EXPECT_DOUBLE_EQ(view.GetZoom(), 1.0 * dpi / 1016);
        // The next locale's bad inputs are compared with z0 again.
        view.SetZoom(z0);
    }
    std::setlocale(LC_ALL, "C");
}

} // namespace
