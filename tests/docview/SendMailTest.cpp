// Sending by e-mail: what the mail program is started with (recorded by a stand-in placed first on
// the search path), the markup question, the converted and packed attachments judged by poppler,
// ImageMagick and unzip, the Send As JPEG dialog, and the settings as they were afterwards.
#include "app/Settings.h"
#include "docview/DocFixtures.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "docview/RecordingFrame.h"
#include "docview/SendAsJPEG.h"
#include "docview/SendMail.h"
#include "platform/TempFile.h"
#include "support/ModalDialog.h"
#include "support/OutsideTools.h"
#include "support/RecordingPrompt.h"
#include "support/TempFolder.h"
#include "support/TempProfile.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Runs the send commands of a document and a view from end to end, with a shell script on PATH in
// place of the real mail program. SetUp writes the script and names a folder for its records;
// every start leaves a numbered folder there with the arguments and copies of the attachments,
// which the tests read back. Messages are compared with what a recording prompt collected. PATH,
// the script's variables, the wait limit and theSettings are shared by the whole process, so
// whatever a test changes has to be put back before the next one.
const QString kNoMailSystem = QStringLiteral("Unable to load mail system support.");
const QString kSendFailed = QStringLiteral("Send Mail failed to send message.");
const QString kSaveQuestion = QStringLiteral("Save markup before sending?");

// Records its arguments one per line, copies what it is asked to attach, then sleeps and answers
// as the test tells it.
const char kStub[] = R"(#!/bin/sh
d="$QX_MAIL_STUB"
i=1
while [ -e "$d/run$i" ]; do i=$((i+1)); done
mkdir "$d/run$i"
for a in "$@"; do printf '%s\n' "$a" >> "$d/run$i/args"; done
prev=""
for a in "$@"; do
  if [ "$prev" = "--attach" ]; then cp "$a" "$d/run$i/"; fi
  prev="$a"
done
if [ -n "$QX_MAIL_STUB_SLEEP" ]; then sleep "$QX_MAIL_STUB_SLEEP"; fi
exit "${QX_MAIL_STUB_EXIT:-0}"
)";

