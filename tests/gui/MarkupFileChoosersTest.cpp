// The markup commands that choose a file open the program's file dialog in the window program:
// a picture from a file, the sound tool, Save Markup on its key, Save As, Export Markup and the
// markup list's export, as a user reaches them.
#include "AppFixture.h"

#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "docview/SaveView.h"
#include "docview/SavedViews.h"
#include "frame/FrameCommands.h"
#include "frame/ToolBoxBarEx.h"
#include "markup/Annotate.h"
#include "markup/AnnotateElement.h"
#include "support/ModalDialog.h"
#include "support/OutsideTools.h"
#include "util/controls/QXCFileDialog.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using qx::test::AppWorld;

struct Chooser {
    QString title;
    QStringList filters;
    QString selectedFilter;
};

class ChooserScript {
public:
    ChooserScript()
    {
        QXCFileDialog::SetModalRunner([this](QXCFileDialog& dialog) {
            seen.push_back({dialog.windowTitle(), dialog.nameFilters(), dialog.selectedNameFilter()});
            if (answers.empty())
                return int(QDialog::Rejected);
            const auto [path, entry] = answers.front();
            answers.erase(answers.begin());
            // The entry first, then the name as typed: choosing an entry renames what was typed.
            if (entry > 0)
                dialog.selectNameFilter(dialog.nameFilters().value(entry - 1));
            dialog.selectFile(path);
            return int(QDialog::Accepted);
        });
    }
    ~ChooserScript() { QXCFileDialog::SetModalRunner(nullptr); }
    std::vector<Chooser> seen;
    // The path to choose and the filter entry (from 1; 0 keeps the one offered).
    std::vector<std::pair<QString, int>> answers;
};

int ElementCount(CAnnotate* markup)
{
    int count = 0;
    markup->GetElementCount(&count);
    return count;
}

void Drag(QWidget* port, QPoint from, QPoint to)
{
    QTest::mousePress(port, Qt::LeftButton, {}, from);
    QTest::mouseMove(port, to);
    QTest::mouseRelease(port, Qt::LeftButton, {}, to);
}

// The classic frame with a plot shown; null when it did not come up.
CQuorvexView* StartWithPlot(AppWorld& world)
{
    if (!qx::test::StartClassicFrameWithPlot(world))
        return nullptr;
    CMainFrame* frame = world.Frame();
    if (!qx::test::WaitFor([&] { return frame->GetActiveView() != nullptr; }))
        return nullptr;
    CQuorvexView* view = frame->GetActiveView();
    return qx::test::WaitFor([view] { return view->m_bFirstPaintDone; }) ? view : nullptr;
}

// Opens a toolbox page by its title bar and clicks the tool with that tip, as a user does.
void ClickTool(CToolBoxBarEx* bar, const QString& pageTitle, const QString& tip)
{
    for (QAbstractButton* title :
         bar->findChildren<QAbstractButton*>(QStringLiteral("qt_toolbox_toolboxbutton")))
        if (title->text() == pageTitle)
            QTest::mouseClick(title, Qt::LeftButton);
    for (QToolButton* tool : bar->GetPageButtons(bar->currentIndex()))
        if (tool->toolTip() == tip) {
            QTest::mouseClick(tool, Qt::LeftButton);
            return;
        }
    ADD_FAILURE() << "no tool " << tip.toStdString();
}

} // namespace

