// Batch printing in a running program: the dialog and what Start does to the application's
// printer, the order of the prints with and without collation, the pens of the batch, raw jobs
// on a private IPP printer, lists with entries that are no drawings, and Escape.
#include "batch/BatchList.h"
#include "batch/BatchPrint.h"
#include "batch/BatchPrintCommand.h"

#include "convert/PenTableFile.h"
#include "docview/QuorvexDoc.h"
#include "docview/RecordingFrame.h"
#include "docview/print/PrintDirect.h"
#include "docview/print/PrinterRecord.h"
#include "docview/print/QXPrintDialog.h"
#include "export/ExportTestSupport.h"
#include "frame/FrameCommands.h"
#include "gui/AppFixture.h"
#include "markup/Annotate.h"
#include "platform/Progress.h"
#include "support/OutsideTools.h"
#include "support/RecordingPrompt.h"
#include "util/PathHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMdiArea>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using qx::test::AppWorld;

// Pen 1 hatches the upper half of a 4000-unit square, pen 2 the lower half.
QByteArray TwoPenPlot()
{
    // Each half gets 41 horizontal lines, 40 units apart: 2200 to 3800 for pen 1 and 200 to 1800
    // for pen 2. The empty band between them keeps the halves apart, so hiding one pen removes its
    // lines and nothing else.
    QByteArray plot = "IN;SP1;";
    for (int y = 2200; y <= 3800; y += 40)
        plot += "PU0," + QByteArray::number(y) + ";PD4000," + QByteArray::number(y) + ";";
    plot += "SP2;";
    for (int y = 200; y <= 1800; y += 40)
        plot += "PU0," + QByteArray::number(y) + ";PD4000," + QByteArray::number(y) + ";";
    return plot + "PU;SP0;";
}

// The least a markup element needs to be: Save and Load succeed without doing anything. The test
// that uses it only counts elements and looks at the modified flag.
class PenMarkupElement : public CAnnotateElement {
public:
    HRESULT Save(qx::markup::CMarkupWriter&, int) override { return S_OK; }
    HRESULT Load(qx::markup::CMarkupReader&, int) override { return S_OK; }
};

// A progress display that raises cancel at the first poll once the condition holds.
class CancellingProgress : public qx::HeadlessProgress {
public:
    explicit CancellingProgress(std::function<bool(int)> when) : m_when(std::move(when)) {}
    // The cancel is requested before the base class handles the call, so it is already pending
    // when this same poll is answered. The condition is asked again at each later poll.
    BOOL SetProgress(int percent) override
    {
        if (m_when(percent))
            RequestCancel();
        return HeadlessProgress::SetProgress(percent);
    }

private:
    std::function<bool(int)> m_when;
};

class BatchPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(world.Start({}));
        frame = std::make_unique<qx::test::RecordingFrame>();
        // The printer record is shared by the whole process, so a choice made by an earlier test
        // has to be cleared before this one starts, and again in TearDown.
        qx::print::AppPrinter() = {};
        // Prints without a chosen printer go to numbered PDFs in the test's folder. PrintedTitles
        // and OnlyJob find them by this name pattern.
        qputenv("QUORVEX_TEST_PRINTER", world.dir.File(QStringLiteral("job%d.pdf")).toUtf8());
        // Pinned so that page direction, colours and pens of a print come from the batch dialog
        // and not from whatever the settings held before.
        theSettings.AutoRotate = 0;
        theSettings.PrintMonochrome = 0;
        theSettings.Grayscale = 0;
        theSettings.UsePenTable = 0;
        theSettings.FitToPage = 1;
    }
    void TearDown() override
    {
        // A test can return early, for instance on a skip, while the sink still points at its own
        // local CancellingProgress. That object is gone by now, so the sink goes back to the main
        // window first.
        qx::SetProgressSink(world.Frame());
        frame.reset();
        // The recording frame has just been destroyed, so the frame services are pointed at the
        // main window again.
        qx::docview::SetFrameServices(world.Frame());
        qunsetenv("QUORVEX_TEST_PRINTER");
        qx::print::AppPrinter() = {};
        // An empty source takes away the resolutions a test may have supplied for its printer.
        CQXPrintDialog::SetResolutionSource({});
    }

    QString Plot(const QString& name, const QByteArray& bytes = qx::test::PlotBytes())
    {
        return world.dir.Write(name, bytes);
    }

    // The dialog after OnInitDialog, the files listed through InsertFile.
    std::unique_ptr<CBatchPrint> Dialog(const QStringList& files)
    {
        // Goes through preparation, OnInitDialog and filling the list in that order. Each file is
        // inserted at the current row count, so the rows keep the order of the argument.
        auto dialog = std::make_unique<CBatchPrint>(world.Frame());
        qx::batch::PrepareBatchPrint(*dialog);
        dialog->OnInitDialog();
        for (const QString& file : files)
            dialog->InsertFile(dialog->GetList()->topLevelItemCount(), file);
        // Shown, so that clicks land where a user's would.
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return dialog;
    }

    template <class T> T* Control(QWidget& dialog, const char* id)
    {
        T* control = dialog.findChild<T*>(QLatin1String(id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }

    // Start pressed and the batch run as the command runs it.
    void Print(CBatchPrint& dialog)
    {
        // Button 1 is Start. If the dialog refuses it, the assertion on the next line leaves this
        // helper without running a batch; the calling test itself continues.
        QTest::mouseClick(Control<QPushButton>(dialog, "1"), Qt::LeftButton);
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        // The batch starts only once the dialog is accepted and works from what the dialog holds.
        // The flag that marks an active batch must be down again afterwards.
        qx::batch::RunBatchPrint(*world.app, dialog);
        EXPECT_EQ(theSettings.IsBatchActive(), 0);
    }

    // The PDFs of the test printer in job order, by their titles.
    QStringList PrintedTitles() const
    {
        // Keyed by the number and not the name: as text, job10.pdf would sort before job2.pdf and
        // the order of the prints would be lost.
        std::map<int, QString> jobs;
        const QRegularExpression name(QStringLiteral("^job(\\d+)\\.pdf$"));
        for (const QString& file : QDir(world.dir.Path()).entryList(QDir::Files)) {
            const QRegularExpressionMatch m = name.match(file);
            if (m.hasMatch())
                jobs[m.captured(1).toInt()] = world.dir.File(file);
        }
        QStringList titles;
        for (const auto& [number, path] : jobs)
            titles << qx::test::PdfInfo(path).value(QStringLiteral("Title"));
        return titles;
    }
    // Gives an empty path when there is no job or more than one, so a surplus print fails the
    // caller just as a missing one does.
    QString OnlyJob() const
    {
        const QStringList jobs = QDir(world.dir.Path()).entryList({QStringLiteral("job*.pdf")}, QDir::Files);
        return jobs.size() == 1 ? world.dir.File(jobs.front()) : QString();
    }

    // The frame records each call as its name, a blank and the text. Cutting off that prefix
    // leaves the message, and an empty text where the status line was cleared.
    QStringList Statuses() const
    {
        QStringList texts;
        for (const QString& call : frame->With(QStringLiteral("SetStatusMessage")))
            texts << call.mid(QStringLiteral("SetStatusMessage ").size());
        return texts;
    }

    // Members are destroyed in reverse order: the settings guard first, then the frame, and the
    // running program last.
    AppWorld world;
    std::unique_ptr<qx::test::RecordingFrame> frame;
    // Built together with the fixture and so before SetUp changes any of these settings. A test
    // that changes another setting is not covered by this list.
    qx::test::SettingsRestore restore{&theSettings.AutoRotate,
                                      &theSettings.PrintMonochrome,
                                      &theSettings.Grayscale,
                                      &theSettings.UsePenTable,
                                      &theSettings.FitToPage,
                                      &theSettings.BatchPrintCopies,
                                      &theSettings.BatchPrintCollate,
                                      &theSettings.BatchPrintDirect,
                                      &theSettings.BatchPrintUsePenTable,
                                      &theSettings.BatchPrintUsePenControl,
                                      &theSettings.LastUsedResolution};
};

TEST_F(BatchPrintTest, CommandShowsTheLastChoicesAndCancelKeepsThem)
{
    if (!qx::test::HaveTools({"pdfinfo"}))
        GTEST_SKIP() << "no pdfinfo";
    theSettings.BatchPrintCopies = 3;
    theSettings.BatchPrintCollate = 1;
    theSettings.BatchPrintUsePenControl = 1;
    theSettings.BatchPrintPenControlFile = QStringLiteral("p.qpc");
    const QString a = Plot(QStringLiteral("a.plt"));
    bool checked = false;
    // The command opens a modal dialog and does not return until it closes. The checks are
    // therefore queued on a timer, which fires inside the dialog's own event loop; the flag proves
    // afterwards that they ran.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CBatchPrint*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        checked = true;
        EXPECT_EQ(dialog->objectName(), QStringLiteral("194"));
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Batch Print"));
        // The batch counts as active while the dialog is open, before anything prints. After
        // Cancel it is inactive again.
        EXPECT_EQ(theSettings.IsBatchActive(), 1);
        EXPECT_EQ(Control<QLineEdit>(*dialog, "1217")->text(), QStringLiteral("3"));
        EXPECT_TRUE(Control<QCheckBox>(*dialog, "1328")->isChecked());
        EXPECT_TRUE(Control<QCheckBox>(*dialog, "1190")->isChecked());
        EXPECT_EQ(Control<QLineEdit>(*dialog, "1160")->text(), QStringLiteral("p.qpc"));
        EXPECT_EQ(Control<QPushButton>(*dialog, "1407")->text(), QStringLiteral("Move Do&wn"));
        EXPECT_EQ(Control<QPushButton>(*dialog, "1157")->text(), QStringLiteral("Sa&ve..."));
        EXPECT_TRUE(Control<QPushButton>(*dialog, "1")->isDefault());
        // Three changes made just before Cancel: a row, 5 copies and no collation. The stored 3
        // copies and the stored collation have to survive them.
        dialog->InsertFile(0, a);
        Control<QLineEdit>(*dialog, "1217")->setText(QStringLiteral("5"));
        Control<QCheckBox>(*dialog, "1328")->setChecked(false);
        QTest::mouseClick(Control<QPushButton>(*dialog, "2"), Qt::LeftButton);
    });
    ASSERT_TRUE(world.Frame()->RunCommand(32804));
    EXPECT_TRUE(checked);
    EXPECT_EQ(theSettings.IsBatchActive(), 0);
    EXPECT_EQ(theSettings.BatchPrintCopies, 3);
    EXPECT_EQ(theSettings.BatchPrintCollate, 1);
    EXPECT_TRUE(PrintedTitles().isEmpty());
    EXPECT_EQ(world.Frame()->Commands().Action(32804)->statusTip(),
              QStringLiteral("Open the batch print dialog"));
}

