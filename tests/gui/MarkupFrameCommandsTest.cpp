// The frame's markup commands as a user reaches them: the toolbox tools (their table over a
// recording target, and by clicks in both looks), the Markup Options sheet, the status bar's scale
// box, zoom box and slider, the ribbon's colour buttons and the classic Markup toolbar's colour,
// line-style, fill and picture buttons.
#include "AppFixture.h"

#include "docview/MarkupDialogs.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "frame/FrameCommands.h"
#include "frame/RibbonBar.h"
#include "frame/ToolBoxBarEx.h"
#include "frame/ToolboxTools.h"
#include "markup/Annotate.h"
#include "markup/MarkupDefaults.h"
#include "markup/SymbolLibraries.h"
#include "markup/ui/Stamps.h"
#include "support/MarkupSaveAnswer.h"
#include "support/ModalDialog.h"
#include "support/TextTable.h"
#include "util/controls/ColorButton.h"
#include "util/controls/TreePropertySheet.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace ids = qx::frame::ids;
using qx::test::AppWorld;
using qx::test::WaitFor;
using Page = CToolBoxBarEx::Page;

namespace {

// ---- the tool table over a recording target --------------------------------------------------------

struct RecordingTarget : qx::frame::CToolboxTarget {
    // These answers stand for the frame: by default a view is open, a tool starts when it is run,
    // and the stamp dialog is accepted. A test sets them before it calls RunToolboxTool.
    bool view = true;
    bool toolRuns = true;
    bool askOk = true;
    QString askText;
    int libraries = 0;
    // One line of text for a recorded request, in the order of arrival. Comparing the whole list
    // also checks the order and that nothing else was asked, so "catalogue" before "insert" is
    // part of the expected result.
    QStringList calls;

