/*
 * Builds the three pages of a settings dialog and moves their values between a CSettings, the
 * pages' members and the controls. Edit drives the path: Load sets the members and creates the
 * pages, each OnInitDialog fills the controls, accept has each OnOK read them back, and Store
 * copies the members out only after an accepted run. Lengths stay in inches in the members and are
 * converted for display while metric is on. The document source and the sheet runner are
 * process-wide functions that outlast a single sheet.
 */
#include "docview/print/PageSetupSheet.h"

#include "app/Settings.h"
#include "docview/PdfPublisherSupport.h"
#include "docview/QuorvexDoc.h"
#include "docview/print/PrintInfo.h"
#include "docview/print/PrinterRecord.h"
#include "util/StandardColors.h"
#include "platform/Format.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace {

// Inches times this gives millimetres: 0.5 in a member shows as 12.7. The pages multiply when they
// fill their controls and divide in OnOK.
constexpr double kMmPerInch = 25.4;

// A length field: shown without trailing zeros ("12.7", "0.05") and always with a '.'.
class CLengthSpin : public QDoubleSpinBox {
public:
    // The C locale makes typed text parse with the same '.' that textFromValue writes. Values are
    // rounded to 4 decimals, and one outside the range is pulled to the nearest end when set, so a
    // minimum of 0 shows a negative distance as 0.
    CLengthSpin(int id, double minimum, QWidget* parent) : QDoubleSpinBox(parent)
    {
        setObjectName(QString::number(id));
        setDecimals(4);
        setRange(minimum, 100000.0);
        setLocale(QLocale::c());
    }
    QString textFromValue(double value) const override { return qx::CFormatQ("%g", value); }
};

// The 45-degree steps of the watermark rotation.
class CRotationSpin : public QSpinBox {
public:
    using QSpinBox::QSpinBox;
    // Qt can ask for several steps at once, 10 for Page Up, so each is taken singly to snap and
    // wrap on its own. From 0, ten steps up reach 360 with the eighth, wrap to 0 with the ninth
    // and end at 45.
    void stepBy(int steps) override
    {
        int v = value();
        for (int i = 0; i < std::abs(steps); ++i)
            v = CWatermarkSettings::StepRotation(v, steps > 0);
        setValue(v);
    }
};

// The object name is the control's number, so findChild can look it up. Numbers repeat across
// pages: 1150 is the horizontal offset on one page and the header text on another, so such a
// search has to start at the page, not at the sheet.
QCheckBox* Check(int id, const char* text, QWidget* parent)
{
    auto* box = new QCheckBox(QString::fromLatin1(text), parent);
    box->setObjectName(QString::number(id));
    return box;
}

QString UnitText(bool metric)
{
    return metric ? QStringLiteral("mm") : QStringLiteral("inch");
}

// Reads the global theSettings, not the CSettings given to Load. The pages copy the result in
// OnInitDialog and use the copy in OnOK, so a change of the setting in between cannot make them
// divide by another factor than they multiplied by.
bool MetricShown()
{
    return theSettings.Metric != 0;
}

// A function-local static is built on first use, so the source can be set before a page exists and
// in whatever order static objects start. It is empty until then, which UpdatePosterPages checks.
std::function<CQuorvexDoc*()>& DocumentSource()
{
    static std::function<CQuorvexDoc*()> source;
    return source;
}

// Empty until SetRunner is called; Edit then falls back to DoModal.
CPageSetupSheet::Runner& SheetRunner()
{
    static CPageSetupSheet::Runner runner;
    return runner;
}

// A colour list of the standard colours; a colour outside it is added as "Custom".
QComboBox* ColorCombo(int id, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::number(id));
    for (const qx::STANDARDCOLOR& c : qx::STANDARDCOLORS) {
        QPixmap swatch(12, 12);
        // A COLORREF holds red in its low byte, then green, then blue, so 0x0000FF is red. QColor
        // takes the three apart.
        swatch.fill(QColor(c.color & 0xFF, (c.color >> 8) & 0xFF, (c.color >> 16) & 0xFF));
        combo->addItem(QIcon(swatch), QString::fromLatin1(c.name), static_cast<uint>(c.color));
    }
    // The invalid QVariant marks this entry as a command and not a colour; ConnectMoreColors tests
    // for it. It has to stay last, because SelectColor inserts before the last entry.
    combo->addItem(QStringLiteral("More Colors..."), QVariant());
    return combo;
}

void SelectColor(QComboBox* combo, COLORREF color)
{
    int index = combo->findData(static_cast<uint>(color));
    if (index < 0) {
        // With 10 entries the colour goes in at index 9 and "More Colors..." moves to 10, so
        // count() - 2, now 11 - 2, is the new entry. The same colour is found by findData next
        // time and not added twice; another unlisted colour gets its own "Custom" entry.
        combo->insertItem(combo->count() - 1, QStringLiteral("Custom"), static_cast<uint>(color));
        index = combo->count() - 2;
    }
    combo->setCurrentIndex(index);
}

