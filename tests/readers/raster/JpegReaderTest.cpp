// The JPEG reader: placement from JFIF and Exif resolutions, pixels against the library's own
// decoder program, CMYK, camera properties against exiftool, and files that must not load.
#include "app/Settings.h"
#include "app/TranslationStrings.h"
#include "readers/FileLoad.h"
#include "model/FileTypes.h"
#include "model/MemoryBudget.h"
#include "model/Zuvezed.h"
#include "platform/Prompt.h"
#include "readers/raster/JpegFixture.h"
#include "readers/raster/JpegReader.h"
#include "support/OutsideTools.h"
#include "support/ReaderFiles.h"
#include "support/RecordingSink.h"
#include "support/TempFolder.h"
#include "support/TextTable.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

using namespace qx::readers;
using qx::test::RecordingSink;
using qx::test::Segment;
using qx::test::HaveTools;
using qx::test::FileContents;
using qx::test::TempFolder;
using qx::test::TextTable;
using qx::test::TiffBlock;

namespace {

// Keeps caption and text of every message shown while it is installed.
class CaptionPrompt : public qx::Prompt {
public:
    // The prompt is installed for the object's whole lifetime, and the destructor sets null
    // instead of an earlier prompt, so two of these must not overlap in scope.
    CaptionPrompt() { qx::SetPrompt(this); }
    ~CaptionPrompt() override { qx::SetPrompt(nullptr); }
    qx::PromptAnswer Ask(const QString& text, const QString& caption, qx::PromptButtons, qx::PromptIcon,
                         qx::PromptAnswer defaultAnswer) override
    {
        // The caption goes first in the pair although Ask gets the text first; tests read first as
        // caption and second as text. Answering with the default lets the reader go on without a
        // user.
        shown.push_back({caption, text});
        return defaultAnswer;
    }
    std::vector<std::pair<QString, QString>> shown;
};

// A picture with gradients and detail, so that every decoding step shows in the pixels.
QImage TestPicture(int w, int h, bool grey)
{
    QImage img(w, h, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The modulo term breaks up the smooth ramp, and the mask wraps the sum into one byte:
            // x = 40, y = 20 gives 280 + 60 + 7 * 9 = 403, stored as 147.
            const int v = (x * 7 + y * 3 + ((x * y) % 13) * 9) & 0xFF;
            // Green and blue are plain ramps over width and height. The max keeps a picture one
            // pixel wide or high from dividing by zero.
            if (grey)
                img.scanLine(y)[x] = static_cast<uchar>(v);
            else
                img.setPixel(x, y, qRgb(v, (x * 255) / std::max(w - 1, 1), (y * 255) / std::max(h - 1, 1)));
        }
    return img;
}

// The picture compressed by cjpeg; empty when the tool fails.
QByteArray Cjpeg(const TempFolder& dir, const QImage& picture)
{
    // The suffix picks the format Qt writes, and cjpeg makes a one-component file from a PGM. A
    // grey picture saved as PPM would not test the 8-bit path.
    const bool grey = picture.format() == QImage::Format_Grayscale8;
    const QString src = dir.File(grey ? "src.pgm" : "src.ppm");
    const QString out = dir.File("out.jpg");
    // Both names are fixed, so a second call in the same folder overwrites the first. That does no
    // harm because the result is handed back as bytes, not as a path.
    if (!picture.save(src) || QProcess::execute("cjpeg", {"-outfile", out, src}) != 0)
        return {};
    return FileContents(out);
}

// Sets the JFIF density of a file that starts with a JFIF segment.
void SetDensity(QByteArray& jpeg, int unit, int x, int y)
{
    // Offset 6 lies behind the start of image, the APP0 marker and its length, two bytes each. The
    // fixed offsets below hold only for this layout. A failing ASSERT leaves this helper only; the
    // calling test runs on.
    ASSERT_EQ(jpeg.mid(6, 5), QByteArray("JFIF\0", 5));
    jpeg[13] = static_cast<char>(unit);
    // Densities are big-endian: 300 is 0x012C and becomes the bytes 01 2C.
    jpeg[14] = static_cast<char>(x >> 8);
    jpeg[15] = static_cast<char>(x);
    jpeg[16] = static_cast<char>(y >> 8);
    jpeg[17] = static_cast<char>(y);
}

// Puts a segment right behind the JFIF segment.
QByteArray WithSegment(const QByteArray& jpeg, const QByteArray& segment)
{
    // The length at offsets 4 and 5 counts itself but not the marker, so the segment ends at 4 +
    // length; a length of 16 gives 20. The uchar casts keep bytes above 0x7F from being
    // sign-extended.
    const int app0End = 4 + ((static_cast<uchar>(jpeg[4]) << 8) | static_cast<uchar>(jpeg[5]));
    return jpeg.left(app0End) + segment + jpeg.mid(app0End);
}

// Rewrites the size in the frame header.
void SetFrameSize(QByteArray& jpeg, int width, int height)
{
    // The walk starts behind the two-byte start of image and steps from marker to marker by 2 +
    // length, until it meets a baseline frame header (C0). The size check keeps both length bytes
    // inside the file.
    int at = 2;
    while (at + 4 <= jpeg.size() && static_cast<uchar>(jpeg[at + 1]) != 0xC0)
        at += 2 + ((static_cast<uchar>(jpeg[at + 2]) << 8) | static_cast<uchar>(jpeg[at + 3]));
    // This also catches a walk that ran off the end without finding C0. The highest byte written
    // below is at + 8.
    ASSERT_LT(at + 9, jpeg.size());
    // Behind marker, length and the precision byte the frame header has the height first, then the
    // width. Only the header changes; the scan data still belongs to the old size.
    jpeg[at + 5] = static_cast<char>(height >> 8);
    jpeg[at + 6] = static_cast<char>(height);
    jpeg[at + 7] = static_cast<char>(width >> 8);
    jpeg[at + 8] = static_cast<char>(width);
}

// The result starts as a failure with zero resolution, so a test cannot pass on values that the
// reader did not set.
struct Result {
    HRESULT hr = E_FAIL;
    int xDpi = 0, yDpi = 0;
};

// Shared call for tests that need only the result code and resolution. It passes null for the
// failure reason; the test of failing files calls ReadJpegImage itself to get one.
Result Read(RecordingSink& sink, const QByteArray& file, qx::model::CMemoryBudget* budget = nullptr)
{
    // An exact-size copy, so that ASan sees any read past the end.
    const std::vector<std::uint8_t> bytes(file.begin(), file.end());
    Result r;
    r.hr = ReadJpegImage(sink, bytes, r.xDpi, r.yDpi, budget, nullptr,
                         qx::model::LoadOptions::FromSettings(theSettings).exifNote);
    return r;
}

// Little-endian Exif block with the same fraction for both axes. With the directory at 8 and three
// entries, the long values start at 8 + 2 + 36 + 4 = 50, so the two fractions lie at 50 and 58,
// while the unit fits in its entry.
QByteArray ExifResolution(std::uint32_t num, std::uint32_t den, int unit)
{
    TiffBlock t(false);
    t.Add({t.Rational(282, num, den), t.Rational(283, num, den),
           t.Short(296, static_cast<std::uint32_t>(unit))});
    return t.Segment();
}

} // namespace

