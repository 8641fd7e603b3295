// The options tree driven as a user drives it: clicks and keys on rows, editors opened by
// selection, values written back when the edit ends, and the exchange functions both ways.
#include "util/controls/DataExchange.h"
#include "util/controls/TreeOptionsCtrl.h"
#include "util/controls/TreeOptionsEditors.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <optional>

namespace {

using qx::util::CDataExchange;
using qx::util::CTreeOptionsCtrl;
using qx::util::HTREEITEM;

// Pickers that answer from the test instead of a dialog.
std::optional<QString> g_pickedFile;
// Counts the requests for a file, so a test can tell a cancelled pick from a button that never
// asked. The picker globals outlive a single test, which is why the fixture's SetUp resets all
// three.
int g_filePicks = 0;
std::optional<COLORREF> g_pickedColor;

// Stands in for the file dialog: an empty g_pickedFile answers like a cancelled dialog, a set one
// like a chosen path.
class TestEdit : public qx::util::CTreeOptionsEdit {
public:
    QX_DECLARE_TREEOPTIONS_CLASS();
    std::optional<QString> PickFile(const QString&) override
    {
        ++g_filePicks;
        return g_pickedFile;
    }
};
// The tests hand &TestEdit::Class to the tree in place of the stock edit's Class, and the tree
// then creates the editor from it. The second argument names the base class's own Class object.
QX_IMPLEMENT_TREEOPTIONS_CLASS(TestEdit, &qx::util::CTreeOptionsEdit::Class);

// Differs from the plain edit only in its style value. That is enough for the tree to open the row
// in the pop-up frame which MultiLineAndAddressValues reaches through GetMultiLineFrame.
class MultiLineEdit : public qx::util::CTreeOptionsEdit {
public:
    QX_DECLARE_TREEOPTIONS_CLASS();
    unsigned GetEditorStyle() const override { return 0x50000084u; }
};
QX_IMPLEMENT_TREEOPTIONS_CLASS(MultiLineEdit, &qx::util::CTreeOptionsEdit::Class);

// The colour counterpart of TestEdit. Colours are picked by the button itself, files by the edit
// beside the button, so the two overrides sit in different classes.
class TestButton : public qx::util::CTreeOptionsBrowseButton {
public:
    QX_DECLARE_TREEOPTIONS_CLASS();
    std::optional<COLORREF> PickColor(COLORREF) override { return g_pickedColor; }
};
QX_IMPLEMENT_TREEOPTIONS_CLASS(TestButton, &qx::util::CTreeOptionsBrowseButton::Class);

// Three plain icons, so 0 to 2 are the valid indexes into the list. QPixmap needs a running
// application object, so the icons are built on each call and not held in a static.
std::vector<QIcon> Images()
{
    std::vector<QIcon> images;
    for (QColor c : {QColor(Qt::darkGray), QColor(Qt::darkBlue), QColor(Qt::darkGreen)}) {
        QPixmap p(16, 16);
        p.fill(c);
        images.emplace_back(p);
    }
    return images;
}

// A page with the tree (id 1158) and a second control to take the focus.
struct Page {
    QWidget window;
    // Both raw pointers belong to window through Qt's parent ownership. They stay valid as long as
    // the Page does and must not be deleted here.
    CTreeOptionsCtrl* tree;
    QLineEdit* other;

