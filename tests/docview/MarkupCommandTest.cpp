// The view's markup commands by id on a shown plot: the drawing tools and the select tool, drawn
// elements and the return to the select tool, the defaults and their effect on the selection,
// delete, order, paste and undo, what the markup reports, the property sheet and the markup list
// commands, and the no-edit and no-save restrictions.
#include "docview/MarkupDialogs.h"
#include "docview/PaintedView.h"
#include "markup/MarkupDefaults.h"
#include "markup/SymbolLibraries.h"
#include "support/MarkupSaveAnswer.h"
#include "support/OutsideTools.h"
#include "support/RecordingPrompt.h"
#include "support/TempFolder.h"
#include "markup/elements/AnnotateElementArrowText.h"
#include "markup/elements/AnnotateElementLine.h"
#include "markup/elements/AnnotateElementNote.h"
#include "markup/elements/AnnotateElementRectangle.h"
#include "markup/elements/AnnotateElementRectangleEraser.h"
#include "markup/elements/AnnotateElementStamp.h"
#include "markup/elements/AnnotateElementText.h"
#include "support/ScopedSetting.h"

#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QRandomGenerator>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using qx::docview::ElementPage;
using qx::docview::ELEMENTSHEET;
using qx::test::DiagonalPlot;

// The tests pass these numbers straight to OnCommand, as a menu or toolbar would, so a command
// whose id is changed in the program shows up here as a failing test.
enum : unsigned {
    kDrawLine = 32888,
    kDrawRectangle = 32886,
    kDrawEllipse = 32885,
    kSelect = 32884,
    kOutlined = 32910,
    kSolid = 32911,
    kHighlight = 32909,
    kDelete = 32975,
    kSendToBack = 32955,
    kPaste = 57637,
    kUndo = 57643,
    kAccepted = 32985,
    kListProperties = 32992,
    kListDelete = 33066,
    kListExport = 33067,
    kOrthogonal = 33059,
};

// Dialogs that answer from the test's script and record what they were shown.
class ScriptedDialogs : public qx::docview::CMarkupDialogs {
public:
    // Registration is global and holds a bare pointer to this object. The destructor clears it, so
    // the view must not run a dialog command after the object is gone, and a second instance would
    // take the first one's place.
    ScriptedDialogs() { qx::docview::SetMarkupDialogs(this); }
    ~ScriptedDialogs() override { qx::docview::SetMarkupDialogs(nullptr); }

    // The text is left as it came and the answer is OK, so a test sees exactly what the view
    // handed over and whether it asked for a read-only note.
    bool AskNote(QString* text, bool readOnly) override
    {
        notes.push_back({*text, readOnly});
        return true;
    }
    // An empty path stands for Cancel. With savePaths {a, b} and savePath empty, the first call
    // answers a, the second b and the third is cancelled.
    bool AskSaveFile(const QString&, const QString& proposed, const QString&, QString* path, int*) override
    {
        proposals << proposed;
        // Answers queued for one command each come first, then the fixed answer.
        *path = savePaths.isEmpty() ? savePath : savePaths.takeFirst();
        return !path->isEmpty();
    }
    // The sheet is copied before onSheet edits it, so `sheets` holds what the command offered and
    // not what the test entered. Without an onSheet the answer is Cancel, yet the offer is still
    // recorded.
    bool RunElementSheet(ELEMENTSHEET& sheet) override
    {
        sheets.push_back(sheet);
        if (!onSheet)
            return false;
        onSheet(sheet);
        return true;
    }
    // The width offered is recorded even when the dialog is cancelled, which is what a negative
    // customWidth means.
    bool AskLineWidth(int* width) override
    {
        widthsShown.push_back(*width);
        if (customWidth < 0)
            return false;
        *width = customWidth;
        return true;
    }
    // The count is taken at the moment the dialog would open, so it tells whether the command had
    // scanned the symbol folder before this call.
    void InsertSymbol(CQuorvexView*) override
    {
        librariesAtInsert.push_back(qx::markup::SymbolCatalogue().GetSymbolLibraryCount());
    }
    bool ChangeElementLayer(CAnnotate*, CAnnotateElement* element) override
    {
        layerChanges.push_back(element);
        return false;
    }

    struct Note {
        QString text;
        bool readOnly;
    };
    std::vector<Note> notes;
    QStringList proposals;
    QString savePath;
    QStringList savePaths;
    std::function<void(ELEMENTSHEET&)> onSheet;
    std::vector<ELEMENTSHEET> sheets;
    std::vector<CAnnotateElement*> layerChanges;
    std::vector<int> widthsShown;
    std::vector<int> librariesAtInsert;
    int customWidth = -1;
};

// Counts the change notices and still passes them to the base class, so the view behaves as usual.
// PlayWave is replaced outright: the bytes are kept and nothing is played.
class MarkupView : public CQuorvexView {
public:
    void OnElementChanged(int id) override
    {
        ++changed;
        CQuorvexView::OnElementChanged(id);
    }
    void PlayWave(const QByteArray& wave) override { played.push_back(wave); }
    int changed = 0;
    std::vector<QByteArray> played;
};

// The height equals the -400 that the text elements of these tests are built with, so font and
// element agree.
LOGFONTW Font()
{
    LOGFONTW f;
    f.lfHeight = -400;
    f.lfWeight = 400;
    f.SetFaceName(QStringLiteral("Arial"));
    return f;
}

