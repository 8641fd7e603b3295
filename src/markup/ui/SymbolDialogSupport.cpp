/*
 * Turns the symbols of a library into a sorted icon list and feeds chosen image files into a
 * library. Fill asks SymbolPreviewImage and SymbolDisplayName for the picture and text of each
 * symbol not marked deleted, and stores the symbol index in the item, from where SymbolIndex reads
 * it back. AddSymbolImages works on the library alone and touches no list, so its callers reload
 * the library and refresh their display afterwards.
 */
#include "markup/ui/SymbolDialogSupport.h"

#include "app/Settings.h"
#include "util/controls/QXCFileDialog.h"
#include "markup/SymbolLibraries.h"
#include "platform/CodePage.h"
#include "platform/PackedDib.h"
#include "readers/FileLoad.h"

#include <QPainter>
#include <QIcon>
#include <QPixmap>

namespace qx::markupui {

using qx::markup::CSymbolLibraries;
using qx::markup::kSymbolPreviewSide;

// Pairs of description and patterns separated by bars, several patterns within a pair by
// semicolons, with a double bar closing the list. A description without its pattern would shift
// the pairs after it.
const char* const kSymbolImageFilter =
    "Images|*.pdf;*.ps;*.eps;*.cal;*.gif;*.jpg;*.pcx;*.png;*.tga;*.tif;*.tiff;*.bmp;*.emf;*.wmf|"
    "Adobe PDF (*.pdf)|*.pdf|Adobe Postscript (*.ps)|*.ps;*.eps|CALS (*.cal)|*.cal|GIF (*.gif)|*.gif|"
    "JPEG (*.jpg)|*.jpg|PCX (*.pcx)|*.pcx|PNG (*.png)|*.png|Targa (*.tga)|*.tga|TIFF (*.tif)|*.tif;*.tiff|"
    "Windows Bitmap (*.bmp)|*.bmp|Windows Enhanced Metafile (*.emf)|*.emf|Windows Icon (*.ico)|*.ico|"
    "Windows Metafile (*.wmf)|*.wmf|All Files (*.*)|*.*||";

QImage SymbolPreviewImage(const CSymbolLibraries& libraries, int library, int symbol)
{
    QByteArray block;
    DWORD size = 0;
    if (libraries.GetSymbolPreview(library, symbol, block, size) != S_OK)
        return {};
    const qx::PackedDib dib =
        qx::PackedDib::FromBytes(reinterpret_cast<const BYTE*>(block.constData()), std::size_t(block.size()));
    if (!dib)
        return {};
    // Light grey is the previews' mask colour: it shows the list's own background.
    QImage image = dib.ToQImage().convertToFormat(QImage::Format_ARGB32);
    // The conversion to ARGB32 makes each pixel one QRgb, so a scan line can be walked as an
    // array. The alpha bits are forced on before comparing, so only the colour decides: 0xffc0c0c0
    // becomes 0, fully transparent, while 0xffc0c0c1 stays as it is.
    const QRgb mask = qRgb(192, 192, 192);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((row[x] | 0xff000000u) == mask)
                row[x] = 0;
    }
    return image;
}

QString SymbolDisplayName(const CSymbolLibraries& libraries, int library, int symbol)
{
    return qx::AnsiToUnicode(QByteArrayView(libraries.GetSymbolName(library, symbol)));
}

namespace {

// Symbol names sort as people read them: "alpha" before "Bravo".
class CSymbolItem : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    // Names equal but for case are ordered by a case-sensitive comparison, so "Bolt" comes before
    // "bolt" whatever order they were added in. QListWidget sorts through this operator.
    bool operator<(const QListWidgetItem& other) const override
    {
        const int order = text().compare(other.text(), Qt::CaseInsensitive);
        return order != 0 ? order < 0 : text() < other.text();
    }
};

} // namespace

CSymbolListView::CSymbolListView(QWidget* parent, QAbstractItemView::SelectionMode selection)
    : QListWidget(parent)
{
    setViewMode(QListView::IconMode);
    setIconSize(QSize(kSymbolPreviewSide, kSymbolPreviewSide));
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setWordWrap(true);
    // The extra 40 and 36 pixels leave room for the wrapped name: a 48 pixel preview gets a cell
    // of 88 by 84.
    setGridSize(QSize(kSymbolPreviewSide + 40, kSymbolPreviewSide + 36));
    setSelectionMode(selection);
    setSortingEnabled(true);
}

// clear deletes the old items, so item pointers taken before this call must not be used after it.
void CSymbolListView::Fill(const CSymbolLibraries& libraries, int library)
{
    clear();
    const int count = libraries.GetSymbolCount(library);
    for (int symbol = 0; symbol < count; ++symbol) {
        if (libraries.IsSymbolDeleted(library, symbol))
            continue;
        QImage preview = SymbolPreviewImage(libraries, library, symbol);
        // A symbol without a usable preview gets a transparent picture, so it still appears under
        // its name and can be selected.
        if (preview.isNull()) {
            preview = QImage(kSymbolPreviewSide, kSymbolPreviewSide, QImage::Format_ARGB32);
            preview.fill(Qt::transparent);
        }
        auto* item = new CSymbolItem(QIcon(QPixmap::fromImage(preview)),
                                     SymbolDisplayName(libraries, library, symbol));
        // Sorting and left-out symbols separate row from index: with symbols 1 and 2 of five
        // deleted, the items carry 0, 3 and 4.
        item->setData(Qt::UserRole, symbol);
        addItem(item);
    }
    sortItems(Qt::AscendingOrder);
}

int CSymbolListView::SymbolIndex(const QListWidgetItem* item)
{
    // A null item gives 0, which is also the index of a real symbol, so the result alone does not
    // tell the two apart.
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

bool AddSymbolImages(QWidget* parent, CSymbolLibraries& libraries, int library)
{
    QXCFileDialog dialog(true, QString(), QString(), QXCFileDialog::kHideReadOnly,
                         QString::fromLatin1(kSymbolImageFilter), parent);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.SetFilterIndex(0);
    if (!theSettings.LastImpPath.isEmpty())
        dialog.setDirectory(theSettings.LastImpPath);
    if (dialog.DoModal() != QDialog::Accepted)
        return false;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return true;
    // "C:/art/a.png" has its last slash at 6 and yields "C:/art". A name without a slash empties
    // the setting, and the next chooser then opens without a preset folder.
    const qsizetype slash = files.front().lastIndexOf(u'/');
    theSettings.LastImpPath = slash >= 0 ? files.front().left(slash) : QString();
    for (const QString& file : files) {
        int type = 0;
        if (qx::model::DetectFileType(file, type, qx::model::LoadOptions::FromSettings(theSettings)) != S_OK)
            continue;
        qx::PackedDib dib;
        int xDpi = 0, yDpi = 0;
        if (qx::model::LoadImageFile(file, dib, xDpi, yDpi,
                                     qx::model::LoadOptions::FromSettings(theSettings)) != S_OK ||
            !dib)
            continue;
        // The span only views dib's bytes, and dib ends with this pass of the loop. Of the
        // resolution, the low 16 bits of the horizontal value go along: 300 stays 300.
        libraries.AddSymbol(library, file, std::span<const std::uint8_t>(dib.data(), dib.size()),
                            std::uint16_t(xDpi & 0xffff));
    }
    return true;
}

} // namespace qx::markupui
