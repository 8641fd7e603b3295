// The metafile readers: bitmap size and placement, probes, refusals, hostile records, and the
// pictures our own metafile writers' files play into.
#include "readers/FileLoad.h"
#include "model/FileTypes.h"
#include "model/MemoryBudget.h"
#include "model/Zuvezed.h"
#include "platform/DeviceContext.h"
#include "platform/MetafileRecorder.h"
#include "platform/PackedDib.h"
#include "readers/metafile/MetafilePlayer.h"
#include "readers/metafile/MetafileReader.h"
#include "support/ImageCompare.h"
#include "support/RecordingSink.h"
#include "support/TempFolder.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gmock/gmock.h>

#include <cstring>
#include <functional>
#include <tuple>

using namespace qx::readers;
using qx::test::RecordingSink;
using qx::test::TempFolder;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Overwrites four bytes in little-endian order, the order both metafile formats use. Nothing is
// checked: at + 4 must not exceed the size of b, so a caller enlarges the buffer first.
void Set32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

// Appends the low 16 bits, low byte first: 0xCDD7 goes out as D7 CD, and -180 in two's complement.
// A 32-bit value needs two calls, low half first.
void Put16(Bytes& b, int v)
{
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}

// An EMF from our recorder with the header's bounds replaced (the frame is the same area at the
// recorder's 96-dpi reference device, 0.01 mm per unit).
Bytes Emf(RECT bounds, const std::function<void(qx::EmfRecorder&)>& draw = {})
{
    // Turns pixels at 96 dpi into hundredths of a millimetre: 96 becomes 2540, one inch. The
    // reference device passed below agrees with it, 1920 pixels over 508 mm being 96 per inch as
    // well; if the two differed, frame and bounds would name different areas.
    const auto hundredths = [](int px) { return int(std::lround(px * 2540.0 / 96)); };
    qx::EmfRecorder rec(RECT{hundredths(bounds.left), hundredths(bounds.top), hundredths(bounds.right),
                             hundredths(bounds.bottom)},
                        SIZE{1920, 1440}, SIZE{508, 381}, u"test\0\0");
    if (draw)
        draw(rec);
    Bytes b = rec.Finish();
    // The bounds sit at offsets 8 to 23 of the header. They are patched after Finish() so that the
    // header states the rectangle asked for even when nothing, or something smaller, was drawn,
    // including empty and upside-down ones.
    Set32(b, 8, std::uint32_t(bounds.left));
    Set32(b, 12, std::uint32_t(bounds.top));
    Set32(b, 16, std::uint32_t(bounds.right));
    Set32(b, 20, std::uint32_t(bounds.bottom));
    return b;
}

// A placeable header in front of a standard WMF from our recorder.
Bytes Wmf(int left, int top, int right, int bottom, int unitsPerInch,
          const std::function<void(qx::WmfRecorder&)>& draw = {})
{
    qx::WmfRecorder rec;
    if (draw)
        draw(rec);
    const Bytes body = rec.Finish();
    Bytes b;
    // The eleven words are the 22-byte placeable header: the key with its low word first, a
    // handle, the box, the units per inch, then a reserved field and the checksum. Put16() cuts
    // each value to 16 bits, so the box has to fit that range. The recorder's own output follows
    // unchanged.
    for (int v : {0xCDD7, 0x9AC6, 0, left, top, right, bottom, unitsPerInch, 0, 0, 0})
        Put16(b, v);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

QImage Picture(const RecordingSink& sink)
{
    return sink.Bitmaps().empty() ? QImage() : sink.Bitmaps().front().ToQImage();
}

bool IsBlack(const QImage& img, int x, int y)
{
    return (img.pixel(x, y) & 0xFFFFFF) == 0;
}
bool IsWhite(const QImage& img, int x, int y)
{
    return (img.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
}

// A black filled rectangle, the mark the hostile cases look for.
template <class Recorder> void BlackBox(Recorder& rec, int l, int t, int r, int b)
{
    const auto brush = rec.CreateSolidBrush(0);
    rec.SelectObject(brush);
    rec.Rectangle(l, t, r, b);
}

} // namespace

TEST(MetafileReader, BitmapSizeAndPlacementFollowTheHeader)
{
    // The expected line gives the placement in 1/1016 inch, then the pixels. 1920 units at 96 per
    // inch are 20 inches, 20320; 2399 x 1199 gives 1024 pixels across and 1199 * 1024 / 2399 =
    // 511.8, cut to 511. Zero units per inch counts as 96. 13369376 is SRCCOPY.
    struct Case {
        bool emf;
        RECT box;
        int unitsPerInch;
        std::string bitmap;
        int resolution;
    };
    // The tall cases stay within 1024 x 8192 = 8388608 pixels: for 1 x 600 the widest fit is 118
    // across, as 118 x 70800 is 8354400 and 119 x 71400 is 8496600. The widest case would be
    // placed beyond 32 bits and is held at 1073741824, 2 to the power of 30.
    for (const Case& c : {
             Case{true, {0, 0, 1920, 960}, 0, "Bitmap 0 0 20320 10160 1024x512x24 13369376 0", 96},
             Case{true, {0, 0, 2399, 1199}, 0, "Bitmap 0 0 25389 12689 1024x511x24 13369376 0", 96},
             Case{true, {10, 20, 59, 27}, 0, "Bitmap 0 0 518 74 1023x146x24 13369376 0", 96},
             Case{false, {0, 0, 2880, 1440}, 1440, "Bitmap 0 0 2032 1016 1024x512x24 13369376 0", 1440},
             Case{false, {0, 0, 96, 48}, 0, "Bitmap 0 0 1016 508 1024x512x24 13369376 0", 96},
             // Eight times as tall as wide still has 1024 pixels across; taller is played
             // narrower, in proportion, within as many pixels.
             Case{false, {0, 0, 100, 800}, 100, "Bitmap 0 0 1016 8128 1024x8192x24 13369376 0", 100},
             Case{false, {0, 0, 1, 600}, 1, "Bitmap 0 0 1016 609600 118x70800x24 13369376 0", 1},
             Case{true, {0, 0, 10, 100000}, 0, "Bitmap 0 0 105 1058333 28x280000x24 13369376 0", 96},
             // Placed no farther than a plot's coordinates reach.
             Case{true,
                  {0, 0, 2000000000, 20000000},
                  0,
                  "Bitmap 0 0 1073741824 211666666 1024x10x24 13369376 0",
                  96},
         }) {
        RecordingSink sink;
        const Bytes file =
            c.emf ? Emf(c.box) : Wmf(c.box.left, c.box.top, c.box.right, c.box.bottom, c.unitsPerInch);
        ASSERT_EQ(c.emf ? ReadEmfImage(sink, file) : ReadWmfImage(sink, file), S_OK) << c.bitmap;
        EXPECT_EQ(sink.LinesOf("Bitmap"), std::vector<std::string>{c.bitmap});
        EXPECT_EQ(sink.LinesOf("EndDocument").size(), 1u);
        EXPECT_EQ(sink.resolutionX, c.resolution);
        EXPECT_EQ(sink.resolutionY, c.resolution);
        // The bitmap carries the resolution of the page it was played on, as a picture made from
        // that page would.
        const QImage played(1, 1, QImage::Format_RGB32);
        ASSERT_FALSE(sink.Bitmaps().empty()) << c.bitmap;
        EXPECT_EQ(sink.Bitmaps().front().XPelsPerMeter(), played.dotsPerMeterX()) << c.bitmap;
        EXPECT_EQ(sink.Bitmaps().front().YPelsPerMeter(), played.dotsPerMeterY()) << c.bitmap;
        // Nothing drawn: a white page.
        const QImage img = Picture(sink);
        EXPECT_TRUE(IsWhite(img, 0, 0) && IsWhite(img, img.width() - 1, img.height() - 1));
    }
}

TEST(MetafileReader, ThePictureStartsAtTheBitmapsTopLeftPixel)
{
    RecordingSink wmfSink;
    ASSERT_EQ(
        ReadWmfImage(wmfSink, Wmf(100, 200, 612, 456, 96, [](auto& r) { BlackBox(r, 100, 200, 110, 210); })),
        S_OK);
    RecordingSink emfSink;
    ASSERT_EQ(ReadEmfImage(emfSink, Emf({0, 0, 512, 256}, [](auto& r) { BlackBox(r, 0, 0, 10, 10); })), S_OK);
    for (const QImage& img : {Picture(wmfSink), Picture(emfSink)}) {
        // Both pictures are 512 x 256 units on 1024 x 512 pixels, 2 pixels per unit, so the
        // 10-unit box ends at pixel 20. Pixel 17 is tested as inside and 24 as outside, which
        // leaves room for an edge a little off. The WMF's box starts at (100, 200), so it also
        // shows that the window origin is subtracted.
        ASSERT_EQ(img.size(), QSize(1024, 512));
        EXPECT_TRUE(IsBlack(img, 0, 0));
        EXPECT_TRUE(IsBlack(img, 17, 17));
        EXPECT_TRUE(IsWhite(img, 24, 24));
        EXPECT_TRUE(IsWhite(img, 1023, 511));
    }
}

TEST(MetafileReader, ProbesAcceptOnlyTheirHeaders)
{
    TempFolder dir;
    Bytes otherVersion = Emf({0, 0, 100, 100});
    Set32(otherVersion, 44, 0x10001);
    qx::WmfRecorder standard;
    const Bytes standardWmf = standard.Finish();
    const auto write = [&](const char* name, const Bytes& b) {
        return dir.Write(name, QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())));
    };
    // These checks also write the files that the loop below loads again, so a.emf and a.wmf must
    // stay intact under those names. c.emf holds a WMF: the content decides, not the extension.
    EXPECT_EQ(IsEmfLoadable(write("a.emf", Emf({0, 0, 100, 100}))), S_OK);
    EXPECT_EQ(IsEmfLoadable(write("b.emf", otherVersion)), E_FAIL);
    EXPECT_EQ(IsWmfLoadable(write("a.wmf", Wmf(0, 0, 100, 100, 96))), S_OK);
    EXPECT_EQ(IsWmfLoadable(write("b.wmf", standardWmf)), E_FAIL);
    EXPECT_EQ(IsEmfLoadable(write("c.emf", Wmf(0, 0, 100, 100, 96))), E_FAIL);
    EXPECT_EQ(IsWmfLoadable(dir.Path() + "/missing.wmf"), E_FAIL);

    // Loaded through the reader table: one page, placed as a bitmap.
    for (const QString& path : {dir.Path() + "/a.emf", dir.Path() + "/a.wmf"}) {
        CZuvezed m;
        ASSERT_EQ(qx::model::LoadDrawingFile(path, 0, &m, 0), S_OK) << path.toStdString();
        EXPECT_EQ(m.GetPageCount(), 1);
        EXPECT_NE(m.GetBitmapEntry(0), nullptr);
    }
}

