// The text extraction dialog: the current page's strings in the box, Copy and Save of what the
// box holds after editing.
#include "markup/ui/TextExtract.h"
#include "markup/ui/WindowMarkupDialogs.h"

#include "util/controls/QXCFileDialog.h"
#include "docview/QuorvexDoc.h"
#include "support/ModalDialog.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using qx::markupui::CTextExtract;

QPlainTextEdit* Box(CTextExtract& dialog)
{
    return dialog.findChild<QPlainTextEdit*>(QStringLiteral("1150"));
}

// ASSERT_NE leaves only this helper, not the test that called it, and it needs a function
// returning void. The check keeps a missing button from being dereferenced.
void Press(QWidget& dialog, const char* id)
{
    auto* button = dialog.findChild<QPushButton*>(QLatin1String(id));
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

TEST(TextExtractDialog, ShowsTheCurrentPagesStringsAndCopiesWhatTheBoxHolds)
{
    qx::test::TempFolder dir;
    CQuorvexDoc doc;
    // In HP-GL, LB starts a label that runs up to the character 3, and PG ends the page. That puts
    // Door and Window 2 on the first page and Roof on the second.
    ASSERT_TRUE(doc.OnOpenDocument(dir.Write(
        "labels.plt",
        "IN;SP1;PU0,0;PD1000,1000;PU;PA100,100;LBDoor\x03;PA100,500;LBWindow 2\x03;PG;PA0,0;LBRoof\x03;SP0;")));
    ASSERT_TRUE(doc.HasText());
    int loaded = 0;
    doc.SetPage(1, loaded);

    CTextExtract onSecond;
    onSecond.m_pDocument = &doc;
    // Called directly so the box fills without a modal loop. Document and page have to be set
    // before it, because the strings are those of the page current at that time.
    onSecond.OnInitDialog();
    EXPECT_EQ(Box(onSecond)->toPlainText(), "Roof\n");

    doc.SetPage(0, loaded);
    CTextExtract dialog;
    dialog.m_pDocument = &doc;
    dialog.OnInitDialog();
    // Strings appear in the order of the file, each followed by a line break, including the last.
    EXPECT_EQ(Box(dialog)->toPlainText(), "Door\nWindow 2\n");
    Box(dialog)->setPlainText("Door 1\nWindow 2\n");
    Press(dialog, "1301");
    EXPECT_EQ(QApplication::clipboard()->text(), "Door 1\nWindow 2\n");

    // Without text the box is empty, and Copy empties the clipboard's text.
    CTextExtract empty;
    empty.OnInitDialog();
    EXPECT_TRUE(Box(empty)->toPlainText().isEmpty());
    Press(empty, "1301");
    EXPECT_EQ(QApplication::clipboard()->text(), "");
}

TEST(TextExtractDialog, SaveWritesTheEditedTextUnlessTheFileDialogIsCancelled)
{
    qx::test::TempFolder dir;
    const QString path = dir.File("strings.txt");
    struct Seen {
        QString suffix;
        QStringList filters;
        bool overwritePrompt = false;
    } seen;
    bool accept = false;
    // Answers the file dialog in place of a person. The lambda refers to locals of this test, so
    // the runner is cleared again before they go out of scope.
    QXCFileDialog::SetModalRunner([&](QXCFileDialog& files) {
        seen = {files.defaultSuffix(), files.nameFilters(),
                !files.testOption(QFileDialog::DontConfirmOverwrite)};
        // The path is selected even when the answer is Rejected, so the missing file after the
        // first press shows that the result was obeyed.
        files.selectFile(path);
        return accept ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    CTextExtract dialog;
    dialog.OnInitDialog();
    Box(dialog)->setPlainText(QStringLiteral("\u00B0C 50\u20AC\nx"));

    Press(dialog, "4");
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(seen.suffix, "txt");
    EXPECT_EQ(seen.filters, (QStringList{"Text File (*.txt)", "All Files (*)"}));
    EXPECT_TRUE(seen.overwritePrompt);

    accept = true;
    Press(dialog, "4");
    QXCFileDialog::SetModalRunner(nullptr);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes are UTF-8 without a byte order mark and with a bare line feed. The literal is
    // split after B0 because the following C would otherwise be read as another hex digit.
    EXPECT_EQ(file.readAll(), QByteArray("\xC2\xB0"
                                         "C 50\xE2\x82\xAC\nx"));
}

// ExtractText blocks until the callback closes the dialog; a null document must still open it.
TEST(TextExtractDialog, WindowDialogsShowItModallyOverTheDocument)
{
    qx::test::WhenShown<CTextExtract>([](CTextExtract& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Extract Text From File");
        Press(dialog, "1");
    });
    qx::markupui::WindowMarkupDialogs().ExtractText(nullptr);
}

} // namespace