// The view is declared after the document, and so is destroyed before it. The prompt and frame
// come earlier still and outlive both.
class SendMailTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(dir.File("bin"));
        QDir().mkpath(dir.File("runs"));
        QFile stub(dir.File("bin/xdg-email"));
        ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
        stub.write(kStub);
        // Closing flushes the script to disk; a start before that could run an incomplete file.
        stub.close();
        // Without the execute permission a search of PATH would pass over the file.
        stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Has to be read before UseStub, which builds the new search path from it.
        m_path = qgetenv("PATH");
        UseStub(true);
        qputenv("QX_MAIL_STUB", dir.File("runs").toLocal8Bit());
        // With 1, a failed plain send is shown to the user; with 0 it stays silent. Tests that
        // expect a message rely on this start value.
        theSettings.UseMapi = 1;
    }
    // The environment belongs to the process, so a leftover exit code or sleep would change what
    // the script does in later tests.
    void TearDown() override
    {
        qputenv("PATH", m_path);
        qunsetenv("QX_MAIL_STUB");
        qunsetenv("QX_MAIL_STUB_EXIT");
        qunsetenv("QX_MAIL_STUB_SLEEP");
        // Two minutes in milliseconds, so that the 500 set by the time limit test does not stay in
        // force.
        qx::docview::SetMailWaitLimit(120 * 1000);
    }

    // With the stand-in first on the search path, or with a search path that has no mail program.
    void UseStub(bool present)
    {
        // The old path is kept behind the script's folder because the script itself calls mkdir,
        // cp and sleep. The folder "none" is never created, so in that state no outside tool can
        // be found either.
        qputenv("PATH",
                present ? dir.File("bin").toLocal8Bit() + ':' + m_path : dir.File("none").toLocal8Bit());
    }

    // Puts the drawing in its own folder "d", where tests can lay a markup file beside it. The
    // document is opened first and only then given to the view.
    void Open(const QString& name, const QByteArray& plot = qx::test::HpglPages(1))
    {
        QDir().mkpath(dir.File("d"));
        ASSERT_TRUE(doc.OnOpenDocument(dir.Write("d/" + name, plot)));
        view.SetDocument(&doc);
    }
    // Numbers start at 1, as in the script, which takes the first runN that does not exist yet.
    QString Run(int n) const { return dir.File(QStringLiteral("runs/run%1").arg(n)); }
    // Each start of the script makes exactly one folder, so the number of folders is the number of
    // starts in this test.
    int Runs() const
    {
        return int(QDir(dir.File("runs")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
    }
    // The arguments of the n-th start of the mail program, from 1.
    QStringList Arguments(int n) const
    {
        QString text = QString::fromUtf8(qx::test::FileContents(Run(n) + "/args"));
        // The script ends every argument with a newline. Without dropping the last one,
        // "--attach\nfile\n" would split into three entries, the third of them empty.
        text.chop(1);
        return text.split(u'\n');
    }

    qx::test::TempProfile profile;
    qx::test::TempFolder dir;
    qx::test::RecordingFrame frame;
    qx::test::RecordingPrompt prompt;
    CQuorvexDoc doc;
    CQuorvexView view;
    // The search path as raw bytes from before SetUp, so that TearDown puts back exactly what was
    // there.
    QByteArray m_path;
};

TEST_F(SendMailTest, SendByEmailAttachesTheDrawingAndItsMarkupFile)
{
    Open("site.plt");
    const QString drawing = dir.File("d/site.plt");
    doc.OnFileSendMail();
    ASSERT_EQ(Runs(), 1);
    // No markup file exists yet, so the drawing is the only attachment.
    EXPECT_EQ(Arguments(1), (QStringList{"--attach", drawing}));

    dir.Write("d/site.qxm", qx::test::FileContents(drawing)); // any file beside it goes along
    doc.OnFileSendMail();
    ASSERT_EQ(Runs(), 2);
    EXPECT_EQ(Arguments(2), (QStringList{"--attach", drawing, "--attach", dir.File("d/site.qxm")}));
    // Unchanged markup raises no question and a script that answers 0 raises no message, so two
    // sends leave the prompt empty.
    EXPECT_TRUE(prompt.texts.isEmpty()) << prompt.texts.join('|').toStdString();

    // An archive entry: its extracted copy goes, with the markup beside the archive.
    QDir().mkpath(dir.File("entries"));
    // The copy lies in a folder without a .qxm file, so the markup in the third run can only have
    // been found by the document's path name.
    const QString copy = dir.Write("entries/site.plt", qx::test::HpglPages(1));
    doc.SetPathName(drawing);
    doc.SetTempFilePath(copy);
    // With the drawing gone, the send has to use the temporary path and must not depend on the
    // file behind the path name.
    QFile::remove(drawing);
    doc.OnFileSendMail();
    ASSERT_EQ(Runs(), 3);
    EXPECT_EQ(Arguments(3), (QStringList{"--attach", copy, "--attach", dir.File("d/site.qxm")}));
    doc.SetTempFilePath(QString());
}

TEST_F(SendMailTest, ChangedMarkupIsOfferedForSavingFirst)
{
    struct Case {
        qx::PromptAnswer answer;
        // Marks the markup as not to be saved: no question is asked and no file written, even
        // though Yes stands ready as the answer.
        bool noSave;
        bool asked;
        bool written;
    };
    // Yes saves and attaches, No sends the drawing alone, and the no-save flag skips the question
    // altogether.
    const Case cases[] = {{qx::PromptAnswer::Yes, false, true, true},
                          {qx::PromptAnswer::No, false, true, false},
                          {qx::PromptAnswer::Yes, true, false, false}};
    Open("site.plt");
    const QString markup = dir.File("d/site.qxm");
    // The script's folders pile up over the three cases, so the run number has to go on counting
    // instead of starting again.
    int run = 0;
    for (const Case& c : cases) {
        // The last digit of the trace number is the no-save flag, the digits before it the answer.
        SCOPED_TRACE(int(c.answer) * 10 + c.noSave);
        // The first case leaves a markup file behind; it would be attached again in the second,
        // where nothing may be written.
        QFile::remove(markup);
        // Each case needs a fresh change, because the markup saved in the case before no longer
        // counts as changed.
        ASSERT_NE(qx::test::AddRedRectangle(*doc.GetAnnotate(), 0, 0, 100, 100), nullptr);
        doc.GetAnnotate()->SetNoSave(c.noSave);
        prompt.texts.clear();
        // Takes over from the fixture's prompt while it lives and hands out the answer of this
        // case.
        qx::test::RecordingPrompt answers({c.answer});
        doc.OnFileSendMail();
        EXPECT_EQ(answers.texts.contains(kSaveQuestion), c.asked);
        ++run;
        ASSERT_EQ(Runs(), run);
        // Written before the mail program started: it found the file and took a copy.
        EXPECT_EQ(QFile::exists(markup), c.written);
        EXPECT_EQ(QFile::exists(Run(run) + "/site.qxm"), c.written);
        // Every attachment takes two arguments, the option and the path: four with markup, two
        // without.
        EXPECT_EQ(Arguments(run).size(), c.written ? 4 : 2);
    }
    doc.GetAnnotate()->SetNoSave(FALSE);
}

TEST_F(SendMailTest, MailProgramFailuresAreReportedAsTheRoadTheyTookReportsThem)
{
    struct Case {
        bool present;
        const char* exitCode;
        // Decides whether a failed plain send is shown: exit code 3 gives a message with 1 and
        // nothing with 0.
        int useMapi;
        QString shown; // empty: nothing shown
    };
    // The rows are success, a failing program reported and silent, then a missing program reported
    // and silent.
    const Case cases[] = {
        {true, "0", 1, {}},  {true, "3", 1, kSendFailed}, {true, "3", 0, {}}, {false, "0", 1, kNoMailSystem},
        {false, "0", 0, {}},
    };
    Open("site.plt");
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.present).arg(c.exitCode).arg(c.useMapi).toStdString());
        UseStub(c.present);
        qputenv("QX_MAIL_STUB_EXIT", c.exitCode);
        theSettings.UseMapi = c.useMapi;
        // The program is looked up again on each call: the answer follows PATH as it changes from
        // case to case within one process.
        EXPECT_EQ(qx::docview::MailProgram().isEmpty(), !c.present);
        qx::test::RecordingPrompt shown;
        doc.OnFileSendMail();
        // The whole list is compared, so a second message or an unexpected question fails the case
        // too.
        EXPECT_EQ(shown.texts, c.shown.isEmpty() ? QStringList() : QStringList{c.shown});
    }
    // The converted attachments always report, whatever "usemapi" says.
    UseStub(false);
    // The same value kept the missing program silent in the last row above, so a message here
    // shows that this command does not go by it.
    theSettings.UseMapi = 0;
    qx::test::RecordingPrompt shown;
    view.OnSendAsPdf();
    EXPECT_EQ(shown.texts, QStringList{kNoMailSystem});
    theSettings.UseMapi = 1;
}

