#include "export/raster/TiffExport.h"

#include "codec/LzwEncoder.h"
#include "util/PathHelpers.h"

#include <QFile>
#include <tiffio.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

namespace {

constexpr int kMonoCompressions[] = {COMPRESSION_NONE, COMPRESSION_CCITTFAX3, COMPRESSION_CCITTFAX4,
                                     COMPRESSION_LZW, COMPRESSION_PACKBITS};
constexpr int kColorCompressions[] = {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_PACKBITS};

// Writes a page's rows, as read gives them to the row writer, and closes its directory: S_OK,
// E_OUTOFMEMORY when the rows could not be read, E_FAIL when the file refused them. The page's
// 1-bit rows hold 1 for white; the file says 0 is white, so they are inverted unless the user
// asks for a negative. LZW strips are coded here, byte for byte as the library would code them
// but in a fraction of its time, and handed to it whole.
HRESULT WriteTiffPage(TIFF* tif, int depth, int width, bool invert, bool lzw,
                      const std::function<bool(const std::function<bool(int, BYTE*)>&)>& read)
{
    const bool invertRows = depth == 1 && !invert;
    const std::size_t rowBytes = std::size_t(qx::DibStride(width, depth));
    std::unique_ptr<qx::lzw::CLzwEncoder> coder;
    std::uint32_t rowsPerStrip = 0, height = 0;
    const tmsize_t scanline = TIFFScanlineSize(tif);
    if (lzw && TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip) == 1 &&
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) == 1 && rowsPerStrip > 0 && scanline > 0 &&
        std::size_t(scanline) <= rowBytes) {
        try {
            coder = std::make_unique<qx::lzw::CLzwEncoder>();
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }
    std::uint32_t strip = 0, rowInStrip = 0;
    bool written = true;
    const bool complete = read([&](int y, BYTE* row) {
        if (depth == 24) {
            for (int x = 0; x < width; ++x)
                std::swap(row[3 * x], row[3 * x + 2]);
        } else if (invertRows) {
            for (std::size_t i = 0; i < rowBytes; ++i)
                row[i] = BYTE(~row[i]);
        }
        if (!coder) {
            written = TIFFWriteScanline(tif, row, std::uint32_t(y), 0) == 1;
            return written;
        }
        coder->Add(row, std::size_t(scanline));
        if (++rowInStrip == rowsPerStrip || std::uint32_t(y) + 1 == height) {
            std::size_t size = 0;
            const BYTE* coded = coder->Finish(size);
            written =
                TIFFWriteRawStrip(tif, strip++, const_cast<BYTE*>(coded), tmsize_t(size)) == tmsize_t(size);
            coder->Begin();
            rowInStrip = 0;
        }
        return written;
    });
    // A page that could not be read (no memory) is not kept in the file.
    if (!complete && written)
        return E_OUTOFMEMORY;
    return TIFFWriteDirectory(tif) == 1 && written ? S_OK : E_FAIL;
}

template <std::size_t N> int Offered(int value, const int (&offered)[N], int fallback)
{
    return std::find(std::begin(offered), std::end(offered), value) != std::end(offered) ? value : fallback;
}

} // namespace

CTiffExport::CTiffExport(const qx::exporter::ExporterSettings& settings) : CRasterExport(settings) {}

CTiffExport::~CTiffExport()
{
    FinishPage();
    CloseTiff();
}

int CTiffExport::MonoCompression() const
{
    return Offered(ExportSettings().tiffMonoCompression, kMonoCompressions, COMPRESSION_CCITTFAX4);
}

int CTiffExport::ColorCompression() const
{
    return Offered(ExportSettings().tiffColorCompression, kColorCompressions, COMPRESSION_LZW);
}

HRESULT CTiffExport::FinishPage()
{
    if (m_Writer.joinable())
        m_Writer.join();
    m_bWritingLent = false;
    if (!m_bPagePending)
        return m_hrPageLost;
    m_bPagePending = false;
    if (FAILED(m_hrWritten)) {
        Output().SetFailed();
        m_hrPageLost = m_hrWritten;
        return m_hrWritten;
    }
    ++m_nPagesWritten;
    return S_OK;
}

void CTiffExport::EndImageLoans()
{
    // A failed page marks the output failed; the next page or End tells it.
    if (m_bWritingLent)
        FinishPage();
    CRasterExport::EndImageLoans();
}

void CTiffExport::CloseTiff()
{
    if (m_pTiff) {
        TIFFClose(m_pTiff);
        m_pTiff = nullptr;
    }
}

HRESULT CTiffExport::SetPageExtent(double x0, double y0, double x1, double y1)
{
    // Pages with pictures that only combine correctly in colour are drawn at 8 bits and reduced
    // to black and white when they are written.
    // On a 1-bit page every pen draws ink, as on the other raster outputs: a light colour
    // (yellow, cyan) is not lost as paper.
    const int bits = m_bDeferredMonochrome ? 8 : RasterBitsSetting();
    return CreatePageRaster(x0, y0, x1, y1, {bits, bits, true, true});
}

