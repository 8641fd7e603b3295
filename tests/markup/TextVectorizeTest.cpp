// The text vectoriser: layout of lines, contours of glyphs, flattening, measuring and the
// right-to-left character sets.
#include "markup/TrueTypeVectorize.h"

#include <gtest/gtest.h>

#include <QLatin1String>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

LOGFONTW Arial(int charset = 0)
{
    LOGFONTW f;
    f.lfHeight = -1000;
    f.lfWeight = 400;
    f.lfCharSet = static_cast<BYTE>(charset);
    f.SetFaceName(QStringLiteral("Arial"));
    return f;
}

struct Glyph {
    std::vector<DPOINT> points;
    std::vector<int> counts;
    double minX() const
    {
        return std::min_element(points.begin(), points.end(), [](auto& a, auto& b) { return a.x < b.x; })->x;
    }
    double minY() const
    {
        return std::min_element(points.begin(), points.end(), [](auto& a, auto& b) { return a.y < b.y; })->y;
    }
};

class Collector : public CTrueTypeVectorize {
public:
    std::vector<Glyph> glyphs;

protected:
    void OnPolyPolygon(const DPOINT* points, const int* counts, int contours) override
    {
        Glyph g;
        g.counts.assign(counts, counts + contours);
        int total = 0;
        for (int c : g.counts)
            total += c;
        g.points.assign(points, points + total);
        glyphs.push_back(std::move(g));
    }
};

// How many of the process's memory mappings are of font files: an open face maps its file.
int FontFileMappings()
{
    int count = 0;
    if (std::FILE* maps = std::fopen("/proc/self/maps", "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, maps)) {
            const QString text = QString::fromLocal8Bit(line).trimmed().toLower();
            for (const char* extension : {".ttf", ".otf", ".ttc", ".pfb"})
                count += text.endsWith(QLatin1String(extension));
        }
        std::fclose(maps);
    }
    return count;
}

} // namespace

TEST(TextVectorize, LinesStackFromTheLastBaselineAndStartAtZero)
{
    Collector v;
    v.SetFont(Arial());
    v.Vectorize(u"AB\r\nC", 1000);
    ASSERT_EQ(v.glyphs.size(), 3u);
    // "A" and "C" start near x 0 (their left side bearing), "B" further right.
    EXPECT_LT(v.glyphs[0].minX(), 50);
    EXPECT_GT(v.glyphs[1].minX(), 500);
    EXPECT_LT(v.glyphs[2].minX(), 100);
    // Capitals sit on their baseline: 1000 for the first line, 0 for the last.
    EXPECT_NEAR(v.glyphs[0].minY(), 1000, 2);
    EXPECT_NEAR(v.glyphs[1].minY(), 1000, 2);
    EXPECT_NEAR(v.glyphs[2].minY(), 0, 15); // the round C dips below its baseline

    // A line feed alone keeps x: "C" starts where "AB" ended.
    Collector lf;
    lf.SetFont(Arial());
    lf.Vectorize(u"AB\nC", 1000);
    ASSERT_EQ(lf.glyphs.size(), 3u);
    EXPECT_GT(lf.glyphs[2].minX(), 1000);
    EXPECT_NEAR(lf.glyphs[2].minY(), 0, 15);
}

TEST(TextVectorize, GlyphContoursAreClosedAndSpacesGiveNothing)
{
    Collector v;
    v.SetFont(Arial());
    v.Vectorize(u" ", 1000);
    EXPECT_TRUE(v.glyphs.empty());

    v.Vectorize(u"o", 1000);
    ASSERT_EQ(v.glyphs.size(), 1u);
    const Glyph& o = v.glyphs[0];
    ASSERT_EQ(o.counts.size(), 2u);
    std::size_t at = 0;
    for (int n : o.counts) {
        ASSERT_GE(n, 3);
        // Closed by a copy of the contour's first point.
        EXPECT_EQ(o.points[at + n - 1], o.points[at]);
        at += static_cast<std::size_t>(n);
    }
    // Half the height halves every coordinate.
    Collector half;
    half.SetFont(Arial());
    half.Vectorize(u"o", -500);
    ASSERT_EQ(half.glyphs.size(), 1u);
    EXPECT_DOUBLE_EQ(half.glyphs[0].points[5].x * 2, o.points[5].x);
}

