// "Find Markup Element" and the markup Options page "File" by clicks: what they list, offer and
// hand back.
#include "app/Settings.h"
#include "util/controls/QXCFileDialog.h"
#include "markup/Annotate.h"
#include "markup/MarkupDefaults.h"
#include "markup/TestElement.h"
#include "markup/ui/FindMarkup.h"
#include "markup/ui/MarkupFile.h"
#include "markup/ui/WindowMarkupDialogs.h"
#include "support/ModalDialog.h"
#include "support/Screenshot.h"
#include "support/TempFolder.h"
#include "util/controls/BrowseEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using qx::test::WhenShown;

// Copies the shown texts in row order, so a caller can check the sorting and still hold the result
// once the dialog is gone.
QStringList Rows(const QListWidget* list)
{
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}

// ASSERT_EQ needs a function that returns void, so this helper hands nothing back. A failed add
// ends only the helper, and the calling test goes on.
void AddNamed(CAnnotate& markup, const char16_t* name)
{
    auto e = std::make_unique<TestElement>();
    e->SetElementName(name);
    ASSERT_EQ(markup.AddElement(std::move(e), FALSE, FALSE), S_OK);
}

// The two options start at -1, a value neither option gives back in these tests, so a 0 or 1 seen
// later was really written by the dialog's entry.
struct FindResult {
    bool found = false;
    QString name;
    QString text;
    int matchCase = -1;
    int searchNotes = -1;
};

// Runs the find entry of the window's dialogs over the markup; `act` answers the dialog.
FindResult RunFind(CAnnotate& markup, std::function<void(CFindMarkup&)> act)
{
    // The answer has to be registered first, because FindMarkup below comes back only with the
    // dialog's result.
    WhenShown<CFindMarkup>(std::move(act));
    FindResult r;
    r.found = qx::markupui::WindowMarkupDialogs().FindMarkup(&markup, &r.name, &r.text, &r.matchCase,
                                                             &r.searchNotes);
    return r;
}

TEST(FindMarkupDialog, ListsTheNamesSortedAndHandsBackTheChoice)
{
    CAnnotate markup;
    // Out of order and with one empty name on purpose: the list is expected to sort them and leave
    // the empty one out, giving Pump, Valve, Valve2.
    for (const char16_t* name : {u"Valve", u"", u"Pump", u"Valve2"})
        AddNamed(markup, name);

    QStringList listed;
    const FindResult picked = RunFind(markup, [&](CFindMarkup& dialog) {
        // Controls are found by object name, which is their numeric id written as text.
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("1290"));
        listed = Rows(list);
        EXPECT_FALSE(dialog.findChild<QCheckBox*>(QStringLiteral("1287"))->isChecked());
        EXPECT_FALSE(dialog.findChild<QCheckBox*>(QStringLiteral("1288"))->isChecked());
        EXPECT_TRUE(dialog.findChild<QCheckBox*>(QStringLiteral("1289"))->isChecked());
        QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("1150")), QStringLiteral("door"));
        // 1287 starts unchecked and 1289 starts checked, so one click on each flips them in
        // opposite directions: matchCase comes back as 1 and searchNotes as 0.
        dialog.findChild<QCheckBox*>(QStringLiteral("1287"))->click();
        dialog.findChild<QCheckBox*>(QStringLiteral("1289"))->click();
        list->setCurrentRow(0);
        qx::test::SaveScreenshot(dialog, QStringLiteral("findmarkup.png"));
        dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
    });
    EXPECT_EQ(listed, (QStringList{"Pump", "Valve", "Valve2"}));
    EXPECT_TRUE(picked.found);
    EXPECT_EQ(picked.name, "Pump");
    EXPECT_EQ(picked.text, "door");
    EXPECT_EQ(picked.matchCase, 1);
    EXPECT_EQ(picked.searchNotes, 0);

    // Text without a chosen row is a valid answer: the name stays empty. searchNotes is 1 again,
    // so the box unchecked in the run before did not carry over.
    const FindResult typed = RunFind(markup, [](CFindMarkup& dialog) {
        QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("1150")), QStringLiteral("abc"));
        dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
    });
    EXPECT_TRUE(typed.found);
    EXPECT_EQ(typed.name, QString());
    EXPECT_EQ(typed.text, "abc");
    EXPECT_EQ(typed.searchNotes, 1);

    const FindResult doubled = RunFind(markup, [](CFindMarkup& dialog) {
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("1290"));
        // The exact match keeps "Valve2" from being picked in place of "Valve".
        QListWidgetItem* valve = list->findItems(QStringLiteral("Valve"), Qt::MatchExactly).front();
        const QPoint at = list->visualItemRect(valve).center();
        // The item's rectangle is in viewport coordinates, so the clicks go to the viewport and
        // not to the list itself. No button is pressed after them: the double click alone must
        // accept the dialog.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    });
    EXPECT_TRUE(doubled.found);
    EXPECT_EQ(doubled.name, "Valve");

    const FindResult cancelled = RunFind(markup, [](CFindMarkup& dialog) { dialog.reject(); });
    EXPECT_FALSE(cancelled.found);

    CAnnotate unnamed;
    AddNamed(unnamed, u"");
    // Starts with an entry so that an empty list at the end proves the lambda ran and replaced it.
    QStringList none{QStringLiteral("not filled")};
    RunFind(unnamed, [&](CFindMarkup& dialog) {
        none = Rows(dialog.findChild<QListWidget*>(QStringLiteral("1290")));
        dialog.reject();
    });
    EXPECT_TRUE(none.isEmpty());
}