TEST(MetafileReader, PicturesWithoutAreaOrTooLargeAreRefusedBeforeAllocating)
{
    struct Case {
        const char* name;
        Bytes file;
        bool emf;
        std::int64_t budgetMb;
        HRESULT expected;
    };
    // The 28 MB are 4194304 pixels at 4 bytes for the page plus 3 bytes for the 24-bit DIB, 16 +
    // 12 MB, which is why 16 MB refuses and 32 MB passes. The empty and upside-down boxes fail
    // with E_FAIL instead, as no amount of memory would help them.
    for (Case& c : std::vector<Case>{
             {"zero-width EMF", Emf({0, 0, 0, 100}), true, 0, E_FAIL},
             {"upside-down EMF", Emf({0, 100, 100, 0}), true, 0, E_FAIL},
             {"zero-height WMF", Wmf(0, 0, 100, 0, 96), false, 0, E_FAIL},
             // Not even a pixel across within the bitmap's pixels.
             {"1 x 2000000000 EMF", Emf({0, 0, 1, 2000000000}), true, 0, E_OUTOFMEMORY},
             // The page drawn on and its DIB together: 1024 x 4096 pixels take 28 MB.
             {"10 x 40 WMF over 16 MB", Wmf(0, 0, 10, 40, 96), false, 16, E_OUTOFMEMORY},
             {"10 x 40 WMF under 32 MB", Wmf(0, 0, 10, 40, 96), false, 32, S_OK},
         }) {
        RecordingSink sink;
        qx::model::CMemoryBudget budget(c.budgetMb << 20);
        const HRESULT hr = c.emf ? ReadEmfImage(sink, c.file, &budget) : ReadWmfImage(sink, c.file, &budget);
        EXPECT_EQ(hr, c.expected) << c.name;
        EXPECT_EQ(sink.Lines().empty(), hr != S_OK) << c.name;
        // An out-of-memory result has two sources here: a budget that said no, which Refused()
        // reports, and a picture beyond the pixel limit, which leaves the budget unrefused.
        EXPECT_EQ(budget.Refused(), c.expected == E_OUTOFMEMORY && c.budgetMb != 0) << c.name;
    }
}

// A playback counts its work by the pixels each record covers: a hundred boxes over the whole
// 1024 x 1024 page take at least their pixels' steps, a hundred small boxes a few steps each. Work
// that is refused stops the playback, and the file gives no picture at all.
TEST(MetafileReader, PlayingCountsThePixelsRecordsCoverAndStopsWhenTheWorkIsRefused)
{
    constexpr int kBoxes = 100;
    const std::int64_t pagePixels = 1024 * 1024;
    for (const bool emf : {false, true}) {
        SCOPED_TRACE(emf ? "EMF" : "WMF");
        const auto boxes = [&](int side) {
            const auto draw = [side](auto& r) {
                for (int i = 0; i < kBoxes; ++i)
                    BlackBox(r, 0, 0, side, side);
            };
            return emf ? Emf({0, 0, 1024, 1024}, draw) : Wmf(0, 0, 1024, 1024, 96, draw);
        };
        const auto stepsOf = [&](const Bytes& file) {
            std::int64_t steps = 0;
            const PlayWork count = [&](std::int64_t n) {
                steps += n;
                return true;
            };
            RecordingSink sink;
            EXPECT_EQ(emf ? ReadEmfImage(sink, file, nullptr, nullptr, count)
                          : ReadWmfImage(sink, file, nullptr, nullptr, count),
                      S_OK);
            return steps;
        };
        const std::int64_t large = stepsOf(boxes(1024));
        const std::int64_t small = stepsOf(boxes(4));
        // A box over the page is 1048576 pixels, a hundred of them 104857600, divided by the
        // pixels per step. The upper limit of twice that leaves room for a fixed cost per record
        // but fails if the pixels were counted twice over. The small boxes must average fewer than
        // 20 steps each.
        EXPECT_GE(large, kBoxes * pagePixels / kMetafilePixelsPerStep);
        EXPECT_LT(large, 2 * kBoxes * pagePixels / kMetafilePixelsPerStep);
        EXPECT_LT(small, kBoxes * 20);

        // Half the steps counted above are allowed, so the refusal falls in the middle of the
        // drawing, after boxes have been played. The lambda keeps subtracting from the captured
        // variable, so once the allowance is gone it also refuses later requests.
        std::int64_t allowed = large / 2;
        const PlayWork refuse = [&](std::int64_t n) { return (allowed -= n) >= 0; };
        RecordingSink sink;
        qx::model::READFAILURE reason;
        EXPECT_EQ(emf ? ReadEmfImage(sink, boxes(1024), nullptr, &reason, refuse)
                      : ReadWmfImage(sink, boxes(1024), nullptr, &reason, refuse),
                  E_FAIL);
        EXPECT_TRUE(sink.Lines().empty());
        EXPECT_EQ(reason.cause, qx::model::ReadFailure::OverBound);
    }
}

