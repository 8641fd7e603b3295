// The marker scan and the Exif block: tag rules, header and directory errors, the segment table,
// thumbnail links by byte order, and hostile links and counts that must end the walk.
#include "readers/raster/ExifReader.h"
#include "readers/raster/JpegFixture.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace qx::readers;
using qx::test::JpegOf;
using qx::test::Segment;
using qx::test::TiffBlock;

namespace {

// What one scan left behind, copied out so that it can be checked after the reader is gone. The
// record starts zeroed.
struct Scan {
    bool result = false;
    EXIFRECORD record{};
    std::string lastError;
    int sections = 0;
};

Scan ScanFile(const QByteArray& file)
{
    Scan s;
    // QBuffer works on a QByteArray it does not own and needs a non-const one. The copy is
    // declared before the device so that it outlives it.
    QByteArray bytes = file;
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    // The reader fills s.record through this pointer, so s must stay where it is until the scan is
    // over.
    CExifReader reader(&s.record);
    s.result = reader.ReadExifInfo(device);
    s.lastError = reader.LastError();
    s.sections = reader.SectionCount();
    return s;
}

// Puts the block into a JPEG as its Exif segment; `before` takes complete segments that the reader
// must meet first.
Scan ScanBlock(const TiffBlock& block, const QByteArray& before = {})
{
    return ScanFile(JpegOf(before + block.Segment()));
}

} // namespace

