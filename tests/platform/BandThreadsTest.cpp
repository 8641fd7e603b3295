// Cutting a banded picture's rows into bands of whole slices, by where the work lies.
#include "platform/BandThreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace {

// The slices first to last, both included, that a shape touches, and what it costs to draw.
struct Shape {
    int first, last;
    long long weight;
};

// Builds the weights under test from the same shapes that Heaviest adds up by hand, so the two can
// be compared.
qx::BandWeights Weigh(int slices, const std::vector<Shape>& shapes)
{
    qx::BandWeights w(slices);
    for (const Shape& s : shapes)
        w.Add(s.first, s.last, s.weight);
    return w;
}

// What the heaviest band draws: each band draws every shape that reaches one of its slices.
long long Heaviest(const std::vector<Shape>& shapes, const std::vector<std::pair<int, int>>& bands)
{
    // A shape that crosses a cut counts in full on both sides. With shapes of 1000 over slices 0
    // to 3, 30 on slice 3 and 10 on slice 0, the bands 0-2 and 3-3 weigh 1010 and 1030, so the
    // result is 1030.
    long long most = 0;
    for (const auto& [a, b] : bands) {
        long long sum = 0;
        for (const Shape& s : shapes)
            if (s.first <= b && s.last >= a)
                sum += s.weight;
        most = std::max(most, sum);
    }
    return most;
}

// Bands of whole slices, in order, covering every slice once.
void ExpectCover(const std::vector<std::pair<int, int>>& bands, int slices)
{
    // The slice at which the next band has to start. A gap or an overlap shows as a different
    // start, and a missing end as a final value other than slices.
    int next = 0;
    for (const auto& [a, b] : bands) {
        EXPECT_EQ(a, next);
        EXPECT_LE(a, b);
        next = b + 1;
    }
    EXPECT_EQ(next, slices);
}

} // namespace

