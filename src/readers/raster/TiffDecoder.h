// Decoding TIFF pages on libtiff, and our own bounded walk over a page's tags. A TIFF may lie
// inside a PJL print job; it is then read where it lies (from its "II*" on) through libtiff's
// client I/O, so no copy of the job is ever written.
#pragma once

#include "platform/Types.h"
#include "readers/raster/RasterKit.h"

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

class QIODevice;

namespace qx::readers {

// Bytes examined at the start of a file that is not plain TIFF for the print-job texts.
constexpr int kTiffJobSearchBytes = 4096;

// Where the TIFF data of a file begins, judged from its first bytes (up to
// kTiffJobSearchBytes): 0 for a plain TIFF ("II" or "MM" and the magic 42 in either byte order),
// the offset of the first "II*" of a print job whose text also holds "@PJL", "LANGUAGE" and
// "TIFF6", and -1 for anything else. The job's text ends at its first zero byte, as the print
// job's header does; big-endian TIFF data inside a job is not taken.
std::int64_t TiffDataOffset(std::span<const BYTE> head);
// The same for an open file, read from its start.
std::int64_t TiffDataOffset(QIODevice& file);

// The TIFF data of a file: a device read from `base` on. Offsets inside the TIFF count from base.
class TiffSource {
public:
    TiffSource(QIODevice& device, std::int64_t base);
    std::uint64_t Size() const { return m_size; }
    // Exactly n bytes at offset; false when they are not all there.
    bool ReadAt(std::uint64_t offset, void* destination, std::size_t n) const;
    QIODevice& Device() const { return m_device; }
    std::int64_t Base() const { return m_base; }

private:
    QIODevice& m_device;
    std::int64_t m_base;
    std::uint64_t m_size;
};

// The first value of one tag of a page, as the page's properties keep it.
struct TIFFTAGVALUE {
    enum class Kind { None, Int, Double, Text };
    unsigned tag = 0;
    unsigned type = 0;
    std::uint32_t count = 0;
    Kind kind = Kind::None;
    int intValue = 0;
    double doubleValue = 0;
    QString text;
};

// Directories walked at most: a chain longer than this is taken as damaged.
constexpr int kTiffMaxDirectories = 65536;

// Every tag of directory `page` (0-based) in the order the directory lists them, each with its
// first value converted by its field type: BYTE, SHORT and LONG as they stand, RATIONAL and
// SRATIONAL as the integer quotient (a zero denominator taken as 1), DOUBLE as it stands, ASCII
// from Windows-1252; the other types carry no value (Kind::None). False when the chain does not
// reach the directory or it is damaged (looping, outside the file).
bool ReadTiffTags(const TiffSource& source, int page, std::vector<TIFFTAGVALUE>& tags);
// The number of directories in the chain (0 for no valid header).
int CountTiffDirectories(const TiffSource& source);

// The page description of a compression value; "None" for values not listed.
const char16_t* TiffCompressionName(unsigned compression);

// Decodes page `page` (directory `page`): 1-bit pages stay 1-bit with the colours their
// photometric interpretation gives (Group 4 strips through our own decoder, fill order 2
// included), palette and grey pages become 8-bit, everything else 24-bit on white through
// libtiff's RGBA reading. The options' budget is asked before a raster is allocated; their depth
// is not used (a TIFF page keeps its own). The resolution is 0 where the file states none.
KitPage DecodeTiffPage(const TiffSource& source, int page, const KitLoadOptions& options = {});

// What a directory states of its page, read without decoding the pixels.
struct TIFFPAGEFACTS {
    int width = 0;  // pixels
    int height = 0; // pixels
    int xDpi = 0;   // 0 where the page states none
    int yDpi = 0;
    int bitsPerPixel = 0; // samples per pixel times bits per sample
};
// The facts of directory `page` (0-based); false when libtiff cannot reach it or it gives the
// page no size, as decoding it would fail.
bool ReadTiffPageFacts(const TiffSource& source, int page, TIFFPAGEFACTS& facts);

// The resolution directory 0 states in dots per inch (0 where it states none); false when libtiff
// cannot open the data.
bool TiffResolution(const TiffSource& source, int& xDpi, int& yDpi);

// The kit's TIFF back end: the file's bytes when given, else the file at its path; plain or
// inside a print job.
extern const KitBackEnd kTiffBackEnd;

} // namespace qx::readers
