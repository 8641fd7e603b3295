// Pen visibility: the view command's rows and their effect on the drawing, the dialog's buttons,
// and the pen control files it saves and loads.
#include "docview/DocFixtures.h"
#include "docview/PaintedView.h"
#include "docview/PenDialogSupport.h"
#include "docview/PenVisControl.h"
#include "support/RecordingPrompt.h"

#include <QFile>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

namespace {

using qx::test::Column;
using qx::test::FileAnswer;
using qx::test::SelectRows;
using qx::test::WhenShown;

// The pens of ThreePenPlot. Pen 2 starts off, so switching on and switching off both have a row to
// change, and the gap up to 7 keeps row and pen numbers apart.
const PENVISENTRY kRows[] = {{1, 1}, {2, 0}, {7, 1}};

QTreeWidget* List(QWidget& d)
{
    return d.findChild<QTreeWidget*>(QStringLiteral("1190"));
}

void Click(QWidget& d, const char* id)
{
    QPushButton* button = d.findChild<QPushButton*>(QString::fromLatin1(id));
    // Leaves only this function when the button is missing; the calling test goes on with its next
    // line.
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

class PenVisibilityTest : public qx::test::PaintedViewTest {
protected:
    // Whether any pixel across the line of pen 2 (y 1500 of 3000) is drawn.
    bool Pen2Drawn()
    {
        int x = 2000, y = 1500;
        view.DrawingToClient(x, y, TRUE);
        const QImage shot = view.Grab();
        // The paper's colour comes from the same picture, 20 pixels below the line and so outside
        // the seven rows compared, which avoids assuming a background colour.
        const QRgb paper = shot.pixel(x, y + 20);
        for (int dy = -3; dy <= 3; ++dy)
            if (shot.pixel(x, y + dy) != paper)
                return true;
        return false;
    }
};

TEST_F(PenVisibilityTest, ViewCommandHidesTheChosenPens)
{
    Open(qx::test::ThreePenPlot());
    Present(0.1, 420, 320);
    // The line must be drawn at first, or its absence at the end would mean nothing.
    ASSERT_TRUE(Pen2Drawn());

    // Cancel, and Toggle without a selected row, change nothing.
    WhenShown<CPenVisControl>([](CPenVisControl& d) {
        EXPECT_EQ(Column(List(d), 0), (QStringList{"Pen 1", "Pen 2", "Pen 7"}));
        EXPECT_EQ(Column(List(d), 1), (QStringList{"On", "On", "On"}));
        SelectRows(List(d), {1});
        // The row is switched before Cancel, so there is a change for Cancel to drop.
        Click(d, "1195");
        Click(d, "2");
    });
    view.OnPenVisibility();
    EXPECT_TRUE(Pen2Drawn());
    WhenShown<CPenVisControl>([](CPenVisControl& d) {
        Click(d, "1194");
        // No row was selected, so the button had nothing to act on, and the OK that follows hands
        // back the states unchanged.
        EXPECT_EQ(Column(List(d), 1), (QStringList{"On", "On", "On"}));
        Click(d, "1");
    });
    view.OnPenVisibility();
    EXPECT_TRUE(Pen2Drawn());

    WhenShown<CPenVisControl>([](CPenVisControl& d) {
        SelectRows(List(d), {1});
        Click(d, "1195");
        EXPECT_EQ(Column(List(d), 1), (QStringList{"On", "Off", "On"}));
        Click(d, "1");
    });
    view.OnPenVisibility();
    EXPECT_FALSE(Pen2Drawn());
    // The view's array is indexed by pen number, not by row: entry 2 is pen 2, which was row 1 in
    // the dialog.
    EXPECT_EQ(view.GetPenVisibility()[2], 0);
    EXPECT_EQ(view.GetPenVisibility()[1], 1);
}

TEST_F(PenVisibilityTest, ButtonsSetTheirRows)
{
    CPenVisControl d;
    ASSERT_EQ(d.SetPens(3, kRows), S_OK);
    d.OnInitDialog();
    // The rows start On, Off, On. 1191 and 1192 act on all of them, without a selection.
    Click(d, "1191");
    EXPECT_EQ(Column(List(d), 1), (QStringList{"On", "On", "On"}));
    Click(d, "1192");
    EXPECT_EQ(Column(List(d), 1), (QStringList{"Off", "Off", "Off"}));
    SelectRows(List(d), {0, 2});
    Click(d, "1193");
    EXPECT_EQ(Column(List(d), 1), (QStringList{"On", "Off", "On"}));
    // Rows 0 and 2 are still selected from the step before, so these two go off; row 1 was off
    // already.
    Click(d, "1194");
    EXPECT_EQ(Column(List(d), 1), (QStringList{"Off", "Off", "Off"}));
    PENVISENTRY out[3] = {};
    // The buttons change what GetPens returns at once, without OK, and the rows keep the order of
    // SetPens: the third is pen 7.
    d.GetPens(3, out);
    EXPECT_EQ(out[2].pen, 7);
    EXPECT_EQ(out[2].visible, 0);
}

TEST_F(PenVisibilityTest, SaveWritesOneLinePerRow)
{
    CPenVisControl d;
    d.SetPens(3, kRows);
    d.OnInitDialog();
    FileAnswer answer(dir.File(QStringLiteral("v.qpc")));
    Click(d, "4");
    QFile file(dir.File(QStringLiteral("v.qpc")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Lines end in a bare LF here, while the pen table's file has CRLF. The states are those given
    // to SetPens, with pen 2 off.
    EXPECT_EQ(file.readAll(),
              QByteArray("Quorvex Pen Control v.2.0\nPens: 3\nPen\tVisible\n1\t1\n2\t0\n7\t1\n"));
}

TEST_F(PenVisibilityTest, LoadChangesOnlyListedPens)
{
    struct Case {
        const char* name;
        QByteArray file;
        QStringList states;
    };
    const QByteArray head = "Quorvex Pen Control v.2.0\nPens: 3\nPen\tVisible\n";
    // Each case starts from On, Off, On. A bad line is skipped and reading goes on: in the second
    // case pen 2 goes on, the "1" without a value changes nothing and pen 7 goes off. A wrong
    // version or a missing count rejects the whole file, so its line for pen 1 has no effect. The
    // huge count must not matter either: pens -5 and 300 and the line of 10000 digits are passed
    // over, and pen 7 still goes off.
    const Case cases[] = {
        {"unknown pen", head + "9\t0\n1\t0\n", {"Off", "Off", "On"}},
        {"line without value", head + "2\t1\n1\n7\t0\n", {"On", "On", "Off"}},
        {"older version", "Quorvex Pen Control v.1.0\nPens: 3\nPen\tVisible\n1\t0\n", {"On", "Off", "On"}},
        {"huge count, odd pens, long line",
         "Quorvex Pen Control v.2.0\nPens: 2147483647\nPen\tVisible\n-5\t0\n300\t0\n" +
             QByteArray(10000, '1') + "\t0\n7\t0\n",
         {"On", "Off", "Off"}},
        {"no count", "Quorvex Pen Control v.2.0\nPens:\nPen\tVisible\n1\t0\n", {"On", "Off", "On"}},
    };
    for (const Case& c : cases) {
        // A new dialog for each file, so that no case inherits the states of the one before.
        CPenVisControl d;
        d.SetPens(3, kRows);
        d.OnInitDialog();
        FileAnswer answer(dir.Write(QStringLiteral("l.qpc"), c.file));
        Click(d, "1164");
        EXPECT_EQ(Column(List(d), 1), c.states) << c.name;
    }
}

TEST_F(PenVisibilityTest, AFailedSaveIsReportedAndKeepsTheOldFile)
{
    CPenVisControl d;
    d.SetPens(3, kRows);
    d.OnInitDialog();
    qx::test::ExpectFailedSaveKeepsOldFile(d, dir.Write(qx::test::UnwritableName("qpc"), "old"));
}

TEST_F(PenVisibilityTest, PicturesHaveNoPens)
{
    Open(qx::test::BmpPicture(40, 30, 0x336699), QStringLiteral("p.bmp"));
    EXPECT_FALSE(view.HasPens());
    // The same view then opens a plot: HasPens must follow the document now open and not keep the
    // picture's answer.
    Open(qx::test::ThreePenPlot());
    EXPECT_TRUE(view.HasPens());
}

} // namespace
