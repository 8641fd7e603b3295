/*
 * Turns measured points into a table of coordinates, distances and running totals, plus area and
 * perimeter in area mode. Showing the dialog fills the controls and calls Recalculate(), which
 * reads them back, converts the points through inches and the drawing scale to the chosen unit,
 * and fills the list, the totals and m_strReport together. Copy and export reuse those stored
 * results, while creating a markup hands on the raw points with the settings now in the controls.
 * The points are read through m_pPoints at every calculation, so they must stay valid while the
 * dialog is in use.
 */
#include "markup/ui/MeasureReport.h"

#include "app/Settings.h"
#include "util/controls/QXCFileDialog.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "markup/Annotate.h"
#include "markup/elements/AnnotateElementMeasure.h"
#include "markup/ui/CsvCells.h"
#include "markup/ui/MarkupDialogSupport.h"
#include "platform/Format.h"
#include "platform/Prompt.h"
#include "platform/RunInputs.h"
#include "util/Geometry.h"
#include "util/PathHelpers.h"
#include "util/SystemHelpers.h"

#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <span>

namespace {

using qx::markup::kMeasureUnits;

// The first imperial unit of the unit table: the dialog's imperial list starts there.
constexpr int kFirstImperialUnit = 5;
constexpr double kMillimetresPerInch = 25.4;
// The square of 25.4, for areas.
constexpr double kSquareMillimetresPerSquareInch = 645.16;

// Length of the unit list for the current system. The metric units take codes 0 to 4 and the
// imperial ones the rest of the table.
int UnitCount()
{
    return qx::markupui::IsMetric() ? kFirstImperialUnit : int(kMeasureUnits.size()) - kFirstImperialUnit;
}

// The unit code of an entry of the unit list.
int CodeOf(int index)
{
    // Entry 2 of the list is code 2 in the metric system and code 7 in the imperial one.
    return qx::markupui::IsMetric() ? index : index + kFirstImperialUnit;
}

// Inches to the unit, and square inches to the square unit.
double LinearFactor(int code)
{
    // A metric unit's factor counts from the millimetre, an imperial one's from the inch. A metric
    // factor of 0.1 therefore gives 25.4 * 0.1 = 2.54 units to the inch.
    const auto& unit = kMeasureUnits[std::size_t(code)];
    return unit.metric ? kMillimetresPerInch * unit.factor : unit.factor;
}
double AreaFactor(int code)
{
    // The factor applies once for each dimension: a metric factor of 0.1 gives 645.16 * 0.1 * 0.1
    // = 6.4516, the square of the 2.54 that LinearFactor() returns.
    const auto& unit = kMeasureUnits[std::size_t(code)];
    return (unit.metric ? kSquareMillimetresPerSquareInch : 1.0) * unit.factor * unit.factor;
}

// The leading decimal integer of a token, as the C library reads one; 0 when there is none.
long long LeadingInteger(const QString& token)
{
    // Reading stops at the first character that is no digit: "12ab" gives 12, "-3" gives -3 and
    // "x" gives 0.
    qsizetype i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == u'+' || token[i] == u'-'))
        negative = token[i++] == u'-';
    long long value = 0;
    // isDigit() also accepts digits of other scripts, whose codes would give nonsense after
    // subtracting '0', hence the limit to ASCII. Capping at 2^40 on each turn keeps value * 10 far
    // from overflowing, however long the token is.
    for (; i < token.size() && token[i].isDigit() && token[i].unicode() < 128; ++i)
        value = std::min<long long>(value * 10 + (token[i].unicode() - u'0'), 1LL << 40);
    return negative ? -value : value;
}

const char* const kColumnTitles[] = {"No", "X", "Y", "Distance", "Total"};
// Shares of the list width, adding up to 1: a width of 500 pixels gives 50, 100, 100, 125 and 125.
constexpr double kColumnShares[] = {0.1, 0.2, 0.2, 0.25, 0.25};

} // namespace

