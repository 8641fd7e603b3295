/*
 * Turns an export format number into an output device. A constant table pairs each number with a
 * creation function and a vector PDF flag; CreateExporter looks the number up, calls that function
 * with the caller's settings and turns the outcome into an HRESULT. HasExporter searches the same
 * table, so the two agree on which formats exist. The caller owns the device it gets.
 */
#include "export/ExporterFactory.h"

#include "export/EPSExport.h"
#include "export/GerberExport.h"
#include "export/SvgExport.h"
#include "export/cgm/CGMExport.h"
#include "export/dwf/DWFExport.h"
#include "export/hpgl/HPGLExport.h"
#include "export/hpgl/HPRTLExport.h"
#include "export/metafile/EMFExport.h"
#include "export/metafile/WMFExport.h"
#include "export/dxf/DXFExport.h"
#include "export/dxf/DXF_R12_Export.h"
#include "export/pdf/PdfExport.h"
#include "export/pdf/PdfRasterExport.h"
#include "export/raster/BMPExport.h"
#include "export/raster/CalsExport.h"
#include "export/raster/JPEG2000Export.h"
#include "export/raster/JPEGExport.h"
#include "export/raster/PCXExport.h"
#include "export/raster/PNGExport.h"
#include "export/raster/TiffExport.h"

#include <new>
#include <type_traits>

namespace qx::exporter {

namespace {

// The test runs at compile time, so the branch not taken need not compile for T. A
// default-constructible device that loses its settings constructor still builds here, but no
// longer receives the user's switches.
template <class T> std::unique_ptr<CExport> Make(const ExporterSettings& settings)
{
    if constexpr (std::is_constructible_v<T, const ExporterSettings&>)
        return std::make_unique<T>(settings);
    else
        return std::make_unique<T>();
}

// One DXF format, two layouts: Release 12 when the user asks for compatibility, else DXF 2000.
std::unique_ptr<CExport> MakeDxf(const ExporterSettings& settings)
{
    if (settings.acadR12)
        return std::make_unique<CDXF_R12_Export>(settings);
    return std::make_unique<CDXFExport>(settings);
}

struct ExporterRow {
    int format;
    std::unique_ptr<CExport> (*create)(const ExporterSettings&);
    bool vectorPdf;
};

// One row per format that has a writer; the others answer E_FAIL until theirs exists.
constexpr ExporterRow kExporters[] = {
    {1, &Make<CPDFExport>, true},
    {2, &Make<CPDFRasterExport>, false},
    {3, &Make<CEPSExport>, false},
    {4, &Make<CDWFExport>, false},
    {5, &MakeDxf, false},
    {6, &Make<CCalsExport>, false},
    {7, &Make<CCGMExport>, false},
    {8, &Make<CGerberExport>, false},
    {9, &Make<CHPGLExport>, false},
    {10, &Make<CHPRTLExport>, false},
    {11, &Make<CJPEGExport>, false},
    {12, &Make<CJPEG2000Export>, false},
    {13, &Make<CPCXExport>, false},
    {14, &Make<CPNGExport>, false},
    {15, &Make<CSvgExport>, false},
    {16, &Make<CTiffExport>, false},
    {17, &Make<CBMPExport>, false},
    {18, &Make<CEMFExport>, false},
    {19, &Make<CWMFExport>, false},
};

// Rows are matched by number, not by position, so their order is free.
const ExporterRow* FindRow(int format)
{
    for (const ExporterRow& row : kExporters)
        if (row.format == format)
            return &row;
    return nullptr;
}

} // namespace

bool HasExporter(int format)
{
    return FindRow(format) != nullptr;
}

HRESULT CreateExporter(int format, std::unique_ptr<CExport>& device, int& vectorPdf,
                       const ExporterSettings& settings)
{
    if (format < 1 || format > 19)
        return E_FAIL;
    const ExporterRow* row = FindRow(format);
    if (!row)
        return E_FAIL;
    try {
        // Success destroys any device the caller passed in. Only a failed allocation becomes a
        // result; other exceptions reach the caller.
        device = row->create(settings);
    } catch (const std::bad_alloc&) {
        device.reset();
        return E_OUTOFMEMORY;
    }
    // Raised but not cleared here, so the caller sets it to 0 beforehand: format 1 makes it 1,
    // while format 2 leaves it alone.
    if (row->vectorPdf)
        vectorPdf = 1;
    return device ? S_OK : E_OUTOFMEMORY;
}

} // namespace qx::exporter
