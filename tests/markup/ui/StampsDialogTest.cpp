// The "Rubber Stamps" dialog by clicks: what it opens with, the colour schemes and the free colour
// choice, and what OK and Cancel give back.
#include "app/Settings.h"
#include "markup/ui/Stamps.h"
#include "support/ModalDialog.h"
#include "support/TextTable.h"
#include "util/controls/ColorButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using qx::test::WhenShown;
using qx::util::CColorButton;

// Stamp texts 0 to 19 with ids 4 and 17 missing.
QStringList StampLines()
{
    QStringList lines;
    for (int id = 0; id < 20; ++id)
        if (id != 4 && id != 17)
            lines << QStringLiteral("100-%1 \"STAMP %1\"").arg(id);
    return lines;
}

// The dialog's controls carry their numeric id as object name. The result is null when no child
// has both that name and type T, and the tests use it unchecked, so the id and T have to match.
template <class T> T* Control(QWidget& dialog, int id)
{
    return dialog.findChild<T*>(QString::number(id));
}

void ClickRow(QListWidget* list, int row)
{
    // Scrolling comes first because visualItemRect() is in viewport coordinates: for a row out of
    // view its centre would lie outside the viewport and the click would miss it.
    list->scrollToItem(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

// Radio buttons and check boxes stretch across the dialog: a click lands on the indicator.
void ClickMark(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

QStringList Rows(const QListWidget* list)
{
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}

// Runs the dialog; `act` answers it by clicks and must end it.
int RunDialog(CStamps& dialog, std::function<void(CStamps&)> act)
{
    // exec() does not return until the dialog has ended, so the action has to be registered before
    // it.
    WhenShown<CStamps>(std::move(act));
    return dialog.exec();
}

// Picks a colour through the button's "More Colors..." entry and the colour dialog behind it.
void PickOtherColor(CColorButton* button, QColor color)
{
    // The steps are queued before the clicks that need them. A zero timer fires once an event loop
    // runs, which is when the menu opened by the click at the end should be the active popup.
    QTimer::singleShot(0, [color] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // A failed ASSERT leaves this lambda and not the test, which then goes on to its own
        // checks.
        ASSERT_NE(menu, nullptr);
        auto* more = menu->findChild<QPushButton*>(QStringLiteral("other"));
        ASSERT_NE(more, nullptr);
        EXPECT_EQ(more->text(), QStringLiteral("More Colors..."));
        // The same pattern one level down: the answer to the colour dialog is queued before the
        // click that opens it.
        QTimer::singleShot(0, [color] {
            auto* colors = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(colors, nullptr);
            // The colour has to be current before accept(), which reports the current colour as
            // the chosen one.
            colors->setCurrentColor(color);
            colors->accept();
        });
        QTest::mouseClick(more, Qt::LeftButton);
    });
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

TEST(StampsDialog, OpensOnOtherWithTheRedColoursAndTheCustomEntryFirst)
{
    // Declared before the dialog, so the table is in place when the dialog is built and is
    // destroyed after it.
    const qx::test::TextTable texts(StampLines());
    CStamps dialog;
    RunDialog(dialog, [](CStamps& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Rubber Stamps"));
        // An unset variable reads as empty, so an ordinary run saves no picture.
        if (const QByteArray folder = qgetenv("QX_SCREENSHOT_DIR"); !folder.isEmpty())
            d.grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/stamps.png"));
        EXPECT_TRUE(Control<QRadioButton>(d, CStamps::kOtherId)->isChecked());
        auto* textColor = Control<CColorButton>(d, CStamps::kTextColorId);
        auto* fillColor = Control<CColorButton>(d, CStamps::kFillColorId);
        // Colours are COLORREF values with red in the lowest byte: 255 is RGB(255, 0, 0), and
        // 13684991 is 0xD0D0FF, that is RGB(255, 208, 208).
        EXPECT_EQ(textColor->GetColor(), 255u);
        EXPECT_EQ(fillColor->GetColor(), 13684991u);
        EXPECT_TRUE(textColor->isEnabled() && fillColor->isEnabled());
        EXPECT_EQ(Control<QCheckBox>(d, CStamps::kUppercaseId)->text(),
                  QStringLiteral("&Uppecase Characters"));

        auto* list = Control<QListWidget>(d, CStamps::kListId);
        QStringList expected{QStringLiteral("--- Custom Text ---")};
        // The missing ids leave no blank rows: 18 stamps follow the custom entry, 19 rows in all.
        for (int id = 0; id < 20; ++id)
            if (id != 4 && id != 17)
                expected << QStringLiteral("STAMP %1").arg(id);
        EXPECT_EQ(Rows(list), expected);
        EXPECT_EQ(list->currentRow(), 0);

        // The custom text edit is there only for the custom entry.
        auto* custom = Control<QLineEdit>(d, CStamps::kCustomTextId);
        EXPECT_TRUE(custom->isEnabled());
        ClickRow(list, 3);
        EXPECT_FALSE(custom->isEnabled());
        ClickRow(list, 0);
        EXPECT_TRUE(custom->isEnabled());
        d.reject();
    });
}

TEST(StampsDialog, SchemesSetAndLockTheColoursAndOtherFreesThem)
{
    struct Case {
        int radio;
        COLORREF text;
        COLORREF fill;
    };
    // As red, green and blue, the green pair is (65, 100, 30) on (240, 246, 235) and the blue pair
    // (25, 40, 100) on (230, 240, 250).
    const Case cases[] = {
        {CStamps::kRedId, 255, 13684991},
        {CStamps::kGreenId, 1991745, 15464176},
        {CStamps::kBlueId, 6563865, 16445670},
    };
    const qx::test::TextTable texts(StampLines());
    // Each scheme gets a new dialog, so a case starts from the opening state and not from the
    // colours of the scheme before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radio);
        CStamps dialog;
        const int result = RunDialog(dialog, [c](CStamps& d) {
            auto* textColor = Control<CColorButton>(d, CStamps::kTextColorId);
            auto* fillColor = Control<CColorButton>(d, CStamps::kFillColorId);
            ClickMark(Control<QRadioButton>(d, c.radio));
            EXPECT_EQ(textColor->GetColor(), c.text);
            EXPECT_EQ(fillColor->GetColor(), c.fill);
            EXPECT_FALSE(textColor->isEnabled());
            EXPECT_FALSE(fillColor->isEnabled());
            // "Other" keeps the scheme's colours and lets the user change them.
            ClickMark(Control<QRadioButton>(d, CStamps::kOtherId));
            EXPECT_EQ(textColor->GetColor(), c.text);
            EXPECT_TRUE(textColor->isEnabled() && fillColor->isEnabled());
            // Button 1 is OK, which ends the dialog as accepted; button 2, pressed in the Cancel
            // test, ends it as rejected.
            QTest::mouseClick(Control<QPushButton>(d, 1), Qt::LeftButton);
        });
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(dialog.GetTextColor(), c.text);
        EXPECT_EQ(dialog.GetFillColor(), c.fill);
    }
}

TEST(StampsDialog, AColourFromMoreColorsComesBackAsTheTextColour)
{
    const qx::test::TextTable texts(StampLines());
    CStamps dialog;
    RunDialog(dialog, [](CStamps& d) {
        // No radio button is clicked first: the dialog opens on "Other", where the colour buttons
        // are enabled.
        PickOtherColor(Control<CColorButton>(d, CStamps::kTextColorId), QColor(12, 34, 56));
        QTest::mouseClick(Control<QPushButton>(d, 1), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.GetTextColor(), RGB(12, 34, 56));
    EXPECT_EQ(dialog.GetFillColor(), 13684991u);
}

TEST(StampsDialog, OkGivesThePredefinedOrTheCustomTextAndTheUppercaseBox)
{
    struct Case {
        int row;
        QString custom;
        bool uppercase;
        QString text;
    };
    // Row 0 is the custom entry, so row 2 is id 1. The missing id 4 shifts the later rows back by
    // one, so row 5 is id 5.
    const Case cases[] = {
        // A predefined entry wins over whatever the custom edit holds; the text is not upper-cased
        // here, the box only says that it should be.
        {2, QStringLiteral("left over"), true, QStringLiteral("STAMP 1")},
        {5, QString(), false, QStringLiteral("STAMP 5")},
        {0, QStringLiteral("Checked by qa"), true, QStringLiteral("Checked by qa")},
        {0, QString(), false, QString()},
    };
    const qx::test::TextTable texts(StampLines());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        CStamps dialog;
        const int result = RunDialog(dialog, [c](CStamps& d) {
            auto* custom = Control<QLineEdit>(d, CStamps::kCustomTextId);
            // The typing has to come before the row click: choosing a stamp disables this edit,
            // and "left over" could then no longer be entered.
            custom->setFocus();
            QTest::keyClicks(custom, c.custom);
            // Row 0 is already current when the dialog opens and needs no click.
            if (c.row != 0)
                ClickRow(Control<QListWidget>(d, CStamps::kListId), c.row);
            if (c.uppercase)
                ClickMark(Control<QCheckBox>(d, CStamps::kUppercaseId));
            QTest::mouseClick(Control<QPushButton>(d, 1), Qt::LeftButton);
        });
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(dialog.GetStampText(), c.text);
        EXPECT_EQ(dialog.GetUppercase(), c.uppercase ? TRUE : FALSE);
    }
}

TEST(StampsDialog, CancelEndsRejected)
{
    const qx::test::TextTable texts(StampLines());
    CStamps dialog;
    const int result = RunDialog(dialog, [](CStamps& d) {
        // A stamp is chosen first, so the empty text at the end shows that Cancel dropped a
        // choice, not that none was made.
        ClickRow(Control<QListWidget>(d, CStamps::kListId), 1);
        QTest::mouseClick(Control<QPushButton>(d, 2), Qt::LeftButton);
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(dialog.GetStampText().isEmpty());
}
