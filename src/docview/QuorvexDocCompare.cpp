// Saving a comparison: the drawing and the comparison file rendered into one picture, each in its
// colour and the comparison file with the mask mix, written through a picture or PDF writer.
#include "docview/QuorvexDoc.h"

#include "app/Settings.h"
#include "convert/DocumentConversion.h"
#include "docview/CompareAlignment.h"
#include "docview/WindowRequest.h"
#include "docview/PdfPublisherSupport.h"
#include "docview/QXCFileDialogExport.h"
#include "export/ExporterFactory.h"
#include "model/RenderPage.h"
#include "model/Zuvezed.h"
#include "platform/DeviceContext.h"
#include "platform/PackedDib.h"
#include "platform/Prompt.h"
#include "platform/RunInputs.h"
#include "util/Geometry.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <cstdint>
#include <limits>

namespace {

// The writers in the order of the dialog's filter entries.
const QString kCompareFilter = QStringLiteral(
    "Adobe PDF|*.pdf|TIFF Raster|*.tif|Portable Network Graphics|*.png|JPEG Format|*.jpg|Windows Bitmap Format|*.bmp||");
constexpr const char* kEntryFormats[] = {"PDF", "TIFF", "PNG", "JPEG", "BMP"};

// A picture of this many bytes is past what a page of any writer may hold.
constexpr std::int64_t kPictureBound = std::int64_t(1) << 31;

// Pixels for a size in drawing units, rounded up as the page layout does; 0 when the result is no
// positive int.
int PictureSide(double units, double pixelsPerUnit)
{
    const double pixels = units * pixelsPerUnit + 0.9;
    if (!std::isfinite(pixels) || pixels < 1.0 || pixels > double(std::numeric_limits<int>::max()))
        return 0;
    return static_cast<int>(pixels);
}

} // namespace

