// Printing a marked-up drawing: the page prints whole, drawing and markup, as Save As PDF writes
// it; highlights show the drawing through them; the picture bands show their progress and
// Escape stops them; a page a limit stops is reported and not printed; the print dialog and
// Print Setup describe the printer there is.
#include "app/Settings.h"
#include "docview/DocFixtures.h"
#include "docview/QXCFileDialogExport.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "docview/RecordingFrame.h"
#include "docview/print/PrintInfo.h"
#include "docview/print/PrintSetup.h"
#include "docview/print/PrinterRecord.h"
#include "docview/print/QXPrintDialog.h"
#include "markup/Annotate.h"
#include "markup/elements/AnnotateElementEllipse.h"
#include "markup/elements/AnnotateElementRectangle.h"
#include "markup/elements/AnnotateElementText.h"
#include "model/WorkLimit.h"
#include "platform/Progress.h"
#include "support/ModalDialog.h"
#include "support/OutsideTools.h"
#include "support/RecordingPrompt.h"
#include "support/TempFolder.h"
#include "support/TempProfile.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A 10 x 7.5 inch drawing: a frame, a grid of lines in four pens and a few filled boxes.
QByteArray GridPlot(int w = 10160, int h = 7620)
{
    QByteArray plot = "IN;SP1;PU0,0;PD" + QByteArray::number(w) + ",0," + QByteArray::number(w) + "," +
                      QByteArray::number(h) + ",0," + QByteArray::number(h) + ",0,0;";
    for (int x = 254, i = 0; x < w; x += 254, ++i)
        plot += "SP" + QByteArray::number(i % 4 + 1) + ";PU" + QByteArray::number(x) + ",0;PD" +
                QByteArray::number(x) + "," + QByteArray::number(h) + ";";
    for (int y = 508; y < h; y += 508)
        plot += "SP1;PU0," + QByteArray::number(y) + ";PD" + QByteArray::number(w) + "," +
                QByteArray::number(y) + ";";
    plot += "SP2;PU1016,1016;RA2032,2032;PU7112,5080;RA8128,6096;PU;SP0;";
    return plot;
}

// The page of a PDF file rendered about `longest` pixels on its longer side.
QImage Rendered(const QString& pdf, int longest = 1000)
{
    const QString stem = pdf + QStringLiteral(".page");
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                         QStringLiteral("-scale-to"), QString::number(longest), pdf, stem});
    p.waitForFinished(120000);
    return QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

bool Ink(QRgb c)
{
    return qGray(c) < 200 || qRed(c) < 200 || qGreen(c) < 200 || qBlue(c) < 200;
}

// The box of the picture's ink.
QRect InkBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Ink(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// The part of the picture inside its ink's box.
QImage InkOnly(const QImage& image)
{
    return image.copy(InkBox(image));
}

// Of the ink pixels of both pictures, the share that finds ink within one pixel in the other.
double InkAgreement(const QImage& a, const QImage& b)
{
    const auto near = [](const QImage& image, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int u = x + dx, v = y + dy;
                if (u >= 0 && v >= 0 && u < image.width() && v < image.height() && Ink(image.pixel(u, v)))
                    return true;
            }
        return false;
    };
    qint64 ink = 0, found = 0;
    for (const auto& [one, other] : {std::pair{&a, &b}, std::pair{&b, &a}})
        for (int y = 0; y < one->height(); ++y)
            for (int x = 0; x < one->width(); ++x)
                if (Ink(one->pixel(x, y))) {
                    ++ink;
                    found += near(*other, x, y) ? 1 : 0;
                }
    return ink ? static_cast<double>(found) / ink : 0.0;
}

// Pixels near the colour, each channel within 60.
qint64 PixelsOf(const QImage& image, COLORREF color)
{
    qint64 n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            n += std::abs(qRed(c) - int(GetRValue(color))) <= 60 &&
                         std::abs(qGreen(c) - int(GetGValue(color))) <= 60 &&
                         std::abs(qBlue(c) - int(GetBValue(color))) <= 60
                     ? 1
                     : 0;
        }
    return n;
}

