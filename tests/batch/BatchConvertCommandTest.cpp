// The Batch Convert command in a running program: where each output goes, which inputs give
// none, the rotation it converts at, the password that holds for one batch only, and outputs
// that would destroy a file the user has.
#include "batch/BatchConvert.h"
#include "batch/BatchConvertCommand.h"

#include "gui/AppFixture.h"
#include "export/ExportTestSupport.h"
#include "support/OutsideTools.h"
#include "support/RecordingPrompt.h"
#include "support/Screenshot.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using qx::test::AppWorld;

// A 4000 x 2000 frame with its left quarter hatched densely.
QByteArray MarkedPlot()
{
    // The frame is 4000 units wide and the strokes run from x = 40 to 980 in steps of 20. That
    // makes 48 dense lines within the left quarter, which tell left from right after a turn.
    QByteArray plot = "IN;SP1;PU0,0;PD3999,0,3999,1999,0,1999,0,0;";
    for (int x = 40; x < 1000; x += 20)
        plot += "PU" + QByteArray::number(x) + ",100;PD" + QByteArray::number(x) + ",1900;";
    return plot + "PU;SP0;";
}

// Starts the program for each test and runs batches through a dialog that is filled in by code.
// The rotation and scaling settings are set to neutral values first, so a test sees only the
// effects it asks for.
class BatchConvertCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Start({}));
        theSettings.InitRotated = 0;
        theSettings.InitRotation = 0;
        theSettings.UseRotateInstruction = 0;
        theSettings.ScalingType = 0;
        theSettings.ExportScale = 1.0;
    }

    // The dialog after Start with the files listed and the given choices.
    void Convert(const QStringList& files, int format, const QString& folder, bool originalFolder,
                 int rotation = 0, const QStringList& openBefore = {})
    {
        // Follows the order a user would: the choices are in place before OnInitDialog, files are
        // added to the prepared dialog, and accept closes it. RunBatchConvert then reads the
        // choices from the closed dialog, which must therefore still exist.
        CBatchConvert dialog(world.Frame());
        dialog.SetFormat(format);
        dialog.SetOutputFolder(folder);
        dialog.SetUseOriginalFolder(originalFolder);
        dialog.SetRotation(rotation);
        dialog.OnInitDialog();
        dialog.AddFiles(files);
        dialog.accept();
        // A failure here leaves only this helper, not the test that called it, so the caller's own
        // checks still run.
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        qx::batch::RunBatchConvert(*world.app, dialog);
        EXPECT_EQ(theSettings.IsBatchActive(), 0);
        // The window titles must equal those from before the batch: an extra one is a document
        // left open, and one too few is a user's document wrongly closed.
        EXPECT_EQ(world.WindowTitles(), openBefore) << "every document the batch opened is closed again";
    }

    QString Dir(const QString& name)
    {
        QDir(world.dir.Path()).mkpath(name);
        return world.dir.File(name);
    }

    AppWorld world;
    // As a member it is built before SetUp changes the settings. The last two entries are there
    // because the batch itself stores the folder choice and the extra rotation in the global
    // settings.
    qx::test::SettingsRestore restore{
        &theSettings.InitRotated, &theSettings.InitRotation,           &theSettings.UseRotateInstruction,
        &theSettings.ScalingType, &theSettings.ExportToOriginalFolder, &theSettings.ExportRotation};
};

