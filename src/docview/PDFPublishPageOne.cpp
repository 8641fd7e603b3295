/*
 * Asks for the format of the published PDF and keeps the answers in public members. initializePage
 * loads the controls from the members, and validatePage reads them back when the user moves on. In
 * between, a click on either data button refreshes the mode, so that UpdateControls can enable the
 * settings that belong to it. The colours list is handled outside UpdateData, by its index into a
 * table of depths.
 */
#include "docview/PDFPublishPageOne.h"

#include "app/Settings.h"
#include "docview/PdfPublisherSupport.h"
#include "platform/Prompt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <array>

namespace {

// The colours entries: UI text and the bits per pixel it stands for.
struct ColorChoice {
    int text;
    int bits;
};
// The order here is the order in the list, and a list index leads straight back to its depth:
// index 2 gives 8 bits. An entry added here is picked up by both directions once the array size is
// raised.
constexpr std::array<ColorChoice, 4> kColorChoices{{{60, 1}, {61, 4}, {62, 8}, {64, 24}}};

// A depth of 24 gives index 3. A depth of 16 is not in the table and gives 0, so leaving the page
// then stores 1 unless the user picks another entry.
int ColorIndexOf(int bits)
{
    for (std::size_t i = 0; i < kColorChoices.size(); ++i)
        if (kColorChoices[i].bits == bits)
            return static_cast<int>(i);
    // A depth the list does not offer shows as black and white.
    return 0;
}

// The resolution as typed: a whole number within the bounds, or nothing.
bool ParseDpi(const QString& text, int& dpi)
{
    bool ok = false;
    // Spaces around the number are accepted, so " 200 " gives 200. Blank text, "200.5" and numbers
    // too large for an int clear ok, and dpi then keeps its value.
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < CPDFPublishPageOne::kMinDpi || value > CPDFPublishPageOne::kMaxDpi)
        return false;
    dpi = value;
    return true;
}

} // namespace

