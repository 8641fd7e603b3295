#include "export/hpgl/HPRTLExport.h"

#include "export/hpgl/HPGLExport.h"
#include "export/hpgl/PclRaster.h"
#include "model/DibTransform.h"
#include "model/RecordFormat.h"
#include "platform/Format.h"

namespace {

using qx::model::ClampToInt;

} // namespace

CHPRTLExport::CHPRTLExport(const qx::exporter::ExporterSettings& settings)
    : CRasterExport(settings), m_nDpi(settings.rasterDpi)
{
    m_nUnitsPerInch = m_nDpi;
    m_bRaster = 1;
    m_bMultiPage = 1;
}

HRESULT CHPRTLExport::Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount)
{
    // No page can be drawn at a resolution of no dots: refused as every raster format refuses it,
    // not written at some other resolution than the one asked for.
    if (m_nDpi <= 0)
        return E_FAIL;
    const int bits = RasterBitsSetting();
    if (FAILED(BeginRasterFile(path, pageCount, x0, y0, x1, y1, {bits, bits, true, false})))
        return E_FAIL;
    m_nRotation = 0;
    const double toPlotter = 1016.0 / m_nDpi;
    WriteOutput(HpglPlotHeader(ClampToInt(x0), ClampToInt(y0), ClampToInt(x1 * toPlotter),
                               ClampToInt(y1 * toPlotter)));
    m_bPortrait = (y1 - y0) > (x1 - x0);
    m_nBlocksWritten = 0;
    m_bDrawnSinceNewPage = false;
    return S_OK;
}

HRESULT CHPRTLExport::WriteRaster(const qx::PackedDib& page)
{
    const int w = int(page.Width()), h = page.RowCount();
    // The plot lies with its long side along x; a page taller than wide is turned a quarter round
    // so that it reads back standing, as it was drawn.
    const int rotation = m_bPortrait ? 90 : 0;
    if (rotation != m_nRotation) {
        WriteOutput(qx::CFormat("RO%d;", rotation));
        m_nRotation = rotation;
    }
    // The raster's first row lands at the pen: a landscape sheet takes the page turned half
    // round from its far corner.
    WriteOutput(
        qx::CFormat("PU;PA%d,%d;", m_bPortrait ? 0 : ClampToInt((w + 1) / double(m_nDpi) * 1016.0), 0));
    qx::PackedDib turned;
    if (!m_bPortrait) {
        turned = qx::model::TurnDibBits(page.data(), page.Bits(), page.ImageSize(), 2);
        if (turned.isNull())
            return E_FAIL;
    }
    const qx::PackedDib& raster = m_bPortrait ? page : turned;
    const std::string block = qx::exporter::PclRasterBlock(raster, ClampToInt(w / double(m_nDpi) * 720.0),
                                                           ClampToInt(h / double(m_nDpi) * 720.0));
    if (block.empty())
        return 1;
    WriteOutput(block);
    return S_OK;
}

HRESULT CHPRTLExport::WritePage()
{
    if (!HasPage())
        return E_FAIL;
    const qx::PackedDib page = PageDib();
    if (page.isNull())
        return E_OUTOFMEMORY;
    if (m_nBlocksWritten > 0) {
        // A later page has a size of its own: the plotter is told it, and which way it lies.
        const double toPlotter = 1016.0 / m_nDpi;
        WriteOutput("PG;\r\n" + HpglPageHeader(0, 0, ClampToInt(GetPageWidth() * toPlotter),
                                               ClampToInt(GetPageHeight() * toPlotter)));
        m_bPortrait = GetPageHeight() > GetPageWidth();
    }
    ++m_nBlocksWritten;
    m_bDrawnSinceNewPage = false;
    return WriteRaster(page);
}

HRESULT CHPRTLExport::SetPageExtent(double x0, double y0, double x1, double y1)
{
    // The first page is built at Begin; each later one starts blank at its own size, so that a
    // larger page is not cut to the size of the first.
    if (m_nBlocksWritten == 0 || m_bDrawnSinceNewPage)
        return CRasterExport::SetPageExtent(x0, y0, x1, y1);
    return RebuildPage(x0, y0, x1, y1);
}

HRESULT CHPRTLExport::NewPage()
{
    const HRESULT hr = WritePage();
    ClearPage();
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CHPRTLExport::End()
{
    if (!Output().IsOpen())
        return E_FAIL;
    // The replay ends every page with NewPage; a page drawn after the last one, or a conversion
    // that never advanced, still goes out here.
    HRESULT hr = S_OK;
    if (m_nBlocksWritten == 0 || m_bDrawnSinceNewPage)
        hr = WritePage();
    WriteOutput("PU;SP0;PG;\r\n");
    ReleasePage();
    if (hr == E_OUTOFMEMORY) {
        Output().Discard();
        return hr;
    }
    return CExport::End();
}

// Every drawing call marks the open page as one that must go out.
HRESULT CHPRTLExport::Line(double x1, double y1, double x2, double y2)
{
    m_bDrawnSinceNewPage = true;
    return CRasterExport::Line(x1, y1, x2, y2);
}

HRESULT CHPRTLExport::Polyline(const DPOINT* points, int count)
{
    m_bDrawnSinceNewPage = true;
    return CRasterExport::Polyline(points, count);
}

HRESULT CHPRTLExport::Polygon(const DPOINT* points, int count)
{
    m_bDrawnSinceNewPage = true;
    return CRasterExport::Polygon(points, count);
}

HRESULT CHPRTLExport::Circle(double cx, double cy, double radius, BYTE filled)
{
    m_bDrawnSinceNewPage = true;
    return CRasterExport::Circle(cx, cy, radius, filled);
}

HRESULT CHPRTLExport::Rectangle(double x1, double y1, double x2, double y2, BYTE filled)
{
    m_bDrawnSinceNewPage = true;
    return CRasterExport::Rectangle(x1, y1, x2, y2, filled);
}

HRESULT CHPRTLExport::PolyPolygon(const DPOINT* points, const int* counts, int polygonCount)
{
    m_bDrawnSinceNewPage = true;
    return CRasterExport::PolyPolygon(points, counts, polygonCount);
}

HRESULT CHPRTLExport::PolyPolyline(const DPOINT* points, const int* counts, int polylineCount)
{
    m_bDrawnSinceNewPage = true;
    return CRasterExport::PolyPolyline(points, counts, polylineCount);
}

HRESULT CHPRTLExport::Image(double x1, double y1, double x2, double y2, const BYTE* dib, std::size_t dibSize,
                            DWORD rop, int transparent)
{
    m_bDrawnSinceNewPage = true;
    return CRasterExport::Image(x1, y1, x2, y2, dib, dibSize, rop, transparent);
}
