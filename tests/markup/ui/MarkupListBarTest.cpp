// The "Markup Elements" pane over a shown document: the rows and columns it lists, the element
// filters, selection between list and view, refills on markup changes, Delete from the list, the
// list file's bytes, and the list options dialog.
#include "markup/ui/MarkupListBar.h"
#include "markup/ui/MarkupListOptions.h"
#include "markup/ui/WindowMarkupDialogs.h"

#include "docview/PaintedView.h"
#include "frame/MainFrame.h"
#include "markup/TestElement.h"
#include "markup/elements/AnnotateElementNote.h"
#include "markup/elements/AnnotateElementPicture.h"
#include "markup/elements/AnnotateElementText.h"
#include "platform/PackedDib.h"
#include "support/ModalDialog.h"
#include "support/ScopedSetting.h"
#include "util/SystemHelpers.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

// Readable failure messages for texts.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using qx::test::DiagonalPlot;

enum : unsigned {
    kGotoElement = 32983,
    kListDelete = 33066,
    kListExport = 33067,
    kListOptions = 32993,
};

// A frame whose markup list is the real pane.
class ListFrame : public qx::test::RecordingFrame {
public:
    void FillMarkupList(CQuorvexView* view, CAnnotate* markup) override
    {
        RecordingFrame::FillMarkupList(view, markup);
        bar.FillList(view, markup);
    }
    // Answers from the pane's own selection. The Delete and Goto Element tests depend on this:
    // they select a row through the bar and then send the command to the view.
    BOOL GetSelectedMarkupElement(int* element) override { return bar.GetSelectedElementIndex(element); }
    void ExportMarkupList(QFile& file) override { bar.ExportList(file); }
    void RebuildMarkupList(CQuorvexView* view, CAnnotate* markup) override { bar.RebuildList(view, markup); }
    void SelectMarkupListElement(int element) override { bar.SelectElement(element); }

    CMarkupListBar bar;
};

// Gives the base the addresses of the settings these tests may change. It is built before SetUp
// assigns them; a test that writes a further setting has to add its address here.
class ListSettingsBackup : public qx::test::SettingsRestore {
public:
    ListSettingsBackup()
        : SettingsRestore(&theSettings.MarkupListColumns, &theSettings.MarkupListExclude,
                          &theSettings.EditAfterCreate, &theSettings.LastExportPath)
    {
    }
};

std::unique_ptr<TestElement> Element(int type, double x1 = 1000, double y1 = 1000, double x2 = 3000,
                                     double y2 = 2000)
{
    auto e = std::make_unique<TestElement>(type, x1, y1, x2, y2);
    // The Type column prints this name. Types other than kLine share one name, so tests on them
    // tell rows apart by element index.
    e->SetTypeName(type == qx::markup::kLine ? u"Line" : u"Other");
    return e;
}

class MarkupListBarTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order: the view goes before the document it shows, both go
    // before the frame with its pane, and the settings backup outlives all three. Keep that order
    // when adding members.
    qx::test::TempProfile profile;
    qx::test::TempFolder dir;
    qx::test::ViewSettingsGuard guard;
    ListSettingsBackup settings;
    ListFrame frame;
    CQuorvexDoc doc;
    qx::test::PaintedView view;

    void SetUp() override
    {
        // -1 has all bits set, so every column is shown. The exclude value 1 leaves out the
        // erasers but keeps freehand elements.
        theSettings.MarkupListColumns = -1;
        theSettings.MarkupListExclude = 1;
        theSettings.EditAfterCreate = 0;
        // The pane was built together with the frame, before the settings above were assigned.
        // This call makes it take up the columns, with nothing to list yet.
        frame.bar.RebuildList(nullptr, nullptr);
        // Two drawings separated by PG; give the document two pages, so page index 1 exists for
        // the tests that use it.
        ASSERT_TRUE(doc.OnOpenDocument(dir.Write(
            QStringLiteral("plan.plt"), DiagonalPlot(8000, 6000) + "PG;" + DiagonalPlot(8000, 6000))));
        view.SetDocument(&doc);
        view.setFrameStyle(QFrame::NoFrame);
        view.resize(400, 300);
        view.show();
        QApplication::processEvents();
        view.SetZoom(0.05);
        // Emptied after the zoom is set, so that a later count of 1 means exactly one step made by
        // the test itself.
        view.GetZoomHistory().Clear();
        Markup().SetUserName(u"ann");
    }

    CAnnotate& Markup() { return *doc.GetAnnotate(); }
    QTableWidget& List() { return *frame.bar.GetListCtrl(); }
    template <class E> E* Add(std::unique_ptr<E> e)
    {
        // Taken before the move, which leaves e empty; callers go on to adjust the added element
        // through it. Tests that use this helper call Fill or RebuildList themselves before they
        // read the rows.
        E* raw = e.get();
        Markup().AddElement(std::move(e), FALSE, FALSE);
        return raw;
    }
    void Fill() { frame.bar.FillList(&view, &Markup()); }
    QStringList Row(int row)
    {
        QStringList cells;
        for (int c = 0; c < List().columnCount(); ++c)
            cells << (List().item(row, c) ? List().item(row, c)->text() : QStringLiteral("<none>"));
        return cells;
    }
    QStringList Headers()
    {
        QStringList titles;
        for (int c = 0; c < List().columnCount(); ++c)
            titles << List().horizontalHeaderItem(c)->text();
        return titles;
    }
    // Reads the element index stored under Qt::UserRole, not the row number. It relies on an item
    // in column 0 of each row.
    std::vector<int> Listed()
    {
        std::vector<int> elements;
        for (int row = 0; row < List().rowCount(); ++row)
            elements.push_back(List().item(row, 0)->data(Qt::UserRole).toInt());
        return elements;
    }
    int Selected()
    {
        int element = -1;
        return frame.bar.GetSelectedElementIndex(&element) ? element : -1;
    }
    QByteArray Export()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        frame.bar.ExportList(buffer);
        return buffer.data();
    }
    QString Stamp(int index, bool modified)
    {
        // The tests set no creation time, so the expected text is built from the times the markup
        // reports instead of a literal. The locale helpers keep the comparison independent of the
        // machine's date format.
        SYSTEMTIME created{}, changed{};
        QString author, modifier;
        Markup().GetElementListInfo(index, nullptr, nullptr, &created, &author, &changed, &modifier, nullptr,
                                    nullptr, nullptr);
        const SYSTEMTIME& t = modified ? changed : created;
        return qx::util::LocaleDateText(t) + " - " + qx::util::LocaleTimeText(t) + " by " +
               (modified ? modifier : author);
    }
};

TEST_F(MarkupListBarTest, EveryColumnShowsItsElementsValue)
{
    auto* line = Add(Element(qx::markup::kLine));
    // State 4 is listed as Question. Page index 1, set below, is listed as 2, because the column
    // counts from 1 and the element from 0.
    line->SetState(4);
    line->SetElementName(u"pump");
    line->SetPage(1);
    line->SetLayerIndex(0);
    line->SetModifier(u"bob");
    line->SetModified(SYSTEMTIME{2024, 3, 0, 5, 14, 7, 9, 0});
    Add(Element(qx::markup::kEraser));
    const LOGFONTW font{};
    Add(std::make_unique<CAnnotateElementText>(1000, 1000, -400, 0, &font, u"Door 12"));
    // One character more than the Text column shows. The first note holds all 41 and loses the
    // last; the second holds exactly 40 and stays whole, so both rows read the same.
    const QString long41 = QStringLiteral("12345678901234567890123456789012345678901");
    Add(std::make_unique<CAnnotateElementNote>(100, 100, 200, 200,
                                               reinterpret_cast<const char16_t*>(long41.utf16())));
    Add(std::make_unique<CAnnotateElementNote>(100, 100, 200, 200,
                                               reinterpret_cast<const char16_t*>(long41.left(40).utf16())));
    const qx::PackedDib dib = qx::PackedDib::Create(2, 2, 24);
    auto* symbol =
        Add(std::make_unique<CAnnotateElementSymbol>(0, 0, 500, 500, FALSE, dib.data(), dib.size()));
    // The Text cell joins the first two arguments with a colon; the 96 does not appear in it.
    symbol->SetSource(u"Pipes", u"Valve", 96);
    Fill();

    EXPECT_EQ(Headers(), (QStringList{"Type", "Created", "Modified", "Layer", "Text", "Status", "Page",
                                      "Element Name"}));
    // The eraser is left out, and the rows keep the element indices, not their own numbers.
    EXPECT_EQ(Listed(), (std::vector<int>{0, 2, 3, 4, 5}));
    QString layer;
    Markup().GetLayerName(0, &layer);
    EXPECT_EQ(Row(0),
              (QStringList{"Line", Stamp(0, false), Stamp(0, true), layer, "", "Question", "2", "pump"}));
    EXPECT_TRUE(Row(0)[2].endsWith(" by bob")) << Row(0)[2].toStdString();
    const QStringList text = Row(1);
    EXPECT_EQ(text[1], Stamp(2, false));
    EXPECT_TRUE(text[1].endsWith(" by ann"));
    // Never modified: no modification cell text.
    EXPECT_EQ(text[2], "");
    EXPECT_EQ(text[4], "Door 12");
    EXPECT_EQ(text[5], "None");
    EXPECT_EQ(text[6], "1");
    EXPECT_EQ(Row(2)[4], long41.left(40));
    EXPECT_EQ(Row(3)[4], long41.left(40));
    EXPECT_EQ(Row(4)[4], "Pipes:Valve");

    // Clicking a header sorts nothing.
    QTest::mouseClick(List().horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(List().horizontalHeader()->sectionViewportPosition(4) + 5, 5));
    EXPECT_EQ(Listed(), (std::vector<int>{0, 2, 3, 4, 5}));
}