    Page()
    {
        auto* column = new QVBoxLayout(&window);
        tree = new CTreeOptionsCtrl(&window);
        // The object name is the decimal text of the control id. The exchange functions are given
        // only the window and the number 1158, so this name and that number have to stay the same.
        tree->setObjectName(QStringLiteral("1158"));
        tree->SetImageList(Images());
        other = new QLineEdit(&window);
        other->setObjectName(QStringLiteral("1150"));
        column->addWidget(tree);
        column->addWidget(other);
        window.resize(360, 260);
    }
    void Show()
    {
        window.show();
        window.activateWindow();
        // A failed ASSERT returns from Show only, and the calling test goes on. The wait comes
        // before setFocus because focus and row positions mean little until the window is on
        // screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        tree->setFocus();
    }
    // Sends a real mouse click to the viewport, which is where an item view receives its mouse
    // events. The row's ancestors must be expanded first, as a row under a collapsed parent has no
    // visible rectangle. Scrolling comes before measuring, because the rectangle moves with the
    // scroll position. The 40 pixels count from the row's own left edge, so they follow its depth
    // in the tree.
    void Click(HTREEITEM item)
    {
        tree->scrollToItem(item);
        const QRect r = tree->visualItemRect(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 40, r.center().y()));
    }
    // In the editing tests this is the trigger for the editor: the change of current row closes
    // the open editor, writing its value back, and opens the one of the new row.
    void Select(HTREEITEM item) { tree->setCurrentItem(item); }
    // Searches all descendants of the tree by object name and type, and gives null when none
    // matches. Expecting null after an edit therefore demands that the editor has left the tree,
    // not just that it is hidden.
    template <class T = QWidget> T* Find(const char* id) const
    {
        return tree->findChild<T*>(QString::fromLatin1(id));
    }
    // The record is dereferenced unchecked, so the item must still be in the tree and have a
    // record. Handles of deleted rows must not be passed.
    BOOL Checked(HTREEITEM item) const { return tree->GetRecord(item)->m_bChecked; }
    BOOL Semi(HTREEITEM item) const { return tree->GetRecord(item)->m_bSemiChecked; }
};

// Handling one event can post another, such as a repaint or the reopening of an editor, so one
// pass may not be enough.
void Settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

TEST(TreeOptionsCheckBoxes, ParentFollowsItsCheckBoxChildrenOnly)
{
    Page page;
    CTreeOptionsCtrl& t = *page.tree;
    HTREEITEM parent = t.InsertCheckBox(QStringLiteral("Parent"), nullptr, FALSE);
    HTREEITEM radio = t.InsertRadioButton(QStringLiteral("R"), parent, TRUE);
    HTREEITEM a = t.InsertCheckBox(QStringLiteral("A"), parent, FALSE);
    HTREEITEM b = t.InsertCheckBox(QStringLiteral("B"), parent, FALSE);
    HTREEITEM c = t.InsertCheckBox(QStringLiteral("C"), parent, FALSE);
    HTREEITEM grand = t.InsertCheckBox(QStringLiteral("Grand"), a, FALSE);
    t.expandAll();
    page.Show();

    struct Step {
        HTREEITEM click;
        BOOL parentChecked;
        BOOL parentSemi;
    };
    // The parent is checked while at least one check-box child is, and semi-checked while some but
    // not all are. The first three clicks turn on 1, 2 and 3 of 3 boxes, the next three leave 2, 1
    // and 0. The radio is checked throughout: if it counted, the last step could not end with the
    // parent unchecked.
    const Step steps[] = {{a, TRUE, TRUE}, {b, TRUE, TRUE}, {c, TRUE, FALSE},
                          {a, TRUE, TRUE}, {b, TRUE, TRUE}, {c, FALSE, FALSE}};
    for (const Step& s : steps) {
        page.Click(s.click);
        EXPECT_EQ(page.Checked(parent), s.parentChecked) << s.click->text(0).toStdString();
        EXPECT_EQ(page.Semi(parent), s.parentSemi) << s.click->text(0).toStdString();
        EXPECT_TRUE(page.Checked(radio)) << "a radio child keeps its state";
    }
    EXPECT_FALSE(page.Checked(grand)) << "a box's own children follow it";
    // Toggling the parent sets its check-box children only: the radio child and the
    // grandchildren keep their states.
    t.SetCheckBox(grand, FALSE);
    // The steps above left a, b and c unchecked, so this click has to turn all three on.
    page.Click(parent);
    for (HTREEITEM child : {a, b, c})
        EXPECT_TRUE(page.Checked(child));
    EXPECT_TRUE(page.Checked(radio));
    EXPECT_FALSE(page.Checked(grand));
    EXPECT_FALSE(page.Semi(parent));

    // A disabled box takes neither a click nor Space.
    t.SetCheckBoxEnable(b, FALSE);
    // The box is checked at this point, so a click or key that got through would show as
    // unchecked.
    page.Click(b);
    EXPECT_TRUE(page.Checked(b));
    page.Select(b);
    // The key goes to the tree and acts on its current row, hence the Select before it.
    QTest::keyClick(page.tree, Qt::Key_Space);
    EXPECT_TRUE(page.Checked(b));
    // Space toggles an enabled one.
    page.Select(c);
    QTest::keyClick(page.tree, Qt::Key_Space);
    EXPECT_FALSE(page.Checked(c));
    BOOL enabled = TRUE;
    EXPECT_FALSE(t.GetCheckBoxEnable(radio, enabled)) << "a radio button is no check box";
}

