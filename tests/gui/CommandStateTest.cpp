// The enabled states and check marks of the view's commands as the frame's menus show them after
// a refresh: one table of situations, each with the states it must give.
#include "AppFixture.h"

#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "docview/ViewCommands.h"
#include "frame/FrameCommands.h"
#include "markup/Annotate.h"
#include "markup/MarkupDefaults.h"
#include "markup/elements/AnnotateElementRectangle.h"
#include "model/Zuvezed.h"

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using qx::test::AppWorld;

namespace {

// A one-page PDF with a line on it; the cross-reference offsets are counted as written.
QByteArray PdfBytes()
{
    // The length of this string is measured for the stream's /Length entry, so the drawing
    // operators can be changed without correcting a number by hand.
    const QByteArray content = "0 0 0 RG 10 10 m 200 200 l S";
    // The position in the list fixes the object number: entry i is written as object i + 1, and
    // the references inside the strings rely on it. The page tree at index 1 is "2 0 R", for
    // example, so inserting or reordering entries means renumbering the references.
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is appended, so it points at the first digit of
        // its "N 0 obj" header.
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The table has one entry more than there are objects, because entry 0 is the head of the free
    // list. With four objects the header reads "0 5".
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Each entry must be exactly 20 bytes: ten digits of offset, then the ten characters of "
    // 00000 n \n". The blank before the line feed is part of that width.
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// What one command must look like after the refresh. With checked at 0 or 1 the action must also
// be checkable; leaving it out limits the check to the enabled state.
struct Expect {
    unsigned id;
    bool enabled;
    // -1: the mark is not looked at.
    int checked = -1;
};

// One row of the table. The document and switches form the command line, setup then runs on the
// open view, and expect is compared after the refresh that follows. An empty setup is skipped.
struct Situation {
    const char* name;
    // "plot", "three", "tiff", "pdf" or "text".
    const char* document;
    QStringList switches;
    std::function<void(CMainFrame*, CQuorvexView*, CAnnotate*)> setup;
    std::vector<Expect> expect;
};

// The profile section that holds "useribbon", which is written before the application starts.
const QString kWorkspace = QStringLiteral("Workspace (Unicode)");

// Turns a document kind into a path that can be opened. Generated files go into the world's own
// directory, while "three" is read from the test data. A kind that matches none of the names falls
// through to the plain plot.
QString Document(AppWorld& world, const QString& kind)
{
    if (kind == QLatin1String("tiff"))
        return qx::test::WriteTiffPages(world.dir.Path() + QStringLiteral("/scan.tif"), 1);
    if (kind == QLatin1String("three"))
        return QStringLiteral(QX_TEST_DATA_DIR "/plots/three-pages.plt");
    if (kind == QLatin1String("pdf"))
        return world.dir.Write(QStringLiteral("sheet.pdf"), PdfBytes());
    // The label text after LB runs up to the \x03 terminator, so this plot contains the word
    // "Door" as text besides its line.
    if (kind == QLatin1String("text"))
        return world.dir.Write(QStringLiteral("text.plt"),
                               "IN;SP1;PU0,0;PD1000,1000;PU;PA100,100;LBDoor\x03;SP0;");
    return world.dir.Write(QStringLiteral("plan.plt"), qx::test::PlotBytes());
}

// Index 0 is the new rectangle only while the markup holds no other element, so call this on a
// freshly opened document. A failed assertion leaves this helper but not the calling test.
void AddSelectedRectangle(CAnnotate* markup)
{
    ASSERT_TRUE(SUCCEEDED(markup->AddElement(
        std::make_unique<CAnnotateElementRectangle>(1000, 1000, 3000, 2000), TRUE, FALSE)));
    markup->SelectElementByIndex(0);
}

// The 18 drawing tools and the commands that change markup beyond them.
const unsigned kDrawingTools[] = {32888, 32903, 32886, 32885, 32904, 32902, 32887, 32919, 32953,
                                  32974, 32989, 33095, 33088, 33089, 33090, 33092, 33093, 33087};
// Expected to be disabled, together with the drawing tools, when the program is started with
// -noedit.
const unsigned kEdits[] = {32884, 32907, 32917, 32954, 32955, 32975, 57637, 33096,
                           33108, 33044, 32920, 32921, 32992, 33066, 57643};
// Expected to be disabled when the program is started with -nosave.
const unsigned kWrites[] = {32889, 33101, 33102, 33037, 33067, 33077, 33107, 33110, 33115};

// Gives every id in the lists the same enabled state and leaves the check mark unexamined. Callers
// append the exceptions afterwards.
std::vector<Expect> All(std::initializer_list<std::span<const unsigned>> lists, bool enabled)
{
    std::vector<Expect> out;
    for (std::span<const unsigned> list : lists)
        for (unsigned id : list)
            out.push_back({id, enabled});
    return out;
}

} // namespace

TEST(CommandStates, FollowTheDocumentTheMarkupAndTheSettings)
{
    // These globals are changed by some setups and are not part of the world created for each
    // situation, so their values are kept here and put back at the end of each pass.
    const auto markupDefaults = theMarkupDefaults;
    const int snapModes = theSettings.SnapModes, snapOn = theSettings.SnapEnabled;
    const int mono = theSettings.Monochrome, grey = theSettings.Grayscale;

    // Builds a setup that sets the three markup defaults. The inner lambda copies the numbers,
    // since the parameters are gone by the time the table runs it.
    const auto setDefaults = [](int width, int style, int fill) {
        return [=](CMainFrame*, CQuorvexView*, CAnnotate*) {
            theMarkupDefaults.LineWidth = width;
            theMarkupDefaults.LineStyle = style;
            theMarkupDefaults.FillType = fill;
        };
    };
    // The width rows work as a group: 14 must mark 33009 and leave 33017 clear, 100 must mark
    // 33017 and leave 33009 clear, and 60 must mark none of 33014 to 33017.
    const Situation situations[] = {
        {"a raster document",
         "tiff",
         {},
         {},
         {{32779, false}, {33074, false}, {33028, false}, {32806, false}, {33107, false}}},
        {"a plot",
         "plot",
         {},
         {},
         {{32779, true}, {33074, true}, {33028, true}, {32806, true}, {33107, false}}},
        {"three pages", "three", {}, {}, {{33107, true}, {33068, true}, {32798, true}, {32799, false}}},
        {"-noedit",
         "plot",
         {"-noedit"},
         [](CMainFrame*, CQuorvexView*, CAnnotate* markup) { AddSelectedRectangle(markup); },
         [] {
             // The rectangle is added and selected by the setup, so a missing selection cannot be
             // what disables the editing commands here.
             std::vector<Expect> e = All({kDrawingTools, kEdits}, false);
             e.push_back({33104, true});
             e.push_back({32905, false});
             return e;
         }()},
        {"-nosave",
         "three",
         {"-nosave"},
         {},
         [] {
             // The three-page plot matters for 33107: that command is enabled for this document
             // without the switch and disabled for the one-page plot, so only here does its state
             // depend on -nosave.
             std::vector<Expect> e = All({kWrites}, false);
             // A drawing tool stays available: the switch restricts writing, not drawing.
             e.push_back({32888, true});
             return e;
         }()},
        {"markup hidden",
         "plot",
         {},
         [](CMainFrame*, CQuorvexView* view, CAnnotate* markup) {
             // The selection comes before hiding. Commands such as 32917, 32977 and 32980 are
             // enabled with a selected rectangle in the next situation, so here the hidden markup
             // is what turns them off.
             AddSelectedRectangle(markup);
             view->OnCommand(ID_SHOW_MARKUPS);
         },
         [] {
             std::vector<Expect> e = All({kDrawingTools}, false);
             for (unsigned id :
                  {32884u, 32907u, 32909u, 32905u, 32917u, 33057u, 33044u, 33097u, 32977u, 32980u})
                 e.push_back({id, false});
             // This command must stay enabled while its mark is cleared; the next situation
             // expects the mark to be set when markup is shown.
             e.push_back({32900, true, 0});
             return e;
         }()},
        {"markup shown with an element",
         "plot",
         {},
         [](CMainFrame*, CQuorvexView*, CAnnotate* markup) { AddSelectedRectangle(markup); },
         {{32900, true, 1}, {32977, true}, {32980, true}, {33097, false}, {32975, true}, {32917, true}}},
        {"a preset width",
         "plot",
         {},
         setDefaults(14, 3, 2),
         {{33006, true, 0},
          {33008, true, 0},
          {33009, true, 1},
          {33010, true, 0},
          {33016, true, 0},
          {33017, true, 0},
          {33020, true, 0},
          {32948, true, 1},
          {32945, true, 0},
          {32912, true, 1},
          {32910, true, 0}}},
        {"a custom width",
         "plot",
         {},
         setDefaults(100, 0, 0),
         {{33009, true, 0}, {33016, true, 0}, {33017, true, 1}, {33018, true, 1}, {33020, true, 1}}},
        {"a width between presets",
         "plot",
         {},
         setDefaults(60, 0, 0),
         {{33014, true, 0}, {33015, true, 0}, {33016, true, 0}, {33017, true, 0}}},
        {"snap kinds, monochrome and mirror",
         "plot",
         {},
         [](CMainFrame*, CQuorvexView* view, CAnnotate*) {
             // The value 5 combines 1 and 4, and two marks are expected, on 32960 and 32997, while
             // 32961 stays clear. They are expected although SnapEnabled is 0.
             theSettings.SnapModes = 5;
             theSettings.SnapEnabled = 0;
             theSettings.Monochrome = 1;
             theSettings.Grayscale = 0;
             view->OnCommand(ID_MIRROR);
         },
         {{32960, true, 1},
          {32997, true, 1},
          {32961, true, 0},
          {33083, true, 0},
          {32825, true, 1},
          {33033, true, 0},
          {33032, true, 0},
          {32870, true, 1},
          {32869, true, 0}}},
        {"ten overlays",
         "plot",
         {},
         [](CMainFrame*, CQuorvexView* view, CAnnotate*) {
             // The open plot serves as its own overlay, ten times over. After ten, 32968 must be
             // disabled, whereas the next situation expects it enabled with none.
             const QString plot = view->GetDocument()->GetPathName();
             for (int i = 0; i < 10; ++i)
                 view->GetDocument()->AddOverlay(plot);
         },
         {{32968, false}, {32969, true}, {33085, true}}},
        {"no overlays, no comparison",
         "plot",
         {},
         {},
         {{32968, true},
          {32969, false},
          {33085, false},
          {32956, true, 0},
          {33076, false},
          {33077, false},
          {33113, false}}},
        {"comparing",
         "plot",
         {},
         [](CMainFrame*, CQuorvexView* view, CAnnotate*) {
             // A default-constructed model is enough to make the document count as comparing;
             // ownership of it passes to the document.
             view->GetDocument()->SetCompareModelForTest(std::make_unique<CZuvezed>(), 0xFFFFFF, 0xFF, 0, 0);
         },
         {{32956, true, 1}, {33076, true}, {33077, true}, {33113, true}}},
        {"an image on the clipboard",
         "plot",
         {},
         [](CMainFrame*, CQuorvexView*, CAnnotate*) {
             // A new QImage has undefined pixels, so it is filled before it goes to the clipboard.
             QImage image(4, 4, QImage::Format_RGB32);
             image.fill(Qt::red);
             QGuiApplication::clipboard()->setImage(image);
         },
         {{32920, true}, {32921, true}}},
        {"text on the clipboard",
         "plot",
         {},
         [](CMainFrame*, CQuorvexView*, CAnnotate*) {
             QGuiApplication::clipboard()->setText(QStringLiteral("x"));
         },
         {{32920, false}}},
        // A clipboard that cannot be read leaves the picture command as it is; only a clipboard
        // that offers markup enables Paste.
        {"no clipboard at all",
         "plot",
         {},
         [](CMainFrame*, CQuorvexView*, CAnnotate*) {
             qx::docview::SetClipboardReader([]() -> const QMimeData* { return nullptr; });
         },
         {{32920, true}, {57637, false}}},
        {"a PDF", "pdf", {}, {}, {{33110, true}, {32806, false}}},
        {"a plot with text and a zoom to go back to",
         "text",
         {},
         [](CMainFrame*, CQuorvexView* view, CAnnotate*) { view->OnCommand(ID_ZOOM_IN); },
         {{57636, true}, {32959, true}, {32828, true}, {33110, false}}},
        {"a plot without text, freshly shown", "plot", {}, {}, {{57636, false}, {32959, false}}},
        {"drawing a rectangle",
         "plot",
         {},
         [](CMainFrame*, CQuorvexView* view, CAnnotate*) { view->OnCommand(32886); },
         {{32886, true, 1}, {32888, true, 0}, {32884, true, 0}}},
    };

    // Each situation runs in an application of its own, so open documents, overlays and tool modes
    // do not carry over to the next.
    for (const Situation& s : situations) {
        SCOPED_TRACE(s.name);
        // Declared before the world, and therefore destroyed after it.
        qx::test::QuietClose quiet;
        AppWorld world;
        // Must be written before Start, so that the setting is already there when the frame is
        // created.
        qx::Profile().WriteProfileInt(kWorkspace, QStringLiteral("useribbon"), 0);
        QStringList arguments = s.switches;
        arguments.prepend(Document(world, QString::fromLatin1(s.document)));
        ASSERT_TRUE(world.Start(arguments));
        CMainFrame* frame = world.Frame();
        frame->resize(1024, 768);
        ASSERT_TRUE(qx::test::WaitFor([&] { return frame->GetActiveView() != nullptr; }));
        // The condition is never true, so this simply waits out its limit before the setup runs.
        // The false result is expected and ignored.
        qx::test::WaitFor([] { return false; }, 50);
        CQuorvexView* view = frame->GetActiveView();
        CAnnotate* markup = view->GetDocument()->GetAnnotate();
        if (s.setup)
            s.setup(frame, view, markup);
        // Setups change globals and the document directly, so the actions are refreshed here
        // before their states are read.
        frame->UpdateCommandUI();
        for (const Expect& e : s.expect) {
            QAction* action = frame->Commands().Action(static_cast<int>(e.id));
            ASSERT_NE(action, nullptr) << e.id;
            EXPECT_EQ(action->isEnabled(), e.enabled) << e.id;
            // Checkability is tested separately because an action that is not checkable also
            // reports isChecked() as false, which would satisfy an expected 0.
            if (e.checked >= 0) {
                EXPECT_TRUE(action->isCheckable()) << e.id;
                EXPECT_EQ(action->isChecked(), e.checked == 1) << e.id;
            }
        }
        world.Stop();
        theMarkupDefaults = markupDefaults;
        theSettings.SnapModes = snapModes;
        theSettings.SnapEnabled = snapOn;
        theSettings.Monochrome = mono;
        theSettings.Grayscale = grey;
        // The clipboard outlives the world; without this the red image would still be there for
        // later situations.
        QGuiApplication::clipboard()->clear();
        // Drops the reader that returns null, so that it does not serve the situations after it.
        qx::docview::SetClipboardReader({});
    }
}

// A refresh does more than update actions: it also takes the view out of pan mode once there is
// nothing left to pan. The test zooms in, starts panning, zooms out and looks at the mode before
// and after the refresh.
TEST(CommandStates, PanEndsOnceThePageFitsTheWindow)
{
    qx::test::QuietClose quiet;
    AppWorld world;
    CMainFrame* frame = qx::test::StartClassicFrame(world, {Document(world, QStringLiteral("plot"))});
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(qx::test::WaitFor([&] { return frame->GetActiveView() != nullptr; }));
    CQuorvexView* view = frame->GetActiveView();
    ASSERT_TRUE(qx::test::WaitFor([&] { return view->m_bFirstPaintDone; }));
    // Enlarges the page beyond the window, and the refresh that follows lets the pan command see
    // this before it is run.
    view->SetZoomFactor(4);
    frame->UpdateCommandUI();
    ASSERT_TRUE(frame->RunCommand(ID_PAN));
    EXPECT_EQ(view->GetToolMode(), TOOLMODE_PAN);
    frame->UpdateCommandUI();
    EXPECT_TRUE(frame->Commands().Action(ID_PAN)->isChecked());

    view->OnCommand(ID_ZOOM_ALL);
    EXPECT_EQ(view->GetToolMode(), TOOLMODE_PAN) << "only the refresh ends it";
    frame->UpdateCommandUI();
    EXPECT_EQ(view->GetToolMode(), TOOLMODE_NONE);
    EXPECT_FALSE(view->GetToolCursor());
    EXPECT_FALSE(frame->Commands().Action(ID_PAN)->isEnabled());
    EXPECT_FALSE(frame->Commands().Action(ID_PAN)->isChecked());
}

// No explicit refresh is made in this test, so the context menu and the Markup menu must bring
// their own marks and enabled states up to date when they are created or opened.
TEST(CommandStates, MenusShowTheMarksOfTheMomentTheyOpen)
{
    qx::test::QuietClose quiet;
    AppWorld world;
    CMainFrame* frame = qx::test::StartClassicFrame(
        world, {Document(world, QStringLiteral("plot")), QStringLiteral("-noedit")});
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(qx::test::WaitFor([&] { return frame->GetActiveView() != nullptr; }));
    // The menu bar is waited for separately from the view, since it is searched by title further
    // down.
    ASSERT_TRUE(qx::test::WaitFor([&] { return frame->GetMenuId() == 129; }));
    CQuorvexView* view = frame->GetActiveView();
    CAnnotate* markup = view->GetDocument()->GetAnnotate();

    // The element menu under the no-edit restriction: the fill mark of the defaults, no reordering.
    const int fill = theMarkupDefaults.FillType;
    theMarkupDefaults.FillType = 2;
    AddSelectedRectangle(markup);
    // The caller owns the returned menu, so the unique_ptr deletes it at the end of the test.
    std::unique_ptr<QMenu> menu(view->CreateContextMenu());
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->objectName(), QStringLiteral("238"));
    // The command id travels in the action's data. An entry without data, such as a separator,
    // yields 0 and matches none of the checks.
    for (QAction* action : menu->actions()) {
        const unsigned id = action->data().toUInt();
        // The ids 32910 to 32916 act as a group with a single mark: fill type 2 must check 32912,
        // which is 32910 + 2, and leave the others clear.
        if (id >= 32910 && id <= 32916) {
            EXPECT_EQ(action->isChecked(), id == 32912) << id;
        }
        if (id == 32954 || id == 32975) {
            EXPECT_FALSE(action->isEnabled()) << id;
        }
        if (id == 33104) {
            EXPECT_TRUE(action->isEnabled());
        }
    }
    theMarkupDefaults.FillType = fill;