TEST_F(BatchConvertCommand, OutputsGoToTheFolderOrBesideTheirInputs)
{
    qx::test::RecordingPrompt prompt;
    const int pdf = CSettings::GetExportFormatFromName(QStringLiteral("PDF"));
    const QString in = Dir(QStringLiteral("in"));
    const QString out = Dir(QStringLiteral("out"));
    const QString plan = world.dir.Write(QStringLiteral("in/x.plt"), qx::test::PlotBytes());
    // A valid plot that selects no pen and draws nothing, so it can be opened but has nothing to
    // export.
    const QString empty = world.dir.Write(QStringLiteral("in/empty.plt"), "IN;SP0;");

    // The drawing gives x.pdf and the empty plot gives only a line in the closing message, so a
    // single message is expected for the two files.
    Convert({plan, empty}, pdf, out, false);
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{QStringLiteral("x.pdf")})
        << "an empty drawing writes nothing";
    ASSERT_EQ(prompt.texts.size(), 1);
    EXPECT_TRUE(prompt.texts[0].contains(empty)) << "and is named at the end";
    EXPECT_EQ(theSettings.ExportToOriginalFolder, 0);
    EXPECT_EQ(theSettings.LastExportPath, out);

    // The same folder is passed again, but the choice of the original folder overrides it. The
    // first run wrote to the other folder, so x.pdf beside the input can only come from this run.
    Convert({plan}, pdf, out, true);
    EXPECT_TRUE(QFile::exists(in + QStringLiteral("/x.pdf")));
    EXPECT_EQ(theSettings.ExportToOriginalFolder, 1);
    EXPECT_EQ(qx::test::PdfInfo(in + QStringLiteral("/x.pdf")).value(QStringLiteral("Pages")),
              QStringLiteral("1"));
}

TEST_F(BatchConvertCommand, OutputsThatWouldReplaceAFileAreSkipped)
{
    qx::test::RecordingPrompt prompt;
    const int pdf = CSettings::GetExportFormatFromName(QStringLiteral("PDF"));
    const QString out = Dir(QStringLiteral("out"));
    // The two names differ only in their extension, so both would be written to x.pdf. The widths
    // differ to show which of them the file holds.
    const QString first = world.dir.Write(QStringLiteral("x.plt"), qx::test::PlotBytes(4000));
    const QString second = world.dir.Write(QStringLiteral("x.hpgl"), qx::test::PlotBytes(8000));
    Convert({first, second}, pdf, out, false);
    double width = 0, height = 0;
    ASSERT_TRUE(qx::test::PdfPageSize(out + QStringLiteral("/x.pdf"), width, height));
    // Plotter units are 1016 to the inch and PDF points 72, so 4001 units are about 283.5 points.
    // The second plot would be about 567 points wide and fail this limit.
    EXPECT_LT(width, 4001.0 / 1016 * 72 + 1) << "the first output stays";
    ASSERT_EQ(prompt.texts.size(), 1);
    EXPECT_TRUE(prompt.texts[0].contains(second)) << prompt.texts[0].toStdString();

    // A plot converted to HPGL/2 in its own folder would be its own output.
    QFile original(first);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    original.close();
    Convert({first}, CSettings::GetExportFormatFromName(QStringLiteral("HPGL")), out, true);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), bytes);
    // The recorder keeps the message of the first batch, so the count is now two and the new text
    // is at index 1.
    ASSERT_EQ(prompt.texts.size(), 2);
    EXPECT_TRUE(prompt.texts[1].contains(first));
}

