// The output device's own work: arc chords, permissions, user line types, the export palette,
// hatch fills and the output file that only takes its name when complete.
#include "export/Export.h"
#include "export/OutputFile.h"
#include "platform/DeviceContext.h"
#include "platform/Format.h"
#include "platform/PackedDib.h"
#include "platform/UnnamedFile.h"
#include "support/RecordingExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The points of a recorded "Polyline n: x,y x,y" line.
std::vector<DPOINT> ParsePoints(const std::string& call)
{
    std::vector<DPOINT> points;
    std::istringstream in(call.substr(call.find(':') + 1));
    std::string pair;
    while (in >> pair) {
        const auto comma = pair.find(',');
        points.push_back({qx::CParseDouble(pair.substr(0, comma).c_str()),
                          qx::CParseDouble(pair.substr(comma + 1).c_str())});
    }
    return points;
}

TEST(ExportDevice, CircleBecomesNinetyOneChordPointsClosingOnItself)
{
    for (const BYTE filled : {BYTE(0), BYTE(1)}) {
        CRecordingExport dev;
        dev.SetDecomposeArcs(true);
        ASSERT_EQ(dev.Circle(100.0, 50.0, 10.0, filled), S_OK);
        const auto lines = dev.CallsOf({filled ? "Polygon" : "Polyline"});
        ASSERT_EQ(lines.size(), 1u);
        const auto pts = ParsePoints(lines[0]);
        ASSERT_EQ(pts.size(), 91u);
        EXPECT_DOUBLE_EQ(pts.front().x, 110.0);
        EXPECT_NEAR(pts.back().x, pts.front().x, 1e-9);
        EXPECT_NEAR(pts.back().y, pts.front().y, 1e-9);
        // One chord every 4 degrees.
        EXPECT_NEAR(pts[1].x, 100.0 + 10.0 * std::cos(4.0 * std::numbers::pi / 180), 0.01);
    }
}

TEST(ExportDevice, ArcShorterThanOneStepGivesStartAndEnd)
{
    CRecordingExport dev;
    dev.SetDecomposeArcs(true);
    dev.Arc(0.0, 0.0, 100.0, 0.0, 0.03);
    const auto pts = ParsePoints(dev.CallsOf({"Polyline"}).at(0));
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_NEAR(pts[1].x, 100.0 * std::cos(0.03), 0.01);
    EXPECT_NEAR(pts[1].y, 100.0 * std::sin(0.03), 0.01);
}

TEST(ExportDevice, PermissionBits)
{
    struct Case {
        int print, copy, modify, bits;
    };
    for (const Case c :
         {Case{1, 1, 1, 15}, Case{1, 0, 1, 3}, Case{0, 1, 0, 4}, Case{0, 0, 0, 0}, Case{1, 0, 0, 1}}) {
        CRecordingExport dev;
        dev.SetPermissions(c.print, c.copy, c.modify);
        EXPECT_EQ(dev.GetPermissions(), c.bits) << c.print << c.copy << c.modify;
    }
}

TEST(ExportDevice, UserLineTypes)
{
    CRecordingExport dev;
    const int elements[] = {5, 3, 1};
    EXPECT_EQ(dev.SetUserLineTypeLength(2, 40.0), S_OK);
    EXPECT_EQ(dev.DefineUserLineType(2, 0, elements), 1);
    EXPECT_EQ(dev.GetUserLineType(2).defined, 0);
    ASSERT_EQ(dev.DefineUserLineType(2, 3, elements), S_OK);
    EXPECT_EQ(dev.GetUserLineType(2).defined, 1);
    EXPECT_EQ(dev.GetUserLineType(2).sum, 9);
    EXPECT_EQ(dev.GetUserLineType(2).length, 40.0);
    dev.ResetUserLineTypes();
    EXPECT_EQ(dev.GetUserLineType(2).defined, 0);
    EXPECT_EQ(dev.GetUserLineType(2).length, 40.0);
    // Indexes and counts the table has no room for change nothing.
    EXPECT_LT(dev.DefineUserLineType(9, 3, elements), 0);
    const int many[21] = {};
    EXPECT_LT(dev.DefineUserLineType(0, 21, many), 0);
    EXPECT_EQ(dev.GetUserLineType(0).defined, 0);
}

