/*
 * Shows a set of conversion switches as check boxes in a tree and carries them between the
 * settings and the page. One table ties together a switch's text, group, page accessors and
 * settings member, and both copy functions and the tree are driven by it. ToConvertAdvancedPage
 * has to run before the page is built, because OnInitDialog takes the state of each box from
 * m_values at the moment it is inserted. Bindings then links the boxes to the same array, and
 * FromConvertAdvancedPage copies it back to the settings.
 */
#include "frame/options/ConvertAdvanced.h"

#include "app/Settings.h"
#include "util/controls/TreeOptionsCtrl.h"

#include <QGroupBox>
#include <QVBoxLayout>

#include <iterator>

namespace qx::options {

namespace {

using C = CConvertAdvanced;

// Where a row stands in the tree.
enum Group { kConversion, kPdf, kDxf };

// One check row: its text and group, the page's accessors and the setting it shows.
struct ADVANCEDROW {
    // Converted from Latin-1 when the row is inserted, so the text must keep to that character
    // set.
    const char* text;
    // Used as an index into the array of groups in OnInitDialog.
    Group group;
    // Member pointers let the copy functions go through the page's public accessors, so they need
    // no access to m_values.
    void (C::*set)(BOOL);
    BOOL (C::*get)() const;
    int CSettings::*setting;
};

// In the order of CConvertAdvanced::Row.
constexpr ADVANCEDROW kRows[] = {
    {"Save to same folder as opened file", kConversion, &C::SetSaveToSourceFolder, &C::GetSaveToSourceFolder,
     &CSettings::SaveAsOpenFolder},
    {"Use Active Background Color for Converted Files", kConversion, &C::SetUseActiveBackground,
     &C::GetUseActiveBackground, &CSettings::UseActiveBackColor},
    {"Create Conversion Log File", kConversion, &C::SetCreateLog, &C::GetCreateLog,
     &CSettings::ConversionLogEnabled},
    {"Enable Transparent Images in Converted Files", kConversion, &C::SetTransparentImages,
     &C::GetTransparentImages, &CSettings::TransparentRasterExport},
    // The trailing blank is the row's own.
    {"Include All Pages in Single Multipage Files ", kConversion, &C::SetIncludeAllPages,
     &C::GetIncludeAllPages, &CSettings::IncludeAllPages},
    {"Enable CCITT Group 4 Compression", kPdf, &C::SetPdfG4Compression, &C::GetPdfG4Compression,
     &CSettings::PdfG4Enable},
    {"Allow Transparency", kPdf, &C::SetPdfTransparency, &C::GetPdfTransparency, &CSettings::PdfTransparency},
    {"Enable Large Format Files (Maximum 20x20 meters)", kPdf, &C::SetPdfLargeFormat, &C::GetPdfLargeFormat,
     &CSettings::PdfLargeFormat},
    {"Create Compressed PDF Files", kPdf, &C::SetPdfCompression, &C::GetPdfCompression,
     &CSettings::PdfCompression},
    {"AutoCAD R12 Compatible DXF", kDxf, &C::SetDxfR12, &C::GetDxfR12, &CSettings::AcadR12},
    {"Don't Export White Areas", kDxf, &C::SetDxfSkipWhite, &C::GetDxfSkipWhite, &CSettings::AcadIgnoreWhite},
    {"Export MText Entities", kDxf, &C::SetDxfMText, &C::GetDxfMText, &CSettings::DxfMText},
    {"Enable DWF Compression", kConversion, &C::SetDwfCompression, &C::GetDwfCompression,
     &CSettings::DwfCompression},
    {"Enable SVG Compression", kConversion, &C::SetSvgCompression, &C::GetSvgCompression,
     &CSettings::SvgCompression},
};
// Checks the number of rows but not their order. Two swapped rows would still compile and would
// show one switch's text beside the other's value.
static_assert(std::size(kRows) == C::kRowCount);

} // namespace

CConvertAdvanced::CConvertAdvanced(QWidget* parent)
    : COptionPage("336", QStringLiteral("Advanced"), QStringLiteral("convertadvanced.htm"), parent)
{
}

std::vector<qx::util::OPTIONBINDING> CConvertAdvanced::Bindings()
{
    std::vector<qx::util::OPTIONBINDING> rows;
    // A row without an item gets no binding, so before OnInitDialog the list is empty.
    for (int i = 0; i < kRowCount; ++i)
        if (m_rows[i])
            rows.push_back({1158, qx::util::OPTIONBINDING::kTreeCheck, &m_values[i], 1, 0, m_rows[i]});
    return rows;
}

void CConvertAdvanced::OnInitDialog()
{
    auto* column = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Advanced Settings"), this);
    auto* g = new QVBoxLayout(group);
    m_pTree = NewOptionsTree(group);
    g->addWidget(m_pTree);
    column->addWidget(group);

    qx::util::CTreeOptionsCtrl& tree = *m_pTree;
    // One place for each Group value, null until that group is made.
    QTreeWidgetItem* groups[3] = {};
    groups[kConversion] = tree.InsertGroup(QStringLiteral("Conversion Settings"), 5);
    const auto add = [&](int row) {
        // A group that could not be made gets no rows; their values pass through unchanged.
        if (QTreeWidgetItem* parent = groups[kRows[row].group])
            m_rows[row] = tree.InsertCheckBox(QString::fromLatin1(kRows[row].text), parent, m_values[row]);
    };
    // The loops run over ranges of the enum: rows 0 to 4 here, 5 to 8 for PDF and 9 to 11 for DXF.
    // A new switch must be placed inside the range of its group, or it ends up under another one
    // or is not added.
    for (int row = kSaveToSourceFolder; row <= kIncludeAllPages; ++row)
        add(row);
    // Both format groups hang under the conversion group. Without it they stay null, and their
    // rows are left out with them.
    if (groups[kConversion]) {
        groups[kPdf] = tree.InsertGroup(QStringLiteral("PDF Conversion Settings"), 8, groups[kConversion]);
        for (int row = kPdfG4Compression; row <= kPdfCompression; ++row)
            add(row);
        groups[kDxf] = tree.InsertGroup(QStringLiteral("AutoCAD DXF Settings"), 9, groups[kConversion]);
        for (int row = kDxfR12; row <= kDxfMText; ++row)
            add(row);
    }
    // These two belong to the conversion group but come after its subgroups. They need no test
    // here, as `add` checks the parent itself.
    add(kDwfCompression);
    add(kSvgCompression);
    for (QTreeWidgetItem* item : groups)
        if (item)
            item->setExpanded(true);
    tree.scrollToTop();
}

// Goes through the whole table, so a new switch is copied as soon as it has a row there.
void ToConvertAdvancedPage(const CSettings& settings, CConvertAdvanced* page)
{
    if (!page)
        return;
    for (const ADVANCEDROW& row : kRows)
        (page->*row.set)(settings.*row.setting);
}

// Also writes the switches whose row was not made; they return with the value
// ToConvertAdvancedPage gave them.
void FromConvertAdvancedPage(CSettings& settings, const CConvertAdvanced* page)
{
    if (!page)
        return;
    for (const ADVANCEDROW& row : kRows)
        settings.*row.setting = (page->*row.get)();
}

} // namespace qx::options
