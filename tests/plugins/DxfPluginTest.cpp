// The DXF reader plug-in, its exports called directly with a recording sink and through the
// program's load, against what ezdxf reads from the same files.
#include "readers/FileLoad.h"
#include "model/FileTypes.h"
#include "model/WorkLimit.h"
#include "model/Zuvezed.h"
#include "platform/PluginLibrary.h"
#include "platform/Process.h"
#include "platform/PluginInterface.h"
#include "support/RecordingSink.h"
#include "support/RenderImage.h"
#include "support/TempFolder.h"
#include "StickGlyphShape.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <sstream>

namespace {

using namespace qx::plugins;
using qx::test::RecordingSink;
using qx::test::TempFolder;

// Debian's python3 with its ezdxf module, not whatever python3 comes first on the path.
constexpr const char* kSystemPython = "/usr/bin/python3";

std::vector<std::string> Split(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// The plug-in as the host loads it, with its exports.
class DxfPlugin : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_fixtures = std::make_unique<TempFolder>();
        const qx::ProcessResult made = qx::RunProgram(
            kSystemPython, {QStringLiteral(QX_TEST_DATA_DIR "/dxf/make_dxf.py"), s_fixtures->Path()});
        s_haveFixtures = made.exitCode == 0;
    }
    static void TearDownTestSuite() { s_fixtures.reset(); }

    void SetUp() override
    {
        if (!s_haveFixtures)
            GTEST_SKIP() << "python3-ezdxf is not installed";
        ASSERT_TRUE(m_library.Load(QString::fromLatin1(kDxfPluginName)));
    }

    static QString Fixture(const QString& name) { return s_fixtures->File(name); }

    // Init, unit, the entities it may draw (when above 0), read, terminate: the read's result.
    HRESULT Read(const QString& file, CParserInterface& sink, int unit = kDxfUnitMetric,
                 std::int64_t maxEntities = 0)
    {
        const auto init = m_library.ResolveFunction<olInitReaderFn>("olInitReader");
        const auto setUnit = m_library.ResolveFunction<olSetUnitFn>("olSetUnit");
        const auto read = m_library.ResolveFunction<olReadFileWFn>("olReadFileW");
        const auto terminate = m_library.ResolveFunction<olTerminateReaderFn>("olTerminateReader");
        EXPECT_TRUE(init && setUnit && read && terminate && m_library.Resolve("olSetFontFolderW"));
        if (!init || !setUnit || !read || !terminate)
            return E_FAIL;
        void* handle = nullptr;
        EXPECT_EQ(init(&handle, &sink), S_OK);
        setUnit(handle, unit);
        if (maxEntities > 0) {
            const auto setLimit = m_library.ResolveFunction<olSetWorkLimitFn>("olSetWorkLimit");
            EXPECT_TRUE(setLimit);
            if (setLimit)
                setLimit(handle, maxEntities);
        }
        const HRESULT hr = read(handle, reinterpret_cast<const char16_t*>(file.utf16()));
        terminate(handle);
        return hr;
    }
    std::vector<std::string> Recorded(const QString& file, int unit = kDxfUnitMetric)
    {
        RecordingSink sink;
        EXPECT_EQ(Read(file, sink, unit), S_OK);
        return sink.Lines();
    }
    int Probe(const QString& file)
    {
        const auto probe = m_library.ResolveFunction<olIsLoadableWFn>("olIsLoadableW");
        return probe ? probe(reinterpret_cast<const char16_t*>(file.utf16()), 0) : E_FAIL;
    }

    static std::unique_ptr<TempFolder> s_fixtures;
    static bool s_haveFixtures;
    qx::PluginLibrary m_library;
};

std::unique_ptr<TempFolder> DxfPlugin::s_fixtures;
bool DxfPlugin::s_haveFixtures = false;

// The recording's geometry as numbers: Line ends, Circle and Arc centres and radii, where each
// Arc starts and ends, polyline points.
struct Drawn {
    std::vector<std::array<double, 4>> lines;
    std::vector<std::array<double, 3>> circles, arcs;
    std::vector<std::array<double, 2>> arcEnds, points;
};