TEST_F(BatchPrintTest, StartSetsResolutionAndOrientationOfTheApplicationPrinter)
{
    if (!qx::test::HaveTools({"pdfinfo"}))
        GTEST_SKIP() << "no pdfinfo";
    const QString a = Plot(QStringLiteral("a.plt"), "IN;SP1;PU0,0;PD8000,0,8000,2000,0,2000,0,0;PU;SP0;");

    // A printer with two resolutions opens on the last one used; the other one is taken over.
    CQXPrintDialog::SetResolutionSource([](const QPrinter&) {
        return std::vector<std::pair<int, int>>{{300, 300}, {600, 600}};
    });
    // Matches the second pair of the source, so the box has to open on 600 and not on the first
    // entry.
    theSettings.LastUsedResolution = 600;
    {
        auto dialog = Dialog({a});
        auto* resolution = Control<QComboBox>(*dialog, "161");
        EXPECT_TRUE(resolution->isEnabled());
        EXPECT_EQ(resolution->currentText(), QStringLiteral("600"));
        resolution->setCurrentText(QStringLiteral("300"));
        Print(*dialog);
        // SetUp left the record without a mode, so it is Start that creates it. The assertion
        // stops the test before an empty one is read.
        ASSERT_TRUE(qx::print::AppPrinter().mode);
        EXPECT_EQ(qx::print::AppPrinter().mode->resolution, 300);
        EXPECT_EQ(theSettings.LastUsedResolution, 300);
    }

    // The PDF printer lists no resolutions: the box is off and the record keeps its resolution.
    // A landscape record shows as landscape; portrait chosen prints upright pages.
    CQXPrintDialog::SetResolutionSource({});
    // In this record orientation 2 is landscape and 1 is portrait. The resolution of 1200 is one
    // no list offers here, so finding it later shows that it was kept.
    qx::print::PRINTERMODE landscape;
    landscape.orientation = 2;
    landscape.resolution = 1200;
    qx::print::AppPrinter().mode = landscape;
    // Clears out the job of the block above, since OnlyJob accepts just one. The plots go with it,
    // so the next one is written afterwards.
    QDir(world.dir.Path()).removeRecursively();
    QDir().mkpath(world.dir.Path());
    // The drawing is four times as wide as it is high and automatic rotation is off, so a page
    // higher than wide can only come from the orientation that was chosen.
    const QString wide =
        Plot(QStringLiteral("wide.plt"), "IN;SP1;PU0,0;PD8000,0,8000,2000,0,2000,0,0;PU;SP0;");
    {
        auto dialog = Dialog({wide});
        EXPECT_FALSE(Control<QComboBox>(*dialog, "161")->isEnabled());
        EXPECT_TRUE(Control<QRadioButton>(*dialog, "1159")->isChecked());
        // 1158 is the portrait button and 1159 the landscape one, which the record had
        // preselected.
        QTest::mouseClick(Control<QRadioButton>(*dialog, "1158"), Qt::LeftButton);
        Print(*dialog);
        EXPECT_EQ(qx::print::AppPrinter().mode->resolution, 1200);
        EXPECT_EQ(qx::print::AppPrinter().mode->orientation, 1);
        double w = 0, h = 0;
        ASSERT_TRUE(qx::test::PdfPageSize(OnlyJob(), w, h));
        EXPECT_GT(h, w);
    }

    // An empty list changes nothing.
    qx::print::AppPrinter().mode = landscape;
    {
        // Portrait is chosen and Start pressed with no rows. The dialog is accepted, yet the
        // record must still equal the landscape one set just before.
        auto dialog = Dialog({});
        QTest::mouseClick(Control<QRadioButton>(*dialog, "1158"), Qt::LeftButton);
        Print(*dialog);
        EXPECT_EQ(*qx::print::AppPrinter().mode, landscape);
    }

    // Another printer chosen in the printer setup takes the dialog's choices.
    {
        auto dialog = Dialog({wide});
        QTest::mouseClick(Control<QRadioButton>(*dialog, "1158"), Qt::LeftButton);
        const QString other = world.dir.File(QStringLiteral("other.pdf"));
        bool setupShown = false;
        // The setup dialog is modal too and blocks the click below, so the timer acts while it is
        // open. It swaps the printer names and then closes the setup so that the click can return.
        QTimer::singleShot(0, [&] {
            QWidget* setup = QApplication::activeModalWidget();
            setupShown = setup && setup != dialog.get();
            // The first name is a printer, the second a file to print into. Only the file is set,
            // so the next job lands in other.pdf.
            qx::print::AppPrinter().names = qx::print::PRINTERNAMES{QString(), other};
            if (auto* d = qobject_cast<QDialog*>(setup))
                d->reject();
        });
        QTest::mouseClick(Control<QPushButton>(*dialog, "1169"), Qt::LeftButton);
        EXPECT_TRUE(setupShown);
        Print(*dialog);
        double w = 0, h = 0;
        // The record still says landscape from the block above, so an upright page shows that the
        // dialog's portrait was applied to the newly chosen printer.
        ASSERT_TRUE(qx::test::PdfPageSize(other, w, h));
        EXPECT_GT(h, w);
    }

    // Without any printer there is nothing to list or check.
    qunsetenv("QUORVEX_TEST_PRINTER");
    qx::print::AppPrinter() = {};
    // With the test printer and the record gone, the system's default is the only printer left. On
    // a machine that has one, this part does not apply.
    if (QPrinterInfo::defaultPrinter().isNull()) {
        auto dialog = Dialog({a});
        EXPECT_EQ(Control<QComboBox>(*dialog, "161")->count(), 0);
        EXPECT_FALSE(Control<QRadioButton>(*dialog, "1158")->isChecked());
        EXPECT_FALSE(Control<QRadioButton>(*dialog, "1159")->isChecked());
        QTest::mouseClick(Control<QPushButton>(*dialog, "1"), Qt::LeftButton);
        // Start finds no printer to set up and must leave the record without a mode.
        EXPECT_FALSE(qx::print::AppPrinter().mode);
    }
}

