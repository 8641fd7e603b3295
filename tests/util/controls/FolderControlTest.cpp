// The folder control in a small dialog that binds it the way the program's dialogs do: its
// button, its text both ways, and the check that keeps the dialog open on a folder that is none.
#include "util/controls/DataExchange.h"
#include "util/controls/GetFolderControl.h"
#include "util/controls/ModifyButton.h"

#include "support/ModalDialog.h"
#include "support/RecordingPrompt.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using qx::util::CDataExchange;

// A dialog with one folder control (1150) bound to `folder`, checked by `checkFlags`, and a
// second edit to take the focus.
class FolderDialog : public QDialog {
public:
    // With flags of 1 the text has to name a folder; with 0 whatever it holds passes.
    explicit FolderDialog(int checkFlags = 1) : m_nCheckFlags(checkFlags)
    {
        auto* layout = new QVBoxLayout(this);
        control = new CGetFolderControl(this);
        control->setObjectName(QStringLiteral("1150"));
        control->setMinimumWidth(300);
        layout->addLayout(CGetFolderControl::MakeRow(control));
        other = new QLineEdit(this);
        layout->addWidget(other);
    }

    // One routine serves both directions: FALSE fills the control from `folder`, TRUE reads the
    // control back into `folder` and lets the check judge it. The control is set up first and
    // checked last. The result is false once a step has marked the exchange as failed.
    bool Exchange(BOOL save)
    {
        CDataExchange dx(this, save);
        qx::util::DDX_GetFolderControl(&dx, 1150, *control, 0, QStringLiteral("Output"));
        qx::util::DDX_GetFolderControlText(&dx, *control, folder);
        qx::util::DDV_GetFolderControl(&dx, *control, m_nCheckFlags);
        return !dx.m_bFailed;
    }
    // A failed exchange never reaches QDialog::accept(), so the dialog stays open and its result
    // is not Accepted.
    void accept() override
    {
        if (Exchange(TRUE))
            QDialog::accept();
    }

    CGetFolderControl* control;
    QLineEdit* other;
    QString folder;

private:
    int m_nCheckFlags;
};