// Members are destroyed in reverse order: the view goes before the document it shows, and both go
// before the scripted dialogs, the frame and the setting guards. Keep the guards first, so that
// nothing still running sees the settings change under it.
class MarkupCommandTest : public ::testing::Test {
protected:
    qx::test::TempProfile profile;
    qx::test::TempFolder dir;
    qx::test::ViewSettingsGuard guard;
    qx::test::ScopedSetting<int> snap{theSettings.SnapEnabled};
    qx::test::ScopedSetting<int> editAfterCreate{theSettings.EditAfterCreate};
    qx::test::ScopedSetting<QString> exportPath{theSettings.LastExportPath};
    qx::test::ScopedSetting<QString> user{theSettings.UserName};
    qx::test::ScopedSetting<MARKUPDEFAULTS> defaults{theMarkupDefaults};
    qx::test::RecordingFrame frame;
    ScriptedDialogs dialogs;
    CQuorvexDoc doc;
    MarkupView view;

    void SetUp() override
    {
        // With snapping on, a drag could end at another point than the one the test computes from
        // the mouse position. EditAfterCreate 1 makes the view go back to the select tool after an
        // element is drawn; one test sets it to 0 to see the tool stay.
        theSettings.SnapEnabled = 0;
        theSettings.EditAfterCreate = 1;
        Show();
    }

    // The plot is 8000 x 6000 units and the zoom 0.05 pixels per unit, so the page comes to 400 x
    // 300 pixels, just the size of the view. The frame is taken off because its border would come
    // out of that size.
    void Show(const QString& name = QStringLiteral("plan.plt"))
    {
        ASSERT_TRUE(doc.OnOpenDocument(dir.Write(name, DiagonalPlot(8000, 6000))));
        view.SetDocument(&doc);
        view.setFrameStyle(QFrame::NoFrame);
        view.resize(400, 300);
        view.show();
        QApplication::processEvents();
        view.SetZoom(0.05);
        // The zoom window tool would take the clicks and drags meant for the markup, so its
        // command is sent to leave it when opening has left it on.
        if (view.GetToolMode() == TOOLMODE_ZOOMWINDOW)
            view.OnCommand(ID_ZOOM_WINDOW);
        QApplication::processEvents();
    }

