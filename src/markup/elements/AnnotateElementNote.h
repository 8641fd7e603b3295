// A note (element type 10) and a sound (element type 11): a text or a recorded wave file
// attached to a place on the drawing, shown only as a small upright icon stretched over the
// icon rectangle. Neither ever reaches an exported page.
#pragma once

#include "markup/AnnotateElement.h"
#include "platform/PackedDib.h"

#include <QByteArray>
#include <string>
#include <vector>

// What the two kinds share: the icon rectangle from the origin and the drawing of the icon.
class CAnnotateElementIcon : public CAnnotateElement {
public:
    static constexpr double kDefaultSize = 800.0;                                 // 20 mm
    static constexpr std::size_t kWidthOffset = MARKUPELEMENTRECORD::kCommonSize; // 1405
    static constexpr std::size_t kHeightOffset = kWidthOffset + 8;                // 1413
    static constexpr std::size_t kDataOffset = kHeightOffset + 8;                 // 1421

    double GetIconWidth() const { return m_dWidth; }
    double GetIconHeight() const { return m_dHeight; }
    // Pixel size of the icon bitmap; 0 until the element is first drawn.
    int GetBitmapWidth() const { return m_icon.Width(); }
    int GetBitmapHeight() const { return m_icon.RowCount(); }

    void SetBoundary(double x1, double y1, double x2, double y2) override;
    int DrawImage(qx::CDeviceContext* dc, double zoom, int xOffset, int yOffset, double rotation,
                  int pageWidth, int pageHeight, const RECT* clip, BOOL mirrorX, BOOL mirrorY,
                  COLORREF background) override;
    // Nothing goes to an output device.
    int Export(CExport* exporter, double scale, double xOffset, double yOffset, double rotation,
               int pageWidth, int pageHeight, BOOL mirrorX, BOOL mirrorY) const override;
    int GetInfoText(QString* text, BOOL metric, double scale, const char16_t* unitName) override;

protected:
    explicit CAnnotateElementIcon(int type) { SetKind(type); }
    void Place(double x, double y, double width, double height);
    void CopyPlace(const CAnnotateElementIcon& source);
    void ReadSize(qx::markup::CMarkupReader& r);
    void WriteSize(qx::markup::CMarkupWriter& w) const;
    // The kind's icon, drawn by the program itself.
    virtual qx::PackedDib MakeIcon() const = 0;

    double m_dWidth = kDefaultSize;
    double m_dHeight = kDefaultSize;
    qx::PackedDib m_icon; // made by the first drawing
};

class CAnnotateElementNote : public CAnnotateElementIcon {
public:
    static constexpr int kIconSize = 28;

    // A width or height of 0 becomes 800.
    CAnnotateElementNote(double x, double y, double width, double height, const char16_t* text);
    explicit CAnnotateElementNote(const MARKUPELEMENTRECORD* record);
    explicit CAnnotateElementNote(const CAnnotateElementNote* source);
    static bool RecordFits(const MARKUPELEMENTRECORD& record);

    int GetText(QString* text) const;
    const std::u16string& Text() const { return m_text; }
    void SetText(const char16_t* text) { m_text = text ? text : u""; }

    HRESULT Save(qx::markup::CMarkupWriter& file, int version) override;
    HRESULT Load(qx::markup::CMarkupReader& file, int version) override;
    HRESULT Pack(MarkupRecordPtr* record) const override;

protected:
    qx::PackedDib MakeIcon() const override;

private:
    std::u16string m_text;
};

class CAnnotateElementSound : public CAnnotateElementIcon {
public:
    static constexpr int kIconSize = 32;
    static constexpr std::size_t kSoundOffset = kDataOffset + 4; // 1425

    // The whole wave file, kept verbatim; an icon of 800 x 800 at (x, y).
    CAnnotateElementSound(double x, double y, const BYTE* data, std::size_t size);
    explicit CAnnotateElementSound(const MARKUPELEMENTRECORD* record);
    explicit CAnnotateElementSound(const CAnnotateElementSound* source);
    static bool RecordFits(const MARKUPELEMENTRECORD& record);

    const std::vector<BYTE>& GetData() const { return m_data; }
    int GetDataSize() const { return static_cast<int>(m_data.size()); }
    // Plays the sound without waiting for its end; FALSE when it cannot be played.
    BOOL Play() const;

    HRESULT Save(qx::markup::CMarkupWriter& file, int version) override;
    HRESULT Load(qx::markup::CMarkupReader& file, int version) override;
    HRESULT Pack(MarkupRecordPtr* record) const override;

protected:
    qx::PackedDib MakeIcon() const override;

private:
    std::vector<BYTE> m_data;
};