    bool HasView() const override { return view; }
    bool RunViewCommand(unsigned id) override
    {
        // The call is noted before the answer is given, so a tool that ends instead of starting
        // (toolRuns false) still leaves its "run" line.
        calls << QStringLiteral("run %1").arg(id);
        return toolRuns;
    }
    void PostViewCommand(unsigned id) override { calls << QStringLiteral("post %1").arg(id); }
    void FocusView() override { calls << QStringLiteral("focus"); }
    bool StartStampTool(const QString& text, COLORREF color, COLORREF fill) override
    {
        calls << QStringLiteral("stamp %1 %2 %3").arg(text).arg(color).arg(fill);
        return toolRuns;
    }
    bool AskStamp(QString& text, COLORREF& color, COLORREF& fill) override
    {
        calls << QStringLiteral("ask");
        text = askText;
        // A COLORREF keeps red in the lowest byte: 255 is pure red, and 13684991 is 0xD0D0FF,
        // which is red 255, green 208, blue 208. Text and colours are filled in even when askOk is
        // false, so a caller that ignored the refusal would be seen starting a stamp.
        color = 255;
        fill = 13684991;
        return askOk;
    }
    int LoadSymbolCatalogue() override
    {
        // The return value is the number of libraries found; with 0 the insert tool must stop
        // after this call.
        calls << QStringLiteral("catalogue");
        return libraries;
    }
    void ManageSymbolLibraries() override { calls << QStringLiteral("manage"); }
    void InsertSymbol() override { calls << QStringLiteral("insert"); }
    void RunFrameCommand(unsigned id) override { calls << QStringLiteral("frame %1").arg(id); }
};

// ---- the frame -------------------------------------------------------------------------------------

void StartLook(AppWorld& world, int ribbon, bool withPlot)
{
    // The look is written to the profile before Start, so that the frame is built with it: 0 gives
    // the classic look, 1 the ribbon.
    qx::Profile().WriteProfileInt(QStringLiteral("Workspace (Unicode)"), QStringLiteral("useribbon"), ribbon);
    qx::Profile().WriteProfileInt(QStringLiteral("Workspace (Unicode)"), QStringLiteral("editm"), 1);
    QStringList arguments;
    if (withPlot)
        arguments << world.dir.Write(QStringLiteral("plan.plt"), qx::test::PlotBytes());
    // A fatal assertion leaves only this helper, not the test that called it. That is why tests go
    // on to assert the view or toolbar pointers they are about to use.
    ASSERT_TRUE(world.Start(arguments));
    world.Frame()->resize(1024, 768);
    world.Frame()->show();
    // The condition never holds, so this simply lets events run for 50 ms after the frame is
    // shown.
    WaitFor([] { return false; }, 50);
    if (withPlot) {
        // The order of the two waits matters: the view must exist before its first-paint flag can
        // be read. Tests that click, zoom or draw then start from a view that has already painted
        // once.
        ASSERT_TRUE(WaitFor([&] { return world.Frame()->GetActiveView() != nullptr; }));
        CQuorvexView* view = world.Frame()->GetActiveView();
        ASSERT_TRUE(WaitFor([view] { return view->m_bFirstPaintDone; }));
    }
}

// Opens a page of the toolbox by its title bar and clicks its tool number `tool`, as a user does.
QToolButton* ClickTool(CToolBoxBarEx* bar, Page page, int tool)
{
    // The page is looked up by its meaning and not by a fixed number, since a page's place can
    // depend on the look. Its title then leads to the header button to click.
    const int index = bar->GetPageIndex(page);
    const QString title = bar->itemText(index);
    // QToolBox gives its header buttons this internal object name and offers no public access to
    // them, so they are found by that name and told apart by their text.
    for (QAbstractButton* header :
         bar->findChildren<QAbstractButton*>(QStringLiteral("qt_toolbox_toolboxbutton")))
        if (header->text() == title)
            QTest::mouseClick(header, Qt::LeftButton);
    // If the header click did not open the page, the tool would be hidden and the next click would
    // prove nothing, so this is checked first.
    EXPECT_EQ(bar->currentIndex(), index);
    QToolButton* button = bar->GetPageButtons(index).value(tool);
    if (!button) {
        // ASSERT_ macros need a function that returns void. This one returns the button, so it
        // records the failure and hands back null, which callers check before using the button.
        ADD_FAILURE() << "no tool " << tool;
        return nullptr;
    }
    QTest::mouseClick(button, Qt::LeftButton);
    return button;
}

// Looks through the closed pages as well as the open one, and takes both a checked button and one
// held down as pressed.
bool AnyButtonPressed(CToolBoxBarEx* bar)
{
    for (int p = 0; p < bar->count(); ++p)
        for (const QToolButton* button : bar->GetPageButtons(p))
            if (button->isChecked() || button->isDown())
                return true;
    return false;
}

// The zoom of the view as a factor of real size.
double RealZoom(CQuorvexView* view)
{
    // Zoom is in pixels per document unit, so zoom times units per inch gives pixels per inch, and
    // dividing by the screen's gives the factor. With zoom 0.25, 400 units per inch and a 100 dpi
    // screen: 0.25 * 400 / 100 = 1.0, real size. The max keeps a reported 0 dpi from dividing by
    // zero.
    return view->GetZoom() * view->GetDocument()->GetResolution() / std::max(1, view->logicalDpiX());
}

// Picks an entry of a combo box from its open list, as a user does.
void PickEntry(QComboBox* combo, int index)
{
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(WaitFor([list] { return list->isVisible(); }, 2000));
    const QModelIndex item = list->model()->index(index, 0);
    // Scrolled into sight first, because the click goes to the middle of the item's rectangle, and
    // that must lie inside the viewport.
    list->scrollTo(item);
    // An item view takes its mouse events on the viewport, and visualRect is in viewport
    // coordinates, so the click goes there and not to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    WaitFor([list] { return !list->isVisible(); }, 2000);
}

// Opens a colour button's palette by a click and clicks swatch `index` in it.
void PickSwatch(qx::util::CColorButton* button, int index)
{
    // Set up before the click below, because that click may not return until the palette has
    // closed. The timer fires while the palette is open and picks the swatch from inside.
    QTimer::singleShot(50, [button, index] {
        QMenu* menu = button->GetPaletteMenu();
        if (auto* swatch = menu->findChild<QToolButton*>(QStringLiteral("color%1").arg(index));
            swatch && menu->isVisible())
            QTest::mouseClick(swatch, Qt::LeftButton);
        else {
            // Without a swatch to click the palette would stay open and hold up the test, so it is
            // closed as well as reported.
            ADD_FAILURE() << "palette not open";
            menu->close();
        }
    });
    QTest::mouseClick(button, Qt::LeftButton);
    WaitFor([button] { return !button->GetPaletteMenu()->isVisible(); }, 2000);
}

// Records what the frame asks of the symbol dialogs.
struct RecordingDialogs : qx::docview::CMarkupDialogs {
    // Installs itself for its own lifetime, and the destructor sets the dialogs back to none, not
    // to an earlier object. Two recorders must therefore not overlap, and the clicks to be
    // recorded must happen while this one lives.
    RecordingDialogs() { qx::docview::SetMarkupDialogs(this); }
    ~RecordingDialogs() override { qx::docview::SetMarkupDialogs(nullptr); }
    void InsertSymbol(CQuorvexView*) override { calls << QStringLiteral("insert"); }
    void ManageSymbolLibraries(const QString& folder) override
    {
        calls << QStringLiteral("manage ") + folder;
    }
    QStringList calls;
};

// Counts the paint events of the widget it is installed on, to show that a change on a settings
// sheet led to a repaint.
struct PaintCounter : QObject {
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False lets the event go on to the widget, so the view still paints as usual while it is
        // being watched.
        return false;
    }
    int paints = 0;
};

// Gives an entry as its command number and text, such as "32910 &Outlined", and a separator as
// "-". The number comes from the action's object name, and the ampersand of the shortcut key is
// kept.
QStringList MenuTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->objectName() + u' ' + action->text());
    return texts;
}

} // namespace

// ---- toolbox ---------------------------------------------------------------------------------------

