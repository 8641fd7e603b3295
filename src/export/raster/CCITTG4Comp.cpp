/*
 * Serves the coder's two callbacks: one copies out a bitmap row, inverted on request, and the
 * other appends coded bytes to the output file.
 */
#include "export/raster/CCITTG4Comp.h"

#include "export/OutputFile.h"

#include <cstring>

CCITTG4Comp::CCITTG4Comp(const BYTE* rows, std::ptrdiff_t stride, int rowCount, bool invert,
                         COutputFile& file)
    : m_bInvert(invert), m_pBits(rows), m_nStride(stride), m_nRows(rowCount), m_File(file)
{
}

void CCITTG4Comp::GetRow(int row, BYTE* buffer)
{
    if (row < 0 || row >= m_nRows)
        return;
    // With a stride of -8, row 2 starts 16 bytes before m_pBits, so the length needs the stride's
    // magnitude.
    const BYTE* src = m_pBits + std::ptrdiff_t(row) * m_nStride;
    const std::size_t length = std::size_t(m_nStride < 0 ? -m_nStride : m_nStride);
    if (!m_bInvert) {
        std::memcpy(buffer, src, length);
        return;
    }
    for (std::size_t i = 0; i < length; ++i)
        buffer[i] = BYTE(~src[i]);
}

int CCITTG4Comp::PutBytes(const BYTE* data, int count)
{
    if (count > 0)
        m_File.Write(data, std::size_t(count));
    return 0;
}