// The pen table and the pen control file of a batch are read by it: an output that would take
// the place of either is refused and the file stays as it was.
TEST_F(BatchConvertCommand, OutputsThatWouldReplaceThePenFilesAreSkipped)
{
    const int pdf = CSettings::GetExportFormatFromName(QStringLiteral("PDF"));
    const QString out = Dir(QStringLiteral("out"));
    const QString plan = world.dir.Write(QStringLiteral("plan.plt"), qx::test::PlotBytes());
    // The two flags are restored by this object. The two file names are strings that the test
    // copies here and puts back itself at its end.
    qx::test::SettingsRestore pens{&theSettings.BatchConvertUsePenTable,
                                   &theSettings.BatchConvertUsePenControl};
    const QString tableBefore = theSettings.BatchConvertPenTableFile;
    const QString controlBefore = theSettings.BatchConvertPenControlFile;
    struct Case {
        bool table;
        QByteArray contents;
    };
    // The pen table and the pen control file are tried one at a time, with the other switched off,
    // so a refusal can only come from the file under test.
    const Case cases[] = {
        {true, "Quorvex Pen Table v.2.0\r\n"},
        {false, "Quorvex Pen Control v.2.0\r\n256\r\n1,0\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table ? "pen table" : "pen control file");
        // The pen file lies where the drawing's output would go.
        const QString penFile = world.dir.Write(QStringLiteral("out/plan.pdf"), c.contents);
        // A new recorder for each round keeps the expected count at one.
        qx::test::RecordingPrompt prompt;
        // The dialog is driven directly because the Convert helper has no way to pass pen files.
        // They have to be set before OnInitDialog, like the other choices.
        CBatchConvert dialog(world.Frame());
        dialog.SetFormat(pdf);
        dialog.SetOutputFolder(out);
        dialog.SetUseOriginalFolder(FALSE);
        dialog.SetUsePenTable(c.table);
        dialog.SetPenTableFile(c.table ? penFile : QString());
        dialog.SetUsePenControl(!c.table);
        dialog.SetPenControlFile(c.table ? QString() : penFile);
        dialog.OnInitDialog();
        dialog.AddFiles({plan});
        dialog.accept();
        // These checks use EXPECT and the loop uses continue, because an ASSERT would leave the
        // test before the pen file names are put back below.
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        qx::batch::RunBatchConvert(*world.app, dialog);
        // The contents are compared byte for byte, since the name alone would also exist if the
        // output had replaced the pen file.
        EXPECT_EQ(qx::test::FileContents(penFile), c.contents);
        EXPECT_EQ(prompt.texts.size(), 1);
        if (prompt.texts.isEmpty())
            continue;
        EXPECT_TRUE(prompt.texts[0].contains(QStringLiteral("would replace")))
            << prompt.texts[0].toStdString();
        EXPECT_TRUE(prompt.texts[0].contains(plan)) << prompt.texts[0].toStdString();
    }
    theSettings.BatchConvertPenTableFile = tableBefore;
    theSettings.BatchConvertPenControlFile = controlBefore;
}

TEST_F(BatchConvertCommand, DocumentsTheUserHasOpenStayOpenAndTheEndSaysWhatHappened)
{
    const int pdf = CSettings::GetExportFormatFromName(QStringLiteral("PDF"));
    const QString out = Dir(QStringLiteral("out"));
    const QString mine = world.dir.Write(QStringLiteral("mine.plt"), qx::test::PlotBytes());
    const QString other = world.dir.Write(QStringLiteral("other.plt"), qx::test::PlotBytes(2000));
    // A file of zero bytes cannot be opened as a drawing, which gives the batch one failure among
    // two good inputs.
    const QString broken = world.dir.Write(QStringLiteral("broken.plt"), QByteArray());
    // This document is opened before the batch and is also one of its inputs, so the batch must
    // convert it without closing it. The titles taken next are what Convert compares with
    // afterwards.
    ASSERT_NE(world.app->OpenDocumentFile(mine), nullptr);
    const QStringList open = world.WindowTitles();
    ASSERT_EQ(open.size(), 1);
    const QByteArray mineBytes = qx::test::FileContents(mine);
    const QByteArray otherBytes = qx::test::FileContents(other);

    qx::test::RecordingPrompt prompt;
    Convert({mine, other, broken}, pdf, out, false, 0, open);
    EXPECT_EQ(qx::test::FileContents(mine), mineBytes);
    EXPECT_EQ(qx::test::FileContents(other), otherBytes);
    EXPECT_EQ(QDir(out).entryList(QDir::Files), (QStringList{"mine.pdf", "other.pdf"}));
    ASSERT_EQ(prompt.texts.size(), 1);
    const QString said = prompt.texts[0];
    // One message holds a section for each outcome. The written files appear with their full
    // paths, in the order of the inputs.
    EXPECT_TRUE(said.contains(QStringLiteral("Written:\n") + out + QStringLiteral("/mine.pdf\n") + out +
                              QStringLiteral("/other.pdf")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("could not be read or holds no drawing:\n") + broken))
        << said.toStdString();

    // A batch that leaves nothing out says so on the status bar.
    prompt.texts.clear();
    // other.pdf is still there from the first batch and is written again without a message, so an
    // older output in the folder is no reason to skip a file.
    Convert({other}, pdf, out, false, 0, open);
    EXPECT_TRUE(prompt.texts.isEmpty());

    // A file whose loading is stopped with Escape is not called unreadable, and the batch goes on.
    const QString big = world.dir.Write(QStringLiteral("big.plt"), qx::test::LongPlotBytes());
    // Removing the earlier output makes its return proof that the batch went on to the second file
    // after the first was stopped.
    QFile::remove(out + QStringLiteral("/other.pdf"));
    // The key is posted before the batch starts, because Convert returns only when the batch is
    // over. It waits in the event queue until the program handles events, and the long plot comes
    // first so that it is the one being loaded.
    qx::test::PostEscape(world.Frame());
    Convert({big, other}, pdf, out, false, 0, open);
    // There is no big.pdf: a stopped load leaves no output behind.
    EXPECT_EQ(QDir(out).entryList(QDir::Files), (QStringList{"mine.pdf", "other.pdf"}));
    ASSERT_EQ(prompt.texts.size(), 1);
    EXPECT_TRUE(prompt.texts[0].contains(QStringLiteral("loading was stopped with Escape:\n") + big))
        << prompt.texts[0].toStdString();
    EXPECT_FALSE(prompt.texts[0].contains(QStringLiteral("could not be read")))
        << prompt.texts[0].toStdString();
}

TEST_F(BatchConvertCommand, AMergeThatCouldUseNoFileDoesNotCallAFileFromBeforeWritten)
{
    const QString broken = world.dir.Write(QStringLiteral("broken.plt"), QByteArray());
    const QString good = world.dir.Write(QStringLiteral("good.plt"), qx::test::PlotBytes());
    // The target already exists, so its mere presence after the batch proves nothing; the message
    // and the contents have to tell.
    const QString merged = world.dir.Write(QStringLiteral("merged.pdf"), "a file from before");
    // Runs a batch of one file with merging switched on. The box named 1263 turns on the single
    // output, as GetSingleFile confirms, and the field 1264 takes its path. The box is clicked,
    // not set, so the code behind the click runs as well.
    const auto merge = [&](const QString& file) {
        CBatchConvert dialog(world.Frame());
        dialog.SetFormat(CSettings::GetExportFormatFromName(QStringLiteral("PDF")));
        dialog.OnInitDialog();
        dialog.AddFiles({file});
        dialog.findChild<QCheckBox*>(QStringLiteral("1263"))->click();
        dialog.findChild<QLineEdit*>(QStringLiteral("1264"))->setText(merged);
        dialog.accept();
        ASSERT_TRUE(dialog.GetSingleFile());
        qx::batch::RunBatchConvert(*world.app, dialog);
    };
    qx::test::RecordingPrompt prompt;
    merge(broken);
    ASSERT_EQ(prompt.texts.size(), 1);
    EXPECT_FALSE(prompt.texts[0].contains(QStringLiteral("Written"))) << prompt.texts[0].toStdString();
    EXPECT_TRUE(prompt.texts[0].contains(broken)) << prompt.texts[0].toStdString();
    // With no usable input the old file must stay byte for byte, so the target may not be emptied
    // before there is something to write.
    EXPECT_EQ(qx::test::FileContents(merged), QByteArray("a file from before"));
    // One file it could use makes the output, and that is said.
    prompt.texts.clear();
    merge(good);
    EXPECT_TRUE(prompt.texts.isEmpty()) << prompt.texts.join(u'\n').toStdString();
    // Here the old file is replaced without a question, and the PDF signature at its start shows
    // that the contents are new.
    EXPECT_TRUE(qx::test::FileContents(merged).startsWith("%PDF"));
}

TEST_F(BatchConvertCommand, ExtraRotationAddsToTheInitialRotation)
{
    const int png = CSettings::GetExportFormatFromName(QStringLiteral("PNG"));
    ASSERT_GT(png, 0);
    const QString plan = world.dir.Write(QStringLiteral("m.plt"), MarkedPlot());
    const QString out = Dir(QStringLiteral("out"));
    theSettings.InitRotated = 1;
    theSettings.InitRotation = 90;
    // The initial 90 degrees and the extra 90 of this batch make 180. If either were ignored, the
    // page would be turned by a quarter and stand upright.
    Convert({plan}, png, out, false, 90);
    // Only the extra rotation is stored, not the sum; otherwise the initial rotation would be
    // counted again in the next batch.
    EXPECT_EQ(theSettings.ExportRotation, 90);
    const QImage image(out + QStringLiteral("/m.png"));
    ASSERT_FALSE(image.isNull());
    ASSERT_GT(image.width(), image.height()) << "half a turn keeps the landscape page";
    // The hatched quarter has moved from the left to the right.
    long long left = 0, right = 0;
    // Counts the pixels darker than middle grey in each half. The frame adds about the same to
    // both halves, so the difference comes from the hatching.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                (x < image.width() / 2 ? left : right) += 1;
    // The factor of 4 leaves room for smoothed edges and the frame lines, and still fails if the
    // hatching stayed on the left.
    EXPECT_GT(right, 4 * left) << left << " " << right;
}

TEST_F(BatchConvertCommand, PasswordHoldsForOneBatchOnly)
{
    const int pdf = CSettings::GetExportFormatFromName(QStringLiteral("PDF"));
    const QString out = Dir(QStringLiteral("out"));
    // Two inputs are needed: the password has to last through the whole batch, so clearing it
    // after the first file would leave the second one open.
    const QString a = world.dir.Write(QStringLiteral("a.plt"), qx::test::PlotBytes());
    const QString b = world.dir.Write(QStringLiteral("b.plt"), qx::test::PlotBytes(2000));
    // A protected file gives up its archive claim, and says so.
    qx::test::RecordingPrompt prompt;
    theSettings.SavePassword = QStringLiteral("secret");
    theSettings.AllowPrinting = 0;
    Convert({a, b}, pdf, out, false);
    for (const QString& name : {QStringLiteral("a.pdf"), QStringLiteral("b.pdf")}) {
        ASSERT_TRUE(QFile::exists(out + u'/' + name));
        QProcess qpdf;
        // With --requires-password, qpdf ends with 0 if the file cannot be opened without a
        // password and with another code if it is not encrypted, so 0 is the wanted result.
        qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--requires-password"), out + u'/' + name});
        ASSERT_TRUE(qpdf.waitForFinished(30000));
        EXPECT_EQ(qpdf.exitCode(), 0) << name.toStdString() << " is protected";
    }
    // Once the batch is over the password is gone and printing is allowed again, so a later export
    // does not inherit them.
    EXPECT_TRUE(theSettings.SavePassword.isEmpty());
    EXPECT_EQ(theSettings.AllowPrinting, 1);

    // Cancel ends the batch too: a password set in its options goes with it.
    theSettings.SavePassword = QStringLiteral("secret");
    theSettings.AllowCopying = 0;
    // OnBatchConvert blocks in its dialog, so the cancel must be arranged first. The timer fires
    // inside the dialog's own event loop, when the dialog is the active modal widget.
    QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            static_cast<QDialog*>(modal)->reject();
    });
    world.app->OnBatchConvert();
    EXPECT_TRUE(theSettings.SavePassword.isEmpty());
    EXPECT_EQ(theSettings.AllowCopying, 1);
    EXPECT_EQ(theSettings.IsBatchActive(), 0);
}

} // namespace

