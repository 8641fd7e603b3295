// The Markup category's pages: added to a sheet, filled from the markup defaults and the
// settings, and copied back after OK. The Options sheet and the Markup Options sheet share them.
#pragma once

#include <functional>

class CMarkupFile;
class QWidget;

namespace qx::util {
class CTreePropertySheet;
}

namespace qx::options {

class CMarkupSettings;
class CDimLinePage;
class CPathHighlightSettings;

struct MARKUPPAGES {
    CMarkupSettings* general = nullptr;
    CMarkupFile* file = nullptr;
    CDimLinePage* measurement = nullptr;
    CPathHighlightSettings* pathTool = nullptr;
};

// Adds the "Markup" category with its pages to the sheet.
MARKUPPAGES AddMarkupPages(qx::util::CTreePropertySheet& sheet);
void LoadMarkupPages(const MARKUPPAGES& pages);
// After OK: the shown pages have read their controls already.
void StoreMarkupPages(const MARKUPPAGES& pages);

// The Markup Options sheet: the same pages in a sheet of their own ("Options", one category
// "Markup"); after OK the values are taken and `redraw` runs. True after OK.
bool RunMarkupOptionsSheet(QWidget* parent, const std::function<void()>& redraw);

} // namespace qx::options