Drawn Geometry(const std::vector<std::string>& recording)
{
    Drawn d;
    for (const std::string& line : recording) {
        const std::vector<std::string> w = Split(line);
        if (w[0] == "Line")
            d.lines.push_back({std::stod(w[1]), std::stod(w[2]), std::stod(w[3]), std::stod(w[4])});
        else if (w[0] == "Circle")
            d.circles.push_back({std::stod(w[1]), std::stod(w[2]), std::stod(w[3])});
        else if (w[0] == "Arc") {
            const double cx = std::stod(w[1]), cy = std::stod(w[2]), r = std::stod(w[3]);
            const double start = std::stod(w[4]), end = start + std::stod(w[5]);
            d.arcs.push_back({cx, cy, r});
            d.arcEnds.push_back({cx + r * std::cos(start), cy + r * std::sin(start)});
            d.arcEnds.push_back({cx + r * std::cos(end), cy + r * std::sin(end)});
        } else if (w[0] == "Polyline" || w[0] == "Polygon")
            for (std::size_t i = 2; i < w.size(); ++i) {
                const auto comma = w[i].find(',');
                d.points.push_back({std::stod(w[i].substr(0, comma)), std::stod(w[i].substr(comma + 1))});
            }
    }
    return d;
}

template <std::size_t N>
bool Near(const std::vector<std::array<double, N>>& drawn, const std::array<double, N>& want)
{
    for (const auto& d : drawn) {
        bool all = true;
        for (std::size_t i = 0; i < N; ++i)
            all = all && std::fabs(d[i] - want[i]) <= 1.0;
        if (all)
            return true;
    }
    return false;
}

TEST_F(DxfPlugin, GeometryLandsWhereEzdxfReadsIt)
{
    for (const char* name : {"geometry_R12", "geometry_R2000", "geometry_R2018", "arrays", "mirrored"})
        for (const int unit : {kDxfUnitMetric, kDxfUnitImperial}) {
            SCOPED_TRACE(std::string(name) + (unit == kDxfUnitMetric ? " mm" : " inch"));
            const double k = unit == kDxfUnitMetric ? 40 : 1016;
            const Drawn drawn = Geometry(Recorded(Fixture(QString::fromLatin1(name) + ".dxf"), unit));
            QFile oracle(Fixture(QString::fromLatin1(name) + ".txt"));
            ASSERT_TRUE(oracle.open(QIODevice::ReadOnly));
            int items = 0;
            for (const QByteArray& raw : oracle.readAll().split('\n')) {
                const std::vector<std::string> w = Split(raw.toStdString());
                if (w.empty())
                    continue;
                ++items;
                std::vector<double> v;
                for (std::size_t i = 1; i < w.size(); ++i)
                    v.push_back(std::stod(w[i]) * k);
                const char kind = w[0][0];
                if (kind == 'L') {
                    EXPECT_TRUE(Near(drawn.lines, {v[0], v[1], v[2], v[3]}) ||
                                Near(drawn.lines, {v[2], v[3], v[0], v[1]}))
                        << raw.toStdString();
                } else if (kind == 'C') {
                    EXPECT_TRUE(Near(drawn.circles, {v[0], v[1], v[2]})) << raw.toStdString();
                } else if (kind == 'A') {
                    EXPECT_TRUE(Near(drawn.arcs, {v[0], v[1], v[2]})) << raw.toStdString();
                } else if (kind == 'V' || kind == 'P') {
                    // Vertices and the ends of arcs, whether drawn as arcs or in chords (a vertex
                    // followed by a bulge begins an arc).
                    EXPECT_TRUE(Near(drawn.points, {v[0], v[1]}) || Near(drawn.arcEnds, {v[0], v[1]}))
                        << raw.toStdString();
                }
            }
            EXPECT_GT(items, 0);
            if (std::string(name) == "arrays") {
                EXPECT_EQ(drawn.circles.size(), 12u);
            }
        }
}

// The pen each Line was drawn with: colour, width, line type.
struct LinePen {
    int y = 0;
    int color = -1, width = -1, lineType = 9;
};

