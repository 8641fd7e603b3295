// Comparing a drawing with a second file: lines of both files, of the drawing only and of the
// comparison file only in their three colours on the screen and in the saved picture, the
// options dialog and its units, loading and closing, and saving with its options and failures.
#include "docview/CompareOptions.h"
#include "docview/PaintedView.h"
#include "docview/QXCFileDialogExport.h"
#include "docview/SaveComparisonOptions.h"
#include "export/ExportTestSupport.h"
#include "markup/Annotate.h"
#include "support/ModalDialog.h"
#include "support/OutsideTools.h"
#include "support/RecordingPrompt.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using qx::test::PaintedViewTest;

const QString kNoMemory =
    QStringLiteral("Unable allocate required memory. Try to reduce DPI or extents of the saved raster file.");
const QString kCannotCreate =
    QStringLiteral("Can't create or overwrite file. File is probably opened by another application.");

// A 4064-unit square frame with vertical lines across it at the given x positions.
QByteArray VerticalLines(std::initializer_list<int> xs)
{
    QByteArray plot = "IN;SP1;PU0,0;PD4064,0,4064,4064,0,4064,0,0;";
    for (int x : xs)
        plot += "PU" + QByteArray::number(x) + ",0;PD" + QByteArray::number(x) + ",4064;";
    return plot + "PU;SP0;";
}

// What a pixel shows: 'K' both files, 'R' the drawing only, 'B' the comparison file only, 'W'
// nothing, '?' anything else.
char PixelClass(QRgb p)
{
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    if (r > 200 && g > 200 && b > 200)
        return 'W';
    if (r < 80 && g < 80 && b < 80)
        return 'K';
    if (r > 160 && g < 80 && b < 80)
        return 'R';
    if (b > 160 && r < 80 && g < 80)
        return 'B';
    return '?';
}

// The class of the nearest clearly coloured pixel within two columns of x on row y: 'W' when
// all are white, '?' when only blends of colours are there.
char ClassNear(const QImage& image, int x, int y)
{
    char found = 'W';
    for (int dx : {0, -1, 1, -2, 2}) {
        if (!image.valid(x + dx, y))
            continue;
        const char c = PixelClass(image.pixel(x + dx, y));
        if (c == 'K' || c == 'R' || c == 'B')
            return c;
        if (c == '?')
            found = c;
    }
    return found;
}

// The person in front of the save dialog: picks the entry and types the name (or cancels on an
// empty one), pressing button 1001 first when asked to.
void AnswerSave(int entry, const QString& path, std::function<void(QXCFileDialog&)> before = {})
{
    QXCFileDialog::SetModalRunner([=](QXCFileDialog& dialog) {
        if (before)
            before(dialog);
        if (path.isEmpty())
            return int(QDialog::Rejected);
        dialog.SetFilterIndex(entry);
        dialog.selectFile(path);
        return int(QDialog::Accepted);
    });
}

class CompareTest : public PaintedViewTest {
protected:
    void SetUp() override
    {
        theSettings.Metric = 1;
        theSettings.CompareBackColor = 0x0000FF;
        theSettings.CompareOverlayColor = 0xFF0000;
        theSettings.CompareSaveDpi = 100;
        theSettings.CompareSaveScale = 1.0;
        theSettings.SaveAsOpenFolder = 0;
        theSettings.LastExportPath = dir.Path();
    }
    void TearDown() override { QXCFileDialog::SetModalRunner(nullptr); }

    // The drawing has lines at 1016 and 2032, the comparison file at 1016 and 3048.
    void OpenPair()
    {
        Open(VerticalLines({1016, 2032}), QStringLiteral("a.plt"));
        ASSERT_EQ(doc.LoadCompareFile(dir.Write(QStringLiteral("b.plt"), VerticalLines({1016, 3048}))), S_OK);
    }

    char ShownClass(int x, int y)
    {
        const QImage shot = view.Grab();
        int cx = x, cy = y;
        view.DrawingToClient(cx, cy, TRUE);
        return ClassNear(shot, cx, cy);
    }