TEST_F(SendMailTest, AMailProgramThatDoesNotAnswerIsStoppedAtTheLimit)
{
    Open("site.plt");
    // The script would sleep 30 seconds and then answer 0. If the limit of half a second were not
    // applied, the send would count as successful and no message would come.
    qputenv("QX_MAIL_STUB_SLEEP", "30");
    qx::docview::SetMailWaitLimit(500);
    qx::test::RecordingPrompt shown;
    doc.OnFileSendMail();
    EXPECT_EQ(shown.texts, QStringList{kSendFailed});
}

TEST_F(SendMailTest, SendAsPdfConvertsAtTheDrawingsOwnSizeAndLeavesTheScalingAsItWas)
{
    if (!qx::test::HaveTools({"pdfinfo"}))
        GTEST_SKIP() << "pdfinfo is not installed";
    // A 16 x 12 inch drawing in a file without extension.
    Open("site", "IN;SP1;PU0,0;PD16256,0,16256,12192,0,12192,0,0;PU;SP0;");
    // Half scale would give a page of 8 x 6 inches, so the size check below also shows that the
    // user's scaling was left out of the conversion.
    theSettings.ScalingType = 2;
    theSettings.ExportScale = 0.5;
    view.OnSendAsPdf();
    EXPECT_EQ(theSettings.ScalingType, 2);
    EXPECT_EQ(theSettings.ExportScale, 0.5);
    ASSERT_EQ(Runs(), 1);
    const QStringList args = Arguments(1);
    ASSERT_EQ(args.size(), 2);
    // The converted file goes to the private temporary folder and not beside the drawing.
    EXPECT_TRUE(args[1].startsWith(qx::PrivateTempFolder() + u'/')) << args[1].toStdString();
    EXPECT_TRUE(args[1].endsWith(u"/site.pdf")) << args[1].toStdString();
    // The attachment stays for the mail program to read after it has answered.
    EXPECT_TRUE(QFile::exists(args[1]));
    double width = 0, height = 0;
    ASSERT_TRUE(qx::test::PdfPageSize(Run(1) + "/site.pdf", width, height));
    // In points, 16 inches are 1152 and 12 inches are 864. Taking the larger and the smaller side
    // makes the check independent of the page's orientation, and 2 points are allowed for
    // rounding.
    EXPECT_NEAR(std::max(width, height), 16 * 72, 2);
    EXPECT_NEAR(std::min(width, height), 12 * 72, 2);

    // A second send of the same drawing leaves both attachments readable.
    view.OnSendAsPdf();
    ASSERT_EQ(Runs(), 2);
    // Both files are called site.pdf, so their folders must differ; otherwise the second send
    // would overwrite a file that the first mail program may still be reading.
    EXPECT_NE(Arguments(2)[1], args[1]);
    EXPECT_TRUE(QFile::exists(args[1]));
    EXPECT_TRUE(QFile::exists(Arguments(2)[1]));
    // theSettings outlives the test, so the scaling goes back to plain values for the tests after
    // it.
    theSettings.ScalingType = 0;
    theSettings.ExportScale = 1.0;
}

