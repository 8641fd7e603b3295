/*
 * Builds two text reports about a drawing's model and writes each out in a single step. Both
 * gather their whole text in memory, turning lengths into millimetres, and return the shared
 * writer's result. The analysis log takes its page size from the caller, while the page log asks
 * the model page by page.
 */
#include "convert/DocumentLogs.h"

#include "app/ReplaceFile.h"
#include "model/Zuvezed.h"
#include "platform/Format.h"
#include "readers/FileLoad.h"
#include "util/PathHelpers.h"

#include <string>

namespace {

// Report lengths are plotter units turned into millimetres, whatever the reader's resolution.
constexpr double kMmPerPlotterUnit = 25.4 / 1016.0;

// Written aside and renamed: a reader of the report never sees half of it.
BOOL WriteReport(const QString& path, const std::string& text)
{
    return qx::app::ReplaceFileContents(path, QByteArray(text.data(), qsizetype(text.size()))) ? TRUE : FALSE;
}

} // namespace

namespace qx::convert {

BOOL WriteAnalysisLog(const QString& path, const CZuvezed& model, int pageWidth, int pageHeight,
                      int pageCount)
{
    std::string text =
        CFormat("Extents : %4.4f\t%4.4f\r\n", pageWidth * kMmPerPlotterUnit, pageHeight * kMmPerPlotterUnit);
    text += CFormat("Pages   : %d\r\n", pageCount);
    text += "Pens    : ";
    for (int pen = 0; pen < model.GetPenCount(); ++pen) {
        int useCount = 0, lineType = 0, width = 0;
        COLORREF color = 0;
        // A pen is listed by its zero-based index, and only when the lookup succeeds and its use
        // count is above zero.
        if (model.GetPenInfo(pen, useCount, color, lineType, width) && useCount > 0)
            text += CFormat("%d ", pen);
    }
    text += "\r\n";
    return WriteReport(path, text);
}

BOOL WritePageInfoLog(const QString& path, const CZuvezed& model, int pageCount)
{
    std::string text = CFormat("[common]\r\npages=%d\r\nunits=mm\r\n\r\n", pageCount);
    const bool raster = model.IsRaster();
    for (int page = 0; page < pageCount; ++page) {
        int minX = 0, minY = 0, maxX = 0, maxY = 0;
        model.GetPageExtents(page, minX, minY, maxX, maxY);
        // A page not read yet has no extents: its file tells the size it will have.
        int width = 0, height = 0;
        // The file is asked only when the model has no size for the page; if both fail, the
        // extents fetched above stand.
        if (!model.GetPageSize(page, width, height) &&
            SUCCEEDED(qx::model::GetUnreadPageSize(model, page, width, height))) {
            // Extents hold the highest coordinate, so the size loses one here and regains it when
            // printed: width 1016 gives maxX 1015, then 1016 units, or 25.4000 mm.
            maxX = width - 1;
            maxY = height - 1;
        }
        text += CFormat("[page_%d]\r\n", page + 1);
        if (raster) {
            text += CFormat("BitsPerPixel=%d\r\n", model.GetBitsPerPixel());
            text += CFormat("Resolution=%d\r\n", model.GetResolution());
        }
        // Widening to double before adding 1 keeps a maximum at the int limit from overflowing.
        text += CFormat("Width_input=%2.4f\r\nHeight_input=%2.4f\r\n\r\n",
                        (double(maxX) + 1.0) * kMmPerPlotterUnit, (double(maxY) + 1.0) * kMmPerPlotterUnit);
    }
    return WriteReport(path, text);
}

QString ReportPathFor(const QString& inputPath)
{
    return qx::util::ReplaceExtension(inputPath, QStringLiteral("log"));
}

} // namespace qx::convert