TEST(ToolboxTools, EachToolActsAsItsRowSays)
{
    // A row names the tool, then what the target answers, then the calls expected in order and
    // whether the button is to stay pressed, which is RunToolboxTool's return value.
    struct Case {
        Page page;
        int tool;
        bool view;
        bool toolRuns;
        bool askOk;
        const char* askText;
        int libraries;
        QStringList calls;
        bool pressed;
    };
    // Text, ink and fill as the target records them. As COLORREF values 1991745 is red 65, green
    // 100, blue 30, and 15464176 is red 240, green 246, blue 235: dark green on a pale green.
    const QString green = QStringLiteral("stamp APPROVED 1991745 15464176");
    // Without a view the drawing tools, stamps, symbol insertion and posted functions must ask
    // nothing of the target, while managing the symbol libraries and the Markup Options command
    // still work. Tools 7 and 8 run like the drawing tools but do not stay pressed, even when the
    // view reports success.
    const Case cases[] = {
        {Page::Tools, 4, true, true, true, "", 0, {"run 33092", "focus"}, true},
        // The same tool clicked again ends it in the view: nothing stays pressed.
        {Page::Tools, 4, true, false, true, "", 0, {"run 33092", "focus"}, false},
        {Page::Tools, 0, true, true, true, "", 0, {"run 33087", "focus"}, true},
        {Page::Tools, 6, true, true, true, "", 0, {"run 33095", "focus"}, true},
        {Page::Tools, 0, false, true, true, "", 0, {}, false},
        {Page::Tools, 7, true, true, true, "", 0, {"run 33096", "focus"}, false},
        {Page::Tools, 8, true, true, true, "", 0, {"run 33097", "focus"}, false},
        {Page::Symbols, 0, false, true, true, "", 0, {"catalogue", "manage"}, false},
        {Page::Symbols, 1, true, true, true, "", 0, {"catalogue"}, false},
        {Page::Symbols, 1, true, true, true, "", 2, {"catalogue", "insert"}, false},
        {Page::Symbols, 1, false, true, true, "", 2, {}, false},
        {Page::Stamps, 0, true, true, true, "", 0, {green}, true},
        {Page::Stamps, 1, true, true, true, "", 0, {"stamp REVIEWED 6563865 16445670"}, true},
        // No text for stamp 2: nothing starts.
        {Page::Stamps, 2, true, true, true, "", 0, {}, false},
        {Page::Stamps, 0, false, true, true, "", 0, {}, false},
        {Page::Stamps, 3, true, true, true, "DRAFT", 0, {"ask", "stamp DRAFT 255 13684991"}, true},
        {Page::Stamps, 3, true, true, false, "DRAFT", 0, {"ask"}, false},
        {Page::Stamps, 3, true, true, true, "", 0, {"ask"}, false},
        {Page::Functions, 0, true, true, true, "", 0, {"post 32923"}, false},
        {Page::Functions, 1, true, true, true, "", 0, {"post 32980"}, false},
        {Page::Functions, 2, true, true, true, "", 0, {"post 33102"}, false},
        {Page::Functions, 3, true, true, true, "", 0, {"post 33044"}, false},
        {Page::Functions, 3, false, true, true, "", 0, {}, false},
        {Page::Functions, 4, false, true, true, "", 0, {"frame 33052"}, false},
    };
    // The key's second number is the stamp's number. 100-2 is left out on purpose, which gives
    // stamp 2 no text. The text under 100-3 must not be used by tool 3, which takes its text from
    // the dialog: with an empty answer there it starts nothing.
    const qx::test::TextTable texts({"100-0 \"APPROVED\"", "100-1 \"REVIEWED\"", "100-3 \"DRAFT\""});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "page " << int(c.page) << " tool " << c.tool << " view " << c.view);
        // A new target for each row, so the calls of one case cannot show up in the next.
        RecordingTarget target;
        target.view = c.view;
        target.toolRuns = c.toolRuns;
        target.askOk = c.askOk;
        target.askText = QString::fromLatin1(c.askText);
        target.libraries = c.libraries;
        EXPECT_EQ(qx::frame::RunToolboxTool(target, c.page, c.tool), c.pressed);
        EXPECT_EQ(target.calls, c.calls);
    }
}

// Goes through the four ways a toolbox click can end: a drawing tool that keeps its button
// pressed, a command that is over at once, one posted to the view for later, and one run by the
// frame.
TEST(ToolboxFrame, ClassicToolsActOnTheViewAndKeepOrReleaseTheirButtons)
{
    // Declared before the world and so destroyed after it: the answer No is still in place while
    // the world is torn down, when changed markup could bring up the question about saving.
    qx::test::MarkupSaveAnswer keepNothing(qx::test::MarkupSaveAnswer::Answer::No);
    AppWorld world;
    StartLook(world, 0, true);
    CMainFrame* frame = world.Frame();
    CToolBoxBarEx* bar = frame->GetToolBoxBar();
    CQuorvexView* view = frame->GetActiveView();
    ASSERT_TRUE(bar && view);
    // A widget reports focus only while its window is the active one, so without this the focus
    // check below could not hold.
    frame->activateWindow();

    // A drawing tool: the view's command runs, the view has the focus, the button stays pressed
    // until the tool ends.
    QToolButton* dimension = ClickTool(bar, Page::Tools, 4);
    ASSERT_NE(dimension, nullptr);
    // Refreshing the command states comes before the checks, so they also show that a refresh does
    // not let the pressed button up.
    frame->UpdateCommandUI();
    EXPECT_EQ(view->GetCommandState(33092).checked, 1);
    EXPECT_TRUE(view->hasFocus());
    EXPECT_TRUE(dimension->isChecked());
    qx::test::SaveScreenshot(frame, QStringLiteral("toolbox-dimension-pressed.png"));
    // Called directly, without ending the tool by the mouse, to test the release of the button on
    // its own.
    frame->ReleaseToolboxButton(16);
    EXPECT_FALSE(dimension->isChecked());

    // A one-shot command of the view: the button comes back up at once (its dialog cancelled).
    qx::test::WhenShown<QDialog>([](QDialog& dialog) { dialog.reject(); });
    // The handler for the dialog has to be registered before this click, since a modal dialog
    // keeps the click from returning until someone closes it.
    QToolButton* save = ClickTool(bar, Page::Tools, 7);
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->isChecked());

    // "Find Markup Element..." is posted to the view: it runs once the click is over.
    QStringList ran;
    // Puts a recorder under the number the tool posts, so the test sees when the command runs
    // without opening the real search.
    frame->Commands().Add(32980, QStringLiteral("find"), [&ran] { ran << QStringLiteral("32980"); });
    QToolButton* find = ClickTool(bar, Page::Functions, 1);
    // Still empty straight after the click: this is what tells a posted command from one run
    // directly.
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_TRUE(WaitFor([&ran] { return !ran.isEmpty(); }, 2000));
    EXPECT_EQ(ran, QStringList({"32980"}));
    EXPECT_FALSE(find->isChecked());

    // "Markup Options..." opens the Markup Options sheet.
    QString caption;
    qx::test::WhenShown<qx::util::CTreePropertySheet>([&caption](qx::util::CTreePropertySheet& sheet) {
        caption = sheet.windowTitle();
        sheet.reject();
    });
    QToolButton* options = ClickTool(bar, Page::Functions, 4);
    EXPECT_EQ(caption, QStringLiteral("Options"));
    EXPECT_FALSE(options->isChecked());
}

