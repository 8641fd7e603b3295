// Printing: placement and page counts, page-by-page output with its footer, the header lines, the
// watermark, the print dialog and the print region, the page setup sheet, raw jobs and the
// remembered printer.
#include "app/Settings.h"
#include "shell/QuorvexApp.h"
#include "docview/DocFixtures.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "docview/RecordingFrame.h"
#include "docview/print/PageSetupSheet.h"
#include "docview/print/PrintDirect.h"
#include "docview/print/PrintInfo.h"
#include "docview/print/PrintSetup.h"
#include "docview/print/PrinterRecord.h"
#include "docview/print/QXPrintDialog.h"
#include "util/StandardColors.h"
#include "platform/DeviceContext.h"
#include "platform/ProfileStore.h"
#include "support/OutsideTools.h"
#include "support/TempFolder.h"
#include "support/TempProfile.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrinterInfo>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>

namespace {

// A one-page plot whose page is `w` x `h` plotter units, framed in pen 1.
QByteArray Frame(int w, int h)
{
    // The pen goes down at the origin and draws four absolute moves back to it. Frame(8000, 4000)
    // gives PD8000,0,8000,4000,0,4000,0,0, so the extent of the plot is exactly w x h.
    const QByteArray sw = QByteArray::number(w), sh = QByteArray::number(h);
    return "IN;SP1;PU0,0;PD" + sw + ",0," + sw + "," + sh + ",0," + sh + ",0,0;PU;SP0;";
}

// Runs pdftotext on a single page, with -f and -l set to the same number counted from 1, and reads
// the text from its standard output. -layout keeps the lines in their printed order. A tool that
// does not start gives an empty string, so the failure shows up in the caller's text check.
QString PdfText(const QString& pdf, int page)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
             QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The physical size equals the printable size, so tests can reckon with a sheet that has no
// unprintable margin.
PRINTMETRICS Metrics(int w, int h, int dpi)
{
    PRINTMETRICS m;
    m.horzRes = w;
    m.vertRes = h;
    m.logPixelsX = m.logPixelsY = dpi;
    m.physicalWidth = w;
    m.physicalHeight = h;
    return m;
}

// Ink: pixels darker than light grey.
QRect InkBox(const QImage& image, QRgb only = 0, bool exact = false)
{
    // The box starts null and grows by one pixel rectangle for each match, so isEmpty() on the
    // result means that no pixel matched.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Dropping the alpha byte lets callers give `only` as plain 0xRRGGBB. Without `exact`
            // the grey value decides: the watermark grey 0xC0C0C0 has the value 192, is not below
            // 160 and so does not count as ink.
            const QRgb c = image.pixel(x, y) & 0xFFFFFF;
            if (exact ? c == only : qGray(c) < 160)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// Fixture with one document and one view on a temporary profile and folder. Tests set theSettings,
// load a plot with Open, and then print either to a PDF file with Print or into a picture with
// PrintedPage. The settings are shared by the whole process, which is why they are reset both
// before and after a test.
class PrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The baseline the tests count on: fit to page, automatic rotation and centring on;
        // poster, portion, header, footer and watermark off. A setting missing from this list
        // keeps what a test gave it, so such a test has to put it back itself, as the
        // ForceMergeMode and PrintPaperBin tests do.
        theSettings.FitToPage = 1;
        theSettings.AutoRotate = 1;
        theSettings.CenterOnPage = 1;
        theSettings.PosterMode = 0;
        theSettings.PosterPagesX = theSettings.PosterPagesY = 0;
        theSettings.PrintPortion = 0;
        theSettings.EnableHeader = theSettings.EnableFooter = 0;
        theSettings.WatermarkEnable = 0;
        theSettings.XOffset = theSettings.YOffset = 0;
        theSettings.PrintScale = 1.0;
        theSettings.UsePenTable = 0;
    }
    void TearDown() override
    {
        // The runners installed by tests capture local variables by reference. They must be gone
        // before another test opens a dialog, or they would reach into a stack frame that no
        // longer exists.
        CQXPrintDialog::SetRunner({});
        CQXPrintDialog::SetResolutionSource({});
        CPageSetupSheet::SetRunner({});
        // Metric is not part of the SetUp list, so it gets its value here before SetUp restores
        // the others.
        theSettings.Metric = 1;
        SetUp();
    }

    void Open(const QString& name, const QByteArray& plot)
    {
        // A failed ASSERT leaves this helper but not the calling test, which goes on with a view
        // that has no document set.
        ASSERT_TRUE(doc.OnOpenDocument(dir.Write(name, plot)));
        view.SetDocument(&doc);
        view.resize(400, 300);
        view.show();
        // Pending show and resize events are delivered before the zoom is set, so that the fixed
        // zoom and the layout made from it come last.
        QApplication::processEvents();
        view.SetZoom(0.05);
        view.UpdateLayout(TRUE);
    }

    QString Print(const QString& name, QPageLayout::Orientation orientation = QPageLayout::Portrait)
    {
        const QString path = dir.File(name);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        // HighResolution selects 1200 dpi for PDF output; this lowers it to 150, which makes an A4
        // sheet about 1240 x 1754 dots. It has to follow the constructor, which sets the mode.
        printer.setResolution(150);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(orientation);
        // The printer already carries its output file, so the name passed here is empty. A failed
        // print is recorded, but the path is still returned.
        EXPECT_TRUE(view.PrintUnattended(QString(), &printer));
        return path;
    }