TEST_F(BatchPrintTest, CopiesOutsideTheirRangeKeepTheDialogOpenAndChangeNothing)
{
    const QString a = Plot(QStringLiteral("a.plt"));
    struct Case {
        const char* copies;
        const char* message;
    };
    // 0 and 1000 lie just outside the two ends of the range 1 to 999. Text that is no number gets
    // a message of its own.
    for (const Case& c :
         {Case{"0", "Enter an integer between 1 and 999."},
          Case{"1000", "Enter an integer between 1 and 999."}, Case{"abc", "Enter an integer."}}) {
        qx::test::RecordingPrompt prompt;
        auto dialog = Dialog({a});
        Control<QLineEdit>(*dialog, "1217")->setText(QString::fromLatin1(c.copies));
        // Changes the orientation as well, so that the check of the printer record has something a
        // refused Start could have let through.
        QTest::mouseClick(Control<QRadioButton>(*dialog, "1159"), Qt::LeftButton);
        QTest::mouseClick(Control<QPushButton>(*dialog, "1"), Qt::LeftButton);
        EXPECT_EQ(prompt.texts, QStringList{QString::fromLatin1(c.message)}) << c.copies;
        EXPECT_NE(dialog->result(), QDialog::Accepted) << c.copies;
        // The list shows one row, but the file table is filled by an accepted Start only, so its
        // count is still 0.
        EXPECT_EQ(dialog->GetFileCount(), 0) << c.copies;
        EXPECT_FALSE(qx::print::AppPrinter().mode) << c.copies;
    }

    // Sending files as they are leaves nothing to set up and no pens to choose.
    auto dialog = Dialog({a});
    // 1173 with 1150 are the box and path of the pen table, 1190 with 1160 those of the pen
    // control.
    const char* const document[] = {"3", "1173", "1150", "1190", "1160"};
    // Uses click() because it sends the clicked signal as a user would; setChecked() changes the
    // state without sending it.
    Control<QCheckBox>(*dialog, "1218")->click();
    for (const char* id : document)
        EXPECT_FALSE(Control<QWidget>(*dialog, id)->isEnabled()) << id;
    EXPECT_EQ(dialog->GetPrintDirect(), TRUE);
    Control<QCheckBox>(*dialog, "1218")->click();
    for (const char* id : document)
        EXPECT_TRUE(Control<QWidget>(*dialog, id)->isEnabled()) << id;
}

TEST_F(BatchPrintTest, WithoutAnyPrinterTheBatchSaysSoOnceAndPrintsNothing)
{
    qunsetenv("QUORVEX_TEST_PRINTER");
    qx::print::AppPrinter() = {};
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has a printer";
    // Three files in two copies would make six jobs. One prompt for the whole batch shows that it
    // ends at the first job and does not ask again for each.
    const QStringList files = {Plot(QStringLiteral("a.plt")), Plot(QStringLiteral("b.plt")),
                               Plot(QStringLiteral("c.plt"))};
    for (const bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "direct" : "through the drawing");
        qx::test::RecordingPrompt prompt;
        auto dialog = Dialog(files);
        // The first pass stored direct printing as off, so the box starts unticked and one click
        // turns it on.
        if (direct)
            Control<QCheckBox>(*dialog, "1218")->click();
        Control<QLineEdit>(*dialog, "1217")->setText(QStringLiteral("2"));
        Print(*dialog);
        EXPECT_EQ(prompt.texts, QStringList{QStringLiteral("There is no printer installed.")});
        EXPECT_EQ(prompt.captions, QStringList{QStringLiteral("Print")});
        EXPECT_FALSE(Statuses().contains(QStringLiteral("Printing File...")));
        // The choices of the batch are kept for the next one all the same.
        EXPECT_EQ(theSettings.BatchPrintDirect, direct ? 1 : 0);
        EXPECT_EQ(theSettings.BatchPrintCopies, 2);
    }
}

TEST_F(BatchPrintTest, CopiesComeInListOrderWithCollationAndFileByFileWithout)
{
    if (!qx::test::HaveTools({"pdfinfo"}))
        GTEST_SKIP() << "no pdfinfo";
    struct Case {
        bool collate;
        QStringList titles;
        int loads;
    };
    const QString a = QStringLiteral("a.plt"), b = QStringLiteral("b.plt"), c = QStringLiteral("c.plt");
    // Two copies of three files make six prints either way. With collation the list is gone
    // through twice and each file is loaded each time, 6 loads; without it a file is loaded once
    // and printed twice in a row, 3 loads.
    for (const Case& k : {Case{true, {a, b, c, a, b, c}, 6}, Case{false, {a, a, b, b, c, c}, 3}}) {
        // Removes the PDFs of the previous case, which PrintedTitles would otherwise count too.
        // The plots are written anew for the dialog below.
        QDir(world.dir.Path()).removeRecursively();
        QDir().mkpath(world.dir.Path());
        // The status messages of the previous case go as well, since the counts below are for one
        // batch.
        frame->calls.clear();
        auto dialog = Dialog({Plot(a), Plot(b), Plot(c)});
        Control<QLineEdit>(*dialog, "1217")->setText(QStringLiteral("2"));
        Control<QCheckBox>(*dialog, "1328")->setChecked(k.collate);
        Print(*dialog);
        EXPECT_EQ(PrintedTitles(), k.titles) << k.collate;
        const QStringList statuses = Statuses();
        EXPECT_EQ(statuses.count(QStringLiteral("Loading File...")), k.loads) << k.collate;
        EXPECT_EQ(statuses.count(QStringLiteral("Printing File...")), 6) << k.collate;
        // No two loads may follow each other: a file goes to the printer as soon as it is loaded.
        // value() gives an empty text past the end, so a load without a print fails the
        // comparison.
        for (qsizetype i = 0; i < statuses.size(); ++i)
            if (statuses[i] == QStringLiteral("Loading File..."))
                EXPECT_EQ(statuses.value(i + 1), QStringLiteral("Printing File...")) << k.collate << " " << i;
        // The batch ends by clearing the status line.
        EXPECT_EQ(statuses.last(), QString());
        // The drawings the batch opened for printing are closed again, so no document window is
        // left.
        EXPECT_TRUE(world.WindowTitles().isEmpty());
        EXPECT_EQ(theSettings.BatchPrintCopies, 2);
        EXPECT_EQ(theSettings.BatchPrintCollate, k.collate ? 1 : 0);
        EXPECT_EQ(theSettings.BatchPrintDirect, 0);
        EXPECT_EQ(theSettings.LastBatchPath, world.dir.Path());
    }
}

