// The contract every reader row of the load dispatch keeps, run over every row FindReader gives:
// an empty file, a truncated file, a FIFO, a file declaring a huge size, a small good file, a
// null model and a null context. A new reader joins by adding its files to the table below.
#include "app/Settings.h"
#include "model/BmpFixture.h"
#include "readers/FileLoad.h"
#include "model/FileTypes.h"
#include "readers/ReaderEntryPoints.h"
#include "model/Zuvezed.h"
#include "platform/MetafileRecorder.h"
#include "platform/PluginLibrary.h"
#include "platform/PluginInterface.h"
#include "support/DisplayListDump.h"
#include "support/RasterKitFiles.h"
#include "support/ReaderFiles.h"
#include "support/ReaderOverride.h"
#include "support/ScopedSetting.h"
#include "support/TempFolder.h"

#include <QByteArray>
#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace qx::model;
using qx::test::TempFolder;

// The files one reader is tried with.
struct ReaderFiles {
    QByteArray good;      // a small file the reader draws
    QByteArray truncated; // the good file cut where the reader notices it
    QByteArray huge;      // a file declaring a size beyond any bound; empty for formats whose
                          // header cannot declare one (EDMICS: 65535 x 65535 bilevel pixels fit;
                          // placeable WMF)
};

QByteArray BmpGood()
{
    qx::test::BmpLayout s;
    s.width = 4;
    s.height = 2;
    s.pixels = qx::test::Rows24(4, {{0xFF0000, 0, 0, 0xFF}, {0, 0x00FF00, 0, 0}});
    return qx::test::MakeBmp(s);
}

QByteArray BmpHuge()
{
    qx::test::BmpLayout s;
    s.width = 100000;
    s.height = 100000;
    s.pixels = QByteArray(64, '\0');
    return qx::test::MakeBmp(s);
}

QByteArray PlotHuge()
{
    return qx::test::Esc("IN;SP1;PU0,0;PD2000,1000;PU;~%1A~*t300R~*r2000000000S~*r2000000000T~*r1A~*b2W") +
           QByteArray("\xAA\x55", 2) + qx::test::Esc("~*rB~%0B");
}