    // One printed page drawn on a white picture that stands for the printable area.
    QImage PrintedPage(int page = 1, int w = 400, int h = 300)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(0xFFFFFFFFu);
        // At 100 dpi the default 400 x 300 pixels stand for a printable area of 4 x 3 inches, and
        // one device dot is one pixel of the picture.
        const PRINTMETRICS m = Metrics(w, h, 100);
        CPrintInfo info;
        info.m_bDirect = TRUE;
        // This has to come before OnPrint: the print zoom, the poster grid and the page count are
        // ready once it returns, as the tests that read them straight after it show.
        view.OnBeginPrinting(m, info);
        // Print pages count from 1, unlike the document's current page, which counts from 0.
        info.m_nCurPage = page;
        {
            // The inner block ends the device context, and with it the drawing on the picture,
            // before the picture is returned.
            qx::CDeviceContext dc(image);
            view.OnPrint(dc, m, info);
        }
        return image;
    }

    // Members are destroyed in reverse order, so the view goes before the document it shows, and
    // the document before the folder that holds its file. Keep that order when adding members.
    qx::test::TempProfile profile;
    qx::test::TempFolder dir;
    qx::test::RecordingFrame frame;
    CQuorvexDoc doc;
    CQuorvexView view;
};

// Both prints ask for portrait A4 and the drawing is twice as wide as high, so AutoRotate alone
// decides whether the sheet comes out wider than high.
TEST_F(PrintTest, AutoRotateTurnsThePaperToTheDrawing)
{
    Open(QStringLiteral("wide.plt"), Frame(8000, 4000));
    double w = 0, h = 0;
    ASSERT_TRUE(qx::test::PdfPageSize(Print(QStringLiteral("turned.pdf")), w, h));
    EXPECT_GT(w, h);
    theSettings.AutoRotate = 0;
    ASSERT_TRUE(qx::test::PdfPageSize(Print(QStringLiteral("kept.pdf")), w, h));
    EXPECT_LT(w, h);
}

TEST_F(PrintTest, PosterSheetsCoverThePageUpToTheLimits)
{
    // A0 landscape in plotter units (40 to the millimetre).
    Open(QStringLiteral("a0.plt"), Frame(47560, 33640));
    theSettings.FitToPage = 0;
    theSettings.PosterMode = 1;
    // 4800 dots at 600 dpi are 8 inches, and 6600 dots are 11 inches.
    const PRINTMETRICS m = Metrics(4800, 6600, 600); // 8 x 11 in printable
    double wr = 0, hr = 0;
    view.GetRotatedPageSize(wr, hr);
    // Printer dots per document unit at full size. The expected grid is worked out here
    // independently of the view: a width of 1189 mm is about 28087 dots at 600 dpi, and 28087 /
    // 4800 rounded up needs 6 columns.
    const double z = 600.0 / doc.GetResolution();
    struct Case {
        int limitX, limitY, columns, rows;
    };
    const int columns = static_cast<int>(std::ceil(wr * z / 4800)),
              rows = static_cast<int>(std::ceil(hr * z / 6600));
    // The grid without limits must be larger than 2 x 2, otherwise the case with limits would
    // prove nothing.
    ASSERT_GT(columns * rows, 4);
    // A limit of 0 means none. With 2 and 2 the grid is cut to 2 x 2; with 2 and 0 the full grid
    // comes back, so a limit counts only when both directions have one.
    for (const Case c : {Case{0, 0, columns, rows}, Case{2, 2, 2, 2}, Case{2, 0, columns, rows}}) {
        theSettings.PosterPagesX = c.limitX;
        theSettings.PosterPagesY = c.limitY;
        // A fresh CPrintInfo for each case, so the page count cannot be left over from the case
        // before. The plot has one page, so the count is simply columns times rows.
        CPrintInfo info;
        info.m_bDirect = TRUE;
        view.OnBeginPrinting(m, info);
        EXPECT_EQ(view.GetPosterColumns(), c.columns) << c.limitX << "," << c.limitY;
        EXPECT_EQ(view.GetPosterRows(), c.rows) << c.limitX << "," << c.limitY;
        EXPECT_EQ(info.m_nMaxPage, c.columns * c.rows);
    }
}

TEST_F(PrintTest, RasterOperationPagePrintsAsOnePicture)
{
    theSettings.ForceMergeMode = 1;
    theSettings.PrintRip = 1;
    Open(QStringLiteral("merge.plt"), Frame(2000, 1000));
    const QString pdf = Print(QStringLiteral("merge.pdf"));
    // Put back before the assertions below, since a failed ASSERT leaves the test at once and
    // TearDown does not reset these two.
    theSettings.ForceMergeMode = 0;
    theSettings.PrintRip = 0;
    QProcess p;
    p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    ASSERT_TRUE(p.waitForFinished(60000));
    // Two heading lines, then one line per image.
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString();
}

TEST_F(PrintTest, EmptyPageOrRegionPrintsBlankWithoutDividingByZero)
{
    // The pen goes down and up on the same point, so the drawing has no width and no height. A
    // zoom that fits it to the page would divide by that zero size and give infinity or NaN, which
    // isfinite rejects.
    Open(QStringLiteral("empty.plt"), "IN;SP1;PU0,0;PD0,0;PU;SP0;");
    const PRINTMETRICS m = Metrics(400, 300, 100);
    CPrintInfo info;
    info.m_bDirect = TRUE;
    view.OnBeginPrinting(m, info);
    EXPECT_TRUE(std::isfinite(view.GetPrintZoom()));
    // Even a drawing without extent must yield one sheet.
    EXPECT_GE(info.m_nMaxPage, 1);
    // Carries the same drawing through OnPrint as well, where the placement is put to use.
    PrintedPage();
}

