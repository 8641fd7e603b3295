// The vector PDF writer: one forward pass that writes its own objects, cross-reference table and
// trailer while the pages are replayed into it. Raster images become image XObjects (Flate or
// Group 4), raster fill patterns tiling patterns; PDF/A-2B metadata and an sRGB output intent on
// request; very large pages get a user unit. A file with a password or withheld permissions is
// written privately first and then encrypted by the sibling program into the output name.
#pragma once

#include "export/DeflateStream.h"
#include "export/Export.h"
#include "export/pdf/PdfPageInfo.h"
#include "platform/PackedDib.h"
#include "platform/TempFile.h"

#include <QDateTime>
#include <string>
#include <string_view>
#include <vector>

class CPDFExport : public CExport {
public:
    static constexpr int kContentBufferSize = 64000;
    static constexpr int kMaxPatterns = 1024;
    static constexpr int kExtraImages = 1024;

    // Reads "PDF Compression", "pdftransp" and "pdfstd" from the settings.
    explicit CPDFExport(const qx::exporter::ExporterSettings& settings = {});
    ~CPDFExport() override;

    // Chooses the user unit of pages whose larger side (inches) is too large for plain points.
    void SetUserUnit(double largestSideInches);
    int GetUserUnit() const { return m_nUserUnit; }
    // A point, also on pages measured in a larger user unit.
    double GetFinestStep() const override { return 1.0 / m_nUserUnit; }
    int GetPdfAPart() const { return m_nPdfA; }
    void SetPdfAPart(int part) { m_nPdfA = part; }
    void SetCompression(int on) { m_bCompress = on; }
    // Where the encrypter lives (the settings' path when not set).
    void SetEncrypterPath(const QString& path) { m_strEncrypter = path; }

    // The skeleton of a document whose every page is one picture, for the raster PDF writer:
    // no reserved object (XMP 6, profile 7, pages from 8), the page tree named before the
    // outlines, page boxes in whole points, one deflated image per page without colour key and
    // no transparency group. Set before Begin.
    void SetRasterLayout() { m_bRasterLayout = true; }
    // Takes over the password and permissions given to another device.
    void TakeProtection(const CExport& from)
    {
        m_strPassword = from.GetPassword();
        m_nPermissions = from.GetPermissions();
    }
    // Places a picture handed over whole (no copy is made) over the rectangle; S_FALSE when the
    // page's image table is full.
    HRESULT AddImage(double x1, double y1, double x2, double y2, qx::PackedDib&& dib);
    // Whether the page being written has not been closed yet and has no picture.
    bool PageOpenWithoutImage() const
    {
        return m_bBegun && m_nCurrentPage < int(m_Pages.size()) &&
               m_Pages[std::size_t(m_nCurrentPage)].images.empty();
    }

    HRESULT Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount) override;
    HRESULT End() override;
    HRESULT NewPage() override;
    HRESULT SetPageExtent(double x0, double y0, double x1, double y1) override;
    HRESULT SetColor(BYTE red, BYTE green, BYTE blue) override;
    HRESULT SetLineWidth(double width) override;
    HRESULT SetRop2(int rop2) override;
    HRESULT SetLineType(int lineType) override;
    HRESULT SetFill(int on, COLORREF background, COLORREF foreground, int patternWidth, int patternHeight,
                    const BYTE* patternBits) override;
    HRESULT Line(double x1, double y1, double x2, double y2) override;
    HRESULT Polyline(const DPOINT* points, int count) override;
    HRESULT Polygon(const DPOINT* points, int count) override;
    HRESULT Circle(double cx, double cy, double radius, BYTE filled) override;
    HRESULT Rectangle(double x1, double y1, double x2, double y2, BYTE filled) override;
    HRESULT PolyPolygon(const DPOINT* points, const int* counts, int polygonCount) override;
    HRESULT Image(double x1, double y1, double x2, double y2, const BYTE* dib, std::size_t dibSize, DWORD rop,
                  int transparent) override;
    HRESULT SetLineAttributes(int lineEnd, int lineJoin, int miterLimit) override;
    HRESULT SetFillMode(int mode) override;

    // The initial graphics state of every content stream.
    void BeginContent();
    // Colours too close to white become black when colour adjustment is on; 1 when changed.
    int AdjustColor(BYTE& red, BYTE& green, BYTE& blue) const;

private:
    // ---- file and streams ----
    void Put(std::string_view bytes);
    void Put(const std::vector<BYTE>& bytes)
    {
        Put(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    void StartObject(int number);
    // Content and image data go through the buffer and, when compressing, through deflate.
    void Content(std::string_view piece);
    void FlushContent();
    // The text of one drawing operation, built in a string kept between operations so that
    // millions of short paths take no allocation each.
    std::string& Scratch();
    // Compressed bytes of the open stream into the file and its length.
    void PutCompressed(const std::uint8_t* data, std::size_t size);
    void StartDeflate();
    void FinishStream();
    void OpenContentStream();
    bool TransparencyInUse() const { return m_bTransparency != 0; }
    bool WhiteKeyAllowed() const;

    // ---- objects ----
    void WriteXmp(int number);
    HRESULT WriteImages(PDFPAGEINFO& page);
    HRESULT WriteImage(PDFPAGEINFO& page, int index, bool g4);
    void WritePatterns(PDFPAGEINFO& page, int first);
    void WritePageObject(PDFPAGEINFO& page, int k, int firstPattern);
    HRESULT Encrypt();
    // Draws the page's picture number index over the rectangle.
    void PlaceImage(double x1, double y1, double x2, double y2, int index, bool darken);

    std::vector<PDFPAGEINFO> m_Pages;
    int m_nNextObject = 0;
    int m_nCurrentPage = 0;
    std::string m_Buffer;
    std::string m_Scratch;
    std::vector<std::int64_t> m_Offsets;
    std::int64_t m_nOffset = 0;
    // Bytes written for the stream being produced.
    std::int64_t m_nStreamLength = 0;
    int m_bCompress = 1;
    DeflateStream m_Deflate;
    bool m_bStreamCompressed = false;
    double m_MediaBox[4] = {0, 0, 0, 0};
    int m_nUserUnit = 1;
    int m_nFirstPageObject = 9;
    bool m_bProtect = false;
    int m_bTransparencyAllowed = 1;
    int m_nFillMode = 1;
    int m_bUserUnit = 0;
    int m_nPdfA = 2;
    int m_nImageCapacity = kExtraImages;
    QDateTime m_Created;
    QString m_strEncrypter;
    // The unprotected file of a protected conversion: private, and removed on every path.
    qx::TempFile m_Plain;
    std::FILE* m_pFile = nullptr;
    bool m_bFailed = false;
    bool m_bBegun = false;
    bool m_bRasterLayout = false;
};
