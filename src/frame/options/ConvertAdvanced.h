// "Advanced" of the export pages: fourteen conversion switches as check rows of an options tree,
// grouped by the formats they concern.
#pragma once

#include "frame/options/OptionPage.h"

#include <array>

// Named here only by reference, and QTreeWidgetItem only by pointer, so declarations are enough.
// Both are global types and must stand outside the namespace.
class CSettings;
class QTreeWidgetItem;

namespace qx::options {

// Holds the switches in one array indexed by Row, with named accessors on top. The accessors touch
// the array and not the tree, so a value set after OnInitDialog does not change a box by itself.
class CConvertAdvanced : public COptionPage {
    Q_OBJECT
public:
    // The rows, in the order the tree shows them.
    enum Row {
        // The numbers index m_values, m_rows and the row table in the source file, so a change of
        // order here has to be made in that table too.
        kSaveToSourceFolder,
        kUseActiveBackground,
        kCreateLog,
        kTransparentImages,
        kIncludeAllPages,
        // The PDF rows must stay together up to kPdfCompression, since they are added as one
        // range.
        kPdfG4Compression,
        kPdfTransparency,
        kPdfLargeFormat,
        kPdfCompression,
        // Likewise one range, up to kDxfMText.
        kDxfR12,
        kDxfSkipWhite,
        kDxfMText,
        // This and the next row are added one by one, after the two format groups.
        kDwfCompression,
        kSvgCompression,
        // Not a row but their number, 14; it sizes both arrays and must stay last.
        kRowCount
    };

    explicit CConvertAdvanced(QWidget* parent = nullptr);

    void SetSaveToSourceFolder(BOOL v) { m_values[kSaveToSourceFolder] = v; }
    BOOL GetSaveToSourceFolder() const { return m_values[kSaveToSourceFolder]; }
    void SetUseActiveBackground(BOOL v) { m_values[kUseActiveBackground] = v; }
    BOOL GetUseActiveBackground() const { return m_values[kUseActiveBackground]; }
    void SetCreateLog(BOOL v) { m_values[kCreateLog] = v; }
    BOOL GetCreateLog() const { return m_values[kCreateLog]; }
    void SetTransparentImages(BOOL v) { m_values[kTransparentImages] = v; }
    BOOL GetTransparentImages() const { return m_values[kTransparentImages]; }
    void SetIncludeAllPages(BOOL v) { m_values[kIncludeAllPages] = v; }
    BOOL GetIncludeAllPages() const { return m_values[kIncludeAllPages]; }
    void SetPdfG4Compression(BOOL v) { m_values[kPdfG4Compression] = v; }
    BOOL GetPdfG4Compression() const { return m_values[kPdfG4Compression]; }
    void SetPdfTransparency(BOOL v) { m_values[kPdfTransparency] = v; }
    BOOL GetPdfTransparency() const { return m_values[kPdfTransparency]; }
    void SetPdfLargeFormat(BOOL v) { m_values[kPdfLargeFormat] = v; }
    BOOL GetPdfLargeFormat() const { return m_values[kPdfLargeFormat]; }
    void SetPdfCompression(BOOL v) { m_values[kPdfCompression] = v; }
    BOOL GetPdfCompression() const { return m_values[kPdfCompression]; }
    void SetDxfR12(BOOL v) { m_values[kDxfR12] = v; }
    BOOL GetDxfR12() const { return m_values[kDxfR12]; }
    void SetDxfSkipWhite(BOOL v) { m_values[kDxfSkipWhite] = v; }
    BOOL GetDxfSkipWhite() const { return m_values[kDxfSkipWhite]; }
    void SetDxfMText(BOOL v) { m_values[kDxfMText] = v; }
    BOOL GetDxfMText() const { return m_values[kDxfMText]; }
    void SetDwfCompression(BOOL v) { m_values[kDwfCompression] = v; }
    BOOL GetDwfCompression() const { return m_values[kDwfCompression]; }
    void SetSvgCompression(BOOL v) { m_values[kSvgCompression] = v; }
    BOOL GetSvgCompression() const { return m_values[kSvgCompression]; }

protected:
    void OnInitDialog() override;
    // Ties each box that was made to its place in m_values.
    std::vector<qx::util::OPTIONBINDING> Bindings() override;

private:
    // Starts at zero, so a switch that is not set before the page shows appears unchecked.
    std::array<int, kRowCount> m_values{};
    // Null for a row that was not made; the items are looked up here, not owned.
    std::array<QTreeWidgetItem*, kRowCount> m_rows{};
};

// Copy the fourteen switches to and from the page, for both sheets that show it; a null page
// does nothing.
void ToConvertAdvancedPage(const CSettings& settings, CConvertAdvanced* page);
// Reads the page's array and not the boxes, so the page must have taken over its controls first.
void FromConvertAdvancedPage(CSettings& settings, const CConvertAdvanced* page);

} // namespace qx::options
