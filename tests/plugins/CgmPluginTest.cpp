// Binary CGM through our reader plug-in: detection, what the program's own CGM writer's metafiles
// draw, cell arrays, hostile elements, and pictures against plotutils' own rendering.
#include "Jpeg2000Fixtures.h"
#include "PluginFolder.h"
#include "StickGlyphShape.h"

#include "export/cgm/CGMExport.h"
#include "readers/FileLoad.h"
#include "model/FileTypes.h"
#include "model/Zuvezed.h"
#include "platform/PackedDib.h"
#include "platform/PluginLibrary.h"
#include "platform/PluginInterface.h"
#include "support/ImageCompare.h"
#include "support/RecordingSink.h"
#include "support/RenderImage.h"

#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using namespace qx::plugins;
using qx::test::PluginFolder;
using qx::test::RecordingSink;

// ---- metafiles built element by element ------------------------------------------------------

void Word(QByteArray& b, int w)
{
    b.append(char((w >> 8) & 0xFF));
    b.append(char(w & 0xFF));
}

QByteArray Element(int cls, int id, const QByteArray& params)
{
    QByteArray b;
    if (params.size() < 31) {
        Word(b, cls << 12 | id << 5 | int(params.size()));
    } else {
        Word(b, cls << 12 | id << 5 | 31);
        Word(b, int(params.size()));
    }
    b += params;
    if (params.size() % 2)
        b.append('\0');
    return b;
}

QByteArray Words(std::initializer_list<int> words)
{
    QByteArray b;
    for (int w : words)
        Word(b, w);
    return b;
}

QByteArray Bytes(std::initializer_list<int> bytes)
{
    QByteArray b;
    for (int v : bytes)
        b.append(char(v));
    return b;
}

const QByteArray kBegin = Element(0, 1, Bytes({4, 'T', 'e', 's', 't'}));
const QByteArray kPicture =
    Element(0, 3, Bytes({1, 'p'})) + Element(2, 6, Words({0, 0, 1000, 1000})) + Element(0, 4, {});
const QByteArray kEnd = Element(0, 5, {}) + Element(0, 2, {});

QByteArray Metafile(const QByteArray& body, const QByteArray& descriptor = {})
{
    return kBegin + descriptor + kPicture + body + kEnd;
}

// The plug-in as built, loaded from a program folder of the test's own; it draws into a recording
// sink.
class CgmPlugin : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.InstallReal(QString::fromLatin1(kCgmPluginName)));
        ASSERT_TRUE(library.Load(QString::fromLatin1(kCgmPluginName))) << library.ErrorString().toStdString();
    }
    HRESULT Read(const QByteArray& bytes, CParserInterface& sink)
    {
        const QString path = folder.Dir().Write(QStringLiteral("drawing.cgm"), bytes);
        const auto init = library.ResolveFunction<olInitReaderFn>("olInitReader");
        const auto read = library.ResolveFunction<olReadFileWFn>("olReadFileW");
        const auto end = library.ResolveFunction<olTerminateReaderFn>("olTerminateReader");
        void* handle = nullptr;
        EXPECT_EQ(init(&handle, &sink), S_OK);
        const HRESULT hr = read(handle, reinterpret_cast<const char16_t*>(path.utf16()));
        end(handle);
        return hr;
    }

    PluginFolder folder;
    qx::PluginLibrary library;
    RecordingSink sink;
};

// ---- detection and the load ------------------------------------------------------------------