TEST_F(PrintTest, PagesPrintOneByOneWithTheirFooter)
{
    Open(QStringLiteral("three.plt"), qx::test::HpglPages(3));
    theSettings.EnableFooter = 1;
    // &p is replaced by the number of the page being printed, counted from 1, and &P by the number
    // of pages.
    theSettings.FooterText = QStringLiteral("Page &p of &P");
    const QString pdf = Print(QStringLiteral("three.pdf"));
    EXPECT_EQ(qx::test::PdfInfo(pdf).value(QStringLiteral("Pages")), "3");
    EXPECT_TRUE(PdfText(pdf, 2).contains(QStringLiteral("Page 2 of 3"))) << PdfText(pdf, 2).toStdString();
    // Printing goes through the pages of the document but must leave the window on the page it
    // showed, which is index 0, the first.
    EXPECT_EQ(doc.GetCurrentPage(), 0);
}

// "Displayed Portion" chosen once in the print dialog stays chosen for the window's prints; a
// batch, a hot folder or the command line still print every page of the drawing.
TEST_F(PrintTest, UnattendedPrintsTakeEveryPageNotTheDisplayedPortion)
{
    Open(QStringLiteral("three.plt"), qx::test::HpglPages(3));
    view.SetZoom(2.0);
    view.UpdateLayout(TRUE);
    // The portion setting is on while the print runs, so a count of 3 pages shows that
    // PrintUnattended sets it aside.
    theSettings.PrintPortion = 1;
    const QString pdf = Print(QStringLiteral("three.pdf"));
    EXPECT_EQ(qx::test::PdfInfo(pdf).value(QStringLiteral("Pages")), "3");
}

// A PDF file makes no copies of its own: every copy asked for in the print dialog is in the file,
// the chosen pages each time, whichever writer makes it.
TEST_F(PrintTest, EveryCopyOfAJobIsInThePdfFile)
{
    if (!qx::test::HaveTools({"pdftotext"}))
        GTEST_SKIP() << "no pdftotext";
    Open(QStringLiteral("three.plt"), qx::test::HpglPages(3));
    // The footer marks every sheet with its page number in the drawing, which lets the order of
    // the sheets be read back from the file. &P stays 3 although pages 2 and 3 alone are chosen.
    theSettings.EnableFooter = 1;
    theSettings.FooterText = QStringLiteral("Page &p of &P");
    struct Case {
        const char* name;
        int copies;
        bool collate;
        QPrinter::ColorMode color;
        QStringList pages; // the page each sheet of the file shows, in order
    };
    // With pages 2 to 3 and two copies, collated sheets run 2, 3, 2, 3 and uncollated ones 2, 2,
    // 3, 3. The grey case covers the other colour mode; one copy is the plain case.
    for (const Case& c : {Case{"two collated", 2, true, QPrinter::Color, {"2", "3", "2", "3"}},
                          Case{"two uncollated", 2, false, QPrinter::Color, {"2", "2", "3", "3"}},
                          Case{"three in grey", 3, true, QPrinter::GrayScale, {"2", "3", "2", "3", "2", "3"}},
                          Case{"one", 1, true, QPrinter::Color, {"2", "3"}}}) {
        SCOPED_TRACE(c.name);
        // Each case writes a file of its own, named after the case with dashes for blanks, such as
        // two-collated.pdf.
        const QString pdf =
            dir.File(QString::fromLatin1(c.name).replace(u' ', u'-') + QStringLiteral(".pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setResolution(150);
        printer.setColorMode(c.color);
        printer.setCollateCopies(c.collate);
        // The runner takes the place of showing the dialog: it works the controls as a user would
        // and returns the dialog's result. It refers to `c`, so it is installed anew for each
        // case.
        CQXPrintDialog::SetRunner([&](CQXPrintDialog& dialog) {
            // Controls are found by object name, so these numbers must match the dialog: 1154 is
            // the number of copies, 1058 picks a page range, and 1152 and 1153 are its first and
            // last page.
            dialog.findChild<QSpinBox*>(QStringLiteral("1154"))->setValue(c.copies);
            dialog.findChild<QRadioButton*>(QStringLiteral("1058"))->setChecked(true);
            dialog.findChild<QSpinBox*>(QStringLiteral("1152"))->setValue(2);
            dialog.findChild<QSpinBox*>(QStringLiteral("1153"))->setValue(3);
            // OnOK moves the choices out of the controls and closes the dialog. The result is read
            // after it, so a refused OK would not count as accepted.
            dialog.OnOK();
            return dialog.result();
        });
        CPrintInfo info;
        ASSERT_TRUE(view.PrintJob(info, &printer));
        // The sheet count is asserted first because the loop below looks up one expected page for
        // each sheet.
        ASSERT_EQ(qx::test::PdfInfo(pdf).value(QStringLiteral("Pages")).toInt(), c.pages.size());
        for (int sheet = 1; sheet <= c.pages.size(); ++sheet)
            EXPECT_TRUE(PdfText(pdf, sheet).contains(QStringLiteral("Page %1 of 3").arg(c.pages[sheet - 1])))
                << "sheet " << sheet << ": " << PdfText(pdf, sheet).toStdString();
    }
}

TEST_F(PrintTest, MacrosGiveScaleAndFileNameWhateverTheLocale)
{
    ASSERT_TRUE(QDir().mkpath(dir.File(QStringLiteral("d"))));
    // Colon and backslash are ordinary characters in a file name here. &f must cut at the last
    // slash only and give a:b\c.plt whole.
    Open(QStringLiteral("d/a:b\\c.plt"), Frame(1016, 1016));
    // Without fitting, the scale is PrintScale itself, 1.0, which &s has to show as 100.00 %.
    theSettings.FitToPage = 0;
    const PRINTMETRICS m = Metrics(1000, 1000, 300);
    CPrintInfo info;
    info.m_bDirect = TRUE;
    view.OnBeginPrinting(m, info);
    const char* old = std::setlocale(LC_ALL, nullptr);
    // The text setlocale returns may be overwritten by the next call, so it is copied before the
    // locale changes.
    const std::string saved = old ? old : "C";
    // German writes a decimal comma, so number formatting that follows the C locale would give
    // 100,00. Where that locale is not installed, setlocale changes nothing and the second round
    // repeats the first.
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        std::setlocale(LC_ALL, locale);
        QString text;
        view.ExpandPrintMacros(m, text, QStringLiteral("&s|&f|&p/&P"));
        EXPECT_EQ(text, QStringLiteral("100.00 %|a:b\\c.plt|1/1")) << locale;
    }
    // The locale belongs to the whole process, so later tests would inherit it.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST_F(PrintTest, HeaderSplitsIntoThreeLinesPlacedByPosition)
{
    // A speck in the middle of the page, well away from the header.
    Open(QStringLiteral("h.plt"), Frame(10, 10));
    // Fitting would blow the speck up to the size of the page and into the strip where the header
    // is looked for.
    theSettings.FitToPage = 0;
    theSettings.EnableHeader = 1;
    theSettings.HeaderText = QStringLiteral("A&nB&nC&nD");
    theSettings.HeaderDistance = 0;
    theSettings.PrintFont.lfHeight = 10;
    theSettings.ColorHeaderFooter = 0;
    int left[3] = {}, right[3] = {};
    for (int position = 0; position < 3; ++position) {
        theSettings.HeaderPosition = position;
        // Only the top 100 of 300 rows are searched, which keeps the centred speck, near row 150,
        // out of the measured box.
        const QRect ink = InkBox(PrintedPage(1, 400, 300).copy(0, 0, 400, 100));
        ASSERT_FALSE(ink.isEmpty());
        left[position] = ink.left();
        right[position] = ink.right();
    }
    // Position 0 is left, 1 centred and 2 right. The last column is 399, so 396 allows three
    // pixels at the right edge as 3 does at the left.
    EXPECT_LE(left[0], 3);
    EXPECT_GE(right[2], 396);
    EXPECT_NEAR((left[1] + right[1]) / 2.0, 200, 20);

    // The picture gives the place of the header but not its wording, so the same header is printed
    // once more to a PDF file and read as text.
    const QString pdf = [&] {
        theSettings.HeaderPosition = 0;
        return Print(QStringLiteral("header.pdf"));
    }();
    const QStringList lines = PdfText(pdf, 1).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0].trimmed(), "A");
    EXPECT_EQ(lines[1].trimmed(), "B");
    // Three lines are the limit: the first two &n split the text, and a third stays in the last
    // line as it was typed.
    EXPECT_EQ(lines[2].trimmed(), "C&nD");
}

