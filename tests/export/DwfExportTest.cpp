// The DWF writer: package layout checked with unzip, xmllint and libzip, and the W2D streams
// read back with our own decoder.
#include "ExportTestSupport.h"
#include "support/TempFolder.h"
#include "support/W2dDecoder.h"

#include "app/Settings.h"
#include "export/dwf/DWFExport.h"
#include "platform/PackedDib.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <zip.h>

#include <functional>
#include <map>

using qx::test::DecodeW2d;
using qx::test::W2dOp;

namespace {

// Outside judges run here directly: the shared helpers' names clash with a fixture of this
// test program.
QByteArray RunJudge(const QString& program, const QStringList& args, bool* ok = nullptr)
{
    QProcess p;
    p.start(program, args);
    // A program that cannot start or runs past 60 seconds makes waitForFinished return false, so a
    // missing tool, a hang, a crash and a non-zero exit code all count as failure.
    const bool done = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok)
        *ok = done;
    // The output is returned on failure too, so a caller that passes no ok pointer has to judge by
    // the text it gets.
    return p.readAllStandardOutput();
}

// Lets a test leave out an outside judge that is not installed on this machine, rather than fail
// for want of it.
bool Have(const char* tool)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty();
}

bool XmlOk(const QString& path)
{
    bool ok = false;
    // With --noout xmllint does not print the document again, so its exit code alone carries the
    // verdict.
    RunJudge("xmllint", {"--noout", path}, &ok);
    return ok;
}

QByteArray Contents(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, the same as an empty one. Callers therefore go
    // on to check for content they expect.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Entry {
    std::string name;
    QByteArray bytes;
};

// The entries of a package in archive order; empty when libzip cannot read them with this
// password (or without one).
std::vector<Entry> ReadEntries(const QString& path, const char* password = nullptr)
{
    std::vector<Entry> entries;
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z)
        return entries;
    // The password has to be set before an entry is opened: zip_fopen_index uses this default for
    // encrypted entries.
    if (password)
        zip_set_default_password(z, password);
    const zip_int64_t n = zip_get_num_entries(z, 0);
    // Index order is kept in the result, and tests lean on it: pages are told apart by position
    // and the manifest is looked for at the back.
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
        // An encrypted entry fails to open here without a fitting password. What was gathered so
        // far is dropped, so a caller sees either the whole package or nothing.
        if (!f) {
            entries.clear();
            break;
        }
        QByteArray bytes(qsizetype(st.size), '\0');
        const zip_int64_t got = zip_fread(f, bytes.data(), st.size);
        zip_fclose(f);
        // A read error gives -1 and damaged or wrongly decrypted data may come out short, so
        // anything but the full size empties the result as well.
        if (got != zip_int64_t(st.size)) {
            entries.clear();
            break;
        }
        // The name belongs to the archive handle. Entry copies it into a std::string, so it
        // outlives zip_close.
        entries.push_back({zip_get_name(z, zip_uint64_t(i), 0), bytes});
    }
    zip_close(z);
    return entries;
}

