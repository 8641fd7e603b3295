/*
 * Lets the user pick face, style and script for a font record and returns a changed copy of that
 * record. The constructor selects the entries that match the record, and a change of face refills
 * the script list with what the new face supports. GetFont lays the current choices over the
 * stored record, so fields without a control pass through unchanged. ChooseMarkupFont wraps this
 * in a modal call, and the optional sample is redrawn from GetFont through SampleFontOf.
 */
#include "markup/ui/SelectFont.h"

#include "markup/ui/MarkupDialogSupport.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace qx::markupui {

namespace {

// The character sets a markup font record can name, with the writing system a face must have
// to offer it. The Western set is always offered.
struct Script {
    int charset;
    const char* name;
    QFontDatabase::WritingSystem system;
};

// Central European, Baltic and Turkish are tested as plain Latin, so a face that reports Latin
// offers all three. The table order is the order of the list on screen.
constexpr Script kScripts[] = {
    {0, "Western", QFontDatabase::Latin},
    {238, "Central European", QFontDatabase::Latin},
    {186, "Baltic", QFontDatabase::Latin},
    {162, "Turkish", QFontDatabase::Latin},
    {204, "Cyrillic", QFontDatabase::Cyrillic},
    {161, "Greek", QFontDatabase::Greek},
    {177, "Hebrew", QFontDatabase::Hebrew},
    {178, "Arabic", QFontDatabase::Arabic},
    {222, "Thai", QFontDatabase::Thai},
    {128, "Japanese", QFontDatabase::Japanese},
    {129, "Hangul", QFontDatabase::Korean},
    {134, "Chinese Simplified", QFontDatabase::SimplifiedChinese},
    {136, "Chinese Traditional", QFontDatabase::TraditionalChinese},
    {2, "Symbol", QFontDatabase::Symbol},
};

struct Style {
    const char* name;
    int weight;
    bool italic;
};

// GetFont uses the list index of the style box as an index into this table, so the box has to be
// filled in this order and without gaps.
constexpr Style kStyles[] = {
    {"Regular", 400, false},
    {"Italic", 400, true},
    {"Bold", 700, false},
    {"Bold Italic", 700, true},
};

} // namespace

QFont SampleFontOf(const LOGFONTW& font, int pixels)
{
    QFont sample(font.FaceName());
    // QFont needs a pixel size above zero, so 0 and negative heights become 1.
    sample.setPixelSize(std::max(1, pixels));
    // Rounds down to a full hundred within 100 to 900: 650 gives 600, 50 gives 100 and 1000 gives
    // 900. A weight of 0 or less leaves the default weight of QFont.
    if (font.lfWeight > 0)
        sample.setWeight(QFont::Weight(std::clamp(font.lfWeight / 100 * 100, 100, 900)));
    sample.setItalic(font.lfItalic != 0);
    return sample;
}

CSelectFont::CSelectFont(const LOGFONTW& font, QWidget* parent, bool sample)
    : QDialog(parent), m_font(font), m_pFace(new QFontComboBox(this)), m_pStyle(new QComboBox(this)),
      m_pScript(new QComboBox(this))
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Select Font"));
    m_pFace->setObjectName(QStringLiteral("1136"));
    m_pFace->setFontFilters(QFontComboBox::ScalableFonts);
    m_pFace->setEditable(false);
    // With an empty face name the box keeps its own initial font, and GetFont then returns that
    // family.
    if (!font.FaceName().isEmpty())
        m_pFace->setCurrentFont(QFont(font.FaceName()));
    m_pStyle->setObjectName(QStringLiteral("1137"));
    m_pScript->setObjectName(QStringLiteral("1140"));
    FillStyles(font.lfWeight, font.lfItalic != 0);
    FillScripts(font.lfCharSet);
    // Connected after the first fill, so selecting the initial face above does not trigger it. The
    // chosen character set is read as a number before FillScripts clears the list, which keeps the
    // script across a change of face if the new face offers it.
    connect(m_pFace, &QFontComboBox::currentFontChanged, this,
            [this] { FillScripts(m_pScript->currentData().toInt()); });

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Font:"), m_pFace);
    form->addRow(QStringLiteral("Font st&yle:"), m_pStyle);
    form->addRow(QStringLiteral("Sc&ript:"), m_pScript);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    if (sample) {
        auto* frame = new QGroupBox(QStringLiteral("Sample"), this);
        auto* inner = new QVBoxLayout(frame);
        m_pSample = new QLabel(QStringLiteral("AaBbYyZz"), frame);
        m_pSample->setObjectName(QStringLiteral("1092"));
        m_pSample->setAlignment(Qt::AlignCenter);
        m_pSample->setMinimumHeight(48);
        inner->addWidget(m_pSample);
        layout->addWidget(frame);
        // The script box is not connected to this, because SampleFontOf ignores the character set.
        // The direct call below draws the first sample.
        const auto show = [this] { m_pSample->setFont(SampleFontOf(GetFont(), 24)); };
        connect(m_pFace, &QFontComboBox::currentFontChanged, this, show);
        connect(m_pStyle, &QComboBox::currentIndexChanged, this, show);
        show();
    }
    AddOkCancel(this, layout, QStringLiteral("OK"), QStringLiteral("Cancel"));
}

// Weights from 600 up count as bold, so 600 selects Bold and 500 selects Regular. The four entries
// cover both values of bold and italic, so exactly one matches.
void CSelectFont::FillStyles(int weight, bool italic)
{
    const bool bold = weight >= 600;
    for (const Style& s : kStyles) {
        m_pStyle->addItem(QString::fromLatin1(s.name));
        if ((s.weight >= 600) == bold && s.italic == italic)
            m_pStyle->setCurrentIndex(m_pStyle->count() - 1);
    }
}

// If the wanted character set is not offered, the selection stays on Western, because a combo box
// selects the first item added to an empty list. For example, 204 with a face that lacks Cyrillic
// ends as 0.
void CSelectFont::FillScripts(int charset)
{
    const QList<QFontDatabase::WritingSystem> systems =
        QFontDatabase::writingSystems(m_pFace->currentFont().family());
    m_pScript->clear();
    for (const Script& s : kScripts) {
        if (s.charset != 0 && !systems.contains(s.system))
            continue;
        m_pScript->addItem(QString::fromLatin1(s.name), s.charset);
        if (s.charset == charset)
            m_pScript->setCurrentIndex(m_pScript->count() - 1);
    }
}

// The weight changes only when boldness does or when the record has none: 300 stays 300 under
// Regular but becomes 700 under Bold, 600 stays 600 under Bold, and 0 becomes 400 under Regular.
LOGFONTW CSelectFont::GetFont() const
{
    LOGFONTW font = m_font;
    font.SetFaceName(m_pFace->currentFont().family());
    // A box without a selection reports -1, which the clamp turns into the first style.
    const Style& style = kStyles[std::clamp(m_pStyle->currentIndex(), 0, int(std::size(kStyles)) - 1)];
    // A weight between the named ones (semibold, light) stays unless the user picks another
    // boldness.
    if ((m_font.lfWeight >= 600) != (style.weight >= 600) || m_font.lfWeight <= 0)
        font.lfWeight = style.weight;
    font.lfItalic = style.italic ? 1 : 0;
    font.lfCharSet = static_cast<BYTE>(m_pScript->currentData().toInt());
    return font;
}

// The caller's record is written only after OK; on any other result it keeps its old contents.
bool ChooseMarkupFont(LOGFONTW& font, QWidget* parent, bool sample)
{
    CSelectFont dialog(font, parent, sample);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    font = dialog.GetFont();
    return true;
}

} // namespace qx::markupui