// The group holds R0, R1, Box and R3. The check box ends the first run, so an index given with the
// group counts only R0 and R1.
TEST(TreeOptionsRadioButtons, RunsEndAtTheFirstRowOfAnotherKind)
{
    Page page;
    CTreeOptionsCtrl& t = *page.tree;
    HTREEITEM group = t.InsertGroup(QStringLiteral("Group"), 1);
    HTREEITEM r0 = t.InsertRadioButton(QStringLiteral("R0"), group, TRUE);
    HTREEITEM r1 = t.InsertRadioButton(QStringLiteral("R1"), group, FALSE);
    HTREEITEM box = t.InsertCheckBox(QStringLiteral("Box"), group, FALSE);
    HTREEITEM r3 = t.InsertRadioButton(QStringLiteral("R3"), group, FALSE);
    t.expandAll();
    page.Show();

    t.SetRadioButton(r1);
    EXPECT_FALSE(page.Checked(r0));
    EXPECT_TRUE(page.Checked(r1));
    // Index 2 is past the run of two: it clears R0 and R1 and checks nothing. R3 is the third
    // radio of the group but lies behind the box, so it is not picked either.
    t.SetRadioButton(group, 2);
    for (HTREEITEM r : {r0, r1, box, r3})
        EXPECT_FALSE(page.Checked(r)) << r->text(0).toStdString();

    // Start values that differ from the expected answer, to show that GetRadioButton writes both
    // outputs even when no radio is checked.
    int index = 7;
    HTREEITEM found = r0;
    t.GetRadioButton(group, index, found);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(found, nullptr);

    // The run was just cleared, so R1 is checked again before the clicks are tried.
    t.SetRadioButton(group, 1);
    page.Click(r1);
    EXPECT_TRUE(page.Checked(r1)) << "a click on the checked radio changes nothing";
    page.Click(r0);
    EXPECT_TRUE(page.Checked(r0));
    EXPECT_FALSE(page.Checked(r1));
    t.GetRadioButton(group, index, found);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(found, r0);

    t.SetRadioButtonEnable(r1, FALSE);
    page.Click(r1);
    EXPECT_FALSE(page.Checked(r1));
    // Disabling blocks the user's click only; the call by item does not look at the enabled state.
    t.SetRadioButton(r1);
    EXPECT_TRUE(page.Checked(r1)) << "the program still selects a disabled radio";
}

TEST(TreeOptionsRows, DeleteBranchTakesTheItemAndItsFollowingSiblings)
{
    Page page;
    CTreeOptionsCtrl& t = *page.tree;
    HTREEITEM group = t.InsertGroup(QStringLiteral("Group"), 1);
    HTREEITEM first = t.InsertCheckBox(QStringLiteral("1"), group);
    HTREEITEM second = t.InsertCheckBox(QStringLiteral("2"), group);
    // Goes away together with its parent row. From DeleteBranch on, the handle second is dead,
    // while first, which stands before it, stays valid.
    t.InsertCheckBox(QStringLiteral("child of 2"), second);
    t.InsertCheckBox(QStringLiteral("3"), group);
    t.DeleteBranch(second);
    ASSERT_EQ(group->childCount(), 1);
    EXPECT_EQ(group->child(0), first);

    // A copied branch carries its records.
    HTREEITEM copy = t.CopyBranch(group, nullptr);
    ASSERT_EQ(copy->childCount(), 1);
    EXPECT_TRUE(t.IsCheckBoxItem(copy->child(0)));
    EXPECT_TRUE(t.IsGroupItem(copy));
    // The original was inserted with the default state, which is checked. Clearing the copy would
    // clear it too if both rows shared one record.
    t.SetCheckBox(copy->child(0), FALSE);
    EXPECT_TRUE(page.Checked(first)) << "the copy has a record of its own";
}

