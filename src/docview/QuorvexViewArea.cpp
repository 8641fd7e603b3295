// An area dragged over the window copied to the clipboard (a picture of what the window shows
// and the drawing as SVG) or saved as a raster file; the copy command; and what the middle
// button and the wheel do: pan or automatic scrolling, zoom or scroll.
#include "docview/QuorvexView.h"

#include "app/Settings.h"
#include "docview/QXScreenSaveDialog.h"
#include "docview/QuorvexDoc.h"
#include "docview/WheelWnd.h"
#include "export/ExporterFactory.h"
#include "markup/Annotate.h"
#include "platform/Prompt.h"
#include "util/DrawHelpers.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <memory>

namespace {

// Mouse-message key flags.
enum : unsigned { MK_LBUTTON = 1, MK_RBUTTON = 2, MK_SHIFT = 4, MK_CONTROL = 8, MK_MBUTTON = 0x10 };

const QString kScreenName = QStringLiteral("screen");
const QString kSaveFilter =
    QStringLiteral("Adobe PDF|*.pdf|TIFF Raster|*.tif|Portable Network Graphics|*.png|JPEG "
                   "Format|*.jpg|Windows Bitmap Format|*.bmp||");
// The format keyword of each entry of the filter, in its order.
constexpr const char* kSaveFormats[] = {"PDFRASTER", "TIF", "PNG", "JPEG", "BMP"};
constexpr int kJpegEntry = 3;
// The file name extensions each entry stands for, in the filter's order.
constexpr std::array<std::array<const char*, 2>, std::size(kSaveFormats)> kSaveExtensions = {
    {{"pdf", nullptr}, {"tif", "tiff"}, {"png", nullptr}, {"jpg", "jpeg"}, {"bmp", nullptr}}};

// The entry whose format a typed name asks for: its extension, when the list knows it, wins over
// the type box, so that the file's contents match its name; else the type chosen.
int SaveEntryForName(const QString& path, int chosen)
{
    const QString suffix = QFileInfo(path).suffix();
    for (std::size_t entry = 0; entry < kSaveExtensions.size(); ++entry)
        for (const char* extension : kSaveExtensions[entry])
            if (extension && suffix.compare(QLatin1String(extension), Qt::CaseInsensitive) == 0)
                return static_cast<int>(entry);
    return chosen;
}
// The raster the save writes: the screen's pixels one for one.
constexpr int kScreenDpi = 96;
constexpr int kScreenBits = 24;
const QString kTextCannotCreate =
    QStringLiteral("Can't create or overwrite file. File is probably opened by another application.");
const QString kTextErrorCaption = QStringLiteral("Quorvex Error");

enum class AreaWrite { NoExporter, Failed, Written };

// Writes the DIB as one page of the format; a file not completely written leaves no file under
// the name.
AreaWrite WriteArea(int format, const QString& path, const qx::PackedDib& dib, int width, int height)
{
    // The picture is saved at the resolution and depth it was grabbed with, whatever the user's
    // raster settings say.
    qx::exporter::ExporterSettings settings = qx::exporter::ExporterSettings::FromSettings(theSettings);
    settings.rasterDpi = kScreenDpi;
    settings.rasterBitsPerPixel = kScreenBits;
    std::unique_ptr<CExport> device;
    int vectorPdf = 0;
    if (FAILED(qx::exporter::CreateExporter(format, device, vectorPdf, settings)) || !device)
        return AreaWrite::NoExporter;
    if (FAILED(device->Begin(path, 0.0, 0.0, width, height, 1)))
        return AreaWrite::Failed;
    const HRESULT hr = device->Image(0.0, 0.0, width, height, dib.data(), dib.size(), SRCCOPY, 0);
    if (FAILED(hr))
        device->FailOutput(hr);
    else if (device->IsMultiPage())
        device->NewPage();
    return SUCCEEDED(device->End()) ? AreaWrite::Written : AreaWrite::Failed;
}

} // namespace

void CQuorvexView::OnCopy()
{
    if (m_nToolMode == TOOLMODE_MARKUPSELECT) {
        std::vector<BYTE> block;
        if (CAnnotate* markup = GetMarkup();
            markup && SUCCEEDED(markup->CopySelected(&block)) && !block.empty()) {
            if (QClipboard* clipboard = QGuiApplication::clipboard()) {
                auto data = std::make_unique<QMimeData>();
                data->setData(QString::fromLatin1(CAnnotate::kClipboardMimeType),
                              QByteArray(reinterpret_cast<const char*>(block.data()),
                                         static_cast<qsizetype>(block.size())));
                clipboard->setMimeData(data.release());
            }
            return;
        }
    }
    EraseMeasuring();
    m_nToolMode = TOOLMODE_SELECTCOPY;
    SetToolCursorResource(IDC_SELECT_AREA);
}

