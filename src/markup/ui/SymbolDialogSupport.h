// What the symbol library dialogs share: the icon list of a library's symbols and adding image
// files to a library as symbols.
#pragma once

#include <QImage>
#include <QListWidget>
#include <QString>

class QWidget;

namespace qx::markup {
class CSymbolLibraries;
}

namespace qx::markupui {

// The symbol's 48 x 48 preview with its RGB(192, 192, 192) pixels transparent; null when the
// library holds no usable preview for it.
QImage SymbolPreviewImage(const qx::markup::CSymbolLibraries& libraries, int library, int symbol);
// The symbol's name as the person reads it (the stored name is 8-bit).
QString SymbolDisplayName(const qx::markup::CSymbolLibraries& libraries, int library, int symbol);

// An icon view of symbols: 48 x 48 previews, items sorted by name, each carrying its symbol index.
class CSymbolListView : public QListWidget {
public:
    explicit CSymbolListView(QWidget* parent, QAbstractItemView::SelectionMode selection);
    // Rebuilds the items from the library's loaded symbols; those marked deleted are left out.
    void Fill(const qx::markup::CSymbolLibraries& libraries, int library);
    // The symbol index of an item.
    static int SymbolIndex(const QListWidgetItem* item);
};

// Lets the person choose image files and adds every one a raster reader can load to the library,
// each as one symbol; other files are skipped without a word. The first file's folder becomes
// the "LastImpPath" setting. False when the person cancelled.
bool AddSymbolImages(QWidget* parent, qx::markup::CSymbolLibraries& libraries, int library);

// The filter of the image file chooser.
extern const char* const kSymbolImageFilter;

} // namespace qx::markupui