// A frame that cancels the job when the status shows the given text.
class CancellingFrame : public qx::test::RecordingFrame {
public:
    BOOL SetStatusMessage(const QString& text) override
    {
        if (!cancelAt.isEmpty() && text.contains(cancelAt))
            qx::Progress().RequestCancel();
        return RecordingFrame::SetStatusMessage(text);
    }
    QString cancelAt;
};

class PrintMarkupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        theSettings.FitToPage = 1;
        theSettings.AutoRotate = 1;
        theSettings.CenterOnPage = 1;
        theSettings.PosterMode = 0;
        theSettings.PrintPortion = 0;
        theSettings.EnableHeader = theSettings.EnableFooter = 0;
        theSettings.WatermarkEnable = 0;
        theSettings.XOffset = theSettings.YOffset = 0;
        theSettings.UsePenTable = 0;
        theSettings.IncludeMarkup = 1;
        theSettings.PrintWithoutDialog = 0;
        theSettings.PrintMonochrome = 0;
        theSettings.Monochrome = 0;
    }
    void TearDown() override
    {
        CQXPrintDialog::SetRunner({});
        QXCFileDialog::SetModalRunner(nullptr);
        qx::print::AppPrinter() = {};
        qunsetenv("QUORVEX_TEST_PRINTER");
        // A cancel raised by a test is not the next one's.
        qx::Progress().ClearCancel();
        theSettings.PrintMonochrome = 0;
        theSettings.Monochrome = 0;
    }

    void Open(const QByteArray& plot)
    {
        ASSERT_TRUE(doc.OnOpenDocument(dir.Write(QStringLiteral("marked.plt"), plot)));
        view.SetDocument(&doc);
        view.resize(400, 300);
        view.show();
        QApplication::processEvents();
    }

    // A highlight over the grid, a text and an opaque filled ellipse.
    void AddMarkup()
    {
        CAnnotate& markup = *doc.GetAnnotate();
        const auto add = [&](std::unique_ptr<CAnnotateElement> e, COLORREF color, BOOL transparent) {
            e->SetAttributes(color, color, 1, 20, 0, transparent, 0, 0);
            e->SetFillStyle(1);
            ASSERT_EQ(markup.AddElement(std::move(e), FALSE, FALSE), S_OK);
        };
        add(std::make_unique<CAnnotateElementRectangle>(2540, 2540, 6350, 5080), kYellow, TRUE);
        LOGFONTW font;
        font.lfHeight = -600;
        font.lfWeight = 700;
        font.SetFaceName(QStringLiteral("Arial"));
        add(std::make_unique<CAnnotateElementText>(1016, 6350, -600, 0, &font, u"MARK"), kRed, FALSE);
        add(std::make_unique<CAnnotateElementEllipse>(7620, 1016, 9144, 2540), kBlue, FALSE);
    }

    // Prints the job, or its preview, into the PDF file on A4 paper without a dialog.
    BOOL PrintToPdf(const QString& pdf, BOOL preview)
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        CPrintInfo info;
        info.m_bPreview = preview;
        return view.PrintPages(printer, info);
    }

    // Prints as the window does after Ctrl+P and OK, into the PDF file; the dialog is checked on
    // the way.
    BOOL PrintThroughDialog(const QString& pdf, int expectedLastPage)
    {
        qputenv("QUORVEX_TEST_PRINTER", pdf.toUtf8());
        CQXPrintDialog::SetRunner([&](CQXPrintDialog& dialog) {
            EXPECT_EQ(dialog.findChild<QSpinBox*>(QStringLiteral("1153"))->maximum(), expectedLastPage);
            auto* resolution = dialog.findChild<QComboBox*>(QStringLiteral("161"));
            EXPECT_EQ(resolution->currentText(), QStringLiteral("1200"));
            dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
            return dialog.result();
        });
        CPrintInfo info;
        return view.PrintJob(info);
    }

    qx::test::TempProfile profile;
    qx::test::TempFolder dir;
    CancellingFrame frame;
    CQuorvexDoc doc;
    CQuorvexView view;
};

