// A picture the user inserted (element type 7) and a symbol taken from a symbol library
// (element type 19): their own copy of an image as a packed DIB, stretched into a frame, turned
// and mirrored with the view, and carried in the markup file zlib-compressed when that is smaller.
// A symbol also remembers its library, name and resolution and draws 32-bit images with their
// per-pixel alpha.
#pragma once

#include "markup/AnnotateElement.h"
#include "markup/elements/ElementDrawing.h"
#include "platform/PackedDib.h"

class CAnnotateElementPicture : public CAnnotateElement {
public:
    static constexpr std::size_t kAspectOffset = MARKUPELEMENTRECORD::kCommonSize; // 1405
    static constexpr std::size_t kSizeOffset = kAspectOffset + 4;                  // 1409
    static constexpr std::size_t kCornersOffset = kSizeOffset + 4;                 // 1413
    static constexpr std::size_t kImageOffset = kCornersOffset + 32;               // 1445

    // Without an image the element stays empty, for the markup file readers.
    CAnnotateElementPicture(double x1, double y1, double x2, double y2, BOOL keepAspect, const BYTE* dib,
                            std::size_t dibSize);
    explicit CAnnotateElementPicture(const MARKUPELEMENTRECORD* record);
    // Rebuilt from the source's stored corners: the copy stands at (0, 0) until it is moved.
    explicit CAnnotateElementPicture(const CAnnotateElementPicture* source);
    static bool RecordFits(const MARKUPELEMENTRECORD& record);

    // Places the image into the frame (shrunk to its proportions with keep aspect). An image
    // whose header does not fit its block is not taken.
    void SetPicture(double x1, double y1, double x2, double y2, BOOL keepAspect, const BYTE* dib,
                    std::size_t dibSize);
    const qx::PackedDib& GetPicture() const { return m_dib; }
    BOOL GetKeepAspect() const { return m_bKeepAspect; }
    void SetKeepAspect(BOOL keep) { m_bKeepAspect = keep; }
    void GetCorners(double* x1, double* y1, double* x2, double* y2) const;
    int GetPictureWidth() const { return m_nPicWidth; }
    int GetPictureHeight() const { return m_nPicHeight; }

    void SetBoundary(double x1, double y1, double x2, double y2) override;
    int DrawImage(qx::CDeviceContext* dc, double zoom, int xOffset, int yOffset, double rotation,
                  int pageWidth, int pageHeight, const RECT* clip, BOOL mirrorX, BOOL mirrorY,
                  COLORREF background) override;
    int Export(CExport* exporter, double scale, double xOffset, double yOffset, double rotation,
               int pageWidth, int pageHeight, BOOL mirrorX, BOOL mirrorY) const override;
    HRESULT Save(qx::markup::CMarkupWriter& file, int version) override;
    HRESULT Load(qx::markup::CMarkupReader& file, int version) override;
    int GetInfoText(QString* text, BOOL metric, double scale, const char16_t* unitName) override;
    HRESULT Pack(MarkupRecordPtr* record) const override;

protected:
    CAnnotateElementPicture(int type, const MARKUPELEMENTRECORD* record);
    CAnnotateElementPicture(int type, double x1, double y1, double x2, double y2, BOOL keepAspect,
                            const BYTE* dib, std::size_t dibSize);
    // The image for the view or the output: mirrored, flipped and turned; null when a copy
    // cannot be made.
    qx::PackedDib Oriented(double rotation, BOOL mirrorX, BOOL mirrorY) const;
    // The stored size S, the size N and the bytes (compressed when that is smaller).
    void SaveImage(qx::markup::CMarkupWriter& file) const;
    HRESULT LoadImage(qx::markup::CMarkupReader& file, int version);

    double m_dX1 = 0.0;
    double m_dY1 = 0.0;
    double m_dX2 = 0.0;
    double m_dY2 = 0.0;
    qx::PackedDib m_dib;
    BOOL m_bKeepAspect = FALSE;
    int m_nPicWidth = 0;
    int m_nPicHeight = 0;
    // Symbols draw 32-bit images with their alpha.
    bool m_bBlendAlpha = false;
};

class CAnnotateElementSymbol : public CAnnotateElementPicture {
public:
    CAnnotateElementSymbol(double x1, double y1, double x2, double y2, BOOL keepAspect, const BYTE* dib,
                           std::size_t dibSize);
    // Neither the record nor a copy carries library, name or resolution (0).
    explicit CAnnotateElementSymbol(const MARKUPELEMENTRECORD* record);
    explicit CAnnotateElementSymbol(const CAnnotateElementSymbol* source);

    void SetSource(const char16_t* library, const char16_t* name, int resolution);
    const QString& GetLibrary() const { return m_library; }
    const QString& GetSymbolName() const { return m_name; }
    int GetResolution() const { return m_nResolution; }

    HRESULT Save(qx::markup::CMarkupWriter& file, int version) override;
    HRESULT Load(qx::markup::CMarkupReader& file, int version) override;
    int GetInfoText(QString* text, BOOL metric, double scale, const char16_t* unitName) override;

private:
    int m_nResolution = 0;
    QString m_name;
    QString m_library;
};