// hasFocus() is true only in an active window, so the tests that look at the focus must wait for
// the activation first.
void ShowActive(QWidget& window)
{
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

TEST(FolderControl, TextLosesOneTrailingSlashBothWays)
{
    // Only one slash goes, so "/data//" keeps one; the root "/" stays whole, and a closing
    // backslash is not taken for a slash.
    const std::pair<const char*, const char*> cases[] = {{"/data/", "/data"},
                                                         {"/data//", "/data/"},
                                                         {"/", "/"},
                                                         {"/data", "/data"},
                                                         {"C:\\data\\", "C:\\data\\"}};
    for (const auto& [given, kept] : cases) {
        // Flags of 0 switch the folder check off, as these paths need not exist.
        FolderDialog dialog(0);
        dialog.folder = QString::fromLatin1(given);
        dialog.Exchange(FALSE);
        EXPECT_EQ(dialog.control->text(), QString::fromLatin1(kept)) << given;
        // The first exchange has already shortened the text, so the raw one is put back to test
        // the way out of the control on its own.
        dialog.control->setText(QString::fromLatin1(given));
        ASSERT_TRUE(dialog.Exchange(TRUE));
        EXPECT_EQ(dialog.folder, QString::fromLatin1(kept)) << given;
    }
}

TEST(FolderControl, TheButtonSitsAtTheEditsRightAndCancellingKeepsTheText)
{
    qx::test::TempFolder dir;
    FolderDialog dialog;
    dialog.folder = dir.Path();
    dialog.Exchange(FALSE);
    ShowActive(dialog);

    auto* button = dialog.findChild<CModifyButton*>(QStringLiteral("100"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("..."));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Modify"));
    const QRect edit = dialog.control->geometry();
    // The width is worked out in whole numbers: an edit 24 pixels high gets a button of 24 * 8 /
    // 10 = 19 pixels.
    EXPECT_EQ(button->geometry(),
              QRect(edit.x() + edit.width(), edit.y(), edit.height() * 8 / 10, edit.height()));
    EXPECT_LE(button->geometry().right(), dialog.rect().right()) << "the dialog leaves room for it";

    QString title;
    qx::test::WhenShown<QFileDialog>([&](QFileDialog& chooser) {
        title = chooser.windowTitle();
        chooser.reject();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(title, QStringLiteral("Output"));
    EXPECT_EQ(dialog.control->text(), dir.Path());

    QDir(dir.Path()).mkdir(QStringLiteral("chosen"));
    qx::test::WhenShown<QFileDialog>([&](QFileDialog& chooser) {
        chooser.setDirectory(dir.File(QStringLiteral("chosen")));
        // QFileDialog::accept() is protected, but the same virtual function is public in QDialog;
        // through the cast the file dialog's own version still runs.
        static_cast<QDialog&>(chooser).accept();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    // Both sides are resolved to canonical paths, so a temporary folder reached through a symbolic
    // link still compares equal.
    EXPECT_EQ(QDir(dialog.control->text()).canonicalPath(), QDir(dir.File("chosen")).canonicalPath());
}

TEST(FolderControl, TheCheckKeepsTheDialogOpenOnWhatIsNoFolder)
{
    qx::test::TempFolder dir;
    const QString file = dir.Write(QStringLiteral("plan.plt"), "IN;");
    QDir(dir.Path()).mkdir(QStringLiteral("real"));
    QFile::link(dir.File(QStringLiteral("real")), dir.File(QStringLiteral("link")));
    // A folder whose path is 300 characters long.
    QString deep = dir.Path();
    // Each pass adds a slash and at most 60 letters, and the last pass only what is lacking: from
    // 280 characters it adds a slash and 19 letters. Short names keep each part of the path within
    // what file systems allow for one name.
    while (deep.size() < 300)
        deep += u'/' + QString(std::min<qsizetype>(60, 300 - deep.size() - 1), u'd');
    ASSERT_TRUE(QDir().mkpath(deep));
    ASSERT_EQ(deep.size(), 300);

    struct Case {
        QString text;
        int flags;
        bool passes;
    };
    const Case cases[] = {
        {dir.File(QStringLiteral("missing")), 1, false},
        {file, 1, false},
        {QStringLiteral("C:\\data"), 1, false},
        {QString(), 1, false},
        {dir.File(QStringLiteral("real")), 1, true},
        {dir.File(QStringLiteral("link")), 1, true},
        {dir.File(QStringLiteral("real/")), 1, true},
        {deep, 1, true},
        {QString(), 0, true},
        {dir.File(QStringLiteral("missing")), 0, true},
    };
    for (const Case& c : cases) {
        // A new prompt for each case, so its texts hold only what this case asked.
        qx::test::RecordingPrompt prompt;
        FolderDialog dialog(c.flags);
        dialog.Exchange(FALSE);
        ShowActive(dialog);
        // The focus starts elsewhere, so finding it on the control afterwards proves that the
        // failed check moved it there.
        dialog.other->setFocus();
        dialog.control->setText(c.text);
        dialog.accept();
        if (c.passes) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.text.toStdString();
            EXPECT_TRUE(prompt.texts.isEmpty()) << c.text.toStdString();
            continue;
        }
        EXPECT_EQ(prompt.texts, QStringList({"Please Select a Valid Folder"})) << c.text.toStdString();
        EXPECT_TRUE(dialog.isVisible()) << c.text.toStdString();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(dialog.control->hasFocus()) << c.text.toStdString();
        // The whole text is selected, ready to be typed over; in the empty case both sides are
        // empty.
        EXPECT_EQ(dialog.control->selectedText(), c.text) << c.text.toStdString();
    }
}

} // namespace
