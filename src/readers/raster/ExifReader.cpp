/*
 * Walks the segments of a JPEG stream and fills an EXIFRECORD from frame headers, the first
 * comment and the first APP1 segment, where the scan stops. ReadExifInfo reads one segment at a
 * time and passes it to the matching Process method. For an Exif block, ProcessExifBlock settles
 * the byte order and clears the set of visited directories, then WalkDirectory follows the tags
 * and links recursively and ConvertExifValue turns stored values into numbers. The byte order has
 * to be known before any directory is read, since each 16- and 32-bit read there depends on it. A
 * failure leaves its text in m_lastError, and fields stored before it keep their values.
 */
#include "readers/raster/ExifReader.h"

#include "model/RecordFormat.h"

#include <QIODevice>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace qx::readers {

namespace {

// Bytes per component of the TIFF field formats 0 to 12.
constexpr int kBytesPerFormat[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
// Directories reached through links, below the first one. A block of 64 KB holds thousands of
// empty directories that could link one to the next; real files nest three deep.
constexpr int kMaxDirectoryDepth = 8;
// The padding 0xFF bytes allowed before a marker code.
constexpr int kMaxPadding = 6;

constexpr int kSof0 = 0xC0, kSof15 = 0xCF;
constexpr int kEoi = 0xD9, kSos = 0xDA, kApp0 = 0xE0, kApp1 = 0xE1, kCom = 0xFE;

bool IsStartOfFrame(int marker)
{
    // C4 (Huffman tables), C8 (reserved) and CC (arithmetic conditioning) share the range.
    return marker >= kSof0 && marker <= kSof15 && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Cuts toward zero instead of rounding, so 2.9 gives 2 and -2.9 gives -2. NaN is handled first
// because it has no order and a clamp could not place it in a range.
std::int32_t ToInt(double v)
{
    return std::isnan(v) ? 0 : qx::model::ClampToInt(std::trunc(v));
}

float ToFloat(double v)
{
    // Infinities and NaN exist in float and pass through. A finite double beyond the float range,
    // such as 1e300, is clamped to FLT_MAX below, because converting it directly is undefined
    // behaviour.
    if (std::isnan(v) || std::isinf(v))
        return static_cast<float>(v);
    return static_cast<float>(std::clamp(v, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

// Copies at most `maxChars` bytes of `value` into the cleared field, stopping at a zero byte.
template <std::size_t N> void CopyText(char (&field)[N], std::span<const BYTE> value, std::size_t maxChars)
{
    static_assert(N > 0);
    std::memset(field, 0, N);
    // N - 1 keeps the last byte of the cleared field as a terminator even if maxChars is larger
    // than the field. The value's own size matters as well, because a stored text may lack its
    // closing zero byte.
    const std::size_t limit = std::min({maxChars, N - 1, value.size()});
    for (std::size_t i = 0; i < limit && value[i] != 0; ++i)
        field[i] = static_cast<char>(value[i]);
}

// The factor that turns a TIFF resolution unit into inches; 0 for units it does not know.
float UnitToInches(std::int32_t unit)
{
    switch (unit) {
    case 1: // none: taken as inches
    case 2:
        return 1.0f;
    case 3:
        return 0.3937008f;
    case 4:
        return 0.03937008f;
    case 5:
        return 0.00003937008f;
    default:
        return 0.0f;
    }
}

} // namespace

// With a null record the reader allocates one and frees it in the destructor; a record passed in
// stays the caller's and must outlive the reader. Ownership is taken from the parameter, because
// m_record is no longer null once the body has run.
CExifReader::CExifReader(EXIFRECORD* record) : m_record(record), m_ownsRecord(record == nullptr)
{
    if (!m_record)
        m_record = new EXIFRECORD{};
    // Set in a caller's record too, whose other fields keep what they held. The -1 tells a missing
    // tag from a stored 0.
    m_record->compression = -1;
    m_record->sensingMethod = -1;
}

CExifReader::~CExifReader()
{
    if (m_ownsRecord)
        delete m_record;
}

// Returns false so that a caller can record the cause and leave in one statement. A later message
// replaces an earlier one.
bool CExifReader::Fail(const char* text)
{
    m_lastError = text;
    return false;
}

// Follows the order mark of the Exif block, so it is valid only after ProcessExifBlock has set
// m_motorolaOrder. JPEG's own fields are big-endian whatever that mark says and are read without
// this helper.
unsigned CExifReader::ReadExif16(const qx::ByteReader& bytes, std::uint64_t at) const
{
    return m_motorolaOrder ? bytes.U16BE(at) : bytes.U16(at);
}

std::uint32_t CExifReader::ReadExif32(const qx::ByteReader& bytes, std::uint64_t at) const
{
    return m_motorolaOrder ? bytes.U32BE(at) : bytes.U32(at);
}

std::int32_t CExifReader::ReadExifSigned32(const qx::ByteReader& bytes, std::uint64_t at) const
{
    return static_cast<std::int32_t>(ReadExif32(bytes, at));
}

// Expects the file at its first byte. True means that the scan reached the image data or the first
// APP1 segment, even if the Exif block there was refused; isExif tells whether it was read. False
// means no JPEG start, an end marker, or a broken segment.
bool CExifReader::ReadExifInfo(QIODevice& file)
{
    auto next = [&file]() -> int {
        char c = 0;
        return file.getChar(&c) ? static_cast<unsigned char>(c) : -1;
    };
    if (next() != 0xFF || next() != 0xD8)
        return false;
    bool sawComment = false;
    for (;;) {
        if (SectionCount() >= kMaxSections)
            return Fail("Too many sections in jpg file");
        int marker = 0;
        for (int a = 0;; ++a) {
            marker = next();
            if (marker != 0xFF)
                break;
            // The 0xFF that introduces the marker is counted too: six of them pass (a = 0 to 5)
            // and a seventh, at a = 6, ends the scan.
            if (a >= kMaxPadding) {
                std::fputs("too many padding unsigned chars\n", stdout);
                return false;
            }
        }
        const int high = next();
        const int low = next();
        if (marker < 0 || low < 0)
            return Fail("Premature end of file?");
        // The length counts its own two bytes: 0x01 0x00 gives 256, of which 254 are still to be
        // read. Below 2 the remaining count would be negative and the buffer too small for the
        // length bytes stored in it.
        const int length = high * 256 + low;
        if (length < 2)
            return Fail("invalid marker");

        Section section;
        try {
            section.data.resize(static_cast<std::size_t>(length));
        } catch (const std::bad_alloc&) {
            return Fail("Could not allocate memory");
        }
        // The length bytes are kept at the front, so offsets into a segment count from the length
        // field and the payload starts at 2.
        section.data[0] = static_cast<BYTE>(high);
        section.data[1] = static_cast<BYTE>(low);
        if (file.read(reinterpret_cast<char*>(section.data.data() + 2), length - 2) != length - 2)
            return Fail("Premature end of file?");
        section.marker = marker;
        section.length = length;
        const BYTE* segment = section.data.data();

        if (IsStartOfFrame(marker)) {
            ProcessStartOfFrame(segment, length, marker);
        } else if (marker == kEoi) {
            m_sections.push_back(std::move(section));
            return false;
        } else if (marker == kSos) {
            m_sections.push_back(std::move(section));
            return true;
        } else if (marker == kApp1) {
            // Only the first APP1 is looked at; an XMP packet there ends the scan as well.
            if (length >= 6 && std::memcmp(segment + 2, "Exif", 4) == 0)
                m_record->isExif = ProcessExifBlock(segment + 2, length) ? 1 : 0;
            return true;
        } else if (marker == kCom) {
            if (sawComment)
                continue;
            sawComment = true;
            ProcessJpegComment(segment, length);
        } else if (marker == kApp0) {
            continue;
        }
        m_sections.push_back(std::move(section));
    }
}

// data points behind the two length bytes while length still includes them, so length - 2 bytes
// can be read. The comment is cleared before the header is checked, which drops a JPEG comment
// from an earlier segment.
bool CExifReader::ProcessExifBlock(const BYTE* data, int length)
{
    m_record->flashUsed = 0;
    std::memset(m_record->comment, 0, sizeof m_record->comment);
    m_largestDimension = 0;
    m_visited.clear();

    const std::size_t size = length > 2 ? static_cast<std::size_t>(length - 2) : 0;
    static const BYTE kHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (size < 6 || std::memcmp(data, kHeader, 6) != 0)
        return Fail("Incorrect Exif header");
    if (size < 8)
        return Fail("Invalid Exif alignment marker.");
    if (std::memcmp(data + 6, "II", 2) == 0)
        m_motorolaOrder = 0;
    else if (std::memcmp(data + 6, "MM", 2) == 0)
        m_motorolaOrder = 1;
    else
        return Fail("Invalid Exif alignment marker.");
    const qx::ByteReader block(std::span<const BYTE>(data, size));
    if (size < 10 || ReadExif16(block, 8) != 42)
        return Fail("Invalid Exif start (1)");
    // The offset field takes bytes 10 to 13, so 14 bytes are needed to read it. This also keeps
    // length - 8 below from going negative.
    if (size < 14)
        return Fail("Suspicious offset of first IFD value");
    const std::uint32_t first = ReadExif32(block, 10);
    if (first < 8 || first > 16)
        return Fail("Suspicious offset of first IFD value");

    // The TIFF data runs from behind "Exif\0\0" to the end of the segment.
    const std::span<const BYTE> tiff(data + 6, static_cast<std::size_t>(length) - 8);
    // Writers put the first directory right behind the header; the stored offset only has to
    // look plausible.
    if (!ProcessExifDirectory(8, tiff))
        return false;

    // Worked out after the whole walk, because the dimensions, the unit and the resolution may
    // come in any order and from different directories. 3000 pixels at 1000 per centimetre give
    // 3000 * 0.3937008 / 1000, about 1.18 inches.
    if (m_record->focalPlaneXRes != 0.0f)
        m_record->ccdWidth = ToFloat(static_cast<double>(m_largestDimension) * m_record->focalPlaneUnits /
                                     m_record->focalPlaneXRes);
    return true;
}

// Starts the walk at depth 0. It does not clear m_visited, so a caller starting on a new block
// must do that first, or an offset already seen is skipped.
bool CExifReader::ProcessExifDirectory(std::uint32_t directory, std::span<const BYTE> tiff)
{
    return WalkDirectory(directory, tiff, 0);
}

// Offsets count from the start of tiff. A failure ends this directory, but a parent ignores the
// result of a linked one and goes on with its own entries.
bool CExifReader::WalkDirectory(std::uint32_t directory, std::span<const BYTE> tiff, int depth)
{
    // A directory seen before (a link to itself or round a cycle) is not walked again.
    if (!m_visited.insert(directory).second)
        return true;
    if (depth > kMaxDirectoryDepth)
        return Fail("Illegal subdirectory link");
    // The first test must come first: with the directory beyond the end, the unsigned subtraction
    // would wrap to a huge size.
    if (directory > tiff.size() || tiff.size() - directory < 2)
        return Fail("Illegally sized directory");
    const qx::ByteReader bytes(tiff);
    const std::uint64_t entries = ReadExif16(bytes, directory);
    if (2 + 12 * entries > tiff.size() - directory)
        return Fail("Illegally sized directory");

    std::int64_t thumbnailOffset = -1, thumbnailSize = -1;
    EXIFRECORD& r = *m_record;
    for (std::uint64_t i = 0; i < entries; ++i) {
        const std::uint64_t at = directory + 2 + 12 * i;
        const BYTE* entry = bytes.At(at);
        const unsigned tag = ReadExif16(bytes, at);
        const unsigned format = ReadExif16(bytes, at + 2);
        const std::uint64_t components = ReadExif32(bytes, at + 4);
        // Checked before the format is used as an index into the 13 entries of kBytesPerFormat.
        if (format > 12)
            return Fail("Illegal format code in EXIF dir");
        // Computed in 64 bits: a 32-bit count times at most 8 bytes cannot wrap, nor can the sum
        // with the offset below. Values of up to 4 bytes sit in the entry itself; longer ones are
        // found through the offset stored there.
        const std::uint64_t byteCount = components * static_cast<std::uint64_t>(kBytesPerFormat[format]);
        std::span<const BYTE> value;
        if (byteCount > 4) {
            const std::uint64_t offset = ReadExif32(bytes, at + 8);
            if (offset + byteCount > tiff.size())
                return Fail("Illegal pointer offset value in EXIF.");
            value = tiff.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(byteCount));
        } else {
            value = std::span<const BYTE>(entry + 8, static_cast<std::size_t>(byteCount));
        }
        const auto number = [&] { return ConvertExifValue(value, static_cast<int>(format)); };

        switch (tag) {
        case 259:
            r.compression = ToInt(number());
            break;
        case 270:
            CopyText(r.imageDescription, value, 39);
            break;
        case 271:
            CopyText(r.cameraMake, value, 31);
            break;
        case 272:
            CopyText(r.cameraModel, value, 39);
            break;
        case 274: {
            const std::int32_t o = ToInt(number());
            // A bad orientation is stored as 0 and leaves a message, but the walk goes on, so
            // m_lastError can be set although the block was read.
            if (o < 1 || o > 8) {
                r.orientation = 0;
                m_lastError = "Undefined rotation value";
            } else {
                r.orientation = o;
            }
            break;
        }
        case 282:
            r.xResolution = ToFloat(number());
            break;
        case 283:
            r.yResolution = ToFloat(number());
            break;
        case 296:
        case 41488: {
            // An unknown unit gives 0 and leaves the earlier factor in place, so it cannot turn
            // the sensor width into 0.
            const float factor = UnitToInches(ToInt(number()));
            if (factor != 0.0f)
                (tag == 296 ? r.resolutionUnit : r.focalPlaneUnits) = factor;
            break;
        }
        case 305:
            CopyText(r.software, value, 39);
            break;
        case 513:
            thumbnailOffset = ToInt(number());
            break;
        case 514:
            thumbnailSize = ToInt(number());
            break;
        case 33434:
            r.exposureTime = ToFloat(number());
            break;
        case 33437:
            r.apertureFNumber = ToFloat(number());
            break;
        case 34850:
            r.exposureProgram = ToInt(number());
            break;
        case 34855: {
            // Some cameras store the speed in units of 200.
            const std::int64_t iso = ToInt(number());
            // Values below 50 are multiplied, so 2 becomes 400 while 50 stays 50. The product is
            // formed in 64 bits and then clamped, since a large negative value would overflow an
            // int.
            r.isoEquivalent = qx::model::ClampToInt(static_cast<double>(iso < 50 ? iso * 200 : iso));
            break;
        }
        case 36864:
            CopyText(r.version, value, 4);
            break;
        case 36867:
            CopyText(r.dateTime, value, 19);
            break;
        case 36868:
            CopyText(r.dateTimeDigitized, value, 19);
            break;
        case 37122:
            r.compressionLevel = ToInt(number());
            break;
        case 37377: // shutter speed as an APEX value
            // Time is 1 / 2^value: 5 gives 1/32 second. It only fills an empty field, and tag
            // 33434 overwrites it, so a nonzero direct exposure time wins in either order.
            if (r.exposureTime == 0.0f)
                r.exposureTime = ToFloat(1.0 / std::exp(number() * std::log(2.0)));
            break;
        case 37378: // aperture and largest aperture as APEX values
        case 37381:
            // The f-number is 2^(value / 2), so 4 gives 4.0. As with the shutter speed, a nonzero
            // direct value from tag 33437 wins in either order.
            if (r.apertureFNumber == 0.0f)
                r.apertureFNumber = ToFloat(std::exp(number() * std::log(2.0) * 0.5));
            break;
        case 37379:
            r.brightness = ToFloat(number());
            break;
        case 37380:
            r.exposureBias = ToFloat(number());
            break;
        case 37382:
            r.distance = ToFloat(number());
            break;
        case 37383:
            r.meteringMode = ToInt(number());
            break;
        case 37384:
            r.lightSource = ToInt(number());
            break;
        case 37385:
            // Only the low three bits count: 24 gives 0 and 25 gives 1.
            r.flashUsed = (ToInt(number()) & 7) != 0 ? 1 : 0;
            break;
        case 37386:
            r.focalLength = ToFloat(number());
            break;
        case 37500:
            CopyText(r.makerNote, value, 99);
            break;
        case 37510: {
            // Writers pad the user comment with blanks; a character-code prefix of "ASCII" is
            // followed by zeros or blanks up to the text.
            std::vector<BYTE> text(value.begin(), value.end());
            for (std::size_t k = text.size(); k-- > 0 && text[k] == ' ';)
                text[k] = 0;
            std::span<const BYTE> from(text);
            if (text.size() >= 5 && std::memcmp(text.data(), "ASCII", 5) == 0) {
                // The prefix must be skipped because CopyText stops at the first zero byte and
                // would keep just "ASCII". With three zeros after it the text starts at index 8.
                // If bytes 5 to 9 are all padding, the comment ends up empty.
                from = {};
                for (std::size_t p = 5; p < 10 && p < text.size(); ++p)
                    if (text[p] != 0 && text[p] != ' ') {
                        from = std::span<const BYTE>(text).subspan(p);
                        break;
                    }
            }
            CopyText(r.comment, from, 199);
            break;
        }
        case 40960:
            CopyText(r.flashpixVersion, value, 9);
            break;
        case 40961:
            r.colorSpace = ToInt(number());
            break;
        case 40962:
        case 40963:
            m_largestDimension = std::max(m_largestDimension, ToInt(number()));
            break;
        case 41486:
            r.focalPlaneXRes = ToFloat(number());
            break;
        case 41487:
            r.focalPlaneYRes = ToFloat(number());
            break;
        case 41495:
            r.sensingMethod = ToInt(number());
            break;
        case 34665:   // Exif directory
        case 40965: { // interoperability directory
            // Read straight from the entry's value field as 32 bits, whatever format the entry
            // names.
            const std::uint32_t link = ReadExif32(bytes, at + 8);
            if (link >= tiff.size())
                return Fail("Illegal subdirectory link");
            WalkDirectory(link, tiff, depth + 1);
            break;
        }
        default:
            break;
        }
    }

    // The link to a further directory is 32 bits wide, but only its first half is read: the
    // low half in an Intel block, the high half in a Motorola one. A directory that ends with
    // the block has no link.
    const std::size_t linkAt = directory + 2 + static_cast<std::size_t>(12 * entries);
    // The size check on the entries keeps linkAt within the block, so this subtraction cannot
    // wrap.
    if (tiff.size() - linkAt >= 2) {
        const std::uint32_t nextDirectory = ReadExif16(bytes, linkAt);
        if (nextDirectory != 0) {
            if (nextDirectory >= tiff.size())
                return Fail("Illegal subdirectory link");
            WalkDirectory(nextDirectory, tiff, depth + 1);
        }
    }

    // Offset and size are separate tags, so they are stored only as a pair that fits the block; -1
    // marks one not seen. This runs after the linked directories, so a valid pair here replaces
    // one found there.
    if (thumbnailOffset >= 0 && thumbnailSize >= 0 &&
        static_cast<std::uint64_t>(thumbnailOffset) + static_cast<std::uint64_t>(thumbnailSize) <=
            tiff.size()) {
        r.thumbnailOffset = static_cast<std::int32_t>(thumbnailOffset);
        r.thumbnailSize = static_cast<std::int32_t>(thumbnailSize);
    }
    return true;
}

// Converts only the first component. A value too short for its format, such as one with zero
// components, gives 0, as do text and undefined data.
double CExifReader::ConvertExifValue(std::span<const BYTE> value, int format) const
{
    if (format < 0 || format > 12 || kBytesPerFormat[format] == 0 ||
        value.size() < static_cast<std::size_t>(kBytesPerFormat[format]))
        return 0.0;
    const BYTE* v = value.data();
    const qx::ByteReader bytes(value);
    switch (format) {
    case 1:
        return v[0];
    case 3:
        return ReadExif16(bytes, 0);
    case 4:
        return ReadExif32(bytes, 0);
    case 5:
    case 10: {
        const std::int32_t numerator = ReadExifSigned32(bytes, 0);
        const std::int32_t denominator = ReadExifSigned32(bytes, 4);
        // A zero denominator gives 0 rather than an infinity or NaN.
        return denominator == 0 ? 0.0 : static_cast<double>(numerator) / denominator;
    }
    case 6:
        return static_cast<signed char>(v[0]);
    case 8:
        return static_cast<std::int16_t>(ReadExif16(bytes, 0));
    case 9:
        return ReadExifSigned32(bytes, 0);
    case 11: {
        float f = 0;
        std::memcpy(&f, v, sizeof f);
        return f;
    }
    case 12: {
        double d = 0;
        std::memcpy(&d, v, sizeof d);
        return d;
    }
    default:
        return 0.0;
    }
}

void CExifReader::ProcessJpegComment(const BYTE* segment, int length)
{
    char* comment = m_record->comment;
    std::memset(comment, 0, sizeof m_record->comment);
    // Reading starts at index 2, so at most two bytes fewer than the field holds are written and
    // the text stays terminated.
    const int end = std::min<int>(length, static_cast<int>(sizeof m_record->comment));
    int n = 0;
    for (int a = 2; a < end; ++a) {
        const BYTE ch = segment[a];
        // CR LF becomes a single LF; a CR on its own falls through to the next line and becomes
        // '?'.
        if (ch == '\r' && a + 1 < length && segment[a + 1] == '\n')
            continue;
        comment[n++] = (ch >= 32 || ch == '\n' || ch == '\t') ? static_cast<char>(ch) : '?';
    }
}

void CExifReader::ProcessStartOfFrame(const BYTE* segment, int length, int marker)
{
    // Length, precision, height, width, components: 8 bytes a frame header cannot lack.
    if (length < 8)
        return;
    const qx::ByteReader frame(std::span<const BYTE>(segment, static_cast<std::size_t>(length)));
    m_record->height = static_cast<std::int32_t>(frame.U16BE(3));
    m_record->width = static_cast<std::int32_t>(frame.U16BE(5));
    // Exactly three components count as colour; one or four give 0.
    m_record->isColor = segment[7] == 3 ? 1 : 0;
    m_record->process = marker;
}

} // namespace qx::readers
