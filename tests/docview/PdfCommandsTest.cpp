// Add PDF Signature and Append File from the view: what the signer is handed (one private
// parameter file, gone afterwards whatever the signer did), how a signer that did not sign is
// reported, and an appended file's pages in the document, the view and the page panes.
#include "app/Settings.h"
#include "docview/DocFixtures.h"
#include "docview/GetSignatureData.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "docview/RecordingFrame.h"
#include "export/ExportTestSupport.h"
#include "export/raster/TiffExport.h"
#include "platform/Process.h"
#include "platform/ProfileStore.h"
#include "platform/TempFile.h"
#include "readers/FileLoad.h"
#include "support/OutsideTools.h"
#include "support/RecordingPrompt.h"
#include "support/TempFolder.h"
#include "support/TempProfile.h"
#include "support/TestCertificate.h"
#include "util/controls/QXCFileDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Types the text key by key; QTest's own typing knows ASCII keys only, so any other letter is one
// key press carrying its text, as a keyboard layout that has it sends it.
void Type(QWidget* edit, const QString& text)
{
    for (const QChar c : text) {
        // The key code comes from the upper-case letter: "ö" (U+00F6) is sent as key 0xD6, which
        // is Qt::Key_Odiaeresis, while the event's text keeps the lower-case letter.
        if (c.unicode() < 0x80)
            QTest::keyClick(edit, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key(c.toUpper().unicode()), QString(c),
                                Qt::NoModifier);
    }
}

// The signature dialog as a user fills it: typed texts, "From Storage" as asked, then OK.
struct Entries {
    // The cases below fill these members by position, so a new or moved member shifts every later
    // value in them.
    bool fromStorage = false;
    QString output, certificate, password, reason, location, contact, image;
    int placement = 3; // the dialog's own choice unless the user picks another (-1: none)
};

// Finds the dialog's widgets by their object names, which are numeric control ids, and works them
// with real key and mouse events. The final click closes the dialog, so its result can be read as
// soon as this returns.
void Fill(CGetSignatureData& d, const Entries& e)
{
    auto* store = d.findChild<QCheckBox*>(QStringLiteral("1461"));
    // The click toggles, so it is made only when the box differs from what is asked. It comes
    // before the typing because the enabled state of the edits is read afterwards.
    if (store->isChecked() != e.fromStorage)
        QTest::mouseClick(store, Qt::LeftButton);
    const std::pair<const char*, const QString*> edits[] = {
        {"1464", &e.output},   {"1465", &e.certificate}, {"1463", &e.password}, {"1150", &e.reason},
        {"1144", &e.location}, {"1151", &e.contact},     {"1466", &e.image}};
    for (const auto& [id, text] : edits) {
        auto* edit = d.findChild<QLineEdit*>(QLatin1String(id));
        // A disabled edit is passed over, so its text in the entries never reaches the dialog.
        if (edit->isEnabled())
            Type(edit, *text);
    }
    d.findChild<QComboBox*>(QStringLiteral("1149"))->setCurrentIndex(e.placement);
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
}

// Decodes the parameter file by hand as little-endian UTF-16, independently of the code that wrote
// it. Reading starts at byte 2, behind the byte order mark, and joins each low byte with the high
// byte after it: F6 00 becomes 0x00F6, "ö".
QStringList Lines(const QByteArray& bytes)
{
    QString text;
    for (qsizetype i = 2; i + 1 < bytes.size(); i += 2)
        text += QChar(char16_t(quint8(bytes[i]) | quint8(bytes[i + 1]) << 8));
    // Each line ends with CR LF, so nine lines split into ten pieces, the last one empty. Empty
    // lines in between are kept, since a value is known only by its position.
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // After the last line end.
    lines.removeLast();
    return lines;
}

// Names of the parameter files still in the private temporary folder, hidden ones included; an
// empty list means the command cleaned up after itself.
QStringList ParameterFilesLeft()
{
    return QDir(qx::PrivateTempFolder()).entryList({QStringLiteral("qxp*")}, QDir::Files | QDir::Hidden);
}