    // Asked of the document on each call and not kept, because a test may open another drawing in
    // the same document.
    CAnnotate& Markup() { return *doc.GetAnnotate(); }
    QWidget* port() { return view.viewport(); }
    // The modes seen in these tests are 0 with no markup tool on, 1 for the select tool and 2
    // while drawing. Starting from -1 keeps a call that writes nothing from passing as mode 0;
    // Tool() does the same.
    int Mode()
    {
        int mode = -1;
        Markup().GetMode(&mode);
        return mode;
    }
    int Tool()
    {
        int tool = -1;
        Markup().GetTool(&tool);
        return tool;
    }
    int Count()
    {
        int count = 0;
        Markup().GetElementCount(&count);
        return count;
    }
    // Gives null when the markup stores no element for the index, so callers check Count() first
    // or know what they added.
    CAnnotateElement* At(int index)
    {
        CAnnotateElement* e = nullptr;
        Markup().GetElementAt(index, &e);
        return e;
    }
    // The plain pointer is taken before the move, since the markup owns the element from then on.
    // It holds only as long as the markup keeps that object: after an undo or a delete, fetch the
    // element again with At().
    CAnnotateElement* Add(std::unique_ptr<CAnnotateElement> element)
    {
        CAnnotateElement* e = element.get();
        EXPECT_TRUE(SUCCEEDED(Markup().AddElement(std::move(element), TRUE, FALSE)));
        return e;
    }
    CAnnotateElement* AddRectangle()
    {
        return Add(std::make_unique<CAnnotateElementRectangle>(1000, 1000, 3000, 2000));
    }
    void Select(int index) { Markup().SelectElementByIndex(index); }
    // The move is built by hand so that it carries the left button as held while no button
    // changes, which is what a drag looks like to the view. sendEvent delivers it at once, between
    // press and release.
    void Drag(QPoint a, QPoint b)
    {
        QTest::mousePress(port(), Qt::LeftButton, {}, a);
        QMouseEvent move(QEvent::MouseMove, b, port()->mapToGlobal(b), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(port(), &move);
        QTest::mouseRelease(port(), Qt::LeftButton, {}, b);
    }
    // DrawingToClient converts its arguments in place, so the drawing point is cut to whole units
    // first and the same two variables come back as window pixels.
    QPoint ClientOf(double x, double y)
    {
        int cx = static_cast<int>(x), cy = static_cast<int>(y);
        view.DrawingToClient(cx, cy, TRUE);
        return QPoint(cx, cy);
    }
    // Every element's packed record, in drawing order: what a saved markup file holds of them.
    std::vector<std::vector<BYTE>> State()
    {
        std::vector<std::vector<BYTE>> records;
        for (int i = 0; i < Count(); ++i) {
            MarkupRecordPtr record;
            At(i)->Pack(&record);
            // An element that packs to nothing still gets an empty entry, so the number of records
            // equals the number of elements and a removed element changes the result.
            records.push_back(record ? record->bytes : std::vector<BYTE>());
        }
        return records;
    }
};

TEST_F(MarkupCommandTest, InsertSymbolScansTheSymbolFolderWhenTheCatalogueIsEmpty)
{
    constexpr unsigned kInsertSymbol = 33108;
    // Hides the fixture's folder on purpose: the one scanned here holds just the libraries this
    // test writes.
    qx::test::TempFolder dir;
    qx::markup::CSymbolLibraries::CreateLibrary(dir.File(QStringLiteral("a.ols")), QStringLiteral("A"),
                                                QString(), QString());
    auto& catalogue = qx::markup::SymbolCatalogue();
    // The catalogue is shared by the whole process and may list libraries from elsewhere. Scanning
    // a folder that does not exist leaves it empty, which is the state the command is to react to.
    catalogue.ScanFolder(dir.File(QStringLiteral("nothing")));
    const QString saved = theSettings.SymbolFolder;
    theSettings.SymbolFolder = dir.Path();
    view.OnCommand(kInsertSymbol);
    // A catalogue that lists libraries is not scanned again.
    qx::markup::CSymbolLibraries::CreateLibrary(dir.File(QStringLiteral("b.ols")), QStringLiteral("B"),
                                                QString(), QString());
    // b.ols now lies beside a.ols, so a second scan would make the count 2. The recorded {1, 1}
    // shows one scan on the empty catalogue and none on the filled one.
    view.OnCommand(kInsertSymbol);
    // The setting has no guard in the fixture, so it is put back by hand, and the catalogue is
    // emptied again because the folder it lists is removed with this test.
    theSettings.SymbolFolder = saved;
    catalogue.ScanFolder(dir.File(QStringLiteral("nothing")));
    EXPECT_EQ(dialogs.librariesAtInsert, (std::vector<int>{1, 1}));
}

TEST_F(MarkupCommandTest, ToolCommandsToggleSwitchAndSelect)
{
    // Choosing a tool must show in three places at once: the view's tool mode, the markup's tool
    // and mode, and the cursor. The same command again has to take all of them back, or the view
    // and the markup would disagree about what a click means.
    view.OnCommand(kDrawLine);
    EXPECT_EQ(view.GetToolMode(), TOOLMODE_MARKUPDRAW);
    EXPECT_EQ(Tool(), 0);
    EXPECT_EQ(Mode(), 2);
    EXPECT_EQ(view.GetToolCursorResource(), 236);
    view.OnCommand(kDrawLine);
    EXPECT_EQ(view.GetToolMode(), TOOLMODE_NONE);
    EXPECT_EQ(view.GetToolCursorResource(), 0);
    EXPECT_EQ(Mode(), 0);

    // From one drawing tool straight to another.
    view.OnCommand(kDrawRectangle);
    view.OnCommand(kDrawEllipse);
    EXPECT_EQ(Tool(), 3);
    EXPECT_EQ(view.GetToolMode(), TOOLMODE_MARKUPDRAW);
    // Going straight from the rectangle to the ellipse must let go of a toolbox button once. Two
    // entries would mean a repeated release, none a button left pressed beside the new one.
    EXPECT_EQ(frame.With("ReleaseToolboxButton 2").size(), 1);

    view.OnCommand(kSelect);
    EXPECT_EQ(view.GetToolMode(), TOOLMODE_MARKUPSELECT);
    EXPECT_EQ(Mode(), 1);
    view.OnCommand(kSelect);
    EXPECT_EQ(view.GetToolMode(), TOOLMODE_NONE);
    EXPECT_EQ(Mode(), 0);

    // Highlight Path: its own tool, on and off; a markup tool it ends.
    view.OnCommand(kDrawLine);
    view.OnCommand(33074);
    EXPECT_EQ(view.GetToolMode(), TOOLMODE_HIGHLIGHTPATH);
    EXPECT_EQ(view.GetToolCursorResource(), 236);
    // The line tool had put the markup into mode 2. Highlight Path is a tool of the view alone, so
    // the markup falls back to 0 although the view still has a tool on.
    EXPECT_EQ(Mode(), 0);
    view.OnCommand(33074);
    EXPECT_EQ(view.GetToolMode(), TOOLMODE_NONE);
    EXPECT_EQ(view.GetToolCursorResource(), 0);

    view.StartStampTool(QStringLiteral("APPROVED"), 255, 0xD0D0FF);
    EXPECT_EQ(view.GetToolMode(), TOOLMODE_MARKUPDRAW);
    EXPECT_EQ(Tool(), 12);
    EXPECT_EQ(view.GetToolCursorResource(), 255);
    // The second start has another text and still turns the tool off: the toggle goes by the tool
    // being on, not by the stamp chosen.
    view.StartStampTool(QStringLiteral("REJECTED"), 255, 0xD0D0FF);
    EXPECT_EQ(view.GetToolMode(), TOOLMODE_NONE);
    EXPECT_EQ(Mode(), 0);
}

TEST_F(MarkupCommandTest, AStampKeepsTheFirst63CharactersOfItsText)
{
    // 100 letters and "tail" make 104 characters. The 63 that remain are all S, so the text is cut
    // at its end and the start is kept.
    view.StartStampTool(QString(100, QLatin1Char('S')) + QStringLiteral("tail"), 255, 0xD0D0FF);
    Drag({100, 100}, {250, 180});
    ASSERT_EQ(Count(), 1);
    QString text;
    static_cast<CAnnotateElementStamp*>(At(0))->GetText(&text);
    EXPECT_EQ(text, QString(63, QLatin1Char('S')));
}

TEST_F(MarkupCommandTest, ADraggedRectangleTakesTheDefaultsAndReturnsToSelect)
{
    // Values unlike one another, so that a mix-up between width, style and fill type would show in
    // the attributes read back.
    theMarkupDefaults.LineWidth = 24;
    theMarkupDefaults.LineStyle = 2;
    theMarkupDefaults.FillType = 3;
    theMarkupDefaults.Color = RGB(0, 128, 0);
    view.OnCommand(kDrawRectangle);
    Drag({100, 100}, {300, 200});
    ASSERT_EQ(Count(), 1);
    // The expected corners are the same mouse points put through the view's own conversion.
    // Minimum and maximum are taken because up in the window need not be down in the drawing,
    // while a boundary is given as low and high values.
    int x1 = 100, y1 = 100, x2 = 300, y2 = 200;
    view.ClientToDrawing(x1, y1, FALSE);
    view.ClientToDrawing(x2, y2, FALSE);
    double l = 0, b = 0, r = 0, t = 0;
    At(0)->GetBoundary(&l, &b, &r, &t);
    EXPECT_EQ(l, std::min(x1, x2));
    EXPECT_EQ(r, std::max(x1, x2));
    EXPECT_EQ(b, std::min(y1, y2));
    EXPECT_EQ(t, std::max(y1, y2));
    COLORREF color = 0, fill = 0;
    int fillStyle = 0, width = 0, style = 0, layer = 0, page = 0;
    BOOL transparent = FALSE;
    At(0)->GetAttributes(&color, &fill, &fillStyle, &width, &style, &transparent, &layer, &page);
    EXPECT_EQ(color, RGB(0, 128, 0));
    EXPECT_EQ(width, 24);
    EXPECT_EQ(fillStyle, 3);
    EXPECT_EQ(style, 0) << "a rectangle has no line style of its own";

    // The return to the select tool and the list refill come after the mouse message.
    EXPECT_EQ(view.GetToolMode(), TOOLMODE_MARKUPDRAW);
    QApplication::processEvents();
    EXPECT_EQ(view.GetToolMode(), TOOLMODE_MARKUPSELECT);
    EXPECT_EQ(Mode(), 1);
    // Besides the tool, the posted work refills the frame's markup list, which now has the id of
    // the one new element.
    EXPECT_EQ(frame.listed, std::vector<int>{At(0)->GetId()});

    // With the setting off the tool stays on, so the second drag draws without another command.
    // One rectangle from before and these two give the count of 3.
    theSettings.EditAfterCreate = 0;
    view.OnCommand(kDrawRectangle);
    Drag({50, 50}, {150, 120});
    QApplication::processEvents();
    EXPECT_EQ(view.GetToolMode(), TOOLMODE_MARKUPDRAW);
    Drag({200, 220}, {260, 280});
    QApplication::processEvents();
    EXPECT_EQ(Count(), 3);

    // Closing with Yes writes the markup beside the plot; it reads back whole.
    {
        qx::test::MarkupSaveAnswer yes(qx::test::MarkupSaveAnswer::Answer::Yes);
        ASSERT_TRUE(doc.OnCloseDocument());
        EXPECT_EQ(yes.asked, 1);
    }
    // A separate markup object reads the file, so the count comes from the disk and not from
    // elements still in memory.
    CAnnotate reloaded;
    ASSERT_TRUE(SUCCEEDED(reloaded.LoadMarkupFile(dir.Path() + QStringLiteral("/plan.qxm"))));
    int count = 0;
    reloaded.GetElementCount(&count);
    EXPECT_EQ(count, 3);
}

TEST_F(MarkupCommandTest, WidthPresetsChangeTheDefaultOnly)
{
    CAnnotateElement* rect = AddRectangle();
    // No preset has the value 7, so finding 7 again at the end proves that none of the commands
    // below touched the selected rectangle.
    rect->SetLineWidth(7);
    Select(0);
    const int expected[] = {5, 10, 12, 14, 20, 24, 32, 40, 48, 56, 80};
    // The eleven presets have consecutive ids: 33006 sets 5, 33007 sets 10, and so on to 33016,
    // which sets 80.
    for (unsigned k = 0; k < std::size(expected); ++k) {
        view.OnCommand(33006 + k);
        EXPECT_EQ(theMarkupDefaults.LineWidth, expected[k]) << 33006 + k;
    }
    view.OnCommand(32946);
    EXPECT_EQ(theMarkupDefaults.LineStyle, 1);
    // The custom width: Cancel keeps the width, OK stores the dialog's.
    view.OnCommand(33017);
    EXPECT_EQ(theMarkupDefaults.LineWidth, 80);
    dialogs.customWidth = 123;
    view.OnCommand(33100);
    EXPECT_EQ(theMarkupDefaults.LineWidth, 123);
    EXPECT_EQ(dialogs.widthsShown, (std::vector<int>{80, 80}));
    COLORREF color = 0, fill = 0;
    int fillStyle = 0, width = 0, style = 0, layer = 0, page = 0;
    BOOL transparent = FALSE;
    rect->GetAttributes(&color, &fill, &fillStyle, &width, &style, &transparent, &layer, &page);
    EXPECT_EQ(width, 7);
    EXPECT_EQ(style, 0);

    // The colour button: its last choice, none before the first.
    const COLORREF before = theMarkupDefaults.Color;
    view.OnCommand(32905);
    EXPECT_EQ(theMarkupDefaults.Color, before);
    // One choice sets two defaults, the line colour and the fill colour. Before a choice was made
    // the same command had to leave the colour alone.
    frame.buttonColor = RGB(1, 2, 3);
    view.OnCommand(32905);
    EXPECT_EQ(theMarkupDefaults.Color, RGB(1, 2, 3));
    EXPECT_EQ(theMarkupDefaults.FillColor, RGB(1, 2, 3));
}

TEST_F(MarkupCommandTest, FillAndHighlightReachTheSelection)
{
    CAnnotateElement* line = Add(std::make_unique<CAnnotateElementLine>(0, 0, 2000, 2000));
    CAnnotateElement* rect = AddRectangle();
    // Starts the rectangle with another fill than the command sets, so that going to 0 is a real
    // change.
    rect->SetFillStyle(1);
    Select(0);
    view.OnCommand(kOutlined);
    EXPECT_EQ(theMarkupDefaults.FillType, 0);
    // A line has no fill to change: the command still sets the default but sends no change notice.
    // The rectangle, selected next, gets both.
    EXPECT_EQ(view.changed, 0);
    Select(1);
    view.OnCommand(kOutlined);
    int fillStyle = -1, width = 0, style = 0, layer = 0, page = 0;
    COLORREF color = 0, fill = 0;
    BOOL transparent = FALSE;
    rect->GetAttributes(&color, &fill, &fillStyle, &width, &style, &transparent, &layer, &page);
    EXPECT_EQ(fillStyle, 0);
    EXPECT_EQ(view.changed, 1);
    static_cast<void>(line);

    // Highlight twice: the default is back, and the selection has it whatever it had.
    const int first = theMarkupDefaults.Transp;
    // The rectangle starts opposite to the default. If the default is 0, the rectangle has 1; the
    // presses make the default 1, then 0, and the rectangle follows to 0. A command that flipped
    // the element's own flag would end at 1.
    rect->SetTransparent(first ? FALSE : TRUE);
    view.OnCommand(kHighlight);
    EXPECT_NE(theMarkupDefaults.Transp, first);
    view.OnCommand(kHighlight);
    EXPECT_EQ(theMarkupDefaults.Transp, first);
    rect->GetAttributes(&color, &fill, &fillStyle, &width, &style, &transparent, &layer, &page);
    EXPECT_EQ(transparent, first);
}

TEST_F(MarkupCommandTest, UndoTakesBackAFillOrHighlightChangeAndNothingBeforeIt)
{
    AddRectangle()->SetFillStyle(1);
    Select(0);
    // The width change comes first as an undo step of its own. Each undo below must stop short of
    // it, so 7 has to be still there afterwards.
    dialogs.onSheet = [](ELEMENTSHEET& s) { s.lineWidth = 7; };
    view.OnCommand(ID_ELEMENT_PROPERTIES);
    // Reads the element through At(0) on every call, because an undo may put another object in its
    // place and a kept pointer would then be stale.
    const auto attributes = [this] {
        struct {
            int fillStyle = -1, width = 0;
            BOOL transparent = FALSE;
        } a;
        int style = 0, layer = 0, page = 0;
        COLORREF color = 0, fill = 0;
        At(0)->GetAttributes(&color, &fill, &a.fillStyle, &a.width, &style, &a.transparent, &layer, &page);
        return a;
    };
    const BOOL transparent = attributes().transparent;

    view.OnCommand(kOutlined);
    EXPECT_EQ(attributes().fillStyle, 0);
    view.OnCommand(kUndo);
    EXPECT_EQ(attributes().fillStyle, 1);
    EXPECT_EQ(attributes().width, 7);

    // Selected again so that the highlight command does not depend on what the undo leaves
    // selected.
    Select(0);
    view.OnCommand(kHighlight);
    EXPECT_NE(attributes().transparent, transparent);
    view.OnCommand(kUndo);
    EXPECT_EQ(attributes().transparent, transparent);
    EXPECT_EQ(attributes().width, 7);
}

TEST_F(MarkupCommandTest, DeleteOrderAndUndo)
{
    AddRectangle();
    AddRectangle();
    // The two rectangles have the same shape, so their ids are what tells them apart. Sending the
    // second to the back turns the order first, second into second, first; deleting index 0 then
    // leaves the first.
    const int firstId = At(0)->GetId(), secondId = At(1)->GetId();
    Select(1);
    view.OnCommand(kSendToBack);
    EXPECT_EQ(At(0)->GetId(), secondId);

    Select(0);
    view.OnCommand(kDelete);
    // The list is refilled by posted work, so it is up to date only after the events have run.
    QApplication::processEvents();
    EXPECT_EQ(frame.listed, std::vector<int>{firstId});

    // Deleting from the list: the selection goes with the element, undo brings it back.
    Select(0);
    frame.selectedRow = 0;
    view.OnCommand(kListDelete);
    EXPECT_EQ(Count(), 0);
    // Starts at 1 so that the 0 checked below must have been written by HasSelection. A selection
    // left over would refer to an element that is gone.
    int selected = 1;
    Markup().HasSelection(&selected);
    EXPECT_EQ(selected, 0);
    EXPECT_TRUE(view.IsMarkupCommandEnabled(kUndo));
    view.OnCommand(kUndo);
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(At(0)->GetId(), firstId);

    // A row the list still shows but the markup no longer has deletes nothing.
    frame.selectedRow = 5;
    view.OnCommand(kListDelete);
    EXPECT_EQ(Count(), 1);

    // With nothing left to undo, Undo takes a crop back, and otherwise does nothing.
    while (Markup().CanUndo())
        Markup().Undo();
    const int restored = Count();
    view.OnCommand(kUndo);
    EXPECT_EQ(Count(), restored);
    ASSERT_TRUE(SUCCEEDED(doc.CropPage(RECT{1000, 1000, 5000, 4000})));
    ASSERT_TRUE(doc.IsPageCropped());
    view.OnCommand(kUndo);
    EXPECT_FALSE(doc.IsPageCropped());
}

TEST_F(MarkupCommandTest, PasteTakesOnlyWellFormedBlocks)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard is shared beyond this test, so it is emptied before the command's state is
    // checked and again at the end.
    clipboard->clear();
    EXPECT_FALSE(view.IsMarkupCommandEnabled(kPaste));
    AddRectangle();
    Select(0);
    std::vector<BYTE> block;
    ASSERT_TRUE(SUCCEEDED(Markup().CopySelected(&block)));
    // setMimeData takes ownership of the object, which is why a new one is made for each offer and
    // none is deleted here.
    const auto offer = [&](const QByteArray& bytes) {
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(CAnnotate::kClipboardMimeType), bytes);
        clipboard->setMimeData(data);
    };
    offer(QByteArray(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size())));
    EXPECT_TRUE(view.IsMarkupCommandEnabled(kPaste));
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Count(), 2);
    QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Count(), 3);

    // Hostile blocks: noise, a count far beyond the data, another version.
    QByteArray noise(16, '\0');
    for (char& c : noise)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    QByteArray many(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size()));
    // The element count sits at byte 4, low byte first. 1000 is 0x03E8, so byte 4 becomes 0xE8 and
    // byte 5 becomes 0x03, while the data behind it still holds a single rectangle.
    many[4] = static_cast<char>(1000 & 0xFF);
    many[5] = static_cast<char>(1000 >> 8);
    QByteArray version = many;
    // Taken from the good block again, so that the first byte is its one difference and the
    // refusal cannot come from the altered count.
    version = QByteArray(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size()));
    version[0] = 3;
    for (const QByteArray& bad : {noise, many, version}) {
        offer(bad);
        view.OnCommand(kPaste);
        // Three is the count after the two good pastes. A bad block must be refused as a whole,
        // not leave the elements read before the error.
        EXPECT_EQ(Count(), 3);
    }
    clipboard->clear();
    EXPECT_FALSE(view.IsMarkupCommandEnabled(kPaste));
}