TEST_F(PrintTest, WatermarkOrderPictureAndAutomaticSize)
{
    // A page-filling black square under or over a grey watermark.
    Open(QStringLiteral("block.plt"), "IN;SP1;PU0,0;RA1000,1000;PU;SP0;");
    theSettings.WatermarkEnable = 1;
    theSettings.WatermarkText = QStringLiteral("MM");
    theSettings.WatermarkRotation = 0;
    theSettings.WatermarkVPos = 1;
    theSettings.WatermarkFixed = 0;
    // All three bytes are equal, so the colour reads the same in either byte order and can be
    // searched for exactly.
    theSettings.WatermarkColor = 0xC0C0C0;
    theSettings.WatermarkFont.lfHeight = -40;
    // Order 1 draws the watermark over the drawing, where its grey shows on the black; order 0
    // draws it under, where the square must hide it completely. That is why the text is as short
    // as MM and stays within the square.
    theSettings.WatermarkOrder = 1;
    EXPECT_FALSE(InkBox(PrintedPage(), 0xC0C0C0, true).isEmpty());
    theSettings.WatermarkOrder = 0;
    EXPECT_TRUE(InkBox(PrintedPage(), 0xC0C0C0, true).isEmpty());

    theSettings.WatermarkOrder = 1;
    // A height of 0 asks for an automatic size that fits the text to the page, so twelve letters
    // have to come out lower than three.
    theSettings.WatermarkFont.lfHeight = 0;
    theSettings.WatermarkText = QStringLiteral("MMMMMMMMMMMM");
    const int longHeight = InkBox(PrintedPage(), 0xC0C0C0, true).height();
    theSettings.WatermarkText = QStringLiteral("MMM");
    const int shortHeight = InkBox(PrintedPage(), 0xC0C0C0, true).height();
    EXPECT_GT(shortHeight, longHeight);

    QImage picture(20, 20, QImage::Format_RGB32);
    picture.fill(qRgb(0, 200, 0));
    const QString png = dir.File(QStringLiteral("mark.png"));
    ASSERT_TRUE(picture.save(png));
    // A text that starts with &f names a picture file to use as the watermark. Its green value of
    // 200 is the 0xC8 searched for below.
    theSettings.WatermarkText = "&f" + png;
    EXPECT_FALSE(InkBox(PrintedPage(), 0x00C800, true).isEmpty());
    // A picture that cannot be found must not stop the page: the black square is still printed.
    theSettings.WatermarkText = "&f" + dir.File(QStringLiteral("missing.png"));
    const QImage rest = PrintedPage();
    EXPECT_FALSE(InkBox(rest).isEmpty());
}

TEST_F(PrintTest, StandardColorsTable)
{
    // Asserted first, because the checks below index up to entry 39.
    ASSERT_EQ(qx::STANDARDCOLORS.size(), 40u);
    // The blank at the end belongs to the name in the table and is compared too.
    EXPECT_STREQ(qx::STANDARDCOLORS[35].name, "Light Green ");
    EXPECT_EQ(qx::STANDARDCOLORS[35].color, 0xCCFFCCu);
    EXPECT_EQ(qx::STANDARDCOLORS[39].color, 0xFFFFFFu);
}