std::vector<LinePen> LinePens(const std::vector<std::string>& recording)
{
    std::vector<LinePen> out;
    LinePen pen;
    for (const std::string& line : recording) {
        const std::vector<std::string> w = Split(line);
        if (w[0] == "SetPenColor")
            pen.color = std::stoi(w[1]);
        else if (w[0] == "SetPenWidth")
            pen.width = std::stoi(w[1]);
        else if (w[0] == "SetLineType")
            pen.lineType = std::stoi(w[1]);
        else if (w[0] == "Line") {
            pen.y = std::stoi(w[2]);
            out.push_back(pen);
        }
    }
    return out;
}

TEST_F(DxfPlugin, ColoursLayersWeightsAndLineTypes)
{
    const std::vector<std::string> recording = Recorded(Fixture("styles.dxf"));
    const std::vector<LinePen> pens = LinePens(recording);
    const auto at = [&](int mm) -> std::optional<LinePen> {
        for (const LinePen& p : pens)
            if (p.y == mm * 40)
                return p;
        return std::nullopt;
    };
    ASSERT_TRUE(at(0) && at(10) && at(30) && at(40) && at(50) && at(60));
    EXPECT_EQ(at(0)->color, 0x0000FF);                 // ACI 1: red
    EXPECT_EQ(at(10)->color, 0xFF0000);                // BYLAYER on a layer of colour 5: blue
    EXPECT_FALSE(at(20));                              // frozen layer
    EXPECT_EQ(at(30)->color, 0);                       // ACI 7 is black on the white page
    EXPECT_EQ(at(30)->width, 20);                      // 0.50 mm
    EXPECT_EQ(at(40)->color, 10 | 20 << 8 | 30 << 16); // true colour
    EXPECT_EQ(at(60)->color, 0xFF00FF);                // BYBLOCK from an INSERT of colour 6
    EXPECT_NE(at(50)->lineType, 9);                    // DASHED as a user line type
    EXPECT_EQ(at(0)->lineType, 9);
    bool defined = false;
    for (const std::string& line : recording)
        defined =
            defined || line.rfind("DefineUserLineType " + std::to_string(at(50)->lineType) + " ", 0) == 0;
    EXPECT_TRUE(defined);
}

// The text groups of a recording: text, and the box of the strokes between Begin and End.
struct TextGroup {
    std::string text;
    int x = 0, y = 0;
    double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
    int strokes = 0;
};

std::vector<TextGroup> TextGroups(const std::vector<std::string>& recording)
{
    std::vector<TextGroup> out;
    bool open = false;
    for (const std::string& line : recording) {
        if (line.rfind("BeginText \"", 0) == 0) {
            TextGroup g;
            const auto close = line.find("\" ", 11);
            g.text = line.substr(11, close - 11);
            const std::vector<std::string> w = Split(line.substr(close + 2));
            g.x = std::stoi(w[1]);
            g.y = std::stoi(w[2]);
            out.push_back(g);
            open = true;
        } else if (line == "EndText") {
            open = false;
        } else if (open && line.rfind("Polyline", 0) == 0) {
            TextGroup& g = out.back();
            ++g.strokes;
            for (const auto& p : Geometry({line}).points) {
                g.minX = std::min(g.minX, p[0]);
                g.maxX = std::max(g.maxX, p[0]);
                g.minY = std::min(g.minY, p[1]);
                g.maxY = std::max(g.maxY, p[1]);
            }
        }
    }
    return out;
}

