/*
 * Builds the page for multi-page output, raster depth and resolution, line widths and converted
 * size, and turns its controls back into values. Radio buttons, checks and plain edits go through
 * Bindings, while the combo boxes are filled in OnInitDialog and read in OnOK by hand. Controls
 * are found by their numeric object names, so an id must agree between the layout, the bindings
 * and the radio lists. The user size is in inches outside the dialog and may be in millimetres
 * while it is shown.
 */
#include "frame/options/ExportSettings.h"

#include "app/Settings.h"
#include "markup/ui/ElementPage.h"
#include "platform/Format.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qx::options {

using qx::markupui::Named;

namespace {

// A button's position in the list is the value of the mode: 1216 is 0 (multiple files), 1215 is 1
// (multi-page files), 1309 is 2 (neither).
constexpr int kMultiPageRadios[] = {1216, 1215, 1309};
// Again the position is the value: 0 scale factor, 1 paper size, 2 user size. OnScalingType relies
// on this order.
constexpr int kScalingRadios[] = {1176, 1177, 1178};
constexpr double kMmPerInch = 25.4;

// The number-of-colours text of a depth; empty for a depth without one.
QString ColorCountText(int bits)
{
    // Pairs a depth with the id of its UI text. 16 is here although the depth list does not offer
    // it, so a stored 16 can still be described.
    constexpr struct {
        int bits;
        int text;
    } kCounts[] = {{1, 60}, {4, 61}, {8, 62}, {16, 63}, {24, 64}};
    for (const auto& c : kCounts)
        if (c.bits == bits)
            return theSettings.GetUIText(c.text);
    return {};
}

} // namespace

CExportSettings::CExportSettings(QWidget* parent)
    : COptionPage("165", QStringLiteral("General"), QStringLiteral("conversion.htm"), parent)
{
}

std::vector<qx::util::OPTIONBINDING> CExportSettings::Bindings()
{
    using B = qx::util::OPTIONBINDING;
    // The radio rows have id 0 and name their buttons through the list instead. Depth, scale and
    // paper are absent because OnInitDialog and OnOK handle those combo boxes themselves.
    return {
        {0, B::kRadio, &m_nMultiPage, 1, 0, nullptr, kMultiPageRadios},
        {0, B::kRadio, &m_nScalingType, 1, 0, nullptr, kScalingRadios},
        {1150, B::kNumber, &m_dUserWidth},
        {1151, B::kNumber, &m_dUserHeight},
        {1184, B::kInteger, &m_nRasterDpi},
        {1334, B::kInteger, &m_nLineWidthIncrease},
        {1329, B::kCheck, &m_bUseFilePaperSize},
        {1450, B::kCheck, &m_bInvertRaster},
    };
}

