// Small files of the raster formats read through the kit, built in memory for the tests of the
// readers and of the load: each builder writes the format as its description gives it.
#pragma once

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <vector>

namespace qx::test {

void Put16(QByteArray& b, int at, int v);
void Put32(QByteArray& b, int at, quint32 v);
QByteArray Le16(int v);
QByteArray Le32(quint32 v);

// A PNG with the given header whose image data hold `rows` raw rows (filter bytes included).
QByteArray MakePng(quint32 w, quint32 h, int depth, int colourType, const QByteArray& rows);

// A PCX image of `planes` planes of `bits` bits, coded with runs, from colour indices (or, for
// 8 x 3, from RGB values packed as 0xRRGGBB); palette as 0xRRGGBB.
QByteArray MakePcx(int w, int h, int bits, int planes, const std::vector<std::uint32_t>& pixels,
                   const std::vector<std::uint32_t>& palette, int dpi = 300);
// Colour indices with runs and detail; a palette of n colours.
std::vector<std::uint32_t> IndexPattern(int w, int h, int colours);
std::vector<std::uint32_t> Palette(int n);

// The 18-byte Targa header.
QByteArray TargaHeader(int type, int w, int h, int depth, int descriptor, int mapLength = 0, int mapBits = 0);

// One Modified Huffman coded row, least significant bit first, as fax programs store it.
QByteArray MhRow(const std::vector<bool>& black);
// An SFF document of pages of rows (true = black); blank rows are stored as white skips.
QByteArray MakeSff(const std::vector<std::vector<std::vector<bool>>>& pages, int width, bool fine);
// Fax-like rows with runs of both colours and some blank rows.
std::vector<std::vector<bool>> FaxRows(int w, int h, int seed);

// An EDMICS file of a 1-bit picture (rows top first, true = black); the tiles listed in `plain`
// are stored uncoded, the others coded Group 4.
QByteArray MakeEdmics(const std::vector<std::vector<bool>>& rows, int dpi,
                      const std::vector<int>& plain = {});
QImage FromRows(const std::vector<std::vector<bool>>& rows);

// A GIF of one frame of w x h pixels with a two-colour table, written by the GIF library.
QByteArray MakeGif(int w, int h);

// An icon of one 32-bit image of n x n pixels with its AND mask.
QByteArray MakeIcon(int n);

} // namespace qx::test