bool EndsWith(const std::string& s, const std::string& tail)
{
    // The size is compared first because the subtraction is unsigned: with a tail longer than s it
    // would wrap round to a huge position.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Keeps archive order, so with one stream per page the element at index 0 comes from the first
// page.
std::vector<QByteArray> EntriesEndingIn(const std::vector<Entry>& entries, const std::string& tail)
{
    std::vector<QByteArray> out;
    for (const Entry& e : entries)
        if (EndsWith(e.name, tail))
            out.push_back(e.bytes);
    return out;
}

// A bottom-up DIB whose pixel (x, y from the top) gets colour(x, y) as B, G, R (24 bits) or the
// index (8 and 1 bits, packed from the high bit).
qx::PackedDib MakeDib(int w, int h, int bits, const std::function<int(int, int)>& value)
{
    qx::PackedDib dib = qx::PackedDib::Create(w, h, bits);
    for (int y = 0; y < h; ++y) {
        BYTE* row = dib.ScanLineFromTop(y);
        for (int x = 0; x < w; ++x) {
            const int v = value(x, y);
            if (bits == 24) {
                // The lowest byte of the value lands in the blue place and the third byte in the
                // red: 0xFF0000 gives the bytes 00 00 FF, which is red.
                row[x * 3] = BYTE(v);
                row[x * 3 + 1] = BYTE(v >> 8);
                row[x * 3 + 2] = BYTE(v >> 16);
            } else if (bits == 8) {
                row[x] = BYTE(v);
            } else if (bits == 4) {
                // Two pixels share a byte, the even one in the high half. Values 15 and 14 at x =
                // 0 and 1 give 0xF0, then 0xFE. ORing counts on rows that start zeroed.
                row[x / 2] |= BYTE((x % 2) ? v & 0x0F : (v & 0x0F) << 4);
            } else if (v) {
                // Sets one bit from the high end: x = 0 gives 0x80 in byte 0, x = 8 gives 0x80 in
                // byte 1. A zero value needs no write.
                row[x / 8] |= BYTE(0x80 >> (x % 8));
            }
        }
    }
    // Red, green and blue differ within an entry, so swapped channels or an index off by one show
    // up in the colour maps that tests read back.
    for (int i = 0; i < dib.PaletteEntries(); ++i)
        dib.SetPaletteEntry(i, i, 255 - i, i / 2);
    return dib;
}

// Gives each test its own folder and a guard over the two global settings named here. The tests
// write theSettings directly and do not put the values back themselves.
class DwfExportTest : public ::testing::Test {
protected:
    qx::test::TempFolder dir;
    qx::test::SettingsRestore restore{&theSettings.Metric, &theSettings.DwfCompression};

    // One page drawn by draw; its W2D stream decoded.
    std::vector<W2dOp> Draw(const std::function<void(CDWFExport&)>& draw)
    {
        // The name is fixed, so a second call within one test writes over the first package. That
        // is fine because the stream is decoded before the call returns.
        const QString out = dir.File("one.dwf");
        CDWFExport dev(qx::exporter::ExporterSettings::FromSettings(theSettings));
        EXPECT_EQ(dev.Begin(out, 0, 0, 11000, 8500, 1), S_OK);
        draw(dev);
        // NewPage closes the page just drawn rather than opening one, so it comes after the
        // drawing and once per page announced to Begin.
        EXPECT_EQ(dev.NewPage(), S_OK);
        EXPECT_EQ(dev.End(), S_OK);
        const auto streams = EntriesEndingIn(ReadEntries(out), ".w2d");
        std::vector<W2dOp> ops;
        std::string why;
        EXPECT_EQ(streams.size(), 1u);
        // A plain if guards the access because gtest's ASSERT macros cannot be used in a function
        // that returns a value, and EXPECT_EQ lets execution go on with an empty list.
        if (streams.size() == 1)
            EXPECT_TRUE(DecodeW2d(streams[0], ops, &why)) << why;
        return ops;
    }

    // The drawables and attributes after the opening view and line style.
    static std::vector<W2dOp> Body(std::vector<W2dOp> ops)
    {
        // What is left can be compared with a short list. The colour written ahead of the first
        // drawable stays in and has to be expected by each test.
        std::erase_if(ops, [](const W2dOp& op) {
            return op.name == "View" || op.name == "LineStyle" || op.name == "EndOfDWF";
        });
        return ops;
    }

    static std::vector<std::vector<long long>> Polylines(const std::vector<W2dOp>& ops)
    {
        std::vector<std::vector<long long>> out;
        // The first number is the point count and is dropped: {2, 0, 0, 80, 0} becomes {0, 0, 80,
        // 0}, so pieces compare as bare coordinates.
        for (const W2dOp& op : ops)
            if (op.name == "Polyline")
                out.emplace_back(op.numbers.begin() + 1, op.numbers.end());
        return out;
    }
};

bool NoTemporaryLeft()
{
    // Looks for files with the three prefixes only, so anything else that lives in the private
    // temporary folder does not disturb the tests.
    const QDir tmp(qx::PrivateTempFolder());
    return tmp.entryList({"qxt*", "qxp*", "qxz*"}, QDir::Files).isEmpty();
}

TEST_F(DwfExportTest, TwoPagesMakeOnePackageWithSectionsThumbnailsAndOneBookmark)
{
    const QString out = dir.File("two.dwf");
    // Thumbnail pixels: red in the top row, blue below; the PNG must keep that.
    qx::PackedDib thumb = MakeDib(4, 2, 24, [](int, int y) { return y == 0 ? 0xFF0000 : 0x0000FF; });
    {
        // The inner block destroys the exporter before the package is examined, so clean-up done
        // by its destructor is covered by the checks too.
        CDWFExport dev(qx::exporter::ExporterSettings::FromSettings(theSettings));
        ASSERT_EQ(dev.Begin(out, 0, 0, 11000, 8500, 2), S_OK);
        dev.Line(0, 0, 100, 100);
        dev.SetThumbnail(thumb.data(), thumb.size());
        ASSERT_EQ(dev.NewPage(), S_OK);
        // A thumbnail belongs to one page. Closing the page clears it, so the second page has to
        // be given its own before its NewPage.
        EXPECT_EQ(dev.GetThumbnail(), nullptr);
        dev.Line(0, 0, 50, 50);
        dev.SetThumbnail(thumb.data(), thumb.size());
        ASSERT_EQ(dev.NewPage(), S_OK);
        ASSERT_EQ(dev.End(), S_OK);
    }
    EXPECT_TRUE(NoTemporaryLeft());
    const QByteArray file = Contents(out);
    // The package is a zip archive behind a DWF signature. Zip readers find the directory from the
    // end of the file, so the leading bytes do not stop them.
    ASSERT_TRUE(file.startsWith("(DWF V06.00)"));

    // The printed verdict is judged, not the exit code, which unzip also sets for mere warnings.
    if (Have("unzip"))
        EXPECT_TRUE(RunJudge("unzip", {"-t", out}).contains("No errors detected"));

    const std::vector<Entry> entries = ReadEntries(out);
    ASSERT_FALSE(entries.empty());
    QString manifest, global;
    std::vector<QString> pages;
    for (const Entry& e : entries) {
        if (e.name == "manifest.xml")
            manifest = QString::fromUtf8(e.bytes);
        else if (e.name == "Quorvex/descriptor.xml")
            global = QString::fromUtf8(e.bytes);
        else if (EndsWith(e.name, "/descriptor.xml"))
            pages.push_back(QString::fromUtf8(e.bytes));
        // The entry is written out under one reused name because xmllint is given a path, not the
        // bytes.
        if (EndsWith(e.name, ".xml") && Have("xmllint"))
            EXPECT_TRUE(XmlOk(dir.Write("check.xml", e.bytes))) << e.name;
    }
    EXPECT_TRUE(manifest.contains(R"(<dwf:Property name="publisher" value="Oltrane Systemworks"/>)"));
    EXPECT_TRUE(manifest.contains(R"(<dwf:Property name="comments" value="Conversion"/>)"));
    EXPECT_TRUE(manifest.contains(
        R"(<dwf:Source productVendor="Oltrane Systemworks." productName="Quorvex" productVersion="7.00"/>)"));
    EXPECT_TRUE(
        manifest.contains(R"(<dwf:Toolkit productVendor="Oltrane Systemworks." productVersion="7.00"/>)"));
    EXPECT_TRUE(manifest.contains(R"(objectId="715941D4-1AC2-4545-8185-BC40E053B551")"));
    EXPECT_TRUE(manifest.contains(R"(type="dwf.eplotGlobal" name="Quorvex")"));

    ASSERT_EQ(pages.size(), 2u);
    // Pages were collected in archive order, which must match plotting order: index 0 is "Sheet
    // 1", index 1 is "Sheet 2".
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(pages[size_t(i)].contains(QStringLiteral("name=\"Sheet %1\"").arg(i + 1)));
        EXPECT_TRUE(pages[size_t(i)].contains(R"(<ePlot:Source name="plot.plt"/>)"));
        EXPECT_TRUE(pages[size_t(i)].contains(R"(role="2d streaming graphics" mime="application/x-w2d")"));
        EXPECT_TRUE(pages[size_t(i)].contains(R"(role="thumbnail" mime="image/png")"));
    }

    // The one bookmark leads to the first page's section.
    const QRegularExpression bookmark(
        R"re(<ePlot:Bookmark name="Sheet 1" href="\?docType=ePlot&amp;page=([^"]+)"/>)re");
    // The captured group is the page's section name. It is looked up in the manifest below, which
    // ties the link to a section that is really declared there.
    const QRegularExpressionMatch m = bookmark.match(global);
    ASSERT_TRUE(m.hasMatch()) << global.toStdString();
    // The needle stops after "Sheet" on purpose: a bookmark for "Sheet 2" would match as well and
    // raise the count to 2.
    EXPECT_EQ(global.count("<ePlot:Bookmark name=\"Sheet"), 1);
    EXPECT_TRUE(manifest.contains(QStringLiteral("name=\"%1\" title=\"Sheet 1\"").arg(m.captured(1))));

    const auto pngs = EntriesEndingIn(entries, ".png");
    ASSERT_EQ(pngs.size(), 2u);
    for (const QByteArray& png : pngs) {
        QImage img;
        ASSERT_TRUE(img.loadFromData(png, "PNG"));
        EXPECT_EQ(img.size(), QSize(4, 2));
        // These offsets lie in the PNG header: 8 bytes of signature, 4 of length, 4 of chunk type
        // and 4 each for width and height put the bit depth at byte 24.
        EXPECT_EQ(png.at(24), 8); // bit depth
        EXPECT_EQ(png.at(25), 2); // colour type RGB
        // Opposite corners are probed: a picture upside down or with red and blue exchanged fails
        // at both.
        EXPECT_EQ(img.pixel(0, 0), qRgb(255, 0, 0));
        EXPECT_EQ(img.pixel(3, 1), qRgb(0, 0, 255));
    }

    const auto streams = EntriesEndingIn(entries, ".w2d");
    ASSERT_EQ(streams.size(), 2u);
    std::vector<W2dOp> first, second;
    ASSERT_TRUE(DecodeW2d(streams[0], first));
    ASSERT_TRUE(DecodeW2d(streams[1], second));
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(first[0].name, "View");
    // The view spans the extents given to Begin, in plot units and not in paper units.
    EXPECT_EQ(first[0].numbers, (std::vector<long long>{0, 0, 11000, 8500}));
    // The quotes are part of the decoded word, so they belong in the expected string.
    EXPECT_EQ(first[0].words, (std::vector<std::string>{"'Sheet'"}));
    EXPECT_EQ(first[1].name, "LineStyle");
    for (const char* part :
         {"(LineStartCap round)", "(LineEndCap round)", "(DashStartCap round)", "(DashEndCap round)",
          "(LineJoin round)", "(AdaptPatterns false)", "(LinePatternScale 50.0)"})
        EXPECT_NE(first[1].text.find(part), std::string::npos) << part;
    // The view and line style open the first page's stream alone; the second page's stream must
    // hold neither.
    for (const W2dOp& op : second)
        EXPECT_TRUE(op.name != "View" && op.name != "LineStyle");
}

TEST_F(DwfExportTest, PaperFollowsTheMetricSettingUnderAnyLocale)
{
    // One plot unit is a thousandth of an inch. So 11000 units are 11000 * 0.0254 = 279.4 mm or
    // 11000 * 0.001 = 11 in, and the scale in the transform is that same factor.
    struct Case {
        bool metric;
        const char* paper;
        const char* scale;
    } cases[] = {
        {true, R"(units="mm" width="279.4" height="215.9" show="false" clip="0 0 279.4 215.9")", "0.0254"},
        {false, R"(units="in" width="11" height="8.5" show="false" clip="0 0 11 8.5")", "0.001"},
    };
    for (const Case& c : cases) {
        {
            // The German locale writes a decimal comma. Numbers formatted through it would read
            // "279,4" and miss the expected text. Its scope ends with each case.
            qx::test::ScopedLocale decimalComma("de_DE.UTF-8");
            const QString out = dir.File("paper.dwf");
            CDWFExport dev(qx::exporter::ExporterSettings::FromSettings(theSettings));
            // The choice is made before Begin, on the exporter itself, so the expected units do
            // not depend on the value in theSettings.
            dev.SetMetric(c.metric);
            ASSERT_EQ(dev.Begin(out, 0, 0, 11000, 8500, 1), S_OK);
            ASSERT_EQ(dev.NewPage(), S_OK);
            ASSERT_EQ(dev.End(), S_OK);
            const auto descriptors = EntriesEndingIn(ReadEntries(out), "/descriptor.xml");
            // One page gives two descriptors, its own and the global one. The page's comes first
            // in the archive, which is why index 0 is read below.
            ASSERT_EQ(descriptors.size(), 2u);
            const QString page = QString::fromUtf8(descriptors[0]);
            EXPECT_TRUE(page.contains(c.paper)) << page.toStdString();
            EXPECT_TRUE(page.contains(
                QStringLiteral("transform=\"%1 0 0 0 0 %1 0 0 0 0 1 0 0 0 0 1\"").arg(c.scale)));
        }
    }
}

TEST_F(DwfExportTest, SlotsBecomeW2dOpcodes)
{
    struct Case {
        const char* what;
        std::function<void(CDWFExport&)> draw;
        std::vector<std::pair<std::string, std::vector<long long>>> expect;
    };
    // Seven points in one run, split by counts into a contour of three and one of four.
    const DPOINT two[7] = {{0, 0}, {10, 0}, {10, 10}, {20, 20}, {30, 20}, {30, 30}, {20, 30}};
    const int counts[2] = {3, 4};
    // Each case draws on a fresh page and lists the operations left by Body. Fractions are cut
    // toward zero, and values beyond 32 bits stop at the limits: -1e12 becomes -2147483648.
    const std::vector<Case> cases = {
        {"colour",
         [](CDWFExport& d) {
             // The colour is written when something is drawn, followed by an alpha of 255. Cases
             // that set none still get the default white ahead of their first drawable.
             d.SetColor(255, 0, 0);
             d.Line(0, 0, 1, 1);
         },
         {{"Color", {255, 0, 0, 255}}, {"Polyline", {2, 0, 0, 1, 1}}}},
        {"weight truncated",
         [](CDWFExport& d) {
             d.SetLineWidth(12.7);
             d.Line(0, 0, 1, 1);
         },
         {{"Color", {255, 255, 255, 255}}, {"LineWeight", {12}}, {"Polyline", {2, 0, 0, 1, 1}}}},
        {"merge codes",
         [](CDWFExport& d) {
             // Code 13 matches the opening state, so nothing is written for it. Code 6 writes a
             // merge change, its repetition none, and code 9 writes the next one: two changes for
             // four calls.
             d.SetRop2(13);
             d.Line(0, 0, 1, 1);
             d.SetRop2(6);
             d.Line(0, 0, 2, 2);
             d.SetRop2(6);
             d.Line(0, 0, 3, 3);
             d.SetRop2(9);
             d.Line(0, 0, 4, 4);
         },
         {{"Color", {255, 255, 255, 255}},
          {"Polyline", {2, 0, 0, 1, 1}},
          {"MergeControl", {}},
          {"Polyline", {2, 0, 0, 2, 2}},
          {"Polyline", {2, 0, 0, 3, 3}},
          {"MergeControl", {}},
          {"Polyline", {2, 0, 0, 4, 4}}}},
        {"circles",
         [](CDWFExport& d) {
             // The last argument chooses outline or filled. Centre and radius are truncated, -5.5
             // to -5 and 10.9 to 10; the radius appears twice, and 0 to 65536 is the full turn.
             d.Circle(100, 200, 10.9, 0);
             d.Circle(-5.5, 7, 3, 1);
         },
         {{"Color", {255, 255, 255, 255}},
          {"Ellipse", {100, 200, 10, 10, 0, 65536, 0}},
          {"FilledEllipse", {-5, 7, 3, 3, 0, 65536, 0}}}},
        {"contour set",
         [&](CDWFExport& d) { d.PolyPolygon(two, counts, 2); },
         {{"Color", {255, 255, 255, 255}},
          {"ContourSet", {2, 3, 4, 0, 0, 10, 0, 10, 10, 20, 20, 30, 20, 30, 30, 20, 30}}}},
        {"rectangles solid under a dash pattern",
         [](CDWFExport& d) {
             // Type 2 would cut a 1000 unit side into dashes. A rectangle must instead stay one
             // closed figure of five points, the last repeating the first.
             d.SetLineType(2);
             d.Rectangle(0, 0, 1000, 500, 0);
             d.Rectangle(1, 2, 3, 4, 1);
         },
         {{"Color", {255, 255, 255, 255}},
          {"Polyline", {5, 0, 0, 1000, 0, 1000, 500, 0, 500, 0, 0}},
          {"Polygon", {5, 1, 2, 3, 2, 3, 4, 1, 4, 1, 2}}}},
        {"coordinates clamp to 32 bits",
         [](CDWFExport& d) { d.Line(-1e12, 0, 1e12, 2.9); },
         {{"Color", {255, 255, 255, 255}}, {"Polyline", {2, -2147483648LL, 0, 2147483647LL, 2}}}},
        {"texts and polypolylines write nothing",
         [&](CDWFExport& d) {
             // The expected list is empty, without even a colour, since the colour waits for a
             // drawable that reaches the stream.
             d.Text(0, 0, 10, 10, 0, "x", 1);
             d.PolyPolyline(two, counts, 2);
         },
         {}},
    };
    for (const Case& c : cases) {
        const std::vector<W2dOp> ops = Body(Draw(c.draw));
        std::vector<std::pair<std::string, std::vector<long long>>> got;
        for (const W2dOp& op : ops)
            got.emplace_back(op.name, op.numbers);
        EXPECT_EQ(got, c.expect) << c.what;
        // The table compares names and numbers, but a merge change carries its meaning in a word.
        // So the two changes are checked by position, once the count has proved the indices valid.
        if (std::string(c.what) == "merge codes") {
            ASSERT_EQ(ops.size(), 7u);
            EXPECT_EQ(ops[2].words, std::vector<std::string>{"opaque"});
            EXPECT_EQ(ops[5].words, std::vector<std::string>{"merge"});
        }
    }
}

// The pieces a unit-by-unit walk cuts: step along the longer axis (x on a tie), the other
// coordinate following an error term that starts at half the longer length.
std::vector<std::vector<long long>> UnitWalk(const std::vector<int>& pattern,
                                             const std::vector<std::pair<long long, long long>>& points)
{
    std::vector<std::vector<long long>> out;
    // Even indices are dashes and odd ones gaps. Every pattern used has an even length, so
    // wrapping round to 0 keeps that parity.
    std::size_t index = 0;
    long long left = pattern[0];
    // The pair sx0, sy0 holds where the current dash or gap began, while cx, cy is the walking
    // position.
    long long cx = points[0].first, cy = points[0].second, sx0 = cx, sy0 = cy;
    for (std::size_t p = 1; p < points.size(); ++p) {
        const long long tx = points[p].first, ty = points[p].second;
        const long long dx = std::llabs(tx - cx), dy = std::llabs(ty - cy);
        const int stx = tx < cx ? -1 : 1, sty = ty < cy ? -1 : 1;
        const bool xMajor = dx >= dy;
        const long long major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
        // From (0,0) to (3,1) the major length is 3 and err starts at 1. It goes to 0, then to -1,
        // which steps y and adds 3 to make 2, then to 1: y changes on the second step.
        long long err = major / 2;
        bool endedOnCut = false;
        for (long long i = 1; i <= major; ++i) {
            err -= minor;
            if (xMajor) {
                cx += stx;
                if (err < 0) {
                    cy += sty;
                    err += major;
                }
            } else {
                cy += sty;
                if (err < 0) {
                    cx += stx;
                    err += major;
                }
            }
            if (--left == 0) {
                index = (index + 1) % pattern.size();
                left = pattern[index];
                // The index has already moved on, so an odd value means a dash has just ended and
                // is recorded. When a gap ends, only the starting point below moves.
                if (index % 2 == 1)
                    out.push_back({sx0, sy0, cx, cy});
                sx0 = cx;
                sy0 = cy;
                // The cut falls exactly on the segment's end. The flag keeps the code after the
                // loop from adding an empty piece there: with 80/80 and a corner at 160, the next
                // dash simply starts at 160.
                if (i == major) {
                    endedOnCut = true;
                    break;
                }
            }
        }
        cx = tx;
        cy = ty;
        // A dash still running at a corner is closed there and goes on from the same point with
        // its remaining units. A segment of no length does not enter the loop and so yields a
        // piece whose two ends are equal.
        if (!endedOnCut && index % 2 == 0) {
            out.push_back({sx0, sy0, tx, ty});
            sx0 = tx;
            sy0 = ty;
        }
    }
    return out;
}

TEST_F(DwfExportTest, DashedLinesAreCutIntoSolidPieces)
{
    EXPECT_EQ(Polylines(Draw([](CDWFExport& d) {
                  d.SetLineType(2);
                  d.Line(0, 0, 400, 0);
              })),
              (std::vector<std::vector<long long>>{{0, 0, 80, 0}, {160, 0, 240, 0}, {320, 0, 400, 0}}));

    // The pattern runs on across a polyline's corners and restarts with the next polyline.
    const DPOINT corner[3] = {{0, 0}, {50, 0}, {50, 100}};
    // The first side uses 50 of the 80 dash units, so 30 are left past the corner and the dash
    // ends at (50, 30). The gap of 80 would run to 110, beyond the end at 100. The second polyline
    // must repeat this exactly.
    const auto pieces = Polylines(Draw([&](CDWFExport& d) {
        d.SetLineType(2);
        d.Polyline(corner, 3);
        d.Polyline(corner, 3);
    }));
    const std::vector<std::vector<long long>> once = {{0, 0, 50, 0}, {50, 0, 50, 30}};
    std::vector<std::vector<long long>> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(pieces, twice);

    // Line type 9 is solid again.
    EXPECT_EQ(Polylines(Draw([](CDWFExport& d) {
                  // A dashed type is chosen first, so the solid result shows that type 9 really
                  // switches the dashes off.
                  d.SetLineType(4);
                  d.SetLineType(9);
                  d.Line(0, 0, 400, 0);
              })),
              (std::vector<std::vector<long long>>{{0, 0, 400, 0}}));

    // The cases cover lines going backwards, steep and flat slopes, equal axes, a repeated point,
    // long runs and a corner lying on a cut. The type selects the row in the tables below.
    struct Line {
        int type;
        std::vector<std::pair<long long, long long>> points;
    } lines[] = {
        {2, {{0, 0}, {400, 0}}},
        {3, {{0, 0}, {37, 1000}}},
        {4, {{5, 5}, {-300, 77}, {-300, -900}}},
        {5, {{0, 0}, {123, 123}}},
        {6, {{0, 0}, {3, 1}}},
        {7, {{10, 10}, {10, 10}, {11, 10}}},
        {8, {{0, 0}, {1000000, 333333}}},
        {0, {{0, 0}, {-1000000, -999999}, {0, 1000000}}},
        {1, {{100, 0}, {0, 1000000}}},
        {2, {{0, 0}, {160, 0}, {200, 0}}},
    };
    const int patterns[9][8] = {{1, 160},
                                {1, 80},
                                {80, 80},
                                {100, 60},
                                {100, 40, 1, 40},
                                {80, 40, 40, 40},
                                {60, 30, 30, 30, 30, 30},
                                {80, 30, 1, 30, 1, 30},
                                {60, 30, 1, 30, 30, 30, 1, 30}};
    // Counts the used numbers in each row. The zeros that fill up shorter rows must not reach
    // UnitWalk, whose countdown would pass zero and not find its cut.
    const int sizes[9] = {2, 2, 2, 2, 4, 4, 6, 6, 8};
    for (const Line& l : lines) {
        std::vector<DPOINT> pts;
        for (auto [x, y] : l.points)
            pts.push_back({double(x), double(y)});
        const auto got = Polylines(Draw([&](CDWFExport& d) {
            d.SetLineType(l.type);
            d.Polyline(pts.data(), int(pts.size()));
        }));
        // The expected pieces come from the slow walk, so the exporter has to agree with it to the
        // unit, including how slanted dashes round.
        const std::vector<int> pattern(patterns[l.type], patterns[l.type] + sizes[l.type]);
        EXPECT_EQ(got, UnitWalk(pattern, l.points)) << "line type " << l.type << " to " << l.points[1].first;
    }
}

TEST_F(DwfExportTest, DashesFollowThePlotsPatternLengthAndUserTypes)
{
    const int user[4] = {20, 10, 5, 10};
    struct Case {
        const char* name;
        std::function<void(CDWFExport&)> set;
        std::vector<int> pattern;
    } cases[] = {
        // Line type 2 spread over 800 units (20 mm on the plot), dots stay single units.
        {"stretched dashes", [](CDWFExport& d) { d.SetUserLineTypeLength(2, 800); }, {400, 400}},
        {"stretched dots", [](CDWFExport& d) { d.SetUserLineTypeLength(1, 800); }, {1, 800}},
        {"user type over its length",
         [&](CDWFExport& d) {
             // The pattern adds up to 20 + 10 + 5 + 10 = 45 and is spread over 900 units, a factor
             // of 20: 400, 200, 100, 200.
             d.DefineUserLineType(2, 4, user);
             d.SetUserLineTypeLength(2, 900);
         },
         {400, 200, 100, 200}},
        // Without a length a user pattern is as long as in the page outputs: 0.32 point a unit.
        {"user type without a length",
         [&](CDWFExport& d) { d.DefineUserLineType(2, 4, user); },
         {83, 41, 13, 41}},
        {"user types reset",
         [&](CDWFExport& d) {
             // The reset discards the pattern just defined, so type 2 must come out with its
             // built-in 80 and 80.
             d.DefineUserLineType(2, 4, user);
             d.ResetUserLineTypes();
         },
         {80, 80}},
    };
    const std::vector<std::pair<long long, long long>> line = {{0, 0}, {3000, 0}};
    for (const Case& c : cases) {
        // An expected pattern that starts with 1 is made of dots and belongs to type 1; the other
        // cases all change type 2.
        const int type = c.pattern[0] == 1 ? 1 : 2;
        const auto got = Polylines(Draw([&](CDWFExport& d) {
            // The pattern is set up before the line type is selected and the line drawn.
            c.set(d);
            d.SetLineType(type);
            d.Line(0, 0, 3000, 0);
        }));
        EXPECT_EQ(got, UnitWalk(c.pattern, line)) << c.name;
    }
}

TEST_F(DwfExportTest, ImagesByDepth)
{
    // Blue counts the columns, green the rows and red stays at 0x80, so each pixel is different
    // and its place in the data can be recognised.
    qx::PackedDib rgb = MakeDib(3, 2, 24, [](int x, int y) { return (x + 1) | (y + 1) << 8 | 0x800000; });
    qx::PackedDib mapped = MakeDib(5, 2, 8, [](int x, int y) { return x + 10 * y; });
    // One pixel is set in each row, the first above and the ninth below, so the ninth falls into
    // the second byte of its row.
    qx::PackedDib bitonal = MakeDib(9, 2, 1, [](int x, int y) { return y == 0 ? x == 0 : x == 8; });
    qx::PackedDib four = MakeDib(3, 2, 4, [](int x, int y) { return 15 - x - 5 * y; });
    const auto ops = Body(Draw([&](CDWFExport& d) {
        // The corners are given with the larger one first and must come out sorted and truncated:
        // 10, 20 and then 30, 40.
        EXPECT_EQ(d.Image(30.7, 40.2, 10.9, 20, rgb.data(), rgb.size(), 0, 0), S_OK);
        EXPECT_EQ(d.Image(0, 0, 5, 2, mapped.data(), mapped.size(), 0, 0), S_OK);
        EXPECT_EQ(d.Image(0, 0, 9, 2, bitonal.data(), bitonal.size(), 0, 0), S_OK);
        EXPECT_EQ(d.Image(0, 0, 3, 2, four.data(), four.size(), 0, 0), S_OK);
        // A DIB whose rows do not fit its size is refused.
        EXPECT_EQ(d.Image(0, 0, 2, 2, rgb.data(), rgb.size() - 1, 0, 0), S_OK);
    }));
    // The refused DIB also returns S_OK, so the refusal shows only here: had it been written,
    // there would be a sixth operation.
    ASSERT_EQ(ops.size(), 5u); // the colour, then four images
    const W2dOp& a = ops[1];
    EXPECT_EQ(a.words[0], "RGB");
    EXPECT_EQ(a.numbers, (std::vector<long long>{2, 3, 1, 10, 20, 30, 40}));
    // Rows run from the top and each pixel is red, green, blue. The three padding bytes that fill
    // up a 9 byte DIB row to 12 must not appear.
    EXPECT_EQ(a.data,
              std::string("\x80\x01\x01\x80\x01\x02\x80\x01\x03\x80\x02\x01\x80\x02\x02\x80\x02\x03", 18));
    EXPECT_TRUE(a.colourMap.empty());

    const W2dOp& m = ops[2];
    EXPECT_EQ(m.words[0], "Mapped");
    EXPECT_EQ(m.data, std::string("\x00\x01\x02\x03\x04\x0a\x0b\x0c\x0d\x0e", 10));
    // The map is a count followed by four numbers per colour, so entry 7 occupies positions 29 to
    // 32.
    ASSERT_EQ(m.colourMap.size(), 1u + 256 * 4);
    EXPECT_EQ(m.colourMap[0], 256);
    // Entry 7 as set by MakeDib: red 7, green 248, blue 3, alpha 255.
    EXPECT_EQ(std::vector<long long>(m.colourMap.begin() + 1 + 7 * 4, m.colourMap.begin() + 1 + 8 * 4),
              (std::vector<long long>{7, 248, 3, 255}));

    const W2dOp& b = ops[3];
    EXPECT_EQ(b.words[0], "Bitonal_Mapped");
    // Nine pixels take two bytes a row, without the DIB's padding to four: 80 00 for the upper row
    // and 00 80 for the lower.
    EXPECT_EQ(b.data, std::string("\x80\x00\x00\x80", 4));
    EXPECT_EQ(b.colourMap, (std::vector<long long>{2, 0, 255, 0, 255, 1, 254, 0, 255}));

    // Sixteen colours: a mapped image of a byte a pixel, its table's entries first and black after.
    const W2dOp& f = ops[4];
    EXPECT_EQ(f.words[0], "Mapped");
    EXPECT_EQ(f.data, std::string("\x0f\x0e\x0d\x0a\x09\x08", 6));
    ASSERT_EQ(f.colourMap.size(), 1u + 256 * 4);
    EXPECT_EQ(std::vector<long long>(f.colourMap.begin() + 1 + 13 * 4, f.colourMap.begin() + 1 + 14 * 4),
              (std::vector<long long>{13, 242, 6, 255}));
    // Entry 16 is the first one past the sixteen colours of the DIB, so it must be opaque black.
    EXPECT_EQ(std::vector<long long>(f.colourMap.begin() + 1 + 16 * 4, f.colourMap.begin() + 1 + 17 * 4),
              (std::vector<long long>{0, 0, 0, 255}));
}

TEST_F(DwfExportTest, PasswordEncryptsEveryEntry)
{
    const QString out = dir.File("locked.dwf");
    {
        CDWFExport dev(qx::exporter::ExporterSettings::FromSettings(theSettings));
        const char16_t pw[] = u"pw";
        dev.SetPassword(pw);
        ASSERT_EQ(dev.Begin(out, 0, 0, 1000, 1000, 1), S_OK);
        dev.Line(0, 0, 10, 10);
        ASSERT_EQ(dev.NewPage(), S_OK);
        ASSERT_EQ(dev.End(), S_OK);
    }
    // ReadEntries gives nothing as soon as one entry cannot be read, so these two lines stand for
    // no password and a wrong one, and the next for the right one.
    EXPECT_TRUE(ReadEntries(out).empty());
    EXPECT_TRUE(ReadEntries(out, "wrong").empty());
    const std::vector<Entry> entries = ReadEntries(out, "pw");
    ASSERT_FALSE(entries.empty());
    // The manifest closes the archive, after the entries written for the pages.
    EXPECT_EQ(entries.back().name, "manifest.xml");
    EXPECT_FALSE(Contents(out).contains("Oltrane"));

    // The counterpart: a package written without a password is readable by the same helper, so the
    // empty results above are due to the password.
    const QString open = dir.File("open.dwf");
    {
        CDWFExport dev(qx::exporter::ExporterSettings::FromSettings(theSettings));
        ASSERT_EQ(dev.Begin(open, 0, 0, 1000, 1000, 1), S_OK);
        ASSERT_EQ(dev.NewPage(), S_OK);
        ASSERT_EQ(dev.End(), S_OK);
    }
    EXPECT_FALSE(ReadEntries(open).empty());
}

TEST_F(DwfExportTest, ConversionLogCallsPasswordProtectionWeak)
{
    // The fixture's guard does not cover these two settings, so the test brings its own.
    qx::test::SettingsRestore logRestore{&theSettings.ConversionLogEnabled, &theSettings.ScalingType};
    theSettings.ConversionLogEnabled = 1;
    theSettings.ScalingType = 0;
    for (const char16_t* pw : {u"pw", u""}) {
        CZuvezed m;
        m.SetFileType(1);
        m.SelectPen(1);
        m.Line(0, 0, 2032, 1016);
        m.EndDocument();
        const QString out = dir.File(pw[0] ? "weak.dwf" : "plain.dwf");
        CDWFExport dev(qx::exporter::ExporterSettings::FromSettings(theSettings));
        dev.SetPassword(pw);
        ASSERT_EQ(dev.Begin(out, 0, 0, 2000, 1000, 1), S_OK);
        EXPORTOPTIONS o;
        qx::model::GetExportSwitches(theSettings, o);
        // The page reaches the exporter by replaying a recorded plot with these options, not by
        // direct drawing calls as in the other tests.
        CExportReplay::ExportPage(m, &dev, &o);
        ASSERT_EQ(dev.End(), S_OK);
        // The log stands beside the package, with ".log" added to its full name, and is read after
        // End.
        const QByteArray log = Contents(out + ".log");
        ASSERT_FALSE(log.isEmpty());
        EXPECT_EQ(log.contains("weak protection"), pw[0] != 0) << log.toStdString();
    }
}

TEST_F(DwfExportTest, CompressionSettingDecidesHowStreamsAreStored)
{
    for (int compress : {1, 0}) {
        // The setting must be changed before FromSettings runs for this round's exporter, two
        // lines down.
        theSettings.DwfCompression = compress;
        const QString out = dir.File(compress ? "packed.dwf" : "stored.dwf");
        CDWFExport dev(qx::exporter::ExporterSettings::FromSettings(theSettings));
        ASSERT_EQ(dev.Begin(out, 0, 0, 1000, 1000, 1), S_OK);
        for (int i = 0; i < 200; ++i)
            dev.Line(0, i, 1000, i);
        ASSERT_EQ(dev.NewPage(), S_OK);
        ASSERT_EQ(dev.End(), S_OK);
        int err = 0;
        zip_t* z = zip_open(QFile::encodeName(out).constData(), ZIP_RDONLY, &err);
        ASSERT_NE(z, nullptr);
        zip_stat_t st;
        // Entry 0 is expected to be the page's drawing stream. Its name is checked as well, so
        // that the method below is not read from some other entry.
        ASSERT_EQ(zip_stat_index(z, 0, 0, &st), 0);
        EXPECT_TRUE(EndsWith(st.name, ".w2d"));
        EXPECT_EQ(st.comp_method, compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE);
        zip_close(z);
    }
}

TEST_F(DwfExportTest, FailuresLeaveNoFile)
{
    {
        CDWFExport dev(qx::exporter::ExporterSettings::FromSettings(theSettings));
        // A target folder that does not exist is reported by Begin itself, and the folder must not
        // be created on the way.
        EXPECT_EQ(dev.Begin(dir.File("missing/folder/x.dwf"), 0, 0, 1000, 1000, 1), E_FAIL);
        EXPECT_FALSE(QFileInfo::exists(dir.File("missing/folder/x.dwf")));
    }
    // A thumbnail that is no 24-bit picture cannot become a PNG: the page and the package fail.
    const QString out = dir.File("thumb.dwf");
    qx::PackedDib bad = MakeDib(2, 2, 8, [](int, int) { return 0; });
    {
        CDWFExport dev(qx::exporter::ExporterSettings::FromSettings(theSettings));
        ASSERT_EQ(dev.Begin(out, 0, 0, 1000, 1000, 2), S_OK);
        // The first page succeeds, so the failure strikes when part of the package has already
        // been produced and has to be cleared away.
        ASSERT_EQ(dev.NewPage(), S_OK);
        dev.SetThumbnail(bad.data(), bad.size());
        EXPECT_EQ(dev.NewPage(), E_FAIL);
        // The failure of a page sticks: End reports it again instead of delivering a package with
        // a page short.
        EXPECT_EQ(dev.End(), E_FAIL);
    }
    EXPECT_FALSE(QFileInfo::exists(out));
    // Hidden files are listed too, so a partial file under a dotted name in the target folder
    // would also be found.
    EXPECT_TRUE(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(NoTemporaryLeft());
}

} // namespace