TEST_F(BatchPrintTest, PenTableAndPenControlApplyToThePrintOnly)
{
    if (!qx::test::HaveTools({"pdfinfo", "pdftoppm"}))
        GTEST_SKIP() << "no pdftoppm";
    std::array<PENTABLEENTRY, kPenTableEntries> table{};
    // Each entry carries its own index as pen number, so entry 1 describes pen 1 and entry 2
    // describes pen 2.
    for (int i = 0; i < kPenTableEntries; ++i)
        table[static_cast<std::size_t>(i)].number = i;
    // The colour keeps red in its lowest byte, so 0x0000FF is red and not blue.
    table[1].color = 0x0000FF; // red
    table[1].width = 0.02;
    table[2].color = 0x000000; // black, so that a hidden pen 2 shows as no dark pixel
    table[2].width = 0.02;
    const QString pens = world.dir.File(QStringLiteral("red.qpt"));
    ASSERT_TRUE(qx::convert::WritePenTableFile(pens, table));
    // Three lines of heading come before the data. The one row that follows names pen 2 and sets
    // its visibility to 0.
    const QString control =
        world.dir.Write(QStringLiteral("p.qpc"), "Quorvex Pen Control v.2.0\r\nPens: 1\r\n"
                                                 "Pen\tVisible\r\n2\t0\r\n");
    const QString plot = Plot(QStringLiteral("two.plt"), TwoPenPlot());

    // Pixels of the print: red ones, and dark ones that no red pen gives.
    const auto printed = [&](const QString& table, bool useControl, int& red, int& dark) {
        // The pattern also matches the PNG made from an earlier print, so neither an old page nor
        // an old picture can be measured again.
        for (const QString& old : QDir(world.dir.Path()).entryList({QStringLiteral("job*")}))
            QFile::remove(world.dir.File(old));
        auto dialog = Dialog({plot});
        Control<QCheckBox>(*dialog, "1173")->setChecked(true);
        Control<QLineEdit>(*dialog, "1150")->setText(table);
        Control<QCheckBox>(*dialog, "1190")->setChecked(useControl);
        Control<QLineEdit>(*dialog, "1160")->setText(control);
        Print(*dialog);
        const QString pdf = OnlyJob();
        ASSERT_FALSE(pdf.isEmpty());
        // The PDF's path is also the root of the output name, and with -singlefile no page number
        // is added, so job1.pdf gives job1.pdf.png.
        qx::test::RunTool(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"),
                           QStringLiteral("-singlefile"), pdf, pdf});
        const QImage image(pdf + QStringLiteral(".png"));
        ASSERT_FALSE(image.isNull());
        red = dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor p = image.pixelColor(x, y);
                // Each comparison adds 0 or 1. A red pixel has a high red part and so never counts
                // as dark, white counts as neither, and black counts as dark only.
                red += p.red() > 200 && p.green() < 80 && p.blue() < 80;
                dark += p.red() < 128;
            }
    };
    int red = 0, dark = 0;
    printed(pens, true, red, dark);
    EXPECT_GT(red, 500);
    EXPECT_EQ(dark, 0) << "pen 2 is hidden";
    // The batch turned the pen table on for its own prints; the setting for the rest of the
    // program must read off again.
    EXPECT_EQ(theSettings.UsePenTable, 0);
    EXPECT_EQ(theSettings.BatchPrintUsePenControl, 1);
    EXPECT_EQ(theSettings.BatchPrintPenControlFile, control);

    // A table that cannot be read leaves the drawing's own pens (pen 1 black); without the pen
    // control the control file is not stored.
    theSettings.BatchPrintPenControlFile = QStringLiteral("kept.qpc");
    printed(world.dir.File(QStringLiteral("missing.qpt")), false, red, dark);
    EXPECT_GT(dark, 500);
    EXPECT_EQ(theSettings.BatchPrintUsePenControl, 0);
    // The field held the path of p.qpc during this print too, but with the box unticked the stored
    // path must not be replaced by it.
    EXPECT_EQ(theSettings.BatchPrintPenControlFile, QStringLiteral("kept.qpc"));
    EXPECT_EQ(theSettings.UsePenTable, 0);
}

