// Save As: the formats offered, the proposed name, the questions of very large PDF pages, the
// options button, and a password or permission that never outlives the command.
#include "docview/QuorvexDoc.h"

#include "app/Settings.h"
#include "docview/DocFixtures.h"
#include "docview/QXCFileDialogExport.h"
#include "docview/RecordingFrame.h"
#include "export/ExportTestSupport.h"
#include "support/OutsideTools.h"
#include "support/RecordingPrompt.h"
#include "support/TempFolder.h"
#include "support/TempProfile.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using qx::PromptAnswer;

// Runs the Save As command of a document from start to end without showing a dialog. The fixture
// puts known export settings in place, and a modal runner takes the place of the person at the
// file dialog, noting what was offered before it picks or cancels. Each test opens a small
// document, installs a runner and calls OnFileSaveAs, then looks at the written file, the prompts,
// the recorded frame calls or the shared settings. The runner must be installed before the
// command, and theSettings is global, so what one test changes can reach the next.
struct DialogSeen {
    QStringList filters;
    QString selectedFilter;
    QString proposedName;
};

class SaveAs : public ::testing::Test {
protected:
    // Printing and copying start withheld and a password is set, so ExpectSecurityReset can pass
    // only if the command itself put these back.
    void SetUp() override
    {
        theSettings.PdfLargeFormat = 0;
        theSettings.MultiFile = 0;
        theSettings.ScalingType = 0;
        theSettings.ExportScale = 1.0;
        theSettings.SaveAsOpenFolder = 0;
        theSettings.LastExportPath = dir.Path();
        theSettings.LastExportFormatName = QStringLiteral("Adobe PDF");
        // Protection chosen for this one conversion.
        theSettings.SavePassword = QStringLiteral("secret");
        theSettings.AllowPrinting = 0;
        theSettings.AllowCopying = 0;
    }
    // The runner made by Answer holds a pointer to this fixture, so it must be gone before the
    // fixture is destroyed.
    void TearDown() override
    {
        QXCFileDialog::SetModalRunner(nullptr);
        theSettings.ResetSaveSecurity();
    }

    // The person picks this file and filter entry (by display name), or cancels when the path is
    // empty; what the dialog offered is kept in seen.
    void Answer(const QString& path, const QString& formatName)
    {
        QXCFileDialog::SetModalRunner([this, path, formatName](QXCFileDialog& dialog) {
            // Read before anything is selected below, so seen holds the dialog's own proposal and
            // not the answer.
            seen.filters = dialog.nameFilters();
            seen.selectedFilter = dialog.selectedNameFilter();
            seen.proposedName = dialog.GetPathName();
            if (path.isEmpty())
                return int(QDialog::Rejected);
            for (const QString& f : seen.filters)
                if (f.startsWith(formatName + QStringLiteral(" (")))
                    dialog.selectNameFilter(f);
            dialog.selectFile(path);
            return int(QDialog::Accepted);
        });
    }

    std::unique_ptr<CQuorvexDoc> Open(const QString& name, const QByteArray& bytes)
    {
        auto doc = std::make_unique<CQuorvexDoc>();
        // EXPECT, because gtest's ASSERT macros can't be used in a function that returns a value.
        EXPECT_TRUE(doc->OnOpenDocument(dir.Write(name, bytes)));
        return doc;
    }

    void ExpectSecurityReset()
    {
        EXPECT_TRUE(theSettings.SavePassword.isEmpty());
        EXPECT_EQ(theSettings.AllowPrinting, 1);
        EXPECT_EQ(theSettings.AllowCopying, 1);
        EXPECT_EQ(theSettings.AllowModifications, 1);
    }

    qx::test::TempProfile profile;
    qx::test::TempFolder dir;
    qx::test::RecordingFrame frame;
    // Members are constructed before SetUp runs, so this receives the settings' addresses before
    // SetUp changes their values.
    qx::test::SettingsRestore restore{&theSettings.PdfLargeFormat, &theSettings.MultiFile,
                                      &theSettings.ScalingType, &theSettings.SaveAsOpenFolder};
    DialogSeen seen;
};

// The remembered DXF is not among the 14 raster formats, so the selection falls to PDF and the
// proposed name follows it: scan.cal becomes scan.pdf. The empty path cancels the dialog, and the
// protection must be reset even then.
TEST_F(SaveAs, RasterDocumentsAreOfferedRasterFormatsOnly)
{
    theSettings.LastExportFormatName = QStringLiteral("AutoDesk DXF");
    const auto doc = Open(QStringLiteral("scan.cal"), qx::test::CalsPage(64, 48, 200));
    Answer(QString(), QString());
    doc->OnFileSaveAs();
    EXPECT_EQ(seen.filters.size(), 14);
    EXPECT_FALSE(seen.filters.join(u'|').contains(QStringLiteral("DXF")));
    EXPECT_EQ(seen.selectedFilter, "Adobe PDF (*.pdf)");
    EXPECT_EQ(seen.proposedName, dir.File(QStringLiteral("scan.pdf")));
    ExpectSecurityReset();
}