CMeasureReport::CMeasureReport(QWidget* parent)
    : QDialog(parent), m_wndList(new QTableWidget(0, 5, this)), m_wndScale(new QComboBox(this)),
      m_wndUnit(new QComboBox(this)), m_nDecimals(theSettings.CoordinatePrecision),
      m_pArea(new QLineEdit(this)), m_pPerimeter(new QLineEdit(this)), m_pAreaUnit(new QLabel(this)),
      m_pLengthUnit(new QLabel(this)), m_pPerimeterLabel(new QLabel(QStringLiteral("Perimeter:"), this)),
      m_pDecimals(new QLineEdit(this)),
      m_pCreateMarkup(new QPushButton(QStringLiteral("Create &Markup"), this))
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Measure Report"));
    m_wndList->setObjectName(QString::number(kListId));
    m_wndList->setMinimumSize(420, 200);
    m_wndList->verticalHeader()->hide();
    m_wndList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_wndList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_wndScale->setObjectName(QString::number(kScaleId));
    // The box is editable so that a scale outside the settings' list can be typed; NoInsert keeps
    // such a text from being added to the list.
    m_wndScale->setEditable(true);
    m_wndScale->setInsertPolicy(QComboBox::NoInsert);
    m_wndUnit->setObjectName(QString::number(kUnitId));
    m_pArea->setObjectName(QString::number(kAreaId));
    m_pArea->setReadOnly(true);
    m_pPerimeter->setObjectName(QString::number(kPerimeterId));
    m_pPerimeter->setReadOnly(true);
    m_pAreaUnit->setObjectName(QString::number(kAreaUnitId));
    m_pLengthUnit->setObjectName(QString::number(kLengthUnitId));
    m_pPerimeterLabel->setObjectName(QString::number(kPerimeterLabelId));
    m_pDecimals->setObjectName(QString::number(kDecimalsId));
    m_pDecimals->setMaximumWidth(60);
    m_pCreateMarkup->setObjectName(QString::number(kCreateMarkupId));

    auto* report = new QGroupBox(QStringLiteral("Measure Report"), this);
    auto* reportBox = new QVBoxLayout(report);
    reportBox->addWidget(m_wndList, 1);
    auto* totals = new QGridLayout;
    totals->addWidget(new QLabel(QStringLiteral("Area:"), report), 0, 0);
    totals->addWidget(m_pArea, 0, 1);
    totals->addWidget(m_pAreaUnit, 0, 2);
    totals->addWidget(m_pPerimeterLabel, 1, 0);
    totals->addWidget(m_pPerimeter, 1, 1);
    totals->addWidget(m_pLengthUnit, 1, 2);
    totals->setColumnStretch(1, 1);
    totals->setColumnMinimumWidth(2, 50);
    reportBox->addLayout(totals);
    reportBox->addWidget(m_pCreateMarkup, 0, Qt::AlignLeft);

    auto* settings = new QGroupBox(QStringLiteral("Measurement Settings"), this);
    auto* form = new QFormLayout(settings);
    form->addRow(QStringLiteral("Measurement Unit:"), m_wndUnit);
    form->addRow(QStringLiteral("Drawing Scale:"), m_wndScale);
    auto* update = new QPushButton(QStringLiteral("&Update"), settings);
    update->setObjectName(QString::number(kUpdateId));
    auto* decimals = new QHBoxLayout;
    decimals->addWidget(m_pDecimals);
    decimals->addStretch(1);
    decimals->addWidget(update);
    form->addRow(QStringLiteral("Decimals:"), decimals);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    auto* copy = new QPushButton(QStringLiteral("&Copy to Clipboard"), this);
    copy->setObjectName(QString::number(kCopyId));
    auto* exportButton = new QPushButton(QStringLiteral("&Export..."), this);
    exportButton->setObjectName(QString::number(kExportId));
    // Buttons in a dialog are auto-default unless told otherwise, and Enter would press whichever
    // of them has the focus. Switching that off leaves Enter to OK.
    for (QPushButton* button : {update, copy, exportButton, m_pCreateMarkup})
        button->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(copy);
    buttons->addWidget(exportButton);
    buttons->addStretch(1);
    buttons->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(report, 1);
    layout->addWidget(settings);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(update, &QPushButton::clicked, this, &CMeasureReport::Recalculate);
    connect(copy, &QPushButton::clicked, this, &CMeasureReport::OnCopy);
    connect(exportButton, &QPushButton::clicked, this, &CMeasureReport::OnExport);
    connect(m_pCreateMarkup, &QPushButton::clicked, this, &CMeasureReport::OnCreateMarkup);
    // activated comes from a choice by the user, not from setCurrentIndex(). The index is dropped
    // because UnitCode() reads the box itself.
    connect(m_wndUnit, &QComboBox::activated, this, [this] { Recalculate(); });
    connect(m_wndScale, &QComboBox::activated, this, &CMeasureReport::OnScaleChosen);
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    // The mode is looked at when the key is pressed, so the help topic fits the kind of
    // measurement shown at that moment.
    connect(help, &QShortcut::activated, this, [this] {
        qx::markupui::ShowHelp(this, m_bAreaMode ? QStringLiteral("measurearearep.htm")
                                                 : QStringLiteral("measuredistrep.htm"));
    });
}

