// The measure report by clicks: its rows and totals in every unit and scale, what typing changes
// and when, the copied text, the exported file (checked byte for byte and by Python's csv module)
// and the area element it makes.
#include "app/Settings.h"
#include "util/controls/QXCFileDialog.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "markup/Annotate.h"
#include "markup/elements/AnnotateElementMeasure.h"
#include "markup/ui/CsvCells.h"
#include "markup/ui/MeasureReport.h"
#include "markup/ui/WindowMarkupDialogs.h"
#include "support/DialogControls.h"
#include "support/ModalDialog.h"
#include "support/RecordingPrompt.h"
#include "support/ScopedSetting.h"
#include "support/Screenshot.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using qx::test::Control;

namespace {

// 1016 units make 25.4 mm, one inch. At 1 : 1 the line therefore measures 25.400, and the square
// has an area of 25.4 * 25.4 = 645.160 square millimetres.
constexpr POINT kLine[] = {{0, 0}, {1016, 0}};
constexpr POINT kSquare[] = {{0, 0}, {1016, 0}, {1016, 1016}, {0, 1016}};

// Edits are searched before labels, so callers need not know which kind of control shows a value.
// An unknown id records a failure, and the test runs on with an empty text.
QString Text(QWidget& dialog, int id)
{
    if (auto* edit = dialog.findChild<QLineEdit*>(QString::number(id)))
        return edit->text();
    if (auto* label = dialog.findChild<QLabel*>(QString::number(id)))
        return label->text();
    ADD_FAILURE() << id;
    return {};
}

QStringList Row(QWidget& dialog, int row)
{
    auto* list = Control<QTableWidget>(dialog, CMeasureReport::kListId);
    QStringList cells;
    for (int column = 0; column < list->columnCount(); ++column)
        cells << (list->item(row, column) ? list->item(row, column)->text() : QString());
    return cells;
}

void Press(QWidget& dialog, int id)
{
    QTest::mouseClick(Control<QPushButton>(dialog, id), Qt::LeftButton);
}

// Picks a combo entry as a person does: the list opens and the entry is chosen with the keys.
void Choose(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setFocus();
    // Each key press moves by one entry, so the dialog also sees the entries passed on the way.
    // The limit of 100 ends the loop if the index stops moving, and the check after it reports
    // that.
    for (int guard = 0; guard < 100 && combo->currentIndex() != index; ++guard)
        QTest::keyClick(combo, combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(combo->currentIndex(), index);
}

void Type(QLineEdit* edit, const QString& text)
{
    // With the old text selected, the first key replaces it; otherwise typing 7 into a field
    // holding 1 could give 17.
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

class MeasureReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These settings decide the printed numbers: millimetres to start with, three decimals and
        // a point as separator. Expected texts such as 25.400 depend on them.
        theSettings.Metric = 1;
        theSettings.MeasureLast = 0;
        theSettings.CoordinatePrecision = 3;
        theSettings.DecimalSeparator = QStringLiteral(".");
        theSettings.SetDefaultDrawingScales();
    }
    void TearDown() override { QXCFileDialog::SetModalRunner(nullptr); }

    // A shown report over the points with the view scale first : second.
    std::unique_ptr<CMeasureReport> Open(std::span<const POINT> points, int area, int first = 1,
                                         int second = 1, CQuorvexView* view = nullptr)
    {
        auto dialog = std::make_unique<CMeasureReport>();
        dialog->SetPoints(points.data(), int(points.size()));
        dialog->SetAreaMode(area);
        dialog->SetDrawingScale(first, second);
        dialog->SetView(view);
        dialog->show();
        return dialog;
    }

    // Built before SetUp runs, so it sees the values from before the assignments there.
    // LastExportPath is included for the export test, which points it at a temporary folder.
    qx::test::SettingsRestore saved{&theSettings.Metric, &theSettings.MeasureLast,
                                    &theSettings.CoordinatePrecision, &theSettings.DecimalSeparator,
                                    &theSettings.LastExportPath};
};

TEST_F(MeasureReportTest, RowsAndTotalsFollowUnitScaleAndDecimals)
{
    auto d = Open(kLine, 0);
    // Distance is measured from the previous point and Total adds the distances up, so both are
    // zero in the first row.
    EXPECT_EQ(Row(*d, 0), (QStringList{"1", "0.000", "0.000", "0.000", "0.000"}));
    EXPECT_EQ(Row(*d, 1), (QStringList{"2", "25.400", "0.000", "25.400", "25.400"}));
    EXPECT_EQ(Text(*d, CMeasureReport::kAreaId), "-");
    EXPECT_EQ(Text(*d, CMeasureReport::kPerimeterId), "25.400");
    EXPECT_EQ(Text(*d, CMeasureReport::kLengthUnitId), "mm");
    EXPECT_EQ(Text(*d, CMeasureReport::kPerimeterLabelId), "Distance:");
    EXPECT_FALSE(Control<QPushButton>(*d, CMeasureReport::kCreateMarkupId)->isVisible());
    EXPECT_EQ(Control<QComboBox>(*d, CMeasureReport::kScaleId)->currentText(), "1 : 1");
    qx::test::SaveScreenshot(*d, QStringLiteral("measurereport-distance.png"));

    Choose(Control<QComboBox>(*d, CMeasureReport::kUnitId), QStringLiteral("Centimeter"));
    EXPECT_EQ(Text(*d, CMeasureReport::kPerimeterId), "2.540");
    EXPECT_EQ(Text(*d, CMeasureReport::kLengthUnitId), "cm");

    auto square = Open(kSquare, 1);
    Choose(Control<QComboBox>(*square, CMeasureReport::kUnitId), QStringLiteral("Centimeter"));
    EXPECT_EQ(Text(*square, CMeasureReport::kAreaId), "6.452");
    EXPECT_EQ(Text(*square, CMeasureReport::kAreaUnitId), QString::fromUtf8("cm²"));
    // The perimeter closes the polygon; the last total does not.
    EXPECT_EQ(Text(*square, CMeasureReport::kPerimeterId), "10.160");
    // Four sides give 4 * 2.54 = 10.160, but the fourth point ends the third side, so its total is
    // 3 * 2.54 = 7.620.
    EXPECT_EQ(Row(*square, 3)[4], "7.620");
    EXPECT_TRUE(Control<QPushButton>(*square, CMeasureReport::kCreateMarkupId)->isVisible());
    qx::test::SaveScreenshot(*square, QStringLiteral("measurereport-area.png"));

    auto scaled = Open(kLine, 0, 1, 100);
    Type(Control<QLineEdit>(*scaled, CMeasureReport::kDecimalsId), QStringLiteral("2"));
    Press(*scaled, CMeasureReport::kUpdateId);
    // 25.4 mm times 100, with two decimals. The result is in millimetres although both reports
    // above were switched to centimetres: a unit chosen without OK does not carry over to the next
    // report.
    EXPECT_EQ(Text(*scaled, CMeasureReport::kPerimeterId), "2540.00");
}

TEST_F(MeasureReportTest, ScaleTextsGiveTheirFactor)
{
    // A pair gives the second number divided by the first, so 2 : 1 is 0.5; a single number is the
    // factor itself. Unreadable text gives 0, and so does a first number of zero, instead of a
    // division by it. A missing second number counts as 1, so "4 :" is 0.25.
    const struct {
        const char* text;
        double factor;
    } cases[] = {{"1:100", 100}, {"1 : 100", 100}, {"2 : 1", 0.5}, {"250", 250},
                 {"0.5", 0.5},   {"abc", 0},       {"0 : 5", 0},   {"4 :", 0.25}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(CMeasureReport::ScaleFactorOf(QString::fromLatin1(c.text)), c.factor) << c.text;

    // A view scale missing from the list shows in the combo's edit and gives the view's factor.
    auto d = Open(kLine, 0, 3, 7);
    EXPECT_EQ(Control<QComboBox>(*d, CMeasureReport::kScaleId)->currentText(), "3 : 7");
    EXPECT_DOUBLE_EQ(d->GetScaleFactor(), 7.0 / 3.0);
    // 25.4 * 7 / 3 = 59.2667. The factor must keep its fraction: cut to 2 it would give 50.800.
    EXPECT_EQ(Text(*d, CMeasureReport::kPerimeterId), "59.267");
}

TEST_F(MeasureReportTest, TypedValuesWaitForUpdateAndBadDecimalsAreRefused)
{
    qx::test::RecordingPrompt prompt;
    auto d = Open(kLine, 0);
    auto* decimals = Control<QLineEdit>(*d, CMeasureReport::kDecimalsId);
    auto* scale = Control<QComboBox>(*d, CMeasureReport::kScaleId);
    Type(decimals, QStringLiteral("1"));
    Type(scale->lineEdit(), QStringLiteral("1 : 10"));
    EXPECT_EQ(Text(*d, CMeasureReport::kPerimeterId), "25.400");
    Press(*d, CMeasureReport::kUpdateId);
    EXPECT_EQ(Text(*d, CMeasureReport::kPerimeterId), "254.0");

    Type(decimals, QStringLiteral("7"));
    Press(*d, CMeasureReport::kUpdateId);
    // 7 is outside the range, so one message appears and nothing is recalculated; the last good
    // result stays on show.
    EXPECT_EQ(prompt.texts, QStringList{QStringLiteral("Enter an integer between 0 and 6.")});
    EXPECT_EQ(Text(*d, CMeasureReport::kPerimeterId), "254.0");

    // Choosing a scale entry shows the last applied decimals again before it recalculates.
    Type(decimals, QStringLiteral("4"));
    Choose(scale, QStringLiteral("1 : 2"));
    // The typed 4 was not applied with Update, so choosing a scale drops it and brings back the 1.
    // The result is then 25.4 * 2 = 50.8.
    EXPECT_EQ(decimals->text(), "1");
    EXPECT_EQ(Text(*d, CMeasureReport::kPerimeterId), "50.8");
}

TEST_F(MeasureReportTest, CopyPutsTheReportOnTheClipboard)
{
    auto d = Open(kLine, 0);
    Press(*d, CMeasureReport::kCopyId);
    const QString text = QApplication::clipboard()->text();
    // Tabs separate the cells and CR LF ends the lines. The total line has two tabs after its
    // label, which leaves the second column empty and puts the number in the third.
    EXPECT_TRUE(text.startsWith("Point\tX\tY\tDistance\tTotal\r\n1\t0.000\t")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("\r\nTotal Distance:\t\t25.400\tmm\r\n")) << text.toStdString();
}

// Exports the dialog's report through its file dialog: the proposed name, and the bytes written.
std::pair<QString, QByteArray> Export(CMeasureReport& dialog, const QString& path)
{
    QString proposed;
    // Takes the place of the modal file dialog: it notes the proposed name before selectFile
    // replaces it, then answers Accepted, so the click below runs through to the written file
    // without waiting.
    QXCFileDialog::SetModalRunner([&](QXCFileDialog& files) {
        proposed = files.GetPathName();
        EXPECT_EQ(files.windowTitle(), "Export Measure Report");
        EXPECT_EQ(files.nameFilters(), QStringList{QStringLiteral("CSV (Comma Separated Values) (*.csv)")});
        files.selectFile(path);
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(dialog.findChild<QPushButton*>(QString::number(CMeasureReport::kExportId)),
                      Qt::LeftButton);
    // The runner refers to proposed and path, which end with this call, so it must not stay
    // installed.
    QXCFileDialog::SetModalRunner(nullptr);
    QFile file(path);
    // A fatal assertion is not possible in a function that returns a value. If the file cannot be
    // opened, the returned bytes are empty and the caller's comparison fails as well.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return {proposed, file.readAll()};
}

// Python's csv module reads the file with ';' as the delimiter: rows of fields, '|'-joined.
QStringList PythonRows(const QString& path)
{
    QProcess python;
    // newline='' leaves the CR LF line ends to the csv module. The output is switched to UTF-8
    // because it is decoded as UTF-8 below, whatever the system's default.
    python.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import csv,sys\nsys.stdout.reconfigure(encoding='utf-8')\n"
                        "for r in csv.reader(open(sys.argv[1],newline='',encoding='cp1252'),delimiter=';'):\n"
                        "  print('|'.join(r))"),
         path});
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        ADD_FAILURE() << python.readAllStandardError().toStdString();
        return {};
    }
    // The last printed line also ends in a newline, so the split leaves an empty entry at the end.
    // A semicolon closing a row makes an empty last field, seen as a trailing '|'.
    return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n');
}

