#include "export/pdf/PdfRasterExport.h"

CPDFRasterExport::CPDFRasterExport(const qx::exporter::ExporterSettings& settings)
    : CRasterExport(settings), m_Document(settings)
{
    m_bMultiPage = 1;
    // A resolution of 0 or less is refused at Begin rather than divided by.
    m_dScale = m_nUnitsPerInch > 0 ? 72.0 / m_nUnitsPerInch : 0.0;
    m_Document.SetRasterLayout();
}

CPDFRasterExport::~CPDFRasterExport() = default;

CRasterExport::PageVariant CPDFRasterExport::Variant(bool keepSameSize) const
{
    const int bits = RasterBitsSetting();
    return {bits, bits, true, keepSameSize};
}

HRESULT CPDFRasterExport::Begin(const QString& path, double x0, double y0, double x1, double y1,
                                int pageCount)
{
    if (m_nUnitsPerInch <= 0)
        return E_FAIL;
    // The page raster is made before the file: a page over the memory budget leaves no file.
    if (FAILED(CreatePageRaster(x0, y0, x1, y1, Variant(false))))
        return E_OUTOFMEMORY;
    SetOutput(path, pageCount);
    m_Document.TakeProtection(*this);
    const HRESULT hr =
        m_Document.Begin(path, x0 * m_dScale, y0 * m_dScale, x1 * m_dScale, y1 * m_dScale, pageCount);
    if (FAILED(hr))
        ReleasePage();
    return hr;
}

HRESULT CPDFRasterExport::SetPageExtent(double x0, double y0, double x1, double y1)
{
    if (m_nUnitsPerInch <= 0 || FAILED(CreatePageRaster(x0, y0, x1, y1, Variant(true))))
        return E_FAIL;
    return m_Document.SetPageExtent(x0 * m_dScale, y0 * m_dScale, x1 * m_dScale, y1 * m_dScale);
}

HRESULT CPDFRasterExport::AddPageImage(double x0, double y0, double x1, double y1)
{
    if (!m_Document.PageOpenWithoutImage())
        return S_FALSE;
    if (!HasPage())
        return E_FAIL;
    return m_Document.AddImage(x0 * m_dScale, y0 * m_dScale, x1 * m_dScale, y1 * m_dScale, PageDib());
}

HRESULT CPDFRasterExport::NewPage()
{
    const HRESULT added = AddPageImage(0, 0, GetPageWidth(), GetPageHeight());
    if (FAILED(added))
        return added;
    ClearPage();
    return m_Document.NewPage();
}

HRESULT CPDFRasterExport::End()
{
    // A page drawn but not closed by NewPage is still the document's.
    if (HasPage() && m_Document.PageOpenWithoutImage())
        AddPageImage(0, 0, GetPageWidth(), GetPageHeight());
    ReleasePage();
    // A page the replay could not finish leaves no document.
    if (FAILED(OutputFailure()))
        m_Document.FailOutput(OutputFailure());
    return m_Document.End();
}