    qx::test::SettingsRestore restore{&theSettings.Metric, &theSettings.CompareSaveDpi,
                                      &theSettings.SaveAsOpenFolder, &theSettings.RasterDpi,
                                      &theSettings.RasterBitsPerPixel};
};

TEST_F(CompareTest, EachFileShowsInItsColourAndCommonLinesInBlack)
{
    OpenPair();
    Present(0.1, 600, 600);
    const struct {
        int x;
        char expected;
    } cases[] = {{1016, 'K'}, {2032, 'R'}, {3048, 'B'}, {1524, 'W'}};
    for (const auto& c : cases)
        EXPECT_EQ(ShownClass(c.x, 2032), c.expected) << "x " << c.x;
}

TEST_F(CompareTest, SavedPictureHoldsTheSameColoursAsTheScreen)
{
    OpenPair();
    // 100 dpi: a drawing unit is 100/1016 pixels, the 4065-unit tall page (int)(400.1 + 0.9) rows.
    // The names are typed without an extension: each file takes its entry's.
    for (const auto& [entry, extension] : {std::pair{2, "png"}, std::pair{4, "bmp"}}) {
        const QString typed = dir.File(QStringLiteral("saved%1").arg(entry));
        AnswerSave(entry, typed);
        ASSERT_TRUE(doc.SaveComparison(0xFFFFFF, 0));
        EXPECT_FALSE(QFileInfo::exists(typed)) << entry;
        QImage saved(typed + u'.' + QLatin1String(extension));
        ASSERT_FALSE(saved.isNull()) << entry;
        EXPECT_EQ(saved.height(), 400);
        const struct {
            int column;
            char expected;
        } cases[] = {{100, 'K'}, {200, 'R'}, {300, 'B'}, {150, 'W'}};
        for (const auto& c : cases)
            EXPECT_EQ(ClassNear(saved, c.column, 200), c.expected)
                << "entry " << entry << " column " << c.column;
    }
}

// The second revision of a 4064-unit frame grew upwards to 8128: its lines at y 0 and 1016 are
// those of the first revision and must meet them, on the screen and in the saved picture, whichever
// of the two is the drawing.
class CompareHeightsTest : public CompareTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CompareHeightsTest, PagesOfDifferentHeightsShareTheirLowerLeftCorner)
{
    const QByteArray shorter = "IN;SP1;PU0,0;PD4064,0,4064,4064,0,4064,0,0;PU0,1016;PD4064,1016;PU;SP0;";
    const QByteArray taller = "IN;SP1;PU0,0;PD4064,0,4064,4064,0,4064,0,0;PU0,1016;PD4064,1016;"
                              "PU2032,4064;PD2032,8128;PU;SP0;";
    const bool drawingGrew = GetParam();
    const char grown = drawingGrew ? 'R' : 'B';
    Open(drawingGrew ? taller : shorter, QStringLiteral("a.plt"));
    ASSERT_EQ(doc.LoadCompareFile(dir.Write(QStringLiteral("b.plt"), drawingGrew ? shorter : taller)), S_OK);
    Present(0.05, 600, 600);
    EXPECT_EQ(ShownClass(3048, 1016), 'K');
    EXPECT_EQ(ShownClass(3048, 0), 'K');
    EXPECT_EQ(ShownClass(2032, 6096), grown);

    // 100 dpi: the 8129-unit tall picture has (int)(800.098 + 0.9) rows; y 1016 is row 700.
    const QString out = dir.File(QStringLiteral("grown.png"));
    AnswerSave(2, out);
    ASSERT_TRUE(doc.SaveComparison(0xFFFFFF, 0));
    const QImage saved(out);
    ASSERT_EQ(saved.height(), 800);
    const struct {
        int column, row;
        char expected;
    } cases[] = {{300, 700, 'K'}, {300, 600, 'W'}, {200, 200, grown}, {200, 500, 'W'}};
    for (const auto& c : cases)
        EXPECT_EQ(ClassNear(saved, c.column, c.row), c.expected) << "column " << c.column << " row " << c.row;