TEST_F(PrintTest, DialogOffersTheRegionAndRemembersTheResolution)
{
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.File(QStringLiteral("d.pdf")));
    // Supplies a fixed list in place of the printer's own resolutions, so the result does not
    // depend on the machine.
    CQXPrintDialog::SetResolutionSource([](const QPrinter&) {
        return std::vector<std::pair<int, int>>{{300, 300}, {600, 600}};
    });
    {
        CQXPrintDialog dialog(printer);
        dialog.OnInitDialog();
        auto* selected = dialog.findChild<QRadioButton*>(QStringLiteral("1059"));
        EXPECT_FALSE(selected->isEnabled());
        auto* resolution = dialog.findChild<QComboBox*>(QStringLiteral("161"));
        ASSERT_EQ(resolution->count(), 2);
        // The second entry is 600. OnOK has to store it in the settings and set it on the printer,
        // and the next dialog starts from it.
        resolution->setCurrentIndex(1);
        dialog.OnOK();
        EXPECT_EQ(dialog.m_bSelectedArea, FALSE);
        EXPECT_EQ(theSettings.LastUsedResolution, 600);
        EXPECT_EQ(printer.resolution(), 600);
    }
    {
        CQXPrintDialog dialog(printer);
        // This has to be set before OnInitDialog, which enables and preselects the region choice
        // from it.
        dialog.m_bSelectedAreaEnabled = TRUE;
        dialog.OnInitDialog();
        auto* selected = dialog.findChild<QRadioButton*>(QStringLiteral("1059"));
        EXPECT_TRUE(selected->isEnabled() && selected->isChecked());
        EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("161"))->currentText(), "600");
    }
    // A printer that reports no resolutions leaves nothing to choose, so the box is disabled.
    CQXPrintDialog::SetResolutionSource([](const QPrinter&) { return std::vector<std::pair<int, int>>{}; });
    CQXPrintDialog dialog(printer);
    dialog.OnInitDialog();
    EXPECT_FALSE(dialog.findChild<QComboBox*>(QStringLiteral("161"))->isEnabled());
}

TEST_F(PrintTest, RegionToolAndPreviewButton)
{
    Open(QStringLiteral("r.plt"), Frame(2000, 1000));
    // The variable names a PDF file that serves as the printer; the test after this one removes it
    // to get the case without a printer.
    qputenv("QUORVEX_TEST_PRINTER", dir.File(QStringLiteral("region.pdf")).toUtf8());
    int shown = 0;
    BOOL chosen = FALSE;
    CQXPrintDialog::SetRunner([&](CQXPrintDialog& dialog) {
        ++shown;
        chosen = dialog.findChild<QRadioButton*>(QStringLiteral("1059"))->isChecked();
        return int(QDialog::Rejected);
    });
    // Five pixels wide is too small for a region, whatever the height: it is dropped and no dialog
    // opens. processEvents gives a dialog waiting in the event queue its chance to run before the
    // count is read.
    view.SetPrintRegion(RECT{10, 10, 15, 50});
    QApplication::processEvents();
    EXPECT_FALSE(view.IsPrintRegionSelected());
    EXPECT_EQ(shown, 0);
    // Six by six pixels is enough, and the corners may come in reverse order, as from a drag
    // towards the upper left.
    view.SetPrintRegion(RECT{16, 16, 10, 10});
    QApplication::processEvents();
    EXPECT_TRUE(view.IsPrintRegionSelected());
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(chosen);

    // Preview: the dialog closes cancelled and the preview opens with the region.
    CQXPrintDialog::SetRunner([&](CQXPrintDialog& dialog) {
        // The button sets m_bPreviewRequested and the runner still reports a cancelled dialog, so
        // it is the flag and not the result that leads to the preview.
        dialog.findChild<QPushButton*>(QStringLiteral("1374"))->click();
        EXPECT_TRUE(dialog.m_bPreviewRequested);
        return int(QDialog::Rejected);
    });
    view.OnFilePrint();
    QApplication::processEvents();
    auto* preview = view.findChild<QPrintPreviewDialog*>(QStringLiteral("PrintPreview"));
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(view.IsPrintRegionSelected());
    preview->close();
    QApplication::processEvents();

    // The region was marked on the view as it stood, so a rotation discards it.
    view.RotateLeft();
    EXPECT_FALSE(view.IsPrintRegionSelected());
    // Environment variables last as long as the process, so it is removed for the tests that
    // follow.
    qunsetenv("QUORVEX_TEST_PRINTER");
}

TEST_F(PrintTest, PreviewWithoutAPrinterShowsThePages)
{
    Open(QStringLiteral("r.plt"), Frame(2000, 1000));
    qunsetenv("QUORVEX_TEST_PRINTER");
    // With a default printer present the case under test cannot arise.
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has a printer";
    view.OnFilePrintPreview();
    auto* preview = view.findChild<QPrintPreviewDialog*>(QStringLiteral("PrintPreview"));
    ASSERT_NE(preview, nullptr);
    preview->close();
    QApplication::processEvents();
}

