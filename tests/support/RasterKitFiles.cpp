/*
 * Builds small raster files in memory, byte by byte, along with the pixel patterns and palettes to
 * fill them. Put16 and Put32 overwrite fields in a header that already has its full size, while
 * Le16 and Le32 make pieces to append. The patterns are computed from position alone, so a test
 * can build the same pixels again and compare them with what a reader returns; FromRows gives such
 * rows as a picture.
 */
#include "support/RasterKitFiles.h"

#include "codec/CCITTG4Compressor.h"
#include "codec/G4Codes.h"

#include <QtEndian>

#include <algorithm>
#include <gif_lib.h>
#include <zlib.h>

namespace qx::test {

// Does not enlarge b: the bytes at `at` and `at + 1` must exist. Only the low 16 bits of v are
// stored.
void Put16(QByteArray& b, int at, int v)
{
    qToLittleEndian<quint16>(static_cast<quint16>(v), b.data() + at);
}
void Put32(QByteArray& b, int at, quint32 v)
{
    qToLittleEndian<quint32>(v, b.data() + at);
}
QByteArray Le16(int v)
{
    QByteArray b(2, '\0');
    Put16(b, 0, v);
    return b;
}
QByteArray Le32(quint32 v)
{
    QByteArray b(4, '\0');
    Put32(b, 0, v);
    return b;
}

namespace {

// PNG numbers are big-endian, unlike those of Put16 and Put32. The length counts the data alone,
// but the checksum covers type and data, so the sum over the type is passed on as the start value
// for the data.
QByteArray Chunk(const char* type, const QByteArray& data)
{
    QByteArray c;
    char len[4];
    qToBigEndian<quint32>(static_cast<quint32>(data.size()), len);
    c.append(len, 4).append(type, 4).append(data);
    const uLong crc = crc32(crc32(0, reinterpret_cast<const Bytef*>(type), 4),
                            reinterpret_cast<const Bytef*>(data.constData()), static_cast<uInt>(data.size()));
    char crcBytes[4];
    qToBigEndian<quint32>(static_cast<quint32>(crc), crcBytes);
    return c.append(crcBytes, 4);
}

// Registered with EGifOpen, which keeps the target array in UserData. giflib takes a count other
// than length as a write error.
int GifWrite(GifFileType* gif, const GifByteType* data, int length)
{
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

} // namespace

// rows are compressed as given, so the caller supplies packed pixels with PNG's filter byte before
// each row. The last three header bytes stay 0: deflate, standard filters, no interlacing.
QByteArray MakePng(quint32 w, quint32 h, int depth, int colourType, const QByteArray& rows)
{
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(w, ihdr.data());
    qToBigEndian<quint32>(h, ihdr.data() + 4);
    ihdr[8] = static_cast<char>(depth);
    ihdr[9] = static_cast<char>(colourType);
    // compressBound gives the worst case size; compress then sets size to the bytes really used,
    // and the resize cuts off the rest.
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    QByteArray z(static_cast<qsizetype>(size), '\0');
    compress(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(rows.constData()),
             static_cast<uLong>(rows.size()));
    z.resize(static_cast<qsizetype>(size));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IDAT", z) + Chunk("IEND", {});
}

// A PCX image of `planes` planes of `bits` bits, coded with runs, from colour indices (or, for
// 8 x 3, from RGB values packed as 0xRRGGBB).
QByteArray MakePcx(int w, int h, int bits, int planes, const std::vector<std::uint32_t>& pixels,
                   const std::vector<std::uint32_t>& palette, int dpi)
{
    QByteArray f(128, '\0');
    f[0] = 0x0A;
    f[1] = 5;
    f[2] = 1;
    f[3] = static_cast<char>(bits);
    // PCX stores the last coordinate, not the size: a width of 100 is written as 99.
    Put16(f, 8, w - 1);
    Put16(f, 10, h - 1);
    Put16(f, 12, dpi);
    Put16(f, 14, dpi);
    // Rounded up to an even number of bytes per plane: 10 pixels of 1 bit take 2 bytes, 17 take 4.
    const int bytesPerLine = ((w * bits + 15) / 16) * 2;
    f[65] = static_cast<char>(planes);
    Put16(f, 66, bytesPerLine);
    Put16(f, 68, 1);
    // The header has room for 16 colours, used for up to 4 bits per pixel in total. A 256 colour
    // palette goes to the end of the file instead.
    for (std::size_t i = 0; i < palette.size() && i < 16 && bits * planes <= 4; ++i) {
        f[16 + 3 * int(i)] = static_cast<char>(palette[i] >> 16);
        f[17 + 3 * int(i)] = static_cast<char>(palette[i] >> 8);
        f[18 + 3 * int(i)] = static_cast<char>(palette[i]);
    }
    for (int y = 0; y < h; ++y) {
        QByteArray line;
        for (int p = 0; p < planes; ++p) {
            QByteArray plane(bytesPerLine, '\0');
            for (int x = 0; x < w; ++x) {
                const std::uint32_t px = pixels[std::size_t(y) * w + x];
                // With 8 x 3, planes 0, 1 and 2 take red, green and blue. Otherwise plane p takes
                // its own bits of the index: with four 1-bit planes, index 5 sets planes 0 and 2.
                const int v = bits == 8 && planes == 3 ? (px >> (16 - 8 * p)) & 0xFF
                                                       : (px >> (p * bits)) & ((1 << bits) - 1);
                const int bit = x * bits;
                // The leftmost pixel goes into the highest bits: with 2 bits, x = 1 is shifted
                // left by 8 - 2 - 2 = 4.
                plane[bit / 8] = static_cast<char>(plane[bit / 8] | (v << (8 - bits - bit % 8)));
            }
            line += plane;
        }
        // Runs within a line; single bytes below 0xC0 stand for themselves.
        for (int i = 0; i < line.size();) {
            // line holds the planes one after another, so a run may pass from one plane into the
            // next but ends with the row. The count has six bits, hence the limit of 63.
            int run = 1;
            while (i + run < line.size() && run < 63 && line[i + run] == line[i])
                ++run;
            const auto v = static_cast<std::uint8_t>(line[i]);
            // A byte with both top bits set would be read as a count, so even a single one needs a
            // count before it: 0xC5 becomes C1 C5.
            if (run > 1 || v >= 0xC0)
                f.append(static_cast<char>(0xC0 | run));
            f.append(static_cast<char>(v));
            i += run;
        }
    }
    // The palette is 0x0C and 256 RGB triples at the very end; missing colours are filled with
    // black.
    if (bits == 8 && planes == 1) {
        f.append('\x0C');
        for (int i = 0; i < 256; ++i) {
            const std::uint32_t c = i < int(palette.size()) ? palette[i] : 0;
            f.append(static_cast<char>(c >> 16))
                .append(static_cast<char>(c >> 8))
                .append(static_cast<char>(c));
        }
    }
    return f;
}

// Gives indices from 0 to colours - 1, so colours must be above 0. Values hold for three columns,
// except that pixels where x * y divides by 7 move on by 2, which mixes runs with breaks. For x =
// 4, y = 2 and 16 colours: 1 + 10 + 0 = 11.
std::vector<std::uint32_t> IndexPattern(int w, int h, int colours)
{
    std::vector<std::uint32_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px.push_back(
                static_cast<std::uint32_t>(((x / 3) + (y % 4) * 5 + ((x * y) % 7 == 0 ? 2 : 0)) % colours));
    return px;
}

// Entry 1 is 0x434571. The factor 67 is odd, so the red byte does not repeat within 256 entries
// and the colours stay distinct.
std::vector<std::uint32_t> Palette(int n)
{
    std::vector<std::uint32_t> p;
    for (int i = 0; i < n; ++i)
        p.push_back((std::uint32_t(i * 67 & 0xFF) << 16) | (std::uint32_t((i * 29 + 40) & 0xFF) << 8) |
                    std::uint32_t(i * 113 & 0xFF));
    return p;
}

QByteArray TargaHeader(int type, int w, int h, int depth, int descriptor, int mapLength, int mapBits)
{
    QByteArray f(18, '\0');
    // mapLength 0 means no colour map. Byte 0, the length of the identification text, stays 0, so
    // the map or the pixels follow these 18 bytes directly.
    f[1] = mapLength ? 1 : 0;
    f[2] = static_cast<char>(type);
    Put16(f, 5, mapLength);
    f[7] = static_cast<char>(mapBits);
    Put16(f, 12, w);
    Put16(f, 14, h);
    f[16] = static_cast<char>(depth);
    f[17] = static_cast<char>(descriptor);
    return f;
}

// Modified Huffman coding of one row, least significant bit first, as fax programs store it.
class BitWriter {
public:
    // Takes the code from its highest bit but fills each byte from its lowest: 0111 put into an
    // empty writer gives the byte 0x0E.
    void Put(qx::g4::CodeWord c)
    {
        for (int i = c.length - 1; i >= 0; --i) {
            if ((c.bits >> i) & 1)
                m_bytes[m_bits / 8] = static_cast<char>(m_bytes[m_bits / 8] | (1 << (m_bits % 8)));
            // A fresh byte is added as soon as one is full, so the next write has a place to go.
            // Bytes drops that spare one when the bits end on a byte boundary; otherwise the last
            // byte is padded with zeros.
            if (++m_bits % 8 == 0)
                m_bytes.append('\0');
        }
    }
    QByteArray Bytes() const { return m_bits % 8 ? m_bytes : m_bytes.left(m_bytes.size() - 1); }

private:
    QByteArray m_bytes = QByteArray(1, '\0');
    int m_bits = 0;
};

QByteArray MhRow(const std::vector<bool>& black)
{
    BitWriter w;
    std::size_t x = 0;
    bool colour = false;
    // Runs alternate and the first is white, so a row that starts black gets a white run of 0:
    // black, black, white is coded as 0, 2, 1. The break below keeps a row that ends in black from
    // getting one more empty white run.
    while (x < black.size() || !colour) {
        int run = 0;
        while (x < black.size() && black[x] == colour) {
            ++x;
            ++run;
        }
        const auto& term = colour ? qx::g4::kBlackTerminating : qx::g4::kWhiteTerminating;
        const auto& makeUp = colour ? qx::g4::kBlackMakeUp : qx::g4::kWhiteMakeUp;
        // Make-up codes stand for multiples of 64 and a terminating code for the rest: 100 is
        // makeUp[0] and term[36]. The terminating code follows even when the rest is 0.
        while (run >= 64) {
            const int m = std::min(run / 64, qx::g4::kMakeUpCount);
            w.Put(makeUp[std::size_t(m - 1)]);
            run -= 64 * m;
        }
        w.Put(term[std::size_t(run)]);
        colour = !colour;
        if (x >= black.size())
            break;
    }
    return w.Bytes();
}

// An SFF document of pages of rows (true = black); blank rows are stored as white skips.
QByteArray MakeSff(const std::vector<std::vector<std::vector<bool>>>& pages, int width, bool fine)
{
    QByteArray f("Sfff\x01\x00", 6);
    // These fields bring the header to 20 bytes, which is the offset of the first page stored in
    // it.
    f += Le16(0) + Le16(static_cast<int>(pages.size())) + Le16(20) + Le32(0) + Le32(0);
    for (const auto& rows : pages) {
        QByteArray header(18, '\0');
        // 254 marks a page header and 16 is the number of bytes after these two. The same marker
        // with length 0 ends the document.
        header[0] = char(254);
        header[1] = 16;
        header[2] = fine ? 1 : 0;
        Put16(header, 6, width);
        Put16(header, 8, static_cast<int>(rows.size()));
        f += header;
        int blank = 0;
        // Writes the gathered blank rows as skip bytes 217 to 253, at most 37 rows each, so they
        // stay below the page marker 254. 40 blank rows become 253 and 219.
        auto flush = [&] {
            while (blank > 0) {
                const int n = std::min(blank, 37);
                f.append(static_cast<char>(216 + n));
                blank -= n;
            }
        };
        for (const auto& row : rows) {
            if (std::find(row.begin(), row.end(), true) == row.end()) {
                ++blank;
                continue;
            }
            // Waiting skips must go out before this row, or it would move up the page.
            flush();
            const QByteArray code = MhRow(row);
            // One byte can give a length up to 216, since higher values are skips. Longer rows get
            // a 0 and then a 16-bit length.
            if (code.size() <= 216)
                f.append(static_cast<char>(code.size()));
            else
                f += QByteArray(1, '\0') + Le16(static_cast<int>(code.size()));
            f += code;
        }
        // Blank rows at the foot of the page belong before the next page header.
        flush();
    }
    return f + QByteArray("\xFE\x00", 2);
}

// Row y has stripes 1 + y % 5 pixels wide, with one in three black. Row 7 is black from x = 51 on,
// a run that needs a make-up code when w is 115 or more.
std::vector<std::vector<bool>> FaxRows(int w, int h, int seed)
{
    std::vector<std::vector<bool>> rows(h, std::vector<bool>(w, false));
    for (int y = 0; y < h; ++y) {
        if (y % 9 == 4)
            continue; // blank rows become white skips
        for (int x = 0; x < w; ++x)
            rows[y][x] = ((x + seed) / (1 + (y % 5)) + y / 3) % 3 == 0 || (y == 7 && x > 50);
    }
    return rows;
}

// An EDMICS file of a 1-bit picture (rows top first, 1 = black); the tiles listed in `plain`
// are stored uncoded.
QByteArray MakeEdmics(const std::vector<std::vector<bool>>& rows, int dpi, const std::vector<int>& plain)
{
    // rows must not be empty, and the rows must be equally long, as the first one gives the width.
    const int h = static_cast<int>(rows.size());
    const int w = static_cast<int>(rows[0].size());
    // Rounded up, so a width of 513 takes two tiles.
    const int across = (w + 511) / 512, down = (h + 511) / 512;
    QByteArray header(128, '\0');
    Put32(header, 0, 128);
    Put16(header, 4, w);
    Put16(header, 6, h);
    Put16(header, 8, dpi);
    QByteArray index, data;
    for (int t = 0; t < across * down; ++t) {
        // 64 bytes make a row of 512 pixels. Pixels of a tile beyond the picture stay 0, which is
        // white.
        std::vector<BYTE> tile(64 * 512, 0);
        for (int r = 0; r < 512; ++r)
            for (int c = 0; c < 512; ++c) {
                // Tiles are numbered row by row: with two across, tile 3 starts at x = 512, y =
                // 512.
                const int y = (t / across) * 512 + r, x = (t % across) * 512 + c;
                if (y < h && x < w && rows[y][x])
                    tile[std::size_t(r) * 64 + c / 8] |= static_cast<BYTE>(0x80 >> (c % 8));
            }
        const bool stored = std::find(plain.begin(), plain.end(), t) != plain.end();
        const std::vector<BYTE> code = stored ? tile : qx::g4::EncodeG4(tile.data(), 64, 512, 512);
        // An index entry has four bytes: 0, the flag for an uncoded tile, and the size. An uncoded
        // tile has 64 * 512 = 32768 bytes, which fits in 16 bits. The whole index precedes the
        // data, so the two grow separately.
        index +=
            QByteArray(1, '\0') + QByteArray(1, stored ? '\x80' : '\0') + Le16(static_cast<int>(code.size()));
        data += QByteArray(reinterpret_cast<const char*>(code.data()), static_cast<qsizetype>(code.size()));
    }
    return header + index + data;
}

QImage FromRows(const std::vector<std::vector<bool>>& rows)
{
    QImage img(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, rows[y][x] ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return img;
}

QByteArray MakeGif(int w, int h)
{
    QByteArray out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GifWrite, &error);
    GifColorType colours[2] = {{0, 0, 0}, {255, 255, 255}};
    ColorMapObject* map = GifMakeMapObject(2, colours);
    EGifPutScreenDesc(gif, w, h, 1, 0, map);
    // No colour map of its own, so the image uses the one given with the screen: index 1, white,
    // on every third diagonal and black elsewhere.
    EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
    std::vector<GifPixelType> line(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            line[std::size_t(x)] = static_cast<GifPixelType>((x + y) % 3 == 0);
        EGifPutLine(gif, line.data(), w);
    }
    // Closing writes the end of the file, so out is complete only from here. giflib keeps its own
    // copy of the map, so ours is freed separately.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

QByteArray MakeIcon(int n)
{
    QByteArray f = Le16(0) + Le16(1) + Le16(1);
    QByteArray entry(16, '\0');
    entry[0] = entry[1] = static_cast<char>(n);
    Put16(entry, 4, 1);
    Put16(entry, 6, 32);
    // Mask rows are padded to 32 bits. For n = 16 the stride is 4 and the size 40 + 1024 + 64 =
    // 1128.
    const int maskStride = ((n + 31) / 32) * 4;
    const int size = 40 + n * n * 4 + maskStride * n;
    Put32(entry, 8, static_cast<quint32>(size));
    // The image starts after the 6 byte header and this one entry of 16 bytes.
    Put32(entry, 12, 22);
    QByteArray image(40, '\0');
    Put32(image, 0, 40);
    Put32(image, 4, static_cast<quint32>(n));
    // The height covers the colours and the mask below them, so it is twice that of the icon.
    Put32(image, 8, static_cast<quint32>(2 * n));
    Put16(image, 12, 1);
    Put16(image, 14, 32);
    // Rows run from the bottom up and bytes are blue, green, red, alpha: blue grows with x, green
    // with the distance from the bottom.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            image += QByteArray(1, char(x * 7)) + QByteArray(1, char(y * 9)) + QByteArray(1, char(100)) +
                     QByteArray(1, '\xFF');
    for (int y = 0; y < n; ++y) {
        QByteArray row(maskStride, '\0');
        row[0] = y < 2 ? '\xF0' : '\0'; // four pixels of the two bottom rows let the background through
        image += row;
    }
    return f + entry + image;
}

} // namespace qx::test