TEST_F(MarkupCommandTest, EventsReachDialogsFrameAndPlayer)
{
    Add(std::make_unique<CAnnotateElementNote>(2000, 2000, 0, 0, u"check the weld"));
    // The length is given because the header contains zero bytes, at which a plain string would
    // end: 4 for RIFF, 4 for the size, 4 for WAVE and 4 for "fmt " make 16.
    const QByteArray wave("RIFF\x24\0\0\0WAVEfmt ", 16);
    Add(std::make_unique<CAnnotateElementSound>(5000, 2000, reinterpret_cast<const BYTE*>(wave.constData()),
                                                static_cast<std::size_t>(wave.size())));
    // The element is hit by converting its drawing position to pixels, so the click goes the way a
    // user's does: through the view to the markup, and back as an event that opens the note.
    QTest::mouseClick(port(), Qt::LeftButton, {}, ClientOf(2000, 2000));
    ASSERT_EQ(dialogs.notes.size(), 1u);
    EXPECT_EQ(dialogs.notes[0].text, "check the weld");
    EXPECT_TRUE(dialogs.notes[0].readOnly);
    QTest::mouseClick(port(), Qt::LeftButton, {}, ClientOf(5000, 2000));
    ASSERT_EQ(view.played.size(), 1u);
    EXPECT_EQ(view.played[0], wave);

    // A link of the document kind is handed to the frame to open, whatever it names.
    CAnnotateElement* rect = AddRectangle();
    rect->SetHyperlink(u"/d/next.plt");
    rect->SetFlags(rect->GetFlags() | qx::markup::kFlagLinkDocument);
    view.OnOpenLink(u"/d/next.plt");
    EXPECT_EQ(frame.With("OpenDocumentFile").join('|'), "OpenDocumentFile /d/next.plt");
    // A null text must come out as an empty status message, not as a crash or an unchanged line.
    view.OnStatusText(nullptr);
    EXPECT_EQ(frame.calls.last(), "SetStatusMessage ");
    view.OnColorsChanged(0);
    EXPECT_EQ(frame.calls.last(), "UpdateColorButtons");

    // Set Status needs a list row.
    theSettings.UserName = QStringLiteral("ann");
    Markup().SetUserName(u"ann");
    view.OnCommand(kAccepted);
    EXPECT_EQ(rect->GetHistoryCount(), 0);
    // Rows follow the order in which the elements were added: the note is 0, the sound 1 and the
    // rectangle 2. Before a row was chosen the same command added no history entry.
    frame.selectedRow = 2;
    const SYSTEMTIME before = qx::markup::UtcTimeNow();
    view.OnCommand(kAccepted);
    ASSERT_EQ(rect->GetHistoryCount(), 1);
    QString user, comment;
    int state = -1;
    SYSTEMTIME when{};
    rect->GetHistoryEntry(rect->GetFirstHistoryPosition(), &user, &comment, &state, &when);
    EXPECT_EQ(user, "ann");
    EXPECT_EQ(comment, "");
    EXPECT_EQ(state, 1);
    EXPECT_EQ(when.wYear, before.wYear);
    EXPECT_EQ(when.wHour, before.wHour);
}