TEST(MarkupFileChoosers, PictureSoundSaveAsExportAndListExportOpenTheFileDialog)
{
    qx::test::QuietClose quiet;
    AppWorld world;
    CQuorvexView* view = StartWithPlot(world);
    ASSERT_NE(view, nullptr);
    CMainFrame* frame = world.Frame();
    QAbstractScrollArea* area = view;
    QWidget* port = area->viewport();
    CAnnotate* markup = view->GetDocument()->GetAnnotate();
    ChooserScript script;

    // Insert Picture, From File...: the chosen PNG is placed where the frame was dragged.
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString png = world.dir.File(QStringLiteral("stamp.png"));
    ASSERT_TRUE(picture.save(png));
    script.answers.push_back({png, 0});
    ASSERT_TRUE(view->OnCommand(ID_PICTURE_FILE));
    Drag(port, QPoint(100, 100), QPoint(200, 160));
    ASSERT_EQ(script.seen.size(), 1u);
    ASSERT_EQ(ElementCount(markup), 1);
    CAnnotateElement* placed = nullptr;
    markup->GetElementAt(0, &placed);
    EXPECT_EQ(placed->GetType(), qx::markup::kPicture);

    // Save Markup on Ctrl+S writes beside the drawing.
    port->setFocus();
    QTest::keyClick(port, Qt::Key_S, Qt::ControlModifier);
    const QString beside = CQuorvexDoc::GetMarkupPath(view->GetDocument()->GetPathName());
    EXPECT_TRUE(QFileInfo(beside).isFile());

    // Save As with the third entry writes XML whatever the name says.
    const QString xml = world.dir.File(QStringLiteral("x.qxm"));
    script.answers.push_back({xml, 3});
    frame->Commands().Action(33101)->trigger();
    ASSERT_EQ(script.seen.size(), 2u);
    EXPECT_EQ(script.seen[1].filters.size(), 3);
    EXPECT_TRUE(qx::test::FileContents(xml).startsWith("<?xml"))
        << qx::test::FileContents(xml).left(40).toStdString();

    // Export Markup offers the DXF entry first; the list's export and the sound tool open a dialog too.
    frame->Commands().Action(33102)->trigger();
    ASSERT_EQ(script.seen.size(), 3u);
    EXPECT_EQ(script.seen[2].selectedFilter, script.seen[2].filters.value(1));
    frame->Commands().Action(ID_LIST_EXPORT)->trigger();
    EXPECT_EQ(script.seen.size(), 4u);
    ASSERT_TRUE(view->OnCommand(33095));
    Drag(port, QPoint(300, 300), QPoint(300, 300));
    EXPECT_EQ(script.seen.size(), 5u);
    EXPECT_EQ(ElementCount(markup), 1);
}

TEST(MarkupFileChoosers, ANewUserDrawsSavesAndComesBackToASavedView)
{
    qx::test::QuietClose quiet;
    AppWorld world;
    qx::Profile().WriteProfileInt(QStringLiteral("Workspace (Unicode)"), QStringLiteral("editm"), 1);
    CQuorvexView* view = StartWithPlot(world);
    ASSERT_NE(view, nullptr);
    CMainFrame* frame = world.Frame();
    QAbstractScrollArea* area = view;
    QWidget* port = area->viewport();
    CAnnotate* markup = view->GetDocument()->GetAnnotate();

    // A rectangle drawn with the mouse, then Ctrl+S.
    frame->Commands().Action(32886)->trigger();
    Drag(port, QPoint(120, 120), QPoint(220, 180));
    ASSERT_EQ(ElementCount(markup), 1);
    port->setFocus();
    QTest::keyClick(port, Qt::Key_S, Qt::ControlModifier);
    const QString beside = CQuorvexDoc::GetMarkupPath(view->GetDocument()->GetPathName());
    ASSERT_TRUE(QFileInfo(beside).isFile());

    // Zoomed in and scrolled, the view is saved from the toolbox under a name.
    view->SetZoom(view->GetZoom() * 3);
    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum() / 2);
    const double zoom = view->GetZoom();
    const int scroll = area->horizontalScrollBar()->value();
    CToolBoxBarEx* bar = frame->GetToolBoxBar();
    ASSERT_NE(bar, nullptr);
    qx::test::WhenShown<CSaveView>([](CSaveView& d) {
        QTest::keyClicks(d.GetNameEdit(), QStringLiteral("North wing"));
        qx::test::ScreenshotDialog(&d, QStringLiteral("saveview-dialog.png"));
        d.findChild<QPushButton*>(QStringLiteral("1"))->click();
    });
    ClickTool(bar, QStringLiteral("Markup Tools"), QStringLiteral("Save Active View"));
    int views = 0;
    markup->GetNumberOfViews(&views);
    ASSERT_EQ(views, 1);

    // Elsewhere, then back through the list of saved views.
    frame->Commands().Action(32785)->trigger();
    qx::test::WhenShown<CSavedViews>([](CSavedViews& d) {
        qx::test::ScreenshotDialog(&d, QStringLiteral("savedviews-dialog.png"));
        d.findChild<QPushButton*>(QStringLiteral("1370"))->click();
    });
    ClickTool(bar, QStringLiteral("Markup Tools"), QStringLiteral("Restore Saved View"));
    int x = 0, y = 0, w = 0, h = 0, page = 0;
    double rotation = 0;
    ASSERT_EQ(markup->FindView(u"North wing", &page, &rotation, &x, &y, &w, &h), S_OK);
    EXPECT_EQ(x, static_cast<int>(scroll / zoom));
    EXPECT_GE(view->GetZoom(), zoom);
    EXPECT_LT(view->GetZoom(), zoom * 1.1);
    EXPECT_EQ(area->horizontalScrollBar()->value(), static_cast<int>(x * view->GetZoom()));
    qx::test::SaveScreenshot(frame, QStringLiteral("savedview-restored.png"));
}
