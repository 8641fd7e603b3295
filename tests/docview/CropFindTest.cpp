// The crop commands with the Crop dialog, and Find Text with its dialog and the zoom to the hit,
// driven through the view's commands and the dialogs' own controls.
#include "docview/CropDialog.h"
#include "docview/DocFixtures.h"
#include "docview/FindText.h"
#include "docview/ViewToolFixture.h"
#include "support/DialogControls.h"
#include "support/ModalDialog.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>

#include <gtest/gtest.h>

using qx::test::Control;

namespace {

class CropFindTest : public qx::test::ViewToolTest {
protected:
    // A found label lies wholly in the window at its zoom (35 pixels high, or half the window
    // wide); in a corner of the page the page's edge may stop the view short of centring it.
    void ExpectShownAtItsZoom(int left, int bottom, int right, int top)
    {
        const int cw = port()->width();
        EXPECT_DOUBLE_EQ(view.GetZoom(), std::min(35.0 / (top - bottom), cw / 2.0 / (right - left)));
        int x0 = left, y0 = top, x1 = right, y1 = bottom;
        view.DrawingToClient(x0, y0, TRUE);
        view.DrawingToClient(x1, y1, TRUE);
        EXPECT_GE(x0, 0);
        EXPECT_LE(x1, port()->width());
        EXPECT_GE(y0, 0);
        EXPECT_LE(y1, port()->height());
    }
};
using qx::test::DiagonalPlot;

void Press(QWidget& dialog, const QString& caption)
{
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == caption) {
            button->click();
            return;
        }
    ADD_FAILURE() << "no button " << caption.toStdString();
}

// Runs "Crop Dialog..." with the margins typed (top, left, right, bottom) and the button pressed.
void CropWith(CQuorvexView& view, const char* top, const char* left, const char* right, const char* bottom,
              const QString& button = QStringLiteral("Crop"))
{
    qx::test::WhenShown<CCropDialog>([=](CCropDialog& d) {
        Control<QLineEdit>(d, CCropDialog::kTopEdit)->setText(QString::fromLatin1(top));
        Control<QLineEdit>(d, CCropDialog::kLeftEdit)->setText(QString::fromLatin1(left));
        Control<QLineEdit>(d, CCropDialog::kRightEdit)->setText(QString::fromLatin1(right));
        Control<QLineEdit>(d, CCropDialog::kBottomEdit)->setText(QString::fromLatin1(bottom));
        Press(d, button);
    });
    view.OnCommand(33064);
}

TEST_F(CropFindTest, CropDialogShowsThePageSizeAndStepsTheMargins)
{
    Show(DiagonalPlot(8400, 11880), 0.02);
    struct Case {
        int metric;
        const char* size;
        double step;
    };
    for (const Case c : {Case{1, "210.00 x 297.00 mm", 1.0}, Case{0, "8.27 x 11.69 inch", 0.25}}) {
        theSettings.Metric = c.metric;
        CCropDialog dialog(&view);
        EXPECT_EQ(Control<QLabel>(dialog, CCropDialog::kSizeText)->text(), QString::fromLatin1(c.size));
        EXPECT_EQ(dialog.GetStep(), c.step);
        if (c.metric)
            continue;
        auto* bottom = Control<QLineEdit>(dialog, CCropDialog::kBottomEdit);
        auto* spin = Control<QWidget>(dialog, CCropDialog::kBottomSpin);
        bottom->setText(QStringLiteral("0.50"));
        QStringList shown;
        for (int i = 0; i < 3; ++i) {
            spin->findChild<QToolButton*>(QStringLiteral("down"))->click();
            shown << bottom->text();
        }
        EXPECT_EQ(shown, (QStringList{"0.25", "0.00", "0.00"}));
        for (int i = 0; i < 5; ++i)
            spin->findChild<QToolButton*>(QStringLiteral("up"))->click();
        EXPECT_EQ(bottom->text(), QStringLiteral("1.25"));
    }
}

