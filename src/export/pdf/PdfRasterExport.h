// The raster PDF writer: every page is drawn into a page raster by the raster output device and
// becomes the page's only image, placed over the whole page. The file around the images (header,
// catalog, page tree, metadata, output profile, cross-reference table, trailer and the hand-off
// to the encrypter) is the vector writer's, in its layout for picture-only documents.
#pragma once

#include "export/pdf/PdfExport.h"
#include "export/raster/RasterExport.h"

class CPDFRasterExport : public CRasterExport {
public:
    // Takes "RasterDPI", "PDF Compression" and "pdfstd" from the settings given.
    explicit CPDFRasterExport(const qx::exporter::ExporterSettings& settings = {});
    ~CPDFRasterExport() override;

    // Where the encrypter lives (the settings' path when not set).
    void SetEncrypterPath(const QString& path) { m_Document.SetEncrypterPath(path); }

    HRESULT Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount) override;
    HRESULT End() override;
    HRESULT NewPage() override;
    HRESULT SetPageExtent(double x0, double y0, double x1, double y1) override;

private:
    // The page raster becomes the page's image over the rectangle (pixels); S_FALSE when the
    // page has its image already.
    HRESULT AddPageImage(double x0, double y0, double x1, double y1);
    // The page raster of the depth "RasterBitsPerPixel" asks for now.
    PageVariant Variant(bool keepSameSize) const;

    CPDFExport m_Document;
    // PDF units (1/72 inch) per pixel.
    double m_dScale = 1.0;
};
