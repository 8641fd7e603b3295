// The text, note and custom line width dialogs as the view's markup commands open them, and the
// dimension line settings: what is handed in shows, OK hands back what was typed (shown in
// millimetres or inches, returned in plotter units), Cancel changes nothing, the arrows keep
// their bounds.
#include "app/Settings.h"
#include "markup/ui/CustomLineWidth.h"
#include "markup/ui/DimLineSettings.h"
#include "markup/ui/MarkupText.h"
#include "markup/ui/SelectFont.h"
#include "markup/ui/TextNote.h"
#include "markup/ui/UpDownButtons.h"
#include "markup/ui/WindowMarkupDialogs.h"
#include "support/ModalDialog.h"
#include "support/RecordingPrompt.h"
#include "support/ScopedSetting.h"

#include <QApplication>
#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using qx::markupui::CCustomLineWidth;
using qx::markupui::CDimLineSettings;
using qx::markupui::CMarkupText;
using qx::markupui::CTextNote;
using qx::markupui::CUpDownButtons;
using qx::markupui::WindowMarkupDialogs;
using qx::test::WhenShown;

// Looks up a child by its control number, which the dialogs carry as a decimal object name. A
// missing control is recorded as a failure but the test runs on with a null pointer, so Press,
// Arrow, Text and Type check before they use it. Tests that dereference the result directly rely
// on the control being there.
template <class W> W* Control(QWidget& dialog, int id)
{
    auto* w = dialog.findChild<W*>(QString::number(id));
    EXPECT_TRUE(w) << "control " << id;
    return w;
}

// Number 1 is the button that accepts a dialog and 2 the one that rejects it, as with Win32's IDOK
// and IDCANCEL.
void Press(QWidget& dialog, int id)
{
    if (auto* b = Control<QPushButton>(dialog, id))
        b->click();
}

// A positive direction clicks the up button; zero or a negative one clicks down.
void Arrow(QWidget& dialog, int id, int direction)
{
    if (auto* spin = Control<CUpDownButtons>(dialog, id))
        (direction > 0 ? spin->UpButton() : spin->DownButton())->click();
}

// A missing edit gives a null string, which compares equal to an empty one; the failure is already
// recorded by Control.
QString Text(QWidget& dialog, int id)
{
    auto* edit = Control<QLineEdit>(dialog, id);
    return edit ? edit->text() : QString();
}

// QLineEdit::setText bypasses validators and the enabled state, so texts a person could not enter,
// such as letters in a number field or a value in a disabled edit, still get in.
void Type(QWidget& dialog, int id, const QString& text)
{
    if (auto* edit = Control<QLineEdit>(dialog, id))
        edit->setText(text);
}

// Types the start into the edit of a shown dialog, presses one arrow and gives the edit's text.
QString AfterArrow(QWidget& dialog, int editId, int arrowsId, const char* start, int direction)
{
    // Shown first, so that the typed start is the last thing written to the edit before the arrow
    // is pressed.
    dialog.show();
    Type(dialog, editId, QString::fromLatin1(start));
    Arrow(dialog, arrowsId, direction);
    return Text(dialog, editId);
}

// By the LOGFONT convention a negative height means the character height, and 400 is the normal
// weight. Tests also use this helper to build the font they expect back, so both sides of a
// comparison get the same remaining fields.
LOGFONTW Font(const char* face, int height)
{
    LOGFONTW font;
    font.SetFaceName(QString::fromLatin1(face));
    font.lfHeight = height;
    font.lfWeight = 400;
    return font;
}