TEST(BalanceBands, CutsWhereTheWeightIsShared)
{
    using Bands = std::vector<std::pair<int, int>>;
    // Several cuts can be equally good, and these cases fix which one is returned: the upper bands
    // reach as far down as they can. With nothing to draw, five slices therefore become 0-3 and
    // 4-4. More bands than slices gives one band per slice.
    struct Case {
        const char* what;
        int slices, bands;
        std::vector<Shape> shapes;
        Bands expected;
    } cases[] = {
        {"even", 4, 2, {{0, 0, 10}, {1, 1, 10}, {2, 2, 10}, {3, 3, 10}}, {{0, 1}, {2, 3}}},
        {"all in the last slice", 8, 2, {{7, 7, 100}, {0, 0, 1}}, {{0, 6}, {7, 7}}},
        {"heavy top", 6, 3, {{0, 0, 50}, {1, 1, 50}, {2, 5, 20}}, {{0, 0}, {1, 1}, {2, 5}}},
        // A shape across every slice weighs on every band alike.
        {"one across all", 4, 2, {{0, 3, 1000}, {3, 3, 30}, {0, 0, 10}}, {{0, 2}, {3, 3}}},
        {"more bands than slices", 2, 4, {{0, 1, 5}}, {{0, 0}, {1, 1}}},
        {"nothing to draw", 5, 2, {}, {{0, 3}, {4, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bands bands = qx::BalanceBands(Weigh(c.slices, c.shapes), c.bands);
        EXPECT_EQ(bands, c.expected);
        ExpectCover(bands, c.slices);
    }
}

// On random pages the heaviest band weighs no more than under the best of all cuts into as many
// bands.
TEST(BalanceBands, IsNoWorseThanAnyOtherCut)
{
    // A fixed seed, so a failing round comes back on the next run.
    std::mt19937 rng(5);
    for (int round = 0; round < 200; ++round) {
        const int slices = 1 + static_cast<int>(rng() % 12);
        const int bands = 1 + static_cast<int>(rng() % 4);
        std::vector<Shape> shapes;
        const int count = static_cast<int>(rng() % 30);
        for (int i = 0; i < count; ++i) {
            const int a = static_cast<int>(rng() % slices);
            // About one shape in four may reach down to the last slice; the others cover one or
            // two. Both limits keep b below slices and are at least 1, so the remainder is always
            // defined.
            const int b =
                a + static_cast<int>(rng() % (rng() % 4 == 0 ? slices - a : std::min(2, slices - a)));
            shapes.push_back({a, b, static_cast<long long>(rng() % 100)});
        }
        SCOPED_TRACE(testing::Message() << "round " << round);
        const auto balanced = qx::BalanceBands(Weigh(slices, shapes), bands);
        ASSERT_EQ(static_cast<int>(balanced.size()), std::min(bands, slices));
        ExpectCover(balanced, slices);
        // Every cut into that many bands of at least one slice each.
        const int n = static_cast<int>(balanced.size());
        // No cut has been weighed yet; a real weight is zero or more.
        long long best = -1;
        std::vector<int> ends(static_cast<std::size_t>(n));
        // Tries all cuts by recursion: ends[band] is the last slice of a band, and from is the
        // first slice the current band can end at. The lambda is handed itself as an argument
        // because it has no name to call inside its own body.
        const auto search = [&](auto&& self, int band, int from) -> void {
            // The last band has no choice left, as it takes the remaining slices. The cut is
            // complete and can be weighed.
            if (band == n - 1) {
                std::vector<std::pair<int, int>> cut;
                int a = 0;
                for (int k = 0; k + 1 < n; ++k) {
                    cut.emplace_back(a, ends[std::size_t(k)]);
                    a = ends[std::size_t(k)] + 1;
                }
                cut.emplace_back(a, slices - 1);
                const long long h = Heaviest(shapes, cut);
                best = best < 0 ? h : std::min(best, h);
                return;
            }
            // Leaves one slice for each band still to come. With 5 slices and 3 bands, the first
            // band ends at 5 - 3 = 2 at the latest, which leaves slices 3 and 4.
            for (int end = from; end <= slices - (n - band); ++end) {
                ends[std::size_t(band)] = end;
                self(self, band + 1, end + 1);
            }
        };
        search(search, 0, 0);
        // Compares weights and not the cuts themselves, since different cuts can share the best
        // weight.
        EXPECT_EQ(Heaviest(shapes, balanced), best);
    }
}

TEST(RowSlices, CutTheRowsIntoSlicesOfWholeRows)
{
    // Top and bottom are both included. There are no more slices than rows, so rows 10 to 19 give
    // 10 slices for 256 asked, and no more than 256, even when 1000 are asked for 100000 rows.
    struct Case {
        int top, bottom, slices, count;
    } cases[] = {{0, 448, 256, 256}, {10, 19, 256, 10}, {5, 5, 4, 1}, {0, 99999, 1000, 256}, {3, 102, 7, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.top << ".." << c.bottom << " in " << c.slices);
        const qx::RowSlices s(c.top, c.bottom, c.slices);
        ASSERT_EQ(s.Count(), c.count);
        EXPECT_EQ(s.FirstRow(0), c.top);
        EXPECT_EQ(s.LastRow(s.Count() - 1), c.bottom);
        for (int slice = 0; slice < s.Count(); ++slice) {
            // A slice without rows would make the loop below pass without checking anything.
            ASSERT_LE(s.FirstRow(slice), s.LastRow(slice));
            // Tall ranges are sampled to save time. The step is at least 1, because for a short
            // range the division gives 0 and the loop would not end.
            for (int row = s.FirstRow(slice); row <= s.LastRow(slice);
                 row += std::max(1, (c.bottom - c.top) / 50))
                EXPECT_EQ(s.SliceOf(row), slice);
            // The sampling can step over the last row, where a rounding error would show first, so
            // it is checked by itself.
            EXPECT_EQ(s.SliceOf(s.LastRow(slice)), slice);
        }
    }
}

// A band part way through its slices is cut in two where the heavier half draws least, among the
// cuts of its own slices; what a band weighs counts every shape that reaches it.
TEST(HalveBand, CutsABandWhereItsHeavierHalfWeighsLeast)
{
    std::mt19937 rng(9);
    for (int round = 0; round < 200; ++round) {
        const int slices = 2 + static_cast<int>(rng() % 12);
        std::vector<Shape> shapes;
        const int count = static_cast<int>(rng() % 30);
        for (int i = 0; i < count; ++i) {
            const int a = static_cast<int>(rng() % slices);
            // Shapes cover one to three slices, cut off at the last slice.
            const int b = a + static_cast<int>(rng() % std::min(3, slices - a));
            shapes.push_back({a, b, static_cast<long long>(rng() % 100)});
        }
        // Leaves at least one slice after first, so the band has two or more and can be halved.
        // With 5 slices, first is at most 3, and then last is 4.
        const int first = static_cast<int>(rng() % (slices - 1));
        const int last = first + 1 + static_cast<int>(rng() % (slices - first - 1));
        SCOPED_TRACE(testing::Message() << "round " << round << ", slices " << first << ".." << last);
        const qx::BandCosts costs(Weigh(slices, shapes));
        // The cost of a single band must equal the plain sum over the shapes that reach it,
        // including those that begin or end outside it.
        EXPECT_EQ(costs(first, last), Heaviest(shapes, {{first, last}}));
        // The result is the last slice of the upper half. It has to stay below last, or the lower
        // half would be empty.
        const int upper = qx::HalveBand(costs, first, last);
        ASSERT_GE(upper, first);
        ASSERT_LT(upper, last);
        long long best = -1;
        // Weighs all places where the band can be cut. As ties are possible, the check after the
        // loop asks for an equal weight and not for the same slice.
        for (int m = first; m < last; ++m) {
            const long long heavier = Heaviest(shapes, {{first, m}, {m + 1, last}});
            best = best < 0 ? heavier : std::min(best, heavier);
        }
        EXPECT_EQ(Heaviest(shapes, {{first, upper}, {upper + 1, last}}), best);
    }
}