// "More Colors...": the full colour dialog; Cancel keeps the previous colour.
void ConnectMoreColors(QComboBox* combo, COLORREF* current)
{
    // The activated signal comes from a user's choice only, so setCurrentIndex in SelectColor does
    // not lead back here. The pointer must stay valid as long as the combo is in use: the callers
    // pass a member of the page that owns it. That member changes at once, without waiting for
    // OnOK.
    QObject::connect(combo, &QComboBox::activated, combo, [combo, current](int index) {
        if (combo->itemData(index).isValid()) {
            *current = combo->itemData(index).toUInt();
            return;
        }
        const QColor chosen = QColorDialog::getColor(
            QColor(*current & 0xFF, (*current >> 8) & 0xFF, (*current >> 16) & 0xFF), combo);
        if (chosen.isValid())
            *current = static_cast<COLORREF>(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16));
        // Needed after Cancel too: the list then stands on "More Colors..." and has to return to
        // the entry of the unchanged colour.
        SelectColor(combo, *current);
    });
}

QFont SampleFont(const LOGFONTW& record)
{
    QFont font(record.FaceName());
    // The sample is 16 pixels high whatever the record says; the real size appears only in the
    // text from FontDescription.
    font.setPixelSize(16);
    font.setItalic(record.lfItalic != 0);
    // A weight of 0 means no preference and leaves the QFont's own. Others are cut to a multiple
    // of ten and held within 100 to 900: 705 gives 700, 1000 gives 900.
    if (record.lfWeight > 0)
        font.setWeight(QFont::Weight(std::clamp(record.lfWeight / 10 * 10, 100, 900)));
    return font;
}

// Runs the font dialog on a font record; TRUE with the record changed after OK.
bool ChooseFont(LOGFONTW& record, QWidget* parent)
{
    QFont initial(record.FaceName());
    // lfHeight may be negative or 0, while setPixelSize needs a value above 0, hence the absolute
    // value and the floor of 1.
    initial.setPixelSize(std::max(1, std::abs(record.lfHeight)));
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, parent, QString(), QFontDialog::ScalableFonts);
    if (!ok)
        return false;
    record.SetFaceName(font.family());
    // pixelSize() is -1 for a font sized in points, so the points are converted at 96 pixels to
    // the inch: 12 pt gives 16. The height is stored negative, which in a LOGFONT means the
    // character height, and FontDescription turns -16 back into 12 pt.
    const int pixels =
        font.pixelSize() > 0 ? font.pixelSize() : static_cast<int>(font.pointSizeF() * 96.0 / 72.0 + 0.5);
    record.lfHeight = -pixels;
    record.lfWeight = font.weight();
    record.lfItalic = font.italic() ? 1 : 0;
    return true;
}

} // namespace

// ---- Scaling and Position ------------------------------------------------------------------------