// The page as its owner fills it; shown, so it builds its controls.
struct FilePage {
    qx::util::CTreePropertySheet sheet{QStringLiteral("Markup Options")};
    CMarkupFile* page = new CMarkupFile;
    FilePage(int format, const QString& file)
    {
        page->SetExtension(QStringLiteral("qxm"));
        page->SetDefaultFile(file);
        page->SetSaveFormat(format);
        sheet.AddPage(sheet.AddCategory(QStringLiteral("Markup")), page);
        sheet.Finish();
        sheet.show();
    }
    // Gives null until the page has built its controls, which is why the constructor shows the
    // sheet before a test asks for them.
    QComboBox* Format() { return page->findChild<QComboBox*>(QStringLiteral("1149")); }
    CBCGPMyEdit* File() { return page->findChild<CBCGPMyEdit*>(QStringLiteral("1252")); }
};

TEST(MarkupFilePage, SelectsTheStoredFormatAndKeepsAnUnknownOne)
{
    // Format 9 is row 0 and format 10 is row 1. Format 8 has no row, so nothing is selected (-1).
    const struct {
        int stored;
        int selected;
    } cases[] = {{9, 0}, {10, 1}, {8, -1}};
    for (const auto& c : cases) {
        FilePage p(c.stored, QString());
        ASSERT_NE(p.Format(), nullptr);
        EXPECT_EQ(p.Format()->count(), 2);
        EXPECT_EQ(p.Format()->itemText(0), theSettings.GetTranslatedString(3, 6));
        EXPECT_EQ(p.Format()->itemText(1), theSettings.GetTranslatedString(3, 7));
        EXPECT_EQ(p.Format()->currentIndex(), c.selected) << c.stored;
        // With no row selected, OnOK must leave the stored value alone: 8 has to come back as 8,
        // not as a format taken from index -1.
        p.page->OnOK();
        int format = 0;
        p.page->GetSaveFormat(&format);
        EXPECT_EQ(format, c.stored);
    }
    // The way back from row to format: the page starts at 10 (row 1), the user picks row 0, and
    // OnOK stores 9.
    FilePage p(10, QString());
    p.Format()->setCurrentIndex(0);
    p.page->OnOK();
    int format = 0;
    p.page->GetSaveFormat(&format);
    EXPECT_EQ(format, 9);
}

TEST(MarkupFilePage, BrowsesForTheDefaultFileWithTheMarkupFilters)
{
    qx::test::TempFolder dir;
    // The 5 covers the slash and the four characters of ".qxm". With a folder path of 20
    // characters there are 275 letters: 20 + 1 + 275 + 4 = 300.
    const QString longPath =
        dir.Path() + u'/' + QString(300 - dir.Path().size() - 5, u'm') + QStringLiteral(".qxm");
    ASSERT_EQ(longPath.size(), 300);
    struct {
        QString title;
        QStringList filters;
    } seen;
    const QString chosen = dir.File(QStringLiteral("plant.qxm"));
    // Answers the file dialog in place of a user. Title and filters are noted here because the
    // dialog belongs to the edit control and the test never holds it.
    QXCFileDialog::SetModalRunner([&](QXCFileDialog& dialog) {
        seen = {dialog.windowTitle(), dialog.nameFilters()};
        dialog.selectFile(chosen);
        return int(QDialog::Accepted);
    });
    FilePage p(10, longPath);
    EXPECT_EQ(p.File()->text(), longPath);
    qx::test::SaveScreenshot(p.sheet, QStringLiteral("markupfile.png"));
    QTest::mouseClick(p.File()->findChild<QToolButton*>(QStringLiteral("browse")), Qt::LeftButton);
    // The runner is set on the class, not on one dialog, and it refers to locals of this test, so
    // it must be removed before they go out of scope.
    QXCFileDialog::SetModalRunner(nullptr);
    EXPECT_EQ(seen.title, "Select Markup File");
    EXPECT_EQ(seen.filters,
              (QStringList{"Quorvex Markup Files (*.qxm *.xml *.olmx)", "Quorvex Markup Format (*.qxm)",
                           "XML Markup (*.olmx *.xml)", "All Files (*)"}));
    p.page->OnOK();
    EXPECT_EQ(p.page->GetDefaultFile(), chosen);

    // A page confirmed without changes must return the full 300 characters, neither cut nor
    // replaced.
    FilePage kept(10, longPath);
    kept.page->OnOK();
    EXPECT_EQ(kept.page->GetDefaultFile(), longPath);
    EXPECT_EQ(kept.page->GetExtension(), "qxm");
}

TEST(FileDialogFilters, AllFilesListsNamesWithoutADot)
{
    qx::test::TempFolder dir;
    // One name without a dot and one with. Qt takes "*.*" literally and wants a dot, so PLOT001
    // shows up only if the dialog turns that pattern into "*".
    dir.Write(QStringLiteral("PLOT001"), "IN;");
    dir.Write(QStringLiteral("a.plt"), "IN;");
    QXCFileDialog dialog(true, QString(), QString(), QXCFileDialog::kHideReadOnly,
                         QStringLiteral("All Files (*.*)|*.*||"));
    EXPECT_EQ(dialog.nameFilters(), QStringList{QStringLiteral("All Files (*)")});
    dialog.setDirectory(dir.Path());
    dialog.show();
    // "listView" is the object name Qt's own widget file dialog gives its list of files.
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(view, nullptr);
    QStringList listed;
    // Refills `listed` on each call, so after the wait it holds the last poll. Sorting makes the
    // order fixed: the capital P comes before the small a.
    const auto names = [&] {
        listed.clear();
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
        listed.sort();
        return listed;
    };
    // Qt's file system model reads folders in the background, so the rows turn up some time after
    // show(). The wait polls for up to five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return names().size() == 2; }, 5000));
    EXPECT_EQ(listed, (QStringList{"PLOT001", "a.plt"}));
    dialog.reject();
}

} // namespace
