// What the document's drawing needs to know of a printer beyond a surface to draw on: its
// printable size, colour depth and stretching capabilities, and the two ways a memory picture is
// sent to it. The printing code describes the real printer; tests describe a fake one and record
// what is sent.
#pragma once

#include "platform/PackedDib.h"
#include "platform/Types.h"

#include <QImage>

#include <cstdint>

namespace qx {
class CDeviceContext;
}

namespace qx::docview {

// Raster capabilities of a printer, as its driver reports them.
enum : int {
    RC_STRETCHBLT = 0x0800,
    RC_STRETCHDIB = 0x2000,
};

class CPrinterDevice {
public:
    // The device that receives the transfers; may be null for a device that records them.
    explicit CPrinterDevice(CDeviceContext* target = nullptr) : m_target(target) {}
    virtual ~CPrinterDevice() = default;

    int m_nHorzRes = 0; // printable width, device pixels
    int m_nVertRes = 0; // printable height
    int m_nBitsPixel = 24;
    int m_nNumColors = -1; // -1: more than the palette can count
    int m_nRasterCaps = RC_STRETCHDIB | RC_STRETCHBLT;
    // Physical memory available for the page picture, bytes; 0 asks the machine.
    std::int64_t m_nAvailableMemory = 0;

    // Stretches a packed DIB over the destination rectangle (SRCCOPY).
    virtual int StretchDIBits(int x, int y, int width, int height, const PackedDib& dib);
    // Stretches a memory picture over the destination rectangle (SRCCOPY).
    virtual int StretchBlt(int x, int y, int width, int height, const QImage& source);

    // The memory available now, m_nAvailableMemory when set.
    std::int64_t AvailableMemory() const;

private:
    CDeviceContext* m_target;
};

} // namespace qx::docview