HRESULT CTiffExport::Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount)
{
    FinishPage();
    CloseTiff();
    Output().Discard();
    SetOutput(path, pageCount);
    m_nPagesWritten = 0;
    m_hrPageLost = S_OK;
    if (FAILED(SetPageExtent(x0, y0, x1, y1)))
        return E_OUTOFMEMORY;
    if (FAILED(Output().Open(path)))
        return E_FAIL;
    // The library writes the private file by its own name.
    QByteArray name;
    if (!qx::util::GetShortPathA(Output().TempPath(), name))
        name = QFile::encodeName(Output().TempPath());
    m_pTiff = TIFFOpen(name.constData(), ExportSettings().intelTiff ? "wl" : "wb");
    if (!m_pTiff) {
        Output().Discard();
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CTiffExport::NewPage()
{
    // The page before goes into the file first: the directories follow the pages.
    const HRESULT before = FinishPage();
    if (FAILED(before))
        return before;
    if (!m_pTiff || !HasPage())
        return E_FAIL;
    const bool deferred = m_bDeferredMonochrome != 0;
    const int depth = deferred ? 1 : GetPageBits();
    const int compression = depth == 1 ? MonoCompression() : ColorCompression();
    const int width = GetPageWidth(), height = GetPageHeight();
    const bool invert = ExportSettings().invertRaster != 0;
    const bool lzw = compression == COMPRESSION_LZW;
    TIFF* tif = m_pTiff;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(height));
    if (depth != 1 && depth != 4 && depth != 8 && depth != 24) {
        CloseTiff();
        Output().SetFailed();
        return E_FAIL;
    }
    const int photometric = depth == 1    ? PHOTOMETRIC_MINISWHITE
                            : depth == 24 ? PHOTOMETRIC_RGB
                                          : PHOTOMETRIC_PALETTE;
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, depth == 24 ? 8 : depth);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, depth == 24 ? 3 : 1);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    if (depth == 1)
        TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    std::vector<std::uint16_t> red, green, blue;
    if (photometric == PHOTOMETRIC_PALETTE) {
        const int entries = 1 << depth;
        red.resize(std::size_t(entries));
        green.resize(std::size_t(entries));
        blue.resize(std::size_t(entries));
        for (int i = 0; i < entries; ++i) {
            const DWORD quad = PagePaletteEntry(depth, i);
            DWORD r = (quad >> 16) & 0xFF, g = (quad >> 8) & 0xFF, b = quad & 0xFF;
            // A negative swaps paper and ink: white and black trade places.
            if (invert && quad == 0xFFFFFF)
                r = g = b = 0;
            else if (invert && quad == 0)
                r = g = b = 0xFF;
            // TIFF colour maps run to 65535 for full intensity: 255 x 257, not 255 x 256.
            red[std::size_t(i)] = std::uint16_t(r * 257);
            green[std::size_t(i)] = std::uint16_t(g * 257);
            blue[std::size_t(i)] = std::uint16_t(b * 257);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, double(m_nUnitsPerInch));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, double(m_nUnitsPerInch));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_SOFTWARE, "Quorvex");
    TIFFSetField(tif, TIFFTAG_ARTIST, "Oltrane Systemworks");
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);

    // The page goes out row by row as it is read, without a copy of the page at its depth.
    auto held = std::make_shared<HeldPage>();
    if (TakeHeldPage(*held)) {
        ClearPage();
        m_bPagePending = true;
        m_bWritingLent = held->picture.copy.isNull();
        m_hrWritten = S_OK;
        try {
            m_Writer = std::thread([this, tif, depth, width, invert, lzw, deferred, held] {
                m_hrWritten = WriteTiffPage(tif, depth, width, invert, lzw, [&](const auto& take) {
                    return HeldPageRows(*held, depth, deferred, take);
                });
            });
            return S_OK;
        } catch (const std::system_error&) {
            // Without a thread the page is written here.
            m_hrWritten = WriteTiffPage(tif, depth, width, invert, lzw, [&](const auto& take) {
                return HeldPageRows(*held, depth, deferred, take);
            });
            return FinishPage();
        }
    }
    HRESULT hr = WriteTiffPage(tif, depth, width, invert, lzw,
                               [&](const auto& take) { return PageRows(depth, deferred, take); });
    ClearPage();
    if (FAILED(hr)) {
        Output().SetFailed();
        return hr;
    }
    ++m_nPagesWritten;
    return S_OK;
}

HRESULT CTiffExport::End()
{
    FinishPage();
    ReleasePage();
    if (!m_pTiff) {
        Output().Discard();
        return E_FAIL;
    }
    const bool flushed = TIFFFlush(m_pTiff) == 1;
    CloseTiff();
    if (!flushed || m_nPagesWritten == 0) {
        Output().Discard();
        return E_FAIL;
    }
    return Output().Commit();
}