namespace {

// A frame of the given size in plotter units, padded with pen-up commands to `bytes` bytes.
QByteArray FramePlot(int width, int height, int bytes)
{
    QByteArray plot = "IN;SP1;PU0,0;PD" + QByteArray::number(width) + ",0," + QByteArray::number(width) +
                      "," + QByteArray::number(height) + ",0," + QByteArray::number(height) + ",0,0;";
    // Each "PU;" lifts a pen that is already up, so the padding adds bytes without changing the
    // drawing. With the closing commands the size ends one to three bytes above the request: 100
    // gives 101.
    while (plot.size() < bytes - 6)
        plot += "PU;";
    return plot + "PU;SP0;";
}

} // namespace

TEST_F(BatchConvertCommand, AListSortedBySizeConvertsInThatOrder)
{
    if (!qx::test::HaveTools({"pdfinfo"}))
        GTEST_SKIP() << "no pdfinfo";
    qx::test::RecordingPrompt prompt;
    // Wide and largest, square and smallest, tall in between.
    const QString wide = world.dir.Write(QStringLiteral("wide.plt"), FramePlot(4000, 2000, 600));
    const QString square = world.dir.Write(QStringLiteral("square.plt"), FramePlot(2000, 2000, 100));
    const QString tall = world.dir.Write(QStringLiteral("tall.plt"), FramePlot(2000, 4000, 300));
    const QString merged = world.dir.File(QStringLiteral("merged.pdf"));

    // This dialog is really shown, unlike those in Convert, because the test clicks on its header
    // and needs the sections laid out.
    CBatchConvert dialog(world.Frame());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.AddFiles({wide, square, tall});
    QTest::mouseClick(dialog.findChild<QCheckBox*>(QStringLiteral("1263")), Qt::LeftButton);
    dialog.findChild<QLineEdit*>(QStringLiteral("1264"))->setText(merged);

    QHeaderView* header = dialog.GetList()->header();
    const int size = CBatchConvert::kColSize;
    // The click goes to the middle of the size column. The position is taken relative to the
    // viewport, which is also the widget clicked, so it holds if the list is scrolled sideways.
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(size) + header->sectionSize(size) / 2, header->height() / 2));
    // One click sorts ascending, about 100, 300 and 600 bytes. GetRows must give the order on
    // display, because the pages of the merged file are expected in that order.
    EXPECT_EQ(dialog.GetRows(), (std::vector<QString>{square, tall, wide}));
    qx::test::SaveScreenshot(dialog, QStringLiteral("batch-convert-sorted-by-size.png"));
    // The button named 1 accepts the dialog, so the sorted list goes through the same path as for
    // a user.
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    qx::batch::RunBatchConvert(*world.app, dialog);

    const QString info = QString::fromLatin1(
        qx::test::RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                      QStringLiteral("-l"), QStringLiteral("3"), merged}));
    // With a page range pdfinfo prints one size line for each page, such as "Page 1 size: 141.7 x
    // 141.7 pts". The matches come in page order, so the list built from them is the order of the
    // pages.
    const QRegularExpression pageSize(QStringLiteral("Page +(\\d) size: *([\\d.]+) x ([\\d.]+)"));
    QStringList shapes;
    for (auto match = pageSize.globalMatch(info); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        const double w = m.captured(2).toDouble();
        const double h = m.captured(3).toDouble();
        // The shape stands for the input file, since the three frames differ in proportion. One
        // point of tolerance absorbs rounding; the sides of the other two differ by about 142
        // points.
        shapes.append(std::abs(w - h) < 1.0 ? QStringLiteral("square")
                      : w > h               ? QStringLiteral("wide")
                                            : QStringLiteral("tall"));
    }
    EXPECT_EQ(shapes, QStringList({"square", "tall", "wide"})) << info.toStdString();
}