CPageSetup::CPageSetup(QWidget* parent)
    : CTreePropertyPage("146", QStringLiteral("Scaling and Position"), QStringLiteral("printscaling.htm"),
                        parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* scale = new QGroupBox(QStringLiteral("Print Scale"), this);
    auto* scaleLayout = new QFormLayout(scale);
    m_pFit = Check(1143, "Fit &to Page", scale);
    scaleLayout->addRow(m_pFit);
    m_pScaling = new QComboBox(scale);
    m_pScaling->setObjectName(QStringLiteral("1144"));
    m_pScaling->setEditable(true);
    auto* scaleRow = new QHBoxLayout;
    scaleRow->addWidget(m_pScaling);
    scaleRow->addWidget(new QLabel(QStringLiteral("%"), scale));
    scaleLayout->addRow(QStringLiteral("Scaling"), scaleRow);
    m_pCenter = Check(1146, "&Center on Page", scale);
    scaleLayout->addRow(m_pCenter);
    layout->addWidget(scale);

    auto* offsets = new QGroupBox(QStringLiteral("Printer Offset Adjustment"), this);
    auto* offsetLayout = new QFormLayout(offsets);
    m_pOffsetX = new CLengthSpin(1150, -100000.0, offsets);
    m_pOffsetY = new CLengthSpin(1151, -100000.0, offsets);
    m_pUnitX = new QLabel(offsets);
    m_pUnitX->setObjectName(QStringLiteral("1259"));
    m_pUnitY = new QLabel(offsets);
    m_pUnitY->setObjectName(QStringLiteral("1260"));
    auto* rowX = new QHBoxLayout;
    rowX->addWidget(m_pOffsetX);
    rowX->addWidget(m_pUnitX);
    auto* rowY = new QHBoxLayout;
    rowY->addWidget(m_pOffsetY);
    rowY->addWidget(m_pUnitY);
    offsetLayout->addRow(QStringLiteral("Horizontal:"), rowX);
    offsetLayout->addRow(QStringLiteral("Vertical:"), rowY);
    layout->addWidget(offsets);

    auto* other = new QGroupBox(QStringLiteral("Other"), this);
    auto* otherLayout = new QFormLayout(other);
    m_pAutoRotate = Check(1366, "&Auto Rotate", other);
    m_pMonochrome = Check(1073, "Print In &Monochrome", other);
    m_pPosterBox = Check(1130, "Poster Printing ", other);
    m_pPagesXEdit = new QSpinBox(other);
    m_pPagesXEdit->setObjectName(QStringLiteral("1261"));
    // The upper end matches the cap of 9999 in PosterPages, so a computed count always fits the
    // field.
    m_pPagesXEdit->setRange(0, 9999);
    m_pPagesYEdit = new QSpinBox(other);
    m_pPagesYEdit->setObjectName(QStringLiteral("1262"));
    m_pPagesYEdit->setRange(0, 9999);
    auto* pagesRow = new QHBoxLayout;
    pagesRow->addWidget(m_pPagesXEdit);
    pagesRow->addWidget(new QLabel(QStringLiteral("X"), other));
    pagesRow->addWidget(m_pPagesYEdit);
    otherLayout->addRow(m_pAutoRotate);
    otherLayout->addRow(m_pMonochrome);
    otherLayout->addRow(m_pPosterBox);
    otherLayout->addRow(QStringLiteral("Pages"), pagesRow);
    layout->addWidget(other);
    layout->addStretch();

    // The clicked signal comes from the user and not from setChecked, so OnInitDialog has to set
    // the enabled state of the dependent fields itself.
    connect(m_pFit, &QCheckBox::clicked, this, &CPageSetup::OnFitToPage);
    connect(m_pPosterBox, &QCheckBox::clicked, this, &CPageSetup::OnPoster);
    // Fires for a picked entry and for each typed change, so with poster printing on the counts
    // follow the text as it is edited and replace counts entered by hand.
    connect(m_pScaling, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (m_pPosterBox->isChecked())
            UpdatePosterPages(text);
    });
}

// Replaces the source for every page. It is asked again at each count, so it may return another
// document, or null, from one call to the next. An empty function turns the counting off.
void CPageSetup::SetActiveDocumentSource(std::function<CQuorvexDoc*()> source)
{
    DocumentSource() = std::move(source);
}

// The setters must have run before, since the controls are filled from the members. It can be
// repeated: the scaling list is cleared before it is filled.
void CPageSetup::OnInitDialog()
{
    m_bMetric = MetricShown();
    m_pFit->setChecked(m_bFitToPage);
    m_pCenter->setChecked(m_bCenter);
    m_pAutoRotate->setChecked(m_bAutoRotate);
    m_pMonochrome->setChecked(m_bMonochrome);
    m_pPosterBox->setChecked(m_bPoster);
    m_pPagesXEdit->setValue(m_nPagesX);
    m_pPagesYEdit->setValue(m_nPagesY);

    // Refilling the list changes the current text several times, and with the poster box checked
    // each change would count sheets for a passing text. The block lasts to the end of the method,
    // where one count is made instead.
    const QSignalBlocker block(m_pScaling);
    m_pScaling->clear();
    for (const char* entry : {"10", "25", "50", "75", "100"})
        m_pScaling->addItem(QString::fromLatin1(entry));
    const double percent = m_dScale * 100.0;
    bool listed = false;
    // The exact comparison holds for values that OnOK stored, since 25 / 100.0 is the same double
    // as 0.25. A listed scale is written like its entry, 0.5 as "50"; another keeps two decimals,
    // 0.3333 as "33.33".
    for (double s : {0.1, 0.25, 0.5, 0.75, 1.0})
        listed = listed || m_dScale == s;
    const QString text = listed ? qx::CFormatQ("%2.0f", percent) : qx::CFormatQ("%2.2f", percent);
    // An unlisted percentage becomes an extra entry, so that findText below has something to
    // select.
    if (m_pScaling->findText(text) < 0)
        m_pScaling->addItem(text);
    m_pScaling->setCurrentIndex(m_pScaling->findText(text));
    m_pScaling->setEnabled(!m_bFitToPage);

    m_dStep = m_bMetric ? 0.5 : 0.05;
    const double f = m_bMetric ? kMmPerInch : 1.0;
    m_pUnitX->setText(UnitText(m_bMetric));
    m_pUnitY->setText(UnitText(m_bMetric));
    m_pOffsetX->setSingleStep(m_dStep);
    m_pOffsetY->setSingleStep(m_dStep);
    m_pOffsetX->setValue(m_dOffsetX * f);
    m_pOffsetY->setValue(m_dOffsetY * f);
    m_pPagesXEdit->setEnabled(m_bPoster);
    m_pPagesYEdit->setEnabled(m_bPoster);
    // The stored counts set above are replaced here, and stay only when no count can be made.
    if (m_bPoster)
        UpdatePosterPages(m_pScaling->currentText());
}