// Here the remembered DXF is on offer and stays selected. The input has no extension, so the
// proposal gains one: plan becomes plan.dxf.
TEST_F(SaveAs, VectorDocumentsAreOfferedEveryFormat)
{
    theSettings.LastExportFormatName = QStringLiteral("AutoDesk DXF");
    const auto doc = Open(QStringLiteral("plan"), qx::test::HpglPages(1));
    Answer(QString(), QString());
    doc->OnFileSaveAs();
    EXPECT_EQ(seen.filters.size(), 19);
    EXPECT_EQ(seen.selectedFilter, "AutoDesk DXF (*.dxf)");
    EXPECT_EQ(seen.proposedName, dir.File(QStringLiteral("plan.dxf")));
}

TEST_F(SaveAs, ChosenFormatAndFolderAreRemembered)
{
    const auto doc = Open(QStringLiteral("plan.plt"), qx::test::HpglPages(2));
    // A folder other than the one SetUp remembered, so the check of LastExportPath shows a real
    // change.
    qx::test::TempFolder other;
    const QString out = other.File(QStringLiteral("plan.svg"));
    Answer(out, QStringLiteral("Scalable Vector Graphics"));
    doc->OnFileSaveAs();
    EXPECT_TRUE(qx::test::XmlWellFormed(out));
    EXPECT_EQ(theSettings.LastExportFormatName, "Scalable Vector Graphics");
    EXPECT_EQ(theSettings.LastExportPath, other.Path() + u'/');
    EXPECT_TRUE(frame.calls.contains(QStringLiteral("SetStatusMessage Converting...")));
    // The closing empty message takes "Converting..." off the status bar.
    EXPECT_EQ(frame.calls.last(), "SetStatusMessage ");
    ExpectSecurityReset();
}

// A 300 inch page is 21600 points wide. Yes writes it with a user unit of 4, so the stored width
// is 21600 / 4 = 5400 points, and the choice stays in PdfLargeFormat. Retry writes the 2000 inch
// page 40 inches wide, 2880 points. No and Cancel write nothing, and none of these three changes
// the setting.
TEST_F(SaveAs, LargePdfQuestionsAndTheirAnswers)
{
    struct Case {
        const char* name;
        int inches;
        PromptAnswer answer;
        bool written;
        const char* marker; // in the written file
        double pageWidth;   // points
    };
    const Case cases[] = {
        {"yes", 300, PromptAnswer::Yes, true, "/UserUnit 4", 300 * 18.0},
        {"no", 300, PromptAnswer::No, false, nullptr, 0},
        {"retry", 2000, PromptAnswer::Retry, true, nullptr, 40 * 72.0},
        {"cancel", 2000, PromptAnswer::Cancel, false, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again each round, since the Yes case leaves 1 behind.
        theSettings.PdfLargeFormat = 0;
        // pdfinfo opens a file with withheld permissions, not one with a password.
        theSettings.SavePassword = c.written ? QString() : QStringLiteral("secret");
        // Withheld even in the rounds without a password, so the reset check still has something
        // to prove.
        theSettings.AllowPrinting = 0;
        // HPGL/2 has 1016 units to the inch and coordinates start at 0, so 300 inches end at
        // 304799 and the 10 inch height at 10159.
        const QByteArray plot =
            "IN;SP1;PU0,0;PD" + QByteArray::number(c.inches * 1016 - 1) + ",10159;PU;SP0;";
        const auto doc = Open(QStringLiteral("big.plt"), plot);
        const QString out = dir.File(QStringLiteral("big.pdf"));
        // The rounds share one output name; a file left by an earlier round would make a refused
        // one look written.
        QFile::remove(out);
        Answer(out, QStringLiteral("Adobe PDF"));
        qx::test::RecordingPrompt prompt({c.answer});
        doc->OnFileSaveAs();
        // A protected file also warns that it makes no PDF/A claim.
        EXPECT_EQ(prompt.Questions(QStringLiteral("PDF Exporter")).size(), 1u);
        EXPECT_EQ(QFile::exists(out), c.written);
        if (c.written) {
            if (c.marker) {
                EXPECT_NE(qx::test::ReadFileBytes(out).find(c.marker), std::string::npos);
            }
            double w = 0, h = 0;
            ASSERT_TRUE(qx::test::PdfPageSize(out, w, h));
            EXPECT_NEAR(w, c.pageWidth, 1.0);
        }
        EXPECT_EQ(theSettings.PdfLargeFormat, c.answer == PromptAnswer::Yes ? 1 : 0);
        ExpectSecurityReset();
    }
}

TEST_F(SaveAs, AFileThatCannotBeCreatedIsReported)
{
    const auto doc = Open(QStringLiteral("plan.plt"), qx::test::HpglPages(1));
    // The folder doesn't exist, so the file can't be created; the command must report that once
    // and not make the folder.
    Answer(dir.File(QStringLiteral("missing/plan.pdf")), QStringLiteral("Adobe PDF"));
    qx::test::RecordingPrompt prompt;
    doc->OnFileSaveAs();
    const auto errors = prompt.Questions(QStringLiteral("Quorvex Error"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text,
              "Can't create or overwrite file. File is probably opened by another application.");
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("missing"))));
    ExpectSecurityReset();
}