TEST_F(DxfPlugin, TextIsAGroupOfStickFontStrokes)
{
    for (const char* name : {"text_R2000.dxf", "text_R2018.dxf"}) {
        SCOPED_TRACE(name);
        const std::vector<TextGroup> groups = TextGroups(Recorded(Fixture(name)));
        ASSERT_EQ(groups.size(), 5u);
        // TEXT "Part 12" at (10, 20) mm, 5 mm high: its strokes stay on and above the baseline,
        // below the cap height, and within the seven characters' advance.
        const TextGroup& part = groups[0];
        EXPECT_EQ(part.text, "Part 12");
        EXPECT_EQ(part.x, 400);
        EXPECT_EQ(part.y, 800);
        EXPECT_GT(part.strokes, 7);
        EXPECT_GE(part.minX, 400 - 1);
        EXPECT_LE(part.maxX, 400 + 7 * 200);
        EXPECT_GE(part.minY, 800 - 1);
        EXPECT_LE(part.maxY, 1000 + 1);
        EXPECT_GT(part.maxY, 900); // the capitals reach up to the height
        // MTEXT: one group per line, formatting codes gone, the second line below the first.
        EXPECT_EQ(groups[1].text, "first line");
        EXPECT_EQ(groups[2].text, "second line");
        EXPECT_LT(groups[2].y, groups[1].y);
        EXPECT_LT(groups[1].y, 80 * 40);
        // UTF-8 of R2018 and the code page of R2000 give the same Windows-1252 text.
        EXPECT_EQ(groups[3].text, std::string("caf\xE9 \x97 \xB5"));
        // MTEXT turned by 90 degrees, hung by its top left corner at (60, 20) mm: it runs up from
        // there, its baseline one height (4 mm) to the right and its letters between the two.
        const TextGroup& up = groups[4];
        EXPECT_EQ(up.text, "rotated");
        EXPECT_EQ(up.x, 2400 + 160);
        EXPECT_EQ(up.y, 800);
        EXPECT_GT(up.maxY - up.minY, 4 * (up.maxX - up.minX));
        EXPECT_GE(up.minY, 800 - 1);
        EXPECT_GE(up.minX, 2400 - 1);
        EXPECT_LE(up.maxX, 2400 + 160 + 1);
    }
}