TEST_F(CropFindTest, PreviewTurnsTheCutAwayBandsWhite)
{
    // A page filled black, so that every band cut away shows as white.
    Show("IN;SP1;PU0,0;PD8399,0,8399,11879,0,11879,0,0;PU;FT1;RA8399,11879;SP0;", 0.02);
    CCropDialog dialog(&view);
    dialog.show();
    auto* preview = Control<QWidget>(dialog, CCropDialog::kPreview);
    const double s = dialog.GetPreviewScale();
    const int cut = static_cast<int>(400 * s);
    const auto dark = [&](const QImage& image, int y) {
        return qGray(image.pixel(static_cast<int>(4200 * s), y)) < 128;
    };
    QImage before = preview->grab().toImage();
    EXPECT_TRUE(dark(before, cut / 2));
    Control<QLineEdit>(dialog, CCropDialog::kTopEdit)->setText(QStringLiteral("10"));
    QImage after = preview->grab().toImage();
    for (int y = 0; y <= cut; ++y)
        EXPECT_FALSE(dark(after, y)) << y;
    EXPECT_TRUE(dark(after, cut + 2));
}

TEST_F(CropFindTest, CropDialogCutsTheMarginsAndUndoCropTakesItBack)
{
    Show(DiagonalPlot(8400, 11880), 0.02);
    const SIZE whole = doc.GetPageSize();
    ASSERT_EQ(whole.cx, 8400);
    ASSERT_EQ(whole.cy, 11880);
    EXPECT_FALSE(view.IsCommandEnabled(33062));

    // Cancel, margins that leave no page: nothing.
    CropWith(view, "10", "20", "0", "0", QStringLiteral("Cancel"));
    CropWith(view, "0", "110", "100", "0");
    EXPECT_FALSE(doc.IsPageCropped());

    // Top 10 mm and left 20 mm: left 800, top 11480, right 8400, bottom 0 (a page's size counts
    // both its edges).
    CropWith(view, "10", "20", "0", "0");
    ASSERT_TRUE(doc.IsPageCropped());
    EXPECT_EQ(doc.GetPageSize().cx, 7601);
    EXPECT_EQ(doc.GetPageSize().cy, 11481);
    const QString png = dir.File(QStringLiteral("cropped.png"));
    ASSERT_TRUE(
        doc.ConvertTo(png, CSettings::GetExportFormatFromName(QStringLiteral("PNG")), nullptr, 0.0, nullptr));
    const QImage converted(png);
    EXPECT_NEAR(static_cast<double>(converted.width()) / converted.height(), 7601.0 / 11481.0, 0.01);

    // A second crop; Undo Crop goes back to the first one and is then disabled.
    CropWith(view, "abc", "0", "20", "0");
    EXPECT_EQ(doc.GetPageSize().cx, 7601 - 800 + 1);
    EXPECT_EQ(doc.GetPageSize().cy, 11482);
    view.OnCommand(33062);
    EXPECT_EQ(doc.GetPageSize().cx, 7601);
    EXPECT_FALSE(view.IsCommandEnabled(33062));

    view.OnCommand(ID_UNDO_MARKUP);
    view.OnCommand(33062);
    EXPECT_EQ(doc.GetPageSize().cx, 7601);
}

TEST_F(CropFindTest, UndoCropRestoresThePageAndATurnedViewCropsTheSameRectangle)
{
    Show(DiagonalPlot(8400, 11880), 0.02);
    const QImage whole = view.Grab();
    view.ApplyRotation(90);
    CropWith(view, "10", "20", "0", "0");
    EXPECT_EQ(doc.GetPageSize().cx, 7601);
    EXPECT_EQ(doc.GetPageSize().cy, 11481);
    view.OnCommand(33062);
    EXPECT_FALSE(doc.IsPageCropped());
    view.ApplyRotation(0);
    EXPECT_EQ(doc.GetPageSize().cx, 8400);
    EXPECT_EQ(view.Grab(), whole);

    // "Select Crop Area" twice stays in the crop tool; a drag crops.
    view.OnCommand(33061);
    view.OnCommand(33061);
    EXPECT_EQ(view.GetToolMode(), TOOLMODE_CROP);
    EXPECT_EQ(view.GetToolCursorResource(), IDC_SELECT_AREA);
    Drag(At(1000, 1000), At(3000, 4000));
    EXPECT_TRUE(doc.IsPageCropped());
}