void CPageSetup::OnFitToPage()
{
    m_pScaling->setEnabled(!m_pFit->isChecked());
}

// Unchecking only disables the two fields. Their counts stay, and OnOK still stores them.
void CPageSetup::OnPoster()
{
    const bool on = m_pPosterBox->isChecked();
    m_pPagesXEdit->setEnabled(on);
    m_pPagesYEdit->setEnabled(on);
    if (on)
        UpdatePosterPages(m_pScaling->currentText());
}

void CPageSetup::PosterPages(double w, double h, const QString& percent, double pw, double ph, int& across,
                             int& down)
{
    // The whole part of the percentage counts, as the field's integer value.
    bool ok = false;
    // "50.9" counts as 50, and text that is no number as 0, which gives no sheets. A drawing of 34
    // by 22 inches at 50 percent is 17 by 11; on a printable area of 8 by 10.5 that is 2.125 and
    // 1.05 sheets, rounded up to 3 across and 2 down.
    const int whole = percent.section(u'.', 0, 0).trimmed().toInt(&ok);
    const double f = (ok ? whole : 0) / 100.0;
    const auto sheets = [](double extent, double sheet) {
        // Written as negated tests so that NaN also ends in 0, along with zero and negative
        // lengths. This comes before the division by the sheet length.
        if (!(sheet > 0) || !(extent > 0))
            return 0;
        const double n = std::ceil(extent / sheet);
        // The cap is applied before the cast, as a huge quotient would not fit an int.
        return n >= 9999.0 ? 9999 : static_cast<int>(n);
    };
    across = sheets(w * f, pw);
    down = sheets(h * f, ph);
}

void CPageSetup::UpdatePosterPages(const QString& percent)
{
    CQuorvexDoc* doc = DocumentSource() ? DocumentSource()() : nullptr;
    // Without a document, a positive resolution or a usable printer the method returns early and
    // the fields keep what they show.
    if (!doc || doc->GetResolution() <= 0)
        return;
    QPrinter printer(QPrinter::HighResolution);
    if (!qx::print::SetupAppPrinter(printer))
        return;
    const PRINTMETRICS m = PRINTMETRICS::Of(printer);
    if (m.logPixelsX <= 0 || m.logPixelsY <= 0)
        return;
    const SIZE size = doc->GetPageSize();
    const double res = doc->GetResolution();
    int across = 0, down = 0;
    // Both sizes are brought to inches: 3400 units at a resolution of 100 are 34, and 4800 printer
    // pixels at 600 to the inch are 8. The cast keeps the pixel division from dropping its
    // fraction.
    PosterPages(size.cx / res, size.cy / res, percent, m.horzRes / static_cast<double>(m.logPixelsX),
                m.vertRes / static_cast<double>(m.logPixelsY), across, down);
    m_pPagesXEdit->setValue(across);
    m_pPagesYEdit->setValue(down);
}

// Needs OnInitDialog to have run: otherwise the untouched controls would overwrite the members,
// and m_bMetric would not match the unit shown.
void CPageSetup::OnOK()
{
    m_bFitToPage = m_pFit->isChecked();
    m_bCenter = m_pCenter->isChecked();
    m_bAutoRotate = m_pAutoRotate->isChecked();
    m_bMonochrome = m_pMonochrome->isChecked();
    m_bPoster = m_pPosterBox->isChecked();
    m_nPagesX = m_pPagesXEdit->value();
    m_nPagesY = m_pPagesYEdit->value();
    bool ok = false;
    const double percent = qx::CParseDouble(m_pScaling->currentText().toLatin1().constData(), &ok);
    // Text that is no number, or not above 0, leaves the previous scale. Unlike in PosterPages the
    // fraction counts here: "33.33" is stored as 0.3333.
    if (ok && percent > 0)
        m_dScale = percent / 100.0;
    const double f = m_bMetric ? kMmPerInch : 1.0;
    m_dOffsetX = m_pOffsetX->value() / f;
    m_dOffsetY = m_pOffsetY->value() / f;
}

// ---- Header and Footer ---------------------------------------------------------------------------