TEST_F(CgmPlugin, ABinaryMetafileLoadsAsOneVectorPageAndOthersAreNotCgm)
{
    const QString cgm = folder.Dir().Write("a.cgm", Metafile(Element(4, 1, Words({0, 0, 500, 500}))));
    int type = 0;
    ASSERT_EQ(qx::model::DetectFileType(cgm, type), S_OK);
    EXPECT_EQ(type, qx::model::FT_CGM);
    EXPECT_TRUE(qx::model::IsVectorFileType(type));
    CZuvezed model;
    ASSERT_EQ(qx::model::LoadDrawingFile(cgm, 0, &model, 0), S_OK);
    EXPECT_EQ(model.GetFormatName(), QStringLiteral("CGM"));
    EXPECT_EQ(model.GetPageCount(), 1);

    QImage png(4, 4, QImage::Format_RGB32);
    png.fill(Qt::white);
    const QString pngPath = folder.Dir().File("a.png");
    ASSERT_TRUE(png.save(pngPath));
    for (const QString& other :
         {folder.Dir().Write("clear.cgm", "BEGMF 'clear text';\nMFVERSION 1;\nENDMF;\n"), pngPath}) {
        type = 0;
        qx::model::DetectFileType(other, type);
        EXPECT_NE(type, qx::model::FT_CGM) << other.toStdString();
    }
}

// The writer's own body example: red, 3 wide, dashed, a filled triangle, an eight-point polyline
// and a polygon set of two rings, read back at VDC x 1016 / 300.
TEST_F(CgmPlugin, ReadsBackWhatTheProgramsWriterWrites)
{
    const QString path = folder.Dir().File("body.cgm");
    {
        CCGMExport dev;
        ASSERT_EQ(dev.Begin(path, 0, 0, 3300, 2550, 1), S_OK);
        dev.SetColor(255, 0, 0);
        dev.SetLineWidth(3.0);
        dev.SetLineType(2);
        dev.Line(10, 20, 30, 40);
        const DPOINT triangle[] = {{100, 100}, {200, 100}, {150, 180}};
        dev.Polygon(triangle, 3);
        DPOINT eight[8];
        for (int i = 0; i < 8; ++i)
            eight[i] = {300.0 + 30 * i, 300.0 + (i % 2) * 60};
        dev.Polyline(eight, 8);
        const DPOINT rings[] = {{600, 600},   {900, 600},   {750, 900},  {1000, 1000},
                                {1300, 1000}, {1300, 1300}, {1000, 1300}};
        const int counts[] = {3, 4};
        dev.PolyPolygon(rings, counts, 2);
        ASSERT_EQ(dev.End(), S_OK);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_EQ(Read(file.readAll(), sink), S_OK);
    const std::string text = sink.Text();
    EXPECT_NE(text.find("SetPenColor 255\nSetPenWidth 10\nSetLineType 2 4\nPolyline 2 34,68 102,135"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("SetFillType 1 0 0"), std::string::npos);
    EXPECT_NE(text.find("Polygon 3 339,339 677,339 508,610"), std::string::npos) << text;
    EXPECT_NE(text.find("Polyline 8 1016,1016 1118,1219"), std::string::npos) << text;
    EXPECT_NE(text.find("PolyPolygon 2 [3 4] 2032,2032 3048,2032 2540,3048 3387,3387"), std::string::npos)
        << text;
    for (const std::string& colour : sink.LinesOf("SetPenColor"))
        EXPECT_EQ(colour, "SetPenColor 255");
}

TEST_F(CgmPlugin, CellArrayOfFourIndicesBecomesOneBitmap)
{
    // Colour table 2..5: red, green, blue, yellow; a 2 x 2 packed array at 8 bits a cell.
    const QByteArray table = Element(5, 34, Bytes({2, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0}));
    const QByteArray cells =
        Element(4, 9, Words({0, 100, 100, 0, 100, 100, 2, 2, 8, 1}) + Bytes({2, 3, 4, 5}));
    ASSERT_EQ(Read(Metafile(table + cells), sink), S_OK);
    ASSERT_EQ(sink.Bitmaps().size(), 1u);
    EXPECT_EQ(sink.LinesOf("Bitmap"), std::vector<std::string>{"Bitmap 0 0 339 339 2x2x24 13369376 0"});
    const QImage image = sink.Bitmaps()[0].ToQImage();
    // P = (0, 100) is the top-left corner: its row is the top one.
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(0, 1), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(1, 1), qRgb(255, 255, 0));
}

TEST_F(CgmPlugin, FillsEdgesTextAndCurves)
{
    const QByteArray body = Element(5, 22, Words({3})) + Element(5, 24, Words({6})) +
                            Element(4, 11, Words({0, 0, 100, 100})) + // hatch
                            Element(5, 22, Words({0})) +
                            Element(4, 12, Words({500, 500, 100})) +                     // hollow circle
                            Element(4, 4, Words({100, 800, 1}) + Bytes({2, 'H', 'i'})) + // text
                            Element(4, 26, Words({2, 0, 0, 10, 50, 90, 50, 100, 0}));    // Bezier
    ASSERT_EQ(Read(Metafile(body), sink), S_OK);
    EXPECT_EQ(sink.LinesOf("SetFillType"), std::vector<std::string>{"SetFillType 4 64 45"});
    EXPECT_EQ(sink.LinesOf("Polygon").size(), 1u);
    EXPECT_EQ(sink.LinesOf("BeginText").size(), 1u);
    EXPECT_NE(sink.Text().find("BeginText \"Hi\" 2 339 2709 0 "), std::string::npos) << sink.Text();
    // The circle's outline runs through its four extremes.
    const std::string text = sink.Text();
    EXPECT_NE(text.find(" 2032,1693 "), std::string::npos);
    // The Bezier piece ends at its last control point.
    EXPECT_TRUE(text.ends_with(" 333,20 339,0")) << text;
}

TEST_F(CgmPlugin, SignsAndAccentedLettersDrawTheirOwnGlyphs)
{
    // Text bytes of the Latin-1 right half; the stick font has these characters at other codes.
    const struct {
        int byte;
        int glyph;
    } cases[] = {{0xB0, 179}, {0xB1, 254}, {0xD8, 210}, {0xDF, 222}, {0xE9, 197}, {0xFC, 207}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.byte);
        RecordingSink one;
        ASSERT_EQ(Read(Metafile(Element(5, 15, Words({500})) + // character height
                                Element(4, 4, Words({100, 100, 1}) + Bytes({1, c.byte}))),
                       one),
                  S_OK);
        EXPECT_TRUE(qx::test::SameStrokeShape(qx::test::TextStrokeSegments(one.Lines()),
                                              qx::test::StickGlyphSegments(c.glyph)));
    }
}