// Labels on a 5000 x 5000 page.
const QByteArray kTextPage =
    "IN;SP1;PU0,0;PD4999,0,4999,4999,0,4999,0,0;PU;PA500,4000;LBDoor\x03;PA500,3000;LBDOOR\x03;"
    "PA500,2000;LBWindow\x03;PA500,1000;LBMain Door 12\x03;SP0;";

struct FindCase {
    const char* text;
    bool wholeWord;
    const char* select; // list entry selected before Find, or null
    bool doubleClick;
    bool found;
};

TEST_F(CropFindTest, FindTextListsEachStringOnceAndZoomsToTheHit)
{
    Show(kTextPage, 0.05);
    const FindCase cases[] = {
        {"1?", true, nullptr, false, true},
        {"1?", false, nullptr, false, false},
        {"", false, "Window", false, true},
        {"", false, "Window", true, true},
        {"Roof", false, nullptr, false, false},
        // Nothing typed and nothing picked: nothing to look for, not the first label.
        {"", false, nullptr, false, false},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.text);
        view.SetZoom(0.05);
        const double zoom = view.GetZoom();
        QStringList listed;
        qx::test::WhenShown<CFindText>([&](CFindText& d) {
            auto* list = Control<QListWidget>(d, CFindText::kStringList);
            for (int i = 0; i < list->count(); ++i)
                listed << list->item(i)->text();
            Control<QLineEdit>(d, CFindText::kFindWhat)->setText(QString::fromLatin1(c.text));
            Control<QCheckBox>(d, CFindText::kWholeWord)->setChecked(c.wholeWord);
            if (c.select) {
                QListWidgetItem* item =
                    list->findItems(QString::fromLatin1(c.select), Qt::MatchExactly).value(0);
                list->setCurrentItem(item);
                if (c.doubleClick) {
                    Q_EMIT list->itemDoubleClicked(item);
                    return;
                }
            }
            Press(d, QStringLiteral("&Find"));
        });
        view.OnCommand(57636);
        EXPECT_EQ(listed, (QStringList{"Door", "Main Door 12", "Window"}));
        EXPECT_EQ(view.GetZoom() != zoom, c.found);
    }
}

TEST_F(CropFindTest, FindTextZoomsToTheLabelThatMatchesOnAScaledPlot)
{
    // As a plotting program writes its plots: user units, relative character sizes, tick labels
    // first and the title far from them, in the upper right.
    // (The label terminator stands alone in its literal: "\x03DI" would be read as one escape.)
    const QByteArray plot = "IN;SC0,10000,0,7500;SR0.2,0.4;SP1;PU;PA1227,1604;PD;PA8772,1604;PA8772,7000;PU;"
                            "PA1166,1568;LB-10\x03"
                            "DI1,0;PU;PA2377,1309;LB-5\x03"
                            "DI1,0;PU;PA8869,7221;LBx*y*exp(-x**2-y**2)\x03"
                            "PU;PA9469,7236;PD;PA9696,7236;PU;SP0;";
    Show(plot, 0.05, QStringLiteral("p.plt"), 800, 600);
    int tickLeft = 0, tickBottom = 0, tickRight = 0, tickTop = 0;
    ASSERT_EQ(doc.FindText(0, QStringLiteral("-10"), 0, 0, tickLeft, tickBottom, tickRight, tickTop), S_OK);
    int left = 0, bottom = 0, right = 0, top = 0;
    ASSERT_EQ(doc.FindText(0, QStringLiteral("exp"), 0, 0, left, bottom, right, top), S_OK);
    // The title's box lies up and to the right of the tick label's, and is as long as its text.
    EXPECT_GT(left, tickRight);
    EXPECT_GT(bottom, tickTop);
    EXPECT_GT(right - left, 5 * (tickRight - tickLeft));

    qx::test::WhenShown<CFindText>([](CFindText& d) {
        Control<QLineEdit>(d, CFindText::kFindWhat)->setText(QStringLiteral("exp"));
        Press(d, QStringLiteral("&Find"));
    });
    view.OnCommand(57636);
    ExpectShownAtItsZoom(left, bottom, right, top);
    // Far from the tick label the search would reach first in drawing order.
    int tx = tickLeft, ty = tickTop;
    view.DrawingToClient(tx, ty, TRUE);
    EXPECT_TRUE(tx < 0 || ty > port()->height()) << tx << "," << ty;
}

