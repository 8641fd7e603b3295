/*
 * Checks the list of page thumbnails in the main frame: captions, icon shapes, drawn content,
 * selection, and how the list follows the active document. StartWithPages writes the settings,
 * starts the application and brings the list to the front for the tests to examine. Thumbnail
 * turns an item's icon into an image, which InkInside and HasBlackFrame then judge by the grey
 * values of its pixels. The last test counts rendered thumbnails instead, to show that runs
 * without a window draw none.
 */
#include "AppFixture.h"

#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "frame/PageListControl.h"
#include "frame/ThumbnailCount.h"

#include <QDockWidget>
#include <QMdiArea>
#include <QTest>
#include <QToolBox>

#include <gtest/gtest.h>

namespace ids = qx::frame::ids;
using qx::test::AppWorld;
using qx::test::WaitFor;

namespace {

// The path is put together at compile time from the test data folder. Runs that write beside their
// input work on a copy of this file.
const QString kThreePages = QStringLiteral(QX_TEST_DATA_DIR "/plots/three-pages.plt");

// A page of the given size in plotter units with a diagonal across it.
QByteArray PagePlot(int width, int height)
{
    const QByteArray w = QByteArray::number(width), h = QByteArray::number(height);
    // HP-GL: the first pen-down command draws the outline, which fixes the size of the page, and
    // the second draws the diagonal. PagePlot(4000, 3000) gives PD4000,0,4000,3000,0,3000,0,0 and
    // then PD4000,3000.
    return "IN;SP1;PU0,0;PD" + w + ",0," + w + "," + h + ",0," + h + ",0,0;PD" + w + "," + h + ";PU;SP0;";
}

// Returns null if the application does not start, so callers assert on the result first. The two
// settings have to be written before Start to count for the pages opened from the arguments.
CPageListControl* StartWithPages(AppWorld& world, const QStringList& arguments, int metric = 1,
                                 int thumbnails = 1)
{
    qx::Profile().WriteProfileInt(QStringLiteral("Workspace (Unicode)"), QStringLiteral("Metric"), metric);
    qx::Profile().WriteProfileInt(QStringLiteral("Workspace (Unicode)"), QStringLiteral("pagethumb"),
                                  thumbnails);
    if (!world.Start(arguments))
        return nullptr;
    CMainFrame* frame = world.Frame();
    frame->resize(1024, 768);
    CPageListControl* list = frame->GetPageList();
    // The list shares a tool box with other panes and is made the current one, because a hidden
    // list could not be clicked or grabbed as the user sees it.
    if (auto* bar = frame->findChild<QDockWidget*>(QString::number(ids::kOutlookBar)))
        if (auto* pages = qobject_cast<QToolBox*>(bar->widget()))
            pages->setCurrentWidget(list);
    // The condition is never true, so this is a plain pause that lasts until its limit of 50 runs
    // out.
    WaitFor([] { return false; }, 50);
    return list;
}

// Format_RGB32 has no transparency, so the grey values read later depend on colour alone.
QImage Thumbnail(const QListWidgetItem* item, QSize size)
{
    return item->icon().pixmap(size).toImage().convertToFormat(QImage::Format_RGB32);
}

// Pixels inside the black frame that are not white.
int InkInside(const QImage& thumbnail)
{
    int ink = 0;
    // Leaves out the outermost ring of pixels, where the frame is; of a 120 x 90 image 118 x 88
    // pixels are examined. Only greys below 200 count, so faint smoothing beside a line is not
    // taken for ink.
    for (int y = 1; y < thumbnail.height() - 1; ++y)
        for (int x = 1; x < thumbnail.width() - 1; ++x)
            if (qGray(thumbnail.pixel(x, y)) < 200)
                ++ink;
    return ink;
}

bool HasBlackFrame(const QImage& thumbnail)
{
    const int w = thumbnail.width(), h = thumbnail.height();
    // Samples one corner and the middles of the right and bottom edges, which must be nearly
    // black. The centre must not be fully black, so an image that is black throughout does not
    // pass for a frame.
    return qGray(thumbnail.pixel(0, 0)) < 40 && qGray(thumbnail.pixel(w - 1, h / 2)) < 40 &&
           qGray(thumbnail.pixel(w / 2, h - 1)) < 40 && qGray(thumbnail.pixel(w / 2, h / 2)) > 0;
}

QStringList Captions(const CPageListControl* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

} // namespace

TEST(PagesPane, CaptionsAndThumbnailsFollowTheShownPage)
{
    // A landscape page gives landscape thumbnails; sizes read in the unit of the "Metric" setting.
    struct Case {
        // Width and height are in plotter units of 0.025 mm, 1016 to the inch. The expected 279.40
        // mm is 11176 units, one more than the width drawn; 8636 and 11176 units are 8.50 and
        // 11.00 inches. Metric 1 asks for millimetres and 0 for inches.
        int width, height, metric;
        QSize thumbnail;
        QString size;
    } const cases[] = {
        {11175, 8635, 1, QSize(120, 90), QStringLiteral("279.40 x 215.90 mm")},
        {8636, 11176, 0, QSize(90, 120), QStringLiteral("8.50 x 11.00 \"")},
    };
    for (const Case& c : cases) {
        AppWorld world;
        const QString plan = world.dir.Write(QStringLiteral("page.plt"), PagePlot(c.width, c.height));
        CPageListControl* list = StartWithPages(world, {plan}, c.metric);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 1);
        EXPECT_EQ(list->iconSize(), c.thumbnail);
        QListWidgetItem* item = list->item(0);
        EXPECT_TRUE(item->isSelected());
        // The item carries the page index counted from 0, while its caption counts from 1.
        EXPECT_EQ(item->data(Qt::UserRole).toInt(), 0);
        EXPECT_EQ(item->text(), QStringLiteral("Page 1\n") + c.size);
        const QImage thumbnail = Thumbnail(item, c.thumbnail);
        EXPECT_TRUE(HasBlackFrame(thumbnail));
        EXPECT_GT(InkInside(thumbnail), 20) << "the diagonal is drawn";
        // Leaves a picture of the list for a person to look at; no check depends on it.
        list->grab().save(QStringLiteral("/tmp/magnifier-pages-%1.png").arg(c.metric));
    }
}