// Each case breaks the record after a black box at the top-left; a second box at the bottom-right
// follows it. The first stays, the second is never drawn, nothing is read past the data.
TEST(MetafileReader, ABadRecordEndsThePlaybackKeepingThePictureSoFar)
{
    const qx::PackedDib dib = qx::PackedDib::Create(4, 4, 24);
    struct Case {
        const char* name;
        bool emf;
        // Changes the bytes of the record that follows the first box; at is that record's offset.
        std::function<void(Bytes&, std::size_t at)> damage;
    };
    // The patches address fields of the stretch record. In an EMF the size in bytes is at offset 4
    // and the DIB starts at offset 80; in a WMF the size in words is at 0, the function at 4, and
    // the DIB follows 6 bytes of head and 22 of arguments. Both DIB headers have their height 8
    // bytes in: 4000 rows of four 24-bit pixels need 48000 bytes, far more than the record has.
    const std::vector<Case> cases = {
        {"EMF record of size 0", true, [](Bytes& b, std::size_t at) { Set32(b, at + 4, 0); }},
        {"EMF record past the end", true, [](Bytes& b, std::size_t at) { Set32(b, at + 4, 0x7FFFFFF0); }},
        {"EMF size not a multiple of 4", true, [](Bytes& b, std::size_t at) { Set32(b, at + 4, 13); }},
        {"EMF object above the handles", true,
         [](Bytes& b, std::size_t at) {
             Set32(b, at, 37); // select object
             Set32(b, at + 8, 4000);
         }},
        {"EMF DIB larger than its record", true,
         [](Bytes& b, std::size_t at) { Set32(b, at + 80 + 8, 4000); }}, // header height
        {"WMF record of size 0", false, [](Bytes& b, std::size_t at) { Set32(b, at, 0); }},
        {"WMF record past the end", false, [](Bytes& b, std::size_t at) { Set32(b, at, 0x7FFFFFF0); }},
        {"WMF object above the table", false,
         [](Bytes& b, std::size_t at) {
             b[at + 4] = 0x2D; // select object
             b[at + 5] = 0x01;
             b[at + 6] = 0x30;
             b[at + 7] = 0x00;
         }},
        {"WMF DIB larger than its record", false,
         [](Bytes& b, std::size_t at) { Set32(b, at + 6 + 22 + 8, 4000); }},
    };
    for (const Case& c : cases) {
        Bytes file;
        std::size_t at = 0;
        if (c.emf) {
            // Two pixels per unit: the first box covers pixels 0 to 19 and the last one 980 to
            // 1023 by 480 to 511, which is where the two checks at the end look.
            file = Emf({0, 0, 512, 256}, [&](qx::EmfRecorder& r) {
                BlackBox(r, 0, 0, 10, 10);
                r.StretchDIBits(200, 100, 8, 8, dib.View(), SRCCOPY);
                BlackBox(r, 490, 240, 512, 256);
            });
            // The DIB record is the one after the box: find it by its type.
            for (std::size_t p = 0; p + 8 <= file.size();) {
                const std::uint32_t type = file[p] | file[p + 1] << 8,
                                    size = file[p + 4] | file[p + 5] << 8 | file[p + 6] << 16;
                if (type == 81) {
                    at = p;
                    break;
                }
                p += size;
            }
        } else {
            file = Wmf(0, 0, 512, 256, 96, [&](qx::WmfRecorder& r) {
                BlackBox(r, 0, 0, 10, 10);
                r.StretchDIBits(200, 100, 8, 8, dib.View(), SRCCOPY);
                BlackBox(r, 490, 240, 512, 256);
            });
            // The records start behind the 22-byte placeable header and the 18-byte standard
            // header. Their size counts 16-bit words, hence the doubling, and 0x0F43 is the
            // function of the stretch record, low byte first.
            for (std::size_t p = 22 + 18; p + 6 <= file.size();) {
                const std::uint32_t words = file[p] | file[p + 1] << 8 | file[p + 2] << 16;
                if (file[p + 4] == 0x43 && file[p + 5] == 0x0F) {
                    at = p;
                    break;
                }
                p += words * 2;
            }
        }
        // Offset 0 is the file header in both formats, so it can stand for no record found.
        // Without this check the damage would land in the header and the case would test something
        // else.
        ASSERT_NE(at, 0u) << c.name;
        c.damage(file, at);
        RecordingSink sink;
        ASSERT_EQ(c.emf ? ReadEmfImage(sink, file) : ReadWmfImage(sink, file), S_OK) << c.name;
        const QImage img = Picture(sink);
        ASSERT_FALSE(img.isNull()) << c.name;
        EXPECT_TRUE(IsBlack(img, 2, 2)) << c.name;
        EXPECT_TRUE(IsWhite(img, 1020, 508)) << c.name;
    }
}

namespace {

// The same drawing recorded as a metafile and drawn straight onto a device context at 2 pixels per
// unit: shapes, pens, fill modes and raster operations.
template <class Target> void Drawing(Target& t, const qx::PackedDib& dib)
{
    const auto thick = t.CreatePen(qx::PS_SOLID, 3, 0x0000C0);
    const auto dashed = t.CreatePen(qx::PS_DASH, 1, 0x008000);
    const auto red = t.CreateSolidBrush(0x2020E0);
    const auto blue = t.CreateSolidBrush(0xE02020);
    t.SelectObject(thick);
    t.SelectObject(red);
    t.Rectangle(10, 10, 100, 60);
    t.SelectObject(blue);
    t.Ellipse(120, 10, 220, 90);
    t.SelectObject(dashed);
    t.MoveTo(10, 120);
    t.LineTo(300, 140);
    const POINT star[] = {{260, 20}, {300, 110}, {230, 50}, {290, 50}, {220, 110}};
    // The star's outline crosses itself: WINDING fills its middle as well, the alternate mode
    // would leave it empty, so a player that ignores the record shows up.
    t.SetPolyFillMode(qx::WINDING);
    t.Polygon(star, 5);
    t.SelectObject(t.NullBrush());
    const POINT rings[] = {{20, 150}, {120, 150}, {120, 240}, {20, 240},
                           {40, 170}, {100, 170}, {100, 220}, {40, 220}};
    const int counts[] = {4, 4};
    t.SelectObject(thick);
    t.PolyPolygon(rings, counts, 2);
    const POINT zig[] = {{150, 150}, {170, 230}, {190, 150}, {210, 230}};
    t.Polyline(zig, 4);
    // R2_NOT inverts what lies under the pen, so this outline depends on the red rectangle and the
    // blue ellipse drawn before it. The mode is set back afterwards, and the picture comes last
    // with COLORONCOLOR, which blends no colours when 4 x 4 pixels grow to 120 x 120.
    t.SetROP2(R2_NOT);
    t.Rectangle(60, 30, 160, 70);
    t.SetROP2(R2_COPYPEN);
    t.SetStretchBltMode(qx::COLORONCOLOR);
    t.StretchDIBits(240, 160, 60, 60, dib.View(), SRCCOPY);
}

// Device-context calls with the recorder's interface, scaled by 2.
class DirectTarget {
public:
    // Holds only a reference: the device context must outlive this object. The handles it gives
    // out are positions in m_objects, from which nothing is removed, so they stay valid; they need
    // not equal a recorder's handles, as Drawing() passes back what it was given.
    explicit DirectTarget(qx::CDeviceContext& dc) : m_dc(dc) {}
    std::uint32_t CreatePen(int style, int width, COLORREF c)
    {
        m_objects.push_back({true, qx::DcPen::Create(style, width * 2, c), {}});
        return std::uint32_t(m_objects.size() - 1);
    }
    std::uint32_t CreateSolidBrush(COLORREF c)
    {
        m_objects.push_back({false, {}, qx::DcBrush::Solid(c)});
        return std::uint32_t(m_objects.size() - 1);
    }
    std::uint32_t NullBrush()
    {
        m_objects.push_back({false, {}, qx::DcBrush::Null()});
        return std::uint32_t(m_objects.size() - 1);
    }
    void SelectObject(std::uint32_t h)
    {
        // The flag tells which of the two members the create call filled; the other is
        // default-made and must not be selected. h has to come from one of the create calls, as it
        // is not checked.
        if (m_objects[h].pen)
            m_dc.SelectPen(m_objects[h].p);
        else
            m_dc.SelectBrush(m_objects[h].b);
    }
    void MoveTo(int x, int y) { m_dc.MoveTo(2 * x, 2 * y); }
    void LineTo(int x, int y) { m_dc.LineTo(2 * x, 2 * y); }
    std::vector<POINT> Scaled(const POINT* p, int n)
    {
        // Returns a copy that callers use as Scaled(...).data(); the temporary lives until the end
        // of that full expression, which covers the drawing call but no longer.
        std::vector<POINT> out;
        for (int i = 0; i < n; ++i)
            out.push_back(POINT{2 * p[i].x, 2 * p[i].y});
        return out;
    }
    void Polygon(const POINT* p, int n) { m_dc.Polygon(Scaled(p, n).data(), n); }
    void Polyline(const POINT* p, int n) { m_dc.Polyline(Scaled(p, n).data(), n); }
    void PolyPolygon(const POINT* p, const int* counts, int polys)
    {
        int total = 0;
        for (int i = 0; i < polys; ++i)
            total += counts[i];
        m_dc.PolyPolygon(Scaled(p, total).data(), counts, polys);
    }
    void Rectangle(int l, int t, int r, int b) { m_dc.Rectangle(2 * l, 2 * t, 2 * r, 2 * b); }
    void Ellipse(int l, int t, int r, int b) { m_dc.Ellipse(2 * l, 2 * t, 2 * r, 2 * b); }
    void SetROP2(int rop) { m_dc.SetROP2(rop); }
    void SetPolyFillMode(int mode) { m_dc.SetPolyFillMode(mode); }
    void SetStretchBltMode(int mode) { m_dc.SetStretchBltMode(mode); }
    void StretchDIBits(int x, int y, int w, int h, const qx::DibView& picture, DWORD rop)
    {
        // The recorder's call has no source rectangle, so the whole picture is named here: from
        // (0, 0), its full width and row count.
        const qx::PackedDib dib = qx::PackedDib::FromBytes(picture.data(), picture.size());
        m_dc.StretchDIBits(2 * x, 2 * y, 2 * w, 2 * h, 0, 0, dib.Width(), dib.RowCount(), dib, rop);
    }

private:
    struct Object {
        bool pen;
        qx::DcPen p;
        qx::DcBrush b;
    };
    qx::CDeviceContext& m_dc;
    std::vector<Object> m_objects;
};

qx::PackedDib Chequer()
{
    // Bytes are in blue, green, red order. Red grows with x and green with y, which makes the 16
    // pixels all different, so a picture that is flipped, mirrored or has its colours swapped
    // cannot pass for the right one.
    qx::PackedDib dib = qx::PackedDib::Create(4, 4, 24);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            BYTE* px = dib.ScanLine(y) + x * 3;
            px[0] = (x + y) % 2 ? 255 : 0;
            px[1] = BYTE(y * 60);
            px[2] = BYTE(x * 60);
        }
    return dib;
}

} // namespace