BOOL CQuorvexDoc::SaveComparison(COLORREF background, double rotation)
{
    if (!m_pModel || !m_pCompareModel || !m_bCompare)
        return FALSE;
    // No file is written under "-nosave".
    if (!m_Annotate.CanSave())
        return FALSE;

    QXCFileDialogExport dialog(
        false, QStringLiteral("pdf"),
        qx::docview::ProposedPdfPath(m_strPathName, theSettings.SaveAsOpenFolder, theSettings.LastExportPath),
        QXCFileDialog::kHideReadOnly | QXCFileDialog::kOverwritePrompt, kCompareFilter);
    dialog.AddPushButton(QXCFileDialogExport::kCompareOptionsButton, theSettings.GetTranslatedString(0, 0));
    dialog.SetFilterIndex(0);
    if (dialog.DoModal() != QDialog::Accepted)
        return FALSE;
    const QString path = dialog.GetPathName();
    // The writer follows the chosen entry, whatever extension the name was typed with.
    const int entry = static_cast<int>(dialog.nameFilters().indexOf(dialog.GetSelectedFilterText()));
    if (path.isEmpty() || entry < 0 || entry >= int(std::size(kEntryFormats)))
        return FALSE;
    const qx::OUTPUTCHECK check = qx::CheckOutputPath(path);
    if (check.Refused()) {
        qx::CurrentPrompt().Ask(qx::DescribeOutputRefusal(path, check), QStringLiteral("Quorvex Error"),
                                qx::PromptButtons::Ok, qx::PromptIcon::Warning, qx::PromptAnswer::Ok);
        return FALSE;
    }

    // The picture holds both files: the larger width and the larger height.
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    m_pCompareModel->GetPageExtents(0, minX, minY, maxX, maxY);
    int width = std::max(m_sizePage.cx, maxX + 1);
    int height = std::max(m_sizePage.cy, maxY + 1);
    if (rotation != 0)
        qx::util::GetRotatedExtentInt(rotation, width, height);

    const int dpi = theSettings.CompareSaveDpi;
    const double g = double(dpi) / kUnitsPerInch * theSettings.CompareSaveScale;
    const int pixelWidth = PictureSide(width, g);
    const int pixelHeight = PictureSide(height, g);
    // The picture is drawn in 32 bits and handed over in 24: both must fit before either is made.
    // Two sides of up to 2^31 pixels each stay exact in 64 bits only after the bound on one.
    const bool sized = pixelWidth > 0 && pixelHeight > 0 && dpi > 0 &&
                       double(pixelWidth) * 4.0 * double(pixelHeight) <= double(kPictureBound);
    const std::int64_t stride = sized ? (std::int64_t(pixelWidth) * 24 + 31) / 32 * 4 : 0;
    const std::int64_t dibBytes = sized ? std::int64_t(qx::kDibHeaderSize) + stride * pixelHeight : 0;
    const std::int64_t drawnBytes = sized ? std::int64_t(pixelWidth) * 4 * pixelHeight : 0;
    if (!sized || !m_pModel->Budget().Fits(dibBytes + drawnBytes)) {
        qx::convert::ReportOutputFailure(E_OUTOFMEMORY);
        return FALSE;
    }

    qx::PackedDib dib;
    {
        QImage picture(pixelWidth, pixelHeight, QImage::Format_RGB32);
        if (picture.isNull()) {
            qx::convert::ReportOutputFailure(E_OUTOFMEMORY);
            return FALSE;
        }
        {
            qx::CDeviceContext dc(picture);
            const RECT clip{0, 0, pixelWidth - 1, pixelHeight - 1};
            dc.FillRect(RECT{0, 0, pixelWidth, pixelHeight}, qx::DcBrush::Solid(background));
            RENDEROPTIONS o;
            qx::model::GetRenderOptions(theSettings, o);
            o.scale = g;
            o.rotation = -rotation;
            o.clipRect = &clip;
            o.printQuality = 0;
            o.showFills = 1;
            o.singleColour = 1;
            o.monochrome = 1;
            o.monoColour = m_crCompareBack;
            o.background = background;
            o.page = m_nCurrentPage;
            // The two pages share their lower-left corner; the picture holds both from its top left.
            double alignX = 0, alignY = 0;
            qx::docview::CompareAlignment(*m_pModel, *m_pCompareModel, o, alignX, alignY);
            const int moveX = static_cast<int>(std::lround(alignX));
            const int moveY = static_cast<int>(std::lround(alignY));
            o.offsetX = std::max(0, -moveX);
            o.offsetY = std::max(0, -moveY);
            qx::model::RenderPage(*m_pModel, dc, o);
            o.offsetX += moveX + static_cast<int>(m_dCompareOffsetX * g);
            o.offsetY += moveY + static_cast<int>(m_dCompareOffsetY * g);
            o.monoColour = m_crCompareFore;
            o.page = 0;
            // Where the comparison file draws over the drawing, the two colours keep only the
            // bits they share: red and blue make black.
            const int oldRop = dc.SetROP2(R2_MASKPEN);
            qx::model::RenderPage(*m_pCompareModel, dc, o);
            dc.SetROP2(oldRop);
        }
        dib = qx::PackedDib::FromQImage(picture.convertToFormat(QImage::Format_BGR888));
    }
    if (dib.isNull()) {
        qx::convert::ReportOutputFailure(E_OUTOFMEMORY);
        return FALSE;
    }

    // The picture's resolution and depth are the writers' raster settings for the one output.
    qx::exporter::ExporterSettings settings = qx::exporter::ExporterSettings::FromSettings(theSettings);
    settings.rasterDpi = dpi;
    settings.rasterBitsPerPixel = 24;
    std::unique_ptr<CExport> device;
    int vectorPdf = 0;
    const int format = CSettings::GetExportFormatFromName(QString::fromLatin1(kEntryFormats[entry]));
    if (FAILED(qx::exporter::CreateExporter(format, device, vectorPdf, settings)) || !device) {
        qx::convert::ReportOutputFailure(E_FAIL);
        return FALSE;
    }
    device->SetBitmapCount(1);
    const double units = double(device->GetUnitsPerInch()) / dpi;
    const double outputWidth = pixelWidth * units;
    const double outputHeight = pixelHeight * units;
    HRESULT hr = device->Begin(path, 0, 0, outputWidth, outputHeight, 1);
    if (SUCCEEDED(hr)) {
        // A picture or page the writer did not take fails the output: no file under the name.
        HRESULT step = device->Image(0, 0, outputWidth, outputHeight, dib.data(), dib.size(), SRCCOPY, 0);
        if (SUCCEEDED(step))
            step = device->NewPage();
        if (FAILED(step))
            device->FailOutput(step);
        hr = device->End();
    }
    if (FAILED(hr)) {
        // The writers leave nothing under the name of an output they did not finish.
        qx::convert::ReportOutputFailure(hr);
        return FALSE;
    }
    return TRUE;
}