TEST_F(PrintTest, PageSetupSheetShowsAndStoresTheSettings)
{
    theSettings.Metric = 1;
    struct Case {
        double scale;
        const char* shown;
        int entries;
    };
    // 33.3 % is not among the five standard scales, so it is added to the list as a sixth entry;
    // 50 % is one of the five and adds nothing.
    for (const Case c : {Case{0.333, "33.30", 6}, Case{0.5, "50", 5}}) {
        theSettings.PrintScale = c.scale;
        CPageSetupSheet sheet;
        sheet.Load(theSettings);
        auto* combo = sheet.findChild<QComboBox*>(QStringLiteral("1144"));
        EXPECT_EQ(combo->currentText(), c.shown);
        EXPECT_EQ(combo->count(), c.entries);
    }

    theSettings.PrintScale = 1.0;
    theSettings.FitToPage = 0;
    // Offsets are stored in inches and shown in millimetres while Metric is 1: 0.5 x 25.4 = 12.7.
    theSettings.XOffset = 0.5;
    theSettings.YOffset = 0;
    theSettings.HeaderDistance = 0;
    // A height of 27 pixels at 96 dpi is 27 x 72 / 96 = 20.25 points, which the font label shows
    // as 20 pt.
    theSettings.PrintFont.lfHeight = -27;
    const auto before = theSettings.XOffset;
    CPageSetupSheet::SetRunner([](CPageSetupSheet& sheet) {
        auto* fit = sheet.findChild<QCheckBox*>(QStringLiteral("1143"));
        // Fitting was off, so the click turns it on, and the scale box goes grey because the page
        // then sets the scale.
        fit->click();
        EXPECT_FALSE(sheet.findChild<QComboBox*>(QStringLiteral("1144"))->isEnabled());
        auto* offset = sheet.findChild<QDoubleSpinBox*>(QStringLiteral("1150"));
        EXPECT_EQ(offset->text(), "12.7");
        EXPECT_EQ(offset->singleStep(), 0.5);
        auto* vertical = sheet.findChild<QDoubleSpinBox*>(QStringLiteral("1151"));
        // Offsets may go below zero, one step being 0.5 mm. The header distance stepped down
        // further on must stop at 0.
        vertical->stepBy(-1);
        EXPECT_EQ(vertical->value(), -0.5);
        auto* distance = sheet.findChild<QDoubleSpinBox*>(QStringLiteral("1314"));
        distance->stepBy(-1);
        EXPECT_EQ(distance->value(), 0.0);
        EXPECT_TRUE(sheet.m_pHeaderFooter->findChild<QLabel*>(QStringLiteral("1117"))
                        ->text()
                        .endsWith(QLatin1String(", 20 pt")));
        auto* rotation = sheet.findChild<QSpinBox*>(QStringLiteral("1294"));
        // A step up from 360 wraps round to 0, and from a free angle such as 30 it goes to the
        // next quarter turn, 90.
        rotation->setValue(360);
        rotation->stepBy(1);
        EXPECT_EQ(rotation->value(), 0);
        rotation->setValue(30);
        rotation->stepBy(1);
        EXPECT_EQ(rotation->value(), 90);
        // The controls were changed but the sheet is cancelled, so none of it may reach the
        // settings checked below.
        return int(QDialog::Rejected);
    });
    // Connects EditPageSetup to the sheet, so it must come before the first call. The function it
    // takes supplies the document, and null stands for none being open.
    qx::print::InstallPrintEditors([] { return static_cast<CQuorvexDoc*>(nullptr); });
    EXPECT_FALSE(theSettings.EditPageSetup());
    EXPECT_EQ(theSettings.XOffset, before);
    EXPECT_EQ(theSettings.FitToPage, 0);

    CPageSetupSheet::SetRunner([](CPageSetupSheet& sheet) {
        // Two steps of 0.5 mm from 12.7 give 13.7 mm, stored as 13.7 / 25.4, about 0.539 inches.
        sheet.findChild<QDoubleSpinBox*>(QStringLiteral("1150"))->stepBy(2);
        sheet.OnOK();
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(theSettings.EditPageSetup());
    EXPECT_NEAR(theSettings.XOffset, 13.7 / 25.4, 1e-9);

    int across = 0, down = 0;
    // 34 inches on sheets 8 inches wide is 4.25, so 5 across; 10 inches on 10.5 fits on 1 down. At
    // a third of the size about 11.3 inches remain, which is 1.4 and so 2 across.
    CPageSetup::PosterPages(34, 10, QStringLiteral("100"), 8, 10.5, across, down);
    EXPECT_EQ(across, 5);
    EXPECT_EQ(down, 1);
    CPageSetup::PosterPages(34, 10, QStringLiteral("33.3"), 8, 10.5, across, down);
    EXPECT_EQ(across, 2); // 33 % of 34 in
}

// A sink that keeps jobs in memory. BeginJob opens an entry and Write appends to the latest one,
// so Write needs a BeginJob before it. Block sizes are kept over all jobs, and EndJob passes on
// whether the job was complete.
class RecordingSink : public qx::print::CRawJobSink {
public:
    bool BeginJob(const QString& title) override
    {
        jobs.push_back({title, QByteArray()});
        return true;
    }
    bool Write(const char* data, std::size_t size) override
    {
        blocks.push_back(static_cast<int>(size));
        jobs.back().second.append(data, static_cast<qsizetype>(size));
        return true;
    }
    bool EndJob(bool complete) override { return complete; }
    std::vector<std::pair<QString, QByteArray>> jobs;
    std::vector<int> blocks;
};

TEST_F(PrintTest, PrintDirectSendsTheFileUnchangedOnceACopy)
{
    QByteArray bytes(10000, '\0');
    // 7 is odd, so the low byte of i * 7 runs through all 256 values. Zeros, line ends and control
    // characters are all in the file, and any conversion or stop at a zero would show.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    const QString path = dir.Write(QStringLiteral("raw.plt"), bytes);
    RecordingSink sink;
    // The return value is the number of copies sent, and each copy is a job of its own under the
    // bare file name.
    EXPECT_EQ(qx::print::SendFileRaw(sink, path, 2), 2);
    ASSERT_EQ(sink.jobs.size(), 2u);
    for (const auto& job : sink.jobs) {
        EXPECT_EQ(job.first, "raw.plt");
        EXPECT_EQ(job.second, bytes);
    }
    // The file goes out in blocks of 4096 bytes, so 10000 bytes make 4096, 4096 and 1808.
    EXPECT_EQ(sink.blocks.front(), 4096);
    RecordingSink none;
    // The file is opened before any job begins, so a missing one leaves no empty job with the
    // printer.
    EXPECT_EQ(qx::print::SendFileRaw(none, dir.File(QStringLiteral("missing.plt")), 3), 0);
    EXPECT_TRUE(none.jobs.empty());
}

// A private test printer that keeps the documents it receives in a spool folder and writes the
// attributes of every request to its output. It needs a D-Bus system bus and avahi
// (scripts/test.sh starts both); without them it does not start and the tests using it skip.
class TestIppPrinter {
public:
    // The port comes from the process id and lies between 20000 and 39999, so test runs side by
    // side seldom meet. The log lies beside the spool folder, not in it, because Kept counts the
    // files inside.
    TestIppPrinter(const QString& spool, const QString& formats)
        : m_spool(spool), m_log(spool + QStringLiteral(".log")),
          m_port(20000 + static_cast<int>(QCoreApplication::applicationPid() % 20000))
    {
        // With a list of folders given, findExecutable looks in these two and not in PATH.
        const QString server = QStandardPaths::findExecutable(
            QStringLiteral("ippeveprinter"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
        if (server.isEmpty() || !QDir().mkpath(spool))
            return;
        // The output goes to a file: a pipe nobody reads fills up on a busy printer's retries
        // and stops the printer in the middle of a request.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardOutputFile(m_log);
        // -d and -k keep received documents in the spool folder, -f lists the formats accepted,
        // and -vvv writes the request attributes that tests look for in the log.
        m_process.start(server, {QStringLiteral("-vvv"), QStringLiteral("-p"), QString::number(m_port),
                                 QStringLiteral("-d"), spool, QStringLiteral("-k"), QStringLiteral("-f"),
                                 formats, QStringLiteral("qxtest%1").arg(m_port)});
    }
    ~TestIppPrinter() { Stop(); }
    QString Address() const { return QStringLiteral("ipp://localhost:%1/ipp/print").arg(m_port); }
    // A sink from `open` once the printer answers; null when it did not start.
    std::unique_ptr<qx::print::CRawJobSink>
    Open(const std::function<std::unique_ptr<qx::print::CRawJobSink>(const QString&)>& open)
    {
        std::unique_ptr<qx::print::CRawJobSink> sink;
        // Tries up to 50 times, 100 ms apart, because the server needs a moment before it answers.
        // A process that has ended or was not started ends the loop at once, and the sink stays
        // null.
        for (int i = 0; i < 50 && !sink && m_process.state() != QProcess::NotRunning; ++i) {
            QThread::msleep(100);
            sink = open(Address());
        }
        return sink;
    }
    // The documents kept, once `count` are there or after five seconds.
    QStringList Kept(int count) const
    {
        QStringList kept;
        for (int i = 0; i < 50; ++i) {
            QDirIterator it(m_spool, QDir::Files, QDirIterator::Subdirectories);
            // The list is rebuilt on each round so that no file is counted twice. After the last
            // round it may still be too short, so callers check its size.
            kept.clear();
            while (it.hasNext()) {
                const QString file = it.next();
                if (!file.endsWith(QLatin1String(".ipp")))
                    kept << file;
            }
            if (kept.size() >= count)
                break;
            QThread::msleep(100);
        }
        return kept;
    }
    // Stops the printer: what it wrote.
    QString Stop()
    {
        // Asks the server to end and kills it after five seconds. The log is read only after that,
        // when it can no longer grow. A second call, as from the destructor, finds no process and
        // just reads the log again.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000)) {
                m_process.kill();
                m_process.waitForFinished();
            }
        }
        QFile log(m_log);
        if (log.open(QIODevice::ReadOnly))
            m_output = QString::fromUtf8(log.readAll());
        return m_output;
    }

private:
    QString m_spool;
    QString m_log;
    int m_port;
    QProcess m_process;
    QString m_output;
};

// Raw jobs through IPP to the test printer.
TEST_F(PrintTest, RawJobsReachAnIppPrinterUnchanged)
{
    // Accepting these two types lets the server take the bytes as they are, without asking for a
    // known document format.
    TestIppPrinter printer(dir.File(QStringLiteral("spool")),
                           QStringLiteral("application/octet-stream,application/vnd.cups-raw"));
    const std::unique_ptr<qx::print::CRawJobSink> sink = printer.Open(qx::print::OpenRawPrinter);
    if (!sink)
        GTEST_SKIP() << "the test printer did not start: " << printer.Stop().toStdString();
    QByteArray bytes = "IN;SP1;PU0,0;PD1000,1000;";
    // 9025 bytes in all, more than two blocks of 4096, so the job has to survive being sent in
    // parts.
    bytes += QByteArray(9000, 'x');
    const QString path = dir.Write(QStringLiteral("job.plt"), bytes);
    EXPECT_EQ(qx::print::SendFileRaw(*sink, path, 2), 2);
    EXPECT_EQ(qx::print::SendFileRaw(*sink, dir.File(QStringLiteral("gone.plt")), 2), 0);
    const QStringList kept = printer.Kept(2);
    printer.Stop();
    // The missing file sent above must not add a third document to the two copies.
    ASSERT_EQ(kept.size(), 2) << kept.join(u' ').toStdString();
    for (const QString& file : kept) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bytes) << file.toStdString();
    }
}