TEST(ToolboxFrame, WithoutADocumentADrawingToolLeavesNoButtonPressed)
{
    AppWorld world;
    StartLook(world, 0, false);
    CToolBoxBarEx* bar = world.Frame()->GetToolBoxBar();
    ASSERT_NE(bar, nullptr);
    // Stamp 0 is given a text here, so that the missing view, and not a missing text, is what
    // stops it.
    const qx::test::TextTable texts({"100-0 \"APPROVED\""});
    ClickTool(bar, Page::Tools, 0);
    ClickTool(bar, Page::Stamps, 0);
    EXPECT_FALSE(AnyButtonPressed(bar));
}

TEST(ToolboxFrame, StampButtonsAndTheStampsDialogStartTheStampTool)
{
    qx::test::MarkupSaveAnswer keepNothing(qx::test::MarkupSaveAnswer::Answer::No);
    AppWorld world;
    StartLook(world, 0, true);
    CMainFrame* frame = world.Frame();
    CToolBoxBarEx* bar = frame->GetToolBoxBar();
    CQuorvexView* view = frame->GetActiveView();
    ASSERT_TRUE(bar && view);
    CAnnotate* markup = view->GetDocument()->GetAnnotate();
    // Number 3 has a text too, yet its button opens the dialog; the stamp expected from it below
    // is therefore DRAFT and not CHECKED. Number 2 is again left without one.
    const qx::test::TextTable texts({"100-0 \"APPROVED\"", "100-1 \"REVIEWED\"", "100-3 \"CHECKED\""});
    // Reads the stamp back from the document's markup as "text ink fill", the form the expected
    // strings use, so one comparison covers the three values.
    const auto stamp = [markup] {
        return QStringLiteral("%1 %2 %3")
            .arg(QString::fromUtf16(markup->GetStampText()))
            .arg(markup->GetStampColor())
            .arg(markup->GetStampFillColor());
    };

    QToolButton* first = ClickTool(bar, Page::Stamps, 0);
    EXPECT_EQ(stamp(), QStringLiteral("APPROVED 1991745 15464176"));
    EXPECT_EQ(view->GetToolMode(), TOOLMODE_MARKUPDRAW);
    EXPECT_TRUE(first->isChecked());
    // A stamp button clicked while the stamp tool runs ends the tool.
    ClickTool(bar, Page::Stamps, 0);
    EXPECT_NE(view->GetToolMode(), TOOLMODE_MARKUPDRAW);
    EXPECT_FALSE(AnyButtonPressed(bar));

    // Stamp 2 has no text: nothing starts.
    QToolButton* third = ClickTool(bar, Page::Stamps, 2);
    EXPECT_NE(view->GetToolMode(), TOOLMODE_MARKUPDRAW);
    EXPECT_FALSE(third->isChecked());

    // "More Stamps...": a custom text, upper-cased.
    qx::test::WhenShown<CStamps>([](CStamps& dialog) {
        auto* list = dialog.findChild<QListWidget*>(QString::number(CStamps::kListId));
        list->setCurrentRow(0);
        auto* text = dialog.findChild<QLineEdit*>(QString::number(CStamps::kCustomTextId));
        // Typed in lower case, so the DRAFT expected below can come only from the upper-case box
        // clicked next.
        QTest::keyClicks(text, QStringLiteral("draft"));
        dialog.findChild<QCheckBox*>(QString::number(CStamps::kUppercaseId))->click();
        qx::test::SaveScreenshot(&dialog, QStringLiteral("stamps-dialog.png"));
        dialog.accept();
    });
    QToolButton* more = ClickTool(bar, Page::Stamps, 3);
    EXPECT_EQ(stamp(), QStringLiteral("DRAFT 255 13684991"));
    EXPECT_EQ(view->GetToolMode(), TOOLMODE_MARKUPDRAW);
    EXPECT_TRUE(more->isChecked());

    // Cancel starts nothing and lets the button up.
    qx::test::WhenShown<CStamps>([](CStamps& dialog) { dialog.reject(); });
    ClickTool(bar, Page::Stamps, 3);
    // The stamp accepted before is still the current one: cancelling must not overwrite its text
    // or colours.
    EXPECT_EQ(stamp(), QStringLiteral("DRAFT 255 13684991"));
    EXPECT_FALSE(more->isChecked());
}