void CMeasureReport::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Refilling the controls then would discard the user's unit, scale and decimals.
    if (!event->spontaneous())
        OnInitDialog();
    QDialog::showEvent(event);
}

// Fills the controls from the settings and members, then calculates. Without points just the
// decimals edit is filled, and the lists stay as they are.
void CMeasureReport::OnInitDialog()
{
    m_pDecimals->setText(QString::number(m_nDecimals));
    if (!m_pPoints || m_nPointCount <= 0)
        return;
    {
        // Clearing and refilling the box changes its current index several times; the blocker
        // keeps those changes from being signalled.
        const QSignalBlocker quiet(m_wndUnit);
        m_wndUnit->clear();
        for (int i = 0; i < UnitCount(); ++i)
            m_wndUnit->addItem(QString::fromUtf16(kMeasureUnits[std::size_t(CodeOf(i))].name));
        // The setting is a position in the list, not a unit code: 3 means code 3 in the metric
        // system and code 8 in the imperial one. A position outside the present list, such as 6
        // with the five metric units, falls back to the first entry.
        const int last = theSettings.MeasureLast;
        m_wndUnit->setCurrentIndex(last >= 0 && last < UnitCount() ? last : 0);
    }
    {
        const QSignalBlocker quiet(m_wndScale);
        m_wndScale->clear();
        int selected = -1;
        // The clamp bounds the loop whatever count the settings hold; a negative one leaves the
        // list empty.
        const int count = std::clamp(theSettings.DrawingScaleCount, 0, CSettings::kMaxDrawingScales);
        for (int i = 0; i < count; ++i) {
            const DRAWINGSCALE& scale = theSettings.DrawingScales[std::size_t(i)];
            m_wndScale->addItem(QStringLiteral("%1 : %2").arg(scale.first).arg(scale.second));
            // The first entry equal to the present scale is selected, even if the settings hold it
            // twice.
            if (selected < 0 && scale.first == m_nScaleDivisor && scale.second == m_nScaleMultiplier)
                selected = i;
        }
        if (selected >= 0) {
            m_wndScale->setCurrentIndex(selected);
            m_strScale = m_wndScale->itemText(selected);
        } else {
            // A scale that is not in the list has no entry to select, so it appears as typed text.
            m_wndScale->setCurrentIndex(-1);
            m_strScale = QStringLiteral("%1 : %2").arg(m_nScaleDivisor).arg(m_nScaleMultiplier);
        }
        // This follows setCurrentIndex() because that call replaces the text of the edit field.
        m_wndScale->setEditText(m_strScale);
    }
    QStringList titles;
    for (const char* title : kColumnTitles)
        titles << QString::fromLatin1(title);
    m_wndList->setHorizontalHeaderLabels(titles);
    // Room for a vertical scroll bar is set aside, so the columns still fit once many points bring
    // one up.
    const int width = m_wndList->viewport()->width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (int column = 0; column < 5; ++column)
        m_wndList->setColumnWidth(column, int(kColumnShares[column] * width));
    m_pArea->setEnabled(m_bAreaMode != 0);
    if (!m_bAreaMode)
        m_pPerimeterLabel->setText(QStringLiteral("Distance:"));
    // Comes after the filling above, since it reads the unit, scale and decimals back from the
    // controls.
    Recalculate();
    if (!m_bAreaMode)
        m_pCreateMarkup->hide();
}

