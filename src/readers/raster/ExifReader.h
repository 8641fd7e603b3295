// The marker scan of a JPEG file up to its start of scan, and the camera data of its Exif block
// (APP1): frame size, first comment, camera texts, exposure values, resolution and orientation.
// Problems leave a last-error text that nothing shows; a failed Exif block leaves the record's
// Exif flag clear.
#pragma once

#include "platform/ByteReader.h"
#include "platform/Types.h"

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

class QIODevice;

namespace qx::readers {

// The camera data of one JPEG file. Texts are zero-terminated Windows-1252 bytes; a cleared
// record holds zeros everywhere.
struct EXIFRECORD {
    char version[5];
    char cameraMake[32];
    char cameraModel[40];
    char dateTime[20];
    std::int32_t height;
    std::int32_t width;
    std::int32_t orientation; // 1 to 8; 0 when absent or invalid
    std::int32_t isColor;
    std::int32_t process; // the frame marker code
    std::int32_t flashUsed;
    float focalLength;
    float exposureTime;
    float apertureFNumber;
    float distance;
    float ccdWidth;
    float exposureBias;
    std::int32_t lightSource;
    std::int32_t meteringMode;
    std::int32_t exposureProgram;
    std::int32_t isoEquivalent;
    std::int32_t compressionLevel; // compressed bits per pixel
    float focalPlaneXRes;
    float focalPlaneYRes;
    float focalPlaneUnits; // unit to inches
    float xResolution;
    float yResolution;
    float resolutionUnit; // unit to inches
    float brightness;
    char comment[1000];
    std::int32_t thumbnailOffset;
    std::int32_t thumbnailSize;
    BYTE isExif;
    char software[40];
    char flashpixVersion[10];
    char makerNote[100];
    char dateTimeDigitized[20];
    char imageDescription[40];
    std::int32_t colorSpace;
    std::int32_t compression;   // -1 when absent
    std::int32_t sensingMethod; // -1 when absent
};

class CExifReader {
public:
    // The reader fills `record`, or a record of its own when none is given.
    explicit CExifReader(EXIFRECORD* record = nullptr);
    ~CExifReader();
    CExifReader(const CExifReader&) = delete;
    CExifReader& operator=(const CExifReader&) = delete;

    // Scans the segments of a file positioned at its start and fills the record. Every read is
    // bounded by what the device holds.
    bool ReadExifInfo(QIODevice& file);
    // The segment data behind the two length bytes and the segment's length field; the data
    // holds at least length - 2 bytes.
    bool ProcessExifBlock(const BYTE* data, int length);
    // Walks the directory at TIFF offset `directory`; `tiff` is the block's TIFF data.
    bool ProcessExifDirectory(std::uint32_t directory, std::span<const BYTE> tiff);
    // A number of the given format; 0 for text and unknown formats and for values shorter than
    // the format.
    double ConvertExifValue(std::span<const BYTE> value, int format) const;
    // A segment copy (length bytes included) and its length.
    void ProcessJpegComment(const BYTE* segment, int length);
    void ProcessStartOfFrame(const BYTE* segment, int length, int marker);

    // Fields of the block in its byte order (Motorola or Intel).
    unsigned ReadExif16(const qx::ByteReader& bytes, std::uint64_t at) const;
    std::uint32_t ReadExif32(const qx::ByteReader& bytes, std::uint64_t at) const;
    std::int32_t ReadExifSigned32(const qx::ByteReader& bytes, std::uint64_t at) const;

    const EXIFRECORD& Record() const { return *m_record; }
    const std::string& LastError() const { return m_lastError; }
    int SectionCount() const { return static_cast<int>(m_sections.size()); }

    static constexpr int kMaxSections = 20;

private:
    struct Section {
        std::vector<BYTE> data; // the segment, its two length bytes first
        int marker = 0;
        int length = 0;
    };
    bool Fail(const char* text);
    bool WalkDirectory(std::uint32_t directory, std::span<const BYTE> tiff, int depth);

    EXIFRECORD* m_record;
    bool m_ownsRecord;
    std::string m_lastError;
    std::int32_t m_largestDimension = 0;
    int m_motorolaOrder = 0;
    std::vector<Section> m_sections;
    // Directories walked in the current block: a link back to one of them ends the walk there.
    std::set<std::uint32_t> m_visited;
};

} // namespace qx::readers