CHeaderAndFooter::CHeaderAndFooter(QWidget* parent)
    : CTreePropertyPage("205", QStringLiteral("Header and Footer"), QStringLiteral("headerandfooter.htm"),
                        parent)
{
    auto* layout = new QVBoxLayout(this);
    // Builds the header group and the footer group alike. The reference parameters hand the new
    // controls to the page's members, and radios points at an array of three.
    const auto block = [this, layout](const char* title, int enableId, const char* enableText, int textId,
                                      const std::array<const char*, 3>& positions, int firstRadio,
                                      int distanceId, const char* distanceText, int unitId,
                                      QCheckBox*& enable, QLineEdit*& text, QRadioButton** radios,
                                      QDoubleSpinBox*& distance, QLabel*& unit) {
        auto* box = new QGroupBox(QString::fromLatin1(title), this);
        auto* form = new QFormLayout(box);
        enable = Check(enableId, enableText, box);
        form->addRow(enable);
        text = new QLineEdit(box);
        text->setObjectName(QString::number(textId));
        form->addRow(text);
        auto* row = new QHBoxLayout;
        // Radio buttons with the same parent exclude one another, so giving them the group's own
        // box keeps the header and footer choices independent. Their names count up from
        // firstRadio: 1109 to 1111 for the header, 1112 to 1114 for the footer.
        for (int i = 0; i < 3; ++i) {
            radios[i] = new QRadioButton(QString::fromLatin1(positions[static_cast<std::size_t>(i)]), box);
            radios[i]->setObjectName(QString::number(firstRadio + i));
            row->addWidget(radios[i]);
        }
        form->addRow(row);
        distance = new CLengthSpin(distanceId, 0.0, box);
        unit = new QLabel(box);
        unit->setObjectName(QString::number(unitId));
        auto* distanceRow = new QHBoxLayout;
        distanceRow->addWidget(distance);
        distanceRow->addWidget(unit);
        form->addRow(QString::fromLatin1(distanceText), distanceRow);
        layout->addWidget(box);
    };
    block("Header", 1255, "Enable &Header", 1150, {"Upper Left", "Upper Middle", "Upper Right"}, 1109, 1314,
          "Distance from top:", 1316, m_pEnableHeader, m_pHeader, m_pHeaderPos, m_pHeaderDistance,
          m_pUnitHeader);
    block("Footer", 1256, "Enable &Footer", 1151, {"Bottom Left", "Bottom Middle", "Bottom Right"}, 1112,
          1317, "Distance from bottom:", 1319, m_pEnableFooter, m_pFooter, m_pFooterPos, m_pFooterDistance,
          m_pUnitFooter);
    auto* fontRow = new QHBoxLayout;
    auto* select = new QPushButton(QStringLiteral("&Select Font..."), this);
    select->setObjectName(QStringLiteral("1045"));
    m_pSample = new QLabel(this);
    m_pSample->setObjectName(QStringLiteral("1117"));
    fontRow->addWidget(select);
    fontRow->addWidget(m_pSample, 1);
    layout->addLayout(fontRow);
    // The text colour of both lines.
    m_pColor = ColorCombo(1266, this);
    auto* colorRow = new QFormLayout;
    colorRow->addRow(QStringLiteral("Color:"), m_pColor);
    layout->addLayout(colorRow);
    layout->addStretch();
    connect(select, &QPushButton::clicked, this, &CHeaderAndFooter::OnSelectFont);
    ConnectMoreColors(m_pColor, &m_crText);
}

// Only stores the record; the sample label follows when OnInitDialog calls UpdateSample.
void CHeaderAndFooter::SetFont(const LOGFONTW& font)
{
    m_font = font;
}

QString CHeaderAndFooter::FontDescription(const LOGFONTW& font)
{
    // The sign of the height is dropped, so -16 and 16 both give 12 pt, and 20 gives 15. Adding
    // 0.5 rounds to the nearest point.
    const int points = static_cast<int>(std::abs(font.lfHeight) * 72.0 / 96.0 + 0.5);
    return QStringLiteral("%1, %2 pt").arg(font.FaceName()).arg(points);
}

void CHeaderAndFooter::UpdateSample()
{
    m_pSample->setFont(SampleFont(m_font));
    m_pSample->setText(FontDescription(m_font));
}

void CHeaderAndFooter::OnInitDialog()
{
    m_bMetric = MetricShown();
    const double f = m_bMetric ? kMmPerInch : 1.0;
    m_pEnableHeader->setChecked(m_bEnableHeader);
    m_pEnableFooter->setChecked(m_bEnableFooter);
    m_pHeader->setText(m_strHeader);
    m_pFooter->setText(m_strFooter);
    // The default position of -1 matches no button, so a new page then shows none chosen.
    for (int i = 0; i < 3; ++i) {
        m_pHeaderPos[i]->setChecked(m_nHeaderPosition == i);
        m_pFooterPos[i]->setChecked(m_nFooterPosition == i);
    }
    const double step = m_bMetric ? 1.0 : 0.1;
    m_pHeaderDistance->setSingleStep(step);
    m_pFooterDistance->setSingleStep(step);
    m_pHeaderDistance->setValue(m_dHeaderDistance * f);
    m_pFooterDistance->setValue(m_dFooterDistance * f);
    m_pUnitHeader->setText(UnitText(m_bMetric));
    m_pUnitFooter->setText(UnitText(m_bMetric));
    SelectColor(m_pColor, m_crText);
    UpdateSample();
}