TEST_F(MarkupListBarTest, ColumnsAndFiltersFollowTheSettings)
{
    using namespace qx::markup;
    // Indices 0 and 5 are lines, 1 is freehand and 2 to 4 are erasers. A line at the far end shows
    // that filtering leaves gaps in the indices.
    for (int type : {kLine, kFreeHand, kEraser, kRectangleEraser, kPolygonEraser, kLine})
        Add(Element(type));
    struct Case {
        // Both inputs are bit masks. 0xA5 is 0x80 + 0x20 + 0x04 + 0x01: Element Name, Status,
        // Modified and Type, shown from the lowest bit up. For hide, 1 drops the three eraser
        // types, 2 drops freehand, and 3 drops both, which leaves elements 0 and 5.
        int columns, hide;
        QStringList headers;
        std::vector<int> listed;
    };
    const Case cases[] = {
        {0x01, 0, {"Type"}, {0, 1, 2, 3, 4, 5}},
        {0x11, 1, {"Type", "Text"}, {0, 1, 5}},
        {0x41, 2, {"Type", "Page"}, {0, 2, 3, 4, 5}},
        {0xA5, 3, {"Type", "Modified", "Status", "Element Name"}, {0, 5}},
    };
    for (const Case& c : cases) {
        theSettings.MarkupListColumns = c.columns;
        theSettings.MarkupListExclude = c.hide;
        EXPECT_TRUE(frame.bar.RebuildList(&view, &Markup()));
        EXPECT_EQ(Headers(), c.headers) << c.columns;
        EXPECT_EQ(frame.bar.GetColumnCount(), c.headers.size());
        EXPECT_EQ(Listed(), c.listed) << c.hide;
    }
}

TEST_F(MarkupListBarTest, ExportWritesQuotedCellsWithInnerQuotesDoubled)
{
    theSettings.MarkupListColumns = 0x11;
    frame.bar.RebuildList(&view, &Markup());
    // The header line comes even without rows.
    EXPECT_EQ(Export(), QByteArray("\"Type\";\"Text\";\r\n"));

    const LOGFONTW font{};
    // The text mixes a quote, a semicolon, a letter with an 8-bit code (0xDC) and an arrow without
    // one. The arrow vanishes with no substitute, so the exclamation mark follows 0xDC directly.
    Add(std::make_unique<CAnnotateElementText>(1000, 1000, -400, 0, &font, u"a\"b;c \u00dc\u2192!"));
    Add(Element(qx::markup::kLine));
    Fill();
    QString type;
    Markup().GetElementTypeName(0, &type);
    // A quote inside a cell is doubled, so quotes and semicolons never split the row; the list is
    // 8-bit text where a character without a code goes.
    const QByteArray expected =
        "\"Type\";\"Text\";\r\n\"" + type.toLatin1() + "\";\"a\"\"b;c \xDC!\";\r\n\"Line\";\"\";\r\n";
    EXPECT_EQ(Export(), expected);
    // A header dragged elsewhere keeps its place in the file.
    List().horizontalHeader()->moveSection(1, 0);
    // moveSection changes the visual position but not the logical column number, and the export
    // goes by the latter.
    EXPECT_EQ(Export(), expected);

    theSettings.MarkupListColumns = 0x01;
    frame.bar.RebuildList(&view, &Markup());
    EXPECT_EQ(Export(), "\"Type\";\r\n\"" + type.toLatin1() + "\";\r\n\"Line\";\r\n");

    // The view's Export command writes the same bytes into the file chosen.
    struct SaveTo : qx::docview::CMarkupDialogs {
        QString path;
        bool AskSaveFile(const QString&, const QString&, const QString&, QString* out, int*) override
        {
            *out = path;
            return true;
        }
    } dialogs;
    dialogs.path = dir.Path() + QStringLiteral("/list.csv");
    // The object is local to this test, so the pointer is cleared again right after the command.
    qx::docview::SetMarkupDialogs(&dialogs);
    view.OnCommand(kListExport);
    qx::docview::SetMarkupDialogs(nullptr);
    QFile file(dialogs.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), Export());
}

