/*
 * Feeds a Group 4 block from memory to the base decoder through ReadBytes and passes the decoded
 * rows to the raster through PutRow, dropping rows past the height.
 */
#include "readers/hpgl/rtl/rtlG4Decoder.h"

#include "readers/hpgl/rtl/RTLRaster.h"

#include <algorithm>
#include <cstring>

// A row takes whole bytes: width 10 gives (10 + 7) / 8 = 2. The sum is 64 bits wide, so it cannot
// overflow.
rtlG4Decoder::rtlG4Decoder(std::span<const BYTE> block, int width, int height, CRTLRaster& raster)
    : m_block(block), m_rowBytes(width > 0 ? static_cast<int>((width + 7LL) / 8) : 0), m_height(height),
      m_raster(raster)
{
}

int rtlG4Decoder::ReadBytes(BYTE* destination, int maximum)
{
    if (maximum <= 0 || m_consumed >= m_block.size())
        return 0;
    const std::size_t n = std::min(static_cast<std::size_t>(maximum), m_block.size() - m_consumed);
    std::memcpy(destination, m_block.data() + m_consumed, n);
    m_consumed += n;
    return static_cast<int>(n);
}

bool rtlG4Decoder::PutRow(const BYTE* bits, int)
{
    if (m_delivered < m_height) {
        m_raster.PutRow(static_cast<unsigned>(m_delivered), bits, m_rowBytes, 0, 0, 0, true);
        ++m_delivered;
    }
    return true;
}
