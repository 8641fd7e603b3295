/*
 * Divides the rows of a picture among a few threads and runs them. The band count comes from the
 * picture's size and the allowed cores; the rows are then cut either evenly or by the weight of
 * the shapes that reach them. For the weighted cut, RowSlices maps rows to slices, BandWeights
 * collects weights per slice, and BandCosts turns them into sums that BalanceBands and HalveBand
 * query. CBandThreads starts its threads on construction and joins them in Finish or, failing
 * that, in its destructor.
 */
#include "platform/BandThreads.h"

#include "platform/Cores.h"

#include <algorithm>
#include <system_error>

namespace qx {

namespace {

// A band smaller than this is not worth a thread.
constexpr long long kMinBandPixels = 1LL << 18;
// A band thinner than this crosses too many of the lines it is given to gain from a thread.
constexpr long long kMinHeavyBandRows = 32;

} // namespace

int BandsForPicture(long long width, long long height)
{
    // A 1024 x 768 picture gives 786432 / 262144 = 3 bands if three cores are allowed. An empty
    // picture gives 0, which the clamp below lifts to 1.
    const long long byPixels = std::max(0LL, width) * std::max(0LL, height) / kMinBandPixels;
    const long long cores = AllowedCoreCount();
    return static_cast<int>(std::clamp<long long>(std::min({byPixels, cores, height}), 1, kMaxBands));
}

int BandsForHeavyPicture(long long width, long long height)
{
    if (width <= 0)
        return 1;
    const long long byRows = std::max(0LL, height) / kMinHeavyBandRows;
    const long long cores = AllowedCoreCount();
    return static_cast<int>(std::clamp<long long>(std::min(byRows, cores), 1, kMaxBands));
}

std::vector<RECT> SplitIntoBands(int left, int right, int top, int bottom, int bands)
{
    // The row count divided by bands, rounded up; the band count is then recomputed and may
    // shrink. Rows 0..4 in 4 bands give 2 rows each and so 3 bands: 0..1, 2..3 and 4..4. Needs
    // bands >= 1 and bottom >= top, or the second divisor can be 0.
    const int rows = (bottom - top + bands) / bands;
    bands = (bottom - top + rows) / rows;
    std::vector<RECT> out;
    for (int b = 0; b < bands; ++b)
        out.push_back({left, top + b * rows, right, std::min(bottom, top + (b + 1) * rows - 1)});
    return out;
}

void BandWeights::Add(const BandWeights& other)
{
    for (std::size_t s = 0; s < first.size() && s < other.first.size(); ++s) {
        first[s] += other.first[s];
        last[s] += other.last[s];
    }
}

// The extra zero entry in each sum lets a band touch the first or last slice without a special
// case. With weight 5 over slices 0..1 and weight 2 in slice 2, the total is 7 and band 1..1 costs
// 7 - 2 - 0 = 5.
BandCosts::BandCosts(const BandWeights& weights)
    : m_startsFrom(weights.first.size() + 1, 0), m_endsBefore(weights.first.size() + 1, 0)
{
    const std::size_t n = weights.first.size();
    for (std::size_t k = n; k-- > 0;)
        m_startsFrom[k] = m_startsFrom[k + 1] + weights.first[k];
    for (std::size_t k = 0; k < n; ++k)
        m_endsBefore[k + 1] = m_endsBefore[k] + weights.last[k];
}

std::vector<std::pair<int, int>> BalanceBands(const BandWeights& weights, int bands)
{
    const int n = static_cast<int>(weights.first.size());
    if (n == 0)
        return {};
    bands = std::clamp(bands, 1, n);
    const BandCosts cost(weights);
    const long long total = cost.Total();
    // Each band but the last as far as it goes without weighing more than `most`, leaving a
    // slice for each band after it; whether no band then weighs more.
    const auto split = [&](long long most, std::vector<std::pair<int, int>>* out) {
        bool within = true;
        int a = 0;
        for (int k = 0; k + 1 < bands; ++k) {
            // A band takes its first slice even when that alone exceeds the bound; the split then
            // reports failure.
            int b = a;
            while (b + 1 <= n - (bands - k) && cost(a, b + 1) <= most)
                ++b;
            within = within && cost(a, b) <= most;
            if (out)
                out->emplace_back(a, b);
            a = b + 1;
        }
        if (out)
            out->emplace_back(a, n - 1);
        return within && cost(a, n - 1) <= most;
    };
    // Any band weighs at most the total; the least bound that the split keeps to.
    long long low = 0, high = total;
    // Bisection relies on weights that are not negative, so that a larger bound never fails where
    // a smaller one held. high is always a bound that works.
    while (low < high) {
        const long long mid = low + (high - low) / 2;
        if (split(mid, nullptr))
            high = mid;
        else
            low = mid + 1;
    }
    std::vector<std::pair<int, int>> out;
    // The trial splits recorded nothing, so the bands are built once more with the bound found.
    split(high, &out);
    return out;
}

int HalveBand(const BandCosts& costs, int first, int last)
{
    int best = first;
    long long bestCost = -1;
    for (int m = first; m < last; ++m) {
        const long long heavier = std::max(costs(first, m), costs(m + 1, last));
        // Strictly less, so the earliest of equal cuts is kept.
        if (bestCost < 0 || heavier < bestCost) {
            best = m;
            bestCost = heavier;
        }
    }
    return best;
}

RowSlices::RowSlices(int top, int bottom, int slices)
    : m_top(top), m_rows(std::max(0, bottom - top + 1)),
      m_count(std::clamp(slices, 1, std::clamp(m_rows, 1, kMaxRowSlices)))
{
    m_sliceOf.resize(static_cast<std::size_t>(m_rows));
    for (int r = 0; r < m_rows; ++r)
        m_sliceOf[std::size_t(r)] = static_cast<std::uint8_t>(static_cast<long long>(r) * m_count / m_rows);
}

int RowSlices::FirstRow(int slice) const
{
    // The first row r with floor(r * count / rows) >= slice.
    return m_top + static_cast<int>((static_cast<long long>(slice) * m_rows + m_count - 1) / m_count);
}

CBandContext::CBandContext(uchar* pixels, const QImage& picture, int top, int bottom)
    : m_view(pixels, picture.width(), picture.height(), picture.bytesPerLine(), picture.format()),
      m_dc(m_view)
{
    // The rectangle's bottom is exclusive, hence the added 1.
    const RECT rows{0, top, picture.width(), bottom + 1};
    m_dc.SetClipRect(&rows);
}

CBandThreads::CBandThreads(int count, const std::function<void(int)>& work)
{
    for (int b = 1; b < count; ++b) {
        try {
            // The function is captured by value, so the thread does not depend on the caller's
            // object staying alive.
            m_threads.emplace_back([work, b] { work(b); });
        } catch (const std::system_error&) {
            m_unstarted.push_back(b);
        }
    }
}

CBandThreads::~CBandThreads()
{
    // Destroying a std::thread that is still joinable ends the program, so this covers an exit
    // without Finish.
    for (std::thread& t : m_threads)
        if (t.joinable())
            t.join();
}

void CBandThreads::Finish(const std::function<void(int)>& late)
{
    // Late bands run before the joins, so this thread works while the others do.
    for (int b : m_unstarted)
        late(b);
    m_unstarted.clear();
    for (std::thread& t : m_threads)
        if (t.joinable())
            t.join();
}

} // namespace qx