TEST(PagesPane, UnloadedPagesAreBlankUntilShownAndAClickGoesToThePage)
{
    AppWorld world;
    const QString tiff = qx::test::WriteTiffPages(world.dir.Path() + QStringLiteral("/pages.tif"), 3);
    ASSERT_FALSE(tiff.isEmpty());
    CPageListControl* list = StartWithPages(world, {tiff});
    ASSERT_NE(list, nullptr);
    CQuorvexView* view = world.Frame()->GetActiveView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(list->count(), 3);
    const QSize size = list->iconSize();
    // The text that stands in the caption in place of the size until a page is loaded. It must not
    // be empty, or the comparisons with it below would say nothing.
    const QString notLoaded = theSettings.GetUIText(6);
    ASSERT_FALSE(notLoaded.isEmpty());
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("Page 3\n") + notLoaded);
    const QImage blank = Thumbnail(list->item(2), size);
    EXPECT_TRUE(HasBlackFrame(blank));
    // The third page has its frame and no content, while the first, which is shown, already has
    // ink. The pair shows that the blank comes from the page not being loaded.
    EXPECT_EQ(InkInside(blank), 0);
    EXPECT_GT(InkInside(Thumbnail(list->item(0), size)), 0);

    // Paging by command loads the page and its thumbnail, and the selection follows the page.
    ASSERT_TRUE(world.Frame()->RunCommand(ID_NEXT_PAGE));
    // Pages count from 0 here, so 1 is the second page.
    EXPECT_EQ(view->GetPage(), 1);
    EXPECT_TRUE(list->item(1)->isSelected());
    EXPECT_FALSE(list->item(0)->isSelected());
    EXPECT_TRUE(list->item(1)->text().startsWith(QStringLiteral("Page 2\n")));
    // The size of the TIFF page is left open: it is enough that the caption no longer holds the
    // text for an unloaded page.
    EXPECT_NE(list->item(1)->text(), QStringLiteral("Page 2\n") + notLoaded);

    // A click on the third thumbnail goes there and draws it; the document stays on the view's page.
    const QRect third = list->visualItemRect(list->item(2));
    ASSERT_FALSE(third.isEmpty());
    // visualItemRect gives viewport coordinates, so the click has to be sent to the viewport and
    // not to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_EQ(view->GetPage(), 2);
    EXPECT_EQ(view->GetDocument()->GetCurrentPage(), 2);
    EXPECT_TRUE(list->item(2)->isSelected());
    EXPECT_NE(list->item(2)->text(), QStringLiteral("Page 3\n") + notLoaded);
    EXPECT_GT(InkInside(Thumbnail(list->item(2), size)), 0);
    // Rendering other pages' thumbnails hands the document back on the page shown.
    world.Frame()->UpdatePageThumbnail(0);
    // Drawing the thumbnail of page 0 makes the document work on another page for a moment; it has
    // to be back on page 2 afterwards, in step with the view.
    EXPECT_EQ(view->GetDocument()->GetCurrentPage(), 2);
    list->grab().save(QStringLiteral("/tmp/magnifier-pages-three.png"));
}