TEST_F(MarkupCommandTest, TextPropertiesAreWrittenBackInOrder)
{
    const LOGFONTW font = Font();
    CAnnotateElement* text = Add(std::make_unique<CAnnotateElementText>(1000, 1000, -400, 0, &font, u"A"));
    text->SetHyperlink(u"http://example.org/a");
    Select(0);
    dialogs.onSheet = [](ELEMENTSHEET& s) {
        s.text = QStringLiteral("B");
        s.background = 1;
        // A full turn is the same as none, so 360 is stored as 0.
        s.rotation = 360;
        // Turning the link off clears its type flags but keeps the destination, so that turning it
        // on again later still finds it. Clearing the description and the name clears their flags
        // too.
        s.linkMode = 0;
        s.description.clear();
        s.name.clear();
    };
    view.OnCommand(ID_ELEMENT_PROPERTIES);
    ASSERT_EQ(dialogs.sheets.size(), 1u);
    EXPECT_EQ(dialogs.sheets[0].pages, (std::vector<ElementPage>{ElementPage::Text, ElementPage::Hyperlink,
                                                                 ElementPage::State, ElementPage::Xml}));
    // Each property written sends its own notice, so the number tells which writes took place. A
    // setter added, dropped or skipped moves it.
    EXPECT_EQ(view.changed, 7);
    const std::uint32_t flags = text->GetFlags();
    EXPECT_TRUE(flags & qx::markup::kFlagOpaqueText);
    EXPECT_FALSE(flags & qx::markup::kFlagLinkMask);
    EXPECT_FALSE(flags & (qx::markup::kFlagDescription | qx::markup::kFlagName));
    EXPECT_EQ(QString::fromUtf16(text->GetHyperlink()), "http://example.org/a");
    EXPECT_EQ(static_cast<CAnnotateElementText*>(text)->GetRotation(), 0.0);
    QString shown;
    static_cast<CAnnotateElementText*>(text)->GetText(&shown);
    EXPECT_EQ(shown, "B");

    // A link turned on writes its destination as well: one more change.
    view.changed = 0;
    dialogs.onSheet = [](ELEMENTSHEET& s) {
        s.background = 0;
        s.linkMode = 2;
        s.hyperlink = QStringLiteral("/d/b.plt");
        s.description = QStringLiteral("next sheet");
        s.name = QStringLiteral("n1");
    };
    view.OnCommand(ID_ELEMENT_PROPERTIES);
    EXPECT_EQ(view.changed, 8);
    EXPECT_FALSE(text->GetFlags() & qx::markup::kFlagOpaqueText);
    EXPECT_EQ(
        text->GetFlags() & (qx::markup::kFlagLinkMask | qx::markup::kFlagDescription | qx::markup::kFlagName),
        std::uint32_t(qx::markup::kFlagLinkDocument | qx::markup::kFlagDescription | qx::markup::kFlagName));
    EXPECT_EQ(QString::fromUtf16(text->GetHyperlink()), "/d/b.plt");

    // Both link flags together name no link type: the sheet gets the destination all the same,
    // and OK with none chosen clears the flags and keeps it.
    text->SetFlags(text->GetFlags() | qx::markup::kFlagLinkMask);
    dialogs.onSheet = [](ELEMENTSHEET& s) {
        EXPECT_EQ(s.linkMode, 3);
        EXPECT_EQ(s.hyperlink, "/d/b.plt");
        s.linkMode = -1;
    };
    view.OnCommand(ID_ELEMENT_PROPERTIES);
    EXPECT_FALSE(text->GetFlags() & qx::markup::kFlagLinkMask);
    EXPECT_EQ(QString::fromUtf16(text->GetHyperlink()), "/d/b.plt");
}

