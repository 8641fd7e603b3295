#include "convert/DocumentConversion.h"

#include "convert/ConvertingScope.h"
#include "export/Export.h"
#include "export/ExportReplay.h"
#include "export/ExporterFactory.h"
#include "export/LeftOutPages.h"
#include "export/OutputFile.h"
#include "export/pdf/PdfExport.h"
#include "model/ConversionLog.h"
#include "model/ExportOptions.h"
#include "model/Zuvezed.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "platform/RunInputs.h"
#include "util/Geometry.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <memory>

#include <unistd.h>

namespace {

// Beyond this many inches a PDF page in plain points is past what common viewers draw.
constexpr double kLargePdfInches = 200.0;
// Up to this size a user unit brings the page back into range; past it the drawing is scaled.
constexpr double kUserUnitLimitInches = 1600.0;
// The side a drawing is scaled to when it is too large even for a user unit.
constexpr double kRetryFitInches = 40.0;

const QString kTextCannotCreate =
    QStringLiteral("Can't create or overwrite file. File is probably opened by another application.");
const QString kTextErrorCaption = QStringLiteral("Quorvex Error");
const QString kTextNoMemory =
    QStringLiteral("Unable allocate required memory. Try to reduce DPI or extents of the saved raster file.");
const QString kTextPdfCaption = QStringLiteral("PDF Exporter");
const QString kTextPdfTooLarge = QStringLiteral(
    "The created PDF will have extents that exceed Acrobat's capability, and it will be displayed as blank.");
const QString kTextPdfAskLargeFormat =
    QStringLiteral("Do you want to enable large format support (only available with Acrobat 7 or higher) ? ");
const QString kTextPdfAskRescale =
    QStringLiteral("Press Retry to automatically adjust scaling, or press Cancel to abort.");

using qx::convert::CONVERSIONREQUEST;
using qx::convert::CONVERSIONSOURCE;
using qx::convert::ConversionResult;
using qx::convert::ConvertingScope;

// One file of the output holds every page: the request asks for it and the format has pages.
bool OneFileHoldsEveryPage(const CONVERSIONREQUEST& request, const CExport& device)
{
    return request.multiPage && device.IsMultiPage();
}

int ModelUnitsPerInch(const CZuvezed& model)
{
    return model.GetUnitsPerInch() > 0 ? model.GetUnitsPerInch() : 1016;
}

// Size of a page in drawing units turned by the rotation, in inches.
void DrawingInches(double width, double height, int unitsPerInch, double rotation, double& w, double& h)
{
    w = width / unitsPerInch;
    h = height / unitsPerInch;
    if (rotation != 0.0)
        qx::util::GetRotatedExtent(rotation, w, h);
}

struct OutputSize {
    double factor = 0.0;
    double width = 0.0;
    double height = 0.0;
};

OutputSize SizeOnDevice(const CExport& device, int unitsPerInch, double scale, double width, double height)
{
    OutputSize out;
    out.factor = double(device.GetUnitsPerInch()) / unitsPerInch * scale;
    out.width = width * out.factor;
    out.height = height * out.factor;
    return out;
}

void RotateSize(double rotation, OutputSize& size)
{
    if (rotation != 0.0)
        qx::util::GetRotatedExtent(rotation, size.width, size.height);
}

void SetDeviceOptions(CExport& device, const CONVERSIONSOURCE& source, const CONVERSIONREQUEST& request)
{
    const CZuvezed& model = *source.model;
    const bool markup = request.includeMarkup && source.markup && source.markupElementCount > 0;
    device.SetTransparency(model.UsesRasterOps(request.exporter.transparentRasterExport != 0) || markup ? 1
                                                                                                        : 0);
    device.SetBitmapCount(model.GetBitmapCount());
    device.SetAdjustColors(request.adjustColor);
    if (request.useActiveBackColor)
        device.SetBackgroundColor(qx::convert::RequestBackground(request, model.GetFileType()));
    device.SetArcResolution(request.arcResolution);
    if (!request.password.isEmpty())
        device.SetPassword(reinterpret_cast<const char16_t*>(request.password.utf16()));
    device.SetPermissions(request.allowPrinting, request.allowCopying, request.allowModifications);
    device.SetUseWindowsLineStyles(request.useWindowsLineStyles);
}

EXPORTOPTIONS ReplayOptions(const CONVERSIONSOURCE& source, const CONVERSIONREQUEST& request, int page,
                            double scale, std::FILE* sharedLog = nullptr)
{
    EXPORTOPTIONS o = request.replay;
    o.page = page;
    o.scale = scale;
    o.rotation = request.rotation;
    o.penTable = request.penTable;
    o.penVisible = request.penVisible;
    o.mirrorLeftRight = request.mirror;
    o.mirrorTopBottom = request.flip;
    o.newPageAtEnd = 1;
    o.keepPageExtent = 0;
    o.offsetX = 0.0;
    o.offsetY = 0.0;
    o.markup = request.includeMarkup ? source.markup : nullptr;
    if (sharedLog)
        o.sharedLog = sharedLog;
    return o;
}

// Used pens travel to devices that write a pen or layer table: only pens with items on the page.
void SetUsedPens(CExport& device, const CZuvezed& model)
{
    if (model.IsRaster())
        return;
    std::array<int, CExport::kPens> flags{};
    for (int pen = 0; pen < CExport::kPens; ++pen) {
        int count = 0, lineType = 0, width = 0;
        COLORREF color = 0;
        flags[pen] = model.GetPenInfo(pen, count, color, lineType, width) && count > 0 ? 1 : 0;
    }
    device.SetUsedPens(CExport::kPens, flags.data());
}

// Owns the conversion log of a one-file-per-page conversion while the replay writes its notes
// there (and none of its own). Like the page files it takes its name only when the conversion
// is done: a run killed midway leaves no log of pages that are not there.
class PerFileLog {
public:
    PerFileLog(const QString& outputPath, bool enabled)
    {
        const QString name = outputPath + QStringLiteral(".log");
        if (!enabled || qx::CheckOutputPath(name).Refused())
            return;
        m_file.Open(name);
    }
    // A log of pages none of which was written describes nothing the user has: it is dropped.
    void Finish(bool keep)
    {
        if (keep)
            m_file.Commit();
        else
            m_file.Discard();
    }
    std::FILE* File() const { return m_file.Stream(); }
    // Where the next page's section begins.
    long Mark() const { return File() ? std::ftell(File()) : -1; }
    // Drops what was written since the mark: the section of a page file that was not written.
    void Rewind(long mark)
    {
        std::FILE* file = File();
        if (!file || mark < 0 || std::fflush(file) != 0 || ::ftruncate(::fileno(file), mark) != 0 ||
            std::fseek(file, mark, SEEK_SET) != 0)
            m_file.SetFailed();
    }

private:
    COutputFile m_file;
};

class Conversion {
public:
    Conversion(const CONVERSIONSOURCE& source, const CONVERSIONREQUEST& request)
        : m_source(source), m_request(request), m_model(*source.model),
          m_upi(ModelUnitsPerInch(*source.model)), m_largeFormat(request.pdfLargeFormat != 0)
    {
    }