// The cases fix the scale at 40 plotter units to the millimetre and 1016 to the inch, shown with
// two decimals. 200 units are 200 / 40 = 5.00 mm, or 200 / 1016 = 0.197, shown as 0.20 inch. On
// the way back 10 mm gives 400 and 0.5 inch gives 508.
TEST(MarkupTextDialog, ShowsTheHeightInTheUnitAndReturnsPlotterUnits)
{
    struct Case {
        bool metric;
        int height;
        const char* shown;
        const char* unit;
        const char* typed;
        int returned;
    } cases[] = {
        {true, 200, "5.00", "mm", "10", 400},
        {false, 200, "0.20", "inch", "0.5", 508},
        {true, 210, "5.25", "mm", "5.25", 210},
        {true, 200, "5.00", "mm", "tall", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Set inside the loop and before the dialog opens, because the unit label and both
        // conversions of the case depend on it.
        qx::test::ScopedSetting metric(theSettings.Metric, c.metric ? 1 : 0);
        MARKUPTEXTINPUT input;
        input.font = Font("Liberation Sans", -200);
        input.height = c.height;
        input.rotation = 90;
        input.opaque = true;
        // Registered before AskText, which does not return until the dialog has closed. The
        // callback therefore does all the checking and typing, and has to end by pressing a
        // button. Capturing the case by reference works because the dialog is finished within the
        // same turn of the loop.
        WhenShown<CMarkupText>([&](CMarkupText& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Markup Text"));
            EXPECT_EQ(Text(d, 1291), QString::fromLatin1(c.shown));
            EXPECT_EQ(Control<QLabel>(d, 1186)->text(), QString::fromLatin1(c.unit));
            EXPECT_EQ(Text(d, 1294), QStringLiteral("90"));
            EXPECT_TRUE(Control<QRadioButton>(d, 1300)->isChecked());
            EXPECT_EQ(Control<QLabel>(d, 1117)->text(), QStringLiteral("Sample Text"));
            // The sample keeps the same pixel size in all cases, although the text height handed
            // in is 200 in some and 210 in another.
            EXPECT_EQ(Control<QLabel>(d, 1117)->font().pixelSize(), 18);
            Control<QPlainTextEdit>(d, 1150)->setPlainText(QStringLiteral("Rev. B\nchecked"));
            Type(d, 1291, QString::fromLatin1(c.typed));
            Type(d, 1294, QStringLiteral("360"));
            // Button 1300 stands for opaque, as its state after opening showed. Checking 1299 is
            // what brings opaque back as false below.
            Control<QRadioButton>(d, 1299)->setChecked(true);
            Press(d, 1);
        });
        ASSERT_TRUE(WindowMarkupDialogs().AskText(input));
        EXPECT_EQ(input.text, QStringLiteral("Rev. B\nchecked"));
        // A height that is no number does not hold the dialog open: for "tall" AskText still
        // returns true and the height is 0.
        EXPECT_EQ(input.height, c.returned);
        // A full turn comes back as no turn.
        EXPECT_EQ(input.rotation, 0);
        EXPECT_FALSE(input.opaque);
        // The typed height goes into input.height alone; lfHeight in the font stays at -200 even
        // when 400 or 508 is returned.
        EXPECT_EQ(input.font, Font("Liberation Sans", -200));
    }
}

// Cancel has to leave the caller's structure as it was even though an edit was changed first. The
// second half reuses the same input, so its expected rotation of 45 and height of 400 also depend
// on the cancelled run having written nothing.
TEST(MarkupTextDialog, CancelAndArrowedTextLeaveTheRotation)
{
    qx::test::ScopedSetting metric(theSettings.Metric, 1);
    MARKUPTEXTINPUT input;
    input.font = Font("Liberation Sans", -100);
    input.height = 400;
    input.rotation = 45;
    input.text = QStringLiteral("kept");
    const MARKUPTEXTINPUT before = input;
    WhenShown<CMarkupText>([](CMarkupText& d) {
        Type(d, 1291, QStringLiteral("20"));
        Press(d, 2);
    });
    EXPECT_FALSE(WindowMarkupDialogs().AskText(input));
    EXPECT_EQ(input.height, before.height);
    EXPECT_EQ(input.rotation, before.rotation);
    EXPECT_EQ(input.text, before.text);

    // An arrowed text follows its arrow: the rotation is not offered and not read, not even when
    // its edit holds something that is no rotation.
    input.rotationEnabled = false;
    WhenShown<CMarkupText>([](CMarkupText& d) {
        EXPECT_FALSE(Control<QLineEdit>(d, 1294)->isEnabled());
        EXPECT_FALSE(Control<CUpDownButtons>(d, 1295)->isEnabled());
        Type(d, 1294, QStringLiteral("999"));
        Control<QPlainTextEdit>(d, 1150)->setPlainText(QStringLiteral("arrow"));
        Press(d, 1);
    });
    ASSERT_TRUE(WindowMarkupDialogs().AskText(input));
    EXPECT_EQ(input.rotation, 45);
    EXPECT_EQ(input.text, QStringLiteral("arrow"));
    // The height was shown as 400 / 40 = 10.00 mm and read back from that text, which gives 400
    // again without loss.
    EXPECT_EQ(input.height, 400);
}

// A step is 0.10 mm or 0.01 inch, and the result is held within 1.00 to 1000.00 mm or 0.01 to
// 100.00 inch. So 999.95 + 0.10 = 1000.05 becomes 1000.00, and 0.015 - 0.01 = 0.005 becomes 0.01.
TEST(MarkupTextDialog, HeightArrowsStepAndClamp)
{
    struct Case {
        bool metric;
        const char* start;
        int direction;
        const char* after;
    } cases[] = {
        {true, "5.00", 1, "5.10"},
        {true, "5.00", -1, "4.90"},
        {false, "0.20", 1, "0.21"},
        {false, "0.015", -1, "0.01"},
        {true, "1.00", -1, "1.00"},
        {true, "999.95", 1, "1000.00"},
        {false, "99.999", 1, "100.00"},
        // Not a number: either arrow gives the smallest height.
        {true, "abc", 1, "1.00"},
        {false, "abc", -1, "0.01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        qx::test::ScopedSetting metric(theSettings.Metric, c.metric ? 1 : 0);
        CMarkupText dialog;
        EXPECT_EQ(AfterArrow(dialog, 1291, 1293, c.start, c.direction), QString::fromLatin1(c.after));
    }
}

// A step is 45 degrees, but passing an end does not wrap by remainder. Below 0 the result is 315,
// and at 360 or above it is 0: 10 - 45 = -35 shows 315, not 325, and 360 + 45 = 405 shows 0, not
// 45.
TEST(MarkupTextDialog, RotationArrowsCycleThroughEighths)
{
    struct Case {
        int start;
        int direction;
        int after;
    } cases[] = {{315, 1, 0}, {0, -1, 315}, {90, 1, 135}, {360, 1, 0}, {10, -1, 315}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        CMarkupText dialog;
        // The start is handed in before showing instead of being typed, so this also covers
        // SetRotation reaching the edit.
        dialog.SetRotation(c.start);
        dialog.show();
        Arrow(dialog, 1295, c.direction);
        EXPECT_EQ(Text(dialog, 1294), QString::number(c.after));
    }
}

// OK must refuse a bad rotation, unlike a bad height, which is taken as 0. A number outside 0 to
// 360 and a text that is no number get different messages.
TEST(MarkupTextDialog, RotationOutsideTheRangeKeepsTheDialogOpen)
{
    struct Case {
        const char* typed;
        const char* message;
    } cases[] = {
        {"361", "Please enter an integer between 0 and 360."},
        {"-45", "Please enter an integer between 0 and 360."},
        {"ninety", "Please enter an integer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Collects the message texts so the test can compare them; exactly one message is expected
        // for each press of OK.
        qx::test::RecordingPrompt prompt;
        CMarkupText dialog;
        dialog.SetRotation(30);
        dialog.show();
        Type(dialog, 1294, QString::fromLatin1(c.typed));
        Press(dialog, 1);
        EXPECT_TRUE(dialog.isVisible());
        // A QDialog that was never closed also reports Rejected, so this only rules out
        // acceptance. The visibility check before it is what shows that the dialog stayed open.
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        ASSERT_EQ(prompt.texts.size(), 1);
        EXPECT_EQ(prompt.texts[0], QString::fromLatin1(c.message));
        // Starts at a value no case expects, so a GetRotation that wrote nothing would be noticed.
        // The 30 set earlier must survive the refused text.
        int rotation = -1;
        dialog.GetRotation(&rotation);
        EXPECT_EQ(rotation, 30);
    }
}

TEST(SelectFontDialog, ChangesFaceStyleAndScriptButKeepsTheHeight)
{
    LOGFONTW font = Font("Liberation Serif", -250);
    font.lfCharSet = 0;
    qx::markupui::CSelectFont dialog(font);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select Font"));
    // Stops here when the list has fewer than four styles. findText gives -1 for a missing entry,
    // and selecting -1 would leave the combo box without a style.
    ASSERT_GT(dialog.StyleList()->count(), 3);
    EXPECT_EQ(dialog.StyleList()->currentText(), QStringLiteral("Regular"));
    EXPECT_EQ(dialog.ScriptList()->currentData().toInt(), 0);
    dialog.StyleList()->setCurrentIndex(dialog.StyleList()->findText(QStringLiteral("Bold Italic")));
    const LOGFONTW chosen = dialog.GetFont();
    EXPECT_EQ(chosen.lfHeight, -250);
    EXPECT_EQ(chosen.lfWeight, 700);
    EXPECT_EQ(chosen.lfItalic, 1);
    // Compared with the face list's own choice and not with the name handed in, so a family
    // substituted by the font system still matches. The next check rules out two empty names
    // agreeing.
    EXPECT_EQ(chosen.FaceName(), dialog.FaceList()->currentFont().family());
    EXPECT_FALSE(chosen.FaceName().isEmpty());
}

// Three openings share one string: OK stores the new note, Cancel keeps it, and the read-only
// opening shows it. Each step expects the text the one before left behind, so their order matters.
TEST(TextNoteDialog, EditableForANewNoteReadOnlyToShowOne)
{
    QString text;
    WhenShown<CTextNote>([](CTextNote& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Note Text"));
        auto* edit = Control<QPlainTextEdit>(d, 1150);
        EXPECT_FALSE(edit->isReadOnly());
        edit->setPlainText(QStringLiteral("see detail A\nsheet 2"));
        Press(d, 1);
    });
    ASSERT_TRUE(WindowMarkupDialogs().AskNote(&text, false));
    EXPECT_EQ(text, QStringLiteral("see detail A\nsheet 2"));

    WhenShown<CTextNote>([](CTextNote& d) {
        Control<QPlainTextEdit>(d, 1150)->setPlainText(QStringLiteral("changed"));
        Press(d, 2);
    });
    EXPECT_FALSE(WindowMarkupDialogs().AskNote(&text, false));
    EXPECT_EQ(text, QStringLiteral("see detail A\nsheet 2"));

    WhenShown<CTextNote>([](CTextNote& d) {
        auto* edit = Control<QPlainTextEdit>(d, 1150);
        EXPECT_TRUE(edit->isReadOnly());
        EXPECT_EQ(edit->toPlainText(), QStringLiteral("see detail A\nsheet 2"));
        Press(d, 1);
    });
    // The second argument makes the box read-only. The return value is not checked here, only that
    // the text is the same after OK.
    WindowMarkupDialogs().AskNote(&text, true);
    EXPECT_EQ(text, QStringLiteral("see detail A\nsheet 2"));
}

// Widths use 40 units to the millimetre with three decimals, so 5 units show as 0.125. The
// returned value drops its fraction: 0.33 * 40 = 13.2 gives 13. Text that is no number gives 0 and
// is still accepted.
TEST(CustomLineWidthDialog, ShowsMillimetresAndReturnsTruncatedPlotterUnits)
{
    struct Case {
        bool metric;
        int width;
        const char* shown;
        const char* typed;
        int returned;
    } cases[] = {
        {true, 40, "1.000", "0.35", 14},
        {true, 40, "1.000", "0.33", 13},
        // Widths are millimetres whatever the program's length unit.
        {false, 40, "1.000", "2", 80},
        {true, 5, "0.125", "wide", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        qx::test::ScopedSetting metric(theSettings.Metric, c.metric ? 1 : 0);
        int width = c.width;
        WhenShown<CCustomLineWidth>([&](CCustomLineWidth& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Custom Line Width"));
            EXPECT_EQ(Text(d, 1151), QString::fromLatin1(c.shown));
            EXPECT_EQ(Control<QLabel>(d, 1186)->text(), QStringLiteral("mm"));
            Type(d, 1151, QString::fromLatin1(c.typed));
            Press(d, 1);
        });
        ASSERT_TRUE(WindowMarkupDialogs().AskLineWidth(&width));
        EXPECT_EQ(width, c.returned);
    }
    // Cancel is tried apart from the table: 3 mm would have been 120 units, so 40 shows that the
    // typed value was dropped.
    int width = 40;
    WhenShown<CCustomLineWidth>([](CCustomLineWidth& d) {
        Type(d, 1151, QStringLiteral("3"));
        Press(d, 2);
    });
    EXPECT_FALSE(WindowMarkupDialogs().AskLineWidth(&width));
    EXPECT_EQ(width, 40);
}

// The range is 0.025 to 25.000 mm, which is 1 to 1000 plotter units. 0.25 - 0.25 = 0 is raised to
// 0.025, and a start beyond the range is pulled in as well: 30 - 0.25 = 29.75 becomes 25.000.
TEST(CustomLineWidthDialog, ArrowsStepAQuarterMillimetreWithinBounds)
{
    struct Case {
        const char* start;
        int direction;
        const char* after;
    } cases[] = {
        {"1.000", 1, "1.250"}, {"1.000", -1, "0.750"}, {"24.9", 1, "25.000"},
        {"0.2", -1, "0.025"},  {"0.25", -1, "0.025"},  {"30", -1, "25.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        CCustomLineWidth dialog;
        EXPECT_EQ(AfterArrow(dialog, 1151, 1365, c.start, c.direction), QString::fromLatin1(c.after));
    }
}

// Lengths are kept as doubles and not truncated: 0.333 inch comes back as 338.328 units. Unlike
// the line width, these fields follow the length unit, and a negative length is accepted: -2 gives
// -80 in millimetres and -2032 in inches.
TEST(DimLineSettingsDialog, ShowsLengthsInTheUnitAndReturnsPlotterUnits)
{
    struct Case {
        bool metric;
        const char* unit;
        const char* extension;
        const char* typed;
        double returned;
    } cases[] = {
        {true, "mm", "6.35", "1", 40.0},
        {false, "inch", "0.25", "0.333", 0.333 * 1016.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        qx::test::ScopedSetting metric(theSettings.Metric, c.metric ? 1 : 0);
        CDimLineSettings dialog;
        // The members serve as both input and output, so they are filled before the dialog is
        // shown and read again after OK.
        dialog.m_dExtension = 254.0;
        dialog.m_dOriginOffset = 50.8;
        dialog.m_dTextOffset = 0.0;
        dialog.m_dTerminatorSize = 200.0;
        dialog.m_nTerminatorType = 4;
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Dimension Line Settings"));
        EXPECT_EQ(Text(dialog, 1245), QString::fromLatin1(c.extension));
        EXPECT_EQ(Text(dialog, 1150), QString::fromLatin1(c.metric ? "1.27" : "0.05"));
        EXPECT_EQ(Text(dialog, 1152), QStringLiteral("0.00"));
        EXPECT_EQ(Text(dialog, 1153), QString::fromLatin1(c.metric ? "5.00" : "0.20"));
        for (int id : {1321, 1324, 1187, 1327})
            EXPECT_EQ(Control<QLabel>(dialog, id)->text(), QString::fromLatin1(c.unit));
        auto* terminator = Control<QComboBox>(dialog, 1149);
        EXPECT_EQ(terminator->currentText(), QStringLiteral("Filled Circle"));
        // The list position is the terminator type itself: 4 was shown as Filled Circle, and
        // choosing position 5 must return type 5.
        terminator->setCurrentIndex(5);
        EXPECT_EQ(terminator->currentText(), QStringLiteral("Slash"));
        Type(dialog, 1245, QString::fromLatin1(c.typed));
        Type(dialog, 1150, QStringLiteral("-2"));
        Type(dialog, 1152, QStringLiteral("none"));
        Press(dialog, 1);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_DOUBLE_EQ(dialog.m_dExtension, c.returned);
        EXPECT_DOUBLE_EQ(dialog.m_dOriginOffset, c.metric ? -80.0 : -2032.0);
        EXPECT_DOUBLE_EQ(dialog.m_dTextOffset, 0.0);
        // The shown 5.00 mm or 0.20 inch comes back as such, not as the 200 handed in.
        EXPECT_DOUBLE_EQ(dialog.m_dTerminatorSize, c.metric ? 200.0 : 0.2 * 1016.0);
        EXPECT_EQ(dialog.m_nTerminatorType, 5);
    }
}

TEST(DimLineSettingsDialog, CancelLeavesTheValues)
{
    qx::test::ScopedSetting metric(theSettings.Metric, 1);
    CDimLineSettings dialog;
    // 123.4 units are 3.085 mm, which two decimals cannot hold. Even writing back the untouched
    // display would change the value, so equality shows that Cancel stores nothing.
    dialog.m_dExtension = 123.4;
    dialog.m_nTerminatorType = 2;
    dialog.show();
    Type(dialog, 1245, QStringLiteral("9"));
    Control<QComboBox>(dialog, 1149)->setCurrentIndex(0);
    Press(dialog, 2);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_DOUBLE_EQ(dialog.m_dExtension, 123.4);
    EXPECT_EQ(dialog.m_nTerminatorType, 2);
}

} // namespace