TEST_F(PrintMarkupTest, MarkedUpPagePrintsLikeSaveAsPdf)
{
    if (!qx::test::HaveTools({"pdftoppm"}))
        GTEST_SKIP() << "no pdftoppm";
    Open(GridPlot());
    AddMarkup();
    const QString printed = dir.File(QStringLiteral("printed.pdf"));
    ASSERT_TRUE(PrintThroughDialog(printed, 1));

    const QString saved = dir.File(QStringLiteral("saved.pdf"));
    QXCFileDialog::SetModalRunner([&](QXCFileDialog& dialog) {
        for (const QString& f : dialog.nameFilters())
            if (f.startsWith(QStringLiteral("Adobe PDF (")))
                dialog.selectNameFilter(f);
        dialog.selectFile(saved);
        return int(QDialog::Accepted);
    });
    qx::test::RecordingPrompt prompt;
    doc.OnFileSaveAs();
    ASSERT_TRUE(QFile::exists(saved));

    const QImage print = InkOnly(Rendered(printed, 1400));
    QImage save = InkOnly(Rendered(saved, 1000));
    ASSERT_FALSE(print.isNull());
    ASSERT_FALSE(save.isNull());
    save = save.scaled(print.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    EXPECT_GE(InkAgreement(print, save), 0.95);
    // The markup in its colours, and the grid lines black through the yellow highlight.
    EXPECT_GT(PixelsOf(print, kYellow), print.width() * print.height() / 20);
    EXPECT_GT(PixelsOf(print, kRed), 200);
    EXPECT_GT(PixelsOf(print, kBlue), 1000);
    const QRect highlight(print.width() * 3 / 10, print.height() * 4 / 10, print.width() / 5,
                          print.height() / 5);
    // Under the highlight the grid still darkens the yellow: the drawing shows through. (Its
    // hairlines are printer dots there, so a coarse rendering shows them lighter than vectors.)
    const QImage under = print.copy(highlight);
    qint64 darker = 0;
    for (int y = 0; y < under.height(); ++y)
        for (int x = 0; x < under.width(); ++x)
            darker += qRed(under.pixel(x, y)) < 240 || qGreen(under.pixel(x, y)) < 240 ? 1 : 0;
    EXPECT_GT(darker, highlight.height() * 2);
    // A PDF file takes the highlight as vectors blended with the drawing: no picture of it.
    if (qx::test::HaveTools({"pdfimages"})) {
        const QByteArray list =
            qx::test::RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), printed});
        EXPECT_EQ(list.count('\n'), 2) << list.toStdString();
    }
}