// Each case builds one directory from a few entries and checks the fields they end up in, once per
// byte order.
TEST(ExifReader, TagRules)
{
    struct Case {
        const char* name;
        // A function rather than a ready list, because the bytes of a value depend on the byte
        // order of the block it is made for.
        std::function<std::vector<qx::test::TiffEntry>(const TiffBlock&)> entries;
        std::function<void(const EXIFRECORD&)> check;
        std::string lastError;
    };
    // Worked values: ISO 2 is scaled to 2 * 200 = 400 while 100 is taken as it is. Aperture and
    // shutter speed are APEX values, so aperture 4 gives 2^(4/2) = 4.0 and shutter speed 7 gives 1
    // / 2^7 = 1/128 second. Flash value 0x18 has its lowest bit clear, so the flash did not fire.
    const std::vector<Case> cases = {
        {"ASCII user comment",
         [](const TiffBlock& t) {
             // The length is given because of the embedded zeros: an eight-byte code plus "Hello"
             // and two blanks make 15. The code and the trailing blanks must both be gone from the
             // result.
             return std::vector{t.Undefined(37510, QByteArray("ASCII\0\0\0Hello  ", 15))};
         },
         [](const EXIFRECORD& r) { EXPECT_STREQ(r.comment, "Hello"); }, ""},
        {"user comment without a code",
         [](const TiffBlock& t) { return std::vector{t.Undefined(37510, QByteArray("plain text   "))}; },
         [](const EXIFRECORD& r) { EXPECT_STREQ(r.comment, "plain text"); }, ""},
        {"orientation 9, the rest still read",
         [](const TiffBlock& t) {
             // Orientations run from 1 to 8. The bad entry comes first so that the camera make
             // shows whether reading went on after it.
             return std::vector{t.Short(274, 9), t.Ascii(271, "Acme")};
         },
         [](const EXIFRECORD& r) {
             EXPECT_EQ(r.orientation, 0);
             EXPECT_STREQ(r.cameraMake, "Acme");
             EXPECT_EQ(r.isExif, 1);
         },
         "Undefined rotation value"},
        {"orientation 6", [](const TiffBlock& t) { return std::vector{t.Short(274, 6)}; },
         [](const EXIFRECORD& r) { EXPECT_EQ(r.orientation, 6); }, ""},
        {"ISO 2 in units of 200", [](const TiffBlock& t) { return std::vector{t.Short(34855, 2)}; },
         [](const EXIFRECORD& r) { EXPECT_EQ(r.isoEquivalent, 400); }, ""},
        {"ISO 100", [](const TiffBlock& t) { return std::vector{t.Short(34855, 100)}; },
         [](const EXIFRECORD& r) { EXPECT_EQ(r.isoEquivalent, 100); }, ""},
        {"aperture alone", [](const TiffBlock& t) { return std::vector{t.Rational(37378, 4, 1)}; },
         [](const EXIFRECORD& r) { EXPECT_FLOAT_EQ(r.apertureFNumber, 4.0f); }, ""},
        {"F-number before aperture wins",
         [](const TiffBlock& t) {
             // 28 / 10 = 2.8 is stored first, and the aperture that follows, worth 4.0, must not
             // replace it.
             return std::vector{t.Rational(33437, 28, 10), t.Rational(37378, 4, 1)};
         },
         [](const EXIFRECORD& r) { EXPECT_FLOAT_EQ(r.apertureFNumber, 2.8f); }, ""},
        {"shutter speed alone", [](const TiffBlock& t) { return std::vector{t.SRational(37377, 7, 1)}; },
         [](const EXIFRECORD& r) { EXPECT_FLOAT_EQ(r.exposureTime, 1.0f / 128); }, ""},
        {"rational with denominator 0",
         [](const TiffBlock& t) { return std::vector{t.Rational(282, 300, 0)}; },
         [](const EXIFRECORD& r) { EXPECT_EQ(r.xResolution, 0.0f); }, ""},
        {"resolution unit centimetres",
         [](const TiffBlock& t) {
             return std::vector{t.Short(296, 3), t.Short(41488, 4)};
         },
         [](const EXIFRECORD& r) {
             // Units are kept as inches per unit: a centimetre is 1 / 2.54 = 0.3937008 and a
             // millimetre 1 / 25.4 = 0.03937008.
             EXPECT_FLOAT_EQ(r.resolutionUnit, 0.3937008f);
             EXPECT_FLOAT_EQ(r.focalPlaneUnits, 0.03937008f);
         },
         ""},
        {"flash bits", [](const TiffBlock& t) { return std::vector{t.Short(37385, 0x18)}; },
         [](const EXIFRECORD& r) { EXPECT_EQ(r.flashUsed, 0); }, ""},
        {"texts cut at their fields",
         [](const TiffBlock& t) {
             return std::vector{t.Ascii(271, QByteArray(50, 'M')),
                                t.Ascii(36867, "2024:05:06 07:08:09 extra"), t.Undefined(36864, "0230")};
         },
         [](const EXIFRECORD& r) {
             // Fifty letters go in and 31 come out, still properly terminated; the date below is
             // likewise cut after its 19 characters.
             EXPECT_EQ(std::string(r.cameraMake), std::string(31, 'M'));
             EXPECT_STREQ(r.dateTime, "2024:05:06 07:08:09");
             EXPECT_STREQ(r.version, "0230");
         },
         ""},
        {"CCD width from the focal plane",
         [](const TiffBlock& t) {
             // Unit 2 is the inch, so 3000 pixels at 1000 per inch make 3.0. Using the 2000 side
             // would give 2.0.
             return std::vector{t.Long(40962, 3000), t.Long(40963, 2000), t.Rational(41486, 1000, 1),
                                t.Short(41488, 2)};
         },
         [](const EXIFRECORD& r) { EXPECT_FLOAT_EQ(r.ccdWidth, 3.0f); }, ""},
    };
    for (const bool big : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (big ? " (MM)" : " (II)"));
            TiffBlock t(big);
            // The entries are made by the same block that receives them, so values and directory
            // share one byte order.
            t.Add(c.entries(t));
            const Scan s = ScanBlock(t);
            EXPECT_TRUE(s.result);
            EXPECT_EQ(s.record.isExif, 1);
            // An error text does not imply failure: the orientation 9 case sets one while the
            // result and isExif stay true.
            EXPECT_EQ(s.lastError, c.lastError);
            // None of the cases contains a compression or sensing method tag, and -1 marks them as
            // absent, distinct from a stored 0.
            EXPECT_EQ(s.record.compression, -1);
            EXPECT_EQ(s.record.sensingMethod, -1);
            c.check(s.record);
        }
}

