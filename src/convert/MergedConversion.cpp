#include "convert/MergedConversion.h"

#include "convert/ConvertingScope.h"
#include "convert/DocumentConversion.h"
#include "export/Export.h"
#include "export/ExportReplay.h"
#include "export/ExporterFactory.h"
#include "export/LeftOutPages.h"
#include "markup/Annotate.h"
#include "markup/MarkupDefaults.h"
#include "model/ConversionLog.h"
#include "model/ExportOptions.h"
#include "readers/FileLoad.h"
#include "model/Zuvezed.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "platform/RunInputs.h"
#include "util/Geometry.h"
#include "util/PathHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <array>
#include <cstdio>

namespace qx::convert {

namespace {

constexpr int kPlotterUnitsPerInch = 1016;

const QString kTextLoading = QStringLiteral("Loading File...");
const QString kTextConverting = QStringLiteral("Converting File...");

// One input, loaded into a model of its own for as long as its pages are written.
struct Input {
    std::unique_ptr<CZuvezed> model;
    // A reader took the file and left at least its first page.
    bool loaded = false;
    int pageCount = 0;
    // The markup burnt into the input's pages: its own markup file, else the default one.
    std::unique_ptr<CAnnotate> markup;
};

// Loads a located input the way a document would, without the progress display: the merged run
// reports progress per file, not per record.
Input LoadInput(const QString& path, const CONVERSIONREQUEST& request)
{
    Input input;
    input.model = std::make_unique<CZuvezed>();
    input.model->EnableProgress(FALSE);
    input.model->SetLoadOptions(request.load);
    // Only regular files are read: a FIFO or a device would block the run or never end.
    if (!QFileInfo(path).isFile())
        return input;
    int type = 0;
    if (FAILED(qx::model::DetectFileType(path, type, input.model->GetLoadOptions())))
        return input;
    CZuvezed& model = *input.model;
    ApplyImportSwitches(model, request);
    qx::model::LoadDrawingFile(path, type, &model, 0);
    // The loader answers success whatever the reader did; what it left in the model tells.
    input.loaded = model.GetPageCount() > 0 && model.GetPage(0).loaded != 0;
    input.pageCount = input.loaded ? model.GetPageCount() : 0;
    return input;
}

// The markup of a loaded input, when markup is burnt into conversions.
void LoadInputMarkup(Input& input, const QString& path, const CONVERSIONREQUEST& request)
{
    if (!request.includeMarkup || !input.loaded)
        return;
    auto markup = std::make_unique<CAnnotate>();
    markup->SetUserName(reinterpret_cast<const char16_t*>(request.userName.utf16()));
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    input.model->GetPageExtents(0, minX, minY, maxX, maxY);
    markup->SetPageSize(maxX + 1, maxY + 1);
    LoadMarkupOrDefault(*markup, qx::util::ReplaceExtension(path, theMarkupDefaults.Extension));
    input.markup = std::move(markup);
}

void Status(const CONVERSIONREQUEST& request, const QString& text)
{
    if (request.status)
        request.status(text);
}

class MergedRun {
public:
    MergedRun(const MERGEJOB& job, std::unique_ptr<CExport> device)
        : m_job(job), m_device(std::move(device)), m_log(job.request.replay.logInches != 0)
    {
    }
    // A merge that did not end with its output written leaves no log of it.
    ~MergedRun() { m_log.Discard(); }

    BOOL Run();

private:
    int CountPages() const;
    // FALSE when the output could not be begun: the run ends.
    bool WritePage(Input& input, int page, double rotation);
    void SetUpDevice(const Input& input);
    // Stands in for an input that has no page to give, so the page count stays as announced.
    void WriteEmptyPage();
    // An input left out is never left out silently: the caller and the log learn its name.
    void Skipped(const QString& path);
    void LogSkipped() const;
    void ReportFailure() const
    {
        if (!m_job.callerReportsOutput)
            ReportOutputFailure(E_FAIL);
    }
    QString Locate(const QString& path) const
    {
        return LocateInput(path, m_job.request.programFolder, m_job.searchCurrentFolder);
    }