TEST(TreeOptionsRows, ValueTextFollowsTheSeparator)
{
    Page page;
    CTreeOptionsCtrl& t = *page.tree;
    HTREEITEM width = t.InsertItem(QStringLiteral("Width"), 0);
    EXPECT_EQ(t.GetEditText(width), QString());
    t.SetEditText(width, QStringLiteral("12"));
    EXPECT_EQ(width->text(0), "Width: 12");
    // Setting a value replaces what follows the separator and does not append: the result is
    // "Width: 13", not "Width: 12: 13".
    t.SetEditText(width, QStringLiteral("13"));
    EXPECT_EQ(width->text(0), "Width: 13");
    EXPECT_EQ(t.GetEditText(width), "13");

    // This label already ends in a colon and two blanks. The value has to reuse them, giving one
    // colon and one blank before the 5.
    HTREEITEM snap = t.InsertItem(QStringLiteral("Snap Box Size (in pixels):  "), 0);
    CDataExchange load(&page.window, FALSE);
    int five = 5;
    qx::util::DDX_TreeEditInt(&load, 1158, snap, five);
    EXPECT_EQ(snap->text(0), "Snap Box Size (in pixels): 5");

    struct ColorCase {
        COLORREF color;
        const char* text;
    };
    // A COLORREF keeps red in its lowest byte, while the row text is "&" followed by red, green
    // and blue. So 0xFF0000, which is blue, reads "&0000FF". Green looks the same in both orders,
    // so only the other two cases can reveal swapped bytes.
    for (const ColorCase& c :
         {ColorCase{0xFF0000, "&0000FF"}, ColorCase{0x0000FF, "&FF0000"}, ColorCase{0x00FF00, "&00FF00"}}) {
        HTREEITEM row = t.InsertItem(QStringLiteral("Color"), 0);
        t.AddColorSelector(row, &qx::util::CTreeOptionsBrowseButton::Class);
        t.SetItemColor(row, c.color);
        EXPECT_EQ(t.GetEditText(row), QLatin1String(c.text));
    }
}