// Builds a main directory with an Exif sub-directory and a linked thumbnail directory. Resolution
// and compression differ between main and thumbnail, so the record shows whether the link was
// followed.
TEST(ExifReader, SubDirectoriesAndTheThumbnailLinkByByteOrder)
{
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "MM" : "II");
        TiffBlock t(big);
        const std::uint32_t ifd0 =
            t.Add({t.Rational(282, 72, 1), t.Rational(283, 72, 1), t.Short(259, 6), t.Long(34665, 0)});
        const std::uint32_t exif = t.Add({t.Rational(33434, 1, 250), t.Short(34855, 200)});
        // Offsets are known only once a directory has been added, so entry 3 was written with 0
        // and receives its target here.
        t.SetValue(ifd0, 3, exif);
        const std::uint32_t ifd1 = t.Add({t.Rational(282, 180, 1), t.Rational(283, 180, 1), t.Short(259, 1)});
        // The 4 is the number of entries in ifd0; the link to the next directory sits right behind
        // the last entry.
        t.SetNext(ifd0, 4, ifd1);
        const Scan s = ScanBlock(t);
        ASSERT_TRUE(s.result);
        EXPECT_FLOAT_EQ(s.record.exposureTime, 1.0f / 250);
        EXPECT_EQ(s.record.isoEquivalent, 200);
        // A Motorola block reads the high half of the 32-bit link, which is 0 here.
        EXPECT_EQ(s.record.xResolution, big ? 72.0f : 180.0f);
        // When the link is followed, the thumbnail's values overwrite the main ones: 180 replaces
        // 72 here, and compression 1 replaces 6 below.
        EXPECT_EQ(s.record.yResolution, big ? 72.0f : 180.0f);
        EXPECT_EQ(s.record.compression, big ? 6 : 1);
    }
}

