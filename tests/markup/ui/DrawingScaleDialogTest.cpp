// The drawing scales dialog on the program's list: adding, removing, the current scale in and out,
// and when Close writes the list file; and the help topics of the markup tool dialogs.
#include "markup/ui/SetDrawingScale.h"
#include "markup/ui/TextExtract.h"
#include "markup/ui/WindowMarkupDialogs.h"

#include "app/Settings.h"
#include "docview/PdfPublisherSupport.h"
#include "support/ModalDialog.h"
#include "support/RecordingPrompt.h"
#include "support/TempFolder.h"
#include "support/ScopedSetting.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using qx::markupui::CSetDrawingScale;

// Copies the used part of the settings array; entries from DrawingScaleCount on are leftovers and
// must not be compared.
std::vector<DRAWINGSCALE> Listed()
{
    return {theSettings.DrawingScales.begin(),
            theSettings.DrawingScales.begin() + theSettings.DrawingScaleCount};
}

// Reads the rows as displayed, so tests can compare the widget separately from the settings. A
// dialog without the list gives no lines.
QStringList Lines(CSetDrawingScale& dialog)
{
    QStringList lines;
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("1355"));
    for (int i = 0; list && i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

// A missing button fails the test, but ASSERT_NE leaves just this helper, so the calling test
// carries on.
void Press(QWidget& dialog, const char* id)
{
    auto* button = dialog.findChild<QPushButton*>(QLatin1String(id));
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

void TypeScale(CSetDrawingScale& dialog, const QString& text)
{
    dialog.findChild<QLineEdit*>(QStringLiteral("1150"))->setText(text);
    Press(dialog, "1154");
}

// Each test starts from the list {1 : 1, 1 : 50, 1 : 100} in memory and no list file.
class DrawingScaleDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list has to be saved before SetList overwrites it, since TearDown puts it back from
        // m_saved. The settings are global, and changes would otherwise leak into later tests.
        m_saved = Listed();
        theSettings.ScaleListPath = dir.File("Quorvex.oll");
        SetList({{1, 1}, {1, 50}, {1, 100}});
    }
    void TearDown() override { SetList(m_saved); }
    // Overwrites entries from the front and counts them as it goes, without a bounds check, so
    // callers must stay within the array's size.
    static void SetList(const std::vector<DRAWINGSCALE>& scales)
    {
        theSettings.DrawingScaleCount = 0;
        for (const DRAWINGSCALE& s : scales)
            theSettings.DrawingScales[static_cast<std::size_t>(theSettings.DrawingScaleCount++)] = s;
    }
    QByteArray ListFile() const
    {
        QFile file(theSettings.ScaleListPath);
        // The marker separates a file that cannot be opened from one that is empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

    qx::test::TempFolder dir;
    qx::test::RecordingPrompt prompt;

private:
    std::vector<DRAWINGSCALE> m_saved;
    qx::test::ScopedSetting<QString> m_path{theSettings.ScaleListPath};
};

TEST_F(DrawingScaleDialog, AddParsesTheTextAndRefusesDuplicates)
{
    struct Case {
        const char* typed;
        QStringList lines;
        bool duplicate;
    };
    // A lone number n means 1 : n, so "50" and "1:50" hit the same entry. Order is numeric by
    // first number, then second: 75 lands between 50 and 100, and -4 comes before 1. Empty text
    // adds nothing and raises no message.
    const std::vector<Case> cases = {
        {"", {"1 : 1", "1 : 50", "1 : 100"}, false},
        {"50", {"1 : 1", "1 : 50", "1 : 100"}, true},
        {"1:50", {"1 : 1", "1 : 50", "1 : 100"}, true},
        {"75", {"1 : 1", "1 : 50", "1 : 75", "1 : 100"}, false},
        {"2 : 3", {"1 : 1", "1 : 50", "1 : 100", "2 : 3"}, false},
        {"-4:0", {"-4 : 0", "1 : 1", "1 : 50", "1 : 100"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The dialog edits the global list directly, so each case has to restore it and clear the
        // recorded messages.
        SetList({{1, 1}, {1, 50}, {1, 100}});
        prompt.texts.clear();
        CSetDrawingScale dialog;
        dialog.OnInitDialog();
        TypeScale(dialog, QString::fromLatin1(c.typed));
        EXPECT_EQ(Lines(dialog), c.lines);
        EXPECT_EQ(prompt.texts,
                  c.duplicate ? QStringList{theSettings.GetTranslatedMessage(2)} : QStringList{});
        // Starting from three scales, four expected lines mean that one was added, the one outcome
        // here that marks the list as changed.
        EXPECT_EQ(dialog.m_bListModified, c.lines.size() == 4);
    }
}

TEST_F(DrawingScaleDialog, CloseWritesOnlyAChangedList)
{
    {
        // Untouched: the current scale stays selected and comes back; no file is written.
        CSetDrawingScale dialog;
        // The current scale must be set before OnInitDialog, which selects the matching row.
        dialog.m_nFirst = 1;
        dialog.m_nSecond = 50;
        dialog.OnInitDialog();
        EXPECT_EQ(dialog.findChild<QListWidget*>(QStringLiteral("1355"))->currentItem()->text(), "1 : 50");
        Press(dialog, "1");
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.m_nFirst, 1);
        EXPECT_EQ(dialog.m_nSecond, 50);
        EXPECT_EQ(ListFile(), "<none>");
    }
    {
        CSetDrawingScale dialog;
        dialog.OnInitDialog();
        // With no current scale given, the first row is selected.
        EXPECT_EQ(dialog.findChild<QListWidget*>(QStringLiteral("1355"))->currentRow(), 0);
        TypeScale(dialog, "2 : 3");
        TypeScale(dialog, "3");
        Press(dialog, "1");
        // Scales whose first number is 1 are written as the second number alone, others in full.
        // The typed "3" became 1 : 3 and sorted in before 1 : 50.
        EXPECT_EQ(ListFile(), "1\r\n3\r\n50\r\n100\r\n2 : 3\r\n");
    }
}

TEST_F(DrawingScaleDialog, RemoveThenCancelKeepsTheFileButNotTheEntry)
{
    // A list still in file order: removing sorts it.
    SetList({{1, 100}, {1, 50}, {1, 1}});
    CSetDrawingScale dialog;
    dialog.m_nFirst = 1;
    dialog.m_nSecond = 50;
    dialog.OnInitDialog();
    EXPECT_EQ(Lines(dialog), (QStringList{"1 : 100", "1 : 50", "1 : 1"}));
    // Removes the selected 1 : 50 and leaves no row selected, which is what the second press
    // relies on.
    Press(dialog, "1155");
    EXPECT_EQ(Lines(dialog), (QStringList{"1 : 1", "1 : 100"}));
    // Nothing selected now: Remove does nothing.
    Press(dialog, "1155");
    EXPECT_EQ(Listed().size(), 2u);
    Press(dialog, "2");
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.m_nSecond, 50);
    // Removal changes the list in memory at once and Cancel does not undo it; Cancel just skips
    // writing the file. The dialog's m_nSecond also keeps 50, although that entry is gone.
    EXPECT_EQ(Listed(), (std::vector<DRAWINGSCALE>{{1, 1}, {1, 100}}));
    EXPECT_EQ(ListFile(), "<none>");
}

TEST_F(DrawingScaleDialog, FullListRefusesAddAndUnwritableFileSays)
{
    std::vector<DRAWINGSCALE> full;
    for (int i = 1; i <= CSetDrawingScale::kMaxListedScales; ++i)
        full.push_back({1, i});
    SetList(full);
    // The path runs through a regular file as if it were a folder, so opening it for writing fails
    // whatever the user's permissions.
    theSettings.ScaleListPath = dir.Write("file", "x") + "/Quorvex.oll";
    CSetDrawingScale dialog;
    dialog.OnInitDialog();
    TypeScale(dialog, "1000");
    EXPECT_EQ(theSettings.DrawingScaleCount, CSetDrawingScale::kMaxListedScales);
    EXPECT_FALSE(dialog.m_bListModified);
    // A full list refuses the new scale silently, without the message that a duplicate gets.
    EXPECT_TRUE(prompt.texts.isEmpty());

    dialog.findChild<QListWidget*>(QStringLiteral("1355"))->setCurrentRow(0);
    // Close writes a changed list only, so an entry is removed first to make it try the unwritable
    // path and report message 3.
    Press(dialog, "1155");
    Press(dialog, "1");
    EXPECT_EQ(prompt.texts, QStringList{theSettings.GetTranslatedMessage(3)});
}

TEST_F(DrawingScaleDialog, WindowDialogsHandTheChosenScaleBack)
{
    struct Case {
        const char* button;
        bool tickDefault;
        bool answer;
        DRAWINGSCALE out;
        bool asDefault;
    };
    const Case cases[] = {
        {"1", true, true, {1, 100}, true},
        {"1", false, true, {1, 100}, false},
        {"2", true, false, {1, 50}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // The handler must be registered before AskDrawingScale, which returns only after a button
        // has closed the dialog. Row 2 is 1 : 100.
        qx::test::WhenShown<CSetDrawingScale>([&c](CSetDrawingScale& dialog) {
            dialog.findChild<QListWidget*>(QStringLiteral("1355"))->setCurrentRow(2);
            dialog.findChild<QCheckBox*>(QStringLiteral("1441"))->setChecked(c.tickDefault);
            Press(dialog, c.button);
        });
        // Starting from 1 : 50 shows what Cancel does: both numbers stay, and asDefault remains
        // false even with the box ticked.
        int first = 1, second = 50;
        bool asDefault = false;
        EXPECT_EQ(qx::markupui::WindowMarkupDialogs().AskDrawingScale(&first, &second, &asDefault), c.answer);
        EXPECT_EQ((DRAWINGSCALE{first, second}), c.out);
        EXPECT_EQ(asDefault, c.asDefault);
    }
}

TEST(MarkupToolDialogs, F1OpensTheirHelpTopics)
{
    QStringList topics;
    qx::docview::SetHelpHandler([&topics](QWidget*, const QString& topic) { topics << topic; });
    CSetDrawingScale scales;
    qx::markupui::CTextExtract extract;
    for (QDialog* dialog : {static_cast<QDialog*>(&scales), static_cast<QDialog*>(&extract)}) {
        dialog->show();
        dialog->activateWindow();
        // Activation is asynchronous, so the test waits for it before sending the key.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        QTest::keyClick(dialog, Qt::Key_F1);
        dialog->hide();
    }
    // The handler refers to the local topics list, so it is removed before that list goes out of
    // scope.
    qx::docview::SetHelpHandler(nullptr);
    // One topic per dialog, in loop order, shows that each F1 press was handled exactly once.
    EXPECT_EQ(topics, (QStringList{"drawscale.htm", "textextract.htm"}));
}

} // namespace
