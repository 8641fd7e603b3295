// A device-independent bitmap section with a drawing context of its own: drawing goes into the
// context, the pixels are directly addressable, and the picture can be copied out as a packed DIB
// at the section's depth (1, 4 and 8 bits through the section's fixed colour table).
#pragma once

#include "platform/DeviceContext.h"
#include "platform/PackedDib.h"
#include "platform/Types.h"

#include <QImage>
#include <QVector>
#include <cstdint>
#include <memory>
#include <span>

namespace qx::markup {

class CDib {
public:
    // Resolution written into the header: 75 dots per inch.
    static constexpr LONG kPelsPerMeter = 2953;

    CDib(int width, int height, int bitCount);
    virtual ~CDib();
    CDib(const CDib&) = delete;
    CDib& operator=(const CDib&) = delete;

    // Null when the section could not be made (a bad depth or size, or no memory).
    CDeviceContext* GetDC() const { return m_pDC.get(); }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetBitCount() const { return m_nBitCount; }
    int GetStride() const { return m_nStride; }
    // The colour table (2, 16 or 256 entries; empty at 24 bits).
    const QVector<QRgb>& GetPalette() const { return m_palette; }
    // The pixels as drawn; a picture the depth's colour table is applied to when copied out.
    const QImage& GetImage() const { return m_image; }

    // Header, colour table and bottom-up rows; null when there is no section.
    PackedDib CopyToPackedDib() const;
    void CopyFromDC(CDeviceContext& source, const RECT& rect);
    void CopyToDC(CDeviceContext& target, const RECT& rect) const;

    // Stretches the whole DIB into the rectangle; the rows drawn.
    static int DrawPackedDib(CDeviceContext& target, const PackedDib& dib, const RECT& rect);
    // A packed DIB of a bitmap at its own depth; null for a null bitmap.
    static PackedDib PackedDibFromBitmap(const QImage& bitmap);
    // The bounding box of a width x height rectangle turned by angle tenths of a degree.
    static void GetRotatedExtent(int angle, int& width, int& height);
    // Plays the enhanced metafile into the section and copies it turned by angle degrees about the
    // rectangle's centre onto the target, leaving out the key colour the section was cleared to.
    // The section must be 24 bits and at least as large as the rectangle. Returns the height of
    // the turned box.
    int DrawRotatedMetafile(CDeviceContext& target, std::span<const std::uint8_t> emf, int angle,
                            const RECT& rect);

private:
    short m_nBitCount = 0;
    QVector<QRgb> m_palette;
    std::unique_ptr<CDeviceContext> m_pDC;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nStride = 0;
    QImage m_image;
};

} // namespace qx::markup
