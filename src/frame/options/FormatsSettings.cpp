/*
 * Builds the page for PDF, TIFF, JPEG and JPEG 2000 output and reads it back. The check box and
 * the two numbers go through Bindings; the three combo boxes are translated by hand, the TIFF ones
 * between list positions and TIFF codes. Until OnOK runs, the members keep the values that were
 * loaded, whatever is selected in the lists.
 */
#include "frame/options/FormatsSettings.h"

#include "markup/ui/ElementPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace qx::options {

using qx::markupui::Named;

namespace {

// An entry of a compression list and the TIFF code it stands for.
struct COMPRESSION {
    const char* text;
    int code;
};
// The order here is the order in the combo box, and a selected position is used directly as an
// index into this table. Entries can be added or moved without harm to stored settings, which hold
// the code.
constexpr COMPRESSION kMonoCompressions[] = {
    {"None", 1}, {"CCITT-G3", 3}, {"CCITT-G4", 4}, {"LZW", 5}, {"Packbits", 32773},
};
// The CCITT schemes are missing because they encode bilevel images only. The same code therefore
// has different positions in the two tables: LZW is entry 3 for monochrome and entry 1 for colour.
constexpr COMPRESSION kColorCompressions[] = {{"None", 1}, {"LZW", 5}, {"Packbits", 32773}};
constexpr int kNoCompression = 1;

// Adds the texts in table order without sorting, which EntryOf and CodeOf depend on.
QComboBox* CompressionList(std::span<const COMPRESSION> entries, const char* id, QWidget* parent)
{
    auto* list = Named(new QComboBox(parent), id);
    for (const COMPRESSION& c : entries)
        list->addItem(QString::fromLatin1(c.text));
    return list;
}

// The entry of a code; -1 when the list has none.
int EntryOf(std::span<const COMPRESSION> entries, int code)
{
    const auto it =
        std::find_if(entries.begin(), entries.end(), [code](const COMPRESSION& c) { return c.code == code; });
    return it == entries.end() ? -1 : static_cast<int>(it - entries.begin());
}

// The code of the selected entry; no selection means no compression.
int CodeOf(std::span<const COMPRESSION> entries, int entry)
{
    // Tests the range before indexing, as a combo box without a selection reports -1. For the
    // colour table, entry 2 gives 32773 and -1 gives 1.
    return entry >= 0 && entry < static_cast<int>(entries.size())
               ? entries[static_cast<std::size_t>(entry)].code
               : kNoCompression;
}

} // namespace

CFormatsSettings::CFormatsSettings(QWidget* parent)
    : COptionPage("228", QStringLiteral("Format Settings"), QStringLiteral("formats.htm"), parent)
{
}

std::vector<qx::util::OPTIONBINDING> CFormatsSettings::Bindings()
{
    using B = qx::util::OPTIONBINDING;
    // The two numbers carry the bounds 0 and 100. The ids 1150 and 1151 also occur on other option
    // pages for other values, which works because they are looked up within one page.
    return {
        {1278, B::kCheck, &m_bIntelTiff},
        {1150, B::kInteger, &m_nJpegQuality, 0, 100},
        {1151, B::kInteger, &m_nJpeg2000Level, 0, 100},
    };
}

void CFormatsSettings::OnInitDialog()
{
    auto* column = new QVBoxLayout(this);
    auto* pdf = new QGroupBox(QStringLiteral("PDF Settings"), this);
    auto* p = new QVBoxLayout(pdf);
    p->addWidget(new QLabel(QStringLiteral("Select PDF Standard to use for Converted Files:"), pdf));
    m_pPdf = Named(new QComboBox(pdf), "1149");
    m_pPdf->addItems({QStringLiteral("None"), QStringLiteral("PDF/A-2B")});
    p->addWidget(m_pPdf);
    column->addWidget(pdf);

    auto* tiff = new QGroupBox(QStringLiteral("TIFF Settings"), this);
    auto* t = new QVBoxLayout(tiff);
    t->addWidget(new QLabel(QStringLiteral("TIFF Compression to use for Monochrome Images:"), tiff));
    m_pMono = CompressionList(kMonoCompressions, "1183", tiff);
    t->addWidget(m_pMono);
    t->addWidget(new QLabel(QStringLiteral("TIFF Compression to use for Color Images:"), tiff));
    m_pColor = CompressionList(kColorCompressions, "1184", tiff);
    t->addWidget(m_pColor);
    t->addWidget(Named(new QCheckBox(QStringLiteral("Create &Intel TIFF files."), tiff), "1278"));
    column->addWidget(tiff);

    auto* jpeg = new QGroupBox(QStringLiteral("JPEG Compression Settings"), this);
    auto* j = new QGridLayout(jpeg);
    j->addWidget(new QLabel(QStringLiteral("Quality"), jpeg), 0, 0);
    j->addWidget(Named(new QLineEdit(jpeg), "1150"), 0, 1);
    j->setColumnStretch(2, 1);
    column->addWidget(jpeg);

    auto* jpeg2000 = Named(new QGroupBox(QStringLiteral("JPEG 2000 Compression Settings"), this), "1402");
    auto* k = new QGridLayout(jpeg2000);
    k->addWidget(new QLabel(QStringLiteral("Level"), jpeg2000), 0, 0);
    k->addWidget(Named(new QLineEdit(jpeg2000), "1151"), 0, 1);
    k->addWidget(new QLabel(QStringLiteral("Set to 0 for lossless compression."), jpeg2000), 0, 2);
    k->setColumnStretch(2, 1);
    column->addWidget(jpeg2000);
    column->addStretch(1);

    // Needs the controls made above; the combo boxes have no bindings and are set separately
    // below.
    UpdateData(FALSE);
    // A code that the table lacks, such as the initial 0, shows no selection, and OnOK then stores
    // 1, no compression.
    m_pMono->setCurrentIndex(EntryOf(kMonoCompressions, m_nTiffMono));
    // Here an unlisted code selects the first entry, "None", instead of nothing. A CCITT code 4
    // would show as "None" and be stored as 1 after OK.
    m_pColor->setCurrentIndex(std::max(0, EntryOf(kColorCompressions, m_nTiffColor)));
    m_pPdf->setCurrentIndex(m_nPdfStandard >= 0 && m_nPdfStandard < m_pPdf->count() ? m_nPdfStandard : -1);
}

void CFormatsSettings::OnOK()
{
    UpdateData(TRUE);
    m_nTiffMono = CodeOf(kMonoCompressions, m_pMono->currentIndex());
    m_nTiffColor = CodeOf(kColorCompressions, m_pColor->currentIndex());
    // The standard is the list position itself, so the order of the PDF entries must stay: 0 none,
    // 1 PDF/A-2B.
    m_nPdfStandard = m_pPdf->currentIndex();
}

} // namespace qx::options