// Accepts a plain factor or a ratio. Without a colon "2.5" is 2.5 itself; with one, the second
// number is divided by the first, so "1 : 50" gives 50 and "2:1" gives 0.5. A plain value that is
// not finite becomes 0.
double CMeasureReport::ScaleFactorOf(const QString& text)
{
    if (!text.contains(u':')) {
        const double value = qx::markupui::ReadNumber(text.trimmed());
        return std::isfinite(value) ? value : 0.0;
    }
    // Splitting at colons and blanks and skipping empty parts makes "1:50" and "1 : 50" the same
    // two tokens. A missing second number counts as 1, so "4:" gives 0.25.
    const QStringList tokens = text.split(QRegularExpression(QStringLiteral("[:\\s]")), Qt::SkipEmptyParts);
    const long long a = tokens.size() > 0 ? LeadingInteger(tokens[0]) : 1;
    const long long b = tokens.size() > 1 ? LeadingInteger(tokens[1]) : 1;
    // A scale of nothing to something has no factor: 0 rather than an infinity.
    if (a == 0)
        return 0.0;
    return 1.0 / double(a) * double(b);
}

double CMeasureReport::GetScaleFactor() const
{
    return ScaleFactorOf(m_strScale);
}

// Reads the scale and the decimals from the controls. The scale text is taken unchecked, as
// ScaleFactorOf() finds a number for whatever it holds. Decimals that are no integer from 0 to
// kMaxDecimals bring a message and FALSE, with m_nDecimals unchanged, and the callers stop there.
BOOL CMeasureReport::TakeDialogData()
{
    m_strScale = m_wndScale->currentText();
    bool ok = false;
    const int decimals = m_pDecimals->text().trimmed().toInt(&ok);
    if (!ok || decimals < 0 || decimals > kMaxDecimals) {
        qx::ShowMessage(QStringLiteral("Enter an integer between 0 and 6."), QStringLiteral("Quorvex"),
                        qx::PromptIcon::Warning);
        m_pDecimals->setFocus();
        m_pDecimals->selectAll();
        return FALSE;
    }
    m_nDecimals = decimals;
    return TRUE;
}

void CMeasureReport::ShowDialogData()
{
    m_wndScale->setEditText(m_strScale);
    m_pDecimals->setText(QString::number(m_nDecimals));
    m_pArea->setText(m_strArea);
    m_pAreaUnit->setText(m_strAreaUnit);
    m_pPerimeter->setText(m_strPerimeter);
    m_pLengthUnit->setText(m_strLengthUnit);
}

QString CMeasureReport::Number(double value) const
{
    // Written in the C locale, then the user's decimal character in place of the point.
    QString text = qx::CFormatQ("%2.*f", m_nDecimals, value);
    const QString separator =
        theSettings.DecimalSeparator.isEmpty() ? QStringLiteral(".") : theSettings.DecimalSeparator;
    return text.replace(u'.', separator);
}

int CMeasureReport::UnitCode() const
{
    // An empty unit list has the index -1, which counts as the first entry.
    return CodeOf(std::max(0, m_wndUnit->currentIndex()));
}

