// What a user's conversion does with a file, for the fuzz targets: the load dispatch with a low
// document memory budget, a render of page 0 and the replay into the PDF, SVG and PNG writers. With
// the budget low, libFuzzer's -rss_limit_mb finds any allocation that escapes it.
#pragma once

#include "app/Settings.h"
#include "export/Export.h"
#include "export/ExporterFactory.h"
#include "model/ExportOptions.h"
#include "export/ExportReplay.h"
#include "readers/FileLoad.h"
#include "model/RenderPage.h"
#include "model/Zuvezed.h"
#include "platform/DeviceContext.h"
#include "platform/TempFile.h"

#include <QGuiApplication>
#include <QImage>
#include <QString>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace qx::fuzz {

// Megabytes one document may take while fuzzing: far below -rss_limit_mb.
constexpr int kFuzzBudgetMb = 64;

// The input as a file of its own, without touching the disk; the path names it while `fd` is open.
struct MemoryFile {
    MemoryFile(const std::uint8_t* data, std::size_t size)
    {
        fd = memfd_create("fuzz_input", 0);
        std::size_t written = 0;
        while (fd >= 0 && written < size) {
            const ssize_t n = write(fd, data + written, size - written);
            if (n <= 0)
                break;
            written += static_cast<std::size_t>(n);
        }
        path = QStringLiteral("/proc/self/fd/%1").arg(fd);
    }
    ~MemoryFile()
    {
        if (fd >= 0)
            close(fd);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    int fd = -1;
    QString path;
};

// Qt needs an application object for fonts and painting; the offscreen platform needs no display.
inline void StartQt()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(argc, argv);
}

inline void ExportPage0(CZuvezed& model, int format, const char* fileName)
{
    std::unique_ptr<CExport> device;
    int vectorPdf = 0;
    if (FAILED(qx::exporter::CreateExporter(format, device, vectorPdf,
                                            qx::exporter::ExporterSettings::FromSettings(theSettings))) ||
        !device)
        return;
    const double s = device->GetUnitsPerInch() / 1016.0;
    const PAGEINFO& page = model.GetPage(0);
    const QString out = qx::PrivateTempFolder() + QLatin1Char('/') + QLatin1String(fileName);
    if (FAILED(device->Begin(out, 0, 0, std::max(page.maxX, 1) * s, std::max(page.maxY, 1) * s, 1)))
        return;
    EXPORTOPTIONS options;
    CExportReplay::ExportPage(model, device.get(), &options);
    device->End();
}

// Page 0 through a vector, a text and a raster writer: each expands the drawing its own way.
inline void ExportAll(CZuvezed& model)
{
    ExportPage0(model, 1, "fuzz.pdf");
    ExportPage0(model, 15, "fuzz.svg");
    ExportPage0(model, 14, "fuzz.png");
}

// Loads the file as `type` (0: detected), renders page 0 onto a small picture and exports it.
inline void LoadRenderExport(const QString& path, int type)
{
    StartQt();
    theSettings.DocumentMemoryMB = kFuzzBudgetMb;
    CZuvezed model;
    // A model takes its budget (and every load switch) from the options it is given, as a
    // document's does; without them it would have no limit at all.
    model.SetLoadOptions(qx::model::LoadOptions::FromSettings(theSettings));
    if (FAILED(qx::model::LoadDrawingFile(path, type, &model, 0)) || model.GetPagesBuilt() == 0)
        return;
    const PAGEINFO& page = model.GetPage(0);
    const double extent = std::max({1.0, double(page.maxX) - page.minX, double(page.maxY) - page.minY});
    QImage picture(256, 256, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        qx::CDeviceContext dc(picture);
        RENDEROPTIONS o;
        qx::model::GetRenderOptions(theSettings, o);
        o.scale = 255.0 / extent;
        o.showFills = 1;
        o.background = 0xFFFFFF;
        qx::model::RenderPage(model, dc, o);
    }
    ExportAll(model);
}

} // namespace qx::fuzz