TEST_F(PrintTest, RememberedPrinterComesBackWithOneCopy)
{
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.File(QStringLiteral("other.pdf")));
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setCopyCount(3);
    // Fills the shared record from the printer; SavePrinterDefaults then writes that record to the
    // profile.
    qx::print::RememberPrinter(printer);
    ASSERT_EQ(qx::print::AppPrinter().mode->copies, 3);
    CQuorvexApp app;
    app.SavePrinterDefaults();
    // Emptied so that the values checked below can come from the profile alone.
    qx::print::AppPrinter() = {};
    app.LoadPrinterDefaults();
    ASSERT_TRUE(qx::print::AppPrinter().mode && qx::print::AppPrinter().names);
    // The printer was remembered with three copies but comes back with one, while the orientation,
    // 2 for landscape, and the output file are kept.
    EXPECT_EQ(qx::print::AppPrinter().mode->copies, 1);
    EXPECT_EQ(qx::print::AppPrinter().mode->orientation, 2);
    EXPECT_EQ(qx::print::AppPrinter().names->outputFile, dir.File(QStringLiteral("other.pdf")));
    // A damaged record keeps the default printer.
    qx::Profile().WriteProfileBinary(QStringLiteral("Printer Defaults"), QStringLiteral("DevMode"),
                                     QByteArray("xx"));
    qx::print::AppPrinter() = {};
    app.LoadPrinterDefaults();
    EXPECT_FALSE(qx::print::AppPrinter().mode.has_value());
    // The record is shared by the whole process, so it is left empty for other tests.
    qx::print::AppPrinter() = {};
}

