// TIFF files: every page of a document as one directory of one file, at the raster output depth,
// compressed as the settings say (one choice for 1-bit pages, one for the others).
#pragma once

#include "export/raster/RasterExport.h"

#include <thread>

struct tiff;

class CTiffExport : public CRasterExport {
public:
    explicit CTiffExport(const qx::exporter::ExporterSettings& settings = {});
    ~CTiffExport() override;

    // Builds the first page raster and creates the output privately; E_FAIL when the file
    // cannot be created, E_OUTOFMEMORY when the page cannot be had.
    HRESULT Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount) override;
    // Rebuilds the page raster only when the page's pixel size changes.
    HRESULT SetPageExtent(double x0, double y0, double x1, double y1) override;
    // Writes the page as the next directory and clears the page for the one that follows.
    HRESULT NewPage() override;
    // A page still being written from a lent picture is finished first.
    void EndImageLoans() override;
    // Closes the file and gives it its name; E_FAIL, and no file, when any page was lost or no
    // page was written.
    HRESULT End() override;

    // The compression numbers the settings may choose; any other value takes the default.
    int MonoCompression() const;
    int ColorCompression() const;

private:
    void CloseTiff();
    // Waits for the page still being written and counts it; its failure (E_OUTOFMEMORY when its
    // rows could not be read, E_FAIL when the file refused them) marks the output failed and is
    // answered from then on.
    HRESULT FinishPage();

    tiff* m_pTiff = nullptr;
    int m_nPagesWritten = 0;
    // A page that is only its picture (a scan, a rasterised page) is written on a thread of its
    // own while the next page is read and drawn; one page at a time, in page order.
    std::thread m_Writer;
    HRESULT m_hrWritten = S_OK;
    HRESULT m_hrPageLost = S_OK;
    bool m_bPagePending = false;
    // The page being written reads a picture the replay lent.
    bool m_bWritingLent = false;
};