TEST_F(MarkupListBarTest, SelectionGoesBetweenListAndView)
{
    // With the eraser filtered out, rows 0 to 3 hold elements 0, 2, 3 and 4. Element 3 has a box
    // of zero size, and element 4 is put on the second page.
    Add(Element(qx::markup::kLine, 100, 100, 200, 200));
    Add(Element(qx::markup::kEraser));
    Add(Element(qx::markup::kLine, 1000, 1000, 3000, 2000));
    Add(Element(qx::markup::kLine, 500, 500, 500, 500));
    auto* later = Add(Element(qx::markup::kLine, 1000, 1000, 3000, 2000));
    later->SetPage(1);
    Fill();
    frame.bar.show();
    QApplication::processEvents();

    frame.bar.SelectElement(2);
    EXPECT_EQ(List().selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(List().selectionModel()->isRowSelected(1, QModelIndex()));
    EXPECT_EQ(Selected(), 2);
    // A filtered element has no row: nothing stays selected.
    frame.bar.SelectElement(1);
    EXPECT_EQ(Selected(), -1);
    // Selecting from code marks the row without moving the view; that takes a double click or Goto
    // Element.
    EXPECT_EQ(view.GetZoom(), 0.05);

    // A double click on the row of element 2 (row 1, behind the hidden eraser) shows element 2:
    // the box grows by a quarter on each side, and the row is selected again.
    List().selectRow(1);
    Q_EMIT List().cellDoubleClicked(1, 0);
    // The box is 2000 by 1000, so a quarter on each side makes it 3000 by 1500. In a 400 by 300
    // view the ratios are 0.133 and 0.2; the smaller one lets the whole box fit.
    EXPECT_DOUBLE_EQ(view.GetZoom(), std::min(400.0 / 3000.0, 300.0 / 1500.0));
    EXPECT_EQ(Selected(), 2);
    EXPECT_TRUE(view.GetInfoBubble().GetText().startsWith("Type  : Line\r\nUser  : ann\r\nLayer : "));
    EXPECT_EQ(view.GetZoomHistory().count, 1);

    // A point has nothing to zoom to; Goto Element leaves the view as it was.
    frame.bar.SelectElement(3);
    view.OnCommand(kGotoElement);
    // A width and height of zero give no usable ratio, so the zoom from the double click above
    // remains while the row stays selected.
    EXPECT_DOUBLE_EQ(view.GetZoom(), std::min(400.0 / 3000.0, 300.0 / 1500.0));
    EXPECT_EQ(Selected(), 3);

    // An element on another page brings its page, with a new zoom history.
    frame.bar.SelectElement(4);
    view.OnCommand(kGotoElement);
    EXPECT_EQ(view.GetPage(), 1);
    EXPECT_EQ(view.GetZoomHistory().count, 0);
    EXPECT_EQ(Selected(), 4);
}

TEST_F(MarkupListBarTest, MarkupChangesRefillTheListAndDeleteWorksFromIt)
{
    view.OnActivateView(true);
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(frame.bar.GetListView(), &view);
    // The last argument is TRUE here, unlike in Add, and no Fill follows. Events are processed
    // before the list is read, to let a posted refill arrive.
    Markup().AddElement(Element(qx::markup::kLine), FALSE, TRUE);
    Markup().AddElement(Element(qx::markup::kLine), FALSE, TRUE);
    QApplication::processEvents();
    EXPECT_EQ(Listed(), (std::vector<int>{0, 1}));

    frame.bar.SelectElement(0);
    CAnnotateElement* second = nullptr;
    // Taken before the deletion, which moves this element from index 1 to 0. Comparing addresses
    // shows that the selected element was the one removed; a count of 1 alone could not.
    Markup().GetElementAt(1, &second);
    view.OnCommand(kListDelete);
    QApplication::processEvents();
    int count = 0;
    Markup().GetElementCount(&count);
    ASSERT_EQ(count, 1);
    CAnnotateElement* left = nullptr;
    Markup().GetElementAt(0, &left);
    EXPECT_EQ(left, second);
    EXPECT_EQ(Listed(), std::vector<int>{0});

    // Another view losing activation leaves the list alone; the listed one empties it.
    qx::test::PaintedView other;
    frame.bar.FillList(&other, nullptr);
    EXPECT_EQ(Listed(), std::vector<int>{0});
    view.OnActivateView(false);
    EXPECT_TRUE(Listed().empty());
}

TEST_F(MarkupListBarTest, OptionsDialogHandsBackTheTickedBoxes)
{
    // The ids in clicks are toggled and ok picks the closing button. The first seven ids of the
    // first case switch the column bits 0x02 to 0x80 in order; 1372 switches hide bit 1 and 1373
    // hide bit 2. So 0x01 with 1340 becomes 0x11.
    struct Case {
        int columns, hide;
        std::vector<int> clicks;
        bool ok;
        int columnsOut, hideOut;
    };
    const Case cases[] = {
        // Every box ticked, then all unticked: the Type column stays.
        {-1, 3, {1337, 1143, 1150, 1340, 1341, 1342, 1344, 1372, 1373}, true, 0x01, 0},
        {0x01, 0, {1340, 1373}, true, 0x11, 2},
        {0x21, 1, {1342, 1372}, true, 0x61, 0},
        {0x21, 1, {1342, 1372}, false, 0x21, 1},
    };
    for (const Case& c : cases) {
        int columns = c.columns, hide = c.hide;
        std::vector<bool> shown;
        // EditListOptions does not return until its dialog closes, so the clicks are arranged
        // beforehand and run once it is shown. They must end with button 1 or 2, or the call would
        // hang.
        qx::test::WhenShown<CMarkupListOptions>([&](CMarkupListOptions& d) {
            QWidget* dialog = &d;
            // The order follows the column bits, so shown lines up with expected, built below from
            // 0x02 to 0x80. Type, bit 0x01, is not among these boxes.
            for (int id : {1337, 1143, 1150, 1340, 1341, 1342, 1344})
                shown.push_back(dialog->findChild<QCheckBox*>(QString::number(id))->isChecked());
            for (int id : c.clicks)
                dialog->findChild<QCheckBox*>(QString::number(id))->click();
            QTest::mouseClick(dialog->findChild<QPushButton*>(c.ok ? "1" : "2"), Qt::LeftButton);
        });
        EXPECT_EQ(qx::markupui::WindowMarkupDialogs().EditListOptions(&columns, &hide), c.ok);
        std::vector<bool> expected;
        for (int bit = 0x02; bit <= 0x80; bit <<= 1)
            expected.push_back((c.columns & bit) != 0);
        EXPECT_EQ(shown, expected) << c.columns;
        EXPECT_EQ(columns, c.columnsOut) << c.columns;
        EXPECT_EQ(hide, c.hideOut) << c.columns;
    }

    // Through the view: a changed choice is stored and rebuilds the list's columns.
    qx::docview::SetMarkupDialogs(&qx::markupui::WindowMarkupDialogs());
    qx::test::WhenShown<CMarkupListOptions>([](CMarkupListOptions& d) {
        QWidget* dialog = &d;
        dialog->findChild<QCheckBox*>("1337")->click();
        QTest::mouseClick(dialog->findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    view.OnCommand(kListOptions);
    qx::docview::SetMarkupDialogs(nullptr);
    // The setting was -1. Unticking Created gives 0xFD and not -3, because the result holds just
    // the bits of the seven boxes and the Type bit.
    EXPECT_EQ(theSettings.MarkupListColumns, 0xFD);
    EXPECT_EQ(Headers(),
              (QStringList{"Type", "Modified", "Layer", "Text", "Status", "Page", "Element Name"}));
}

TEST(MarkupListPaneOfTheFrame, DocksAtTheBottomAndOffersTheRowCommands)
{
    qx::test::TempProfile profile;
    auto frame = std::make_unique<CMainFrame>(nullptr);
    CMarkupListBar* bar = frame->GetMarkupListBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(frame->dockWidgetArea(bar), Qt::BottomDockWidgetArea);
    EXPECT_EQ(bar->windowTitle(), "Markup Elements");

    std::unique_ptr<QMenu> menu(bar->CreateContextMenu(nullptr));
    QStringList entries, status;
    for (const QAction* action : menu->actions())
        entries << action->text();
    // Separators count as entries with an empty text. The check has to be fatal, because the next
    // step takes the submenu of entry 3, an invalid index in a shorter menu.
    ASSERT_EQ(entries.size(), 9);
    for (const QAction* action : menu->actions()[3]->menu()->actions())
        status << action->text();
    EXPECT_EQ(entries, (QStringList{"&Goto Element", "Properties...", "Change Layer...", "Set Status", "",
                                    "&Delete", "&Export...", "", "&Options..."}));
    // Question is shown in the list but cannot be set from it.
    EXPECT_EQ(status, (QStringList{"&None", "&Accepted", "&Completed", "&Rejected"}));
}

} // namespace