// Text written backwards (71 = 2), upside down (4) or both (6) is the plain text mirrored along or
// across its baseline through its insertion point (10, 20) mm, as is text in a block inserted
// there with a negative x scale.
TEST_F(DxfPlugin, BackwardsAndUpsideDownTextIsMirroredThroughItsInsertionPoint)
{
    const auto text = [](const char* x, const char* y, const char* flags) {
        return QByteArray("0\nTEXT\n8\n0\n10\n") + x + "\n20\n" + y + "\n40\n5\n71\n" + flags + "\n1\nRf\n";
    };
    const auto file = [](const QByteArray& blocks, const QByteArray& entities) {
        return "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + entities +
               "0\nENDSEC\n0\nEOF\n";
    };
    TempFolder dir;
    const Drawn plain = Geometry(Recorded(dir.Write("plain.dxf", file({}, text("10", "20", "0")))));
    ASSERT_GT(plain.points.size(), 4u);
    const struct {
        const char* name;
        QByteArray dxf;
        double sx, sy;
    } cases[] = {
        {"backwards", file({}, text("10", "20", "2")), -1, 1},
        {"upside down", file({}, text("10", "20", "4")), 1, -1},
        {"both", file({}, text("10", "20", "6")), -1, -1},
        {"in a mirrored block",
         file("0\nBLOCK\n8\n0\n2\nB\n70\n0\n10\n0\n20\n0\n" + text("0", "0", "0") + "0\nENDBLK\n8\n0\n",
              "0\nINSERT\n8\n0\n2\nB\n10\n10\n20\n20\n41\n-1\n"),
         -1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Drawn drawn = Geometry(Recorded(dir.Write("mirrored.dxf", c.dxf)));
        EXPECT_EQ(drawn.points.size(), plain.points.size());
        for (const auto& p : plain.points)
            EXPECT_TRUE(Near(drawn.points, {400 + c.sx * (p[0] - 400), 800 + c.sy * (p[1] - 800)}))
                << p[0] << "," << p[1];
    }
}

// Polyline widths draw as filled outlines: LWPOLYLINE 43 for every vertex, 40 and 41 per vertex
// (a taper), POLYLINE 40 and 41 for vertices without their own, widths scaled with a block, and
// the corner of two wide segments mitred.
TEST_F(DxfPlugin, WidePolylinesDrawTheirWidth)
{
    TempFolder dir;
    const QByteArray dxf(
        "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nW\n70\n0\n10\n0\n20\n0\n"
        "0\nLWPOLYLINE\n8\n0\n90\n2\n70\n0\n43\n1\n10\n0\n20\n0\n10\n10\n20\n0\n"
        "0\nENDBLK\n8\n0\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
        "0\nLWPOLYLINE\n8\n0\n90\n3\n70\n0\n43\n2\n10\n0\n20\n0\n10\n50\n20\n0\n10\n50\n20\n30\n"
        "0\nLWPOLYLINE\n8\n0\n90\n2\n70\n0\n10\n0\n20\n100\n40\n1\n41\n5\n10\n40\n20\n100\n"
        "0\nPOLYLINE\n8\n0\n66\n1\n10\n0\n20\n0\n70\n0\n40\n2\n41\n2\n"
        "0\nVERTEX\n8\n0\n10\n60\n20\n0\n"
        "0\nVERTEX\n8\n0\n10\n90\n20\n0\n40\n4\n41\n4\n"
        "0\nVERTEX\n8\n0\n10\n90\n20\n30\n0\nSEQEND\n8\n0\n"
        "0\nINSERT\n8\n0\n2\nW\n10\n0\n20\n200\n41\n3\n42\n3\n"
        "0\nENDSEC\n0\nEOF\n");
    const std::vector<std::string> recording = Recorded(dir.Write("wide.dxf", dxf));
    const Drawn drawn = Geometry(recording);
    const struct {
        const char* what;
        std::vector<std::array<double, 2>> corners; // millimetres
    } cases[] = {
        {"43 on both segments", {{0, 1}, {0, -1}, {50, 1}, {50, -1}, {49, 0}, {51, 0}, {49, 30}, {51, 30}}},
        {"the outer corner mitred", {{51, -1}}},
        {"a taper from 1 to 5", {{0, 100.5}, {0, 99.5}, {40, 102.5}, {40, 97.5}}},
        {"POLYLINE default, then a vertex's own", {{60, 1}, {60, -1}, {90, 1}, {90, -1}, {88, 30}, {92, 30}}},
        {"in a block scaled by 3", {{0, 201.5}, {0, 198.5}, {30, 201.5}, {30, 198.5}}},
    };
    for (const auto& c : cases)
        for (const auto& [x, y] : c.corners)
            EXPECT_TRUE(Near(drawn.points, {x * 40, y * 40})) << c.what << ": " << x << ", " << y;
    int filled = 0;
    for (const std::string& line : recording)
        filled += line.rfind("Polygon ", 0) == 0;
    EXPECT_GE(filled, 6); // one outline for each wide segment
}

TEST_F(DxfPlugin, MTextWrapsAtSpacesWithinItsBoxWidth)
{
    const auto mtext = [](const char* text, const char* width) {
        return QByteArray("0\nSECTION\n2\nENTITIES\n0\nMTEXT\n8\n0\n10\n0\n20\n0\n40\n10\n41\n") + width +
               "\n71\n1\n1\n" + text + "\n0\nENDSEC\n0\nEOF\n";
    };
    TempFolder dir;
    // 10 mm letters in a box 100 mm (4000 units) wide: a few words a line, none past the box, the
    // words in their order, each line below the one before.
    const std::vector<TextGroup> wrapped = TextGroups(
        Recorded(dir.Write("wrap.dxf", mtext("alpha beta gamma delta epsilon zeta eta theta", "100"))));
    ASSERT_GT(wrapped.size(), 2u);
    std::string joined;
    for (std::size_t i = 0; i < wrapped.size(); ++i) {
        SCOPED_TRACE(wrapped[i].text);
        EXPECT_LE(wrapped[i].maxX, 4000 + 1);
        EXPECT_EQ(wrapped[i].x, 0);
        if (i > 0)
            EXPECT_LT(wrapped[i].y, wrapped[i - 1].y);
        joined += (i > 0 ? " " : "") + wrapped[i].text;
    }
    EXPECT_EQ(joined, "alpha beta gamma delta epsilon zeta eta theta");
    // Without a box the paragraph is one line; a word wider than the box keeps a line of its own.
    EXPECT_EQ(TextGroups(Recorded(dir.Write("nobox.dxf", mtext("alpha beta gamma delta", "0")))).size(), 1u);
    const std::vector<TextGroup> word =
        TextGroups(Recorded(dir.Write("word.dxf", mtext("a incomprehensibilities b", "50"))));
    ASSERT_EQ(word.size(), 3u);
    EXPECT_EQ(word[1].text, "incomprehensibilities");
}

TEST_F(DxfPlugin, SignsAndAccentedLettersDrawTheirOwnGlyphs)
{
    // Text comes in Windows-1252; the stick font has these characters at other codes.
    const struct {
        const char* text;
        int glyph;
    } cases[] = {
        {"%%d", 179},  // degree sign
        {"%%p", 254},  // plus-minus
        {"%%c", 210},  // diameter, drawn as a slashed O
        {"\xDF", 222}, // sharp s
        {"\xE9", 197}, // e acute
        {"\xC4", 216}, // A umlaut
    };
    TempFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.glyph);
        const QString file =
            dir.Write("sign.dxf", QByteArray("0\nSECTION\n2\nENTITIES\n0\nTEXT\n8\n0\n10\n0\n20\n0\n"
                                             "40\n200\n1\n") +
                                      c.text + "\n0\nENDSEC\n0\nEOF\n");
        const std::vector<std::string> recording = Recorded(file);
        EXPECT_TRUE(qx::test::SameStrokeShape(qx::test::TextStrokeSegments(recording),
                                              qx::test::StickGlyphSegments(c.glyph)));
    }
}

