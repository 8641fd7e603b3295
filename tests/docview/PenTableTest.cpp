// The pen table dialog and the view's pen table: what the list shows, Apply on selected rows,
// Load and Save, the exchange with the view's pens, the settings-only opening and the auto-load
// of new windows.
#include "docview/DocFixtures.h"
#include "docview/PaintedView.h"
#include "docview/PenDialogSupport.h"
#include "docview/PenTableDialog.h"
#include "convert/PenTableFile.h"
#include "export/ExportTestSupport.h"
#include "support/RecordingPrompt.h"
#include "support/ScopedSetting.h"
#include "util/controls/ColorButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <sys/stat.h>

namespace {

using qx::test::Column;
using qx::test::FileAnswer;
using qx::test::SelectRows;
using qx::test::WhenShown;

// A view whose Query tool identified a pen.
class QueryView : public qx::test::PaintedView {
public:
    // Sets the member directly, so a test can have a pen identified without a click in the
    // drawing.
    void SetQueryPen(int pen) { m_nQueryPen = pen; }
};

// The dialog's controls are found by object name, which is their numeric id as text: 3 is Apply, 4
// Save, 1164 Load, 1 OK and 2 Cancel.
class PenTableTest : public qx::test::PaintedViewTest {
protected:
    // The settings are global, so each test starts from the same ones: millimetres, no pen table,
    // every pen listed, no auto-load. A test that needs another value sets it before the dialog or
    // view reads it.
    void SetUp() override
    {
        theSettings.Metric = 1;
        theSettings.UsePenTable = 0;
        theSettings.ShowUsedPens = 0;
        theSettings.AutoLoadPenTable = 0;
    }

