/*
 * Builds a PCX file from a page raster: a 128-byte header, the run-length coded rows from the top
 * down, and a trailing palette for 1-bit and 8-bit pages. End takes the raster Begin asked for and
 * reuses one string as the buffer for each part. A 24-bit page is split into three planes, each
 * coded separately.
 */
#include "export/raster/PCXExport.h"

#include "export/raster/RasterBytes.h"

namespace {

constexpr std::int64_t kMaxField = 0xFFFF;

// Counts the bytes of one plane without row padding: 10 pixels take 2 bytes at 1 bit, 5 at 4 bits
// and 10 at 8 or 24 bits.
std::int64_t BytesPerLine(std::int64_t width, int bits)
{
    switch (bits) {
    case 1:
        return (width + 7) / 8;
    case 4:
        return (width + 1) / 2;
    default:
        return width;
    }
}

void AppendRgb(std::string& out, const qx::PackedDib& page, int entries)
{
    for (int i = 0; i < entries; ++i) {
        const DWORD quad = page.PaletteEntry(i);
        out += char((quad >> 16) & 0xFF);
        out += char((quad >> 8) & 0xFF);
        out += char(quad & 0xFF);
    }
}

} // namespace

CPCXExport::CPCXExport(const qx::exporter::ExporterSettings& settings) : CRasterExport(settings)
{
    m_bMultiPage = 0;
}

bool CPCXExport::PageFitsFormat(std::int64_t width, std::int64_t height, int bits) const
{
    // The header stores last coordinates, so a side of 65536 passes here, though at 8 or 24 bits
    // the bytes per line stop the width at 65535.
    return width - 1 <= kMaxField && height - 1 <= kMaxField && BytesPerLine(width, bits) <= kMaxField &&
           m_nUnitsPerInch >= 0 && m_nUnitsPerInch <= kMaxField;
}

HRESULT CPCXExport::Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount)
{
    const int bits = RasterBitsSetting();
    return BeginRasterFile(path, pageCount, x0, y0, x1, y1, {bits, bits, true, false});
}

void CPCXExport::WriteRleRow(const BYTE* row, std::size_t length, std::string& out)
{
    std::size_t i = 0;
    while (i < length) {
        const BYTE b = row[i];
        std::size_t n = 1;
        while (n < 63 && i + n < length && row[i + n] == b)
            ++n;
        // A lone byte of 0xC0 or more would read as a count, so it gets one too: 05 05 05 C1
        // becomes C3 05 C1 C1.
        if (n > 1 || b >= 0xC0)
            out += char(0xC0 + n);
        out += char(b);
        i += n;
    }
}

HRESULT CPCXExport::End()
{
    qx::PackedDib page;
    if (const HRESULT hr = TakePage(page); FAILED(hr))
        return hr;
    const int bits = page.BitCount();
    const int width = page.Width(), height = page.RowCount();
    const std::size_t bytesPerLine = std::size_t(BytesPerLine(width, bits));
    std::string out;
    out += char(10);
    out += char(5);
    out += char(1);
    out += char(bits == 24 ? 8 : bits);
    qx::exporter::AppendLE16(out, 0);
    qx::exporter::AppendLE16(out, 0);
    qx::exporter::AppendLE16(out, std::uint32_t(width - 1));
    qx::exporter::AppendLE16(out, std::uint32_t(height - 1));
    qx::exporter::AppendLE16(out, std::uint32_t(m_nUnitsPerInch));
    qx::exporter::AppendLE16(out, std::uint32_t(m_nUnitsPerInch));
    std::string header16;
    if (bits == 1 || bits == 4)
        AppendRgb(header16, page, bits == 1 ? 2 : 16);
    header16.resize(48, '\0');
    out += header16;
    out += char(0);
    out += char(bits == 24 ? 3 : 1);
    qx::exporter::AppendLE16(out, std::uint32_t(bytesPerLine));
    qx::exporter::AppendLE16(out, 1);
    out.resize(128, '\0');
    WriteOutput(out);

    std::vector<BYTE> plane(bits == 24 ? std::size_t(width) : 0);
    for (int y = 0; y < height; ++y) {
        const BYTE* row = page.ScanLineFromTop(y);
        out.clear();
        if (bits == 24) {
            // Red, green and blue planes one after the other; the page keeps blue first.
            for (int channel = 2; channel >= 0; --channel) {
                for (int x = 0; x < width; ++x)
                    plane[std::size_t(x)] = row[3 * x + channel];
                WriteRleRow(plane.data(), plane.size(), out);
            }
        } else {
            // Passing bytesPerLine, not the stride, leaves out the padding at the end of a stored
            // row.
            WriteRleRow(row, bytesPerLine, out);
        }
        WriteOutput(out);
    }
    if (bits == 1 || bits == 8) {
        out.assign(1, char(12));
        AppendRgb(out, page, bits == 1 ? 2 : 256);
        // One leading byte and 256 entries of 3 bytes make 769; a 1-bit page fills two entries and
        // the rest stay zero.
        out.resize(769, '\0');
        WriteOutput(out);
    }
    return Output().Commit();
}