// A fault inside the Exif block leaves the result true and only isExif false, whereas a broken
// marker structure makes the whole scan return false.
TEST(ExifReader, BlockAndSegmentErrors)
{
    struct Case {
        const char* name;
        QByteArray file;
        bool result;
        bool isExif;
        std::string lastError;
    };
    // A block with one valid entry; only the offset of its first directory varies.
    const auto block = [](std::uint32_t firstOffset) {
        TiffBlock t(false, firstOffset);
        t.Add({t.Ascii(271, "Acme")});
        return t.Segment();
    };
    QByteArray badOrder = block(8);
    // The TIFF header begins at byte 10 of the segment, after the marker (2), the length (2) and
    // "Exif" with two zeros (6).
    badOrder.replace(10, 2, "XI");
    QByteArray badMagic = block(8);
    // Byte 12 is the low byte of the little-endian magic number, so 42 becomes 43.
    badMagic[12] = 43;
    TiffBlock badFormat(false);
    // TIFF formats run from 1 to 12, which makes 13 the first invalid one.
    badFormat.Add({{271, 13, 1, "abcd"}});
    TiffBlock pastEnd(false);
    // A hundred characters do not fit the four-byte value field, so its content "xxxx" is taken as
    // an offset, 0x78787878, far outside the block.
    pastEnd.Add({{271, 2, 100, QByteArray(4, 'x')}});
    TiffBlock oversized(false);
    oversized.Add({oversized.Ascii(271, "Acme")});
    QByteArray oversizedSegment = oversized.Segment();
    // Byte 18 is the low byte of the entry count. Forty entries of 12 bytes would need 480 bytes,
    // much more than the block has.
    oversizedSegment[18] = 40; // 40 entries announced, one there
    QByteArray manySections;
    // Each segment takes 8 bytes: marker, length and four of data. This is why left(18 * 8) below
    // yields 18 whole segments. With the first comment that makes 19 kept; counting the second
    // comment or an APP0 would reach the refused 20.
    for (int i = 0; i < 20; ++i)
        manySections += Segment(0xDB, QByteArray(4, '\x01'));
    const QByteArray app0 = Segment(0xE0, "JFIF");
    const std::vector<Case> cases = {
        {"first directory offset 20", JpegOf(block(20)), true, false, "Suspicious offset of first IFD value"},
        {"first directory offset 12", JpegOf(block(12)), true, true, ""},
        {"first directory offset 7", JpegOf(block(7)), true, false, "Suspicious offset of first IFD value"},
        {"alignment", JpegOf(badOrder), true, false, "Invalid Exif alignment marker."},
        {"TIFF magic", JpegOf(badMagic), true, false, "Invalid Exif start (1)"},
        {"format 13", JpegOf(badFormat.Segment()), true, false, "Illegal format code in EXIF dir"},
        {"value past the block", JpegOf(pastEnd.Segment()), true, false,
         "Illegal pointer offset value in EXIF."},
        {"entry count past the block", JpegOf(oversizedSegment), true, false, "Illegally sized directory"},
        {"short Exif header", JpegOf(Segment(0xE1, "Exif")), true, false, "Incorrect Exif header"},
        {"segment length 1", QByteArray("\xFF\xD8\xFF\xDB\x00\x01", 6), false, false, "invalid marker"},
        {"cut segment", QByteArray("\xFF\xD8\xFF\xDB\x00\x40\x01\x02", 8), false, false,
         "Premature end of file?"},
        {"20 kept segments", JpegOf(manySections), false, false, "Too many sections in jpg file"},
        {"APP0 and later comments are not kept",
         JpegOf(app0 + manySections.left(18 * 8) + Segment(0xFE, "a") + Segment(0xFE, "b") + app0), true,
         false, ""},
        {"end of image", QByteArray("\xFF\xD8\xFF\xD9\x00\x02", 6), false, false, ""},
        {"no start marker", QByteArray("\xFF\xD9\xFF\xDA", 4), false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Scan s = ScanFile(c.file);
        EXPECT_EQ(s.result, c.result);
        EXPECT_EQ(s.record.isExif != 0, c.isExif);
        EXPECT_EQ(s.lastError, c.lastError);
    }
}

TEST(ExifReader, CommentsAndTheEndOfTheScan)
{
    // The first comment is kept with control bytes shown as '?' and CR LF as LF.
    Scan s = ScanFile(
        JpegOf(Segment(0xFE, QByteArray("one\r\ntwo\x01\tthree\xE9", 16)) + Segment(0xFE, "second")));
    EXPECT_TRUE(s.result);
    // The tab and the byte 0xE9 survive, so neither counts as a control byte to be replaced, and
    // the second comment does not overwrite the first.
    EXPECT_STREQ(s.record.comment, "one\ntwo?\tthree\xE9");

    // An XMP packet in APP1 ends the scan: the comment behind it is never read.
    s = ScanFile(JpegOf(Segment(0xE1, "http://ns.adobe.com/xap/1.0/\0<x/>") + Segment(0xFE, "late")));
    // Ending at an XMP packet still counts as a successful scan, though no Exif data was found.
    EXPECT_TRUE(s.result);
    EXPECT_EQ(s.record.isExif, 0);
    EXPECT_STREQ(s.record.comment, "");

    // An Exif block clears a comment read before it; its user comment takes the place.
    TiffBlock t(false);
    t.Add({t.Ascii(271, "Acme")});
    s = ScanBlock(t, Segment(0xFE, "before"));
    // This block has no user comment, so the field stays empty instead of keeping "before".
    EXPECT_STREQ(s.record.comment, "");
    EXPECT_STREQ(s.record.cameraMake, "Acme");

    // The frame header gives size, colour and process; padding before a marker is allowed.
    s = ScanFile(
        JpegOf(QByteArray("\xFF\xFF\xFF", 3) + Segment(0xC2, QByteArray("\x08\x07\xD0\x0B\xB8\x03", 6))));
    EXPECT_TRUE(s.result);
    // The payload is precision 8, height 0x07D0 = 2000, width 0x0BB8 = 3000 and 3 components,
    // which make it a colour image. Height comes before width.
    EXPECT_EQ(s.record.height, 2000);
    EXPECT_EQ(s.record.width, 3000);
    EXPECT_EQ(s.record.isColor, 1);
    EXPECT_EQ(s.record.process, 0xC2);
    // A frame segment too short for its fields changes nothing.
    s = ScanFile(JpegOf(Segment(0xC0, "\x08")));
    EXPECT_EQ(s.record.width, 0);

    // Seven padding bytes are too many.
    testing::internal::CaptureStdout();
    // mid(1) removes the segment's own 0xFF, so exactly seven of them stand before the marker
    // byte.
    s = ScanFile(QByteArray("\xFF\xD8") + QByteArray(7, '\xFF') + Segment(0xFE, "x").mid(1));
    // This message is printed rather than stored as the last error, hence the capture, which also
    // ends here.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "too many padding unsigned chars\n");
    EXPECT_FALSE(s.result);
}

// Returning at all is part of the test, since a walk that followed the loops without a bound would
// hang or exhaust the stack. Cyclic links keep the Exif data already read, while impossible counts
// and offsets reject the block.
TEST(ExifReader, HostileLinksAndCountsEndTheWalk)
{
    struct Case {
        const char* name;
        std::function<TiffBlock()> make;
        bool isExif;
    };
    const std::vector<Case> cases = {
        {"directory linking to itself",
         [] {
             TiffBlock t(false);
             const auto d = t.Add({t.Ascii(271, "Acme")});
             // The directory has one entry, so the link behind it is slot 1, and it points back to
             // the directory's own start.
             t.SetNext(d, 1, d);
             return t;
         },
         true},
        {"Exif link to its own directory",
         [] {
             TiffBlock t(false);
             const auto d = t.Add({t.Long(34665, 0), t.Ascii(271, "Acme")});
             t.SetValue(d, 0, d);
             return t;
         },
         true},
        {"two directories linking to each other",
         [] {
             TiffBlock t(true);
             const auto a = t.Add({t.Long(34665, 0)});
             const auto b = t.Add({t.Long(40965, a)});
             // Closes the loop: a could not name b before b was added. The two links use different
             // tags, so the guard has to cover both kinds.
             t.SetValue(a, 0, b);
             return t;
         },
         true},
        {"0x40000000 LONGs",
         [] {
             TiffBlock t(false);
             // 0x40000000 values of four bytes make 2^32, which wraps to 0 in 32 bits and would
             // pass for a value that fits.
             t.Add({{271, 4, 0x40000000u, t.U32(8)}});
             return t;
         },
         false},
        {"0xFFFFFFFF doubles",
         [] {
             TiffBlock t(true);
             // 0xFFFFFFFF * 8 wraps to 0xFFFFFFF8 in 32 bits, which is -8 when read as signed.
             t.Add({{282, 12, 0xFFFFFFFFu, t.U32(8)}});
             return t;
         },
         false},
        {"a chain of links deeper than real files nest",
         [] {
             TiffBlock t(false);
             std::uint32_t previous = t.Add({t.Short(274, 1)});
             // Forty more directories, each valid and visited once, so detecting repeats alone
             // would not end this chain early.
             for (int i = 0; i < 40; ++i) {
                 const auto d = t.Add({t.Short(274, 1)});
                 t.SetNext(previous, 1, d);
                 previous = d;
             }
             return t;
         },
         true},
        {"link past the block",
         [] {
             TiffBlock t(false);
             // The offset 60000 lies far behind the few bytes of this block.
             t.Add({t.Long(34665, 60000)});
             return t;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Scan s = ScanBlock(c.make());
        EXPECT_TRUE(s.result);
        EXPECT_EQ(s.record.isExif != 0, c.isExif) << s.lastError;
    }

    // A block cut anywhere is read inside its bytes (ASan watches the segment copies).
    TiffBlock t(false);
    const auto d = t.Add({t.Ascii(271, "Acme"), t.Rational(282, 300, 1), t.Long(34665, 0)});
    // The inner Add runs before SetValue, so the sub-directory exists when entry 2 is pointed at
    // it.
    t.SetValue(d, 2, t.Add({t.Undefined(37510, "ASCII\0\0\0Hi"), t.Short(34855, 3)}));
    const QByteArray full = t.Data();
    // Starts with an empty block and ends with the complete one, so the cuts fall in the header,
    // the entries, the values and the sub-directory.
    for (int cut = 0; cut <= full.size(); ++cut) {
        // The segment is built around the shortened data and the JPEG stays well formed; only the
        // offsets and counts inside the block point too far.
        const Scan s = ScanFile(JpegOf(Segment(0xE1, QByteArray("Exif\0\0", 6) + full.left(cut))));
        EXPECT_TRUE(s.result) << cut;
        // Only the uncut block has to be recognised; for the shorter ones it is enough that the
        // scan completes.
        if (cut == full.size())
            EXPECT_EQ(s.record.isExif, 1);
    }
}