TEST_F(DxfPlugin, LimitsEndRunawayFilesAndAFailingSinkEndsTheRead)
{
    // A block that inserts itself is drawn once: the insert inside it ends where it comes back.
    // A 100000 x 100000 array draws its first 10000 copies.
    EXPECT_EQ(Geometry(Recorded(Fixture("self_insert.dxf"))).lines.size(), 1u);
    EXPECT_EQ(Geometry(Recorded(Fixture("huge_array.dxf"))).lines.size(), 10000u);

    class FailingSink : public RecordingSink {
    public:
        int calls = 0, after = 0;
        HRESULT Count()
        {
            ++calls;
            if (calls > 100)
                ++after;
            return calls >= 100 ? E_OUTOFMEMORY : S_OK;
        }
        HRESULT Line(int x1, int y1, int x2, int y2) override
        {
            return Count() | RecordingSink::Line(x1, y1, x2, y2);
        }
        HRESULT SetPenColor(int c) override { return Count() | RecordingSink::SetPenColor(c); }
        HRESULT SetPenWidth(int w) override { return Count() | RecordingSink::SetPenWidth(w); }
        HRESULT SetLineType(int t, int l) override { return Count() | RecordingSink::SetLineType(t, l); }
        HRESULT SetFillType(int t, int a, int b) override
        {
            return Count() | RecordingSink::SetFillType(t, a, b);
        }
        HRESULT SetFillMode(int w) override { return Count() | RecordingSink::SetFillMode(w); }
    } sink;
    EXPECT_EQ(Read(Fixture("many_lines.dxf"), sink), E_OUTOFMEMORY);
    EXPECT_EQ(sink.calls, 100);
    EXPECT_EQ(sink.after, 0);

    // The drawing tells its progress now and then; a host that answers stop (a cancel) ends it.
    class CancellingSink : public RecordingSink {
    public:
        std::vector<int> told;
        HRESULT Progress(int percent) override
        {
            told.push_back(percent);
            return told.size() < 2 ? S_OK : E_FAIL;
        }
    } cancelling;
    EXPECT_EQ(Read(Fixture("huge_array.dxf"), cancelling), E_FAIL);
    EXPECT_EQ(cancelling.told.size(), 2u);
    ASSERT_FALSE(cancelling.told.empty());
    EXPECT_GT(cancelling.told.front(), 0);
    EXPECT_LT(cancelling.told.front(), 100);
    const std::size_t drawn = Geometry(cancelling.Lines()).lines.size();
    EXPECT_GT(drawn, 0u);
    EXPECT_LT(drawn, 10000u);
}

// A drawing that expands past the entities the reader draws is cut at that cap, and the plug-in
// says so in its result: what was drawn stays, up to the cap.
TEST_F(DxfPlugin, ADrawingCutAtTheEntityCapSaysSo)
{
    // Counts the lines only: twenty million recorded lines would not fit a test's memory.
    class CountingSink : public RecordingSink {
    public:
        long long lines = 0;
        HRESULT Line(int, int, int, int) override
        {
            ++lines;
            return S_OK;
        }
        HRESULT Polyline(int, const POINT*) override
        {
            ++lines;
            return S_OK;
        }
    } sink;
    EXPECT_EQ(Read(Fixture("over_cap.dxf"), sink), kReadOverCap);
    // Each sheet's insert counts with its 10,000 lines; the cap falls inside sheet 2000.
    EXPECT_GT(sink.lines, kDxfMaxDrawnEntities - 12000);
    EXPECT_LT(sink.lines, kDxfMaxDrawnEntities);
}