    const MERGEJOB& m_job;
    std::unique_ptr<CExport> m_device;
    bool m_begun = false;
    int m_total = 0;
    int m_written = 0;
    std::vector<QString> m_skipped;
    // The log of the page written last. It takes its name after the output has taken its own, so
    // that a merge that fails or is killed midway leaves no log of a file that is not there.
    CConversionLog m_log;
    // Pages a one-page format could not take, by input.
    std::vector<std::pair<QString, std::vector<int>>> m_leftOut;
};

void MergedRun::Skipped(const QString& path)
{
    m_skipped.push_back(path);
    if (m_job.skipped)
        m_job.skipped->push_back(path);
}

void MergedRun::LogSkipped() const
{
    if ((m_skipped.empty() && m_job.leftOutBefore.empty()) || !m_job.request.replay.conversionLog)
        return;
    // After the replay, which writes the log's sections: the skipped inputs close it.
    const QString path = m_job.request.path + QStringLiteral(".log");
    std::FILE* log =
        qx::CheckOutputPath(path).Refused() ? nullptr : std::fopen(QFile::encodeName(path).constData(), "ab");
    if (!log)
        return;
    std::fputs("[skipped]\r\n", log);
    for (const std::vector<QString>* paths : {&m_job.leftOutBefore, &m_skipped})
        for (const QString& path : *paths)
            std::fprintf(log, "Filename=%s\r\n", QFile::encodeName(path).constData());
    std::fclose(log);
}

int MergedRun::CountPages() const
{
    if (!m_job.request.includeAllPages)
        return static_cast<int>(m_job.files.size());
    // Every input is loaded here once to learn its pages: the output device must know the total
    // before it writes the first one.
    long long total = 0;
    for (const QString& file : m_job.files) {
        const Input input = LoadInput(Locate(file), m_job.request);
        total += input.pageCount;
    }
    return static_cast<int>(std::min<long long>(total, INT_MAX));
}

void MergedRun::SetUpDevice(const Input& input)
{
    const CZuvezed& model = *input.model;
    std::array<int, CExport::kPens> used{};
    for (int pen = 0; pen < CExport::kPens && pen < model.GetPenCount(); ++pen) {
        int count = 0, lineType = 0, width = 0;
        COLORREF color = 0;
        used[pen] = model.GetPenInfo(pen, count, color, lineType, width) && count > 0 ? 1 : 0;
    }
    m_device->SetUsedPens(CExport::kPens, used.data());
    // Markup erasers and filled areas need the device's transparency as much as the drawing's own
    // raster operations do.
    int markupElements = 0;
    if (input.markup)
        input.markup->GetElementCount(&markupElements);
    const CONVERSIONREQUEST& r = m_job.request;
    m_device->SetTransparency(
        model.UsesRasterOps(r.exporter.transparentRasterExport != 0) || markupElements > 0 ? 1 : 0);
    m_device->SetBitmapCount(model.GetBitmapCount());
    if (!r.password.isEmpty())
        m_device->SetPassword(reinterpret_cast<const char16_t*>(r.password.utf16()));
    m_device->SetPermissions(r.allowPrinting, r.allowCopying, r.allowModifications);
    m_device->SetAdjustColors(r.adjustColor);
    m_device->SetArcResolution(r.arcResolution);
    m_device->SetUseWindowsLineStyles(r.useWindowsLineStyles);
}

bool MergedRun::WritePage(Input& input, int page, double rotation)
{
    CZuvezed& model = *input.model;
    int loadedNow = 0;
    // Pages of multi-page rasters are read when first needed; one that cannot be read is written
    // empty so that the count stays as announced.
    model.LoadPage(page, loadedNow);
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    model.GetPageExtents(page, minX, minY, maxX, maxY);
    const int upi = model.GetUnitsPerInch() > 0 ? model.GetUnitsPerInch() : kPlotterUnitsPerInch;
    double width = double(maxX) + 1.0;
    double height = double(maxY) + 1.0;
    CExportReplay::PlacedPageSize(model, page, m_job.request.replay, width, height);
    if (rotation != 0.0)
        qx::util::GetRotatedExtent(rotation, width, height);
    const double scale = ConversionScale(m_job.request, width / upi, height / upi);
    const double factor = double(m_device->GetUnitsPerInch()) / upi * scale;
    const double outWidth = width * factor;
    const double outHeight = height * factor;

    if (!m_begun) {
        SetUpDevice(input);
        if (FAILED(m_device->Begin(m_job.request.path, 0.0, 0.0, outWidth, outHeight, m_total))) {
            ReportFailure();
            return false;
        }
        m_begun = true;
    }
    // At a fixed scale the replay places the page on its paper and sends that extent itself; a
    // second extent would make raster devices build their page bitmap twice.
    if (m_job.request.replay.scalingType != 0)
        m_device->SetPageExtent(0.0, 0.0, outWidth, outHeight);
    Status(m_job.request, kTextConverting);

    EXPORTOPTIONS options = m_job.request.replay;
    options.page = page;
    options.scale = scale;
    options.rotation = rotation;
    options.penTable = m_job.request.penTable;
    options.penVisible = m_job.request.penVisible;
    options.newPageAtEnd = 1;
    options.markup = input.markup.get();
    options.heldLog = &m_log;
    CExportReplay::ExportPage(model, m_device.get(), &options);
    ++m_written;
    return true;
}

void MergedRun::WriteEmptyPage()
{
    m_device->NewPage();
    ++m_written;
}

BOOL MergedRun::Run()
{
    // An Escape pressed before the run belongs to what ran before it.
    qx::Progress().BeginProgress();
    m_total = CountPages();
    ConvertingScope progress(m_job.request);
    const int fileCount = static_cast<int>(m_job.files.size());
    for (int j = 0; j < fileCount; ++j) {
        Status(m_job.request, kTextLoading);
        const QString located = Locate(m_job.files[j]);
        Input input = LoadInput(located, m_job.request);
        LoadInputMarkup(input, located, m_job.request);
        if (!input.loaded) {
            Skipped(m_job.files[j]);
            // With every page of each input counted, this one was counted with none. With one
            // page per input it was counted with one: before the output exists the total shrinks,
            // afterwards an empty page stands in for it.
            if (!m_job.request.includeAllPages) {
                if (m_begun && m_device->IsMultiPage())
                    WriteEmptyPage();
                else
                    --m_total;
            }
        } else {
            const double rotation = ConversionStartRotation(m_job.request, input.model->GetRotation());
            // An input that gained pages since it was counted gives no more than the total has
            // room for: the device accepts no page beyond what it was told.
            const int pages =
                m_job.request.includeAllPages ? std::min(input.pageCount, m_total - m_written) : 1;
            std::vector<int> leftOut;
            for (int k = 0; k < pages; ++k) {
                // A format of one page holds the merge's first page; the rest are named.
                if (m_begun && !m_device->IsMultiPage()) {
                    leftOut.push_back(k + 1);
                    continue;
                }
                if (!WritePage(input, k, rotation))
                    return FALSE;
            }
            if (!leftOut.empty())
                m_leftOut.push_back({m_job.files[j], std::move(leftOut)});
        }
        qx::Progress().SetProgress(static_cast<int>(static_cast<long long>(j) * 100 / fileCount));
    }
    if (!m_begun)
        return TRUE;
    // An input that lost pages since it was counted leaves the rest of the total empty.
    while (m_written < m_total && m_device->IsMultiPage())
        WriteEmptyPage();
    // A write that failed on the way leaves no file: the run failed as much as one that could not
    // begin.
    if (FAILED(m_device->End())) {
        ReportFailure();
        return FALSE;
    }
    m_log.Close();
    for (const auto& [file, pages] : m_leftOut)
        qx::exporter::NoteLeftOutPages(m_job.request.path, file, pages,
                                       {nullptr, m_job.request.replay.conversionLog != 0});
    LogSkipped();
    return TRUE;
}

} // namespace

QString LocateInput(const QString& path, const QString& programFolder, bool searchCurrentFolder)
{
    if (QFileInfo::exists(path))
        return path;
    const QString name = qx::util::FindFileName(path);
    const QString besideProgram = qx::util::JoinPath(programFolder, name);
    if (!searchCurrentFolder || QFileInfo::exists(besideProgram))
        return besideProgram;
    return qx::util::JoinPath(QDir::currentPath(), name);
}

BOOL RunMergedConversion(const MERGEJOB& job)
{
    if (job.files.empty())
        return TRUE;
    std::unique_ptr<CExport> device;
    HRESULT made = E_FAIL;
    if (job.makeExporter) {
        made = job.makeExporter(job.request.format, device);
    } else {
        int vectorPdf = 0;
        made = qx::exporter::CreateExporter(job.request.format, device, vectorPdf, job.request.exporter);
    }
    if (FAILED(made) || !device) {
        qx::CurrentPrompt().Note(
            QStringLiteral("no output device for export format %1").arg(job.request.format));
        return FALSE;
    }
    // The conversion log names the file written by its full path, as a single conversion's does.
    MERGEJOB absolute = job;
    absolute.request.path = QFileInfo(job.request.path).absoluteFilePath();
    MergedRun run(absolute, std::move(device));
    return run.Run();
}

} // namespace qx::convert

BOOL ConvertFromCommandLine(const qx::convert::CONVERSIONREQUEST& request, int fileCount,
                            const QString* files)
{
    qx::convert::MERGEJOB job;
    if (files && fileCount > 0)
        job.files.assign(files, files + fileCount);
    job.request = request;
    job.searchCurrentFolder = true;
    return qx::convert::RunMergedConversion(job);
}