void CHeaderAndFooter::OnSelectFont()
{
    // The dialog writes straight into m_font, so OnOK has no font to read. After a cancelled sheet
    // the change is lost with the page, as Store is not called.
    if (ChooseFont(m_font, this))
        UpdateSample();
}

void CHeaderAndFooter::OnOK()
{
    const double f = m_bMetric ? kMmPerInch : 1.0;
    m_bEnableHeader = m_pEnableHeader->isChecked();
    m_bEnableFooter = m_pEnableFooter->isChecked();
    m_strHeader = m_pHeader->text();
    m_strFooter = m_pFooter->text();
    // With no button checked nothing is assigned, and the position keeps its earlier value, -1
    // included.
    for (int i = 0; i < 3; ++i) {
        if (m_pHeaderPos[i]->isChecked())
            m_nHeaderPosition = i;
        if (m_pFooterPos[i]->isChecked())
            m_nFooterPosition = i;
    }
    m_dHeaderDistance = m_pHeaderDistance->value() / f;
    m_dFooterDistance = m_pFooterDistance->value() / f;
}

// ---- Watermark -----------------------------------------------------------------------------------

CWatermarkSettings::CWatermarkSettings(QWidget* parent)
    : CTreePropertyPage("218", QStringLiteral("Watermark"), QStringLiteral("watermark.htm"), parent)
{
    // Stands until SetFont replaces it, which Load does; a page used alone would show "Arial, 15
    // pt".
    m_font.lfHeight = 20;
    m_font.SetFaceName(QStringLiteral("Arial"));
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("Watermark Settings"), this);
    auto* form = new QFormLayout(box);
    m_pEnable = Check(1265, "Enable &Watermark", box);
    form->addRow(m_pEnable);
    m_pText = new QLineEdit(box);
    m_pText->setObjectName(QStringLiteral("1267"));
    form->addRow(QStringLiteral("Watermark Text"), m_pText);
    m_pRotation = new CRotationSpin(box);
    m_pRotation->setObjectName(QStringLiteral("1294"));
    // Typed angles are taken as they are, negative or beyond a turn; only the arrows snap. A
    // maximum of 360 would disable the up arrow there, and StepRotation could not wrap to 0.
    m_pRotation->setRange(-100000, 100000);
    form->addRow(QStringLiteral("Rotation:"), m_pRotation);
    m_pColor = ColorCombo(1266, box);
    form->addRow(QStringLiteral("Color:"), m_pColor);
    m_pOrder = new QComboBox(box);
    m_pOrder->setObjectName(QStringLiteral("1149"));
    form->addRow(QStringLiteral("Draw order:"), m_pOrder);
    m_pVPos = new QComboBox(box);
    m_pVPos->setObjectName(QStringLiteral("1318"));
    form->addRow(QStringLiteral("Vertical alignment:"), m_pVPos);
    m_pFixed = Check(1359, "Place Watermark at &Fixed Position", box);
    form->addRow(m_pFixed);
    m_pBottom = new CLengthSpin(1319, 0.0, box);
    m_pLeft = new CLengthSpin(1322, 0.0, box);
    m_pUnitBottom = new QLabel(box);
    m_pUnitBottom->setObjectName(QStringLiteral("1321"));
    m_pUnitLeft = new QLabel(box);
    m_pUnitLeft->setObjectName(QStringLiteral("1324"));
    auto* bottomRow = new QHBoxLayout;
    bottomRow->addWidget(m_pBottom);
    bottomRow->addWidget(m_pUnitBottom);
    auto* leftRow = new QHBoxLayout;
    leftRow->addWidget(m_pLeft);
    leftRow->addWidget(m_pUnitLeft);
    form->addRow(QStringLiteral("Distance from Bottom:"), bottomRow);
    form->addRow(QStringLiteral("Distance from Left"), leftRow);
    auto* fontRow = new QHBoxLayout;
    auto* select = new QPushButton(QStringLiteral("&Select Font..."), box);
    select->setObjectName(QStringLiteral("1045"));
    m_pSample = new QLabel(box);
    m_pSample->setObjectName(QStringLiteral("1117"));
    fontRow->addWidget(select);
    fontRow->addWidget(m_pSample, 1);
    form->addRow(fontRow);
    layout->addWidget(box);
    layout->addStretch();
    connect(select, &QPushButton::clicked, this, &CWatermarkSettings::OnSelectFont);
    connect(m_pFixed, &QCheckBox::clicked, this, &CWatermarkSettings::OnFixedPosition);
    ConnectMoreColors(m_pColor, &m_crColor);
}