TEST(TreeOptionsExchange, ValuesGoInAndComeBack)
{
    Page page;
    CTreeOptionsCtrl& t = *page.tree;
    HTREEITEM width = t.InsertItem(QStringLiteral("Width"), 0);
    t.AddEditBox(width, &qx::util::CTreeOptionsEdit::Class);

    // The flag gives the direction: FALSE moves the variable into the row, TRUE moves the row's
    // value into the variable.
    CDataExchange load(&page.window, FALSE);
    CDataExchange save(&page.window, TRUE);
    int value = 42;
    qx::util::DDX_TreeEditInt(&load, 1158, width, value);
    EXPECT_EQ(width->text(0), "Width: 42");

    struct IntCase {
        const char* text;
        int value;
    };
    // Leading blanks and a plus sign are accepted, reading stops at the first character that is no
    // digit, and text without a number gives 0. Values out of range are clamped to the limits of
    // int. The lowest one is written as a subtraction because 2147483648 does not fit an int
    // literal.
    const IntCase ints[] = {
        {"7abc", 7}, {"", 0},   {"  +15", 15}, {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
        {"abc", 0},  {"-3", -3}};
    for (const IntCase& c : ints) {
        t.SetEditText(width, QString::fromLatin1(c.text));
        // None of the expected results is 1, so a save that left the variable alone would fail in
        // each case.
        value = 1;
        qx::util::DDX_TreeEditInt(&save, 1158, width, value);
        EXPECT_EQ(value, c.value) << c.text;
    }

    HTREEITEM flag = t.InsertItem(QStringLiteral("Flag"), 0);
    t.AddComboBox(flag, &qx::util::CTreeOptionsBooleanCombo::Class);
    BOOL b = TRUE;
    qx::util::DDX_TreeBoolean(&load, 1158, flag, b);
    EXPECT_EQ(t.GetComboText(flag), "True");
    qx::util::DDX_TreeBoolean(&save, 1158, flag, b);
    EXPECT_TRUE(b);
    // The comparison is case-sensitive: only the exact text "True" reads as TRUE, so b changes
    // from TRUE to FALSE here.
    t.SetComboText(flag, QStringLiteral("true"));
    qx::util::DDX_TreeBoolean(&save, 1158, flag, b);
    EXPECT_FALSE(b);

    HTREEITEM color = t.InsertItem(QStringLiteral("Color"), 0);
    t.AddColorSelector(color, &qx::util::CTreeOptionsBrowseButton::Class);
    COLORREF c = 0x123456;
    qx::util::DDX_TreeColor(&load, 1158, color, c);
    // The row keeps its colour apart from its text, so unreadable text does not disturb it.
    // Setting c to 0 first shows that the saved value really came from the tree.
    t.SetEditText(color, QStringLiteral("garbage"));
    c = 0;
    qx::util::DDX_TreeColor(&save, 1158, color, c);
    EXPECT_EQ(c, 0x123456u);

    HTREEITEM radios = t.InsertGroup(QStringLiteral("Radios"), 1);
    for (const char* name : {"a", "b", "c"})
        t.InsertRadioButton(QString::fromLatin1(name), radios, FALSE);
    int index = 1;
    qx::util::DDX_TreeRadio(&load, 1158, radios, index);
    EXPECT_FALSE(page.Checked(radios->child(0)));
    EXPECT_TRUE(page.Checked(radios->child(1)));
    EXPECT_FALSE(page.Checked(radios->child(2)));
    // Overwritten with a number no radio has, so the 1 below can only come from the save.
    index = 9;
    qx::util::DDX_TreeRadio(&save, 1158, radios, index);
    EXPECT_EQ(index, 1);
    // No radio checked: the value stays.
    t.SetRadioButton(radios, 5);
    qx::util::DDX_TreeRadio(&save, 1158, radios, index);
    EXPECT_EQ(index, 1);
}

// Gives each test a fresh, visible page with six value rows under one group. The tests find the
// open editor's parts by object name: "100" is the list, "101" the edit, "102" the up-down and
// "103" the button. Several rows use the same names, so a lookup answers for whichever row is
// being edited, and it must be repeated after the row changes.
class TreeOptionsEditing : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_pickedFile.reset();
        g_filePicks = 0;
        g_pickedColor.reset();
        CTreeOptionsCtrl& t = *page.tree;
        group = t.InsertGroup(QStringLiteral("Values"), 1);
        width = t.InsertItem(QStringLiteral("Width"), 0, group);
        t.AddEditBox(width, &qx::util::CTreeOptionsEdit::Class);
        t.SetEditText(width, QStringLiteral("12"));
        height = t.InsertItem(QStringLiteral("Height"), 0, group);
        t.AddEditBox(height, &qx::util::CTreeOptionsEdit::Class);
        t.SetEditText(height, QStringLiteral("3"));
        file = t.InsertItem(QStringLiteral("File"), 0, group);
        // The test class is the edit and the button is the stock one, because the button asks its
        // edit for the file.
        t.AddFileEditBox(file, &TestEdit::Class, &qx::util::CTreeOptionsBrowseButton::Class);
        t.SetFileEditText(file, QStringLiteral("/tmp/old.plt"));
        flag = t.InsertItem(QStringLiteral("Flag"), 0, group);
        t.AddComboBox(flag, &qx::util::CTreeOptionsBooleanCombo::Class);
        t.SetComboText(flag, QStringLiteral("False"));
        color = t.InsertItem(QStringLiteral("Color"), 0, group);
        t.AddColorSelector(color, &TestButton::Class);
        t.SetItemColor(color, 0x0000FF);
        count = t.InsertItem(QStringLiteral("Count"), 0, group);
        t.AddSpinEditBox(count, &qx::util::CTreeOptionsEdit::Class, &qx::util::CTreeOptionsSpinCtrl::Class);
        // Starts at the top of the up-down's range, so a step up must stop there.
        t.SetEditText(count, QStringLiteral("100"));
        t.expandAll();
        // Shown last, with all rows in place and expanded, so the tests can measure and click them
        // at once.
        page.Show();
    }

    Page page;
    HTREEITEM group{}, width{}, height{}, file{}, flag{}, color{}, count{};
};

