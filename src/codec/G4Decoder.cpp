/*
 * Two users of the same Group 4 decoder: both feed it bytes from a QIODevice, but one copies
 * decoded rows into a bitmap while the other only has them counted.
 */
#include "codec/G4Decoder.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

G4Decoder::G4Decoder(QIODevice& file, int width, std::size_t stride, int height, BYTE* bits)
    : m_file(file), m_width(width), m_stride(stride), m_height(height), m_bits(bits)
{
}

int G4Decoder::ReadBytes(BYTE* destination, int maximum)
{
    const qint64 got = m_file.read(reinterpret_cast<char*>(destination), maximum);
    // A read error (-1) and the end of the data both come back as 0 bytes.
    return got > 0 ? static_cast<int>(got) : 0;
}

bool G4Decoder::PutRow(const BYTE* bits, int)
{
    if (m_rowsDelivered < m_height && m_bits) {
        // With a height of 100 the first row goes to row 99 and the last to row 0.
        const std::size_t row = static_cast<std::size_t>(m_height - 1 - m_rowsDelivered);
        // A width of 10 copies 2 bytes; padding up to the stride is left untouched.
        const std::size_t bytes = std::min(m_stride, (static_cast<std::size_t>(m_width) + 7) / 8);
        std::memcpy(m_bits + row * m_stride, bits, bytes);
        ++m_rowsDelivered;
    }
    return true;
}

namespace {

// Decodes into the lists of changes only: no row is drawn or kept.
class RowCounter final : public CCITTG4Dec {
public:
    explicit RowCounter(QIODevice& file) : m_file(file) {}
    ~RowCounter() = default;

protected:
    int ReadBytes(BYTE* destination, int maximum) override
    {
        const qint64 got = m_file.read(reinterpret_cast<char*>(destination), maximum);
        return got > 0 ? static_cast<int>(got) : 0;
    }

private:
    QIODevice& m_file;
};

} // namespace

int qx::g4::CountG4Rows(QIODevice& file, int width, int rows, unsigned bitOrder)
{
    // Taken before decoding, because the reads move the position.
    const qint64 start = file.pos();
    RowCounter counter(file);
    counter.Decode(width, rows, 1, bitOrder);
    file.seek(start);
    return counter.RowsDelivered();
}