TEST_F(SaveAs, OptionsButtonOpensTheExportOptions)
{
    // Static, so the editor lambda can set it without a capture; the assignment below starts it
    // afresh when the test is repeated in one process.
    static int editedWith = 0;
    editedWith = 0;
    CSettings::SetExportOptionsEditor([](CSettings&, int page) {
        editedWith = page;
        return TRUE;
    });
    const auto doc = Open(QStringLiteral("plan.plt"), qx::test::HpglPages(1));
    QString label;
    QXCFileDialog::SetModalRunner([&label](QXCFileDialog& dialog) {
        // The button is found by its object name. If it is missing, editedWith stays 0 and the
        // expectation below fails without a null pointer being used.
        auto* button = dialog.findChild<QPushButton*>(QStringLiteral("1000"));
        if (button) {
            label = button->text();
            button->click();
        }
        return int(QDialog::Rejected);
    });
    doc->OnFileSaveAs();
    // The editor is installed for the whole process, so it is removed before other tests run.
    CSettings::SetExportOptionsEditor(nullptr);
    EXPECT_EQ(editedWith, 1);
    EXPECT_EQ(label, theSettings.GetTranslatedString(0, 0));
}

} // namespace

// Three names must be refused: the input itself, a symbolic link to it and a FIFO. After each
// refusal the dialog opens again and the second name is written, while the input, the link and the
// FIFO stay as they were.
TEST_F(SaveAs, AnOutputThatWouldReplaceTheOpenFileAsksForAnotherName)
{
    const auto doc = Open(QStringLiteral("plan.plt"), qx::test::HpglPages(1));
    const QString plan = dir.File(QStringLiteral("plan.plt"));
    const QByteArray bytes = qx::test::FileContents(plan);
    ASSERT_TRUE(QFile::link(plan, dir.File(QStringLiteral("link.plt"))));
    // A plain open of a FIFO for writing waits for a reader, so an export that got that far would
    // hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.File(QStringLiteral("fifo.plt"))).constData(), 0600), 0);
    struct Case {
        QString refused;
        QString said;
    };
    const Case cases[] = {
        {plan, plan + QStringLiteral(" is the same file as the input ") + plan},
        {dir.File(QStringLiteral("link.plt")), QStringLiteral(" is the same file as the input ") + plan},
        {dir.File(QStringLiteral("fifo.plt")), QStringLiteral(" is not a regular file")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused.toStdString());
        const QString other = dir.File(QStringLiteral("other.plt"));
        // Removed each round, so the final check proves that this round wrote it.
        QFile::remove(other);
        // The person first picks the refused name, then, asked again, another one.
        QStringList proposed;
        // Captures by reference because it is used only within this round; the next round replaces
        // it and TearDown removes the last one.
        QXCFileDialog::SetModalRunner([&](QXCFileDialog& dialog) {
            proposed << dialog.GetPathName();
            for (const QString& f : dialog.nameFilters())
                if (f.startsWith(QStringLiteral("HPGL/2 (")))
                    dialog.selectNameFilter(f);
            // The name was just appended, so size 1 means the first showing; each later one gets
            // the acceptable name.
            dialog.selectFile(proposed.size() == 1 ? c.refused : other);
            return int(QDialog::Accepted);
        });
        qx::test::RecordingPrompt prompt;
        doc->OnFileSaveAs();
        ASSERT_EQ(proposed.size(), 2);
        EXPECT_EQ(proposed[1], c.refused) << "the dialog comes back with the refused name";
        const auto asked = prompt.Questions(QStringLiteral("Save As"));
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_TRUE(asked[0].text.contains(c.said)) << asked[0].text.toStdString();
        // Unchanged bytes show that nothing was written to the input, neither directly nor through
        // the link.
        EXPECT_EQ(qx::test::FileContents(plan), bytes);
        EXPECT_TRUE(QFileInfo(dir.File(QStringLiteral("link.plt"))).isSymLink());
        struct stat st {};
        // lstat describes the entry itself without following a link, so this proves that the FIFO
        // was not replaced by a file.
        ASSERT_EQ(::lstat(QFile::encodeName(dir.File(QStringLiteral("fifo.plt"))).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        EXPECT_FALSE(qx::test::FileContents(other).isEmpty()) << "the other name is written";
    }
}