TEST_F(MeasureReportTest, ExportWritesQuotedCellsThatCsvReadersSplitRight)
{
    qx::test::TempFolder dir;
    qx::test::TempFolder exports;
    // This folder differs from the document's, which shows how the proposal is put together: the
    // folder comes from the setting and the name from plan.plt, with .csv as its ending.
    theSettings.LastExportPath = exports.Path();
    CQuorvexDoc doc;
    ASSERT_TRUE(
        doc.OnOpenDocument(dir.Write(QStringLiteral("plan.plt"), "IN;SP1;PU0,0;PD2000,1500;PU;SP0;")));
    CQuorvexView view;
    view.SetDocument(&doc);

    auto d = Open(kLine, 0, 1, 1, &view);
    const auto [proposed, bytes] = Export(*d, dir.File(QStringLiteral("distance.csv")));
    EXPECT_EQ(proposed, exports.File(QStringLiteral("plan.csv")));
    // An empty line separates the points from the totals. The other lines end in a semicolon
    // before CR LF, and there is no area line in distance mode.
    EXPECT_EQ(bytes, QByteArray("\"Point\";\"X\";\"Y\";\"Distance\";\"Total\";\r\n"
                                "\"1\";\"0.000\";\"0.000\";\"0.000\";\"0.000\";\r\n"
                                "\"2\";\"25.400\";\"0.000\";\"25.400\";\"25.400\";\r\n"
                                "\r\n"
                                "\"Total Distance:\";\"25.400\";\"mm\";\r\n"));

    auto area = Open(kSquare, 1, 1, 1, &view);
    const QByteArray areaBytes = Export(*area, dir.File(QStringLiteral("area.csv"))).second;
    EXPECT_TRUE(areaBytes.endsWith(
        "\r\n\r\n\"Area:\";\"645.160\";\"mm\xB2\";\r\n\"Perimeter:\";\"101.600\";\"mm\";\r\n"))
        << areaBytes.toStdString();

    // The decimal separator ends up inside the cells. A comma needs no treatment, a quote has to
    // be doubled, and a semicolon equals the delimiter, so it is the enclosing quotes that keep
    // 25;400 in one piece.
    const struct {
        const char* separator;
        const char* totalCell;
        const char* totalField;
    } separators[] = {
        {",", "\"25,400\";", "25,400"}, {"\"", "\"25\"\"400\";", "25\"400"}, {";", "\"25;400\";", "25;400"}};
    for (const auto& s : separators) {
        SCOPED_TRACE(s.separator);
        theSettings.DecimalSeparator = QString::fromLatin1(s.separator);
        auto other = Open(kLine, 0, 1, 1, &view);
        const QString path = dir.File(QStringLiteral("separator.csv"));
        const QByteArray written = Export(*other, path).second;
        EXPECT_TRUE(written.contains(QByteArray("\"Total Distance:\";") + s.totalCell))
            << written.toStdString();
        const QStringList rows = PythonRows(path);
        // Row 0 is the header, rows 1 and 2 are the points, row 3 is the empty line and row 4 the
        // total. The check is fatal because those indices are used below.
        ASSERT_GE(rows.size(), 5);
        EXPECT_EQ(rows[0], "Point|X|Y|Distance|Total|");
        const QString total = QString::fromLatin1(s.totalField);
        const QString zero = QStringLiteral("0") + QString::fromLatin1(s.separator) + QStringLiteral("000");
        EXPECT_EQ(rows[2], QStringLiteral("2|") + total + u'|' + zero + u'|' + total + u'|' + total + u'|');
        EXPECT_EQ(rows[4], QStringLiteral("Total Distance:|%1|mm|").arg(QString::fromLatin1(s.totalField)));
    }
}