// A sink that fails from its hundredth call on.
class FailingSink : public RecordingSink {
public:
    HRESULT Polyline(int count, const POINT* points) override
    {
        RecordingSink::Polyline(count, points);
        return ++m_calls >= 100 ? E_OUTOFMEMORY : S_OK;
    }

private:
    int m_calls = 0;
};

TEST_F(CgmPlugin, HostileElementsAreSkippedOrEndTheReadCleanly)
{
    const QByteArray line = Element(4, 1, Words({0, 0, 10, 10}));
    QByteArray manyLines;
    for (int i = 0; i < 150; ++i)
        manyLines += line;
    struct Case {
        const char* name;
        QByteArray file;
        HRESULT result;
        std::size_t polylines;
        std::size_t bitmaps = 0;
    };
    const std::vector<Case> cases = {
        {"long-form length past the end", kBegin + kPicture + line + Words({0x403F, 0x7000}) + Words({1, 2}),
         kReadTruncated, 1},
        {"odd number of values", Metafile(Element(4, 1, Words({0, 0, 10})) + line), S_OK, 1},
        // Refused: integers stay 16 bits, so the 1 x 1 cell array after it is read.
        {"integer precision 64",
         Metafile(line + Element(4, 9, Words({0, 0, 1, 1, 1, 0, 1, 1, 8, 1, 5})), Element(1, 4, Words({64}))),
         S_OK, 1, 1},
        {"65535 x 65535 cells in ten bytes",
         Metafile(
             Element(4, 9,
                     Words({0, 0, 100, 100, 100, 0, -1, -1, 8, 1}) + Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) +
             line),
         S_OK, 1},
        {"colour table index 70000",
         Metafile(Element(5, 34, Bytes({0x01, 0x11, 0x70, 255, 0, 0})) + line, Element(1, 8, Words({24}))),
         S_OK, 1},
        {"run-length cells past the bound",
         Metafile(Element(4, 9, Words({0, 0, 100, 100, 100, 0, 30000, 30000, 8, 0, 30000}) + Bytes({1, 0})) +
                  line),
         kReadOverBound, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink out;
        EXPECT_EQ(Read(c.file, out), c.result);
        EXPECT_EQ(out.LinesOf("Polyline").size(), c.polylines);
        EXPECT_EQ(out.Bitmaps().size(), c.bitmaps);
    }
    // Run-length cell arrays of 10000 x 3000 cells (90 MB each) from a few bytes: the file's
    // cells together stay within what a small file may take, the third is left out.
    const QByteArray runLengthCells =
        Element(4, 9, Words({0, 0, 100, 100, 100, 0, 10000, 3000, 8, 0, 10000}) + Bytes({1, 0}));
    RecordingSink cells;
    EXPECT_EQ(Read(Metafile(runLengthCells + runLengthCells + runLengthCells + line), cells), kReadOverBound);
    EXPECT_EQ(cells.Bitmaps().size(), 2u);
    EXPECT_EQ(cells.LinesOf("Polyline").size(), 1u);

    FailingSink failing;
    EXPECT_EQ(Read(Metafile(manyLines), failing), E_OUTOFMEMORY);
    EXPECT_EQ(failing.LinesOf("Polyline").size(), 100u);
}

// Where VDC lands: abstract scaling at 1/300 inch, metric scaling at its factor in millimetres (a
// 32-bit float even when reals are fixed point), and an extent whose y axis runs downwards.
TEST_F(CgmPlugin, PlacesVdcByScalingModeAndExtent)
{
    const QByteArray line = Element(4, 1, Words({100, 900, 200, 700}));
    const QByteArray metric = Element(2, 1, Words({1, 0x3DCC, 0xCCCD})); // factor 0.1
    struct Case {
        const char* name;
        QByteArray file;
        const char* polyline;
    };
    const std::vector<Case> cases = {
        {"abstract", Metafile(line), "Polyline 2 339,3048 677,2371"},
        {"metric 0.1 mm",
         kBegin + Element(0, 3, {}) + metric + Element(2, 6, Words({0, 0, 1000, 1000})) + line + kEnd,
         "Polyline 2 400,3600 800,2800"},
        {"y downwards", kBegin + Element(0, 3, {}) + Element(2, 6, Words({0, 1000, 1000, 0})) + line + kEnd,
         "Polyline 2 339,339 677,1016"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink out;
        EXPECT_EQ(Read(c.file, out), S_OK);
        EXPECT_EQ(out.LinesOf("Polyline"), std::vector<std::string>{c.polyline});
    }
}

TEST_F(CgmPlugin, OnlyTheFirstPictureIsDrawn)
{
    const QByteArray two = kBegin + kPicture + Element(4, 1, Words({0, 0, 1, 1})) + Element(0, 5, {}) +
                           kPicture + Element(4, 1, Words({5, 5, 6, 6})) + kEnd;
    ASSERT_EQ(Read(two, sink), S_OK);
    EXPECT_EQ(sink.LinesOf("Polyline"), std::vector<std::string>{"Polyline 2 0,0 3,3"});
}

// Private line types drawn with the dashes the picture defines for them: the cycle's length in
// the metafile's line-width mode (absolute or scaled), its elements in proportion. A type without
// a definition, or one defined with a lone dash, draws solid.
TEST_F(CgmPlugin, PrivateLineTypesDrawTheDashesThePictureDefines)
{
    const QByteArray picture = Element(0, 3, Bytes({1, 'p'})) + Element(2, 6, Words({0, 0, 1000, 1000})) +
                               Element(2, 3, Words({0}))                    // line widths and cycles in VDC
                               + Element(2, 17, Words({0xFFFF, 300, 3, 1})) // -1: 300 VDC, 3 on 1 off
                               + Element(2, 17, Words({0xFFFE, 150, 1, 1, 2, 1})) // -2: 150 VDC
                               + Element(2, 17, Words({0xFFFD, 150, 5}))          // -3: no gap, not kept
                               + Element(0, 4, {});
    const auto line = [](int type, int y) {
        return Element(5, 2, Words({type})) + Element(4, 1, Words({0, y, 500, y}));
    };
    const QByteArray bytes = kBegin + picture + line(0xFFFF, 0) + line(0xFFFE, 100) + line(0xFFFD, 200) +
                             line(0xFFFC, 300) + line(3, 400) + kEnd;
    ASSERT_EQ(Read(bytes, sink), S_OK);
    // Each Line with the line type set last.
    std::vector<std::string> types;
    std::string type;
    for (const std::string& l : sink.Lines()) {
        if (l.rfind("SetLineType ", 0) == 0)
            type = l;
        else if (l.rfind("DefineUserLineType ", 0) == 0)
            types.push_back(l);
        else if (l.rfind("Line ", 0) == 0 || l.rfind("Polyline ", 0) == 0)
            types.push_back(type);
    }
    // 300 VDC at 1016 / 300 sink units each. The private types take line types the standard ones
    // leave free: the dotted line after them keeps the sink's own dots.
    const std::vector<std::string> want = {
        "DefineUserLineType 0 2 3 1",
        "SetLineType 0 1016",
        "DefineUserLineType 3 4 1 1 2 1",
        "SetLineType 3 508",
        "SetLineType 9 4",
        "SetLineType 9 4",
        "SetLineType 1 4",
    };
    EXPECT_EQ(types, want);
}

// ---- against plotutils ---------------------------------------------------------------------

bool RunPipe(const QString& program, const QStringList& arguments, const QByteArray& input,
             const QString& output)
{
    QProcess p;
    p.setStandardOutputFile(output);
    p.start(program, arguments);
    if (!p.waitForStarted())
        return false;
    p.write(input);
    p.closeWriteChannel();
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool Inked(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 200;
}

// The picture cut to the box of its dark pixels.
QImage InkOnly(const QImage& image)
{
    int x1 = image.width(), y1 = image.height(), x2 = -1, y2 = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Inked(image, x, y)) {
                x1 = std::min(x1, x), y1 = std::min(y1, y);
                x2 = std::max(x2, x), y2 = std::max(y2, y);
            }
    return x2 < 0 ? QImage()
                  : image.copy(x1, y1, x2 - x1 + 1, y2 - y1 + 1).convertToFormat(QImage::Format_RGB32);
}

// The share of a's dark pixels that have a dark pixel of b within two pixels.
double InkFound(const QImage& a, const QImage& b)
{
    int inked = 0, found = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (!Inked(a, x, y))
                continue;
            ++inked;
            bool near = false;
            for (int dy = -2; dy <= 2 && !near; ++dy)
                for (int dx = -2; dx <= 2 && !near; ++dx) {
                    const int u = x + dx, v = y + dy;
                    near = u >= 0 && v >= 0 && u < b.width() && v < b.height() && Inked(b, u, v);
                }
            found += near;
        }
    return inked ? double(found) / inked : 0;
}

// Our reading drawn at the reference's size against the reference: our page is the drawing's
// extent, theirs the whole paper, so both are cut to their ink, and each dark pixel is looked
// for within two pixels in the other.
void ExpectSamePicture(const QString& cgm, const QString& reference)
{
    CZuvezed model;
    ASSERT_EQ(qx::model::LoadDrawingFile(cgm, 0, &model, 0), S_OK);
    ASSERT_EQ(model.GetFormatName(), QStringLiteral("CGM"));
    const QImage a = InkOnly(QImage(reference));
    ASSERT_GT(a.width(), 100);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    model.GetPageExtents(0, x0, y0, x1, y1);
    ASSERT_GT(x1 - x0, 0);
    const QImage b =
        InkOnly(qx::test::RenderPageImage(model, double(a.width()) / (x1 - x0), 4)).scaled(a.size());
    EXPECT_GT(InkFound(a, b), 0.9);
    EXPECT_GT(InkFound(b, a), 0.9);
}

// A GNU metafile of a graph with axes and labels, through plotutils' CGM and PNG drivers.
TEST_F(CgmPlugin, PlotutilsGraphAgreesWithItsOwnPicture)
{
    const QString meta = folder.Dir().File("graph.meta"), cgm = folder.Dir().File("graph.cgm"),
                  png = folder.Dir().File("graph.png");
    const QByteArray data = "0 0\n1 2\n2 1\n3 3\n4 0.5\n";
    ASSERT_TRUE(RunPipe("graph", {"-T", "meta", "-C", "-m", "2", "-W", "0.01"}, data, meta));
    ASSERT_TRUE(RunPipe("plot", {"-T", "cgm", "--page-size", "a4", meta}, {}, cgm));
    ASSERT_TRUE(RunPipe("plot", {"-T", "png", "--bitmap-size", "600x600", meta}, {}, png));
    ExpectSamePicture(cgm, png);
}

// Lines dashed at lengths of pic's own choosing, which plotutils writes as private line types.
TEST_F(CgmPlugin, PlotutilsDashesAgreeWithItsOwnPicture)
{
    const QString cgm = folder.Dir().File("dashes.cgm"), png = folder.Dir().File("dashes.png");
    // Slanted, so that no line is lost to one row of pixels when a picture is scaled.
    const QByteArray pic = ".PS\nline right 3 up 1 dashed 0.2\nmove down 0.5\nline left 3 down 1 dashed 0.3\n"
                           "move down 0.5\nline right 3 up 1 dashed 0.1\n.PE\n";
    ASSERT_TRUE(RunPipe("pic2plot", {"-T", "cgm", "--page-size", "a4"}, pic, cgm));
    ASSERT_TRUE(RunPipe("pic2plot", {"-T", "png", "--bitmap-size", "600x600"}, pic, png));
    ExpectSamePicture(cgm, png);
}

// Figures of Bezier pieces: a filled arch, a stroked wave and a circle outline, as pstoedit writes
// PostScript paths, against Ghostscript's picture of the PostScript.
TEST_F(CgmPlugin, PstoeditFiguresAgreeWithGhostscript)
{
    const QString ps =
        folder.Dir().Write("curves.ps", "%!PS\n"
                                        "newpath 50 50 moveto 100 300 300 300 350 50 curveto closepath\n"
                                        "0.2 0.4 0.9 setrgbcolor fill\n"
                                        "newpath 50 350 moveto 150 250 250 450 350 350 curveto\n"
                                        "3 setlinewidth 0.9 0.1 0.1 setrgbcolor stroke\n"
                                        "newpath 200 200 60 0 360 arc closepath\n"
                                        "0 0.6 0 setrgbcolor 4 setlinewidth stroke showpage\n");
    const QString cgm = folder.Dir().File("curves.cgm"), png = folder.Dir().File("curves.png");
    ASSERT_TRUE(RunPipe("pstoedit", {"-q", "-f", "plot-cgm", ps, cgm}, {}, folder.Dir().File("log")));
    ASSERT_TRUE(RunPipe("gs", {"-q", "-dSAFER", "-sDEVICE=png16m", "-r72", "-o", png, ps}, {},
                        folder.Dir().File("log")));
    ExpectSamePicture(cgm, png);
}

} // namespace