// Given the entities it may draw, the plug-in counts what its model space expands to before it
// draws: a drawing of exactly that many is drawn whole, one of a single entity more not at all.
TEST_F(DxfPlugin, AWorkLimitRefusesADrawingThatExpandsPastItBeforeDrawingAnything)
{
    const struct {
        const char* name;
        std::int64_t entities; // lines and circles drawn, on shown layers, inserts expanded
    } cases[] = {
        {"styles.dxf", 6},           // a frozen layer's line is not drawn; an insert's line is
        {"arrays.dxf", 12},          // 3 x 4 copies of a circle
        {"huge_array.dxf", 10000},   // the copies drawn of an array of 100000 x 100000
        {"self_insert.dxf", 1},      // the block that inserts itself is drawn once
        {"layered_inserts.dxf", 13}, // blocks holding entities on a frozen layer, inserted on it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink within;
        EXPECT_EQ(Read(Fixture(c.name), within, kDxfUnitMetric, c.entities), S_OK);
        const Drawn drawn = Geometry(within.Lines());
        EXPECT_EQ(std::int64_t(drawn.lines.size() + drawn.circles.size()), c.entities);
        if (c.entities == 1)
            continue; // a limit of 0 is none
        RecordingSink over;
        EXPECT_EQ(Read(Fixture(c.name), over, kDxfUnitMetric, c.entities - 1), kReadOverWork);
        EXPECT_TRUE(over.Lines().empty());
    }
}

// Loaded by the program, a small file of blocks inserted in blocks (a hundred million lines) is
// refused for its work as soon as it is counted: none of its lines is recorded first.
TEST_F(DxfPlugin, TheProgramRefusesAnExpansionPastTheFilesWorkBeforeRecordingIt)
{
    CZuvezed model;
    ASSERT_EQ(qx::model::LoadDrawingFile(QStringLiteral(QX_TEST_DATA_DIR "/cost/nested-inserts.dxf"),
                                         qx::model::FT_DXF, &model, 0),
              S_OK);
    EXPECT_TRUE(qx::model::IsWorkCut(model));
    EXPECT_LT(model.Budget().GetUsed(), std::int64_t{1} << 20);
}

TEST_F(DxfPlugin, ProbeTakesAsciiDxfOnly)
{
    const struct {
        const char* bytes;
        std::size_t size;
        bool dxf;
    } cases[] = {
        {"0\nSECTION\n2\nHEADER\n", 20, true},
        {"999\nwritten by a converter\n  0\r\nSECTION  \r\n", 42, true},
        {"AutoCAD Binary DXF\r\n\x1a\0", 22, false},
        {"0\nEOF\n", 6, false},
        {"IN;SP1;PA0,0;", 13, false},
        {"", 0, false},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const QString file = dir.Write("probe.dxf", QByteArray(c.bytes, qsizetype(c.size)));
        EXPECT_EQ(Probe(file) >= 0, c.dxf);
        RecordingSink sink;
        if (!c.dxf) {
            EXPECT_LT(Read(file, sink), 0);
        }
    }
    EXPECT_GE(Probe(Fixture("geometry_R12.dxf")), 0);
}

TEST_F(DxfPlugin, LoadsThroughTheProgramAsOneVectorPage)
{
    TempFolder dir;
    const QString file = dir.File("x.plt");
    ASSERT_TRUE(QFile::copy(Fixture("geometry_R2000.dxf"), file));
    int type = 0;
    ASSERT_EQ(qx::model::DetectFileType(file, type), S_OK);
    EXPECT_EQ(type, qx::model::FT_DXF);
    CZuvezed model;
    ASSERT_EQ(qx::model::LoadDrawingFile(file, 0, &model, 0), S_OK);
    EXPECT_EQ(model.GetFileType(), qx::model::FT_DXF);
    EXPECT_EQ(model.GetFormatName(), "AutoDesk DXF");
    EXPECT_FALSE(model.IsRaster());
    ASSERT_EQ(model.GetPageCount(), 1);
    // The page's origin is the drawing's lower left corner (-20.5, -40.25) in the unit of the
    // model's setting; the fit moves it to 0, 0.
    const double k = model.GetDxfUnit() == kDxfUnitMetric ? 40 : 1016;
    int x0 = 0, y0 = 0;
    model.GetPageOrigin(0, x0, y0);
    EXPECT_NEAR(x0, -20.5 * k, 1);
    EXPECT_NEAR(y0, -40.25 * k, 1);
}

} // namespace