TEST(CsvCells, EveryCellIsQuotedWithInnerQuotesDoubled)
{
    // Empty and plain texts are quoted too. A single quote becomes four: the enclosing pair and
    // the doubled one inside. The ² has a one-byte code and is kept; the arrow has none and is
    // dropped.
    const struct {
        QString text;
        QByteArray cell;
    } cases[] = {
        {"", "\"\";"},
        {"plain", "\"plain\";"},
        {"a\"b;c", "\"a\"\"b;c\";"},
        {"\"", "\"\"\"\";"},
        {"25;400", "\"25;400\";"},
        {QString::fromUtf8("mm²"), "\"mm\xB2\";"},
        {QString::fromUtf8("a→b"), "\"ab\";"},
    };
    QByteArray row;
    for (const auto& c : cases) {
        EXPECT_EQ(qx::markupui::CsvCell(c.text), c.cell) << c.text.toStdString();
        row += c.cell;
    }
    // Python's csv module splits the row into the texts again (less what the code page lacks).
    qx::test::TempFolder dir;
    const QStringList rows = PythonRows(dir.Write(QStringLiteral("cells.csv"), row + "\r\n"));
    ASSERT_FALSE(rows.isEmpty());
    // The leading '|' follows the empty first cell, and the last one comes from the closing
    // semicolon.
    EXPECT_EQ(rows[0], QString::fromUtf8("|plain|a\"b;c|\"|25;400|mm²|ab|"));
}