TEST_F(TreeOptionsEditing, SelectionOpensAndWritesBackTheEditor)
{
    CTreeOptionsCtrl& t = *page.tree;
    page.Select(width);
    auto* edit = page.Find<QLineEdit>("101");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(width->text(0), "Width") << "the row shows its label only while edited";
    EXPECT_EQ(edit->text(), "12");
    EXPECT_GE(edit->geometry().left(), t.visualItemRect(width).left());
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("250"));
    // Moving to another row commits the typed 250. The pointer edit must not be used after this;
    // the "101" found below is the editor of the Height row.
    page.Select(height);
    EXPECT_EQ(width->text(0), "Width: 250");
    ASSERT_NE(page.Find<QLineEdit>("101"), nullptr);
    EXPECT_EQ(page.Find<QLineEdit>("101")->text(), "3");

    // The True/False list opens on the row's value.
    page.Select(flag);
    auto* list = page.Find<QComboBox>("100");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentText(), "False");
    EXPECT_EQ(list->count(), 2);
    // Entry 0 is "True". Choosing it changes only the list; the row takes the text when the editor
    // is closed.
    list->setCurrentIndex(0);
    t.UpdateAndDestroyEditor();
    EXPECT_EQ(flag->text(0), "Flag: True");
    EXPECT_EQ(page.Find<QComboBox>("100"), nullptr);

    // The up-down steps the edit within 0..100.
    page.Select(count);
    auto* spin = page.Find<qx::util::CTreeOptionsSpinCtrl>("102");
    ASSERT_NE(spin, nullptr);
    // 100 is the upper limit, so the step up leaves it there and the step down gives 99.
    spin->Step(1);
    EXPECT_EQ(page.Find<QLineEdit>("101")->text(), "100");
    spin->Step(-1);
    t.UpdateAndDestroyEditor();
    EXPECT_EQ(count->text(0), "Count: 99");

    // Deleting every row while an edit is open writes nothing back and leaves no editor.
    page.Select(width);
    page.Find<QLineEdit>("101")->setText(QStringLiteral("999"));
    // The open edit has to be dropped along with its row, since writing 999 back would touch a
    // deleted item. The fixture's row handles are dead from here on.
    t.DeleteAllItems();
    EXPECT_EQ(t.GetEditingItem(), nullptr);
    EXPECT_EQ(page.Find<QLineEdit>("101"), nullptr);
    EXPECT_EQ(t.topLevelItemCount(), 0);
}

TEST_F(TreeOptionsEditing, EditorHeightAndARowOutOfSight)
{
    // Needs neither tree nor parent, because the height is worked out from the row height passed
    // in. A row of 8 gets an editor of 20, taller than the row itself, while 24 is used as it is.
    qx::util::CTreeOptionsEdit edit;
    EXPECT_EQ(edit.GetEditorHeight(8), 20);
    EXPECT_EQ(edit.GetEditorHeight(24), 24);

    CTreeOptionsCtrl& t = *page.tree;
    HTREEITEM last = nullptr;
    // Forty rows are far more than a window 260 pixels high can show, and the ASSERT below checks
    // that before the test relies on it.
    for (int i = 0; i < 40; ++i) {
        last = t.InsertItem(QStringLiteral("Row %1").arg(i), 0, group);
        t.AddEditBox(last, &qx::util::CTreeOptionsEdit::Class);
    }
    t.scrollToTop();
    Settle();
    ASSERT_GT(t.visualItemRect(last).top(), t.viewport()->height()) << "the row starts out of sight";
    // Called directly and not through Select, because making a row current can scroll the view by
    // itself. Here bringing the row into sight is left to CreateEditor.
    t.CreateEditor(last);
    auto* edit101 = page.Find<QLineEdit>("101");
    ASSERT_NE(edit101, nullptr);
    EXPECT_TRUE(t.viewport()->rect().contains(edit101->geometry().center()));
    EXPECT_EQ(t.GetEditingItem(), last);
}