// A printer with two paper bins that records the one chosen.
class TwoBinPrinter : public qx::print::CPaperBins {
public:
    std::vector<qx::print::PAPERBIN> Bins(const QPrinter&) override
    {
        return {{QStringLiteral("tray-1"), QStringLiteral("Tray 1")},
                {QStringLiteral("tray-2"), QStringLiteral("Tray 2")}};
    }
    // Bins are offered with a key and a name: the plot settings hold the name, and Select is
    // handed the bin whose key is recorded here.
    void Select(QPrinter&, const qx::print::PAPERBIN& bin) override { chosen << bin.key; }
    QStringList chosen;
};

TEST_F(PrintTest, PlotSettingsBinFeedsANamedPrinterThatHasIt)
{
    Open(QStringLiteral("bins.plt"), Frame(2000, 1000));
    TwoBinPrinter printer;
    qx::print::SetPaperBins(&printer);
    const struct {
        const char* bin;
        QStringList chosen;
    } cases[] = {
        {"Tray 2", {QStringLiteral("tray-2")}},
        {"Tray 1", {QStringLiteral("tray-1")}},
        // Names compare with their case; a bin the printer lacks leaves its own.
        {"tray 2", {}},
        {"Envelope", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        // The recorder is shared by the cases, so an earlier choice must not be left in it.
        printer.chosen.clear();
        theSettings.PrintPaperBin = QString::fromLatin1(c.bin);
        QPrinter target(QPrinter::HighResolution);
        // The print has to succeed in every case; an unknown or empty bin name just means that
        // Select is not called.
        EXPECT_TRUE(view.PrintUnattended(dir.File(QStringLiteral("bins.pdf")), &target)) << c.bin;
        EXPECT_EQ(printer.chosen, c.chosen) << c.bin;
    }
    // The pointer refers to a local object, so it is withdrawn before that object goes out of
    // scope.
    qx::print::SetPaperBins(nullptr);
    theSettings.PrintPaperBin.clear();
}

// An unattended print from a bin of the print system: the drawing goes to the queue as a PDF
// job of its own, named after the drawing, with the bin as the source of its media.
TEST_F(PrintTest, APrintFromAQueuesBinReachesItWithTheBinAsMediaSource)
{
    TestIppPrinter queue(dir.File(QStringLiteral("spool")), QStringLiteral("application/pdf"));
    // The sink is opened just to learn that the server answers and is dropped at once.
    if (!queue.Open([](const QString& address) { return qx::print::OpenRawPrinter(address); }))
        GTEST_SKIP() << "the test printer did not start: " << queue.Stop().toStdString();
    // The test printer stands for the queue behind the named printer and its bins.
    class QueueBins : public qx::print::CPaperBins {
    public:
        explicit QueueBins(QString address) : m_address(std::move(address)) {}
        std::vector<qx::print::PAPERBIN> Bins(const QPrinter&) override
        {
            return {{QStringLiteral("main"), QStringLiteral("Main")},
                    {QStringLiteral("by-pass-tray"), QStringLiteral("By-pass Tray")}};
        }
        void Select(QPrinter& printer, const qx::print::PAPERBIN& bin) override
        {
            // Hands the job to the queue at this address with the bin's key; the printer's own
            // output is then not used.
            qx::print::FeedFromQueueBin(printer, m_address, bin.key);
        }

    private:
        QString m_address;
    } bins(queue.Address());
    qx::print::SetPaperBins(&bins);
    theSettings.PrintPaperBin = QStringLiteral("By-pass Tray");
    Open(QStringLiteral("tray.plt"), Frame(2000, 1000));
    QPrinter target(QPrinter::HighResolution);
    const QString unused = dir.File(QStringLiteral("tray.pdf"));
    EXPECT_TRUE(view.PrintUnattended(unused, &target));
    qx::print::SetPaperBins(nullptr);
    theSettings.PrintPaperBin.clear();

    // Waits for the document before stopping the server, which would otherwise cut off a job still
    // on its way.
    const QStringList kept = queue.Kept(1);
    const QString told = queue.Stop();
    ASSERT_EQ(kept.size(), 1);
    QFile job(kept.front());
    ASSERT_TRUE(job.open(QIODevice::ReadOnly));
    EXPECT_TRUE(job.readAll().startsWith("%PDF-"));
    // The job went to the queue, so no file may appear under the name given to PrintUnattended.
    EXPECT_FALSE(QFile::exists(unused));
    // The job is named after the drawing, tray.plt, and not after the output name tray.pdf.
    EXPECT_TRUE(told.contains(QStringLiteral("job-name (nameWithoutLanguage) tray.plt")))
        << told.toStdString();
    // The request must carry the bin's key, by-pass-tray, and not the name shown to users and kept
    // in the settings.
    EXPECT_TRUE(told.contains(QStringLiteral("media-col (collection) {media-source=by-pass-tray}")))
        << told.toStdString();
}

} // namespace