// Rebuilds the list, the totals and the report text from the points. The checks come before
// anything is cleared, so rejected decimals leave the last result standing.
void CMeasureReport::Recalculate()
{
    if (!m_pPoints || m_nPointCount <= 0)
        return;
    if (!TakeDialogData())
        return;
    const int code = UnitCode();
    const double s = GetScaleFactor();
    const double U = m_dUnitsPerInch;
    const double L = LinearFactor(code);
    const double A = AreaFactor(code);
    m_wndList->setRowCount(0);
    m_strReport = QStringLiteral("Point\tX\tY\tDistance\tTotal\r\n");
    double total = 0;
    m_wndList->setRowCount(m_nPointCount);
    for (int i = 0; i < m_nPointCount; ++i) {
        const POINT& p = m_pPoints[i];
        // Dividing by U gives inches on the drawing, s scales them to real size and L converts to
        // the unit. With 1000 units to the inch, a scale factor of 50 and 25.4 for L, an x of 2000
        // becomes 2 * 50 * 25.4 = 2540.
        const double x = p.x / U * s * L;
        const double y = p.y / U * s * L;
        // The distance runs from the previous point, so the first row shows 0 and the last total
        // covers the legs between successive points.
        const double d =
            i == 0 ? 0.0
                   : qx::util::PointDistance(p.x, p.y, m_pPoints[i - 1].x, m_pPoints[i - 1].y) / U * (L * s);
        total += d;
        const QString texts[] = {QString::number(i + 1), Number(x), Number(y), Number(d), Number(total)};
        for (int column = 0; column < 5; ++column)
            m_wndList->setItem(i, column, new QTableWidgetItem(texts[column]));
        m_strReport += texts[0] + u'\t' + texts[1] + u'\t' + texts[2] + u'\t' + texts[3] + u'\t' + texts[4] +
                       QStringLiteral("\r\n");
    }
    const std::span<const POINT> points(m_pPoints, std::size_t(m_nPointCount));
    // An area scales by the square of every length factor, hence U * U and s * s; A is squared
    // already. Two square inches at a scale factor of 50 give 2 * 2500 * 645.16 = 3225800 square
    // millimetres.
    const double area = qx::util::PolygonAreaInt(points) / (U * U) * (A * s * s);
    // In area mode the perimeter is worked out from the polygon as a whole; for a distance it is
    // the running total of the last row.
    const double perimeter = m_bAreaMode ? qx::util::PolygonPerimeterInt(points) / U * (L * s) : total;
    m_strReport += QStringLiteral("\r\n");
    m_strArea = Number(area);
    m_strAreaUnit = QString::fromUtf16(kMeasureUnits[std::size_t(code)].areaUnit);
    m_strLengthUnit = QString::fromUtf16(kMeasureUnits[std::size_t(code)].unit);
    m_strPerimeter = Number(perimeter);
    if (m_bAreaMode) {
        m_strReport +=
            QStringLiteral("Area:\t\t") + m_strArea + u'\t' + m_strAreaUnit + QStringLiteral("\r\n");
        m_strReport += QStringLiteral("Perimeter:\t\t") + m_strPerimeter + u'\t' + m_strLengthUnit +
                       QStringLiteral("\r\n");
    } else {
        // An open line has no area, so a dash replaces the figure worked out above, and the report
        // text leaves the area out.
        m_strArea = QStringLiteral("-");
        m_strReport += QStringLiteral("Total Distance:\t\t") + m_strPerimeter + u'\t' + m_strLengthUnit +
                       QStringLiteral("\r\n");
    }
    ShowDialogData();
}

void CMeasureReport::OnScaleChosen(int index)
{
    if (index < 0)
        return;
    m_strScale = m_wndScale->itemText(index);
    // The chosen text has to be in the edit field before Recalculate() reads the scale back from
    // it. This also returns the decimals edit to the last accepted value, so a half-typed entry
    // there is dropped.
    ShowDialogData();
    Recalculate();
}

// Copies the tab-separated text of the last calculation. A scale or decimals typed since then show
// up after Update.
void CMeasureReport::OnCopy()
{
    qx::util::CopyTextToClipboard(this, m_strReport);
}