TEST_F(TreeOptionsEditing, BrowseButtonKeepsTheEditOpenAndPicks)
{
    CTreeOptionsCtrl& t = *page.tree;
    page.Select(file);
    auto* edit = page.Find<QLineEdit>("101");
    auto* button = page.Find<QToolButton>("103");
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "...");
    edit->setFocus();
    // Lets the focus change arrive before Tab is sent. Tab then goes round between edit and
    // button, and that focus loss must not count as leaving the row.
    QApplication::processEvents();
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), button);
    EXPECT_EQ(t.GetEditingItem(), file) << "Tab to the button keeps the edit";
    QTest::keyClick(button, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(t.GetEditingItem(), file);

    // A cancelled pick keeps the text; a chosen file lands in the edit, the row gets it when the
    // edit ends.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(g_filePicks, 1);
    EXPECT_EQ(edit->text(), "/tmp/old.plt");
    g_pickedFile = QStringLiteral("/tmp/new.plt");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(edit->text(), "/tmp/new.plt");
    EXPECT_EQ(file->text(0), "File");

    // Focus to another control of the page ends the edit and writes it back.
    page.other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(t.GetEditingItem(), nullptr);
    EXPECT_EQ(file->text(0), "File: /tmp/new.plt");
}

TEST_F(TreeOptionsEditing, PickedColourShowsAtOnceAndTheEditorReopens)
{
    CTreeOptionsCtrl& t = *page.tree;
    page.Select(color);
    auto* button = page.Find<QToolButton>("103");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(color->text(0), "Color: &FF0000") << "a colour row keeps its text while its button shows";
    // With nothing picked the row must stay red, which is 0x0000FF as a COLORREF and "&FF0000" as
    // text.
    g_pickedColor.reset();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(t.GetItemColor(color), 0x0000FFu);
    g_pickedColor = 0x00FF00;
    // A colour goes straight into the row without UpdateAndDestroyEditor, whereas a picked file
    // waits in the edit until the edit ends.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(color->text(0), "Color: &00FF00");
    EXPECT_EQ(t.GetItemColor(color), 0x00FF00u);
    // The editor is opened anew from the event loop, so the events must run before it is looked
    // up. After this the old button may be gone, and only its pointer value is compared.
    Settle();
    EXPECT_EQ(t.GetEditingItem(), color);
    auto* reopened = page.Find<QToolButton>("103");
    ASSERT_NE(reopened, nullptr);
    EXPECT_NE(reopened, button);
}

TEST(TreeOptionsFormats, MultiLineAndAddressValues)
{
    Page page;
    CTreeOptionsCtrl& t = *page.tree;
    HTREEITEM note = t.InsertItem(QStringLiteral("Note"), 0);
    t.AddEditBox(note, &MultiLineEdit::Class);
    struct TextCase {
        const char* full;
        const char* shown;
    };
    // The row shows the first line and "..." when more lines follow, while the full text is kept
    // separately. Reading the row text of such a value would lose everything after "first".
    for (const TextCase& c : {TextCase{"first\r\nsecond", "first..."}, TextCase{"one line", "one line"}}) {
        t.SetMultiLineEditText(note, QString::fromLatin1(c.full));
        EXPECT_EQ(t.GetEditText(note), QLatin1String(c.shown));
        EXPECT_EQ(t.GetMultiLineEditText(note), QLatin1String(c.full));
    }
    page.Show();
    // The multi-line editor sits in a pop-up and writes its lines back with "\r\n".
    page.Select(note);
    ASSERT_NE(t.GetMultiLineFrame(), nullptr);
    // QPlainTextEdit separates its lines with "\n" alone, so the "\r\n" expected below is produced
    // by the write-back.
    t.GetMultiLineFrame()->Editor()->setPlainText(QStringLiteral("alpha\nbeta"));
    t.UpdateAndDestroyEditor();
    EXPECT_EQ(t.GetMultiLineEditText(note), "alpha\r\nbeta");
    EXPECT_EQ(t.GetEditText(note), "alpha...");

    HTREEITEM address = t.InsertItem(QStringLiteral("Address"), 0);
    t.AddIPAddressItem(address, &qx::util::CTreeOptionsIPAddressCtrl::Class);
    t.SetItemIPAddress(address, (192u << 24) | (168u << 16) | (0u << 8) | 1u);
    EXPECT_EQ(t.GetEditText(address), "192.168.0.1");

    page.Select(address);
    auto* ip = page.Find<qx::util::CTreeOptionsIPAddressCtrl>("106");
    ASSERT_NE(ip, nullptr);
    EXPECT_EQ(address->text(0), "Address");
    // Parts count from 0, so Part(2) is the third field, which holds 0 here.
    QLineEdit* third = ip->Part(2);
    third->clear();
    // Typed as keys because setText would bypass a validator. "2" and "25" are accepted, and the 6
    // is refused because it would make 256.
    QTest::keyClicks(third, QStringLiteral("256"));
    EXPECT_EQ(third->text(), "25") << "no part takes a value above 255";
    // One missing part makes the whole edit void, and the row returns to its former address. The
    // expected value leaves out the third part because that is 0.
    third->clear();
    t.UpdateAndDestroyEditor();
    EXPECT_EQ(t.GetItemIPAddress(address), (192u << 24) | (168u << 16) | 1u)
        << "an empty part keeps the address";
    EXPECT_EQ(address->text(0), "Address: 192.168.0.1");

    // The row was selected before, so the editor is opened by a direct call. The former control is
    // gone and ip has to be looked up again.
    t.CreateEditor(address);
    ip = page.Find<qx::util::CTreeOptionsIPAddressCtrl>("106");
    ASSERT_NE(ip, nullptr);
    ip->Part(3)->setText(QStringLiteral("254"));
    t.UpdateAndDestroyEditor();
    EXPECT_EQ(t.GetEditText(address), "192.168.0.254");
}