    // Turned a quarter, every line of the shorter file still lies on one of the taller file: no
    // pixel shows the shorter file alone, and the three shared lines inside the picture's edges
    // (about 400 pixels each) are black.
    const QString turned = dir.File(QStringLiteral("turned.png"));
    AnswerSave(2, turned);
    ASSERT_TRUE(doc.SaveComparison(0xFFFFFF, 90));
    const QImage picture(turned);
    ASSERT_EQ(picture.width(), 800);
    const char shorterOnly = drawingGrew ? 'B' : 'R';
    int stray = 0, common = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const char c = PixelClass(picture.pixel(x, y));
            stray += c == shorterOnly;
            common += c == 'K';
        }
    EXPECT_EQ(stray, 0);
    EXPECT_GT(common, 1100);
}

INSTANTIATE_TEST_SUITE_P(EitherFileGrew, CompareHeightsTest, ::testing::Bool());

TEST_F(CompareTest, OffsetFromTheOptionsDialogMovesTheComparisonFile)
{
    Open(VerticalLines({2032}), QStringLiteral("a.plt"));
    ASSERT_EQ(doc.LoadCompareFile(doc.GetPathName()), S_OK);
    Present(0.1, 600, 600);
    EXPECT_EQ(ShownClass(2032, 2032), 'K');

    QString unitX, unitY;
    qx::test::WhenShown<CCompareOptions>([&](CCompareOptions& d) {
        unitX = d.findChild<QLabel*>(QStringLiteral("1320"))->text();
        unitY = d.findChild<QLabel*>(QStringLiteral("1322"))->text();
        auto* edit = d.findChild<QLineEdit*>(QStringLiteral("1319"));
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("10"));
        qx::test::ScreenshotDialog(&d, QStringLiteral("compare-options.png"));
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    });
    ASSERT_TRUE(view.OnCommand(33113));
    EXPECT_EQ(unitX, "mm");
    EXPECT_EQ(unitY, "mm");
    double x = 0, y = 0;
    doc.GetCompareOffset(x, y);
    EXPECT_NEAR(x, 400, 1e-9);
    EXPECT_EQ(y, 0);
    view.Settle();
    qx::test::ScreenshotDialog(&view, QStringLiteral("compare-view.png"));
    EXPECT_EQ(ShownClass(2032, 2032), 'R');
    EXPECT_EQ(ShownClass(2432, 2032), 'B');
}

TEST_F(CompareTest, InchOffsetsAreStoredInDrawingUnitsAndShownAgainAsTyped)
{
    theSettings.Metric = 0;
    OpenPair();
    QString shown, unit;
    const auto type = [&](const QString& text) {
        qx::test::WhenShown<CCompareOptions>([&, text](CCompareOptions& d) {
            auto* edit = d.findChild<QLineEdit*>(QStringLiteral("1319"));
            shown = edit->text();
            unit = d.findChild<QLabel*>(QStringLiteral("1320"))->text();
            if (!text.isEmpty()) {
                edit->clear();
                QTest::keyClicks(edit, text);
            }
            QTest::mouseClick(d.findChild<QPushButton*>(QString::fromLatin1(text.isEmpty() ? "2" : "1")),
                              Qt::LeftButton);
        });
        view.OnCommand(33113);
    };
    type(QStringLiteral("1"));
    double x = 0, y = 0;
    doc.GetCompareOffset(x, y);
    EXPECT_EQ(x, 1016);
    type(QString());
    EXPECT_EQ(shown, "1");
    EXPECT_EQ(unit, "inch");
}