int CWatermarkSettings::StepRotation(int rotation, bool up)
{
    // 30 up gives 75 and is rounded up to 90; 50 down gives 5 and becomes 45. 360 up gives 405,
    // beyond the turn, so 0. From 0 down, -45 + 44 is -1, which the division truncates to 0, so
    // the value stays at 0. The wider type keeps the sum from overflowing near the ends of int.
    const long long stepped = static_cast<long long>(rotation) + (up ? 45 : -45);
    const long long rounded = (stepped + 44) / 45 * 45;
    return (rounded < 0 || rounded > 360) ? 0 : static_cast<int>(rounded);
}

void CWatermarkSettings::OnInitDialog()
{
    m_bMetric = MetricShown();
    const double f = m_bMetric ? kMmPerInch : 1.0;
    m_pEnable->setChecked(m_bEnable != 0);
    m_pText->setText(m_strText);
    m_pRotation->setValue(m_nRotation);
    m_pFixed->setChecked(m_bFixed != 0);
    SelectColor(m_pColor, m_crColor);
    // Both lists are cleared first so that filling the page again does not double their entries.
    // The stored numbers are list indexes; one outside the list is clamped to the nearest entry,
    // and OnOK then stores the clamped one.
    m_pOrder->clear();
    m_pOrder->addItems({QStringLiteral("Below drawing"), QStringLiteral("On top of drawing")});
    m_pOrder->setCurrentIndex(std::clamp(m_nOrder, 0, 1));
    m_pVPos->clear();
    m_pVPos->addItems({QStringLiteral("Top"), QStringLiteral("Middle"), QStringLiteral("Bottom")});
    m_pVPos->setCurrentIndex(std::clamp(m_nVPos, 0, 2));
    m_pUnitBottom->setText(UnitText(m_bMetric));
    m_pUnitLeft->setText(UnitText(m_bMetric));
    m_pBottom->setSingleStep(0.5);
    m_pLeft->setSingleStep(0.5);
    m_pBottom->setValue(m_dBottom * f);
    m_pLeft->setValue(m_dLeft * f);
    m_pSample->setFont(SampleFont(m_font));
    m_pSample->setText(CHeaderAndFooter::FontDescription(m_font));
    // Called by hand because setChecked above does not emit clicked; the enabled states would
    // otherwise not match the box.
    OnFixedPosition();
}

// The two distances and the vertical alignment exclude each other, so only the controls of the
// chosen way are enabled. The others keep their values.
void CWatermarkSettings::OnFixedPosition()
{
    const bool fixed = m_pFixed->isChecked();
    m_pVPos->setEnabled(!fixed);
    m_pBottom->setEnabled(fixed);
    m_pLeft->setEnabled(fixed);
}

void CWatermarkSettings::OnSelectFont()
{
    if (ChooseFont(m_font, this)) {
        m_pSample->setFont(SampleFont(m_font));
        m_pSample->setText(CHeaderAndFooter::FontDescription(m_font));
    }
}

// Reads disabled controls as well, so the values of the placement not in use are kept. The two
// lists are filled in OnInitDialog; before that their index would be -1.
void CWatermarkSettings::OnOK()
{
    const double f = m_bMetric ? kMmPerInch : 1.0;
    m_bEnable = m_pEnable->isChecked() ? 1 : 0;
    m_strText = m_pText->text();
    m_nRotation = m_pRotation->value();
    m_bFixed = m_pFixed->isChecked() ? 1 : 0;
    m_nOrder = m_pOrder->currentIndex();
    m_nVPos = m_pVPos->currentIndex();
    m_dBottom = m_pBottom->value() / f;
    m_dLeft = m_pLeft->value() / f;
}

// ---- the sheet -----------------------------------------------------------------------------------

void CPageSetupSheet::ShowPageHelp(qx::util::CTreePropertyPage* page, const QString& topic)
{
    qx::docview::ShowDialogHelp(page, topic);
}

CPageSetupSheet::CPageSetupSheet(QWidget* parent)
    : CPropertySheetLogo(QStringLiteral("Page Setup"), parent, 0)
{
    setObjectName(QStringLiteral("PageSetup"));
    SetLogoFont(theSettings.SerifFontName, 28, 700, true, false);
    m_pPageSetup = new CPageSetup(this);
    m_pHeaderFooter = new CHeaderAndFooter(this);
    m_pWatermark = new CWatermarkSettings(this);
    AddPage(m_pPageSetup);
    AddPage(m_pHeaderFooter);
    AddPage(m_pWatermark);
}