TEST(MetafileReader, OurWritersMetafilesPlayLikeTheDrawingItself)
{
    const qx::PackedDib dib = Chequer();
    QImage expected(1024, 512, QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        qx::CDeviceContext dc(expected);
        DirectTarget direct(dc);
        Drawing(direct, dib);
    }
    RecordingSink emfSink, wmfSink;
    ASSERT_EQ(ReadEmfImage(emfSink, Emf({0, 0, 512, 256}, [&](qx::EmfRecorder& r) { Drawing(r, dib); })),
              S_OK);
    ASSERT_EQ(ReadWmfImage(wmfSink, Wmf(0, 0, 512, 256, 96, [&](qx::WmfRecorder& r) { Drawing(r, dib); })),
              S_OK);
    // Scaling the frame and the inclusive WMF window (513 units onto 1024 pixels) may move an
    // edge by a pixel.
    EXPECT_TRUE(qx::test::ImagesMatch(Picture(emfSink), expected, 0, 1024 * 512 / 100));
    // The allowance is 5242 pixels for the EMF and about twice that here, 10485, because the
    // inclusive window scales by 1024 / 513, a little less than the 2 of the direct drawing.
    EXPECT_TRUE(qx::test::ImagesMatch(Picture(wmfSink), expected, 0, 1024 * 512 / 50));
}

namespace {

// A standard metafile written record by record, for records our writer does not make.
class WmfWriter {
public:
    void Record(int function, std::initializer_list<int> words, const Bytes& extra = {})
    {
        // The size counts 16-bit words: two for the size itself, one for the function, then the
        // arguments and the extra bytes rounded up. Five extra bytes count as three words, and the
        // zero appended below supplies the sixth byte; without it the next record would start at
        // an odd offset.
        const std::size_t size = 3 + words.size() + (extra.size() + 1) / 2;
        Put16(m_body, int(size & 0xFFFF));
        Put16(m_body, int(size >> 16));
        Put16(m_body, function);
        for (int w : words)
            Put16(m_body, w);
        m_body.insert(m_body.end(), extra.begin(), extra.end());
        if (extra.size() % 2)
            m_body.push_back(0);
        m_max = std::max(m_max, size);
    }
    // For records that create an object. Objects take handles 0, 1, 2 in the order they are made,
    // which is how the tests select them, and the header states their number. A create record sent
    // through Record() would be missing from that number.
    void Object(int function, std::initializer_list<int> words, const Bytes& extra = {})
    {
        Record(function, words, extra);
        ++m_objects;
    }
    // The placeable header, the standard header and the records, ended.
    Bytes Finish(int left, int top, int right, int bottom, int unitsPerInch)
    {
        // The end record is appended before anything is measured, so the header's length and
        // largest record include it. It goes into m_body itself, so this is called once per
        // writer.
        Record(0, {});
        Bytes b;
        for (int v : {0xCDD7, 0x9AC6, 0, left, top, right, bottom, unitsPerInch, 0, 0, 0})
            Put16(b, v);
        // The length in words covers the standard header's 9 words and the records but not the
        // placeable header. The 32-bit header fields are written as two halves, low one first.
        const std::size_t words = 9 + m_body.size() / 2;
        for (int v : {1, 9, 0x0300, int(words & 0xFFFF), int(words >> 16), m_objects, int(m_max & 0xFFFF),
                      int(m_max >> 16), 0})
            Put16(b, v);
        b.insert(b.end(), m_body.begin(), m_body.end());
        return b;
    }

private:
    Bytes m_body;
    std::size_t m_max = 0;
    int m_objects = 0;
};

Bytes FontRecord(int height, const char* face)
{
    Bytes b;
    // Height, width, escapement, orientation and weight take 10 bytes, the single-byte fields 8,
    // the face name 32: 50 in all. The resize pads the name with zeros, so a name of up to 31
    // characters stays terminated. A negative height asks for the size of the characters rather
    // than of the cell.
    for (int v : {height, 0, 0, 0, 400})
        Put16(b, v);
    for (int i = 0; i < 8; ++i)
        b.push_back(0); // italic ... pitch and family
    for (const char* p = face; *p; ++p)
        b.push_back(std::uint8_t(*p));
    b.resize(18 + 32, 0);
    return b;
}

} // namespace

TEST(MetafileReader, ATestWrittenMetafileDrawsLikeTheIndependentConverter)
{
    const QString converter = QStandardPaths::findExecutable("wmf2gd");
    if (converter.isEmpty())
        GTEST_SKIP() << "wmf2gd (libwmf-bin) is not installed";
    // Blocks of 8 pixels, so that a converter that smooths while stretching differs at their edges only.
    qx::PackedDib dib = qx::PackedDib::Create(32, 32, 24);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            BYTE* px = dib.ScanLine(y) + x * 3;
            px[0] = (x / 8 + y / 8) % 2 ? 255 : 0;
            px[1] = BYTE(y / 8 * 60);
            px[2] = BYTE(x / 8 * 60);
        }
    Bytes dibBytes(dib.data(), dib.data() + dib.size());
    WmfWriter w;
    w.Record(0x020B, {0, 0});       // window origin
    w.Record(0x020C, {1000, 2000}); // window extent
    w.Record(0x0102, {1});          // transparent background
    // Hairline pens: the converter fits the drawn area, pen widths included, into the picture.
    w.Object(0x02FA, {0, 0, 0, 0x0000, 0x00C0});     // pen: dark blue
    w.Object(0x02FC, {0, 0x2020, 0x00E0, 0});        // brush: blue
    w.Object(0x02FC, {0, 0xC020, 0x0020, 0});        // brush: green
    w.Object(0x02FB, {}, FontRecord(-180, "Arial")); // font
    w.Object(0x02FC, {1, 0, 0, 0});                  // null brush
    // Handles follow the creation order above: 0 pen, 1 blue brush, 2 green brush, 3 font, 4 null
    // brush; the hairline pen made near the end becomes 5.
    w.Record(0x012D, {0});
    w.Record(0x012D, {1});
    // Rectangle arguments are stored last first: bottom 400, right 600, top 100, left 100. The
    // ellipse, arc, pie, text position and picture below follow the same rule, while the polygon
    // has its count and then plain x, y pairs. The window extent above is likewise height 1000,
    // then width 2000.
    w.Record(0x041B, {400, 600, 100, 100}); // rectangle
    w.Record(0x012D, {2});
    w.Record(0x0324, {3, 1200, 450, 1500, 100, 1800, 450}); // polygon
    w.Record(0x012D, {4});
    w.Record(0x0418, {500, 1100, 100, 700}); // ellipse, outlined (the converter fills none)
    w.Record(0x012D, {2});
    // In reversed order: end point (100, 900), start point (500, 900), then the box (100, 550) to
    // (500, 950). The arc runs counter-clockwise from the start, so it passes over the top of the
    // circle.
    w.Record(0x0817, {900, 100, 900, 500, 950, 500, 550, 100});   // arc: upper half of a circle
    w.Record(0x081A, {550, 900, 750, 1100, 950, 1100, 550, 700}); // pie: the upper right quarter
    w.Record(0x012D, {3});
    w.Record(0x0209, {0x0000, 0x0000});                                                    // black text
    w.Record(0x0521, {7, 'Q' | 'u' << 8, 'o' | 'r' << 8, 'v' | 'e' << 8, 'x', 850, 1300}); // "Quorvex"
    // The two halves of SRCCOPY come first, then colour use, source height, width, y and x, and
    // the target height, width, y and x: the 32 x 32 picture goes to 300 x 300 units at (1600,
    // 600).
    w.Record(0x0F43, {0x0020, 0x00CC, 0, 32, 32, 0, 0, 300, 300, 600, 1600}, dibBytes);
    // A frame along the bounding box, so that a converter that fits the drawn area sees the box.
    w.Object(0x02FA, {0, 0, 0, 0, 0}); // hairline pen
    w.Record(0x012D, {5});
    w.Record(0x012D, {4});
    w.Record(0x041B, {1000, 2000, 0, 0});
    const Bytes file = w.Finish(0, 0, 2000, 1000, 1000);

    TempFolder dir;
    const QString wmf = dir.Write(
        "oracle.wmf", QByteArray(reinterpret_cast<const char*>(file.data()), qsizetype(file.size())));
    const QString png = dir.Path() + "/oracle.png";
    ASSERT_EQ(
        QProcess::execute(converter, {"--maxwidth=1024", "--maxheight=512", "--maxsize", "-o", png, wmf}), 0);
    QImage expected(png);
    ASSERT_FALSE(expected.isNull());
    RecordingSink sink;
    ASSERT_EQ(ReadWmfImage(sink, file), S_OK);
    const QImage actual = Picture(sink);
    // The converter may leave rows below the picture; its frame (the box) is what is compared.
    int bottom = expected.height() - 1;
    // The frame drawn last is the lowest ink in column 1, so going up while that column is white
    // stops on the frame's bottom line. The limit at row 0 keeps an all-white column from running
    // out of the image.
    while (bottom > 0 && (expected.pixel(1, bottom) & 0xFFFFFF) == 0xFFFFFF)
        --bottom;
    expected = expected.copy(0, 0, expected.width(), bottom + 1)
                   .scaled(actual.size())
                   .convertToFormat(QImage::Format_RGB32);
    // Edges may sit a pixel apart and the glyphs are rasterised differently.
    EXPECT_TRUE(qx::test::ImagesMatch(actual, expected, 48, actual.width() * actual.height() / 25));
}