// Gives each test an open PDF document in a view, a replaceable signer and a scripted signature
// dialog. InstallStub sets which program the command starts, and Sign runs the command and answers
// its dialog.
class PdfCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The PDF is produced here by loading a plot and exporting its first page. The plot file
        // stays in the folder, and OnlyAPdfDocumentCanBeSigned opens it as its document that is
        // not a PDF.
        const QString plot = dir.Write(QStringLiteral("plan.plt"),
                                       "IN;SP1;PU0,0;PD10160,0,10160,7620,0,7620,0,0;PD10160,7620;SP0;");
        CZuvezed model;
        ASSERT_EQ(qx::model::LoadDrawingFile(plot, 0, &model, 0), S_OK);
        pdf = dir.File(QStringLiteral("plan.pdf"));
        ASSERT_EQ(qx::test::ExportFirstPage(model, 1, pdf), S_OK);
        ASSERT_TRUE(doc.OnOpenDocument(pdf));
        ASSERT_TRUE(doc.IsPdfFile());
        view.SetDocument(&doc);
    }
    void TearDown() override
    {
        // The runners and the signer path are shared by the whole process and would carry over
        // into later tests. The signature runner also refers to locals of Sign, so it must not be
        // called once Sign has returned.
        CGetSignatureData::SetRunner(nullptr);
        QXCFileDialog::SetModalRunner(nullptr);
        theSettings.PdfSignPath.clear();
    }

    // A signer that records its arguments, its parameter file and that file's mode, then runs
    // `then` (a shell line).
    void InstallStub(const QByteArray& then)
    {
        const QByteArray rec = QFile::encodeName(dir.Path());
        // The parameter file is gone once the command returns, so the script saves all the
        // evidence while it runs: argument count, path, mode and a copy of the contents. `then`
        // comes last, so the records exist even when it fails or hangs. The folder is put between
        // single quotes and must not contain one itself.
        const QString stub = dir.Write(QStringLiteral("stub.sh"), "#!/bin/sh\n"
                                                                  "printf '%s\\n' \"$#\" > '" +
                                                                      rec +
                                                                      "/argc'\n"
                                                                      "printf '%s' \"$1\" > '" +
                                                                      rec +
                                                                      "/path'\n"
                                                                      "stat -c %a \"$1\" > '" +
                                                                      rec +
                                                                      "/mode'\n"
                                                                      "cp \"$1\" '" +
                                                                      rec + "/params'\n" + then + "\n");
        // Without the owner's execute right the script could not be started as a program.
        QFile(stub).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        theSettings.PdfSignPath = stub;
    }
    QString Recorded(const char* name) const
    {
        return QString::fromUtf8(qx::test::FileContents(dir.File(QLatin1String(name)))).trimmed();
    }
    // Runs the command with the dialog filled as given; whether the dialog was shown.
    bool Sign(const Entries& entries)
    {
        bool shown = false;
        // Replaces the modal loop: the dialog is filled and closed within this call, and its own
        // result goes back to the command as the user's answer.
        CGetSignatureData::SetRunner([&](CGetSignatureData& d) {
            shown = true;
            Fill(d, entries);
            return d.result();
        });
        view.OnCommand(ID_ADD_PDF_SIGNATURE);
        return shown;
    }

    // Members are destroyed in reverse order, so the view goes before the document it shows, and
    // both go before the folder and the profile.
    qx::test::TempProfile profile;
    qx::test::TempFolder dir;
    qx::test::RecordingFrame frame;
    QString pdf;
    CQuorvexDoc doc;
    CQuorvexView view;
};