TEST(JpegReader, ResolutionFromJfifAndExif)
{
    if (!HaveTools({"cjpeg"}))
        GTEST_SKIP() << "cjpeg is not available";
    TempFolder dir;
    // Each picture is compressed once; the cases below change a copy, so no case sees the density
    // or Exif block of another.
    const QByteArray small = Cjpeg(dir, TestPicture(100, 50, false));
    const QByteArray large = Cjpeg(dir, TestPicture(3000, 2000, false));
    ASSERT_FALSE(small.isEmpty());
    ASSERT_FALSE(large.isEmpty());
    // In a case, unit and density go into the JFIF header, exif is an optional extra segment, dpi
    // is expected for both axes, and bitmap is the whole line the sink must record.
    struct Case {
        const char* name;
        bool large;
        int unit, density;
        QByteArray exif;
        int dpi;
        const char* bitmap;
    };
    // The expected sizes are pixels * 1016 / dpi, rounded down: 100 * 1016 / 72 = 1411. For dots
    // per centimetre, 118 * 2.54 = 299.72 becomes 299. Exif with unit 3 is expected to give 180
    // unconverted, and half a dot falls back to the JFIF value of 300.
    const Case cases[] = {
        {"300 dpi", true, 1, 300, {}, 300, "Bitmap 0 0 10160 6773 3000x2000x24 13369376 0"},
        {"aspect ratio only", false, 0, 1, {}, 72, "Bitmap 0 0 1411 705 100x50x24 13369376 0"},
        {"dots per centimetre", false, 2, 118, {}, 299, "Bitmap 0 0 339 169 100x50x24 13369376 0"},
        {"Exif over JFIF", false, 1, 72, ExifResolution(180, 1, 2), 180,
         "Bitmap 0 0 564 282 100x50x24 13369376 0"},
        {"Exif in centimetres", false, 1, 72, ExifResolution(180, 1, 3), 180,
         "Bitmap 0 0 564 282 100x50x24 13369376 0"},
        {"Exif of half a dot", false, 1, 300, ExifResolution(1, 2, 2), 300,
         "Bitmap 0 0 338 169 100x50x24 13369376 0"},
        // What a tag editor writes beside an aspect-only JFIF header: 1:1 without a unit.
        {"Exif aspect ratio only", false, 0, 1, ExifResolution(1, 1, 1), 72,
         "Bitmap 0 0 1411 705 100x50x24 13369376 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray file = c.large ? large : small;
        // The JFIF density stays in the file beside the Exif block, so the two compete and the
        // expected dpi shows which one won.
        SetDensity(file, c.unit, c.density, c.density);
        if (!c.exif.isEmpty())
            file = WithSegment(file, c.exif);
        RecordingSink sink;
        const Result r = Read(sink, file);
        ASSERT_EQ(r.hr, S_OK);
        EXPECT_EQ(r.xDpi, c.dpi);
        EXPECT_EQ(r.yDpi, c.dpi);
        EXPECT_EQ(sink.resolutionX, c.dpi);
        ASSERT_EQ(sink.LinesOf("Bitmap").size(), 1u);
        EXPECT_EQ(sink.LinesOf("Bitmap")[0], c.bitmap);
    }
}

TEST(JpegReader, PixelsEqualTheLibrarysFastDecoder)
{
    if (!HaveTools({"cjpeg", "djpeg"}))
        GTEST_SKIP() << "cjpeg and djpeg are not available";
    TempFolder dir;
    // 61 x 29 is no multiple of the 8-pixel block, so the right and bottom blocks are partly used.
    // Rows of 61 or 183 bytes also need padding to four bytes in a DIB, which a stride mistake
    // would reveal.
    for (const bool grey : {true, false}) {
        SCOPED_TRACE(grey ? "grey" : "colour");
        const QByteArray jpeg = Cjpeg(dir, TestPicture(61, 29, grey));
        ASSERT_FALSE(jpeg.isEmpty());
        const QString in = dir.Write("in.jpg", jpeg);
        const QString out = dir.File("out.pnm");
        // Exact equality needs the same inverse DCT on both sides. djpeg's default is the slower
        // integer one, which rounds differently, so the fast one is asked for.
        ASSERT_EQ(QProcess::execute("djpeg", {"-dct", "fast", "-pnm", "-outfile", out, in}), 0);
        // Grey and colour are both brought to RGB32, so one comparison serves both. A file that
        // cannot be read stays null through the conversion and is caught by the next check.
        const QImage expected = QImage(out).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(expected.isNull());

        RecordingSink sink;
        ASSERT_EQ(Read(sink, jpeg).hr, S_OK);
        ASSERT_EQ(sink.Bitmaps().size(), 1u);
        const qx::PackedDib& dib = sink.Bitmaps()[0];
        EXPECT_EQ(dib.BitCount(), grey ? 8 : 24);
        if (grey) {
            // The grey palette must be the identity ramp, entry 128 being 0x808080; otherwise the
            // index bytes would not be the grey values themselves.
            ASSERT_EQ(dib.PaletteEntries(), 256);
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ(dib.PaletteEntry(i), static_cast<DWORD>(i * 0x010101)) << i;
        }
        const QImage got = dib.ToQImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(got.size(), expected.size());
        // Differences are counted instead of checked one by one, so a broken decoder gives one
        // number and not thousands of messages. The size check above keeps the pixel reads in
        // range.
        int differing = 0;
        for (int y = 0; y < got.height(); ++y)
            for (int x = 0; x < got.width(); ++x)
                differing += got.pixel(x, y) != expected.pixel(x, y);
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(sink.LinesOf("SetPageDescription"),
                  std::vector<std::string>{"SetPageDescription 0 \"JPEG\""});
    }
}

TEST(JpegReader, AdobeCmykIsStoredInverted)
{
    struct Case {
        int stored;
        QRgb shown;
    };
    // Stored values are inverted: 255 means no ink and must show white, 0 means full ink and must
    // show black. A reader that skips the inversion swaps the two.
    for (const Case c : {Case{255, qRgb(255, 255, 255)}, Case{0, qRgb(0, 0, 0)}}) {
        // Written with the library itself: CMYK files carry the Adobe marker.
        const QByteArray file = qx::test::JpegFile(16, 8, 4, c.stored);
        // Without the marker the file would not exercise the inverted case at all, so its presence
        // is checked first.
        ASSERT_TRUE(file.contains("Adobe"));

        RecordingSink sink;
        ASSERT_EQ(Read(sink, file).hr, S_OK);
        ASSERT_EQ(sink.Bitmaps().size(), 1u);
        const QImage img = sink.Bitmaps()[0].ToQImage();
        EXPECT_EQ(sink.Bitmaps()[0].BitCount(), 24);
        // Setting the alpha bits makes the pixel comparable with qRgb, which is always opaque. The
        // first and last pixels are checked.
        EXPECT_EQ(img.pixel(0, 0) | 0xFF000000u, c.shown) << c.stored;
        EXPECT_EQ(img.pixel(15, 7) | 0xFF000000u, c.shown) << c.stored;
    }
}

TEST(JpegReader, ExifPropertiesInTheirOrder)
{
    if (!HaveTools({"cjpeg"}))
        GTEST_SKIP() << "cjpeg is not available";
    TempFolder dir;
    const QByteArray plain = Cjpeg(dir, TestPicture(20, 10, false));
    ASSERT_FALSE(plain.isEmpty());

    TextTable texts;
    // Without Exif: neither note nor properties.
    RecordingSink bare;
    ASSERT_EQ(Read(bare, plain).hr, S_OK);
    EXPECT_EQ(bare.Text().find("SetPageProperty"), std::string::npos);
    EXPECT_EQ(bare.Text().find("SetDocumentNote"), std::string::npos);

    TiffBlock t(true);
    // The last entry, index 5, is a placeholder: it must hold the offset of a second directory
    // that does not exist yet. The text ends in a Latin-1 E9, expected below as UTF-8 C3 A9.
    const auto ifd0 = t.Add({t.Ascii(271, "Acm\xE9"), t.Ascii(272, "Model 7"), t.Ascii(305, "Scanner 2"),
                             t.Rational(282, 180, 1), t.Rational(283, 180, 1), t.Long(34665, 0)});
    // Add runs first, as an argument, and its offset is then written into entry 5 of the first
    // directory. Adding only appends, so ifd0 stays valid. Inserting an entry before the
    // placeholder means changing the index.
    t.SetValue(ifd0, 5,
               t.Add({t.Undefined(36864, "0230"), t.Ascii(36867, "2024:05:06 07:08:09"),
                      t.Rational(33434, 1, 250), t.Short(34855, 200)}));
    // The tags are deliberately sparse and out of ascending order.
    TiffBlock withOptional(false);
    withOptional.Add({withOptional.Short(259, 6), withOptional.Short(41495, 2), withOptional.Short(274, 8)});

    struct Case {
        const char* name;
        QByteArray segment;
        std::vector<std::string> properties;
    };
    // The order expected is the reader's own, not that of the file. Some tags are reported even
    // when absent, as an empty string or 0; others, such as 305, 33434, 259 and 41495, appear only
    // when the file has them. 1/250 is expected as 0.004.
    const std::vector<Case> cases = {
        {"camera block",
         t.Segment(),
         {"SetDocumentNote \"Exif Data\"", "SetPagePropertyString 0 \"36864\" \"0230\"",
          "SetPagePropertyString 0 \"271\" \"Acm\xC3\xA9\"", "SetPagePropertyString 0 \"272\" \"Model 7\"",
          "SetPagePropertyString 0 \"36867\" \"2024:05:06 07:08:09\"",
          "SetPagePropertyString 0 \"305\" \"Scanner 2\"", "SetPagePropertyDouble 0 \"33434\" 0.004",
          "SetPagePropertyDouble 0 \"282\" 180", "SetPagePropertyDouble 0 \"283\" 180",
          "SetPagePropertyInt 0 \"37122\" 0", "SetPagePropertyInt 0 \"37385\" 0",
          "SetPagePropertyInt 0 \"37383\" 0", "SetPagePropertyInt 0 \"274\" 0",
          "SetPagePropertyDouble 0 \"296\" 0", "SetPagePropertyInt 0 \"34855\" 200",
          "SetPagePropertyInt 0 \"37384\" 0", "SetPagePropertyInt 0 \"40961\" 0"}},
        {"compression and sensing method",
         withOptional.Segment(),
         {"SetDocumentNote \"Exif Data\"", "SetPagePropertyString 0 \"36864\" \"\"",
          "SetPagePropertyString 0 \"271\" \"\"", "SetPagePropertyString 0 \"272\" \"\"",
          "SetPagePropertyString 0 \"36867\" \"\"", "SetPagePropertyInt 0 \"37122\" 0",
          "SetPagePropertyInt 0 \"37385\" 0", "SetPagePropertyInt 0 \"37383\" 0",
          "SetPagePropertyInt 0 \"274\" 8", "SetPagePropertyDouble 0 \"296\" 0",
          "SetPagePropertyInt 0 \"34855\" 0", "SetPagePropertyInt 0 \"37384\" 0",
          "SetPagePropertyInt 0 \"40961\" 0", "SetPagePropertyInt 0 \"259\" 6",
          "SetPagePropertyInt 0 \"41495\" 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        ASSERT_EQ(Read(sink, WithSegment(plain, c.segment)).hr, S_OK);
        std::vector<std::string> lines = sink.Lines();
        // Guards the subtraction below, which would wrap round on a shorter list.
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[lines.size() - 3].rfind("Bitmap ", 0), 0u);
        EXPECT_EQ(lines[lines.size() - 2], "SetPageDescription 0 \"JPEG\"");
        EXPECT_EQ(lines.back(), "EndDocument");
        // The three closing lines are checked above and cut off, leaving the note and properties.
        // Comparing whole lists also catches a wrong order or an extra line.
        lines.resize(lines.size() - 3);
        EXPECT_EQ(lines, c.properties);
    }
}

TEST(JpegReader, CameraPropertiesEqualExiftools)
{
    if (!HaveTools({"cjpeg", "exiftool"}))
        GTEST_SKIP() << "cjpeg and exiftool are not available";
    TempFolder dir;
    const QString path = dir.Write("camera.jpg", Cjpeg(dir, TestPicture(40, 30, false)));
    // The # after Orientation makes exiftool take 6 as the raw value. The resolution is written to
    // the EXIF group, not to the JFIF header.
    ASSERT_EQ(QProcess::execute("exiftool", {"-q", "-overwrite_original", "-Make=Oltra Optics",
                                             "-Model=OX-7 Mark II", "-DateTimeOriginal=2025:11:02 10:20:30",
                                             "-ExposureTime=1/320", "-FNumber=5.6", "-FocalLength=35",
                                             "-ISO=400", "-Orientation#=6", "-EXIF:XResolution=240",
                                             "-EXIF:YResolution=240", "-EXIF:ResolutionUnit=inches", path}),
              0);
    // The order matters: exiftool gets the tags in this order, and its output lines are matched to
    // the properties by index.
    const struct {
        const char* tag;
        const char* property;
    } fields[] = {{"Make", "271"},           {"Model", "272"},       {"DateTimeOriginal", "36867"},
                  {"ExposureTime", "33434"}, {"FNumber", "33437"},   {"FocalLength", "37386"},
                  {"ISO", "34855"},          {"Orientation", "274"}, {"XResolution", "282"}};
    // -n gives plain numbers, -s3 bare values, and -f prints a line even for a missing tag.
    // Without -f one missing tag would shift all later values to the wrong field.
    QStringList args = {"-n", "-s3", "-f"};
    for (const auto& f : fields)
        args << QStringLiteral("-EXIF:%1").arg(QLatin1String(f.tag));
    args << path;
    QProcess tool;
    tool.start("exiftool", args);
    ASSERT_TRUE(tool.waitForFinished(60000));
    // Trimming removes the final line break, which would otherwise split off an empty tenth entry.
    const QStringList expected = QString::fromUtf8(tool.readAllStandardOutput()).trimmed().split('\n');
    ASSERT_EQ(expected.size(), static_cast<qsizetype>(std::size(fields)));

    RecordingSink sink;
    const Result r = Read(sink, FileContents(path));
    ASSERT_EQ(r.hr, S_OK);
    // Property lines: operation, page, "name", value.
    std::map<QString, QString> got;
    for (const std::string& line : sink.Lines()) {
        const QString l = QString::fromStdString(line);
        if (!l.startsWith("SetPageProperty"))
            continue;
        const QStringList parts = l.split(' ');
        // The value is the rest of the line behind the quoted name, since it may hold spaces:
        // taking the fourth part would cut "OX-7 Mark II" after OX-7.
        const qsizetype valueAt = l.indexOf(' ', l.indexOf(parts[2]) + parts[2].size()) + 1;
        QString value = l.mid(valueAt);
        if (value.startsWith('"'))
            value = value.mid(1, value.size() - 2);
        got[parts[2].mid(1, parts[2].size() - 2)] = value;
    }
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        SCOPED_TRACE(fields[i].tag);
        // A property the reader did not report gives an empty string here, which fails against
        // either kind of expected value.
        const QString ours = got[QString::fromLatin1(fields[i].property)];
        bool numeric = false;
        // exiftool's text decides how to compare: as numbers if it parses as one, else as exact
        // text. The tolerance is relative but at least 1e-6, so 400 allows 0.0004 and 1/320 allows
        // 0.000001.
        const double theirs = expected[static_cast<qsizetype>(i)].toDouble(&numeric);
        if (numeric)
            EXPECT_NEAR(ours.toDouble(), theirs, 1e-6 * std::max(1.0, std::abs(theirs)))
                << ours.toStdString();
        else
            EXPECT_EQ(ours, expected[static_cast<qsizetype>(i)]);
    }
    EXPECT_EQ(r.xDpi, 240);
}

TEST(JpegReader, FilesThatDoNotLoad)
{
    if (!HaveTools({"cjpeg"}))
        GTEST_SKIP() << "cjpeg is not available";
    TempFolder dir;
    const QByteArray colour = Cjpeg(dir, TestPicture(32, 16, false));
    ASSERT_FALSE(colour.isEmpty());
    // The first segment claims 65535 bytes in a file of 2000, so a reader that trusts the length
    // would run far past the end.
    QByteArray longFirst("\xFF\xD8\xFF\xE0\xFF\xFF", 6);
    longFirst += QByteArray(2000 - longFirst.size(), '\x11');
    // 65535 is above the library's limit of 65500 per side. The file is cut 40 bytes from the
    // start-of-scan marker, as the frame size alone must stop the load.
    QByteArray huge = colour;
    SetFrameSize(huge, 65535, 65535);
    huge = huge.left(huge.indexOf("\xFF\xDA") + 40);
    // 20000 per side is within the library's limit, but at three bytes a pixel it needs 1.2
    // billion bytes, far above the 64 MB given below.
    QByteArray budgeted = colour;
    SetFrameSize(budgeted, 20000, 20000);

    // hr and cause are independent: cut scan data loads with S_OK and still reports Truncated. A
    // budgetMb of 0 has to act as no limit, since the whole file loads with it.
    struct Case {
        const char* name;
        QByteArray file;
        HRESULT hr;
        QString caption; // of the one message shown; empty: none
        const char* text;
        std::int64_t budgetMb;
        qx::model::ReadFailure cause;
    };
    using qx::model::ReadFailure;
    const Case cases[] = {
        {"first segment longer than the file", longFirst, E_FAIL, {}, "", 0, ReadFailure::Truncated},
        {"not a JPEG", QByteArray("GIF89a") + colour, E_FAIL, {}, "", 0, ReadFailure::Unsupported},
        {"frame beyond the decoder's limit", huge, E_FAIL, "JPEG Error", "65500", 0, ReadFailure::OverBound},
        {"frame past the document budget", budgeted, E_OUTOFMEMORY, "Memory limit", "DocumentMemoryMB", 64,
         ReadFailure::Budget},
        {"cut scan data only warns",
         colour.left(colour.size() - 40),
         S_OK,
         {},
         "",
         0,
         ReadFailure::Truncated},
        {"whole file", colour, S_OK, {}, "", 0, ReadFailure::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new prompt, budget and sink for each case keep messages and usage from carrying over.
        CaptionPrompt prompt;
        // The shift turns megabytes into bytes: 64 becomes 67108864.
        qx::model::CMemoryBudget budget(c.budgetMb << 20);
        RecordingSink sink;
        const std::vector<std::uint8_t> bytes(c.file.begin(), c.file.end());
        qx::model::READFAILURE reason;
        int x = 0, y = 0;
        EXPECT_EQ(ReadJpegImage(sink, bytes, x, y, &budget, &reason), c.hr);
        EXPECT_EQ(reason.cause, c.cause) << reason.text.toStdString();
        // A load that fails must not have handed a bitmap to the sink.
        EXPECT_EQ(sink.LinesOf("Bitmap").size(), c.hr == S_OK ? 1u : 0u);
        if (c.caption.isEmpty()) {
            EXPECT_TRUE(prompt.shown.empty());
        } else {
            ASSERT_EQ(prompt.shown.size(), 1u);
            EXPECT_EQ(prompt.shown[0].first, c.caption);
            EXPECT_TRUE(prompt.shown[0].second.contains(QLatin1String(c.text)))
                << prompt.shown[0].second.toStdString();
        }
        // Whatever the reader charged must be given back when it returns, on failure as well as on
        // success.
        EXPECT_EQ(budget.GetUsed(), 0);
    }
}

TEST(JpegReader, LoadAndEntryPoints)
{
    if (!HaveTools({"cjpeg"}))
        GTEST_SKIP() << "cjpeg is not available";
    TempFolder dir;
    QByteArray jpeg = Cjpeg(dir, TestPicture(150, 75, true));
    SetDensity(jpeg, 1, 150, 150);
    // The neutral suffix shows that the file is recognised by its content and not by its name.
    const QString path = dir.Write("picture.bin", jpeg);
    EXPECT_EQ(IsJpegLoadable(path), S_OK);
    // A single FF is too short for even one marker; it and a missing file must be refused without
    // a crash.
    EXPECT_EQ(IsJpegLoadable(dir.Write("one.jpg", "\xFF")), E_FAIL);
    EXPECT_EQ(IsJpegLoadable(dir.File("missing.jpg")), E_FAIL);

    CZuvezed model;
    ASSERT_EQ(qx::model::LoadDrawingFile(path, 0, &model, 0), S_OK);
    EXPECT_EQ(model.GetFormatName(), "JPEG Image");
    EXPECT_EQ(model.GetPageCount(), 1);
    QString description;
    model.GetPageDescription(0, description);
    EXPECT_EQ(description, "JPEG");
    EXPECT_EQ(model.resolutionX, 150);
    EXPECT_EQ(model.GetBitmapCount(), 1);
    // The file has no Exif block, so the model must not claim page properties.
    EXPECT_EQ(model.HasPageProperties(), FALSE);

    ReaderContextPtr context;
    // A failed open must leave the context in a state that closing refuses.
    EXPECT_EQ(OpenJpegReader(context, nullptr), E_INVALIDARG);
    EXPECT_EQ(CloseJpegReader(context), E_INVALIDARG);
    CZuvezed other;
    ASSERT_EQ(OpenJpegReader(context, &other), S_OK);
    // Reading a missing file answers S_OK and adds no bitmap, unlike IsJpegLoadable, so callers
    // cannot take S_OK as proof that a picture was loaded. The same context must still read the
    // next file.
    EXPECT_EQ(ReadJpegFile(context.get(), dir.File("missing.jpg")), S_OK);
    EXPECT_EQ(other.GetBitmapCount(), 0);
    EXPECT_EQ(ReadJpegFile(context.get(), path), S_OK);
    int pages = 0, x = 0, y = 0;
    // The page count and resolution describe the file read just before, so this call has to come
    // after a successful read and before the close.
    EXPECT_EQ(GetJpegInfo(context.get(), pages, x, y), S_OK);
    EXPECT_EQ(std::vector<int>({pages, x, y}), std::vector<int>({1, 150, 150}));
    EXPECT_EQ(CloseJpegReader(context), S_OK);
}