TEST_F(CompareTest, LoadingResetsColoursAndOffsetAndAFailedLoadChangesNothing)
{
    OpenPair();
    doc.SetCompareOffset(100, 200);
    doc.SetCompareBackColor(0x00FF00);
    theSettings.CompareOverlayColor = 0x00FFFF;
    ASSERT_EQ(doc.LoadCompareFile(doc.GetPathName()), S_OK);
    double x = -1, y = -1;
    doc.GetCompareOffset(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(doc.GetCompareBackColor(), 0x0000FFu);
    EXPECT_EQ(doc.GetCompareForeColor(), 0x00FFFFu);

    doc.SetCompareOffset(100, 0);
    qx::test::RecordingPrompt prompt;
    EXPECT_EQ(doc.LoadCompareFile(dir.Write(QStringLiteral("junk.plt"), QByteArray(64, '\x01'))), E_FAIL);
    EXPECT_EQ(doc.LoadCompareFile(dir.File(QStringLiteral("missing.plt"))), E_FAIL);
    EXPECT_TRUE(doc.IsCompareActive());
    doc.GetCompareOffset(x, y);
    EXPECT_EQ(x, 100);
    EXPECT_TRUE(prompt.texts.isEmpty());
}

TEST_F(CompareTest, CompareFilesToggles)
{
    Open(VerticalLines({1016}), QStringLiteral("a.plt"));
    QString title;
    QXCFileDialog::SetModalRunner([&](QXCFileDialog& dialog) {
        title = dialog.windowTitle();
        dialog.selectFile(dir.Write(QStringLiteral("b.plt"), VerticalLines({3048})));
        return int(QDialog::Accepted);
    });
    EXPECT_FALSE(view.QueryCommandState(33076).enabled);
    EXPECT_FALSE(view.QueryCommandState(33077).enabled);
    view.OnCommand(32956);
    EXPECT_EQ(title, "Open Compare File");
    EXPECT_TRUE(doc.IsCompareActive());
    EXPECT_EQ(view.QueryCommandState(32956).checked, 1);
    EXPECT_TRUE(view.QueryCommandState(33077).enabled);

    // Pressed again it ends the comparison without a dialog.
    QXCFileDialog::SetModalRunner([](QXCFileDialog&) {
        ADD_FAILURE() << "no dialog expected";
        return int(QDialog::Rejected);
    });
    view.OnCommand(32956);
    EXPECT_FALSE(doc.IsCompareActive());
    EXPECT_EQ(view.QueryCommandState(32956).checked, 0);
}

TEST_F(CompareTest, SavedA4PictureHasThePageSizeInTheChosenFormatWhateverTheName)
{
    // An A4 frame: 210 x 297 mm is 8400 x 11880 drawing units.
    Open("IN;SP1;PU0,0;PD8400,0,8400,11880,0,11880,0,0;PU;SP0;", QStringLiteral("a4.plt"));
    ASSERT_EQ(doc.LoadCompareFile(doc.GetPathName()), S_OK);
    theSettings.RasterDpi = 150;
    theSettings.RasterBitsPerPixel = 8;
    const QString tiff = dir.File(QStringLiteral("out.pdf"));
    AnswerSave(1, tiff);
    ASSERT_TRUE(doc.SaveComparison(0xFFFFFF, 0));
    const QByteArray magic = qx::test::FileContents(tiff).left(4);
    EXPECT_TRUE(magic == QByteArray("II*\0", 4) || magic == QByteArray("MM\0*", 4));
    if (qx::test::HaveTools({"tiffinfo"})) {
        const QString info = QString::fromUtf8(qx::test::RunTool(QStringLiteral("tiffinfo"), {tiff}));
        EXPECT_TRUE(info.contains(QStringLiteral("Image Width: 827 Image Length: 1170")))
            << info.toStdString();
    }

    const QString pdf = dir.File(QStringLiteral("out2.pdf"));
    AnswerSave(0, pdf);
    ASSERT_TRUE(doc.SaveComparison(0xFFFFFF, 0));
    if (qx::test::HaveTools({"pdfinfo"}))
        EXPECT_EQ(qx::test::PdfInfo(pdf).value(QStringLiteral("Pages")), "1");
    else
        EXPECT_TRUE(qx::test::FileContents(pdf).startsWith("%PDF"));
    EXPECT_EQ(theSettings.RasterDpi, 150);
    EXPECT_EQ(theSettings.RasterBitsPerPixel, 8);
}

TEST_F(CompareTest, OptionsButtonStoresResolutionAndScaleOnOkOnly)
{
    OpenPair();
    qx::test::RecordingPrompt prompt;
    const auto press1001 = [](std::function<void(CSaveComparisonOptions&)> act) {
        return [act](QXCFileDialog& dialog) {
            qx::test::WhenShown<CSaveComparisonOptions>(act);
            dialog.findChild<QPushButton*>(QStringLiteral("1001"))->click();
        };
    };
    const auto type = [](CSaveComparisonOptions& d, const char* dpi, const char* scale) {
        for (const auto& [id, text] : {std::pair{"1184", dpi}, std::pair{"1323", scale}}) {
            auto* edit = d.findChild<QLineEdit*>(QString::fromLatin1(id));
            edit->clear();
            QTest::keyClicks(edit, QString::fromLatin1(text));
        }
    };
    // Out-of-range resolutions keep the dialog open; Cancel then stores nothing.
    bool stayedOpen = true;
    AnswerSave(2, QString(), press1001([&](CSaveComparisonOptions& d) {
                   for (const char* dpi : {"0", "4001"}) {
                       type(d, dpi, "2");
                       QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
                       stayedOpen = stayedOpen && d.isVisible();
                   }
                   QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
               }));
    EXPECT_FALSE(doc.SaveComparison(0xFFFFFF, 0));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(prompt.texts.size(), 2);
    EXPECT_EQ(theSettings.CompareSaveDpi, 100);
    EXPECT_EQ(theSettings.CompareSaveScale, 1.0);

    AnswerSave(2, QString(), press1001([&](CSaveComparisonOptions& d) {
                   EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("1184"))->text(), "100");
                   type(d, "4000", "0.5");
                   qx::test::ScreenshotDialog(&d, QStringLiteral("compare-save-options.png"));
                   QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
               }));
    doc.SaveComparison(0xFFFFFF, 0);
    EXPECT_EQ(theSettings.CompareSaveDpi, 4000);
    EXPECT_EQ(theSettings.CompareSaveScale, 0.5);
}