TEST_F(PdfCommands, SignerGetsOnePrivateParameterFileOfNineLines)
{
    // The stub writes no signed file, yet no prompt is expected at the end: an exit code of 0 is
    // enough for the command to stay silent.
    InstallStub("exit 0");
    qx::test::RecordingPrompt prompt;
    struct Case {
        const char* what;
        Entries entries;
        QStringList lines;
    };
    const QString out = dir.File(QStringLiteral("signed.pdf"));
    // The expected lines are the open PDF followed by the entries in their own order, from output
    // to placement. A field left empty still takes its line, which keeps the count at nine.
    const Case cases[] = {
        {"certificate file",
         {false, out, "/keys/me.p12", "pw ö", "Approved", "Größe", "me@example.org", "/img/s.png", 0},
         {pdf, out, "/keys/me.p12", "pw ö", "Approved", "Größe", "me@example.org", "/img/s.png", "0"}},
        {"from storage, no image",
         {true, out, "", "", "a) \\b", "", "", "", 3},
         {pdf, out, "", "", "a) \\b", "", "", "", "3"}},
        {"no placement chosen",
         {true, out, "", "", "", "", "", "", -1},
         {pdf, out, "", "", "", "", "", "", "-1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Sign(c.entries));
        EXPECT_EQ(Recorded("argc"), "1");
        const QFileInfo path(Recorded("path"));
        EXPECT_EQ(path.absolutePath(), QFileInfo(qx::PrivateTempFolder()).absoluteFilePath());
        EXPECT_TRUE(path.fileName().startsWith("qxp") && path.fileName().endsWith(".tmp"))
            << path.fileName().toStdString();
        // The stub could read the file at this path while it ran; after the command it must no
        // longer exist.
        EXPECT_FALSE(path.exists());
        EXPECT_EQ(Recorded("mode"), "600");
        const QByteArray bytes = qx::test::FileContents(dir.File(QStringLiteral("params")));
        EXPECT_TRUE(bytes.startsWith("\xFF\xFE"));
        // The length is given because the text holds zero bytes, at the first of which a plain
        // literal would end.
        EXPECT_TRUE(bytes.endsWith(QByteArray("\r\0\n\0", 4)));
        EXPECT_EQ(Lines(bytes), c.lines);
    }
    EXPECT_TRUE(prompt.texts.isEmpty()) << prompt.texts.join(u'\n').toStdString();
}

TEST_F(PdfCommands, SignerThatDidNotSignIsReportedAndTheFileIsGone)
{
    struct Case {
        const char* what;
        QByteArray stub; // empty: no signer where the settings point
        const char* reported;
    };
    const Case cases[] = {
        {"refused", "echo 'wrong password for the certificate file' >&2; exit 2",
         "The PDF file was not signed: wrong password for the certificate file"},
        {"never ends", "sleep 30", "The PDF signer did not finish in time and was stopped."},
        {"missing", "", "The PDF signer could not be started"},
    };
    // Shortens the wait so that the "sleep 30" case is ended by the timeout and not by the script
    // finishing.
    qx::Profile().WriteProfileInt(QStringLiteral("Workspace (Unicode)"), QStringLiteral("PdfSignTimeout"), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.stub.isEmpty())
            theSettings.PdfSignPath = dir.File(QStringLiteral("no-signer"));
        else
            InstallStub(c.stub);
        // A new recorder for each case, so the count of one below covers this case alone.
        qx::test::RecordingPrompt prompt;
        ASSERT_TRUE(Sign({true, dir.File(QStringLiteral("signed.pdf"))}));
        ASSERT_EQ(prompt.texts.size(), 1);
        // Only the beginning is compared, which leaves room for details after it.
        EXPECT_TRUE(prompt.texts[0].startsWith(QLatin1String(c.reported))) << prompt.texts[0].toStdString();
        EXPECT_TRUE(ParameterFilesLeft().isEmpty());
    }
}

TEST_F(PdfCommands, OnlyAPdfDocumentCanBeSigned)
{
    // With a working signer installed, the document's type is what is left to disable the command.
    InstallStub("exit 0");
    CQuorvexDoc plot;
    ASSERT_TRUE(plot.OnOpenDocument(dir.File(QStringLiteral("plan.plt"))));
    view.SetDocument(&plot);
    EXPECT_FALSE(view.GetCommandState(ID_ADD_PDF_SIGNATURE).enabled);
    EXPECT_FALSE(Sign({}));
    // Puts the fixture's document back before `plot` goes out of scope, so the view is not left
    // with a destroyed document.
    view.SetDocument(&doc);
    EXPECT_TRUE(view.GetCommandState(ID_ADD_PDF_SIGNATURE).enabled);
}

// The real signer behind the command: a signed copy, and the signer's reason when it refuses.
TEST_F(PdfCommands, RealSignerSignsOrSaysWhy)
{
    if (!qx::test::HaveTools({"openssl", "pdfsig"}))
        GTEST_SKIP() << "openssl or pdfsig missing";
    const QString certificate = qx::test::MakeTestCertificate(dir.Path(), QStringLiteral("me"), "pw");
    ASSERT_FALSE(certificate.isEmpty());
    theSettings.PdfSignPath = QStringLiteral(QX_BIN_DIR "/viVIVOriv");
    const QString out = dir.File(QStringLiteral("signed.pdf"));
    {
        // The block ends this recorder's life before the next one is created, so the successful
        // run starts with no recorded texts.
        qx::test::RecordingPrompt prompt;
        ASSERT_TRUE(Sign({false, out, certificate, "wrong", "Approved"}));
        ASSERT_EQ(prompt.texts.size(), 1);
        EXPECT_EQ(
            prompt.texts[0],
            "The PDF file was not signed: wrong password for the certificate file, or the file is damaged");
        EXPECT_FALSE(QFile::exists(out));
    }
    qx::test::RecordingPrompt prompt;
    ASSERT_TRUE(Sign({false, out, certificate, "pw", "Approved"}));
    EXPECT_TRUE(prompt.texts.isEmpty()) << prompt.texts.join(u'\n').toStdString();
    // The signature is checked by a separate tool. With -nocert it skips validating the
    // certificate, which was made for this test, and still verifies the signature itself.
    const QByteArray report =
        qx::RunProgram(QStringLiteral("pdfsig"), {QStringLiteral("-nocert"), out}).standardOutput;
    EXPECT_TRUE(report.contains("Signature Validation: Signature is Valid.")) << report.toStdString();
    EXPECT_TRUE(ParameterFilesLeft().isEmpty());
}

// ---- Append File ---------------------------------------------------------------------------------

class AppendFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(doc.OnOpenDocument(dir.Write(QStringLiteral("one.plt"), qx::test::HpglPages(1))));
        view.SetDocument(&doc);
        frame.pagesDocument = &doc;
    }
    void TearDown() override { QXCFileDialog::SetModalRunner(nullptr); }

    // Runs the command with `path` chosen in its dialog.
    void Append(const QString& path)
    {
        // The runner outlives this call, until TearDown or the next Append, so it holds its own
        // copy of the path. Returning Accepted stands for the user's OK.
        QXCFileDialog::SetModalRunner([path](QXCFileDialog& dialog) {
            dialog.selectFile(path);
            return int(QDialog::Accepted);
        });
        frame.calls.clear();
        view.OnCommand(ID_APPEND_FILE);
    }

    qx::test::TempProfile profile;
    qx::test::TempFolder dir;
    qx::test::RecordingFrame frame;
    CQuorvexDoc doc;
    CQuorvexView view;
};