TEST(TextVectorize, QuadraticSegmentsFlattenToThirtyTwoPoints)
{
    using namespace qx::markup;
    auto fixed = [](double v) { return static_cast<std::int64_t>(v * 65536); };
    // One contour: on (0,0), control (500,1000), on (1000,0), closed by a straight edge.
    const std::vector<std::int64_t> x{fixed(0), fixed(500), fixed(1000)};
    const std::vector<std::int64_t> y{fixed(0), fixed(1000), fixed(0)};
    const std::vector<char> tags{1, 0, 1};
    const std::vector<short> ends{2};
    const DecodedGlyph g = DecodeGlyphOutline({x, y, tags, ends}, CTrueTypeVectorize::kFlatteningDepth);
    ASSERT_EQ(g.counts.size(), 1u);
    // 16 chords of two points, then the start point and the first point again.
    ASSERT_EQ(g.counts[0], 34);
    EXPECT_EQ(g.points[0], (POINT{0, 0}));
    EXPECT_EQ(g.points[31], (POINT{1000, 0}));
    EXPECT_EQ(g.points[32], (POINT{0, 0}));
    EXPECT_EQ(g.points[33], g.points[0]);
    // The curve's middle: the inner joints appear twice.
    EXPECT_EQ(g.points[15], g.points[16]);
    EXPECT_EQ(g.points[15], (POINT{500, 500}));

    // Two control points in a row meet at their implied midpoint; a cubic takes as many chords.
    const std::vector<std::int64_t> x2{fixed(0), fixed(300), fixed(700), fixed(1000)};
    const std::vector<std::int64_t> y2{fixed(0), fixed(1000), fixed(1000), fixed(0)};
    const std::vector<short> ends2{3};
    const std::vector<char> conic{1, 0, 0, 1};
    EXPECT_EQ(DecodeGlyphOutline({x2, y2, conic, ends2}, 5).counts[0], 66);
    const std::vector<char> cubic{1, 2, 2, 1};
    EXPECT_EQ(DecodeGlyphOutline({x2, y2, cubic, ends2}, 5).counts[0], 34);
}

TEST(TextVectorize, MeasuresEmAndCellHeights)
{
    CTrueTypeVectorize v;
    v.SetFont(Arial());
    double w = 0, h = 0;
    v.MeasureText(u"AB\r\nC", 1000, &w, &h);
    EXPECT_DOUBLE_EQ(h, -1999.1);
    double wAB = 0;
    v.MeasureText(u"AB", 1000, &wAB, &h);
    EXPECT_DOUBLE_EQ(w, wAB);
    EXPECT_GT(wAB, 1000);

    double cw = 0, ch = 0;
    v.MeasureTextCell(u"AB\r\nC", 1000, &cw, &ch);
    EXPECT_GT(ch, 0);
    EXPECT_LT(ch, 2000);

    double ascent = 0, descent = 0, cell = 0;
    v.GetFontMetrics(1000, &ascent, &descent, &cell);
    EXPECT_GT(ascent, descent);
    EXPECT_NEAR(cell, ascent + descent - 0.9, 1.0);
}

TEST(TextVectorize, RightToLeftCharsetsLayOutFromTheLastCharacter)
{
    for (int charset : {177, 178}) {
        Collector v;
        v.SetFont(Arial(charset));
        v.Vectorize(u"AB\r\nC", 1000);
        ASSERT_EQ(v.glyphs.size(), 3u) << charset;
        // C first, on top; then B at x 0 of the lower line, A after it.
        EXPECT_NEAR(v.glyphs[0].minY(), 1000, 15);
        EXPECT_LT(v.glyphs[0].minX(), 100);
        EXPECT_NEAR(v.glyphs[1].minY(), 0, 2);
        EXPECT_LT(v.glyphs[1].minX(), 150);
        EXPECT_GT(v.glyphs[2].minX(), 500);
    }
}

// A markup file can name any number of fonts that the system has not got, each standing in with
// the same font file: they share its face and its glyphs (a face holds about a quarter of a
// megabyte), whatever the file names.
TEST(TextVectorize, FontsThatResolveToOneFileShareItsFace)
{
    CTrueTypeVectorize v;
    double h = 0;
    const auto measure = [&](const QString& face, int weight) {
        LOGFONTW f = Arial();
        f.SetFaceName(face);
        f.lfWeight = weight;
        v.SetFont(f);
        double w = 0;
        v.MeasureText(u"Quorvex 0123", 1000, &w, &h);
        return w;
    };
    const double reference = measure(QStringLiteral("No Such Face"), 400);
    ASSERT_GT(reference, 0);
    const int before = FontFileMappings();
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(measure(QStringLiteral("No Such Face %1").arg(i), 400 + i % 3), reference) << i;
    EXPECT_LE(FontFileMappings() - before, 1);
}