TEST(ToolboxFrame, RibbonSymbolToolsLoadTheCatalogueFirst)
{
    AppWorld world;
    StartLook(world, 1, true);
    // The folder is never created, so the scan finds no library. The insert tool then stops after
    // loading the catalogue, like the table's row with 0 libraries.
    theSettings.SymbolFolder = world.dir.Path() + QStringLiteral("/no symbols");
    qx::markup::SymbolCatalogue().ScanFolder(theSettings.SymbolFolder);
    CToolBoxBarEx* bar = world.Frame()->GetToolBoxBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetPageIndex(Page::Symbols), 0);
    // Made after the world, so it is removed again before the frame goes down.
    RecordingDialogs dialogs;
    QToolButton* insert = ClickTool(bar, Page::Symbols, 1);
    EXPECT_TRUE(dialogs.calls.isEmpty());
    EXPECT_FALSE(insert->isChecked());
    ClickTool(bar, Page::Symbols, 0);
    // Managing works with an empty catalogue, and it is handed the configured folder even though
    // that does not exist. The single entry also shows that the insert click before it asked for
    // nothing.
    EXPECT_EQ(dialogs.calls, QStringList({QStringLiteral("manage ") + theSettings.SymbolFolder}));
}

// ---- Markup Options --------------------------------------------------------------------------------

TEST(MarkupOptions, OkKeepsTheChangeAndRepaintsCancelKeepsEverything)
{
    qx::test::MarkupSaveAnswer keepNothing(qx::test::MarkupSaveAnswer::Answer::No);
    AppWorld world;
    StartLook(world, 1, true);
    CMainFrame* frame = world.Frame();
    CQuorvexView* view = frame->GetActiveView();
    ASSERT_NE(view, nullptr);
    // The values at the start are kept and later results are compared with them, so the test does
    // not depend on what the defaults are.
    const BOOL hq = theMarkupDefaults.HQ;
    const int decimals = theMarkupDefaults.Decimals;
    const BOOL combine = theMarkupDefaults.PathCombine;

    // The sheet: one category with the markup pages, in the Options sheet's order.
    QStringList tree;
    // The tree is copied while the sheet is open, as RunCommand returns only after it has closed.
    // Pages are indented by two spaces to tell them from their category.
    qx::test::WhenShown<qx::util::CTreePropertySheet>([&tree](qx::util::CTreePropertySheet& sheet) {
        QTreeWidget* nav = sheet.GetNavigationTree();
        for (int i = 0; i < nav->topLevelItemCount(); ++i) {
            tree << nav->topLevelItem(i)->text(0);
            for (int k = 0; k < nav->topLevelItem(i)->childCount(); ++k)
                tree << QStringLiteral("  ") + nav->topLevelItem(i)->child(k)->text(0);
        }
        EXPECT_EQ(nav->width(), 150);
        qx::test::SaveScreenshot(&sheet, QStringLiteral("markup-options.png"));
        auto* hqBox = sheet.findChild<QCheckBox*>(QStringLiteral("1243"));
        ASSERT_NE(hqBox, nullptr);
        QTest::mouseClick(hqBox, Qt::LeftButton);
        sheet.accept();
    });
    PaintCounter paints;
    // The filter goes on the viewport, because a scroll area's drawing is painted there and not on
    // the view widget itself.
    view->viewport()->installEventFilter(&paints);
    ASSERT_TRUE(frame->RunCommand(33052));
    EXPECT_EQ(tree, QStringList({"Markup", "  General", "  File", "  Measurement", "  Path Tool"}));
    EXPECT_EQ(theMarkupDefaults.HQ, hq ? FALSE : TRUE);
    EXPECT_TRUE(WaitFor([&paints] { return paints.paints > 0; }, 2000));
    view->viewport()->removeEventFilter(&paints);

    // Cancel after a change on every page keeps what was there.
    qx::test::WhenShown<qx::util::CTreePropertySheet>([](qx::util::CTreePropertySheet& sheet) {
        for (int i = 0; i < sheet.GetPageCount(); ++i) {
            sheet.SetActivePage(i);
            if (auto* box = sheet.findChild<QCheckBox*>(QStringLiteral("1243")))
                box->click();
            if (auto* box = sheet.findChild<QCheckBox*>(QStringLiteral("1455")))
                box->click();
            // The new value must differ from the one shown, or Cancel would have nothing to undo:
            // a 5 becomes 6, and anything else becomes 5. The field is accepted either as a spin
            // box or as a plain edit box.
            if (auto* spin = sheet.findChild<QSpinBox*>(QStringLiteral("1065")))
                spin->setValue(spin->value() == 5 ? 6 : 5);
            else if (auto* edit = sheet.findChild<QLineEdit*>(QStringLiteral("1065")))
                edit->setText(edit->text() == QStringLiteral("5") ? QStringLiteral("6")
                                                                  : QStringLiteral("5"));
            if (auto* extension = sheet.findChild<QLineEdit*>(QStringLiteral("1245")))
                extension->setText(QStringLiteral("zzz"));
        }
        sheet.reject();
    });
    ASSERT_TRUE(frame->RunCommand(33052));
    // Still the value taken by the first sheet's OK, not the one from the start of the test:
    // Cancel goes back to the last accepted state.
    EXPECT_EQ(theMarkupDefaults.HQ, hq ? FALSE : TRUE);
    EXPECT_EQ(theMarkupDefaults.Decimals, decimals);
    EXPECT_EQ(theMarkupDefaults.PathCombine, combine);
    EXPECT_EQ(theMarkupDefaults.Extension, QStringLiteral("qxm"));

    // The changed value reaches the profile with the settings at exit.
    world.Stop();
    // Read after Stop, which writes the settings. The default of -1 matches neither expected
    // value, so a missing entry fails too.
    EXPECT_EQ(qx::Profile().GetProfileInt(QStringLiteral("Markup (Unicode)"), QStringLiteral("HQ"), -1),
              hq ? 0 : 1);
}