    // A tool chosen, then the Markup menu opened at once: its marks are the new ones.
    markup->SetNoEdit(FALSE);
    markup->SelectElementByIndex(-1);
    QMenu* markupMenu = nullptr;
    // The title is compared with its mnemonic ampersand, so a changed caption or shortcut letter
    // ends in the null assertion below.
    for (QAction* top : frame->menuBar()->actions())
        if (top->text() == QStringLiteral("&Markup"))
            markupMenu = top->menu();
    ASSERT_NE(markupMenu, nullptr);
    // Two tools in turn show that the mark moves: the second pass must set 32888 and also clear
    // the 32886 left by the first.
    for (unsigned tool : {32886u, 32888u}) {
        view->OnCommand(tool);
        // popup() returns at once, unlike exec(), so the marks can be read while the menu is open.
        markupMenu->popup(QPoint(0, 0));
        EXPECT_TRUE(frame->Commands().Action(static_cast<int>(tool))->isChecked()) << tool;
        EXPECT_FALSE(frame->Commands().Action(tool == 32886 ? 32888 : 32886)->isChecked()) << tool;
        markupMenu->hide();
    }
}

// Leaving full screen through the view's command happens later, from a posted message, and must
// happen a single time.
TEST(CommandStates, CommandOneHundredOneLeavesFullScreenOnce)
{
    qx::test::QuietClose quiet;
    AppWorld world;
    qx::Profile().WriteProfileInt(kWorkspace, QStringLiteral("useribbon"), 0);
    ASSERT_TRUE(world.Start({Document(world, QStringLiteral("plot"))}));
    CMainFrame* frame = world.Frame();
    ASSERT_TRUE(qx::test::WaitFor([&] { return frame->GetActiveView() != nullptr; }));
    ASSERT_TRUE(frame->RunCommand(ID_FULL_SCREEN));
    ASSERT_TRUE(frame->isFullScreen());
    // The command reports success although the frame has not changed yet, which the next check
    // confirms.
    EXPECT_TRUE(frame->GetActiveView()->OnCommand(ID_TOGGLE_FULL_SCREEN));
    EXPECT_TRUE(frame->isFullScreen()) << "the toggle is posted, not run at once";
    ASSERT_TRUE(qx::test::WaitFor([&] { return !frame->isFullScreen(); }, 3000));
    // Allows time for a second toggle, if one had been posted, to arrive; it would put the frame
    // back into full screen and fail the last check.
    qx::test::WaitFor([] { return false; }, 100);
    EXPECT_FALSE(frame->isFullScreen()) << "posted once";
}