TEST_F(MarkupCommandTest, GeneralPropertiesHatchSpacingAndErasers)
{
    CAnnotateElement* rect = AddRectangle();
    Select(0);
    // 100 is the spacing an element has without the flag. Storing 100.5 therefore needs the flag,
    // and going back to 100 drops it while the spacing still reads 100. The order matters: the
    // flag has to be set before it can be seen to go.
    for (const auto& [spacing, set] : {std::pair{100.5, true}, std::pair{100.0, false}}) {
        dialogs.onSheet = [spacing](ELEMENTSHEET& s) { s.hatchSpacing = spacing; };
        view.OnCommand(ID_ELEMENT_PROPERTIES);
        EXPECT_EQ((rect->GetFlags() & qx::markup::kFlagHatchSpacing) != 0, set) << spacing;
        EXPECT_EQ(rect->GetHatchSpacing(), spacing);
    }
    EXPECT_EQ(dialogs.sheets.back().pages.front(), ElementPage::Properties);

    Add(std::make_unique<CAnnotateElementRectangleEraser>(0, 0, 500, 500));
    Select(1);
    // With no script the sheet is cancelled, but its pages are recorded all the same. An eraser
    // gets no general page, since it has no colours or lines to set.
    dialogs.onSheet = nullptr;
    view.OnCommand(ID_ELEMENT_PROPERTIES);
    EXPECT_EQ(dialogs.sheets.back().pages,
              (std::vector<ElementPage>{ElementPage::Hyperlink, ElementPage::State, ElementPage::Xml}));
}