TEST(MarkupOptions, FilePageExtensionNamesTheFileSaveMarkupWrites)
{
    qx::test::MarkupSaveAnswer keepNothing(qx::test::MarkupSaveAnswer::Answer::No);
    AppWorld world;
    StartLook(world, 0, true);
    CMainFrame* frame = world.Frame();
    CQuorvexView* view = frame->GetActiveView();
    ASSERT_NE(view, nullptr);
    // The later checks rely on this starting value: one looks for it in the sheet, another makes
    // sure that no plan.qxm is written.
    ASSERT_EQ(theMarkupDefaults.Extension, QStringLiteral("qxm"));
    // No property sheet after drawing: the test draws one element and saves it.
    theSettings.EditAfterCreate = 0;

    qx::test::WhenShown<qx::util::CTreePropertySheet>([](qx::util::CTreePropertySheet& sheet) {
        // Pages count from 0 in the order General, File, Measurement, Path Tool, so 1 is the File
        // page.
        sheet.SetActivePage(1);
        auto* extension = sheet.findChild<QLineEdit*>(QStringLiteral("1245"));
        ASSERT_NE(extension, nullptr);
        EXPECT_EQ(extension->text(), QStringLiteral("qxm"));
        extension->setText(QStringLiteral("abc"));
        qx::test::SaveScreenshot(&sheet, QStringLiteral("markup-options-file.png"));
        sheet.findChild<QPushButton*>(QStringLiteral("1"))->click();
    });
    ASSERT_TRUE(frame->RunCommand(33052));
    EXPECT_EQ(theMarkupDefaults.Extension, QStringLiteral("abc"));

    // A rectangle drawn, then Save Markup: the markup goes beside the drawing under the new extension.
    QWidget* port = static_cast<QAbstractScrollArea*>(view)->viewport();
    ASSERT_TRUE(view->OnCommand(32886));
    // Press, move and release make one drag from (100, 100) to (180, 150), a rectangle of 80 by 50
    // pixels. The move in between gives the tool a drag and not just two separate points.
    QTest::mousePress(port, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(port, QPoint(180, 150));
    QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(180, 150));
    ASSERT_TRUE(view->OnCommand(32889));
    const QString drawing = view->GetDocument()->GetPathName();
    // The drawing's own extension is replaced, not added to: plan.plt gives plan.abc in the same
    // folder.
    EXPECT_TRUE(QFileInfo(world.dir.File(QStringLiteral("plan.abc"))).isFile()) << drawing.toStdString();
    EXPECT_FALSE(QFileInfo(world.dir.File(QStringLiteral("plan.qxm"))).exists());

    world.Stop();
    EXPECT_EQ(qx::Profile().GetProfileString(QStringLiteral("Markup (Unicode)"), QStringLiteral("Extension")),
              QStringLiteral("abc"));
    // The defaults are global and outlive this world, so the extension is put back for the tests
    // that expect "qxm". It follows Stop, because Stop has to save "abc" for the check above.
    theMarkupDefaults.Extension = QStringLiteral("qxm");
}

// ---- status bar ------------------------------------------------------------------------------------

TEST(MarkupStatusBar, ScaleBoxSetsTheViewsDrawingScale)
{
    qx::test::MarkupSaveAnswer keepNothing(qx::test::MarkupSaveAnswer::Answer::No);
    // The box has to work in both looks. The world is made inside the loop, so the second look
    // starts with a new frame.
    for (int ribbon : {0, 1}) {
        SCOPED_TRACE(ribbon);
        AppWorld world;
        StartLook(world, ribbon, true);
        CMainFrame* frame = world.Frame();
        CQuorvexView* view = frame->GetActiveView();
        ASSERT_NE(view, nullptr);
        // Starts the view and the box at 1 : 50, so that picking 1 : 100 is a real change and
        // cannot pass on a scale that was already set.
        view->SetDrawingScale(1, 50);
        frame->UpdateScaleCombo(1, 50);
        auto* scales = frame->findChild<QComboBox*>(QString::number(ids::kScaleCombo));
        ASSERT_NE(scales, nullptr);
        frame->UpdateCommandUI();
        // findText gives -1 when there is no such entry, which the next line catches before the
        // index is used.
        const int wanted = scales->findText(QStringLiteral("1 : 100"));
        ASSERT_GE(wanted, 0);
        PickEntry(scales, wanted);
        int first = 0, second = 0;
        view->GetDrawingScale(first, second);
        EXPECT_EQ(std::make_pair(first, second), std::make_pair(1, 100));
    }
}