    template <class T> static T* Control(QWidget& dialog, const char* id)
    {
        // EXPECT and not ASSERT, because gtest's fatal checks work only in functions that return
        // void. A missing control is logged with its id before the caller gets the null pointer.
        T* control = dialog.findChild<T*>(QString::fromLatin1(id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    static QTreeWidget* List(QWidget& d) { return Control<QTreeWidget>(d, "1160"); }
    static void Click(QWidget& d, const char* id) { Control<QPushButton>(d, id)->click(); }
    // Width, style (combo index) and colour into the edit fields, then Apply on the given rows.
    static void Apply(CPenTable& d, std::initializer_list<int> rows, const char* width, int combo,
                      COLORREF color)
    {
        Control<QLineEdit>(d, "1150")->setText(QString::fromLatin1(width));
        // The index is one above the style number: index 2 is saved as style 1, and index 3 is
        // listed as the dots of style 2.
        Control<QComboBox>(d, "1149")->setCurrentIndex(combo);
        Control<qx::util::CColorButton>(d, "1172")->SetColor(color);
        // The rows are selected after the fields are filled, so the tests also rely on a selection
        // made here leaving the typed values alone.
        SelectRows(List(d), rows);
        Click(d, "3");
    }
    static int Row(QTreeWidget* list, int pen)
    {
        return static_cast<int>(Column(list, 0).indexOf(QString::number(pen)));
    }

    // The pixels across the line of pen 2 (y 1500 of 3000) in the middle of the page.
    static std::vector<QRgb> Pen2Pixels(qx::test::PaintedView& shown)
    {
        int x = 2000, y = 1500;
        // Converts x and y in place from drawing units to pixels at the present zoom, so it must
        // come before they index the picture.
        shown.DrawingToClient(x, y, TRUE);
        const QImage shot = shown.Grab();
        std::vector<QRgb> pixels;
        // Seven pixels, three on each side, still meet the line when its position is rounded or
        // its width differs.
        for (int dy = -3; dy <= 3; ++dy)
            pixels.push_back(shot.pixel(x, y + dy));
        return pixels;
    }
    static bool AnyGreen(const std::vector<QRgb>& pixels)
    {
        // The limits leave room for blended edges. White paper fails on its red and blue, a black
        // line on its green.
        return std::any_of(pixels.begin(), pixels.end(),
                           [](QRgb p) { return qGreen(p) > 200 && qRed(p) < 80 && qBlue(p) < 80; });
    }

    // Members are constructed before SetUp changes the settings. ScalePenTable is listed although
    // SetUp leaves it alone, because the settings-only test changes it.
    qx::test::SettingsRestore restore{&theSettings.Metric, &theSettings.UsePenTable,
                                      &theSettings.ScalePenTable, &theSettings.ShowUsedPens,
                                      &theSettings.AutoLoadPenTable};
    qx::test::ScopedSetting<QString> restoreName{theSettings.AutoLoadPenTableName};
};

TEST_F(PenTableTest, SaveWritesTheTableWhateverTheLocale)
{
    // German uses a decimal comma. A conversion that followed the locale would misread the typed
    // "0.35" or write "0,0138" into the file.
    qx::test::ScopedLocale german("de_DE.UTF-8");
    CPenTable d;
    // Called by hand, as the dialog is never run modally here.
    d.OnInitDialog();
    Apply(d, {3}, "0.35", 2, 255);
    // Metric: the typed millimetres are stored in inches and listed with three decimals.
    int number = 0, style = 0;
    double width = 0;
    COLORREF color = 0;
    d.GetPen(3, number, style, width, color);
    // The stored width keeps its full precision; rounding happens only in the list and in the
    // file.
    EXPECT_DOUBLE_EQ(width, 0.35 / 25.4);
    EXPECT_EQ(List(d)->topLevelItem(3)->text(1), QStringLiteral("0.350"));
    EXPECT_EQ(Control<QLabel>(d, "1166")->text(), QStringLiteral("Width (mm):"));
    EXPECT_EQ(List(d)->headerItem()->text(1), QStringLiteral("Width (mm)"));

    qx::test::TempFolder out;
    FileAnswer answer(out.File(QStringLiteral("t.qpt")));
    Click(d, "4");
    QFile file(out.File(QStringLiteral("t.qpt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file has inches with four decimals even when the dialog shows millimetres: 0.35 / 25.4 =
    // 0.01378 becomes 0.0138. The 255 rows not edited carry the defaults: width 0.0100, style -1
    // and colour 0xFFFFFFFF, written unsigned as 4294967295.
    QByteArray expected = "Quorvex Pen Table v.2.0\r\nPens: 256\r\nPen\tWidth\tStyle\tColor\r\n";
    for (int k = 0; k < 256; ++k)
        expected += k == 3 ? QByteArray("3\t0.0138\t1\t255\r\n")
                           : QByteArray::number(k) + "\t0.0100\t-1\t4294967295\r\n";
    EXPECT_EQ(file.readAll(), expected);
}

TEST_F(PenTableTest, InchesAndAWidthThatIsNoNumber)
{
    theSettings.Metric = 0;
    qx::test::RecordingPrompt prompt;
    CPenTable d;
    d.OnInitDialog();
    EXPECT_EQ(List(d)->headerItem()->text(1), QStringLiteral("Width (inch)"));
    Apply(d, {4}, "0.02", 1, 0);
    EXPECT_EQ(List(d)->topLevelItem(4)->text(1), QStringLiteral("0.020"));
    // "abc" is reported; Apply goes on with the last valid width.
    Apply(d, {5}, "abc", 1, 0);
    // One message in all: the valid "0.02" before it was accepted silently.
    EXPECT_EQ(prompt.texts.size(), 1);
    EXPECT_EQ(List(d)->topLevelItem(5)->text(1), QStringLiteral("0.020"));
    // OK refuses the bad width and keeps the dialog open.
    d.show();
    // The field still holds "abc", so OK meets the same bad width and adds the second message. The
    // dialog had to be shown first, or isVisible would be false whatever OK does.
    Click(d, "1");
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(prompt.texts.size(), 2);
}

TEST_F(PenTableTest, CellsShowStylesWidthsAndColours)
{
    CPenTable d;
    const int styles[] = {0, 1, 2, 3, 4, 5, -1};
    // Pens 0 to 4 have the five drawable styles, 5 and 6 a style and a width that count as
    // undefined. Only pen 1 has a colour; 0xFFFFFFFF means none.
    for (int i = 0; i < 7; ++i)
        d.SetPen(i, i, styles[i], i == 5 ? 0.0 : (i == 6 ? -1.0 : 0.254), i == 1 ? 255 : 0xFFFFFFFFu);
    // The cells whose pixels are read below must lie inside the viewport, since only that is
    // grabbed.
    d.resize(700, 420);
    d.OnInitDialog();
    d.show();
    QApplication::processEvents();
    QTreeWidget* list = List(d);
    EXPECT_EQ(Column(list, 2).mid(0, 7), (QStringList{"_________", "_ _ _ _ _", ".........", "_._._._._",
                                                      "_.._.._..", "Undefined", "Undefined"}));
    // 0.254 inches are 6.4516 mm, listed as 6.452. A width of zero is as undefined as a negative
    // one.
    EXPECT_EQ(Column(list, 1).mid(4, 3), (QStringList{"6.452", "Undefined", "Undefined"}));
    EXPECT_EQ(list->topLevelItem(0)->text(3), QStringLiteral("Undefined"));
    EXPECT_EQ(list->topLevelItem(1)->text(3), QStringLiteral("255"));
    // Pen 1's colour (red) shows as a swatch at the cell's centre, also on a selected row.
    for (bool selected : {false, true}) {
        list->topLevelItem(1)->setSelected(selected);
        QApplication::processEvents();
        const QImage shot = list->viewport()->grab().toImage();
        const QRect cell = list->visualRect(list->model()->index(1, 3));
        // COLORREF keeps red in the lowest byte, QRgb above green and blue, so 255 must appear as
        // 0xFFFF0000.
        EXPECT_EQ(shot.pixel(cell.center()), 0xFFFF0000u) << selected;
        // Row 0 has no colour: its cell shows that the red comes from pen 1's swatch and not from
        // the list's own painting.
        EXPECT_NE(shot.pixel(list->visualRect(list->model()->index(0, 3)).center()), 0xFFFF0000u);
    }
}

TEST_F(PenTableTest, LoadListsForeignAndHostileFilesSafely)
{
    QByteArray longLine = "Quorvex Pen Table v.2.0\r\nPens: 256\r\nx\r\n" + QByteArray(100000, '7') + "\r\n";
    // Announces and lists 300 pens, 44 more than the table has entries, with bare LF line ends.
    QByteArray many = "Quorvex Pen Table v.2.0\nPens: 300\nx\n";
    for (int i = 0; i < 300; ++i)
        many += QByteArray::number(i) + "\t0.5\t2\t65280\n";
    // In turn: a wrong first line, a line of 100000 digits, zero bytes inside the text, too many
    // pens, and numbers out of range (a width that is nan or hugely negative, style 7, a colour
    // beyond 32 bits). The third needs an explicit length, as its first zero byte would end a C
    // string, and its literal is split before the 5 because "\05" would be one octal escape.
    const QByteArray hostile[] = {
        "Not a pen table\r\n0\t0.5\t1\t255\r\n",
        longLine,
        QByteArray("Quorvex Pen Table v.2.0\r\nPens\0: 2\r\n\0\r\n0\t0.\0"
                   "5\t1\t255\r\n",
                   44),
        many,
        "Quorvex Pen Table v.2.0\r\nPens: 1\r\nx\r\n0\tnan\t1\t99999999999\r\n1\t-1e308\t7\t1\r\n",
    };
    Open(qx::test::ThreePenPlot());
    Present(0.1, 420, 320);
    for (const QByteArray& bytes : hostile) {
        CPenTable d;
        d.SetPen(0, 0, 3, 0.5, 0x123456);
        d.OnInitDialog();
        FileAnswer answer(dir.Write(QStringLiteral("h.qpt"), bytes));
        Click(d, "1164");
        // The list keeps its 256 rows whatever count the file announces.
        EXPECT_EQ(List(d)->topLevelItemCount(), 256);
        SelectRows(List(d), {0, 1, 2});
        Click(d, "3");
        std::array<PENTABLEENTRY, kPenTableEntries> table{};
        for (int i = 0; i < kPenTableEntries; ++i) {
            // The entries are packed: read into locals, never bind to their fields.
            int number = 0, style = 0;
            double width = 0;
            COLORREF color = 0;
            d.GetPen(i, number, style, width, color);
            table[i] = PENTABLEENTRY{number, style, width, color};
        }
        // The loaded values must survive drawing as well as listing, so the table goes to the view
        // and the plot is painted with it. The picture is not compared; the point is that the
        // redraw completes.
        view.SetPenTable(table.data());
        theSettings.UsePenTable = 1;
        view.RedrawDrawing();
        view.Grab();
    }
    // A foreign file lists the reset table.
    CPenTable d;
    // Pen 0 gets values first. Without them "Undefined" below would not tell a reset from a load
    // that did nothing.
    d.SetPen(0, 0, 3, 0.5, 0x123456);
    d.OnInitDialog();
    FileAnswer answer(dir.Write(QStringLiteral("f.qpt"), hostile[0]));
    Click(d, "1164");
    EXPECT_EQ(List(d)->topLevelItem(0)->text(2), QStringLiteral("Undefined"));
    EXPECT_EQ(List(d)->topLevelItem(0)->text(3), QStringLiteral("Undefined"));
}

TEST_F(PenTableTest, ViewCommandExchangesOnlyTheUsedPens)
{
    ASSERT_TRUE(doc.OnOpenDocument(dir.Write(QStringLiteral("three.plt"), qx::test::ThreePenPlot())));
    // A view of its own, because the test must choose the queried pen; it is sized, shown and
    // zoomed by hand.
    QueryView queried;
    queried.SetDocument(&doc);
    queried.setFrameStyle(QFrame::NoFrame);
    queried.resize(420, 320);
    queried.show();
    QApplication::processEvents();
    queried.SetZoom(0.1);
    queried.UpdateLayout(TRUE);
    queried.SetQueryPen(7);
    const std::vector<QRgb> before = Pen2Pixels(queried);
    // The starting point: the line is there and not green. Otherwise the later checks for green
    // would prove nothing.
    ASSERT_TRUE(std::any_of(before.begin(), before.end(), [](QRgb p) { return qGray(p) < 200; }));
    ASSERT_FALSE(AnyGreen(before));

    // Only used pens: rows 1, 2 and 7, pen 7 (the queried one) selected with its values shown.
    theSettings.ShowUsedPens = 1;
    // Registered before OnPenTable, which returns only when the modal dialog closes. The function
    // must therefore end with a click on Cancel or OK.
    WhenShown<CPenTable>([](CPenTable& d) {
        QTreeWidget* list = List(d);
        // Apply takes list rows, not pen numbers: here row 1 is pen 2, and rows 0 and 2 are pens 1
        // and 7. In the full list further down, row 2 is pen 2.
        EXPECT_EQ(Column(list, 0), (QStringList{"1", "2", "7"}));
        ASSERT_EQ(list->selectedItems().size(), 1);
        EXPECT_EQ(list->selectedItems().front()->text(0), QStringLiteral("7"));
        // The default width, 0.0100 inches, in millimetres.
        EXPECT_EQ(Control<QLineEdit>(d, "1150")->text(), QStringLiteral("0.254"));
        // Pen 2 green, and pens 1 and 7 given one width, style and colour together.
        Apply(d, {1}, "0.5", 1, 0x00FF00);
        Apply(d, {0, 2}, "0.7", 3, 0xFF0000);
        // UsePenTable was 0 on opening and the test has not touched this box, so Apply ticked it.
        // That is how OK comes to store 1 in the second round.
        EXPECT_TRUE(Control<QCheckBox>(d, "1162")->isChecked());
        // Colours are listed as decimal COLORREF values: 0xFF0000, which is blue, is 16711680 and
        // 0x00FF00 is 65280.
        EXPECT_EQ(Column(list, 3), (QStringList{"16711680", "65280", "16711680"}));
        EXPECT_EQ(Column(list, 2), (QStringList{".........", "_________", "........."}));
        EXPECT_EQ(Column(list, 1), (QStringList{"0.700", "0.500", "0.700"}));
        Click(d, "2");
    });
    queried.OnPenTable();
    EXPECT_EQ(theSettings.UsePenTable, 0) << "Cancel keeps the settings";
    EXPECT_FALSE(AnyGreen(Pen2Pixels(queried)));
    // Cancel drops the applied edits too: pens 2 and 1 still have the default colour and style.
    EXPECT_EQ(queried.GetPenTable()[2].color, 0xFFFFFFFFu);
    EXPECT_EQ(queried.GetPenTable()[1].style, -1);

    // With all pens listed, a pen the plot does not use can be edited as well.
    theSettings.ShowUsedPens = 0;
    WhenShown<CPenTable>([](CPenTable& d) {
        EXPECT_EQ(List(d)->topLevelItemCount(), 256);
        Apply(d, {2}, "0.5", 1, 0x00FF00);
        Apply(d, {5}, "2", 1, 0x0000FF);
        Click(d, "1");
    });
    queried.OnPenTable();
    EXPECT_EQ(theSettings.UsePenTable, 1);
    EXPECT_EQ(queried.GetPenTable()[2].color, 0x00FF00u);
    // Pen 5 is not on the page: its edit stays in the dialog.
    EXPECT_EQ(queried.GetPenTable()[5].color, 0xFFFFFFFFu);
    // A number of -1 marks an entry that was not set.
    EXPECT_EQ(queried.GetPenTable()[5].number, -1);
    EXPECT_TRUE(AnyGreen(Pen2Pixels(queried)));
    // The document is a fixture member and outlives this local view, so the view lets go of it
    // first.
    queried.SetDocument(nullptr);
}

TEST_F(PenTableTest, AFailedSaveIsReportedAndKeepsTheOldFile)
{
    CPenTable d;
    d.OnInitDialog();
    // 250 letters and ".qpt" make 254 characters, just within the usual limit of 255, so the old
    // file can exist while a longer name beside it cannot.
    qx::test::ExpectFailedSaveKeepsOldFile(d, dir.Write(qx::test::UnwritableName("qpt"), "old"));
}

TEST_F(PenTableTest, SettingsOnlyDialogStoresTheFourSettings)
{
    // Set to 1 so that two things show: the box stays unticked and disabled all the same, and OK
    // does not write that unticked state back over the setting.
    theSettings.ShowUsedPens = 1;
    WhenShown<CPenTable>([](CPenTable& d) {
        QCheckBox* used = Control<QCheckBox>(d, "1170");
        EXPECT_FALSE(used->isChecked());
        EXPECT_FALSE(used->isEnabled());
        EXPECT_EQ(List(d)->topLevelItemCount(), 256);
        Control<QCheckBox>(d, "1210")->setChecked(true);
        Control<QLineEdit>(d, "1211")->setText(QStringLiteral("/x/auto.qpt"));
        Control<QCheckBox>(d, "1162")->setChecked(true);
        Control<QCheckBox>(d, "1165")->setChecked(false);
        Click(d, "1");
    });
    // Starts at 1, so that the 0 found afterwards comes from the box unticked in the dialog.
    theSettings.ScalePenTable = 1;
    qx::docview::EditPenTableSettings(nullptr);
    EXPECT_EQ(theSettings.AutoLoadPenTable, 1);
    EXPECT_EQ(theSettings.AutoLoadPenTableName, QStringLiteral("/x/auto.qpt"));
    EXPECT_EQ(theSettings.UsePenTable, 1);
    EXPECT_EQ(theSettings.ScalePenTable, 0);
    EXPECT_EQ(theSettings.ShowUsedPens, 1);
}

TEST_F(PenTableTest, NewWindowsLoadTheAutoLoadTable)
{
    std::array<PENTABLEENTRY, kPenTableEntries> table{};
    // Starts from the defaults, so pen 2's green is what tells a loaded table from an untouched
    // one.
    qx::convert::ResetPenTable(table, TRUE);
    table[2].color = 0x00FF00;
    const QString good = dir.File(QStringLiteral("auto.qpt"));
    ASSERT_TRUE(qx::convert::WritePenTableFile(good, table));
    const QString fifo = dir.File(QStringLiteral("fifo.qpt"));
    // Opening a FIFO for reading normally waits for a writer, and none comes here. A load that
    // simply opened the path would hang the test.
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    theSettings.AutoLoadPenTable = 1;
    theSettings.UsePenTable = 1;
    struct Case {
        QString path;
        COLORREF pen2;
    };
    // A missing file and the FIFO must both leave the default table, with colour 0xFFFFFFFF and
    // number -1 for pen 2.
    for (const Case& c : {Case{good, 0x00FF00}, Case{dir.File(QStringLiteral("none.qpt")), 0xFFFFFFFF},
                          Case{fifo, 0xFFFFFFFF}}) {
        theSettings.AutoLoadPenTableName = c.path;
        // A new view for each case, as a table loaded by the case before would hide a failed load.
        qx::test::PaintedView fresh;
        ASSERT_TRUE(doc.OnOpenDocument(dir.Write(QStringLiteral("three.plt"), qx::test::ThreePenPlot())));
        fresh.SetDocument(&doc);
        // Called by hand in place of the window's start; the settings and the document must be in
        // place by then.
        fresh.OnInitialUpdate();
        EXPECT_EQ(fresh.GetPenTable()[2].color, c.pen2) << c.path.toStdString();
        EXPECT_EQ(fresh.GetPenTable()[2].number, c.pen2 == 0x00FF00 ? 2 : -1);
        fresh.SetDocument(nullptr);
    }
}

} // namespace