namespace {

// The smallest rectangle holding every pixel that is not white.
QRect InkBounds(const QImage& img)
{
    // Any pixel off pure white counts, even the faintest smoothed edge. Uniting with the empty
    // starting box takes the first such pixel as it is; a blank page returns an empty rectangle,
    // which the check of the converter's plain form relies on.
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

// An EMF written by a PostScript converter from a drawing with thick and dashed lines, fills and
// text, against Ghostscript's picture of the same PostScript: both cut to their drawn area. The
// converter's "-OO" form is compared: its plain form states the header's bounds and frame in
// logical units while its records map those units to a fifteenth of their size, so the drawing
// lies outside its own frame and plays as a blank page.
TEST(MetafileReader, AConvertersEnhancedMetafileDrawsLikeThePostScriptItCameFrom)
{
    const QString converter = QStandardPaths::findExecutable("pstoedit");
    const QString gs = QStandardPaths::findExecutable("gs");
    if (converter.isEmpty() || gs.isEmpty())
        GTEST_SKIP() << "pstoedit or Ghostscript is not installed";
    TempFolder dir;
    const QString ps = dir.Write("drawing.ps", R"(%!PS-Adobe-3.0
%%BoundingBox: 0 0 612 792
1 0 0 setrgbcolor 100 500 moveto 200 0 rlineto 0 100 rlineto -200 0 rlineto closepath fill
0 0 1 setrgbcolor 420 550 60 0 360 arc fill
0 setgray 10 setlinewidth 100 450 moveto 480 450 lineto stroke
2 setlinewidth [12 6] 0 setdash 100 420 moveto 480 380 lineto stroke [] 0 setdash
0 0.5 0 setrgbcolor 3 setlinewidth 110 300 moveto 250 400 lineto 390 300 lineto closepath stroke
/Helvetica findfont 40 scalefont setfont 0 setgray 150 330 moveto (Quorvex) show
showpage
)");
    // The converter's picture in the given form, read as one page.
    const auto convert = [&](const QString& form) {
        // Both forms go to the same file, so the bytes are read before the next call overwrites
        // it. A failure to convert or open is recorded by the EXPECTs, yet the lambda goes on,
        // which is why the callers still check the image they get.
        const QString emf = dir.Path() + "/drawing.emf";
        EXPECT_EQ(QProcess::execute(converter, {"-q", "-f", form, ps, emf}), 0);
        QFile f(emf);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        RecordingSink sink;
        EXPECT_EQ(ReadEmfImage(sink, {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                      std::size_t(bytes.size())}),
                  S_OK);
        EXPECT_EQ(sink.Bitmaps().size(), 1u);
        return Picture(sink).convertToFormat(QImage::Format_RGB32);
    };
    const QImage actual = convert("emf:-OO");
    const QString png = dir.Path() + "/drawing.png";
    ASSERT_EQ(QProcess::execute(gs, {"-dSAFER", "-dBATCH", "-dNOPAUSE", "-q", "-sDEVICE=png16m", "-r150",
                                     "-sOutputFile=" + png, ps}),
              0);
    const QImage page(png);
    ASSERT_FALSE(page.isNull());
    const QRect ours = InkBounds(actual), theirs = InkBounds(page);
    ASSERT_FALSE(ours.isEmpty());
    ASSERT_FALSE(theirs.isEmpty());
    const QImage a = actual.copy(ours);
    const QImage e = page.copy(theirs)
                         .scaled(a.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(qx::test::ImagesMatch(a, e, 64, qint64(a.width()) * a.height() / 20));

    // The plain form's drawing lies outside its frame, and the frame alone is mapped onto the
    // picture: the page comes out blank, as a metafile player that follows the frame shows it.
    const QImage plain = convert("emf");
    ASSERT_FALSE(plain.isNull());
    EXPECT_TRUE(InkBounds(plain).isEmpty());
}

namespace {

// An enhanced metafile written record by record onto a 1024 × 512 picture whose logical units are
// its pixels (a reference device of one pixel per millimetre, the frame 1024 × 512 mm).
class EmfWriter {
public:
    void Record(std::uint32_t type, std::initializer_list<std::uint32_t> words, const Bytes& extra = {})
    {
        // The size is in bytes and a multiple of 4: five extra bytes take up eight, and the
        // zero-filled buffer supplies the padding. The extra data starts at 8 plus 4 per word, so
        // offsets inside a record can be worked out: six words put it at 32, eighteen at 80.
        const std::size_t size = 8 + words.size() * 4 + (extra.size() + 3) / 4 * 4;
        Bytes r(size, 0);
        Set32(r, 0, type);
        Set32(r, 4, std::uint32_t(size));
        std::size_t at = 8;
        for (std::uint32_t w : words) {
            Set32(r, at, w);
            at += 4;
        }
        std::copy(extra.begin(), extra.end(), r.begin() + std::ptrdiff_t(at));
        m_body.insert(m_body.end(), r.begin(), r.end());
        ++m_records;
    }
    Bytes Finish()
    {
        // Added first so that the file length and record count in the header include it; its last
        // word repeats its own size of 20 bytes. As it changes m_body, a writer can be finished
        // once.
        Record(14, {0, 0, 20}); // end of file
        Bytes b(88, 0);
        // Offset and value of the header fields: type 1 and length 88, right and lower bounds, the
        // frame in hundredths of a millimetre (102400 is 1024 mm), signature, version, total
        // length, records including this header, handles, then the device size in pixels and in
        // millimetres. Fields not named stay 0. Of the 16 handles, 0 is reserved, which leaves 1
        // to 15 for the tests.
        for (auto [at, v] : std::initializer_list<std::pair<std::size_t, std::uint32_t>>{
                 {0, 1},
                 {4, 88},
                 {16, 1024},
                 {20, 512},
                 {32, 102400},
                 {36, 51200},
                 {40, 0x464D4520},
                 {44, 0x10000},
                 {48, std::uint32_t(88 + m_body.size())},
                 {52, m_records + 1},
                 {56, 16},
                 {72, 1024},
                 {76, 1024},
                 {80, 1024},
                 {84, 1024}})
            Set32(b, at, v);
        b.insert(b.end(), m_body.begin(), m_body.end());
        return b;
    }

private:
    Bytes m_body;
    std::uint32_t m_records = 0;
};

std::uint32_t U(int v)
{
    return std::uint32_t(v);
}

// A record word holds the bits of the float, not its value: 1.0f becomes 0x3F800000, where a cast
// would give 1. memcpy copies them without breaking the aliasing rules.
std::uint32_t Float(float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// Stock objects of an enhanced metafile.
constexpr std::uint32_t kBlackBrush = 0x80000004, kNullPen = 0x80000008, kBlackPen = 0x80000007;

// Finishes the writer, so w takes no further records afterwards. With no bitmap in the sink the
// result is a null image.
QImage PlayEmf(EmfWriter& w)
{
    RecordingSink sink;
    EXPECT_EQ(ReadEmfImage(sink, w.Finish()), S_OK);
    return Picture(sink).convertToFormat(QImage::Format_RGB32);
}

QRgb At(const QImage& img, int x, int y)
{
    return img.pixel(x, y) & 0xFFFFFF;
}

// Region data: the header (size, type, count, bytes, bounds) then the rectangles.
Bytes RegionData(std::initializer_list<QRect> rects)
{
    // The right and lower edges are left + width and top + height, one past the last pixel, as
    // regions want them; QRect::right() would be one short. {100, 100, 100, 100} becomes 100, 100,
    // 200, 200.
    Bytes b(32 + rects.size() * 16, 0);
    Set32(b, 0, 32);
    Set32(b, 4, 1);
    Set32(b, 8, std::uint32_t(rects.size()));
    Set32(b, 12, std::uint32_t(rects.size() * 16));
    std::size_t at = 32;
    for (const QRect& r : rects) {
        for (int v : {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}) {
            Set32(b, at, U(v));
            at += 4;
        }
    }
    return b;
}

void SelectRegion(EmfWriter& w, std::initializer_list<QRect> rects)
{
    const Bytes data = RegionData(rects);
    w.Record(75, {std::uint32_t(data.size()), 5}, data); // RGN_COPY
}

// Fills the whole picture black with no outline.
void FillAll(EmfWriter& w)
{
    // Called after a clip is set, so a pixel turns black exactly where the clip lets it through.
    w.Record(37, {kBlackBrush});
    w.Record(37, {kNullPen});
    w.Record(43, {0, 0, 1024, 512});
}

// A packed 24-bit DIB of 8 × 8 pixels: the left four columns red, the others blue.
Bytes HalvesDib()
{
    qx::PackedDib dib = qx::PackedDib::Create(8, 8, 24);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            BYTE* px = dib.ScanLine(y) + x * 3;
            px[0] = x < 4 ? 0 : 255;
            px[2] = x < 4 ? 255 : 0;
        }
    return Bytes(dib.data(), dib.data() + dib.size());
}

constexpr QRgb kRed = 0xFF0000, kBlue = 0x0000FF, kBlack = 0, kWhite = 0xFFFFFF;

} // namespace

TEST(MetafileRecords, ClipRegionsCombineAsTheRegionCallsDo)
{
    struct Case {
        const char* name;
        std::function<void(EmfWriter&)> clip;
        std::vector<QPoint> black, white;
    };
    const std::vector<Case> cases = {
        {"two rectangles",
         [](EmfWriter& w) {
             SelectRegion(w, {{100, 100, 100, 100}, {300, 100, 100, 100}});
         },
         {{150, 150}, {350, 150}},
         {{250, 150}, {50, 50}}},
        {"intersected with a rectangle",
         [](EmfWriter& w) {
             // Columns 150 to 349 are kept, so the clip becomes 150 to 199 and 300 to 349. The gap
             // at 250 must stay white: a player that keeps only the region's bounding box would
             // fill it.
             SelectRegion(w, {{100, 100, 100, 100}, {300, 100, 100, 100}});
             w.Record(30, {150, 0, 350, 512});
         },
         {{175, 150}, {325, 150}},
         {{120, 150}, {380, 150}, {250, 150}}},
        {"a rectangle excluded from no clip",
         [](EmfWriter& w) {
             // With no clip set, the exclusion starts from the whole page. 200 is one past the
             // end: 199 is still excluded and 99 is not.
             w.Record(29, {100, 100, 200, 200});
         },
         {{50, 50}, {500, 300}, {99, 150}},
         {{150, 150}, {199, 199}}},
        {"a region moved",
         [](EmfWriter& w) {
             SelectRegion(w, {{100, 100, 100, 100}});
             w.Record(26, {500, 100});
         },
         {{650, 250}},
         {{150, 150}, {550, 150}}},
        {"a path's outline, not its bounds",
         [](EmfWriter& w) {
             // Records 59 and 60 open and close a path, 67 makes it the clip. The path is a circle
             // of radius 100 around (200, 200); (110, 110) is within its bounding box but 127
             // pixels from the centre, so it must stay white.
             w.Record(59, {});
             w.Record(42, {100, 100, 300, 300});
             w.Record(60, {});
             w.Record(67, {5});
         },
         {{200, 200}, {110, 200}},
         {{110, 110}, {290, 290}, {400, 200}}},
        {"a region removed again",
         [](EmfWriter& w) {
             SelectRegion(w, {{100, 100, 100, 100}});
             w.Record(75, {0, 5});
         },
         {{50, 50}, {1000, 500}},
         {}},
        {"a saved region restored",
         [](EmfWriter& w) {
             // After the save the clip is emptied by excluding the whole page; -1 restores the
             // state saved last. If the restore missed the clip, nothing would be black.
             SelectRegion(w, {{100, 100, 100, 100}, {300, 100, 100, 100}});
             w.Record(33, {});
             w.Record(29, {0, 0, 1024, 512});
             w.Record(34, {U(-1)});
         },
         {{150, 150}, {350, 150}},
         {{250, 150}}},
    };
    for (const Case& c : cases) {
        EmfWriter w;
        c.clip(w);
        FillAll(w);
        const QImage img = PlayEmf(w);
        for (const QPoint& p : c.black)
            EXPECT_EQ(At(img, p.x(), p.y()), kBlack) << c.name << " at " << p.x() << "," << p.y();
        for (const QPoint& p : c.white)
            EXPECT_EQ(At(img, p.x(), p.y()), kWhite) << c.name << " at " << p.x() << "," << p.y();
    }

    // A line drawn exclusive-or across two rectangles of a region changes each pixel once.
    EmfWriter w;
    // The rectangles meet at x = 200 and the 9-pixel line crosses the seam. If the line were drawn
    // once per rectangle and overlapped there, the second exclusive-or would turn the pixels back
    // to white.
    SelectRegion(w, {{0, 0, 200, 512}, {200, 0, 200, 512}});
    w.Record(20, {7}); // R2_XORPEN
    w.Record(38, {1, 0, 9, 0, 0x0000FF});
    w.Record(37, {1});
    w.Record(27, {50, 100});
    w.Record(54, {350, 100});
    const QImage img = PlayEmf(w);
    EXPECT_EQ(At(img, 199, 100), 0x00FFFF); // white XOR red
    EXPECT_EQ(At(img, 200, 100), 0x00FFFF);
}

// A standard metafile's clip region with a part excluded, filled with a colour pattern: known
// pixels, and the independent converter's picture.
TEST(MetafileRecords, AStandardMetafilesRegionsClipAndPatternsTile)
{
    // A region of two scans: (100..200, 100..200) and (300..400, 100..200) in one band.
    Bytes region;
    for (int v : {0, 6, 0, 0, 0, 1, 400, 100, 100, 300, 200})
        Put16(region, v); // chain, type, count, size, scan count, widest scan, bounds
    // One scan: four x values, top 100, bottom 200, the spans 100 to 200 and 300 to 400, and the
    // four again at the end.
    for (int v : {4, 100, 200, 100, 200, 300, 400, 4})
        Put16(region, v);
    Set32(region, 4, 1);
    WmfWriter w;
    w.Object(0x06FF, {}, region);
    w.Object(0x0142, {3, 0}, HalvesDib());  // pattern brush
    w.Object(0x02FA, {5, 0, 0, 0, 0});      // null pen
    w.Record(0x012C, {0});                  // select the clip region
    w.Record(0x0415, {200, 350, 100, 300}); // and exclude a part of its second rectangle
    w.Record(0x012D, {1});
    w.Record(0x012D, {2});
    w.Record(0x041B, {512, 1024, 0, 0});
    const Bytes file = w.Finish(0, 0, 1024, 512, 96);
    RecordingSink sink;
    ASSERT_EQ(ReadWmfImage(sink, file), S_OK);
    const QImage img = Picture(sink).convertToFormat(QImage::Format_RGB32);
    // The tile is 8 wide from x = 0, red at remainders 0 to 3 and blue at 4 to 7: 100 leaves 4,
    // blue; 104 leaves 0, red; 376 leaves 0, red. 320 is excluded, 250 lies in the gap and (150,
    // 250) below the region.
    for (auto [x, y, colour] : std::initializer_list<std::tuple<int, int, QRgb>>{{100, 150, kBlue},
                                                                                 {103, 150, kBlue},
                                                                                 {104, 150, kRed},
                                                                                 {150, 150, kBlue},
                                                                                 {376, 150, kRed},
                                                                                 {320, 150, kWhite},
                                                                                 {250, 150, kWhite},
                                                                                 {150, 250, kWhite}})
        EXPECT_EQ(At(img, x, y), colour) << x << "," << y;

    const QString converter = QStandardPaths::findExecutable("wmf2gd");
    if (converter.isEmpty())
        GTEST_SKIP() << "wmf2gd (libwmf-bin) is not installed";
    TempFolder dir;
    const QString wmf = dir.Write(
        "regions.wmf", QByteArray(reinterpret_cast<const char*>(file.data()), qsizetype(file.size())));
    const QString png = dir.Path() + "/regions.png";
    ASSERT_EQ(
        QProcess::execute(converter, {"--maxwidth=1024", "--maxheight=512", "--maxsize", "-o", png, wmf}), 0);
    const QImage expected = QImage(png).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(expected.size(), img.size());
    EXPECT_TRUE(qx::test::ImagesMatch(img, expected, 0, 1024 * 512 / 200));
}

TEST(MetafileRecords, PatternBrushesTileTheirBitmapFromTheBrushOrigin)
{
    const Bytes dib = HalvesDib();
    // Colour pattern from x = 2: columns 2..5 red, 6..9 blue.
    {
        EmfWriter w;
        w.Record(94, {1, 0, 32, 40, 72, std::uint32_t(dib.size() - 40)}, dib);
        // Tiles are counted from x = 2, also to the left: column 1 is the last of the tile before,
        // blue. Row 33 lies in a later row of tiles.
        w.Record(13, {2, 0});
        w.Record(37, {1});
        w.Record(37, {kNullPen});
        w.Record(43, {0, 0, 64, 64});
        const QImage img = PlayEmf(w);
        for (int y : {0, 5, 33})
            for (auto [x, colour] :
                 {std::pair{2, kRed}, {5, kRed}, {6, kBlue}, {9, kBlue}, {10, kRed}, {1, kBlue}})
                EXPECT_EQ(At(img, x, y), colour) << x << "," << y;
    }
    // A monochrome brush: its 1 bits take the background colour, its 0 bits the text colour.
    {
        // 0xF0 sets the left four bits of each row. The header grows by two palette entries to 48
        // bytes, which moves the pixels to offset 80. The bitmap's own palette must not show: the
        // expected colours are the background blue for 1 and the text red for 0.
        qx::PackedDib mono = qx::PackedDib::Create(8, 8, 1);
        mono.SetPaletteEntry(1, 255, 255, 255);
        for (int y = 0; y < 8; ++y)
            mono.ScanLine(y)[0] = 0xF0;
        const Bytes bytes(mono.data(), mono.data() + mono.size());
        EmfWriter w;
        w.Record(93, {1, 0, 32, 48, 80, std::uint32_t(bytes.size() - 48)}, bytes);
        w.Record(24, {0x0000FF}); // text red
        w.Record(25, {0xFF0000}); // background blue
        w.Record(37, {1});
        w.Record(37, {kNullPen});
        w.Record(43, {0, 0, 64, 64});
        const QImage img = PlayEmf(w);
        EXPECT_EQ(At(img, 1, 1), kBlue);
        EXPECT_EQ(At(img, 5, 1), kRed);
        EXPECT_EQ(At(img, 9, 30), kBlue);
    }
}

TEST(MetafileRecords, PaletteColoursComeFromTheSelectedPalette)
{
    Bytes entries;
    for (std::uint32_t v : {0x1E140Au, 0x3264C8u, 0xFF8000u}) { // (10, 20, 30), (200, 100, 50), (0, 128, 255)
        entries.resize(entries.size() + 4);
        Set32(entries, entries.size() - 4, v);
    }
    // An 8-bit DIB of two pixels whose table holds palette indices 1 and 0.
    Bytes dib(40 + 4 + 4, 0);
    // The table's two entries are 16-bit indices into the palette, 4 bytes, and the pixel row is
    // padded to 4. 0x00080001 is one plane and 8 bits per pixel. The first pixel goes through
    // table entry 0 to palette entry 1, (200, 100, 50), and the second through table entry 1 to
    // palette entry 0, (10, 20, 30).
    for (auto [at, v] :
         {std::pair<std::size_t, std::uint32_t>{0, 40}, {4, 2}, {8, 1}, {12, 0x00080001}, {32, 2}})
        Set32(dib, at, v);
    dib[40] = 1;
    dib[44] = 0;
    dib[45] = 1;
    EmfWriter w;
    // Before any palette is selected, indices name the default palette's colours: 13 is red.
    w.Record(39, {1, 0, 0x0100000D, 0});
    w.Record(37, {1});
    w.Record(37, {kNullPen});
    w.Record(43, {0, 200, 100, 300});
    // 0x00030300 is version 0x300 with three entries. The high byte 01 of a brush colour marks a
    // palette index, so the brush made after the selection takes entry 2, while the box already
    // drawn must keep its red.
    w.Record(49, {2, 0x00030300}, entries);
    w.Record(48, {2});
    w.Record(52, {});
    w.Record(39, {3, 0, 0x01000002, 0});
    w.Record(37, {3});
    w.Record(43, {0, 0, 100, 100});
    // StretchDIBits with palette colours: source 2 × 1 onto (200, 0, 200 × 100).
    w.Record(81, {0, 0, 0, 0, 200, 0, 0, 0, 2, 1, 80, 44, 124, 4, 1, 0x00CC0020, 200, 100}, dib);
    const QImage img = PlayEmf(w);
    EXPECT_EQ(At(img, 50, 250), kRed);
    EXPECT_EQ(At(img, 50, 50), 0x0080FFu);
    EXPECT_EQ(At(img, 250, 50), 0xC86432u);
    EXPECT_EQ(At(img, 350, 50), 0x0A141Eu);
}

TEST(MetafileRecords, ArcsPolyDrawAndAngleArcs)
{
    struct Case {
        const char* name;
        std::function<void(EmfWriter&)> draw;
        std::vector<QPoint> black, white;
    };
    // From the east point of a circle to its north point.
    const auto arc = [](EmfWriter& w) { w.Record(45, {100, 100, 300, 300, 300, 200, 200, 100}); };
    // The circle has its centre at (200, 200) and radius 100, so its diagonal points are 71 pixels
    // away on both axes: 271 and 129.
    const std::vector<Case> cases = {
        {"counter-clockwise by default", arc, {{271, 129}}, {{129, 271}, {129, 129}}},
        {"clockwise when set",
         [&](EmfWriter& w) {
             w.Record(57, {2});
             arc(w);
         },
         {{129, 271}, {129, 129}, {271, 271}},
         {{271, 129}}},
        {"counter-clockwise on the page with the y axis turned up",
         [&](EmfWriter& w) {
             // The four records map x to x and y to 400 - y, so the end point (200, 300) shows at
             // (200, 100), north of the centre. Counter-clockwise is judged on the page; a player
             // that ignored the flip would draw the other three quarters.
             w.Record(17, {8}); // anisotropic
             w.Record(9, {1, 1});
             w.Record(11, {1, U(-1)});
             w.Record(12, {0, 400});
             w.Record(45, {100, 100, 300, 300, 300, 200, 200, 300}); // east to the point shown north
         },
         {{271, 129}},
         {{129, 271}}},
        {"poly-draw lines, a closed figure and a curve",
         [](EmfWriter& w) {
             // Kinds are 6 for a move, 2 for a line, 4 for a curve point, plus 1 to close the
             // figure: 3 is a line that closes. The closing line from (600, 250) back to (400, 50)
             // passes (500, 150). The curve's middle lies at x = 800 and y = (300 + 3 * 100 + 3 *
             // 100 + 300) / 8 = 150.
             Bytes extra;
             for (int v : {400, 50, 600, 50, 600, 250, 700, 300, 700, 100, 900, 100, 900, 300})
                 Put16(extra, v);
             for (std::uint8_t k : {6, 2, 3, 6, 4, 4, 4})
                 extra.push_back(k);
             w.Record(92, {0, 0, 0, 0, 7}, extra);
         },
         {{500, 50}, {600, 150}, {500, 150}, {800, 150}},
         {{400, 250}, {800, 250}}},
        {"an angle arc from the current point",
         [](EmfWriter& w) {
             // The arc is centred on (300, 450) with radius 100, from 0 degrees through 90. A line
             // first joins the current point (100, 450) to its start (400, 450), which blackens
             // (250, 450); the arc then climbs to (300, 350).
             w.Record(27, {100, 450});
             w.Record(41, {300, 450, 100, Float(0), Float(90)});
         },
         {{250, 450}, {371, 379}, {300, 350}},
         {{229, 379}, {300, 500}}},
    };
    for (const Case& c : cases) {
        EmfWriter w;
        w.Record(38, {1, 0, 9, 0, 0});
        w.Record(37, {1});
        w.Record(37, {0x80000005}); // null brush
        c.draw(w);
        const QImage img = PlayEmf(w);
        for (const QPoint& p : c.black)
            EXPECT_EQ(At(img, p.x(), p.y()), kBlack) << c.name << " at " << p.x() << "," << p.y();
        for (const QPoint& p : c.white)
            EXPECT_EQ(At(img, p.x(), p.y()), kWhite) << c.name << " at " << p.x() << "," << p.y();
    }
}

TEST(MetafileRecords, UserDashesAndAlternatePixels)
{
    EmfWriter w;
    // Cosmetic, 6 on and 4 off pixels.
    w.Record(95, {1, 0, 0, 0, 0, 7, 1, 0, 0, 0, 2, 6, 4});
    // Geometric with flat ends, width 5, 20 on and 10 off logical units.
    w.Record(95, {2, 0, 0, 0, 0, 0x10207, 5, 0, 0, 0, 2, 20, 10});
    w.Record(95, {3, 0, 0, 0, 0, 8, 1, 0, 0, 0, 0});
    w.Record(37, {1});
    w.Record(27, {10, 20});
    w.Record(54, {110, 20});
    w.Record(37, {2});
    w.Record(27, {10, 60});
    w.Record(54, {110, 60});
    w.Record(37, {3});
    w.Record(27, {10, 100});
    w.Record(54, {110, 100});
    // The pattern runs on around a rectangle's corners.
    w.Record(37, {1});
    w.Record(37, {0x80000005});
    w.Record(43, {200, 20, 230, 50});
    const QImage img = PlayEmf(w);
    // From x = 10 the first pen inks 10 to 15 and skips 16 to 19; the second inks 10 to 29 and
    // skips 30 to 39; the third inks every other column. The rectangle starts its pattern at its
    // top-left corner: 200 to 205 on, 206 to 209 off, 210 on.
    for (auto [x, y, colour] : std::initializer_list<std::tuple<int, int, QRgb>>{{10, 20, kBlack},
                                                                                 {15, 20, kBlack},
                                                                                 {16, 20, kWhite},
                                                                                 {19, 20, kWhite},
                                                                                 {20, 20, kBlack},
                                                                                 {12, 60, kBlack},
                                                                                 {29, 60, kBlack},
                                                                                 {31, 60, kWhite},
                                                                                 {39, 60, kWhite},
                                                                                 {41, 60, kBlack},
                                                                                 {10, 100, kBlack},
                                                                                 {11, 100, kWhite},
                                                                                 {12, 100, kBlack},
                                                                                 {200, 20, kBlack},
                                                                                 {207, 20, kWhite},
                                                                                 {210, 20, kBlack}})
        EXPECT_EQ(At(img, x, y), colour) << x << "," << y;
}

TEST(MetafileRecords, EmbeddedJpegAndPngPicturesAreDrawn)
{
    QImage picture(16, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (int y = 0; y < 8; ++y)
        for (int x = 8; x < 16; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 255));
    for (const char* format : {"PNG", "JPEG"}) {
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(picture.save(&buffer, format, 100));
        // The header gives 16 x 8 pixels and, in place of a pixel layout, a compression of 5 for
        // PNG or 4 for JPEG plus the byte count of the encoded picture that follows. The bit count
        // stays 0, as the encoded data states its own depth.
        Bytes data(40, 0);
        for (auto [at, v] : {std::pair<std::size_t, std::uint32_t>{0, 40},
                             {4, 16},
                             {8, 8},
                             {12, 1},
                             {16, std::strcmp(format, "PNG") == 0 ? 5u : 4u},
                             {20, std::uint32_t(encoded.size())}})
            Set32(data, at, v);
        data.insert(data.end(), encoded.begin(), encoded.end());
        EmfWriter w;
        w.Record(81,
                 {0, 0, 0, 0, 0, 0, 0, 0, 16, 8, 80, 40, 120, std::uint32_t(encoded.size()), 0, 0x00CC0020,
                  160, 80},
                 data);
        const QImage img = PlayEmf(w);
        // Stretched ten times to 160 x 80, the halves meet at x = 80; the points are the middles
        // of both halves, away from the seam. Ranges rather than exact colours are checked because
        // JPEG is lossy.
        const QColor left(img.pixel(40, 40)), right(img.pixel(120, 40));
        EXPECT_GT(left.red(), 200) << format;
        EXPECT_LT(left.blue(), 60) << format;
        EXPECT_GT(right.blue(), 200) << format;
        EXPECT_LT(right.red(), 60) << format;
    }
}

TEST(MetafileRecords, TextTurnsWithTheWorldTransformAndTheEscapement)
{
    const auto text = [](EmfWriter& w, int escapement) {
        // 92 bytes are a wide-character LOGFONT: height at 0, escapement in tenths of a degree at
        // 8, weight at 16, face name at 28. Writing only the low byte of each character is enough
        // for a Latin name, as the high one is already zero.
        Bytes font(92, 0);
        Set32(font, 0, U(-40));
        Set32(font, 8, U(escapement));
        Set32(font, 16, 400);
        const char16_t* face = u"DejaVu Sans";
        for (int i = 0; face[i]; ++i) {
            font[28 + 2 * i] = std::uint8_t(face[i]);
        }
        w.Record(82, {1}, font);
        w.Record(37, {1});
        w.Record(18, {1}); // transparent
        Bytes chars;
        // The loop also visits the literal's terminating zero, which the test leaves out, so six
        // characters are written, as the record states. Six letters make the line much longer than
        // it is high, which the 2 to 1 check needs.
        for (char16_t c : u"HHHHHH")
            if (c)
                Put16(chars, c);
        // Reference point (500, 200), six characters at offset 76, no rectangle, no advances.
        w.Record(84, {0, 0, 0, 0, 1, 0, 0, 500, 200, 6, 76, 0, 0, 0, 0, 0, 0}, chars);
    };
    struct Case {
        const char* name;
        std::function<void(EmfWriter&)> draw;
        bool upright;    // runs up or down the page rather than across it
        bool belowStart; // lies below the reference point
    };
    const std::vector<Case> cases = {
        {"level", [&](EmfWriter& w) { text(w, 0); }, false, true},
        {"turned a quarter by the world transform: runs down",
         [&](EmfWriter& w) {
             // (x, y) -> (700 - y, x - 300): the reference point stays, x runs down the page.
             w.Record(35, {Float(0), Float(1), Float(-1), Float(0), Float(700), Float(-300)});
             text(w, 0);
         },
         true, true},
        {"turned a quarter by the escapement: runs up", [&](EmfWriter& w) { text(w, 900); }, true, false},
    };
    for (const Case& c : cases) {
        EmfWriter w;
        c.draw(w);
        const QRect ink = InkBounds(PlayEmf(w));
        ASSERT_FALSE(ink.isEmpty()) << c.name;
        EXPECT_EQ(ink.height() > 2 * ink.width(), c.upright) << c.name;
        EXPECT_EQ(ink.center().y() > 200, c.belowStart) << c.name;
    }
}

TEST(MetafileRecords, BadRecordsOfTheNewKindsEndThePlayback)
{
    const Bytes dib = HalvesDib();
    struct Case {
        const char* name;
        std::function<void(EmfWriter&)> bad;
    };
    const std::vector<Case> cases = {
        {"region count beyond its data",
         [](EmfWriter& w) {
             // 100 rectangles are announced, 1600 bytes, where 16 follow.
             Bytes data = RegionData({{0, 0, 10, 10}});
             Set32(data, 8, 100);
             w.Record(75, {std::uint32_t(data.size()), 5}, data);
         }},
        {"region size beyond the record",
         [](EmfWriter& w) {
             w.Record(75, {4000, 5}, RegionData({{0, 0, 1, 1}}));
         }},
        {"poly-draw kinds missing",
         [](EmfWriter& w) {
             // Two points take 8 bytes and need two kind bytes after them; the record ends with
             // the points.
             Bytes pts;
             for (int v : {0, 0, 10, 10})
                 Put16(pts, v);
             w.Record(92, {0, 0, 0, 0, 2}, pts);
         }},
        {"palette entries missing",
         [](EmfWriter& w) {
             w.Record(49, {1, 0x01000300});
         }},
        {"pattern DIB taller than its record",
         [&](EmfWriter& w) {
             Bytes d = dib;
             Set32(d, 8, 4000);
             w.Record(94, {1, 0, 32, 40, 72, std::uint32_t(d.size() - 40)}, d);
         }},
        {"palette colours past the header",
         [&](EmfWriter& w) {
             // 200 table entries are announced while the record ends with the 40-byte header, so
             // reading the table would pass the end.
             Bytes d(40, 0);
             for (auto [at, v] :
                  {std::pair<std::size_t, std::uint32_t>{0, 40}, {4, 2}, {8, 1}, {12, 0x00080001}, {32, 200}})
                 Set32(d, at, v);
             w.Record(81, {0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 80, 40, 120, 0, 1, 0x00CC0020, 20, 20}, d);
         }},
    };
    for (const Case& c : cases) {
        EmfWriter w;
        // The same frame goes around each case: a box before the bad record, which has to stay,
        // and one after it, which must not appear. PlayEmf() also expects S_OK, so a bad record
        // shortens the picture but does not fail the read.
        w.Record(37, {kBlackBrush});
        w.Record(43, {0, 0, 10, 10});
        c.bad(w);
        w.Record(43, {1000, 500, 1024, 512});
        const QImage img = PlayEmf(w);
        EXPECT_EQ(At(img, 2, 2), kBlack) << c.name;
        EXPECT_EQ(At(img, 1020, 508), kWhite) << c.name;
    }
}

// A sink that cannot keep the picture leaves the page empty: the read must say so rather than
// pass the empty page off as the drawing.
TEST(MetafileReader, ASinkWithoutMemoryForThePictureIsReported)
{
    struct FullSink : RecordingSink {
        HRESULT Bitmap(int, int, int, int, qx::PackedDib, int, int) override { return E_OUTOFMEMORY; }
    };
    struct Case {
        const char* name;
        bool emf;
        Bytes file;
    };
    for (const Case& c : std::vector<Case>{
             {"EMF", true, Emf({0, 0, 512, 256}, [](auto& r) { BlackBox(r, 0, 0, 10, 10); })},
             {"WMF", false, Wmf(0, 0, 100, 100, 96, [](auto& r) { BlackBox(r, 0, 0, 10, 10); })},
         }) {
        FullSink sink;
        qx::model::READFAILURE reason;
        const HRESULT hr = c.emf ? ReadEmfImage(sink, c.file, nullptr, &reason)
                                 : ReadWmfImage(sink, c.file, nullptr, &reason);
        // The result stays S_OK, as the file itself was read; the lost picture is told through
        // reason, so a caller has to look at both.
        EXPECT_EQ(hr, S_OK) << c.name;
        EXPECT_EQ(reason.cause, qx::model::ReadFailure::OutOfMemory) << c.name;
    }
}