TEST(PagesPane, ThumbnailsOffLeaveBlankFramesWithSizes)
{
    AppWorld world;
    const QString plan = world.dir.Write(QStringLiteral("page.plt"), PagePlot(8636, 11176));
    // Inches, with thumbnails switched off. The caption must still give the size, so the page is
    // measured even though its content is not drawn.
    CPageListControl* list = StartWithPages(world, {plan}, 0, 0);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Page 1\n8.50 x 11.00 \""));
    const QImage thumbnail = Thumbnail(list->item(0), list->iconSize());
    EXPECT_TRUE(HasBlackFrame(thumbnail));
    EXPECT_EQ(InkInside(thumbnail), 0);
}

TEST(PagesPane, FollowsTheActiveDocumentAndEmptiesWhenItCloses)
{
    AppWorld world;
    const QString single = world.dir.Write(QStringLiteral("single.plt"), PagePlot(4000, 3000));
    CPageListControl* list = StartWithPages(world, {kThreePages});
    ASSERT_NE(list, nullptr);
    CMainFrame* frame = world.Frame();
    ASSERT_EQ(list->count(), 3);
    CChildFrame* first = frame->MDIGetActive();
    // Opening a second drawing makes it the active one, and the list changes from three pages to
    // one.
    ASSERT_TRUE(world.app->OpenDocumentFile(single));
    CChildFrame* second = frame->MDIGetActive();
    ASSERT_NE(first, second);
    EXPECT_EQ(Captions(list).size(), 1);
    EXPECT_EQ(frame->GetPagesPaneDocument(), second->GetDocument());

    frame->GetMdiArea()->setActiveSubWindow(first);
    // The view is told directly that it is active, so the switch of the list does not hinge on the
    // desktop delivering an activation event.
    first->GetActiveView()->OnActivateView(true);
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(frame->GetPagesPaneDocument(), first->GetDocument());

    // Closing the shown document empties the pane; a remaining one fills it when activated.
    const CQuorvexDoc* closed = first->GetDocument();
    ASSERT_TRUE(first->close());
    WaitFor([&] { return frame->GetDocumentWindows().size() == 1; }, 2000);
    EXPECT_NE(frame->GetPagesPaneDocument(), closed);
    second->GetActiveView()->OnActivateView(true);
    EXPECT_EQ(list->count(), 1);
}

TEST(PagesPane, RunsWithoutAWindowDrawNoThumbnail)
{
    // The same three pages draw their thumbnails when a person opens them, and none when they
    // are only converted or analysed.
    {
        AppWorld world;
        // The counter is compared with its own earlier value, as other tests in the same process
        // may have raised it.
        const int before = qx::frame::ThumbnailsRendered();
        ASSERT_NE(StartWithPages(world, {kThreePages}), nullptr);
        EXPECT_GT(qx::frame::ThumbnailsRendered(), before);
    }
    struct Run {
        QStringList arguments;
        QString written;
    } const runs[] = {
        {{QStringLiteral("-c"), QStringLiteral("PNG"), QStringLiteral("three.plt"),
          QStringLiteral("out.png")},
         QStringLiteral("out.png")},
        {{QStringLiteral("-c"), QStringLiteral("PDF"), QStringLiteral("three.plt"),
          QStringLiteral("out.pdf")},
         QStringLiteral("out.pdf")},
        {{QStringLiteral("-analyze"), QStringLiteral("three.plt")}, QStringLiteral("three.log")},
    };
    for (const Run& r : runs) {
        AppWorld world;
        // The analysis writes three.log beside its input, so the drawing is copied into the
        // world's folder first.
        ASSERT_TRUE(QFile::copy(kThreePages, world.dir.File(QStringLiteral("three.plt"))));
        QStringList arguments = r.arguments;
        // An argument with a dot in it is taken for a file name and placed in the world's folder;
        // -c, PNG and -analyze stay as they are.
        for (QString& a : arguments)
            if (a.contains(u'.'))
                a = world.dir.File(a);
        // Thumbnails are switched on, so an unchanged count is due to the missing window and not
        // to the setting.
        qx::Profile().WriteProfileInt(QStringLiteral("Workspace (Unicode)"), QStringLiteral("pagethumb"), 1);
        const std::string run = r.arguments.join(u' ').toStdString();
        const int before = qx::frame::ThumbnailsRendered();
        EXPECT_FALSE(world.Start(arguments)) << run;
        EXPECT_EQ(qx::frame::ThumbnailsRendered(), before) << run;
        EXPECT_EQ(world.app->GetExitCode(), 0) << run;
        // The output file shows that the run really did its work, without which an unchanged count
        // would prove little.
        EXPECT_TRUE(QFile::exists(world.dir.File(r.written))) << run;
    }
}
