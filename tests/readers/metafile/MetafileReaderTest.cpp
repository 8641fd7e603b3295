// The metafile readers: bitmap size and placement, probes, refusals, hostile records, and the
// pictures our own metafile writers' files play into.
#include "model/FileLoad.h"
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

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gmock/gmock.h>

#include <functional>

using namespace qx::readers;
using qx::test::RecordingSink;
using qx::test::TempFolder;

namespace {

using Bytes = std::vector<std::uint8_t>;

void Set32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

void Put16(Bytes& b, int v)
{
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}

// An EMF from our recorder with the header's bounds replaced (the frame is the same area at the
// recorder's 96-dpi reference device, 0.01 mm per unit).
Bytes Emf(RECT bounds, const std::function<void(qx::EmfRecorder&)>& draw = {})
{
    const auto hundredths = [](int px) { return int(std::lround(px * 2540.0 / 96)); };
    qx::EmfRecorder rec(RECT{hundredths(bounds.left), hundredths(bounds.top), hundredths(bounds.right),
                             hundredths(bounds.bottom)},
                        SIZE{1920, 1440}, SIZE{508, 381}, u"test\0\0");
    if (draw)
        draw(rec);
    Bytes b = rec.Finish();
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
    for (int v : {0xCDD7, 0x9AC6, 0, left, top, right, bottom, unitsPerInch, 0, 0, 0})
        Put16(b, v);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

QImage Picture(const RecordingSink& sink)
{
    return sink.Bitmaps().empty() ? QImage() : sink.Bitmaps().front().ToQImage();
}

bool IsBlack(const QImage& img, int x, int y) { return (img.pixel(x, y) & 0xFFFFFF) == 0; }
bool IsWhite(const QImage& img, int x, int y) { return (img.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF; }

// A black filled rectangle, the mark the hostile cases look for.
template <class Recorder>
void BlackBox(Recorder& rec, int l, int t, int r, int b)
{
    const auto brush = rec.CreateSolidBrush(0);
    rec.SelectObject(brush);
    rec.Rectangle(l, t, r, b);
}

} // namespace

TEST(MetafileReader, BitmapSizeAndPlacementFollowTheHeader)
{
    struct Case {
        bool emf;
        RECT box;
        int unitsPerInch;
        std::string bitmap;
        int resolution;
    };
    for (const Case& c : {
             Case{true, {0, 0, 1920, 960}, 0, "Bitmap 0 0 20320 10160 1024x512x24 13369376 0", 96},
             Case{true, {0, 0, 2399, 1199}, 0, "Bitmap 0 0 25389 12689 1024x511x24 13369376 0", 96},
             Case{true, {10, 20, 59, 27}, 0, "Bitmap 0 0 518 74 1023x146x24 13369376 0", 96},
             Case{false, {0, 0, 2880, 1440}, 1440, "Bitmap 0 0 2032 1016 1024x512x24 13369376 0", 1440},
             Case{false, {0, 0, 96, 48}, 0, "Bitmap 0 0 1016 508 1024x512x24 13369376 0", 96},
         }) {
        RecordingSink sink;
        const Bytes file = c.emf ? Emf(c.box)
                                 : Wmf(c.box.left, c.box.top, c.box.right, c.box.bottom, c.unitsPerInch);
        ASSERT_EQ(c.emf ? ReadEmfImage(sink, file) : ReadWmfImage(sink, file), S_OK) << c.bitmap;
        EXPECT_EQ(sink.LinesOf("Bitmap"), std::vector<std::string>{c.bitmap});
        EXPECT_EQ(sink.LinesOf("EndDocument").size(), 1u);
        EXPECT_EQ(sink.resolutionX, c.resolution);
        EXPECT_EQ(sink.resolutionY, c.resolution);
        // Nothing drawn: a white page.
        const QImage img = Picture(sink);
        EXPECT_TRUE(IsWhite(img, 0, 0) && IsWhite(img, img.width() - 1, img.height() - 1));
    }
}

TEST(MetafileReader, ThePictureStartsAtTheBitmapsTopLeftPixel)
{
    RecordingSink wmfSink;
    ASSERT_EQ(ReadWmfImage(wmfSink, Wmf(100, 200, 612, 456, 96, [](auto& r) { BlackBox(r, 100, 200, 110, 210); })),
              S_OK);
    RecordingSink emfSink;
    ASSERT_EQ(ReadEmfImage(emfSink, Emf({0, 0, 512, 256}, [](auto& r) { BlackBox(r, 0, 0, 10, 10); })), S_OK);
    for (const QImage& img : {Picture(wmfSink), Picture(emfSink)}) {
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
    for (Case& c : std::vector<Case>{
             {"zero-width EMF", Emf({0, 0, 0, 100}), true, 0, E_FAIL},
             {"upside-down EMF", Emf({0, 100, 100, 0}), true, 0, E_FAIL},
             {"zero-height WMF", Wmf(0, 0, 100, 0, 96), false, 0, E_FAIL},
             {"1 x 30000 WMF", Wmf(0, 0, 1, 30000, 96), false, 0, E_OUTOFMEMORY},
             {"10 x 300 WMF over 64 MB", Wmf(0, 0, 10, 300, 96), false, 64, E_OUTOFMEMORY},
             {"10 x 100 WMF under 64 MB", Wmf(0, 0, 10, 100, 96), false, 64, S_OK},
         }) {
        RecordingSink sink;
        qx::model::CMemoryBudget budget(c.budgetMb << 20);
        const HRESULT hr = c.emf ? ReadEmfImage(sink, c.file, &budget) : ReadWmfImage(sink, c.file, &budget);
        EXPECT_EQ(hr, c.expected) << c.name;
        EXPECT_EQ(sink.Lines().empty(), hr != S_OK) << c.name;
        EXPECT_EQ(budget.Refused(), c.expected == E_OUTOFMEMORY && c.budgetMb != 0) << c.name;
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
        {"WMF record of size 0", false,
         [](Bytes& b, std::size_t at) { Set32(b, at, 0); }},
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
            file = Emf({0, 0, 512, 256}, [&](qx::EmfRecorder& r) {
                BlackBox(r, 0, 0, 10, 10);
                r.StretchDIBits(200, 100, 8, 8, dib, SRCCOPY);
                BlackBox(r, 490, 240, 512, 256);
            });
            // The DIB record is the one after the box: find it by its type.
            for (std::size_t p = 0; p + 8 <= file.size();) {
                const std::uint32_t type = file[p] | file[p + 1] << 8, size = file[p + 4] | file[p + 5] << 8 | file[p + 6] << 16;
                if (type == 81) {
                    at = p;
                    break;
                }
                p += size;
            }
        } else {
            file = Wmf(0, 0, 512, 256, 96, [&](qx::WmfRecorder& r) {
                BlackBox(r, 0, 0, 10, 10);
                r.StretchDIBits(200, 100, 8, 8, dib, SRCCOPY);
                BlackBox(r, 490, 240, 512, 256);
            });
            for (std::size_t p = 22 + 18; p + 6 <= file.size();) {
                const std::uint32_t words = file[p] | file[p + 1] << 8 | file[p + 2] << 16;
                if (file[p + 4] == 0x43 && file[p + 5] == 0x0F) {
                    at = p;
                    break;
                }
                p += words * 2;
            }
        }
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
template <class Target>
void Drawing(Target& t, const qx::PackedDib& dib)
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
    t.SetPolyFillMode(qx::WINDING);
    t.Polygon(star, 5);
    t.SelectObject(t.NullBrush());
    const POINT rings[] = {{20, 150}, {120, 150}, {120, 240}, {20, 240}, {40, 170}, {100, 170}, {100, 220}, {40, 220}};
    const int counts[] = {4, 4};
    t.SelectObject(thick);
    t.PolyPolygon(rings, counts, 2);
    const POINT zig[] = {{150, 150}, {170, 230}, {190, 150}, {210, 230}};
    t.Polyline(zig, 4);
    t.SetROP2(R2_NOT);
    t.Rectangle(60, 30, 160, 70);
    t.SetROP2(R2_COPYPEN);
    t.SetStretchBltMode(qx::COLORONCOLOR);
    t.StretchDIBits(240, 160, 60, 60, dib, SRCCOPY);
}

// Device-context calls with the recorder's interface, scaled by 2.
class DirectTarget {
public:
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
        if (m_objects[h].pen)
            m_dc.SelectPen(m_objects[h].p);
        else
            m_dc.SelectBrush(m_objects[h].b);
    }
    void MoveTo(int x, int y) { m_dc.MoveTo(2 * x, 2 * y); }
    void LineTo(int x, int y) { m_dc.LineTo(2 * x, 2 * y); }
    std::vector<POINT> Scaled(const POINT* p, int n)
    {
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
    void StretchDIBits(int x, int y, int w, int h, const qx::PackedDib& dib, DWORD rop)
    {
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
    ASSERT_EQ(ReadEmfImage(emfSink, Emf({0, 0, 512, 256}, [&](qx::EmfRecorder& r) { Drawing(r, dib); })), S_OK);
    ASSERT_EQ(ReadWmfImage(wmfSink, Wmf(0, 0, 512, 256, 96, [&](qx::WmfRecorder& r) { Drawing(r, dib); })), S_OK);
    // Scaling the frame and the inclusive WMF window (513 units onto 1024 pixels) may move an
    // edge by a pixel.
    EXPECT_TRUE(qx::test::ImagesMatch(Picture(emfSink), expected, 0, 1024 * 512 / 100));
    EXPECT_TRUE(qx::test::ImagesMatch(Picture(wmfSink), expected, 0, 1024 * 512 / 50));
}

namespace {

// A standard metafile written record by record, for records our writer does not make.
class WmfWriter {
public:
    void Record(int function, std::initializer_list<int> words, const Bytes& extra = {})
    {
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
    void Object(int function, std::initializer_list<int> words, const Bytes& extra = {})
    {
        Record(function, words, extra);
        ++m_objects;
    }
    // The placeable header, the standard header and the records, ended.
    Bytes Finish(int left, int top, int right, int bottom, int unitsPerInch)
    {
        Record(0, {});
        Bytes b;
        for (int v : {0xCDD7, 0x9AC6, 0, left, top, right, bottom, unitsPerInch, 0, 0, 0})
            Put16(b, v);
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
    w.Record(0x020B, {0, 0});        // window origin
    w.Record(0x020C, {1000, 2000});  // window extent
    w.Record(0x0102, {1});           // transparent background
    // Hairline pens: the converter fits the drawn area, pen widths included, into the picture.
    w.Object(0x02FA, {0, 0, 0, 0x0000, 0x00C0});        // pen: dark blue
    w.Object(0x02FC, {0, 0x2020, 0x00E0, 0});           // brush: blue
    w.Object(0x02FC, {0, 0xC020, 0x0020, 0});           // brush: green
    w.Object(0x02FB, {}, FontRecord(-180, "Arial"));    // font
    w.Object(0x02FC, {1, 0, 0, 0});                     // null brush
    w.Record(0x012D, {0});
    w.Record(0x012D, {1});
    w.Record(0x041B, {400, 600, 100, 100});             // rectangle
    w.Record(0x012D, {2});
    w.Record(0x0324, {3, 1200, 450, 1500, 100, 1800, 450}); // polygon
    w.Record(0x012D, {4});
    w.Record(0x0418, {500, 1100, 100, 700});            // ellipse, outlined (the converter fills none)
    w.Record(0x012D, {2});
    w.Record(0x0817, {900, 100, 900, 500, 950, 500, 550, 100}); // arc: upper half of a circle
    w.Record(0x081A, {550, 900, 750, 1100, 950, 1100, 550, 700}); // pie: the upper right quarter
    w.Record(0x012D, {3});
    w.Record(0x0209, {0x0000, 0x0000});                 // black text
    w.Record(0x0521, {7, 'Q' | 'u' << 8, 'o' | 'r' << 8, 'v' | 'e' << 8, 'x', 850, 1300}); // "Quorvex"
    w.Record(0x0F43, {0x0020, 0x00CC, 0, 32, 32, 0, 0, 300, 300, 600, 1600}, dibBytes);
    // A frame along the bounding box, so that a converter that fits the drawn area sees the box.
    w.Object(0x02FA, {0, 0, 0, 0, 0}); // hairline pen
    w.Record(0x012D, {5});
    w.Record(0x012D, {4});
    w.Record(0x041B, {1000, 2000, 0, 0});
    const Bytes file = w.Finish(0, 0, 2000, 1000, 1000);

    TempFolder dir;
    const QString wmf = dir.Write("oracle.wmf", QByteArray(reinterpret_cast<const char*>(file.data()), qsizetype(file.size())));
    const QString png = dir.Path() + "/oracle.png";
    ASSERT_EQ(QProcess::execute(converter, {"--maxwidth=1024", "--maxheight=512", "--maxsize", "-o", png, wmf}), 0);
    QImage expected(png);
    ASSERT_FALSE(expected.isNull());
    RecordingSink sink;
    ASSERT_EQ(ReadWmfImage(sink, file), S_OK);
    const QImage actual = Picture(sink);
    // The converter may leave rows below the picture; its frame (the box) is what is compared.
    int bottom = expected.height() - 1;
    while (bottom > 0 && (expected.pixel(1, bottom) & 0xFFFFFF) == 0xFFFFFF)
        --bottom;
    expected = expected.copy(0, 0, expected.width(), bottom + 1).scaled(actual.size()).convertToFormat(QImage::Format_RGB32);
    // Edges may sit a pixel apart and the glyphs are rasterised differently.
    EXPECT_TRUE(qx::test::ImagesMatch(actual, expected, 48, actual.width() * actual.height() / 25));
}

namespace {

// The smallest rectangle holding every pixel that is not white.
QRect InkBounds(const QImage& img)
{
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
// converter's OpenOffice form is used: its plain form states the header's bounds and frame in
// logical units while its records map those units to a twentieth of their size, so the drawing
// lies outside its own frame.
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
    const QString emf = dir.Path() + "/drawing.emf";
    ASSERT_EQ(QProcess::execute(converter, {"-q", "-f", "emf:-OO", ps, emf}), 0);
    QFile f(emf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    RecordingSink sink;
    ASSERT_EQ(ReadEmfImage(sink, {reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())}),
              S_OK);
    const QImage actual = Picture(sink).convertToFormat(QImage::Format_RGB32);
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
    const QImage e = page.copy(theirs).scaled(a.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(qx::test::ImagesMatch(a, e, 64, qint64(a.width()) * a.height() / 20));
}