TEST(ExportDevice, NearestPaletteIndex)
{
    using qx::exporter::NearestPaletteIndex;
    EXPECT_EQ(NearestPaletteIndex(255, 255, 255), 7);
    EXPECT_EQ(NearestPaletteIndex(192, 192, 192), 8);
    EXPECT_EQ(NearestPaletteIndex(128, 0, 0), 14);
    EXPECT_EQ(NearestPaletteIndex(0x54, 0x54, 0x54), 250);
    EXPECT_EQ(NearestPaletteIndex(1, 1, 2), 0);
}

TEST(ExportDevice, LineAttributesMapToCapsAndJoins)
{
    CRecordingExport dev;
    dev.SetLineAttributes(1, 5, 7);
    EXPECT_EQ(dev.GetLineCap(), CExport::kCapFlat);
    EXPECT_EQ(dev.GetLineJoin(), CExport::kJoinBevel);
    EXPECT_EQ(dev.GetMiterLimit(), 7);
    dev.SetLineAttributes(2, 0, 1);
    EXPECT_EQ(dev.GetLineCap(), CExport::kCapSquare);
    EXPECT_EQ(dev.GetLineJoin(), CExport::kJoinRound);
    dev.SetLineAttributes(99, -1, 1);
    EXPECT_EQ(dev.GetLineCap(), CExport::kCapRound);
}

// A square of side 10.5 s hatched at angle 0: ten lines from minY + s to minY + 10 s.
TEST(ExportHatch, HorizontalHatchOfSquare)
{
    const double s = 8.0;
    const double x0 = 100.0, y0 = 40.0, side = 10.5 * s;
    const DPOINT square[5] = {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}, {x0, y0}};
    CRecordingExport dev;
    ASSERT_EQ(dev.HatchFillPolygon(square, 5, 0.0, s, 0.0, 0.0), S_OK);
    const auto pieces = dev.CallsOf({"Polyline"});
    ASSERT_EQ(pieces.size(), 10u);
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const auto p = ParsePoints(pieces[k]);
        ASSERT_EQ(p.size(), 2u);
        EXPECT_DOUBLE_EQ(p[0].y, y0 + double(k + 1) * s);
        EXPECT_DOUBLE_EQ(p[0].x, x0);
        EXPECT_DOUBLE_EQ(p[1].x, x0 + side);
    }
    EXPECT_EQ(dev.HatchFillPolygon(nullptr, 5, 0.0, s, 0.0, 0.0), E_INVALIDARG);
    EXPECT_EQ(dev.HatchFillPolygon(square, 0, 0.0, s, 0.0, 0.0), E_INVALIDARG);
}

// A spacing far below one output unit draws the lines one unit apart, not millions of them.
TEST(ExportHatch, TinySpacingIsDrawnOneUnitApart)
{
    const DPOINT square[5] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}};
    for (const double angle : {0.0, 0.5}) {
        CRecordingExport dev;
        ASSERT_EQ(dev.HatchFillPolygon(square, 5, angle, 1e-9, 0.0, 0.0), S_OK);
        const std::size_t lines = dev.CallsOf({"Polyline"}).size();
        EXPECT_GE(lines, 19u) << angle;
        EXPECT_LE(lines, 30u) << angle;
    }
}