TEST_F(SendMailTest, ANameFullOfShellCharactersReachesTheMailProgramAsOneArgument)
{
    // If a shell read this name, the semicolon and the space would split it and the bracketed
    // command would create a file called x.
    Open("a;b $(touch x).plt");
    const QString cwd = QDir::currentPath();
    doc.OnFileSendMail();
    ASSERT_EQ(Runs(), 1);
    EXPECT_EQ(Arguments(1), (QStringList{"--attach", dir.File("d/a;b $(touch x).plt")}));
    // A shell could have run in the drawing's folder or in the current one, so both are searched
    // for the file.
    EXPECT_FALSE(QFile::exists(dir.File("d/x")));
    EXPECT_FALSE(QFile::exists(cwd + "/x"));
}

TEST_F(SendMailTest, SendAsJpegDialogOffersItsSizesAndChecksTheResolution)
{
    Open("site.plt");
    // 33 percent is not one of the five fixed entries, so the list has to gain it as a sixth at
    // its end.
    theSettings.JpegScale = 0.33;
    bool checked = false;
    // Has to be set up before the command: the dialog is modal, and OnSendAsJpeg returns only
    // after the callback has closed it.
    qx::test::WhenShown<CSendAsJPEG>([&](CSendAsJPEG& d) {
        auto* scale = d.findChild<QComboBox*>("1149");
        auto* paper = d.findChild<QComboBox*>("1152");
        auto* resolution = d.findChild<QLineEdit*>("1410");
        EXPECT_EQ(d.windowTitle(), "Send As JPEG");
        QStringList scales;
        for (int i = 0; i < scale->count(); ++i)
            scales << scale->itemText(i);
        EXPECT_EQ(scales, (QStringList{"10", "25", "50", "75", "100", "33"}));
        EXPECT_EQ(paper->count(), 40);
        EXPECT_EQ(paper->currentIndex(), 7);
        EXPECT_EQ(paper->currentText(), "ISO A4 (210 x 297 mm)");
        // Screen size: only width and height of the size fields.
        EXPECT_FALSE(scale->isEnabled());
        EXPECT_FALSE(paper->isEnabled());
        EXPECT_TRUE(d.findChild<QLineEdit*>("1150")->isEnabled());
        EXPECT_TRUE(d.findChild<QLineEdit*>("1151")->isEnabled());
        // Choosing this button fills in 300 as the resolution and enables the scale list; the
        // later click on 1178 brings back 96.
        QTest::mouseClick(d.findChild<QRadioButton*>("1176"), Qt::LeftButton);
        EXPECT_EQ(resolution->text(), "300");
        EXPECT_TRUE(scale->isEnabled());
        QTest::mouseClick(d.findChild<QRadioButton*>("1178"), Qt::LeftButton);
        EXPECT_EQ(resolution->text(), "96");
        qx::test::ScreenshotDialog(&d, "send-as-jpeg.png");
        // Out of range: told, and the dialog stays.
        for (const char* bad : {"71", "1201"}) {
            // A new recorder for each value, so that exactly one message must come from that
            // single click.
            qx::test::RecordingPrompt told;
            resolution->setText(bad);
            d.findChild<QPushButton*>("1")->click();
            EXPECT_TRUE(d.isVisible()) << bad;
            EXPECT_EQ(told.texts.size(), 1) << bad;
        }
        // Were the dialog never shown, the expectations in the callback would be skipped without a
        // failure; this flag reveals it.
        checked = true;
        // Ends the modal loop; without it the command would not return to the test.
        d.reject();
    });
    view.OnSendAsJpeg();
    EXPECT_TRUE(checked);
    EXPECT_EQ(Runs(), 0) << "Cancel sends nothing";

    // The scale typed is a whole percent.
    const struct {
        const char* text;
        // The fraction is cut off and not rounded: "12.9" becomes 12 percent, or 0.12, where
        // rounding would give 0.13.
        double scale;
    } scales[] = {{"150", 1.5}, {"12.9", 0.12}};
    for (const auto& s : scales) {
        CSendAsJPEG dialog;
        dialog.m_nSizeMode = 0;
        qx::test::WhenShown<CSendAsJPEG>([&](CSendAsJPEG& d) {
            d.findChild<QComboBox*>("1149")->setEditText(s.text);
            d.findChild<QPushButton*>("1")->click();
        });
        ASSERT_EQ(dialog.exec(), QDialog::Accepted);
        EXPECT_DOUBLE_EQ(dialog.m_dScale, s.scale) << s.text;
    }
    theSettings.JpegScale = 1.0;
}