TEST(TreeOptionsPicture, BoxesAndColourCellsOverTheRowImages)
{
    Page page;
    CTreeOptionsCtrl& t = *page.tree;
    HTREEITEM group = t.InsertGroup(QStringLiteral("Boxes"), 1);
    HTREEITEM checked = t.InsertCheckBox(QStringLiteral("Checked"), group, TRUE);
    HTREEITEM semi = t.InsertCheckBox(QStringLiteral("Semi-checked"), group, TRUE);
    // The box is also inserted as checked: semi-checked is a second flag beside the checked one,
    // not a state that replaces it.
    t.SetCheckBoxSemiState(semi, TRUE);
    HTREEITEM disabled = t.InsertCheckBox(QStringLiteral("Disabled"), group, TRUE);
    t.SetCheckBoxEnable(disabled, FALSE);
    HTREEITEM radios = t.InsertGroup(QStringLiteral("Radios"), 2);
    t.InsertRadioButton(QStringLiteral("One"), radios, FALSE);
    t.InsertRadioButton(QStringLiteral("Two"), radios, TRUE);
    HTREEITEM color = t.InsertItem(QStringLiteral("Color"), 0);
    t.AddColorSelector(color, &qx::util::CTreeOptionsBrowseButton::Class);
    t.SetItemColor(color, 0x00FF00);
    t.expandAll();
    page.Show();
    Settle();

    const QImage shot = page.window.grab().toImage();
    // QX_BIN_DIR has to be a string literal, as it is joined with the text after it at compile
    // time.
    const QString folder = QStringLiteral(QX_BIN_DIR "/../test-output");
    QDir().mkpath(folder);
    shot.save(folder + QStringLiteral("/options-tree.png"));

    // The row rectangles are in viewport coordinates, while the picture covers the whole window in
    // device pixels. Hence the offset is added first and the sum is scaled: at a ratio of 2 and an
    // offset of (5, 5), the point (10, 20) is read at pixel (30, 50).
    const QPoint offset = t.viewport()->mapTo(&page.window, QPoint(0, 0));
    const qreal ratio = shot.devicePixelRatio();
    auto at = [&](QPoint p) { return shot.pixelColor(((p + offset) * ratio)); };
    const QRect colorCell = t.GetIconRect(color);
    ASSERT_FALSE(colorCell.isEmpty());
    EXPECT_EQ(at(colorCell.center()), QColor(0, 255, 0));
    // Above the box, inside the row: the box's background.
    const QPoint semiCorner(t.GetIconRect(semi).center().x(), t.visualItemRect(semi).top() + 1);
    EXPECT_EQ(at(semiCorner), t.palette().color(QPalette::Button));
    const QPoint checkedCorner(t.GetIconRect(checked).center().x(), t.visualItemRect(checked).top() + 1);
    EXPECT_EQ(at(checkedCorner), t.palette().color(QPalette::Base));

    // Flat boxes draw too, in the same place.
    t.SetUseThemes(FALSE);
    Settle();
    page.window.grab().save(folder + QStringLiteral("/options-tree-flat.png"));
}

} // namespace