TEST_F(CropFindTest, TextTypedAsTheDialogOpensFindsTheTitleOfAPlottedSurface)
{
    // A surface plot as the plotting program writes it: the axis labels come before the title
    // in drawing order.
    QFile file(QStringLiteral(QX_TEST_DATA_DIR "/plots/surface.plt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    Show(file.readAll(), 0.05, QStringLiteral("surface.plt"), 800, 600);
    int left = 0, bottom = 0, right = 0, top = 0;
    ASSERT_EQ(doc.FindText(0, QStringLiteral("exp"), 0, 0, left, bottom, right, top), S_OK);

    // The user types at once and presses Enter: the keys reach the field "Find What".
    qx::test::WhenShown<CFindText>([](CFindText& d) {
        QWidget* focus = d.focusWidget();
        if (!focus) {
            ADD_FAILURE() << "no control has the keyboard";
            d.reject();
            return;
        }
        QTest::keyClicks(focus, QStringLiteral("exp"));
        QTest::keyClick(focus, Qt::Key_Return);
        if (d.isVisible())
            d.reject();
    });
    view.OnCommand(ID_FIND_TEXT);
    ExpectShownAtItsZoom(left, bottom, right, top);
}

TEST_F(CropFindTest, FoundTextIsCentredAtItsZoomAndMarkedOnce)
{
    Show(DiagonalPlot(5000, 5000), 0.05, QStringLiteral("p.plt"), 800, 600);
    struct Case {
        RECT hit; // left, bottom, right, top
        double zoom;
    };
    for (const Case c : {Case{{1000, 2000, 1020, 2010}, 3.5}, Case{{1000, 2000, 1200, 2010}, 0}}) {
        // The window's size as the search finds it (scroll bars may come with the new zoom).
        const int cw = port()->width(), ch = port()->height();
        view.ZoomToFoundText(c.hit.left, c.hit.top, c.hit.right, c.hit.bottom);
        const double w = c.hit.right - c.hit.left, h = c.hit.bottom - c.hit.top;
        // A hit wider than half the window at 35 pixels high fills half the window's width.
        const double zoom = c.zoom > 0 ? c.zoom : cw / 2.0 / w;
        EXPECT_DOUBLE_EQ(view.GetZoom(), zoom);
        EXPECT_EQ(view.horizontalScrollBar()->value(),
                  static_cast<int>(c.hit.left * zoom - (cw - w * zoom) / 2));
        EXPECT_EQ(view.verticalScrollBar()->value(),
                  static_cast<int>((5000 - c.hit.bottom) * zoom - (ch - h * zoom) / 2));
        // The yellow box over the hit in the paint after the search only.
        const QPoint centre(static_cast<int>(c.hit.left * zoom) - view.horizontalScrollBar()->value() + 1,
                            static_cast<int>((5000 - c.hit.bottom) * zoom) -
                                view.verticalScrollBar()->value() + 1);
        EXPECT_EQ(view.Grab().pixel(centre), qRgb(255, 255, 0));
        EXPECT_NE(view.Grab().pixel(centre), qRgb(255, 255, 0));
    }
}

TEST_F(CropFindTest, FindOnAScanChangesNothing)
{
    Show(qx::test::CalsPage(1728, 2200, 200), 0.1, QStringLiteral("scan.cal"));
    const double zoom = view.GetZoom();
    const int x = view.horizontalScrollBar()->value(), y = view.verticalScrollBar()->value();
    qx::test::WhenShown<CFindText>([](CFindText& d) {
        Control<QLineEdit>(d, CFindText::kFindWhat)->setText(QStringLiteral("Door"));
        Press(d, QStringLiteral("&Find"));
    });
    view.OnFindText();
    EXPECT_EQ(view.GetZoom(), zoom);
    EXPECT_EQ(view.horizontalScrollBar()->value(), x);
    EXPECT_EQ(view.verticalScrollBar()->value(), y);
}

} // namespace