// Writes the list and totals as last calculated, without reading the settings again. Cancelling
// the file dialog or getting an empty path ends it before any file is touched.
void CMeasureReport::OnExport()
{
    QString name;
    if (m_pView && m_pView->GetDocument())
        name = qx::util::FindFileName(m_pView->GetDocument()->GetPathName());
    QString proposed = qx::util::JoinPath(theSettings.LastExportPath, name);
    // Without a document there is no file name, and the proposal is the export folder alone, with
    // no extension to replace.
    if (!name.isEmpty())
        proposed = qx::util::ReplaceExtension(proposed, QStringLiteral("csv"));
    QString path;
    // Asks until a path is accepted or the user cancels. The dialog is built anew on every turn
    // because it takes the proposed name in its constructor; a refused path becomes the next
    // proposal, ready to be changed.
    for (;;) {
        QXCFileDialog dialog(false, QStringLiteral("csv"), proposed,
                             QXCFileDialog::kHideReadOnly | QXCFileDialog::kOverwritePrompt,
                             QStringLiteral("CSV (Comma Separated Values)|*.csv||"), this);
        // The proposed name carries the export folder.
        dialog.setWindowTitle(QStringLiteral("Export Measure Report"));
        if (dialog.DoModal() != QDialog::Accepted)
            return;
        path = dialog.GetPathName();
        if (path.isEmpty())
            return;
        // The report never takes the place of the drawing (or any file being read) or of what is
        // no regular file: the user picks another name.
        const qx::OUTPUTCHECK check = qx::CheckOutputPath(path);
        if (!check.Refused())
            break;
        qx::CurrentPrompt().Ask(
            qx::DescribeOutputRefusal(path, check) + QStringLiteral(".\nChoose another name."),
            QStringLiteral("Quorvex"), qx::PromptButtons::Ok, qx::PromptIcon::Warning, qx::PromptAnswer::Ok);
        proposed = path;
    }
    using qx::markupui::CsvCell;
    // The whole content is put together in memory first, and the file is opened and truncated
    // after that.
    QByteArray bytes;
    for (const char* title : {"Point", "X", "Y", "Distance", "Total"})
        bytes += CsvCell(QString::fromLatin1(title));
    bytes += "\r\n";
    for (int row = 0; row < m_wndList->rowCount(); ++row) {
        // The number comes from the row itself, so the loop over the cells starts at column 1.
        bytes += CsvCell(QString::number(row + 1));
        for (int column = 1; column < 5; ++column) {
            const QTableWidgetItem* item = m_wndList->item(row, column);
            // A missing item still writes an empty cell, which keeps the later columns in their
            // places.
            bytes += CsvCell(item ? item->text() : QString());
        }
        bytes += "\r\n";
    }
    bytes += "\r\n";
    if (m_bAreaMode) {
        bytes += CsvCell(QStringLiteral("Area:")) + CsvCell(m_strArea) + CsvCell(m_strAreaUnit) + "\r\n";
        bytes += CsvCell(QStringLiteral("Perimeter:")) + CsvCell(m_strPerimeter) + CsvCell(m_strLengthUnit) +
                 "\r\n";
    } else {
        bytes += CsvCell(QStringLiteral("Total Distance:")) + CsvCell(m_strPerimeter) +
                 CsvCell(m_strLengthUnit) + "\r\n";
    }
    // A file that cannot be written ends the export without a word.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(bytes);
}

// Adds the measured area to the document's markup as an element. Unit, scale and decimals are read
// from the controls now, so a scale typed since the last Update counts even though the list does
// not show it yet.
void CMeasureReport::OnCreateMarkup()
{
    if (!m_pView || !m_pView->GetDocument() || !m_pPoints || m_nPointCount <= 0)
        return;
    if (!TakeDialogData())
        return;
    // The points go over unconverted, together with the unit code, scale factor and decimals
    // needed to work out the figures from them.
    m_pView->GetDocument()->GetAnnotate()->AddAreaElement(m_nPointCount, m_pPoints, UnitCode(),
                                                          GetScaleFactor(), m_nDecimals);
    // Repaints the view so that the new element appears while the dialog is still open.
    m_pView->viewport()->update();
}

void CMeasureReport::accept()
{
    // Rejected decimals keep the dialog open, and the unit is not remembered.
    if (!TakeDialogData())
        return;
    // Stores the list position, the form in which OnInitDialog() reads it back. A unit list that
    // was not filled, with index -1, is stored as 0.
    theSettings.MeasureLast = std::max(0, m_wndUnit->currentIndex());
    QDialog::accept();
}