TEST_F(MarkupCommandTest, UndoRestoresAnArrowedTextsTerminator)
{
    const LOGFONTW font = Font();
    const DPOINT leader[] = {{500, 500}, {1000, 1000}};
    // The leader has two points and the terminator starts as 1, so that the change to 2 and the
    // way back can be told apart.
    auto* arrowText = static_cast<CAnnotateElementArrowText*>(Add(
        std::make_unique<CAnnotateElementArrowText>(1000, 1000, -400, 0, &font, u"see", 2, leader, 1, 60.0)));
    Select(0);
    dialogs.onSheet = [](ELEMENTSHEET& s) { s.terminatorType = 2; };
    view.OnCommand(ID_ELEMENT_PROPERTIES);
    EXPECT_EQ(arrowText->GetTerminatorType(), 2);
    view.OnCommand(kUndo);
    // Read from the markup again and not through arrowText, because undo may bring the element
    // back as another object.
    CAnnotateElement* restored = At(0);
    EXPECT_EQ(static_cast<CAnnotateElementArrowText*>(restored)->GetTerminatorType(), 1);
}

TEST_F(MarkupCommandTest, ListPropertiesKeepsOrRestoresTheSelection)
{
    AddRectangle();
    AddRectangle();
    frame.selectedRow = 1;
    view.OnCommand(kListProperties);
    int index = -1;
    // Nothing was selected, so the row's element becomes the selection and stays so. In the second
    // half an element is selected already: the sheet still shows the row's one, and the selection
    // afterwards is the old index 0.
    EXPECT_TRUE(SUCCEEDED(Markup().GetSelectedIndex(&index)));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(dialogs.sheets.back().element, At(1));

    Select(0);
    view.OnCommand(kListProperties);
    EXPECT_EQ(dialogs.sheets.back().element, At(1));
    Markup().GetSelectedIndex(&index);
    EXPECT_EQ(index, 0);
}