void CExportSettings::OnInitDialog()
{
    m_bMetric = theSettings.Metric != 0;
    // The exact inches are kept before the conversion, so that showing a size in millimetres does
    // not alter it by rounding. A width of 8.5 is kept here and shown as 215.9.
    m_dWidthGiven = m_dUserWidth;
    m_dHeightGiven = m_dUserHeight;
    if (m_bMetric) {
        m_dUserWidth *= kMmPerInch;
        m_dUserHeight *= kMmPerInch;
    }
    // The values as displayed, which OnOK compares with what it reads to tell whether the user
    // changed the size.
    m_dWidthShown = m_dUserWidth;
    m_dHeightShown = m_dUserHeight;

    auto* column = new QVBoxLayout(this);
    auto* multi = new QGroupBox(QStringLiteral("Multi Page Options"), this);
    auto* m = new QVBoxLayout(multi);
    m->addWidget(Named(new QRadioButton(QStringLiteral("Create Multiple &Files"), multi), "1216"));
    m->addWidget(Named(new QRadioButton(QStringLiteral("Create &Multi-Page Files"), multi), "1215"));
    m->addWidget(Named(new QRadioButton(QStringLiteral("&None"), multi), "1309"));
    column->addWidget(multi);

    auto* raster = new QGroupBox(QStringLiteral("Raster Settings"), this);
    auto* r = new QGridLayout(raster);
    m_pBits = Named(new QComboBox(raster), "1182");
    auto* dpi = Named(new QLineEdit(raster), "1184");
    m_pColors = Named(new QLineEdit(raster), "1213");
    m_pColors->setReadOnly(true);
    // Wide enough for the longest of the colour counts, so none is cut.
    int widest = 0;
    // These are the same five text ids that ColorCountText can return; a new one there has to be
    // covered here too.
    for (int text = 60; text <= 64; ++text)
        widest = std::max(widest, m_pColors->fontMetrics().horizontalAdvance(theSettings.GetUIText(text)));
    m_pColors->setMinimumWidth(widest + 16);
    r->addWidget(new QLabel(QStringLiteral("Bits per Pixel:"), raster), 0, 0);
    r->addWidget(m_pBits, 0, 1);
    r->addWidget(new QLabel(QStringLiteral("Number of Colors:"), raster), 0, 2);
    r->addWidget(m_pColors, 0, 3);
    r->addWidget(new QLabel(QStringLiteral("Resolution (DPI):"), raster), 1, 0);
    r->addWidget(dpi, 1, 1);
    r->addWidget(Named(new QCheckBox(QStringLiteral("&Invert Raster"), raster), "1450"), 1, 2, 1, 2);
    r->setColumnStretch(3, 1);
    column->addWidget(raster);

    auto* widths = new QHBoxLayout;
    widths->addWidget(new QLabel(QStringLiteral("Increase Line Widths:"), this));
    widths->addWidget(Named(new QLineEdit(this), "1334"));
    widths->addWidget(new QLabel(QStringLiteral("%"), this));
    widths->addStretch(1);
    column->addLayout(widths);

    auto* size = new QGroupBox(QStringLiteral("Converted File Size"), this);
    auto* s = new QGridLayout(size);
    auto* byScale = Named(new QRadioButton(QStringLiteral("Scale Factor"), size), "1176");
    auto* byPaper = Named(new QRadioButton(QStringLiteral("Paper Size"), size), "1177");
    auto* byUser = Named(new QRadioButton(QStringLiteral("User Size"), size), "1178");
    m_pScale = Named(new QComboBox(size), "1149");
    m_pScale->setEditable(true);
    m_pPaper = Named(new QComboBox(size), "1152");
    s->addWidget(byScale, 0, 0);
    auto* scaleRow = new QHBoxLayout;
    scaleRow->addWidget(m_pScale, 1);
    scaleRow->addWidget(new QLabel(QStringLiteral("%"), size));
    s->addLayout(scaleRow, 0, 1);
    s->addWidget(Named(new QCheckBox(QStringLiteral("Use Paper Size from file if available."), size), "1329"),
                 1, 1);
    s->addWidget(byPaper, 2, 0);
    s->addWidget(m_pPaper, 2, 1);
    s->addWidget(byUser, 3, 0);
    auto* userRow = new QHBoxLayout;
    userRow->addWidget(new QLabel(QStringLiteral("W:"), size));
    userRow->addWidget(Named(new QLineEdit(size), "1150"));
    userRow->addWidget(new QLabel(QStringLiteral("H:"), size));
    userRow->addWidget(Named(new QLineEdit(size), "1151"));
    userRow->addWidget(
        Named(new QLabel(m_bMetric ? QStringLiteral("(mm)") : QStringLiteral("(Inches)"), size), "1186"));
    s->addLayout(userRow, 3, 1);
    s->setColumnStretch(1, 1);
    column->addWidget(size);
    column->addStretch(1);

    // The bound controls have to exist before the members can be put into them, so this follows
    // the layout.
    UpdateData(FALSE);
    // Sets the enabled state for the first showing. The radio buttons are connected to clicked,
    // which setChecked does not emit, so OnScalingType can check them without calling itself.
    OnScalingType(m_nScalingType);
    for (int i = 0; i < 3; ++i)
        connect(findChild<QRadioButton*>(QString::number(kScalingRadios[i])), &QRadioButton::clicked, this,
                [this, i] { OnScalingType(i); });

    m_pBits->addItems({QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("8"), QStringLiteral("24")});
    // A depth that matches no entry, such as 16, gives -1 and leaves the list without a selection.
    m_pBits->setCurrentIndex(m_pBits->findText(qx::CFormatQ("%d", m_nBitsPerPixel), Qt::MatchStartsWith));

    m_pScale->addItems({QStringLiteral("10"), QStringLiteral("25"), QStringLiteral("50"),
                        QStringLiteral("75"), QStringLiteral("100")});
    // The scale is shown as a whole percent: 0.333 becomes "33". That is not a standard entry, so
    // it is added, and an untouched OK then stores 0.33.
    const QString percent = qx::CFormatQ("%2.0f", m_dScale * 100.0);
    if (m_pScale->findText(percent, Qt::MatchStartsWith) < 0)
        m_pScale->addItem(percent);
    // The list is kept in text order, as a sorted list box keeps it.
    m_pScale->model()->sort(0);
    // Looked up after the sort because sorting moves entries. Text order puts "100" straight after
    // "10", before "25".
    m_pScale->setCurrentIndex(m_pScale->findText(percent, Qt::MatchStartsWith));

    for (int i = 0; i < CSettings::GetPaperSizeCount(); ++i) {
        PAPERINFO info;
        if (CSettings::GetPaperSize(i, info))
            m_pPaper->addItem(QString::fromLatin1(info.longName));
    }
    // The stored index is used as the position in the list; one outside it selects nothing.
    m_pPaper->setCurrentIndex(m_nPaperIndex >= 0 && m_nPaperIndex < m_pPaper->count() ? m_nPaperIndex : -1);

    // With no depth selected the current text is empty, so the stored depth itself supplies the
    // number of colours.
    ShowColorCount(m_pBits->currentText().isEmpty() ? qx::CFormatQ("%d", m_nBitsPerPixel)
                                                    : m_pBits->currentText());
    connect(m_pBits, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { ShowColorCount(text); });
    // Disabled controls still hold their values, so OnOK reads back the same depth and resolution
    // that were loaded.
    m_pBits->setEnabled(m_bRasterOptions);
    dpi->setEnabled(m_bRasterOptions);
}