TEST(MarkupStatusBar, RibbonZoomBoxAndSliderZoomTheView)
{
    qx::test::MarkupSaveAnswer keepNothing(qx::test::MarkupSaveAnswer::Answer::No);
    AppWorld world;
    StartLook(world, 1, true);
    CMainFrame* frame = world.Frame();
    CQuorvexView* view = frame->GetActiveView();
    ASSERT_NE(view, nullptr);
    frame->UpdateCommandUI();
    const auto zoomBox = [frame] { return frame->findChild<QComboBox*>(QString::number(ids::kZoomCombo)); };
    ASSERT_NE(zoomBox(), nullptr);

    // Entry number in the list and the factor expected from it. The fixed entries run from 8.0 at
    // 0 down to 0.1 at 8; they are picked out of order, so neighbouring steps ask for different
    // zooms.
    const std::pair<int, double> steps[] = {{5, 0.75}, {0, 8.0}, {3, 2.0}, {8, 0.1}};
    for (const auto& [entry, factor] : steps) {
        SCOPED_TRACE(entry);
        PickEntry(zoomBox(), entry);
        // The tolerance grows with the factor: 8.0 may be off by 8e-6, 0.1 by only 1e-7.
        EXPECT_NEAR(RealZoom(view), factor, factor * 1e-6);
    }

    // The entry the view adds for a zoom between the steps only shows it.
    frame->SetZoomText(QStringLiteral("150%"));
    const double before = RealZoom(view);
    // Nine fixed entries, 0 to 8, and the added "150%", which therefore sits at index 9.
    ASSERT_EQ(zoomBox()->count(), 10);
    PickEntry(zoomBox(), 9);
    EXPECT_DOUBLE_EQ(RealZoom(view), before);

    // Dragging the slider to 200 shows the drawing at twice its real size.
    auto* slider = frame->findChild<QSlider*>(QString::number(ids::kZoomSlider));
    ASSERT_NE(slider, nullptr);
    // With the handle marked as down, QSlider reports the new position as a drag; letting go
    // afterwards sends the release. Setting the value alone would not go through the same signals.
    slider->setSliderDown(true);
    slider->setSliderPosition(200);
    slider->setSliderDown(false);
    EXPECT_NEAR(RealZoom(view), 2.0, 2e-6);
    qx::test::SaveScreenshot(frame->statusBar(), QStringLiteral("status-zoom-slider.png"));
}

// ---- colours ---------------------------------------------------------------------------------------

TEST(MarkupColors, RibbonColourButtonsSetTheMarkupColours)
{
    qx::test::MarkupSaveAnswer keepNothing(qx::test::MarkupSaveAnswer::Answer::No);
    AppWorld world;
    StartLook(world, 1, true);
    CMainFrame* frame = world.Frame();
    qx::frame::CRibbonBar* ribbon = frame->GetRibbonBar();
    ASSERT_NE(ribbon, nullptr);
    frame->UpdateCommandUI();
    // An unusual fill colour, so that a pick meant for the line colour would be noticed if it
    // changed the fill as well.
    theMarkupDefaults.FillColor = RGB(1, 2, 3);
    auto* color = qobject_cast<qx::util::CColorButton*>(ribbon->FindByCommand(33098));
    auto* fill = qobject_cast<qx::util::CColorButton*>(ribbon->FindByCommand(33099));
    ASSERT_TRUE(color && fill);
    // The buttons live on the second category.
    QTabBar* tabs = ribbon->GetTabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    // A button on a category that is not showing cannot be clicked, so the test waits until the
    // tab change has brought it up.
    ASSERT_TRUE(WaitFor([color] { return color->isVisible(); }, 2000));
    PickSwatch(color, 27); // Bright Green
    // 65280 is 0x00FF00, green at 255 in a COLORREF. The blue expected from the fill button is
    // 16711680, 0xFF0000, because blue is in the high byte.
    EXPECT_EQ(theMarkupDefaults.Color, 65280u);
    EXPECT_EQ(theMarkupDefaults.FillColor, RGB(1, 2, 3));
    PickSwatch(fill, 13); // Blue
    EXPECT_EQ(theMarkupDefaults.FillColor, 16711680u);
    EXPECT_EQ(theMarkupDefaults.Color, 65280u);
}

