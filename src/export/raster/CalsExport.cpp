#include "export/raster/CalsExport.h"

#include "export/raster/CCITTG4Comp.h"
#include "platform/Format.h"

#include <algorithm>
#include <new>
#include <vector>

CCalsExport::CCalsExport(const qx::exporter::ExporterSettings& settings) : CRasterExport(settings)
{
    m_bMultiPage = 0;
}

bool CCalsExport::PageFitsFormat(std::int64_t width, std::int64_t height, int) const
{
    return width <= 999999 && height <= 999999 && width <= CCITTG4Compressor::kMaxWidth &&
           m_nUnitsPerInch >= 0 && m_nUnitsPerInch <= 9999;
}

HRESULT CCalsExport::Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount)
{
    return BeginRasterFile(path, pageCount, x0, y0, x1, y1, kVariant);
}

HRESULT CCalsExport::SetPageExtent(double x0, double y0, double x1, double y1)
{
    return CreatePageRaster(x0, y0, x1, y1, kVariant);
}

std::string CCalsExport::BuildHeader(int width, int height, int dpi)
{
    const std::string records[] = {
        "srcdocid: NONE",
        "dstdocid: NONE",
        "txtfilid: NONE",
        "figid: NONE",
        "srcgph: NONE",
        "doccls: NONE",
        "rtype: 1",
        "rorient: 000,270",
        qx::CFormat("rpelcnt: %06d,%06d", width, height),
        qx::CFormat("rdensty: %04d", dpi),
        "notes: NONE",
    };
    std::string header(kHeaderSize, ' ');
    std::size_t slot = 0;
    for (const std::string& r : records) {
        header.replace(slot * kRecordSize, std::min<std::size_t>(r.size(), kRecordSize), r, 0, kRecordSize);
        ++slot;
    }
    return header;
}

HRESULT CCalsExport::End()
{
    qx::PackedDib page;
    if (const HRESULT hr = TakePage(page); FAILED(hr))
        return hr;
    const int width = page.Width(), height = page.RowCount();
    WriteOutput(BuildHeader(width, height, m_nUnitsPerInch));
    // The page's rows hold 1 for white; the code wants 1 for black, so they are inverted unless
    // the user asks for a negative.
    const std::ptrdiff_t stride = std::ptrdiff_t(page.Stride());
    try {
        // A buffer of 128 rows, as far as that stays a modest block.
        std::vector<BYTE> buffer(std::clamp<std::size_t>(page.Stride() * 128, 4096, std::size_t{1} << 20));
        // The page is stored bottom row first: the coder walks it from its top row down.
        CCITTG4Comp coder(page.ScanLineFromTop(0), -stride, height, !ExportSettings().invertRaster, Output());
        if (coder.Compress(buffer.data(), int(buffer.size()), width, height) != 0)
            Output().SetFailed();
    } catch (const std::bad_alloc&) {
        Output().Discard();
        return E_OUTOFMEMORY;
    }
    return Output().Commit();
}