TEST_F(AppendFile, PlotOfThreePagesBecomesPagesTwoToFour)
{
    // Without an entry in the history, the count of 0 below would prove nothing.
    view.GetZoomHistory().Push({1.0, 0, 0, 0});
    qx::test::RecordingPrompt prompt;
    Append(dir.Write(QStringLiteral("three.plt"), qx::test::HpglPages(3)));
    EXPECT_TRUE(prompt.texts.isEmpty());
    EXPECT_EQ(doc.GetPageCount(), 4);
    // One page plus three makes four, and the view moves to the last of them, index 3. The combo
    // call carries that index and the new count, "3 4".
    EXPECT_EQ(doc.GetCurrentPage(), 3);
    EXPECT_EQ(view.GetPage(), 3);
    EXPECT_EQ(view.GetZoomHistory().count, 0);
    EXPECT_TRUE(frame.calls.contains("UpdatePageThumbnail 3"));
    EXPECT_TRUE(frame.calls.contains("FillPagesPane doc"));
    EXPECT_TRUE(frame.calls.contains("UpdatePageCombo 3 4"));
}

TEST_F(AppendFile, RasterOntoAPlotIsRefusedAndNothingChanges)
{
    const QString tiff = dir.File(QStringLiteral("scan.tif"));
    // Writes a real one-page raster file, so the refusal concerns its kind and not a missing or
    // unreadable file.
    CTiffExport dev;
    ASSERT_EQ(dev.Begin(tiff, 0, 0, 200, 150, 1), S_OK);
    dev.SetPageExtent(0, 0, 200, 150);
    dev.Rectangle(20, 20, 180, 130, 1);
    ASSERT_EQ(dev.NewPage(), S_OK);
    ASSERT_EQ(dev.End(), S_OK);
    // This entry has to survive: a refused file must leave the zoom history as it was, unlike a
    // successful append, which empties it.
    view.GetZoomHistory().Push({1.0, 0, 0, 0});
    qx::test::RecordingPrompt prompt;
    Append(tiff);
    // The user is told the file was not taken.
    ASSERT_EQ(prompt.texts.size(), 1);
    EXPECT_TRUE(prompt.texts[0].startsWith("\"scan.tif\" was not appended")) << prompt.texts[0].toStdString();
    EXPECT_EQ(doc.GetPageCount(), 1);
    EXPECT_EQ(view.GetPage(), 0);
    EXPECT_EQ(view.GetZoomHistory().count, 1);
    // The filter matches any call with "Page" in its name, so combo, thumbnail and pane updates
    // are all ruled out at once.
    EXPECT_TRUE(frame.calls.filter("Page").isEmpty()) << frame.calls.join(u'\n').toStdString();
}

TEST_F(AppendFile, DialogOpensInTheLastFolderWithTheLastFilter)
{
    const QString folder = dir.File(QStringLiteral("drawings"));
    ASSERT_TRUE(QDir().mkpath(folder));
    theSettings.GetLastLoadPath() = folder;
    QString filter;
    theSettings.BuildOpenFilter(filter);
    const QStringList filters = QXCFileDialog::FilterEntries(filter);
    // Guards the use of filters[2] below.
    ASSERT_GT(filters.size(), 2);
    // The stored type counts from 0 in the list of filter entries, so 2 selects the third one.
    theSettings.LastFileType = 2;
    QString shownFolder, shownFilter;
    // Notes what the dialog shows on opening and then cancels, so the document must keep its
    // single page.
    QXCFileDialog::SetModalRunner([&](QXCFileDialog& dialog) {
        shownFolder = dialog.directory().absolutePath();
        shownFilter = dialog.selectedNameFilter();
        return int(QDialog::Rejected);
    });
    view.OnCommand(ID_APPEND_FILE);
    EXPECT_EQ(shownFolder, QFileInfo(folder).absoluteFilePath());
    EXPECT_EQ(shownFilter, filters[2]);
    EXPECT_EQ(doc.GetPageCount(), 1);
}

} // namespace