// A private IPP printer that keeps every job it receives as "<job>-<name>.dat". It needs a
// D-Bus system bus and avahi (scripts/test.sh starts both); without them the test skips.
class RawPrinter {
public:
    // Starts the server and waits until it can be opened. If the program is not found or never
    // answers, Ready() stays false and the caller skips its test.
    explicit RawPrinter(const QString& spool) : m_spool(spool)
    {
        const QString server = QStandardPaths::findExecutable(
            QStringLiteral("ippeveprinter"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
        if (server.isEmpty())
            return;
        QDir().mkpath(spool);
        // Derived from the process id so that test processes running side by side rarely meet, and
        // always within 20000 to 39999. Process 1234 gives 20000 + (1234 + 7919) % 20000 = 29153.
        // All printers of one process share the port, so one has to be gone before the next
        // starts.
        const int port = 20000 + static_cast<int>((QCoreApplication::applicationPid() + 7919) % 20000);
        m_uri = QStringLiteral("ipp://localhost:%1/ipp/print").arg(port);
        // The output goes to a file: a pipe nobody reads fills up on a busy printer's retries
        // and stops the printer in the middle of a request.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardOutputFile(spool + QStringLiteral(".log"));
        // -d names the spool folder and -k keeps the documents there after the job, which Jobs()
        // relies on. /bin/true is the command run for each job, so nothing is done with the data.
        m_process.start(server, {QStringLiteral("-p"), QString::number(port), QStringLiteral("-d"), spool,
                                 QStringLiteral("-k"), QStringLiteral("-c"), QStringLiteral("/bin/true"),
                                 QStringLiteral("-f"), QStringLiteral("application/vnd.cups-raw"),
                                 QStringLiteral("qxbatch%1").arg(port)});
        // Tries for about five seconds, ten times a second, and gives up early when the server
        // process has ended.
        for (int i = 0; i < 50 && m_process.state() != QProcess::NotRunning; ++i) {
            QThread::msleep(100);
            if (qx::print::OpenRawPrinter(m_uri)) {
                m_ready = true;
                break;
            }
        }
    }
    ~RawPrinter()
    {
        // Asks the server to end and kills it if it has not done so within five seconds. Waiting
        // for the end in both cases frees the port for the next printer of this process.
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    bool Ready() const { return m_ready; }
    QString Uri() const { return m_uri; }
    QString Log()
    {
        QFile log(m_spool + QStringLiteral(".log"));
        return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
    }

    // The kept job files in job order, once `count` of them are there (or after a while).
    QStringList Jobs(int count)
    {
        // Sorted by job number, so that job 10 comes after job 9 and not after job 1.
        std::map<int, QString> jobs;
        for (int i = 0; i < 50; ++i) {
            // Each round scans the whole spool folder again, so the result of the round before is
            // dropped.
            jobs.clear();
            const QRegularExpression name(QStringLiteral("^(\\d+)-.*\\.dat$"));
            QDirIterator it(m_spool, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString file = it.next();
                const QRegularExpressionMatch m = name.match(QFileInfo(file).fileName());
                if (m.hasMatch())
                    jobs[m.captured(1).toInt()] = file;
            }
            // Returns as soon as enough files are there; otherwise it gives what it has after
            // about five seconds. Callers have to check the size themselves.
            if (static_cast<int>(jobs.size()) >= count)
                break;
            QThread::msleep(100);
        }
        QStringList files;
        for (const auto& [number, file] : jobs)
            files << file;
        return files;
    }

private:
    QString m_spool;
    QString m_uri;
    QProcess m_process;
    bool m_ready = false;
};

TEST_F(BatchPrintTest, DirectJobsCarryEachFileUnchangedInBatchOrder)
{
    // The files differ in content and length, so a job that was swapped, cut short or converted on
    // the way is noticed.
    const QByteArray bytesA = "IN;SP1;PU0,0;PD100,100;" + QByteArray(5000, 'a');
    const QByteArray bytesB = "IN;SP2;PU0,0;PD200,200;" + QByteArray(9000, 'b');
    const QString a = Plot(QStringLiteral("a.plt"), bytesA);
    const QString b = Plot(QStringLiteral("b.plt"), bytesB);
    const QString empty = Plot(QStringLiteral("e.plt"), QByteArray());
    struct Case {
        bool collate;
        QStringList files;
        QList<QByteArray> jobs;
        QStringList names;
    };
    for (const Case& c :
         {Case{true, {a, b}, {bytesA, bytesB, bytesA, bytesB, bytesA, bytesB}, {"a_plt", "b_plt", "a_plt"}},
          // The empty file's jobs go out too, but the printer keeps no file of an empty job.
          Case{false,
               {a, empty, b},
               {bytesA, bytesA, bytesA, bytesB, bytesB, bytesB},
               {"a_plt", "a_plt", "a_plt", "b_plt"}}}) {
        // A spool folder for each case, so the jobs of the first are not counted in the second.
        // The printer lives for one round of the loop and has ended before the next one starts on
        // the same port.
        RawPrinter printer(world.dir.File(QStringLiteral("spool%1").arg(c.collate)));
        if (!printer.Ready())
            GTEST_SKIP() << "the test printer did not start: " << printer.Log().toStdString();
        qx::print::AppPrinter().names = qx::print::PRINTERNAMES{printer.Uri(), QString()};
        auto dialog = Dialog(c.files);
        Control<QLineEdit>(*dialog, "1217")->setText(QStringLiteral("3"));
        Control<QCheckBox>(*dialog, "1328")->setChecked(c.collate);
        // The first case stored direct printing as the last choice, so the second dialog may open
        // with the box already ticked. A plain click would then turn it off.
        if (!Control<QCheckBox>(*dialog, "1218")->isChecked())
            Control<QCheckBox>(*dialog, "1218")->click();
        Print(*dialog);
        EXPECT_EQ(theSettings.BatchPrintDirect, 1);
        // Both cases leave six files: two files in three copies with collation, and without it
        // nine jobs of which the three empty ones are not kept.
        const QStringList jobs = printer.Jobs(static_cast<int>(c.jobs.size()));
        ASSERT_EQ(jobs.size(), c.jobs.size()) << jobs.join(u' ').toStdString();
        for (qsizetype i = 0; i < jobs.size(); ++i)
            EXPECT_EQ(qx::test::FileContents(jobs[i]), c.jobs[i]) << jobs[i].toStdString();
        // The names list covers only the first jobs, which is enough to show the order. The dot of
        // the file name arrives as an underscore, so a.plt ends in a_plt.dat.
        for (qsizetype i = 0; i < c.names.size(); ++i)
            EXPECT_TRUE(QFileInfo(jobs[i]).fileName().endsWith(c.names[i] + QStringLiteral(".dat")))
                << jobs[i].toStdString();
    }
}

TEST_F(BatchPrintTest, EntriesThatAreNoDrawingsAreSkippedOrEndADirectBatch)
{
    if (!qx::test::HaveTools({"pdfinfo"}))
        GTEST_SKIP() << "no pdfinfo";
    const QString a = Plot(QStringLiteral("a.plt"));
    QString deep = world.dir.Path();
    // Builds a path of more than 200 characters from nested folders, as a single name that long
    // could hit the file system's limit for one name.
    while (deep.size() < 200)
        deep += QStringLiteral("/folder_with_a_long_name_") + QString::number(deep.size());
    ASSERT_TRUE(QDir().mkpath(deep));
    // The 5 stands for the slash and ".plt". With a folder path of 210 characters, 85 letters are
    // added: 210 + 1 + 85 + 4 = 300.
    const QString longPath =
        deep + QStringLiteral("/") + QString(300 - deep.size() - 5, u'l') + QStringLiteral(".plt");
    ASSERT_EQ(longPath.size(), 300);
    QFile longFile(longPath);
    ASSERT_TRUE(longFile.open(QIODevice::WriteOnly));
    longFile.write(qx::test::PlotBytes());
    longFile.close();
    const QString c = Plot(QStringLiteral("c.plt"));
    const QString fifo = world.dir.File(QStringLiteral("pipe.plt"));
    // Opening a pipe for reading waits until someone writes to it. A batch that simply opened this
    // entry would hang, so it has to see that it is no regular file.
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString folder = world.dir.File(QStringLiteral("folder.plt"));
    QDir().mkpath(folder);
    const QString list = world.dir.File(QStringLiteral("batch.qbl"));
    // Eight entries of which three are drawings: the first, the one with the long path and the
    // last. Having a good one at the end shows that the batch goes on after the entries it
    // skipped.
    ASSERT_TRUE(
        qx::batch::WriteBatchList(list, {a, world.dir.File(QStringLiteral("gone.plt")), fifo, folder,
                                         QString(), QStringLiteral("\x01\x02 junk *?"), longPath, c}));

    qx::test::RecordingPrompt prompt;
    auto dialog = Dialog({});
    ASSERT_TRUE(dialog->LoadList(list));
    Print(*dialog);
    // The long path is printed under its file name alone, as the title of each job is the name
    // without the folder.
    EXPECT_EQ(PrintedTitles(), (QStringList{QStringLiteral("a.plt"), qx::util::FindFileName(longPath),
                                            QStringLiteral("c.plt")}));
    EXPECT_TRUE(prompt.texts.isEmpty()) << prompt.texts.join(u'\n').toStdString();
    EXPECT_TRUE(world.WindowTitles().isEmpty());

    RawPrinter printer(world.dir.File(QStringLiteral("spool")));
    if (!printer.Ready())
        GTEST_SKIP() << "the test printer did not start: " << printer.Log().toStdString();
    qx::print::AppPrinter().names = qx::print::PRINTERNAMES{printer.Uri(), QString()};
    auto direct = Dialog({});
    ASSERT_TRUE(direct->LoadList(list));
    Control<QCheckBox>(*direct, "1218")->click();
    Print(*direct);
    // Asks for two jobs although one is expected, so that Jobs() waits its full time and a surplus
    // job arriving late would still be seen.
    const QStringList jobs = printer.Jobs(2);
    // Sent directly, the batch ends at the missing second entry, so only the first file arrives
    // and the good ones further down do not.
    ASSERT_EQ(jobs.size(), 1) << jobs.join(u' ').toStdString();
    EXPECT_EQ(qx::test::FileContents(jobs.front()), qx::test::PlotBytes());
    EXPECT_TRUE(prompt.texts.isEmpty());
}

TEST_F(BatchPrintTest, EscapeEndsTheBatchWithTheJobInProgress)
{
    if (!qx::test::HaveTools({"pdfinfo"}))
        GTEST_SKIP() << "no pdfinfo";
    QStringList files;
    for (const char* name : {"1.plt", "2.plt", "3.plt", "4.plt", "5.plt"})
        files << Plot(QString::fromLatin1(name));
    // Switched on beforehand to check that a cancelled batch also puts the setting back to what it
    // was.
    theSettings.UsePenTable = 1;
    CancellingProgress cancel(
        [this](int) { return Statuses().count(QStringLiteral("Printing File...")) == 2; });
    // The condition holds once the second print has been announced. The first job is then
    // complete, the second is given up, and files three to five are never loaded, hence one title
    // and two loads.
    qx::SetProgressSink(&cancel);
    auto dialog = Dialog(files);
    Print(*dialog);
    EXPECT_EQ(PrintedTitles(), QStringList{QStringLiteral("1.plt")});
    EXPECT_EQ(Statuses().count(QStringLiteral("Loading File...")), 2);
    EXPECT_EQ(theSettings.UsePenTable, 1);
    EXPECT_TRUE(world.WindowTitles().isEmpty());

    // Raw: the job being sent is cancelled on the printer; no later job is started.
    RawPrinter printer(world.dir.File(QStringLiteral("spool")));
    if (!printer.Ready())
        GTEST_SKIP() << "the test printer did not start: " << printer.Log().toStdString();
    qx::print::AppPrinter().names = qx::print::PRINTERNAMES{printer.Uri(), QString()};
    // One megabyte, so that sending passes through several progress steps and the cancel at 50
    // percent comes in the middle of the job.
    const QByteArray big(1024 * 1024, 'x');
    const QString large = Plot(QStringLiteral("large.plt"), big);
    CancellingProgress cancelRaw([](int percent) { return percent >= 50; });
    qx::SetProgressSink(&cancelRaw);
    auto direct = Dialog({large, files[1]});
    Control<QCheckBox>(*direct, "1218")->click();
    Print(*direct);
    // Given back before the printed files are looked at, as cancelRaw ends with this test.
    qx::SetProgressSink(world.Frame());
    // The printer may keep a part of the cancelled job or nothing at all. What it keeps must not
    // be the whole file, and the second file must not have been sent.
    for (const QString& job : printer.Jobs(1)) {
        EXPECT_NE(qx::test::FileContents(job), big) << job.toStdString();
        EXPECT_FALSE(job.contains(QStringLiteral("2_plt"))) << job.toStdString();
    }
}

TEST_F(BatchPrintTest, APdfFilePrinterKeepsEveryJobAndTheFileItWasChosenWith)
{
    if (!qx::test::HaveTools({"pdfinfo"}))
        GTEST_SKIP() << "no pdfinfo";
    // The application's printer is the PDF file an earlier print from the dialog wrote.
    const QString chosen = world.dir.Write(QStringLiteral("out.pdf"), QByteArray("printed before"));
    qx::print::AppPrinter().mode = qx::print::PRINTERMODE{};
    // No printer name, only a file: this is how the record looks when the printer is a PDF file.
    qx::print::AppPrinter().names = qx::print::PRINTERNAMES{QString(), chosen};
    const QString a = Plot(QStringLiteral("a.plt"));
    const QString b = Plot(QStringLiteral("b.plt"));
    {
        auto dialog = Dialog({a, b});
        Print(*dialog);
    }
    // The chosen file already exists and must not be overwritten. The jobs take numbered names
    // beside it, starting at 2, so two files give out_2.pdf and out_3.pdf.
    EXPECT_EQ(qx::test::FileContents(chosen), QByteArray("printed before"));
    EXPECT_EQ(qx::test::PdfInfo(world.dir.File(QStringLiteral("out_2.pdf"))).value(QStringLiteral("Title")),
              QStringLiteral("a.plt"));
    EXPECT_EQ(qx::test::PdfInfo(world.dir.File(QStringLiteral("out_3.pdf"))).value(QStringLiteral("Title")),
              QStringLiteral("b.plt"));

    // A job given up leaves no empty file under the name it took.
    CancellingProgress cancel(
        [this](int) { return Statuses().count(QStringLiteral("Printing File...")) == 3; });
    // The recorded messages still include the two prints of the batch above, so the third print is
    // the first job of this one. It would have taken the name out_4.pdf.
    qx::SetProgressSink(&cancel);
    {
        auto dialog = Dialog({a});
        Print(*dialog);
    }
    qx::SetProgressSink(world.Frame());
    EXPECT_FALSE(QFileInfo::exists(world.dir.File(QStringLiteral("out_4.pdf"))));
    // No numbered test PDF may appear: the file in the record goes before the printer named in the
    // environment.
    EXPECT_TRUE(QDir(world.dir.Path()).entryList({QStringLiteral("job*.pdf")}, QDir::Files).isEmpty());
}

TEST_F(BatchPrintTest, AnOpenDrawingPrintsFromItsWindowAndKeepsItsMarkup)
{
    if (!qx::test::HaveTools({"pdfinfo"}))
        GTEST_SKIP() << "no pdfinfo";
    const QString a = Plot(QStringLiteral("a.plt"));
    CQuorvexDoc* doc = world.app->OpenDocumentFile(a);
    ASSERT_NE(doc, nullptr);
    // Gives the open drawing one unsaved element. The modified flag is checked right away, so that
    // the same check after the batch means something.
    ASSERT_EQ(doc->GetAnnotate()->AddElement(std::make_unique<PenMarkupElement>(), TRUE, FALSE), S_OK);
    int modified = 0;
    doc->GetAnnotate()->GetModified(&modified);
    ASSERT_TRUE(modified);
    qx::test::RecordingPrompt prompt;
    auto dialog = Dialog({a});
    Print(*dialog);
    EXPECT_EQ(PrintedTitles(), QStringList{QStringLiteral("a.plt")});
    // The window was open before the batch and stays open, unlike those the batch opens itself.
    // The element and the modified flag have to be there still, which a reloaded drawing would
    // have lost.
    ASSERT_EQ(world.WindowTitles().size(), 1);
    int count = 0;
    doc->GetAnnotate()->GetElementCount(&count);
    EXPECT_EQ(count, 1);
    doc->GetAnnotate()->GetModified(&modified);
    EXPECT_TRUE(modified);
    EXPECT_TRUE(prompt.texts.isEmpty());
    // Closed as an unattended run would close it: the unsaved markup is not asked about.
    frame->unattended = true;
    world.Frame()->FindDocumentWindow(doc)->close();
    // The closed window is deleted through a posted event. Handling it here destroys the window
    // now, while the recording frame is still in place.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The drawing in front when the batch began is in front after it, though the batch printed
// another open drawing from its own window.
TEST_F(BatchPrintTest, TheDrawingInFrontStaysInFront)
{
    if (!qx::test::HaveTools({"pdfinfo"}))
        GTEST_SKIP() << "no pdfinfo";
    const QString a = Plot(QStringLiteral("a.plt"));
    const QString b = Plot(QStringLiteral("b.plt"));
    const QString c = Plot(QStringLiteral("c.plt"));
    CQuorvexDoc* docA = world.app->OpenDocumentFile(a);
    CQuorvexDoc* docB = world.app->OpenDocumentFile(b);
    ASSERT_TRUE(docA && docB);
    CChildFrame* front = world.Frame()->FindDocumentWindow(docA);
    // Drawing b was opened last, so a is brought to the front explicitly, and the next line makes
    // sure of it before the batch runs.
    world.Frame()->GetMdiArea()->setActiveSubWindow(front);
    ASSERT_EQ(world.Frame()->MDIGetActive(), front);
    // One file that the batch has to open itself and one that is open already, so both ways in
    // which a window could come to the front are covered.
    auto dialog = Dialog({c, b});
    Print(*dialog);
    EXPECT_EQ(PrintedTitles(), QStringList({QStringLiteral("c.plt"), QStringLiteral("b.plt")}));
    EXPECT_EQ(world.Frame()->MDIGetActive(), front);
    // Only a and b are left; the window for c was opened by the batch and has been closed.
    EXPECT_EQ(world.WindowTitles().size(), 2);
}

} // namespace