TEST_F(MarkupCommandTest, ListExportProposesACsvBesideTheLastExport)
{
    AddRectangle();
    theSettings.LastExportPath = QStringLiteral("/e");
    ASSERT_TRUE(doc.OnOpenDocument(dir.Write(QStringLiteral("plan"), DiagonalPlot(8000, 6000))));
    view.OnCommand(kListExport);
    // savePath is empty, so this first chooser is cancelled and just its proposal counts: the
    // folder of the last export, then the drawing's name with .csv.
    ASSERT_EQ(dialogs.proposals.size(), 1);
    EXPECT_EQ(dialogs.proposals[0], "/e/plan.csv");

    dialogs.savePath = dir.Path() + QStringLiteral("/list.csv");
    view.OnCommand(kListExport);
    EXPECT_TRUE(QFile::exists(dialogs.savePath));
    // Removed first, so that its absence at the end shows that the command wrote nothing. savePath
    // is still set, so a chooser would have been answered with OK.
    QFile::remove(dialogs.savePath);
    Markup().SetNoSave(TRUE);
    view.OnCommand(kListExport);
    EXPECT_FALSE(QFile::exists(dialogs.savePath));
}

TEST_F(MarkupCommandTest, ListExportNeverWritesOverTheDrawing)
{
    AddRectangle();
    const QString drawing = doc.GetPathName();
    const QByteArray bytes = qx::test::FileContents(drawing);
    const QString list = dir.Path() + QStringLiteral("/list.csv");
    qx::test::RecordingPrompt prompt;
    // The drawing's own name first; asked again, another one.
    dialogs.savePaths = {drawing, list};
    view.OnCommand(kListExport);
    EXPECT_EQ(qx::test::FileContents(drawing), bytes);
    ASSERT_EQ(dialogs.proposals.size(), 2);
    EXPECT_EQ(dialogs.proposals[1], drawing);
    ASSERT_EQ(prompt.texts.size(), 1);
    EXPECT_TRUE(prompt.texts[0].contains(drawing + QStringLiteral(" is the same file as the input")))
        << prompt.texts[0].toStdString();
    EXPECT_EQ(qx::test::FileContents(list), "id,type\n");
}

TEST_F(MarkupCommandTest, NoEditLeavesTheMarkupAsItWas)
{
    AddRectangle();
    const LOGFONTW font = Font();
    Add(std::make_unique<CAnnotateElementText>(1000, 1000, -400, 0, &font, u"A"));
    // Set after both elements are in place, since from here on the markup is meant to refuse
    // changes.
    Markup().SetNoEdit(TRUE);
    frame.selectedRow = 0;
    std::vector<BYTE> block;
    Select(0);
    Markup().CopySelected(&block);
    auto* data = new QMimeData;
    data->setData(
        QString::fromLatin1(CAnnotate::kClipboardMimeType),
        QByteArray(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size())));
    // A well-formed block is on the clipboard, so a paste that does nothing is held back by the
    // restriction and not by a lack of data.
    QGuiApplication::clipboard()->setMimeData(data);
    // Would change the element if a sheet opened. The empty `sheets` at the end shows that the
    // property commands stop before the dialog and do not merely drop its answer.
    dialogs.onSheet = [](ELEMENTSHEET& s) {
        s.text = QStringLiteral("changed");
        s.hatchSpacing = 3.0;
        s.color = RGB(9, 9, 9);
    };
    const auto before = State();
    for (int selected : {0, 1}) {
        // Ten commands for each of the two elements. The casts give the list the one type it
        // needs, since enumerators and other constants would not be deduced together.
        for (unsigned id : {unsigned(kSolid), unsigned(kHighlight), unsigned(kSendToBack), unsigned(kDelete),
                            unsigned(kPaste), unsigned(kUndo), unsigned(kAccepted), unsigned(kListDelete),
                            unsigned(ID_ELEMENT_PROPERTIES), unsigned(kListProperties)}) {
            Select(selected);
            view.OnCommand(id);
            EXPECT_EQ(State(), before) << id;
        }
    }
    EXPECT_TRUE(dialogs.sheets.empty());
    QGuiApplication::clipboard()->clear();
}

// In the select tool R turns the selected text a step, undoably, and D deletes it, typed on the
// view as a person types them.
TEST_F(MarkupCommandTest, KeysTurnAndDeleteTheSelectedText)
{
    const LOGFONTW font = Font();
    auto* text = static_cast<CAnnotateElementText*>(
        Add(std::make_unique<CAnnotateElementText>(1000, 1000, -400, 0, &font, u"A")));
    view.OnCommand(kSelect);
    Select(0);
    // The key goes to the viewport, where the mouse events go too, and needs the select tool and a
    // selected element to have a meaning.
    QTest::keyClick(port(), Qt::Key_R);
    EXPECT_NE(text->GetRotation(), 0.0);
    ASSERT_TRUE(Markup().CanUndo());
    Markup().Undo();
    // The undone text is fetched with At(0), because `text` may no longer be the object in the
    // markup.
    EXPECT_EQ(static_cast<CAnnotateElementText*>(At(0))->GetRotation(), 0.0);

    Select(0);
    QTest::keyClick(port(), Qt::Key_D);
    EXPECT_EQ(Count(), 0);
}

TEST_F(MarkupCommandTest, OrthogonalModeTogglesTheDefault)
{
    // The starting value is read and not assumed. Two presses bring it back, and in between the
    // view must report the default itself and not a copy of its own.
    const int before = theMarkupDefaults.Ortho;
    view.OnCommand(kOrthogonal);
    EXPECT_NE(theMarkupDefaults.Ortho, before);
    EXPECT_EQ(view.IsOrthogonalMode(), theMarkupDefaults.Ortho != 0);
    view.OnCommand(kOrthogonal);
    EXPECT_EQ(theMarkupDefaults.Ortho, before);
}

} // namespace