QByteArray Bytes(const std::vector<std::uint8_t>& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

// An enhanced metafile with one filled box; `bottom` is the picture's height in 96-dpi pixels.
QByteArray EmfFile(int bottom)
{
    qx::EmfRecorder rec(RECT{0, 0, 2540, 2540}, SIZE{1920, 1440}, SIZE{508, 381}, u"t\0\0");
    rec.SelectObject(rec.CreateSolidBrush(0));
    rec.Rectangle(10, 10, 60, 60);
    std::vector<std::uint8_t> b = rec.Finish();
    for (int i = 0; i < 4; ++i)
        b[20 + std::size_t(i)] = std::uint8_t(bottom >> (8 * i)); // bounds bottom
    return Bytes(b);
}

// A placeable metafile with one filled box.
QByteArray WmfFile(int right, int bottom)
{
    qx::WmfRecorder rec;
    rec.SelectObject(rec.CreateSolidBrush(0));
    rec.Rectangle(10, 10, 60, 60);
    QByteArray out;
    for (int v : {0xCDD7, 0x9AC6, 0, 0, 0, right, bottom, 96, 0, 0, 0}) {
        out.append(char(v & 0xFF));
        out.append(char((v >> 8) & 0xFF));
    }
    return out + Bytes(rec.Finish());
}

// A little-endian TIFF of one uncompressed page, 1-bit grey or 8-bit RGB, its pixels behind the
// directory.
QByteArray TiffFile(std::uint32_t width, std::uint32_t height, bool rgb, const QByteArray& pixels)
{
    const auto u16 = [](std::uint32_t v) {
        QByteArray b(2, '\0');
        b[0] = char(v & 0xFF);
        b[1] = char(v >> 8 & 0xFF);
        return b;
    };
    const auto u32 = [&u16](std::uint32_t v) { return u16(v & 0xFFFF) + u16(v >> 16); };
    const std::uint32_t entries = 9, pixelsAt = 8 + 2 + 12 * entries + 4;
    QByteArray t = QByteArray("II*\0", 4) + u32(8) + u16(entries);
    const auto shortEntry = [&](std::uint32_t tag, std::uint32_t v) {
        t += u16(tag) + u16(3) + u32(1) + u16(v) + u16(0);
    };
    const auto longEntry = [&](std::uint32_t tag, std::uint32_t v) {
        t += u16(tag) + u16(4) + u32(1) + u32(v);
    };
    longEntry(256, width);
    longEntry(257, height);
    shortEntry(258, rgb ? 8 : 1);
    shortEntry(259, 1);
    shortEntry(262, rgb ? 2 : 0);
    longEntry(273, pixelsAt);
    shortEntry(277, rgb ? 3 : 1);
    longEntry(278, height);
    longEntry(279, static_cast<std::uint32_t>(pixels.size()));
    return t + u32(0) + pixels;
}

// A one-page PDF with a line on a page of width x height points.
QByteArray PdfFile(int width, int height)
{
    const QByteArray content = "0 0 m 72 36 l S";
    return "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
           "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
           "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 " +
           QByteArray::number(width) + " " + QByteArray::number(height) +
           "] /Contents 4 0 R >> endobj\n4 0 obj << /Length " + QByteArray::number(content.size()) +
           " >> stream\n" + content + "\nendstream endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
}

// A 64 by 48 colour codestream; the huge one declares 100,000 by 100,000 pixels in its SIZ
// marker segment (image and tile sizes).
QByteArray Jpeg2000File()
{
    QFile file(QStringLiteral(QX_TEST_DATA_DIR "/jpeg2000/colour.j2k"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray Jpeg2000Huge()
{
    QByteArray j2k = Jpeg2000File();
    for (const int offset : {8, 12, 24, 28})
        j2k.replace(offset, 4, QByteArray("\x00\x01\x86\xA0", 4));
    return j2k;
}

// The formats read through the raster kit.
void AddKitFormats(std::map<int, ReaderFiles>& f)
{
    using namespace qx::test;
    const QByteArray png = MakePng(4, 2, 8, 0, QByteArray("\0\x10\x20\x30\x40\0\x50\x60\x70\x80", 10));
    f[FT_PNG] = {png, png.left(png.size() - 16), MakePng(100000, 100000, 8, 2, QByteArray(10, '\0'))};

    const QByteArray pcx = MakePcx(20, 6, 8, 1, IndexPattern(20, 6, 5), Palette(5));
    QByteArray pcxHuge = pcx;
    Put16(pcxHuge, 8, 30000);
    Put16(pcxHuge, 10, 30000);
    pcxHuge[65] = 3;
    Put16(pcxHuge, 66, 30002);
    f[FT_PCX] = {pcx, pcx.left(140), pcxHuge};
    const auto dcx = [](const QByteArray& page) { return Le32(987654321) + Le32(12) + Le32(0) + page; };
    f[FT_DCX] = {dcx(pcx), dcx(pcx.left(140)), dcx(pcxHuge)};

    QByteArray tga = TargaHeader(2, 3, 2, 24, 0);
    for (int i = 0; i < 6; ++i)
        tga += QByteArray("\x10\x80\xF0", 3);
    f[FT_TARGA] = {tga, tga.left(tga.size() - 4), TargaHeader(2, 65535, 65535, 32, 0) + QByteArray(16, '\0')};

    const QByteArray gif = MakeGif(12, 5);
    QByteArray gifHuge = gif;
    Put16(gifHuge, 6, 65535);
    Put16(gifHuge, 8, 65535);
    f[FT_GIF] = {gif, gif.left(gif.size() - 6), gifHuge};

    const QByteArray icon = MakeIcon(16);
    QByteArray iconHuge = icon;
    Put32(iconHuge, 22 + 4, 100000);
    Put32(iconHuge, 22 + 8, 200000);
    f[FT_ICO] = {icon, icon.left(icon.size() - 100), iconHuge};

    const QByteArray sff = MakeSff({FaxRows(64, 12, 1)}, 64, true);
    QByteArray sffHuge = MakeSff({{std::vector<bool>(64, false)}}, 64, true);
    sffHuge.chop(2);
    Put16(sffHuge, 20 + 6, 65535);
    sffHuge += QByteArray(7200, char(253)) + QByteArray("\xFE\x00", 2); // 266,400 white lines
    f[FT_SFF] = {sff, sff.left(sff.size() - 6), sffHuge};

    std::vector<std::vector<bool>> rows(20, std::vector<bool>(40, false));
    for (int y = 0; y < 20; ++y)
        rows[y][y] = true;
    const QByteArray edmics = MakeEdmics(rows, 200);
    f[FT_EDMICS] = {edmics, edmics.left(edmics.size() - 3), {}};
}

// A binary metafile of one picture with two lines; `body` is added after them.
QByteArray CgmFile(const QByteArray& body = {})
{
    const auto words = [](std::initializer_list<int> list) {
        QByteArray b;
        for (int w : list)
            b.append(char((w >> 8) & 0xFF)).append(char(w & 0xFF));
        return b;
    };
    return words({0x0022, 0x0143, 0x0062, 0x0170, 0x20C8, 0,      0, 1000, 1000, 0x0080,
                  0x4028, 0,      0,      500,    500,    0x4028, 0, 500,  500,  0}) +
           body + words({0x00A0, 0x0040});
}

// The table: one entry per reader that has a row.
const std::map<int, ReaderFiles>& Files()
{
    static const std::map<int, ReaderFiles> files = [] {
        std::map<int, ReaderFiles> f;
        const QByteArray bmp = BmpGood();
        f[FT_BMP] = {bmp, bmp.left(bmp.size() - 5), BmpHuge()};
        f[FT_CALS] = {qx::test::CalsFile("000064,000032", 64, 32),
                      qx::test::CalsFile("000064,000032", 64, 32, 4),
                      qx::test::CalsFile("030000,600000", 0, 0)};
        const QByteArray jpeg = qx::test::JpegFile(64, 48);
        // Cut inside the scan data; the huge one keeps the header of a 60000 x 60000 frame.
        QByteArray jpegHuge = jpeg;
        const qsizetype frame = jpegHuge.indexOf("\xFF\xC0");
        jpegHuge.replace(frame + 5, 4, QByteArray("\xEA\x60\xEA\x60", 4));
        f[FT_JPEG] = {jpeg, jpeg.left(jpeg.size() - 60), jpegHuge};
        const QByteArray plot = qx::test::PlotWithRaster();
        f[FT_HPGL] = {plot, plot.left(plot.lastIndexOf(qx::test::Esc("~*b2W")) + 6), PlotHuge()};
        const QByteArray emf = EmfFile(95), wmf = WmfFile(100, 100);
        f[FT_EMF] = {emf, emf.left(emf.size() - 20), EmfFile(2000000000)};
        // A placeable box of 16-bit values cannot declare a picture past the pixels a metafile
        // is played into: the narrowest is played narrower in proportion.
        f[FT_WMF] = {wmf, wmf.left(wmf.size() - 6), {}};
        const QByteArray j2k = Jpeg2000File();
        f[FT_JPEG2000] = {j2k, j2k.left(j2k.size() - 40), Jpeg2000Huge()};
        // A line in the ENTITIES section; cut before the section ends, the file has no EOF.
        const QByteArray dxf("0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n100\n21\n50\n"
                             "0\nENDSEC\n0\nEOF\n");
        f[FT_DXF] = {dxf, dxf.left(dxf.indexOf("0\nENDSEC")), {}};
        // A cut line; a cell array of 30000 x 30000 cells in run-length form, beyond the bitmap bound.
        const QByteArray cgm = CgmFile();
        QByteArray cells("\x41\x3F\x00\x18", 4);
        for (int w : {0, 0, 100, 100, 100, 0, 30000, 30000, 8, 0, 30000, 0x0100})
            cells.append(char((w >> 8) & 0xFF)).append(char(w & 0xFF));
        f[FT_CGM] = {cgm, cgm.left(cgm.size() - 8), CgmFile(cells)};
        AddKitFormats(f);
        const QByteArray tiff = TiffFile(16, 8, false, QByteArray(16, '\x55'));
        f[FT_TIFF] = {tiff, tiff.left(tiff.size() - 10),
                      TiffFile(100000, 100000, true, QByteArray(64, '\0'))};
        const QByteArray pdf = PdfFile(72, 36);
        f[FT_PDF] = {pdf, pdf.left(pdf.indexOf("trailer")), PdfFile(14400, 14400)};
        const QByteArray ps = "%!PS-Adobe-3.0\n0 0 moveto 100 100 lineto stroke showpage\n%%EOF\n";
        f[FT_PS] = {ps, ps.left(ps.indexOf("stroke") + 3),
                    "%!PS-Adobe-3.0\n<< /PageSize [100000 100000] >> setpagedevice\nshowpage\n%%EOF\n"};
        return f;
    }();
    return files;
}

// True when the model holds no drawing: nothing but page and page-end lines.
bool DrewNothing(const CZuvezed& m)
{
    for (const std::string& line : qx::test::DumpDisplayList(m))
        if (line.rfind("page", 0) != 0)
            return false;
    return m.GetBitmapCount() == 0;
}

// Opens and closes a FIFO for writing while a reader waits on it, so that a reader that opens
// it sees its end at once; a load that blocks is released instead of hanging the test.
class FifoReleaser {
public:
    explicit FifoReleaser(const QString& path) : m_path(QFile::encodeName(path))
    {
        m_thread = std::thread([this] {
            while (!m_stop) {
                const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~FifoReleaser()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    QByteArray m_path;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Every way the row of `type` breaks the contract, one line each; empty when it keeps it.
std::vector<std::string> ContractBreaches(int type, const ReaderFiles& files)
{
    std::vector<std::string> out;
    const READERENTRIES* row = FindReader(type);
    if (!row)
        return {"no row"};
    TempFolder dir;

    ReaderContextPtr context;
    if (row->open(context, nullptr) != E_INVALIDARG || context)
        out.push_back("null model: not refused with E_INVALIDARG");
    ReaderContextPtr none;
    if (row->close(none) != E_INVALIDARG)
        out.push_back("null context: not refused with E_INVALIDARG");

    const auto load = [&](const QString& path, CZuvezed& m) {
        m.SetLoadOptions(qx::model::LoadOptions::FromSettings(theSettings));
        if (LoadDrawingFile(path, type, &m, 0) != S_OK)
            out.push_back("load of " + QFile::encodeName(path).toStdString() + " did not answer 0");
    };
    const auto loaded = [&](const char* name, const QByteArray& bytes) {
        auto m = std::make_unique<CZuvezed>();
        load(dir.Write(QString::fromLatin1(name), bytes), *m);
        return m;
    };
    const auto cause = [](const CZuvezed& m) {
        return "cause '" + DescribeReadFailure(m.GetLoadFailure()).toStdString() + "'";
    };

    const QString empty = dir.Write(QStringLiteral("empty"), QByteArray());
    if (row->probe(empty, 0) >= 0 || row->probe(empty, 1) >= 0)
        out.push_back("empty file: probe accepts it");
    if (!DrewNothing(*loaded("empty", QByteArray())))
        out.push_back("empty file: something drawn");

    if (const auto m = loaded("truncated", files.truncated);
        m->GetLoadFailure().cause != ReadFailure::Truncated)
        out.push_back("truncated file: " + cause(*m));

    {
        const QString fifo = dir.File(QStringLiteral("fifo"));
        if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0) {
            FifoReleaser release(fifo);
            if (row->probe(fifo, 0) >= 0)
                out.push_back("FIFO: probe accepts it");
            // Refused at the dispatch or read as an empty file: either way nothing is drawn.
            const auto m = std::make_unique<CZuvezed>();
            LoadDrawingFile(fifo, type, m.get(), 0);
            if (!DrewNothing(*m))
                out.push_back("FIFO: something drawn");
        }
    }

    if (!files.huge.isEmpty()) {
        // Ghostscript draws until its output reaches what the budget allows; a small budget keeps
        // that output, and the test, light.
        const int savedBudget = theSettings.DocumentMemoryMB;
        if (type == FT_PS)
            theSettings.DocumentMemoryMB = 64;
        const auto m = loaded("huge", files.huge);
        theSettings.DocumentMemoryMB = savedBudget;
        // Refused naming the bound, or drawn only as far as its data reach: a few bytes of data
        // never become a picture of the declared size.
        const ReadFailure c = m->GetLoadFailure().cause;
        const bool refused = c == ReadFailure::OverBound || c == ReadFailure::Budget;
        if (!refused && c != ReadFailure::None && c != ReadFailure::Truncated)
            out.push_back("huge size: " + cause(*m));
        std::uint64_t pixels = 0;
        for (int i = 0; i < m->GetBitmapCount(); ++i)
            pixels += std::uint64_t(m->GetBitmapEntry(i)->width) * m->GetBitmapEntry(i)->height;
        if (refused ? m->GetBitmapCount() != 0 : pixels > (std::uint64_t{1} << 20))
            out.push_back("huge size: a bitmap of the declared size recorded");
    }

    {
        const QString good = dir.Write(QStringLiteral("good"), files.good);
        if (row->probe(good, 0) < 0)
            out.push_back("good file: probe refuses it");
        int detected = 0;
        if (DetectFileType(good, detected) != S_OK || detected != type)
            out.push_back("good file: detected as type " + std::to_string(detected));
        const auto m = loaded("good", files.good);
        if (m->GetPagesBuilt() < 1 || DrewNothing(*m))
            out.push_back("good file: nothing drawn");
        if (m->GetLoadFailure().Failed())
            out.push_back("good file: " + cause(*m));
    }
    return out;
}

class ReaderContract : public ::testing::Test {
protected:
    void SetUp() override
    {
        theSettings.LoadRTLImages = 1;
        theSettings.StrictTypeDetection = 1;
    }
    qx::test::SettingsRestore m_restore{&theSettings.LoadRTLImages, &theSettings.StrictTypeDetection};
};

TEST_F(ReaderContract, EveryReaderRowKeepsIt)
{
    for (int type = 1; type <= kFileTypeCount; ++type) {
        if (!FindReader(type))
            continue;
        SCOPED_TRACE(type);
        const auto files = Files().find(type);
        // A reader plug-in that is not part of the build reads nothing; its row joins the table
        // with the plug-in.
        if (files == Files().end() && (type == FT_CGM || type == FT_DXF) &&
            !qx::PluginLibrary().Load(QString::fromLatin1(type == FT_CGM ? qx::plugins::kCgmPluginName
                                                                         : qx::plugins::kDxfPluginName)))
            continue;
        ASSERT_NE(files, Files().end()) << "a reader row without contract files";
        EXPECT_EQ(ContractBreaches(type, files->second), std::vector<std::string>());
    }
}

TEST_F(ReaderContract, ARowThatBreaksItIsCaught)
{
    struct Case {
        const char* breach;
        std::function<void(READERENTRIES&)> spoil;
    };
    const std::vector<Case> cases = {
        {"null model: not refused with E_INVALIDARG",
         [](READERENTRIES& r) {
             r.open = [](ReaderContextPtr& c, CZuvezed*) {
                 c = std::make_unique<CReaderContext>();
                 return S_OK;
             };
         }},
        {"null context: not refused with E_INVALIDARG",
         [](READERENTRIES& r) {
             r.close = [](ReaderContextPtr& c) {
                 c.reset();
                 return S_OK;
             };
         }},
        {"empty file: probe accepts it",
         [](READERENTRIES& r) { r.probe = [](const QString&, int) { return S_OK; }; }},
        {"truncated file: cause ''",
         [](READERENTRIES& r) { r.read = [](CReaderContext*, const QString&, int) { return S_OK; }; }},
        {"good file: nothing drawn",
         [](READERENTRIES& r) { r.read = [](CReaderContext*, const QString&, int) { return S_OK; }; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.breach);
        READERENTRIES broken = *FindReader(FT_BMP);
        c.spoil(broken);
        qx::test::ReaderOverride swap(FT_BMP, broken);
        const std::vector<std::string> breaches = ContractBreaches(FT_BMP, Files().at(FT_BMP));
        EXPECT_NE(std::find(breaches.begin(), breaches.end(), c.breach), breaches.end())
            << ::testing::PrintToString(breaches);
    }
}

} // namespace