TEST_F(CompareTest, SavesThatCannotBeWrittenLeaveNoFileAndSayWhy)
{
    // An A0 frame: 841 x 1189 mm.
    Open("IN;SP1;PU0,0;PD33640,0,33640,47560,0,47560,0,0;PU;SP0;", QStringLiteral("a0.plt"));
    ASSERT_EQ(doc.LoadCompareFile(doc.GetPathName()), S_OK);
    qx::test::RecordingPrompt prompt;

    theSettings.CompareSaveDpi = 4000;
    theSettings.CompareSaveScale = 100;
    const QString huge = dir.File(QStringLiteral("huge.png"));
    AnswerSave(2, huge);
    EXPECT_FALSE(doc.SaveComparison(0xFFFFFF, 0));
    EXPECT_FALSE(QFile::exists(huge));
    ASSERT_EQ(prompt.texts.size(), 1);
    EXPECT_EQ(prompt.texts[0], kNoMemory);
    EXPECT_EQ(prompt.captions[0], "Quorvex Error");

    theSettings.CompareSaveDpi = 10;
    theSettings.CompareSaveScale = 1;
    AnswerSave(2, dir.File(QStringLiteral("no/such/folder/out.png")));
    EXPECT_FALSE(doc.SaveComparison(0xFFFFFF, 0));
    ASSERT_EQ(prompt.texts.size(), 2);
    EXPECT_EQ(prompt.texts[1], kCannotCreate);

    // Under "-nosave" no dialog is shown and nothing is written.
    doc.GetAnnotate()->SetNoSave(TRUE);
    QXCFileDialog::SetModalRunner([](QXCFileDialog&) {
        ADD_FAILURE() << "no dialog expected";
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(doc.SaveComparison(0xFFFFFF, 0));
    EXPECT_FALSE(view.QueryCommandState(33077).enabled);
}

} // namespace