// The preview shows each page as one picture made at about screen resolution, whatever the
// printer's: the drawing and its markup as the print has them, in memory a large plot's
// vectors would not bound.
TEST_F(PrintMarkupTest, PreviewPageIsOnePictureAtScreenResolution)
{
    if (!qx::test::HaveTools({"pdftoppm", "pdfimages"}))
        GTEST_SKIP() << "no pdftoppm or pdfimages";
    Open(GridPlot());
    AddMarkup();
    const QString printed = dir.File(QStringLiteral("printed.pdf"));
    const QString previewed = dir.File(QStringLiteral("previewed.pdf"));
    for (const QString& pdf : {printed, previewed})
        ASSERT_TRUE(PrintToPdf(pdf, pdf == previewed ? TRUE : FALSE));
    QProcess list;
    list.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), previewed});
    ASSERT_TRUE(list.waitForFinished(60000));
    const QStringList rows =
        QString::fromLatin1(list.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // Two heading rows, then one row per picture: page, number, type, width, height, ...
    ASSERT_EQ(rows.size(), 3) << rows.join(u'\n').toStdString();
    const QStringList picture = rows[2].simplified().split(u' ');
    const int width = picture.value(3).toInt();
    const int height = picture.value(4).toInt();
    // A4 at 96 dpi less the margins: not the printer's 1200 dpi.
    EXPECT_GT(width, 500);
    EXPECT_LE(width, 800);
    EXPECT_GT(height, 800);
    EXPECT_LE(height, 1130);

    const QImage print = InkOnly(Rendered(printed, 1000));
    QImage preview = InkOnly(Rendered(previewed, 1000));
    ASSERT_FALSE(print.isNull());
    ASSERT_FALSE(preview.isNull());
    preview = preview.scaled(print.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    EXPECT_GE(InkAgreement(print, preview), 0.9);
    EXPECT_GT(PixelsOf(preview, kYellow), preview.width() * preview.height() / 20);
    EXPECT_GT(PixelsOf(preview, kRed), 100);
    EXPECT_GT(PixelsOf(preview, kBlue), 500);
}

// "Print In Monochrome" prints the markup black with the drawing, in the file and in the
// preview alike; the window's own monochrome view leaves the print in colour.
TEST_F(PrintMarkupTest, MarkupFollowsThePrintsMonochromeNotTheWindows)
{
    if (!qx::test::HaveTools({"pdftoppm"}))
        GTEST_SKIP() << "no pdftoppm";
    Open(GridPlot());
    AddMarkup();
    struct Case {
        const char* name;
        int printMonochrome;
        int windowMonochrome;
        bool coloured;
    };
    for (const Case& c :
         {Case{"printed in monochrome", 1, 0, false}, Case{"shown in monochrome", 0, 1, true}}) {
        theSettings.PrintMonochrome = c.printMonochrome;
        theSettings.Monochrome = c.windowMonochrome;
        for (const BOOL preview : {FALSE, TRUE}) {
            SCOPED_TRACE(std::string(c.name) + (preview ? ", preview" : ", print"));
            const QString pdf = dir.File(QStringLiteral("mono%1%2.pdf").arg(c.printMonochrome).arg(preview));
            ASSERT_TRUE(PrintToPdf(pdf, preview));
            const QImage page = InkOnly(Rendered(pdf, 1000));
            ASSERT_FALSE(page.isNull());
            if (c.coloured) {
                EXPECT_GT(PixelsOf(page, kRed), 100);
                EXPECT_GT(PixelsOf(page, kBlue), 500);
            } else {
                EXPECT_EQ(PixelsOf(page, kRed), 0);
                EXPECT_EQ(PixelsOf(page, kBlue), 0);
                EXPECT_EQ(PixelsOf(page, kYellow), 0);
            }
        }
    }
}

// The preview's Print button prints as Print... does: through the print dialog, the drawing and
// its markup as vectors, not the preview's pictures at screen resolution.
TEST_F(PrintMarkupTest, ThePreviewsPrintButtonPrintsLikePrint)
{
    if (!qx::test::HaveTools({"pdfimages"}))
        GTEST_SKIP() << "no pdfimages";
    Open(GridPlot());
    AddMarkup();
    const QString pdf = dir.File(QStringLiteral("from-preview.pdf"));
    qputenv("QUORVEX_TEST_PRINTER", pdf.toUtf8());
    int dialogs = 0;
    CQXPrintDialog::SetRunner([&](CQXPrintDialog& dialog) {
        ++dialogs;
        dialog.findChild<QPushButton*>(QStringLiteral("1"))->click();
        return dialog.result();
    });
    view.OnFilePrintPreview();
    QApplication::processEvents();
    auto* preview = view.findChild<QPrintPreviewDialog*>(QStringLiteral("PrintPreview"));
    ASSERT_NE(preview, nullptr);
    const QPointer<QPrintPreviewDialog> shown(preview);
    QAction* print = nullptr;
    for (QAction* action : preview->findChildren<QAction*>())
        if (action->text() == QCoreApplication::translate("QPrintPreviewDialog", "Print"))
            print = action;
    ASSERT_NE(print, nullptr);
    // Any other print dialog that shows is answered, so that what it does can be judged.
    QTimer::singleShot(0, [] {
        auto* other = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (other && !qobject_cast<QPrintPreviewDialog*>(other))
            other->accept();
    });
    print->trigger();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(dialogs, 1);
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(qx::test::PdfInfo(pdf).value(QStringLiteral("Pages")), QStringLiteral("1"));
    const QByteArray pictures =
        qx::test::RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    EXPECT_EQ(pictures.count('\n'), 2) << pictures.toStdString();
    EXPECT_TRUE(!shown || !shown->isVisible()) << "the preview closes for the print";
}

// The box of the picture's ink, in parts of its width and height.
QRectF InkBoxShare(const QImage& image)
{
    const QRect box = InkBox(image);
    return QRectF(double(box.left()) / image.width(), double(box.top()) / image.height(),
                  double(box.width()) / image.width(), double(box.height()) / image.height());
}

// A preview page has the drawing where the printed page has it: centred in the room the paper
// leaves, centred and cut where the drawing at its scale is larger than the paper, or only a
// selected region of it, centred.
TEST_F(PrintMarkupTest, PreviewPagePlacesTheDrawingAsThePrint)
{
    if (!qx::test::HaveTools({"pdftoppm"}))
        GTEST_SKIP() << "no pdftoppm";
    Open(GridPlot());
    AddMarkup();
    struct Case {
        const char* name;
        int fit;
        double scale;
        bool region;
    };
    for (const Case& c :
         {Case{"fitted, room above and below", 1, 1.0, false}, Case{"twice its size, cut", 0, 2.0, false},
          Case{"half its size, room around", 0, 0.5, false}, Case{"a region at its size", 0, 1.0, true},
          Case{"a region fitted", 1, 1.0, true}}) {
        SCOPED_TRACE(c.name);
        theSettings.FitToPage = c.fit;
        theSettings.PrintScale = c.scale;
        theSettings.AutoRotate = 0;
        // The lower left part of the grid, the highlight's corner in it.
        if (c.region)
            ASSERT_TRUE(view.StorePrintRegion(RECT{1016, 1524, 5080, 4572}));
        else
            view.ClearPrintRegion();
        QRectF boxes[2];
        for (int preview = 0; preview < 2; ++preview) {
            const QString pdf = dir.File(QStringLiteral("placed%1.pdf").arg(preview));
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setPageSize(QPageSize(QPageSize::A4));
            printer.setPageOrientation(QPageLayout::Portrait);
            CPrintInfo info;
            info.m_bPreview = preview ? TRUE : FALSE;
            info.m_bSelectedArea = c.region ? TRUE : FALSE;
            ASSERT_TRUE(view.PrintPages(printer, info));
            const QImage page = Rendered(pdf, 600);
            ASSERT_FALSE(page.isNull());
            // A drawing larger than the paper may reach into the margins of a PDF file; the
            // printable area is what the two share.
            const QRectF paper = printer.pageLayout().fullRectPoints();
            const QRectF printable = printer.pageLayout().paintRectPoints();
            const QRectF area((printable.left() - paper.left()) / paper.width(),
                              (printable.top() - paper.top()) / paper.height(),
                              printable.width() / paper.width(), printable.height() / paper.height());
            boxes[preview] = InkBoxShare(page) & area;
        }
        const QRectF& print = boxes[0];
        const QRectF& preview = boxes[1];
        EXPECT_NEAR(preview.left(), print.left(), 0.01);
        EXPECT_NEAR(preview.top(), print.top(), 0.01);
        EXPECT_NEAR(preview.right(), print.right(), 0.01);
        EXPECT_NEAR(preview.bottom(), print.bottom(), 0.01);
    }
}

TEST_F(PrintMarkupTest, HighlightBandsShowProgressAndEscapeStopsThem)
{
    // 36 x 24 inches: at 600 dpi its highlight takes many bands.
    Open(GridPlot(36576, 24384));
    CAnnotate& markup = *doc.GetAnnotate();
    auto e = std::make_unique<CAnnotateElementRectangle>(1016, 1016, 35560, 23368);
    e->SetAttributes(kYellow, kYellow, 1, 20, 0, TRUE, 0, 0);
    e->SetFillStyle(1);
    ASSERT_EQ(markup.AddElement(std::move(e), FALSE, FALSE), S_OK);
    const QString pdf = dir.File(QStringLiteral("stopped.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::ArchE));
    // A grey job goes through the printer's own engine, which cannot blend a highlight with the
    // drawing as our PDF writer does: the highlight is printed in picture bands, as on a printer.
    printer.setColorMode(QPrinter::GrayScale);
    frame.cancelAt = QStringLiteral("picture band 2 of");
    EXPECT_FALSE(view.PrintUnattended(QString(), &printer));
    EXPECT_FALSE(QFile::exists(pdf));
    const QStringList bands = frame.calls.filter(QStringLiteral("picture band"));
    ASSERT_FALSE(bands.isEmpty());
    EXPECT_TRUE(bands.first().contains(QStringLiteral("page 1 of 1, picture band 1 of ")))
        << bands.first().toStdString();
    EXPECT_TRUE(bands.filter(QStringLiteral("band 3 of")).isEmpty());

    // Printed to the end (on a smaller sheet: fewer bands), the count never passes the number of
    // bands.
    printer.setPageSize(QPageSize(QPageSize::A4));
    frame.cancelAt.clear();
    frame.calls.clear();
    qx::Progress().ClearCancel(); // the window's progress display does this as a job starts
    ASSERT_TRUE(view.PrintUnattended(QString(), &printer));
    const QRegularExpression shown(QStringLiteral("picture band (\\d+) of (\\d+)"));
    int last = 0;
    for (const QString& call : frame.calls) {
        const QRegularExpressionMatch m = shown.match(call);
        if (!m.hasMatch())
            continue;
        EXPECT_LE(m.captured(1).toInt(), m.captured(2).toInt()) << call.toStdString();
        last = m.captured(1).toInt();
    }
    EXPECT_GT(last, 1);
}

TEST_F(PrintMarkupTest, APageTheWorkLimitStopsIsReportedAndNotPrinted)
{
    Open(GridPlot());
    AddMarkup();
    qx::model::SetWorkAllowed(*doc.GetModel(), 10);
    qx::test::RecordingPrompt prompt;
    const QString pdf = dir.File(QStringLiteral("cut.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    EXPECT_FALSE(view.PrintUnattended(QString(), &printer));
    EXPECT_FALSE(QFile::exists(pdf));
    const QStringList said = prompt.texts.filter(QStringLiteral("Page 1 cannot be printed whole"));
    ASSERT_EQ(said.size(), 1) << prompt.texts.join(u'\n').toStdString();
    EXPECT_TRUE(said.first().contains(QStringLiteral("WorkPerInputByte")));
    EXPECT_TRUE(said.first().contains(QStringLiteral("Nothing was printed.")));

    // The message of the render was said once for the document; the next job is told again.
    QFile::remove(pdf);
    EXPECT_FALSE(view.PrintUnattended(QString(), &printer));
    EXPECT_EQ(prompt.texts.filter(QStringLiteral("Page 1 cannot be printed whole")).size(), 2);
}

TEST_F(PrintMarkupTest, PrintSetupOfAPdfPrinterIsOurOwnAndQuiet)
{
    qputenv("QUORVEX_TEST_PRINTER", dir.File(QStringLiteral("setup.pdf")).toUtf8());
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler old =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            // The offscreen platform of the tests says this of every dialog it shows.
            if (type != QtDebugMsg && !text.contains(QLatin1String("propagateSizeHints")))
                warnings << text;
        });
    qx::test::WhenShown<QDialog>([](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), QStringLiteral("PrintSetup"));
        auto* paper = dialog.findChild<QComboBox*>(QStringLiteral("Paper"));
        paper->setCurrentIndex(paper->findText(QPageSize::name(QPageSize::A3)));
        dialog.findChild<QRadioButton*>(QStringLiteral("Landscape"))->setChecked(true);
        dialog.accept();
    });
    qx::print::RunPrintSetup(nullptr);
    qInstallMessageHandler(old);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
    ASSERT_TRUE(qx::print::AppPrinter().mode.has_value());
    EXPECT_EQ(qx::print::AppPrinter().mode->pageSize, QPageSize::A3);
    EXPECT_EQ(qx::print::AppPrinter().mode->orientation, 2);
}

} // namespace