CPDFPublishPageOne::CPDFPublishPageOne(QWidget* parent) : QWizardPage(parent)
{
    setObjectName(QStringLiteral("338"));
    setTitle(QStringLiteral("PDF Publisher Format Options"));

    m_pVector = new QRadioButton(QStringLiteral("Vector && Raster Data"), this);
    m_pVector->setObjectName(QStringLiteral("1462"));
    m_pRaster = new QRadioButton(QStringLiteral("Raster Data Only"), this);
    m_pRaster->setObjectName(QStringLiteral("1461"));
    // The ids equal the values of m_nDataMode, and the group lets just one of the two buttons be
    // checked.
    m_pDataMode = new QButtonGroup(this);
    m_pDataMode->addButton(m_pVector, 0);
    m_pDataMode->addButton(m_pRaster, 1);

    m_pDpiLabel = new QLabel(QStringLiteral("Dots Per Inch:"), this);
    m_pDpiLabel->setObjectName(QStringLiteral("1474"));
    m_pDpi = new QLineEdit(this);
    m_pDpi->setObjectName(QStringLiteral("1184"));
    m_pDpiLabel->setBuddy(m_pDpi);
    m_pColorsLabel = new QLabel(QStringLiteral("Colors:"), this);
    m_pColorsLabel->setObjectName(QStringLiteral("1380"));
    m_pColors = new QComboBox(this);
    m_pColors->setObjectName(QStringLiteral("1454"));
    m_pColorsLabel->setBuddy(m_pColors);

    m_pPdfA = new QCheckBox(QStringLiteral("PDF/A-2B Compatible "), this);
    m_pPdfA->setObjectName(QStringLiteral("1471"));
    m_pTransparency = new QCheckBox(QStringLiteral("Allow Transparency"), this);
    m_pTransparency->setObjectName(QStringLiteral("1472"));

    auto* raster = new QGridLayout;
    raster->setContentsMargins(24, 0, 0, 0);
    raster->addWidget(m_pDpiLabel, 0, 0);
    raster->addWidget(m_pDpi, 0, 1);
    raster->addWidget(m_pColorsLabel, 1, 0);
    raster->addWidget(m_pColors, 1, 1);
    raster->setColumnStretch(2, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(qx::docview::MakePublisherHeading(this));
    layout->addSpacing(8);
    layout->addWidget(m_pVector);
    layout->addWidget(m_pRaster);
    layout->addLayout(raster);
    layout->addSpacing(8);
    layout->addWidget(m_pPdfA);
    layout->addWidget(m_pTransparency);
    layout->addStretch(1);

    // The clicked signal is not sent by setChecked. This matters in UpdateData, which sets the
    // radio button first: the handler would copy the two check boxes into the members before they
    // had been loaded.
    connect(m_pVector, &QRadioButton::clicked, this, &CPDFPublishPageOne::OnDataModeClicked);
    connect(m_pRaster, &QRadioButton::clicked, this, &CPDFPublishPageOne::OnDataModeClicked);
}

BOOL CPDFPublishPageOne::UpdateData(BOOL save)
{
    if (!save) {
        m_pDpi->setText(QString::number(m_nDpi));
        (m_nDataMode == 1 ? m_pRaster : m_pVector)->setChecked(true);
        m_pPdfA->setChecked(m_bPdfA != 0);
        m_pTransparency->setChecked(m_bTransparency != 0);
        return TRUE;
    }
    int dpi = 0;
    if (!ParseDpi(m_pDpi->text(), dpi)) {
        qx::CurrentPrompt().Ask(
            QStringLiteral("Enter an integer between %1 and %2.").arg(kMinDpi).arg(kMaxDpi),
            QStringLiteral("Quorvex"), qx::PromptButtons::Ok, qx::PromptIcon::Warning, qx::PromptAnswer::Ok);
        m_pDpi->setFocus();
        // With the old text selected, the next key typed replaces it.
        m_pDpi->selectAll();
        return FALSE;
    }
    m_nDpi = dpi;
    m_nDataMode = m_pRaster->isChecked() ? 1 : 0;
    m_bPdfA = m_pPdfA->isChecked() ? 1 : 0;
    m_bTransparency = m_pTransparency->isChecked() ? 1 : 0;
    return TRUE;
}

void CPDFPublishPageOne::UpdateControls()
{
    // The mode comes from the member, not from the buttons, so m_nDataMode has to be up to date
    // before the call.
    const bool raster = m_nDataMode == 1;
    m_pDpi->setEnabled(raster);
    m_pDpiLabel->setEnabled(raster);
    m_pColors->setEnabled(raster);
    m_pColorsLabel->setEnabled(raster);
    // Disabling the box keeps its tick, so the choice is still there when the user returns to
    // vector data, and it is stored in either mode.
    m_pTransparency->setEnabled(!raster);
}

void CPDFPublishPageOne::initializePage()
{
    // The wizard calls this again when the user goes back and then returns with Next; without
    // clearing, the four entries would be added a second time.
    m_pColors->clear();
    for (const ColorChoice& choice : kColorChoices)
        m_pColors->addItem(theSettings.GetUIText(choice.text));
    m_pColors->setCurrentIndex(ColorIndexOf(m_nBitsPerPixel));
    UpdateData(FALSE);
    UpdateControls();
}

bool CPDFPublishPageOne::validatePage()
{
    // A refused resolution ends the call here, so the colour depth keeps its old value too.
    if (!UpdateData(TRUE))
        return false;
    const int index = m_pColors->currentIndex();
    // The index is -1 when nothing is selected. The depth is then 1, black and white, the same
    // choice ColorIndexOf falls back to.
    m_nBitsPerPixel =
        index >= 0 && index < static_cast<int>(kColorChoices.size()) ? kColorChoices[index].bits : 1;
    return true;
}

void CPDFPublishPageOne::OnDataModeClicked()
{
    // Switching the data only reads the choices; the resolution is checked when the page is left.
    m_nDataMode = m_pRaster->isChecked() ? 1 : 0;
    m_bPdfA = m_pPdfA->isChecked() ? 1 : 0;
    m_bTransparency = m_pTransparency->isChecked() ? 1 : 0;
    UpdateControls();
}