    ConversionResult Run();

private:
    std::unique_ptr<CExport> NewDevice();
    // The large-PDF handling of the whole-document size; false when the user declined.
    bool FitLargePdf(CExport& device, double& scale, OutputSize& size);
    ConversionResult OneFilePerPage();
    ConversionResult OneFile(std::unique_ptr<CExport> device, double scale, OutputSize size);
    void NoteLeftOutPages(const EXPORTOPTIONS& options, std::FILE* heldLog) const;

    const CONVERSIONSOURCE& m_source;
    const CONVERSIONREQUEST& m_request;
    CZuvezed& m_model;
    const int m_upi;
    // The page of the conversion in drawing units: the drawing's, or the file's paper it lies on.
    double m_pageWidth = 0.0;
    double m_pageHeight = 0.0;
    int m_vectorPdf = 0;
    // Large format support: the request's, or the user's Yes for the rest of this conversion.
    bool m_largeFormat;
};

std::unique_ptr<CExport> Conversion::NewDevice()
{
    std::unique_ptr<CExport> device;
    int vectorPdf = 0;
    if (FAILED(qx::exporter::CreateExporter(m_request.format, device, vectorPdf, m_request.exporter)) ||
        !device)
        return nullptr;
    m_vectorPdf = vectorPdf;
    return device;
}

bool Conversion::FitLargePdf(CExport& device, double& scale, OutputSize& size)
{
    if (!m_vectorPdf)
        return true;
    const double wi = size.width / device.GetUnitsPerInch();
    const double hi = size.height / device.GetUnitsPerInch();
    if (wi < kLargePdfInches && hi < kLargePdfInches)
        return true;
    if (wi < kUserUnitLimitInches && hi < kUserUnitLimitInches) {
        if (!m_largeFormat) {
            if (!m_request.interactive)
                return true;
            const qx::PromptAnswer answer = qx::CurrentPrompt().Ask(
                kTextPdfTooLarge + QLatin1Char('\n') + kTextPdfAskLargeFormat, kTextPdfCaption,
                qx::PromptButtons::YesNo, qx::PromptIcon::Warning, qx::PromptAnswer::No);
            if (answer != qx::PromptAnswer::Yes)
                return false;
            m_largeFormat = true;
            if (m_request.largeFormatAccepted)
                m_request.largeFormatAccepted();
        }
        static_cast<CPDFExport&>(device).SetUserUnit(std::max(wi, hi));
        size = SizeOnDevice(device, m_upi, scale, m_pageWidth, m_pageHeight);
        return true;
    }
    if (!m_request.interactive)
        return true;
    const qx::PromptAnswer answer = qx::CurrentPrompt().Ask(
        kTextPdfTooLarge + QLatin1Char('\n') + kTextPdfAskRescale, kTextPdfCaption,
        qx::PromptButtons::RetryCancel, qx::PromptIcon::Warning, qx::PromptAnswer::Cancel);
    if (answer != qx::PromptAnswer::Retry)
        return false;
    double w = 0.0, h = 0.0;
    DrawingInches(m_pageWidth, m_pageHeight, m_upi, m_request.rotation, w, h);
    if (w > 0.0 && h > 0.0)
        scale = std::min(kRetryFitInches / w, kRetryFitInches / h);
    size = SizeOnDevice(device, m_upi, scale, m_pageWidth, m_pageHeight);
    return true;
}

ConversionResult Conversion::Run()
{
    std::unique_ptr<CExport> device = NewDevice();
    if (!device)
        return ConversionResult::NoExporter;

    m_pageWidth = m_source.pageWidth;
    m_pageHeight = m_source.pageHeight;
    CExportReplay::PlacedPageSize(m_model, m_source.currentPage, m_request.replay, m_pageWidth, m_pageHeight);
    double w = 0.0, h = 0.0;
    DrawingInches(m_pageWidth, m_pageHeight, m_upi, m_request.rotation, w, h);
    double scale = qx::convert::ConversionScale(m_request, w, h);
    OutputSize size = SizeOnDevice(*device, m_upi, scale, m_pageWidth, m_pageHeight);
    if (!FitLargePdf(*device, scale, size))
        return ConversionResult::Declined;
    RotateSize(m_request.rotation, size);

    qx::Progress().BeginProgress();
    ConvertingScope shown(m_request);
    if (m_request.multiFile && m_source.pageCount > 1)
        return OneFilePerPage();
    return OneFile(std::move(device), scale, size);
}

ConversionResult Conversion::OneFilePerPage()
{
    ConversionResult result = ConversionResult::Written;
    int written = 0;
    PerFileLog log(m_request.path, m_request.replay.conversionLog != 0);
    if (log.File())
        qx::model::WritePerFileLogCommon(log.File(), m_model, m_source.pageCount,
                                         m_request.replay.logInches != 0);

    for (int page = 0; page < m_source.pageCount; ++page) {
        int loadedNow = 0;
        if (FAILED(m_model.LoadPage(page, loadedNow)))
            break;
        // Each page file is a device of its own: a user unit chosen for one page must not carry
        // over into the units of the next.
        std::unique_ptr<CExport> device = NewDevice();
        if (!device)
            return ConversionResult::NoExporter;
        SetUsedPens(*device, m_model);

        int minX = 0, minY = 0, maxX = 0, maxY = 0;
        m_model.GetPageExtents(page, minX, minY, maxX, maxY);
        double pageWidth = maxX + 1.0;
        double pageHeight = maxY + 1.0;
        CExportReplay::PlacedPageSize(m_model, page, m_request.replay, pageWidth, pageHeight);
        double w = 0.0, h = 0.0;
        DrawingInches(pageWidth, pageHeight, m_upi, m_request.rotation, w, h);
        const double scale = qx::convert::ConversionScale(m_request, w, h);
        OutputSize size = SizeOnDevice(*device, m_upi, scale, pageWidth, pageHeight);
        if (m_vectorPdf && m_largeFormat) {
            const double wi = size.width / device->GetUnitsPerInch();
            const double hi = size.height / device->GetUnitsPerInch();
            if ((wi >= kLargePdfInches || hi >= kLargePdfInches) && wi < kUserUnitLimitInches &&
                hi < kUserUnitLimitInches) {
                static_cast<CPDFExport&>(*device).SetUserUnit(std::max(wi, hi));
                size = SizeOnDevice(*device, m_upi, scale, pageWidth, pageHeight);
            }
        }
        RotateSize(m_request.rotation, size);

        const QString file = qx::model::PageFileName(m_request.path, page + 1);
        const long logMark = log.Mark();
        if (log.File())
            qx::model::WritePerFileLogPage(log.File(), m_model, page, m_request.path, size.width, size.height,
                                           device->GetUnitsPerInch(), m_request.replay.logInches != 0);

        SetDeviceOptions(*device, m_source, m_request);
        const HRESULT begun = device->Begin(file, 0.0, 0.0, size.width, size.height, 1);
        if (FAILED(begun)) {
            if (m_request.interactive)
                qx::convert::ReportOutputFailure(begun);
            result = ConversionResult::OutputFailed;
            log.Rewind(logMark);
            continue;
        }
        const EXPORTOPTIONS options = ReplayOptions(m_source, m_request, page, scale, log.File());
        CExportReplay::ExportPage(m_model, device.get(), &options);
        if (FAILED(device->End())) {
            result = ConversionResult::OutputFailed;
            log.Rewind(logMark);
        } else {
            ++written;
        }
    }
    log.Finish(written > 0 || result != ConversionResult::OutputFailed);
    return result;
}

ConversionResult Conversion::OneFile(std::unique_ptr<CExport> device, double scale, OutputSize size)
{
    SetUsedPens(*device, m_model);
    const int pages =
        m_source.pageCount > 1 && OneFileHoldsEveryPage(m_request, *device) ? m_source.pageCount : 1;
    SetDeviceOptions(*device, m_source, m_request);
    const bool overlays = m_request.interactive && !m_source.overlays.empty();
    if (m_request.interactive && m_model.HasBlendedBitmaps() && m_request.exporter.rasterBitsPerPixel == 1 &&
        device->IsRaster())
        device->SetDeferredMonochrome();

    const HRESULT begun = device->Begin(m_request.path, 0.0, 0.0, size.width, size.height, pages);
    if (FAILED(begun)) {
        if (m_request.interactive)
            qx::convert::ReportOutputFailure(begun);
        return ConversionResult::OutputFailed;
    }
    EXPORTOPTIONS options = ReplayOptions(m_source, m_request, pages > 1 ? -1 : m_source.currentPage, scale);
    options.newPageAtEnd = overlays ? 0 : 1;
    // The log takes its name after the output has taken its own: a conversion that fails or is
    // killed midway leaves the older output's log as it was, and no log of a file that is not there.
    CConversionLog log{m_request.replay.logInches != 0};
    if (!options.sharedLog)
        options.heldLog = &log;
    // Fitted to a paper or a size, every page of a multi-page file is fitted on its own.
    options.fitContext = &m_request;
    options.fitScale = [](const void* request, double width, double height) {
        return qx::convert::ConversionScale(*static_cast<const CONVERSIONREQUEST*>(request), width, height);
    };
    CExportReplay::ExportPage(m_model, device.get(), &options);

    if (overlays) {
        for (const qx::convert::CONVERSIONOVERLAY& overlay : m_source.overlays) {
            if (!overlay.model)
                continue;
            EXPORTOPTIONS o = ReplayOptions(m_source, m_request, 0, scale * overlay.scale);
            o.offsetX = overlay.offsetX * 1016.0 * size.factor;
            o.offsetY = overlay.offsetY * 1016.0 * size.factor;
            o.newPageAtEnd = 0;
            o.keepPageExtent = 1;
            o.markup = nullptr;
            o.heldLog = options.heldLog;
            CExportReplay::ExportPage(*overlay.model, device.get(), &o);
        }
        if (device->IsMultiPage())
            device->NewPage();
    }
    if (FAILED(device->End())) {
        log.Discard();
        return ConversionResult::OutputFailed;
    }
    if (!device->IsMultiPage())
        NoteLeftOutPages(options, log.Stream());
    log.Close();
    return ConversionResult::Written;
}

void Conversion::NoteLeftOutPages(const EXPORTOPTIONS& options, std::FILE* heldLog) const
{
    // A format of one page holds the page converted; the document's other pages are named.
    std::vector<int> leftOut;
    for (int page = 0; page < m_source.pageCount; ++page) {
        if (page != m_source.currentPage)
            leftOut.push_back(page + 1);
    }
    qx::exporter::NoteLeftOutPages(m_request.path, QString(), leftOut,
                                   {heldLog ? heldLog : options.sharedLog, options.conversionLog != 0});
}

} // namespace

namespace qx::convert {

bool ConversionReadsEveryPage(const CONVERSIONREQUEST& request)
{
    if (request.multiFile)
        return true;
    std::unique_ptr<CExport> device;
    int vectorPdf = 0;
    return SUCCEEDED(qx::exporter::CreateExporter(request.format, device, vectorPdf, request.exporter)) &&
           device && OneFileHoldsEveryPage(request, *device);
}

ConversionResult ConvertDocument(const CONVERSIONSOURCE& source, const CONVERSIONREQUEST& request)
{
    if (!source.model)
        return ConversionResult::NoExporter;
    // The conversion log names the files written by their full paths.
    CONVERSIONREQUEST absolute = request;
    absolute.path = QFileInfo(request.path).absoluteFilePath();
    Conversion conversion(source, absolute);
    return conversion.Run();
}

} // namespace qx::convert

void qx::convert::ReportOutputFailure(HRESULT hr)
{
    qx::CurrentPrompt().Ask(hr == E_OUTOFMEMORY ? kTextNoMemory : kTextCannotCreate, kTextErrorCaption,
                            qx::PromptButtons::Ok, qx::PromptIcon::Warning, qx::PromptAnswer::Ok);
}