TEST_F(SendMailTest, SendAsJpegAtScreenSizeGivesThosePixelsAndRestoresTheExportSettings)
{
    if (!qx::test::HaveTools({"identify"}))
        GTEST_SKIP() << "ImageMagick is not installed";
    Open("site.plt", "IN;SP1;PU0,0;PD16256,0,16256,12192,0,12192,0,0;PU;SP0;");
    // The general export settings get values unlike the JPEG ones, so any that the command changed
    // and did not restore would show up below.
    theSettings.ScalingType = 1;
    theSettings.ExportScale = 0.5;
    theSettings.RasterBitsPerPixel = 8;
    theSettings.RasterDpi = 200;
    theSettings.UserWidth = 8.5;
    theSettings.UserHeight = 11.0;
    theSettings.PaperIndex = 3;
    theSettings.JpegDpi = 96;
    theSettings.JpegScalingType = 2;
    // 1024 x 768 has the same 4:3 shape as the 16256 x 12192 drawing.
    theSettings.JpegUserWidth = 1024;
    theSettings.JpegUserHeight = 768;
    // Accepts the dialog untouched, so the picture's size comes from the stored JPEG settings.
    qx::test::WhenShown<CSendAsJPEG>([](CSendAsJPEG& d) { d.findChild<QPushButton*>("1")->click(); });
    view.OnSendAsJpeg();
    ASSERT_EQ(Runs(), 1);
    // The extension is written in capitals, which matters where file names are case-sensitive.
    const QString jpeg = Run(1) + "/site.JPEG";
    ASSERT_TRUE(QFile::exists(jpeg));
    // Asks for width, height and format as read from the file itself, so a wrong format under the
    // right name would fail.
    EXPECT_EQ(qx::test::RunTool("identify", {"-format", "%w %h %m", jpeg}), "1024 768 JPEG");
    EXPECT_EQ(theSettings.ScalingType, 1);
    EXPECT_EQ(theSettings.ExportScale, 0.5);
    EXPECT_EQ(theSettings.RasterBitsPerPixel, 8);
    EXPECT_EQ(theSettings.RasterDpi, 200);
    EXPECT_EQ(theSettings.UserWidth, 8.5);
    EXPECT_EQ(theSettings.UserHeight, 11.0);
    EXPECT_EQ(theSettings.PaperIndex, 3);
    EXPECT_EQ(theSettings.JpegDpi, 96);
    EXPECT_EQ(theSettings.JpegScalingType, 2);
    theSettings.ScalingType = 0;
    theSettings.ExportScale = 1.0;
    theSettings.PaperIndex = 0;
}

TEST_F(SendMailTest, SendAsZipPacksTheDrawingAndItsMarkup)
{
    if (!qx::test::HaveTools({"unzip"}))
        GTEST_SKIP() << "unzip is not installed";
    Open("site.plt");
    // The content does not matter here, since only the names in the archive are checked.
    dir.Write("d/site.qxm", "markup");
    view.OnSendAsZip();
    ASSERT_EQ(Runs(), 1);
    const QStringList args = Arguments(1);
    // One option and one path: the markup travels inside the archive and is not attached a second
    // time.
    ASSERT_EQ(args.size(), 2);
    EXPECT_TRUE(args[1].endsWith(u"/site.zip"));
    // The switch -Z1 prints bare entry names, one to a line, with no header or totals to strip.
    const QString listing = QString::fromUtf8(qx::test::RunTool("unzip", {"-Z1", Run(1) + "/site.zip"}));
    // Names without folders, the drawing first; an entry stored with its full path would fail
    // here.
    EXPECT_EQ(listing.split(u'\n', Qt::SkipEmptyParts), (QStringList{"site.plt", "site.qxm"}));
}

} // namespace
