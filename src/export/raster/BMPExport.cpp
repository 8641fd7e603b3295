/*
 * Writes one page raster as an uncompressed bitmap. Begin and SetPageExtent both have the base
 * class build the page from the same Variant; End then takes that page and writes header, palette
 * and rows in file order before committing. One palette helper serves both the size check and the
 * header, so the two agree.
 */
#include "export/raster/BMPExport.h"

#include "export/raster/RasterBytes.h"

namespace {

constexpr std::uint64_t kBmpHeaderSize = 54;

std::uint64_t BmpPaletteSize(int bits)
{
    // Four bytes for each of 2^bits colours: 8 bits give 1024, 1 bit gives 8.
    return bits <= 8 ? 4u << bits : 0;
}

} // namespace

CBMPExport::CBMPExport(const qx::exporter::ExporterSettings& settings) : CRasterExport(settings)
{
    m_bMultiPage = 0;
    m_nUnitsPerInch = settings.rasterDpi;
}

bool CBMPExport::PageFitsFormat(std::int64_t width, std::int64_t height, int bits) const
{
    const std::uint64_t size =
        kBmpHeaderSize + BmpPaletteSize(bits) + qx::DibStride(width, bits) * std::uint64_t(height);
    // Width and height are signed 32-bit fields in the header, hence the tighter bound on them.
    return width <= INT32_MAX && height <= INT32_MAX && size <= 0xFFFFFFFFu;
}

HRESULT CBMPExport::Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount)
{
    return BeginRasterFile(path, pageCount, x0, y0, x1, y1, Variant());
}

CRasterExport::PageVariant CBMPExport::Variant() const
{
    // A 1-bit page draws every pen as ink, as the other raster outputs do.
    const int bits = RasterBitsSetting();
    return {bits, bits, true, true};
}

HRESULT CBMPExport::SetPageExtent(double x0, double y0, double x1, double y1)
{
    return CreatePageRaster(x0, y0, x1, y1, Variant());
}

HRESULT CBMPExport::End()
{
    qx::PackedDib page;
    // On failure nothing has been written yet.
    if (const HRESULT hr = TakePage(page); FAILED(hr))
        return hr;
    const int bits = page.BitCount();
    const std::uint64_t palette = BmpPaletteSize(bits);
    std::string header;
    header += "BM";
    qx::exporter::AppendLE32(header, std::uint32_t(kBmpHeaderSize + palette + page.ImageSize()));
    qx::exporter::AppendLE32(header, 0);
    // Where the pixels start: 54 + 1024 = 1078 at 8 bits, 54 at 24.
    qx::exporter::AppendLE32(header, std::uint32_t(kBmpHeaderSize + palette));
    qx::exporter::AppendLE32(header, 40);
    qx::exporter::AppendLE32(header, std::uint32_t(page.Width()));
    // A positive height tells readers that the bottom row comes first.
    qx::exporter::AppendLE32(header, std::uint32_t(page.RowCount()));
    qx::exporter::AppendLE16(header, 1);
    qx::exporter::AppendLE16(header, std::uint32_t(bits));
    // Compression, image size, resolutions and colour counts all 0.
    header.append(24, '\0');
    // Adds nothing at 24 bits, where the palette size is 0.
    header.append(reinterpret_cast<const char*>(page.Palette()), std::size_t(palette));
    WriteOutput(header);
    // The rows are stored bottom row first, padded to whole words, as the file keeps them.
    WriteOutput(std::string_view(reinterpret_cast<const char*>(page.Bits()), page.ImageSize()));
    return Output().Commit();
}