TEST_F(MeasureReportTest, CreateMarkupAddsAnAreaElementEachPressAndOkRemembersTheUnit)
{
    theSettings.Metric = 0;
    qx::test::TempFolder dir;
    CQuorvexDoc doc;
    ASSERT_TRUE(
        doc.OnOpenDocument(dir.Write(QStringLiteral("plan.plt"), "IN;SP1;PU0,0;PD2000,1500;PU;SP0;")));
    CQuorvexView view;
    view.SetDocument(&doc);
    theSettings.MeasureLast = 4;
    auto d = Open(kSquare, 1, 1, 50, &view);
    auto* unit = Control<QComboBox>(*d, CMeasureReport::kUnitId);
    EXPECT_EQ(unit->currentText(), "Inch");
    EXPECT_EQ(unit->count(), 4);
    Choose(unit, QStringLiteral("Feet"));
    Press(*d, CMeasureReport::kCreateMarkupId);
    Press(*d, CMeasureReport::kCreateMarkupId);
    int count = 0;
    doc.GetAnnotate()->GetElementCount(&count);
    ASSERT_EQ(count, 2);
    for (int i = 0; i < count; ++i) {
        CAnnotateElement* element = nullptr;
        doc.GetAnnotate()->GetElementAt(i, &element);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->GetType(), 17);
        auto* measured = dynamic_cast<CAnnotateElementArea*>(element);
        ASSERT_NE(measured, nullptr);
        // Feet is 6 in the element but 1 in MeasureLast, checked below. The two numberings differ
        // and must not be mixed.
        EXPECT_EQ(measured->GetMeasureUnit(), 6);
        // One square inch at 1 : 50 is 2500 / 144 square feet, written with the report's 3 decimals.
        QString text;
        measured->GetText(&text);
        EXPECT_TRUE(text.contains(QStringLiteral("17.361 sq.ft."))) << text.toStdString();
    }
    // Button 1 is OK: it hides the report and stores the chosen unit over the 4 set before
    // opening.
    Press(*d, 1);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(theSettings.MeasureLast, 1);
}

} // namespace