// The setters come before the Create calls, since the controls are filled from the members they
// set. Only the pages change here; the settings are read and not kept.
void CPageSetupSheet::Load(const CSettings& s)
{
    CPageSetup& p = *m_pPageSetup;
    p.SetFitToPage(s.FitToPage);
    p.SetCenter(s.CenterOnPage);
    p.SetScale(s.PrintScale);
    p.SetMonochrome(s.PrintMonochrome);
    p.SetPoster(s.PosterMode);
    p.SetOffsetX(s.XOffset);
    p.SetOffsetY(s.YOffset);
    p.SetPosterPagesX(s.PosterPagesX);
    p.SetPosterPagesY(s.PosterPagesY);
    p.SetAutoRotate(s.AutoRotate);
    CHeaderAndFooter& h = *m_pHeaderFooter;
    h.SetHeaderText(s.HeaderText);
    h.SetFooterText(s.FooterText);
    h.SetHeaderEnabled(s.EnableHeader);
    h.SetFooterEnabled(s.EnableFooter);
    h.SetHeaderPosition(s.HeaderPosition);
    h.SetFooterPosition(s.FooterPosition);
    h.SetHeaderDistance(s.HeaderDistance);
    h.SetFooterDistance(s.FooterDistance);
    h.SetFont(s.PrintFont);
    h.SetTextColor(static_cast<COLORREF>(s.ColorHeaderFooter));
    CWatermarkSettings& w = *m_pWatermark;
    w.SetEnable(s.WatermarkEnable);
    w.SetText(s.WatermarkText);
    w.SetRotation(s.WatermarkRotation);
    w.SetFixed(s.WatermarkFixed);
    w.SetBottom(s.WatermarkBottom);
    w.SetLeft(s.WatermarkLeft);
    w.SetColor(s.WatermarkColor);
    w.SetOrder(s.WatermarkOrder);
    w.SetVerticalAlignment(s.WatermarkVPos);
    w.SetFont(s.WatermarkFont);
    // Every page shows its values from the start: OK reads all three, shown or not.
    p.Create();
    h.Create();
    w.Create();
}

// Copies the members, not the controls, so it gives the edited values only after accept has run
// the pages' OnOK. A value added to a page needs a line both here and in Load, or it is lost on
// one of the two ways.
void CPageSetupSheet::Store(CSettings& s) const
{
    const CPageSetup& p = *m_pPageSetup;
    s.FitToPage = p.GetFitToPage();
    s.CenterOnPage = p.GetCenter();
    s.PrintScale = p.GetScale();
    s.PrintMonochrome = p.GetMonochrome();
    s.PosterMode = p.GetPoster();
    s.XOffset = p.GetOffsetX();
    s.YOffset = p.GetOffsetY();
    p.GetPosterPagesX(s.PosterPagesX);
    p.GetPosterPagesY(s.PosterPagesY);
    s.AutoRotate = p.GetAutoRotate();
    const CHeaderAndFooter& h = *m_pHeaderFooter;
    h.GetHeaderText(s.HeaderText);
    h.GetFooterText(s.FooterText);
    s.EnableHeader = h.GetHeaderEnabled();
    s.EnableFooter = h.GetFooterEnabled();
    s.HeaderPosition = h.GetHeaderPosition();
    s.FooterPosition = h.GetFooterPosition();
    s.HeaderDistance = h.GetHeaderDistance();
    s.FooterDistance = h.GetFooterDistance();
    h.GetFont(s.PrintFont);
    s.ColorHeaderFooter = static_cast<int>(h.GetTextColor());
    const CWatermarkSettings& w = *m_pWatermark;
    s.WatermarkEnable = w.GetEnable();
    w.GetText(s.WatermarkText);
    s.WatermarkRotation = w.GetRotation();
    s.WatermarkFixed = w.GetFixed();
    s.WatermarkBottom = w.GetBottom();
    s.WatermarkLeft = w.GetLeft();
    s.WatermarkColor = w.GetColor();
    s.WatermarkOrder = w.GetOrder();
    s.WatermarkVPos = w.GetVerticalAlignment();
    w.GetFont(s.WatermarkFont);
}

// Goes through accept, so that both ways of confirming read the pages.
void CPageSetupSheet::OnOK()
{
    accept();
}

// The pages are read before the base class ends the dialog as accepted, because Edit calls Store
// as soon as the run returns.
void CPageSetupSheet::accept()
{
    m_pPageSetup->OnOK();
    m_pHeaderFooter->OnOK();
    m_pWatermark->OnOK();
    CPropertySheetLogo::accept();
}

// Applies to every later Edit; an empty runner brings back DoModal.
void CPageSetupSheet::SetRunner(Runner runner)
{
    SheetRunner() = std::move(runner);
}

// The sheet lives on the stack, so it and its pages are gone on return. A runner has to return
// QDialog::Accepted for the values to be stored; with another result the settings are left
// untouched.
BOOL CPageSetupSheet::Edit(CSettings& settings)
{
    CPageSetupSheet sheet(QApplication::activeWindow());
    sheet.Load(settings);
    const int result = SheetRunner() ? SheetRunner()(sheet) : sheet.DoModal();
    if (result != QDialog::Accepted)
        return FALSE;
    sheet.Store(settings);
    return TRUE;
}