TEST(ExportHatch, CrossHatchWithoutSecondSpacingHatchesOnce)
{
    const DPOINT square[5] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
    CRecordingExport single, cross, crossNoSpacing;
    single.HatchFillPolygon(square, 5, 0.0, 10.0, 0.0, 0.0);
    cross.HatchFillPolygon(square, 5, 0.0, 10.0, std::numbers::pi / 2, 10.0);
    crossNoSpacing.HatchFillPolygon(square, 5, 0.0, 10.0, std::numbers::pi / 2, 0.0);
    EXPECT_EQ(crossNoSpacing.Calls(), single.Calls());
    EXPECT_GT(cross.Calls().size(), single.Calls().size());
    // The vertical set runs from the x origin, one line every 10 units, cut at the outline.
    const auto vertical =
        std::vector<std::string>(cross.Calls().begin() + long(single.Calls().size()), cross.Calls().end());
    for (const std::string& c : vertical) {
        const auto p = ParsePoints(c);
        EXPECT_DOUBLE_EQ(p[0].x, p[1].x);
        EXPECT_DOUBLE_EQ(std::fmod(p[0].x, 10.0), 0.0);
        EXPECT_LE(p[0].y, p[1].y);
    }
}

TEST(ExportHatch, HoleOfPolyPolygonStaysOpen)
{
    const DPOINT rings[10] = {{0, 0},   {100, 0}, {100, 100}, {0, 100}, {0, 0},
                              {40, 40}, {60, 40}, {60, 60},   {40, 60}, {40, 40}};
    const int counts[2] = {5, 5};
    CRecordingExport dev;
    ASSERT_EQ(dev.HatchFillPolyPolygon(rings, counts, 2, 0.0, 10.0, 0.0, 0.0), S_OK);
    int piecesAtFifty = 0;
    for (const std::string& c : dev.CallsOf({"Polyline"})) {
        const auto p = ParsePoints(c);
        if (p[0].y == 50.0) {
            ++piecesAtFifty;
            EXPECT_TRUE((p[0].x == 0.0 && p[1].x == 40.0) || (p[0].x == 60.0 && p[1].x == 100.0)) << c;
        }
    }
    EXPECT_EQ(piecesAtFifty, 2);
    EXPECT_EQ(dev.HatchFillPolyPolygon(rings, nullptr, 2, 0.0, 10.0, 0.0, 0.0), E_INVALIDARG);
}

// Slanted lines are anchored to the x origin: the same triangle at two places whose x differs by
// less than a step gets its lines at different offsets inside it.
TEST(ExportHatch, SlantedHatchIsAnchoredToTheOrigin)
{
    const auto firstPieceOffset = [](double shift) {
        const DPOINT tri[4] = {{shift, 0}, {shift + 100, 0}, {shift + 50, 80}, {shift, 0}};
        CRecordingExport dev;
        dev.HatchFillPolygon(tri, 4, std::numbers::pi / 4, 10.0, 0.0, 0.0);
        const auto pieces = dev.CallsOf({"Polyline"});
        EXPECT_FALSE(pieces.empty());
        const auto p = ParsePoints(pieces.front());
        return std::min(p[0].x, p[1].x) - shift;
    };
    EXPECT_GT(std::fabs(firstPieceOffset(0.0) - firstPieceOffset(3.0)), 0.5);
    // A shift by whole steps (|s / sin a|) keeps the pattern.
    const double step = 10.0 / std::sin(std::numbers::pi / 4);
    EXPECT_NEAR(firstPieceOffset(0.0), firstPieceOffset(3.0 * step), 0.01);
}

TEST(ExportHatch, SlantedHatchWithoutSpacingDrawsNothing)
{
    const DPOINT square[5] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
    CRecordingExport dev;
    EXPECT_EQ(dev.HatchFillPolygon(square, 5, 0.5, -3.0, 0.0, 10.0), S_OK);
    EXPECT_TRUE(dev.Calls().empty());
}

class ExportFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.path() + '/' + name; }
    QStringList Entries() const
    {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

TEST_F(ExportFile, NameAppearsOnlyWhenEndSucceeds)
{
    CExport dev;
    ASSERT_EQ(dev.Begin(Path("out.bin"), 0, 0, 10, 10, 3), S_OK);
    EXPECT_EQ(dev.GetPageCount(), 3);
    EXPECT_EQ(dev.GetOutputPath(), Path("out.bin"));
    EXPECT_FALSE(QFile::exists(Path("out.bin")));
    EXPECT_EQ(dev.End(), S_OK);
    EXPECT_TRUE(QFile::exists(Path("out.bin")));
    EXPECT_EQ(Entries(), QStringList{"out.bin"});
    // The file gets the mode of any new file of the user, not that of the private work file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Path("out.bin")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST_F(ExportFile, UnfinishedFileLeavesNothingAndKeepsTheOldOne)
{
    {
        QFile old(Path("keep.bin"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    {
        CExport dev;
        ASSERT_EQ(dev.Begin(Path("keep.bin"), 0, 0, 10, 10, 1), S_OK);
        // destroyed without End: the conversion was abandoned
    }
    EXPECT_EQ(Entries(), QStringList{"keep.bin"});
    QFile old(Path("keep.bin"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old");
}

// Writes "new" through a safe save to the path.
HRESULT SaveNew(const QString& path)
{
    COutputFile out;
    if (FAILED(out.Open(path)))
        return E_FAIL;
    out.Write("new", 3);
    return out.Commit();
}

QByteArray Contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(ExportFile, SafeSaveKeepsModeFollowsLinksAndTakesLongNames)
{
    // A private file stays private.
    const QString secret = Path("secret.bin");
    {
        QFile f(secret);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0600), 0);
    ASSERT_EQ(SaveNew(secret), S_OK);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(secret).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Contents(secret), "new");

    // A symlinked output updates the file it points to; the link stays a link.
    const QString target = Path("target.bin");
    const QString link = Path("link.bin");
    ASSERT_TRUE(QFile(secret).copy(target));
    ASSERT_TRUE(QFile::link(target, link));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    ASSERT_EQ(SaveNew(link), S_OK);
    EXPECT_EQ(Contents(target), "new");
    EXPECT_TRUE(QFileInfo(link).isSymLink());

    // The longest name the file system takes is still writable beside its hidden work file.
    const QString longName = Path(QByteArray(251, 'n').append(".pdf").constData());
    ASSERT_EQ(SaveNew(longName), S_OK);
    EXPECT_EQ(Contents(longName), "new");
    EXPECT_EQ(Entries().size(), 4);
}

// While it is written the output has no name at all, so that a run killed midway leaves nothing;
// a library or program writing it by name reaches it through the name it is given.
TEST_F(ExportFile, AnUnfinishedOutputHasNoName)
{
    const int probe = qx::OpenUnnamedFile(QFile::encodeName(Path("probe")));
    if (probe < 0)
        GTEST_SKIP() << "this file system keeps no unnamed files; the output has a hidden name";
    ::close(probe);
    {
        COutputFile out;
        ASSERT_EQ(out.Open(Path("a.bin")), S_OK);
        ASSERT_TRUE(out.Write("new", 3));
        ASSERT_EQ(std::fflush(out.Stream()), 0);
        EXPECT_EQ(Entries(), QStringList());
        ASSERT_EQ(out.Commit(), S_OK);
    }
    EXPECT_EQ(Contents(Path("a.bin")), "new");
    {
        COutputFile out;
        ASSERT_EQ(out.Open(Path("a.bin")), S_OK);
        QFile library(out.TempPath());
        ASSERT_TRUE(library.open(QIODevice::ReadWrite | QIODevice::Truncate));
        EXPECT_EQ(library.write("written by name"), 15);
        library.close();
        EXPECT_EQ(Entries(), QStringList{"a.bin"});
        EXPECT_EQ(Contents(Path("a.bin")), "new");
        ASSERT_EQ(out.Commit(), S_OK);
    }
    EXPECT_EQ(Contents(Path("a.bin")), "written by name");
    EXPECT_EQ(Entries(), QStringList{"a.bin"});
}

// Outputs finished while a worker holds them take their names only when they are named together,
// in the order they were finished; one that cannot take its name stops the naming there, and it
// and the later ones are left with no name while the earlier ones keep theirs.
TEST_F(ExportFile, HeldOutputsAreNamedTogetherInOrder)
{
    const int probe = qx::OpenUnnamedFile(QFile::encodeName(Path("probe")));
    if (probe < 0)
        GTEST_SKIP() << "this file system keeps no unnamed files; outputs are named as they finish";
    ::close(probe);
    const auto holdAndSave = [&](std::size_t owner, const char* name) {
        qx::SetFinishedFilesOwner(owner);
        return SaveNew(Path(name));
    };
    qx::HoldFinishedFiles(true);
    EXPECT_EQ(holdAndSave(0, "a.bin"), S_OK);
    EXPECT_EQ(holdAndSave(1, "b.bin"), S_OK);
    EXPECT_EQ(Entries(), QStringList());
    std::size_t failed = 99;
    EXPECT_TRUE(qx::NameHeldFiles(failed));
    EXPECT_EQ(Entries(), (QStringList{"a.bin", "b.bin"}));
    EXPECT_EQ(Contents(Path("b.bin")), "new");

    // "d.bin" becomes a folder before the names are given: the file cannot replace it.
    EXPECT_EQ(holdAndSave(2, "c.bin"), S_OK);
    EXPECT_EQ(holdAndSave(3, "d.bin"), S_OK);
    EXPECT_EQ(holdAndSave(4, "e.bin"), S_OK);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("d.bin")));
    EXPECT_FALSE(qx::NameHeldFiles(failed));
    EXPECT_EQ(failed, 3u);
    EXPECT_EQ(Entries(), (QStringList{"a.bin", "b.bin", "c.bin"}));
    qx::HoldFinishedFiles(false);

    // Not held: named at once, as always.
    EXPECT_EQ(SaveNew(Path("e.bin")), S_OK);
    EXPECT_EQ(Contents(Path("e.bin")), "new");
    EXPECT_TRUE(qx::NameHeldFiles(failed));
}

TEST_F(ExportFile, BeginFailsInAFolderThatDoesNotExist)
{
    CExport dev;
    EXPECT_EQ(dev.Begin(Path("missing/out.bin"), 0, 0, 10, 10, 1), E_FAIL);
    EXPECT_EQ(dev.End(), E_FAIL);
}

TEST(ExportConfiguration, PasswordAndUsedPens)
{
    CRecordingExport dev;
    EXPECT_EQ(dev.SetPassword(nullptr), E_POINTER);
    EXPECT_EQ(dev.SetPassword(u"geheim"), S_OK);
    EXPECT_EQ(dev.GetPassword(), QStringLiteral("geheim"));
    std::vector<int> flags(300, 1);
    EXPECT_EQ(dev.SetUsedPens(300, flags.data()), S_OK);
    EXPECT_EQ(dev.GetUsedPenCount(), 256);
    EXPECT_EQ(dev.IsPenUsed(255), 1);
    EXPECT_EQ(dev.IsPenUsed(256), 0);
}

} // namespace

namespace {

TEST(ExportDevice, TransparentDibLeavesThePageWhereItIsWhite)
{
    QImage page(20, 20, QImage::Format_RGB32);
    page.fill(qRgb(0, 128, 0));
    qx::PackedDib dib = qx::PackedDib::Create(10, 10, 24);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            BYTE* p = dib.ScanLine(y) + 3 * x;
            const bool red = x < 5;
            p[0] = red ? 0 : 255;
            p[1] = red ? 0 : 255;
            p[2] = 255;
        }
    {
        qx::CDeviceContext dc(page);
        CRecordingExport dev;
        EXPECT_EQ(dev.DrawTransparentDib(dc, 0, 0, 19, 19, dib.data(), dib.size(), SRCCOPY), S_OK);
    }
    EXPECT_EQ(page.pixel(2, 10), qRgb(255, 0, 0));
    EXPECT_EQ(page.pixel(17, 10), qRgb(0, 128, 0));
}

} // namespace