TEST(MarkupColors, ClassicColourButtonOffersThePaletteAndReachesTheView)
{
    qx::test::MarkupSaveAnswer keepNothing(qx::test::MarkupSaveAnswer::Answer::No);
    AppWorld world;
    StartLook(world, 0, true);
    CMainFrame* frame = world.Frame();
    auto* bar = frame->findChild<QToolBar*>(QString::number(ids::kToolbarMarkup));
    ASSERT_NE(bar, nullptr);
    auto* button = bar->findChild<qx::util::CColorButton*>(QString::number(ID_COLOR));
    ASSERT_NE(button, nullptr);
    frame->UpdateCommandUI();
    EXPECT_EQ(button->toolTip(), QStringLiteral("Markup Color..."));
    // Before any pick the view keeps its colours.
    EXPECT_EQ(frame->GetColorButtonColor(ID_COLOR), -1);

    QMenu* menu = button->GetPaletteMenu();
    auto* title = menu->findChild<QLabel*>(QStringLiteral("title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Document's Colors"));
    auto* grid = menu->findChild<QGridLayout*>();
    ASSERT_NE(grid, nullptr);
    // Forty swatches in rows of eight: number 35 belongs in row 35 / 8 = 4 and column 35 % 8 = 3,
    // both counted from 0.
    for (int i = 0; i < 40; ++i) {
        auto* swatch = menu->findChild<QToolButton*>(QStringLiteral("color%1").arg(i));
        ASSERT_NE(swatch, nullptr) << i;
        int row = -1, column = -1, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(swatch), &row, &column, &rows, &columns);
        EXPECT_EQ(std::make_pair(row, column), std::make_pair(i / 8, i % 8)) << i;
        EXPECT_EQ(swatch->toolTip(), QString::fromLatin1(qx::STANDARDCOLORS[size_t(i)].name)) << i;
    }
    // The space at the end is part of the name in the colour table and must stay in the expected
    // text.
    EXPECT_EQ(menu->findChild<QToolButton*>(QStringLiteral("color35"))->toolTip(),
              QStringLiteral("Light Green "));
    auto* other = menu->findChild<QPushButton*>(QStringLiteral("other"));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->text(), QStringLiteral("More Colors..."));

    // Closes the palette without a pick, once its picture is taken, so the colour is still
    // untouched when the next step chooses one.
    QTimer::singleShot(50, [menu] {
        qx::test::SaveScreenshot(menu, QStringLiteral("markup-colour-palette.png"));
        menu->close();
    });
    QTest::mouseClick(button, Qt::LeftButton);

    // A pick reaches the view as the colour command.
    PickSwatch(button, 35);
    EXPECT_EQ(theMarkupDefaults.Color, qx::STANDARDCOLORS[35].color);
    // The button now reports the picked colour in place of the -1 it gave before, which stood for
    // no choice made yet.
    EXPECT_EQ(frame->GetColorButtonColor(ID_COLOR), int(qx::STANDARDCOLORS[35].color));

    // "More Colors..." opens the colour dialog, whose choice is taken.
    QTimer::singleShot(50, [menu] {
        // The colour dialog's handler is registered inside the timer and before the click on "More
        // Colors...", because the dialog runs its own event loop within that click.
        qx::test::WhenShown<QColorDialog>([](QColorDialog& dialog) {
            dialog.setCurrentColor(QColor(10, 20, 30));
            dialog.accept();
        });
        QTest::mouseClick(menu->findChild<QPushButton*>(QStringLiteral("other")), Qt::LeftButton);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(WaitFor([] { return theMarkupDefaults.Color == RGB(10, 20, 30); }, 3000));

    // Torn off, the palette floats and still picks.
    QTimer::singleShot(50, [menu] {
        // The torn-off palette is a window of its own, so closing the menu that opened it leaves
        // it on the screen.
        menu->showTearOffMenu(QPoint(300, 300));
        menu->close();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([menu] { return menu->isTearOffMenuVisible(); }, 2000));
    QMenu* floating = nullptr;
    // Qt shows a torn-off menu as a second QMenu and gives no pointer to it. It is found among the
    // top-level windows as a visible menu other than the original that also holds the colour
    // swatches.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMenu*>(top);
            m && m != menu && m->isVisible() && m->findChild<QToolButton*>(QStringLiteral("color0")))
            floating = m;
    ASSERT_NE(floating, nullptr);
    qx::test::SaveScreenshot(floating, QStringLiteral("markup-colour-torn-off.png"));
    QTest::mouseClick(floating->findChild<QToolButton*>(QStringLiteral("color16")), Qt::LeftButton);
    EXPECT_EQ(theMarkupDefaults.Color, qx::STANDARDCOLORS[16].color);
    // Unlike the drop-down, the floating palette stays after a pick, so the test has to hide it
    // itself.
    EXPECT_TRUE(menu->isTearOffMenuVisible());
    menu->hideTearOffMenu();
}

TEST(MarkupColors, ClassicMarkupToolbarDropsDownStylesFillsAndPictures)
{
    qx::test::MarkupSaveAnswer keepNothing(qx::test::MarkupSaveAnswer::Answer::No);
    AppWorld world;
    StartLook(world, 0, true);
    CMainFrame* frame = world.Frame();
    auto* bar = frame->findChild<QToolBar*>(QString::number(ids::kToolbarMarkup));
    ASSERT_NE(bar, nullptr);
    frame->UpdateCommandUI();
    struct Case {
        int command;
        QStringList entries;
    };
    // The toolbar button's command and the entries its menu must show, in order, in the form
    // MenuTexts gives them.
    const Case cases[] = {
        {32908,
         {"32910 &Outlined", "32911 &Solid", "32912 &Horizontal Hatch", "32913 &Vertical Hatch",
          "32914 &Cross Hatch", "32915 Diagonal Hatch", "32916 Diagonal Cross Hatch"}},
        {32950, {"32945 Solid", "32946 Dashed", "32947 Dotted", "32948 Dash-Dot", "32949 Dash-Dot-Dot"}},
        {32919, {"32920 From Clipboard", "32921 From File...", "-", "33108 Insert Symbol from Library..."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(frame->Commands().Action(c.command)));
        ASSERT_NE(button, nullptr);
        ASSERT_NE(button->menu(), nullptr);
        QStringList shown;
        // The menu holds the test in its own loop while it is open, so its entries are read from a
        // timer. Reading them then also covers entries filled in on opening, and closing the menu
        // lets the test go on.
        QTimer::singleShot(50, [&shown, button] {
            shown = MenuTexts(button->menu());
            if (button->menu()->isVisible())
                qx::test::SaveScreenshot(
                    button->menu(),
                    QStringLiteral("markup-toolbar-menu-%1.png").arg(button->menu()->objectName()));
            button->menu()->close();
        });
        // With instant popup a click anywhere on the button opens the menu. In the other modes a
        // click could run the button's own command, so the menu is opened directly.
        if (button->popupMode() == QToolButton::InstantPopup)
            QTest::mouseClick(button, Qt::LeftButton);
        else
            button->showMenu();
        EXPECT_EQ(shown, c.entries);
    }
    qx::test::SaveScreenshot(bar, QStringLiteral("markup-toolbar-classic.png"));
}