namespace {

// The box of the dark pixels.
QRect InkBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The share of a's dark pixels that have a dark pixel of b within `reach` pixels.
double InkCovered(const QImage& a, const QImage& b, int reach)
{
    qint64 dark = 0, covered = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (qGray(a.pixel(x, y)) >= 128)
                continue;
            ++dark;
            bool near = false;
            for (int dy = -reach; dy <= reach && !near; ++dy)
                for (int dx = -reach; dx <= reach && !near; ++dx)
                    near = b.valid(x + dx, y + dy) && qGray(b.pixel(x + dx, y + dy)) < 128;
            covered += near ? 1 : 0;
        }
    return dark ? double(covered) / double(dark) : 0;
}

// A PostScript drawing of stroked lines and curves converted to DXF by pstoedit: our picture of
// the DXF and Ghostscript's of the PostScript, each cut to its ink and brought to one size, show
// the same strokes.
TEST_F(DxfPlugin, PstoeditDrawingLooksLikeGhostscriptsPicture)
{
    if (qx::RunProgram("pstoedit", {"-help"}).exitCode < 0 ||
        qx::RunProgram("gs", {"--version"}).exitCode != 0)
        GTEST_SKIP() << "pstoedit or Ghostscript is not installed";
    TempFolder dir;
    const QString ps =
        dir.Write("strokes.ps", "%!PS\n%%BoundingBox: 0 0 200 200\n2 setlinewidth\n"
                                "20 20 moveto 180 20 lineto 180 180 lineto stroke\n"
                                "100 100 50 0 270 arc stroke\n"
                                "30 150 moveto 60 190 120 110 150 150 curveto stroke\n"
                                "40 60 moveto 90 40 lineto 140 70 lineto closepath stroke\nshowpage\n");
    const QString dxf = dir.File("strokes.dxf");
    ASSERT_EQ(qx::RunProgram("pstoedit", {"-f", "dxf_14", ps, dxf}).exitCode, 0);
    const QString png = dir.File("gs.png");
    ASSERT_EQ(qx::RunProgram("gs", {"-dSAFER", "-dBATCH", "-dNOPAUSE", "-q", "-sDEVICE=pnggray", "-r144",
                                    "-dGraphicsAlphaBits=1", "-sOutputFile=" + png, ps})
                  .exitCode,
              0);
    QImage theirs(png);
    ASSERT_FALSE(theirs.isNull());
    theirs = theirs.copy(InkBox(theirs));

    CZuvezed model;
    ASSERT_EQ(qx::model::LoadDrawingFile(dxf, qx::model::FT_DXF, &model, 0), S_OK);
    ASSERT_EQ(model.GetPageCount(), 1);
    int width = 0, height = 0;
    model.GetPageSize(0, width, height);
    ASSERT_GT(width, 0);
    // Drawn once to find the ink's size, then at the scale that makes it Ghostscript's.
    const QImage first = qx::test::RenderPageImage(model, 1000.0 / width, 4);
    ASSERT_GT(InkBox(first).width(), 0);
    const QImage page =
        qx::test::RenderPageImage(model, 1000.0 / width * theirs.width() / InkBox(first).width(), 4);
    QImage ours =
        page.copy(InkBox(page)).scaled(theirs.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    ASSERT_FALSE(ours.isNull());
    // Ghostscript strokes 2 points wide, our lines are thin: every stroke of ours lies on one of
    // theirs, and theirs is covered by ours within the stroke's width.
    EXPECT_GT(InkCovered(ours, theirs, 2), 0.97);
    EXPECT_GT(InkCovered(theirs, ours, 4), 0.9);
}

} // namespace