// Makes one way of sizing current: it stores the type, enables the controls that belong to it and
// disables those of the other two. A type outside 0 to 2 would leave all five size controls
// disabled.
void CExportSettings::OnScalingType(int type)
{
    m_nScalingType = type;
    const auto enable = [this](int id, bool on) {
        if (QWidget* w = findChild<QWidget*>(QString::number(id)))
            w->setEnabled(on);
    };
    enable(1149, type == 0);
    // "Use Paper Size from file" goes with the scale factor, so it is available for type 0 and not
    // with the paper list.
    enable(1329, type == 0);
    enable(1152, type == 1);
    enable(1150, type == 2);
    enable(1151, type == 2);
    for (int i = 0; i < 3; ++i)
        findChild<QRadioButton*>(QString::number(kScalingRadios[i]))->setChecked(i == type);
}

void CExportSettings::ShowColorCount(const QString& bitsText)
{
    // A depth without a text of its own leaves the previous text standing.
    const QString text = ColorCountText(qx::util::ReadDecimalSaturated(bitsText));
    if (!text.isEmpty())
        m_pColors->setText(text);
}

void CExportSettings::OnOK()
{
    // Reads the bound controls first; the size members are in the displayed unit from here until
    // the conversion at the end.
    UpdateData(TRUE);
    // A stored paper or depth the lists do not offer showed no selection and stays as it was:
    // no paper, or no bits at all, would only break the next conversion.
    if (m_pPaper->currentIndex() >= 0)
        m_nPaperIndex = m_pPaper->currentIndex();
    if (m_pBits->currentIndex() >= 0)
        m_nBitsPerPixel = qx::util::ReadDecimalSaturated(m_pBits->currentText());
    // Scales are whole percents.
    m_dScale = qx::util::ReadDecimalSaturated(m_pScale->currentText()) / 100.0;
    if (m_bMetric) {
        // A size equal to the shown one gets its exact inches back, and a changed one is
        // converted: 254 mm becomes 10 inches. Width and height are decided separately, so editing
        // one does not disturb the other.
        m_dUserWidth = m_dUserWidth == m_dWidthShown ? m_dWidthGiven : m_dUserWidth / kMmPerInch;
        m_dUserHeight = m_dUserHeight == m_dHeightShown ? m_dHeightGiven : m_dUserHeight / kMmPerInch;
        // Read once: a second OK must not divide again.
        m_bMetric = false;
    }
}

} // namespace qx::options