void CQuorvexView::OnSelectAreaDone(int tool, const RECT& band)
{
    const QRect area(QPoint(std::min(band.left, band.right), std::min(band.top, band.bottom)),
                     QPoint(std::max(band.left, band.right) - 1, std::max(band.top, band.bottom) - 1));
    if (area.isEmpty())
        return;
    if (tool == TOOLMODE_SELECTCOPY) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        const int format = theSettings.ClipboardFormat;
        if (!clipboard)
            return;
        clipboard->clear();
        auto data = std::make_unique<QMimeData>();
        if (format == 1 || format == 2) {
            // The drawing as laid out in the window, cut to the area: the picture is the area's
            // size and the page is shifted so that the area's corner is its corner.
            double wr = 0, hr = 0;
            GetRotatedPageSize(wr, hr);
            const int left = area.left() + horizontalScrollBar()->value() - m_nOffsetX;
            const int bottom = area.bottom() + 1 + verticalScrollBar()->value() - m_nOffsetY;
            const QByteArray svg =
                PageSvg(m_dZoom, area.width(), area.height(), -left, -(hr * m_dZoom - bottom));
            if (!svg.isEmpty())
                data->setData(QStringLiteral("image/svg+xml"), svg);
        }
        if (format == 0 || format == 2) {
            // What the window shows there: overlays, markup and highlights included.
            const QImage pixels = viewport()->grab(area).toImage();
            if (!pixels.isNull())
                data->setImageData(pixels);
        }
        if (format >= 0 && format <= 2)
            clipboard->setMimeData(data.release());
        return;
    }
    if (tool != TOOLMODE_SELECTSAVE)
        return;
    // The no-save restriction holds for every file the window writes.
    if (CAnnotate* markup = GetMarkup(); !markup || !markup->CanSave())
        return;
    const QImage pixels = viewport()->grab(area).toImage();
    if (pixels.isNull())
        return;
    const qx::PackedDib dib = qx::util::BitmapToDib(pixels, nullptr, 0, kScreenBits);
    if (dib.isNull())
        return;
    QXScreenSaveDialog dialog(false, QString(), kScreenName + QStringLiteral(".jpg"),
                              QXCFileDialog::kHideReadOnly | QXCFileDialog::kOverwritePrompt, kSaveFilter);
    dialog.SetFilterIndex(kJpegEntry);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    const QString path = dialog.GetPathName();
    const int entry =
        SaveEntryForName(path, static_cast<int>(dialog.nameFilters().indexOf(dialog.selectedNameFilter())));
    if (entry < 0 || entry >= static_cast<int>(std::size(kSaveFormats)))
        return;
    const int format = CSettings::GetExportFormatFromName(QString::fromLatin1(kSaveFormats[entry]));
    const AreaWrite written = WriteArea(format, path, dib, pixels.width(), pixels.height());
    if (written == AreaWrite::Failed)
        qx::ShowMessage(kTextCannotCreate, kTextErrorCaption, qx::PromptIcon::Warning);
}

// ---- middle button and wheel --------------------------------------------------------------------

void CQuorvexView::OnMButtonDown(unsigned flags, QPoint point)
{
    if (theSettings.WheelZoomPan) {
        m_nSavedToolMode = m_nToolMode;
        m_nSavedToolCursorResource = m_nToolCursorResource;
        m_nToolMode = TOOLMODE_MIDDLEPAN;
        SetToolCursorResource(IDC_PAN_DRAG);
        m_ptAnchor = point;
        CaptureMouse();
        return;
    }
    if (!(flags & MK_CONTROL) && flags == MK_MBUTTON)
        StartAutoScroll(point);
}

void CQuorvexView::OnMButtonUp(unsigned, QPoint)
{
    if (!theSettings.WheelZoomPan || m_nToolMode != TOOLMODE_MIDDLEPAN)
        return;
    m_nToolMode = m_nSavedToolMode;
    SetToolCursorResource(m_nSavedToolCursorResource);
    ReleaseMouse();
}

BOOL CQuorvexView::OnMouseWheel(unsigned flags, int delta, QPoint screen)
{
    if (!(flags & MK_CONTROL) && !theSettings.WheelZoomPan)
        return FALSE;
    // One zoom step per wheel message, however far the wheel turned.
    if (delta <= 0) {
        ZoomOut();
    } else if (theSettings.WheelZoomCentered) {
        ZoomIn();
    } else {
        const QPoint client = viewport()->mapFromGlobal(screen);
        ZoomIn(&client);
    }
    return TRUE;
}

void CQuorvexView::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    unsigned flags = 0;
    if (event->modifiers() & Qt::ControlModifier)
        flags |= MK_CONTROL;
    if (event->modifiers() & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    // A sideways wheel only scrolls.
    if (delta != 0 && OnMouseWheel(flags, delta, event->globalPosition().toPoint())) {
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

BOOL CQuorvexView::StartAutoScroll(QPoint press)
{
    auto* window = new CWheelWnd;
    if (!window->Start(this, press))
        return FALSE;
    m_pWheelWnd = window;
    return TRUE;
}
