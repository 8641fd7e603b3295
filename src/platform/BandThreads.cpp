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
    const int rows = (bottom - top + bands) / bands;
    bands = (bottom - top + rows) / rows;
    std::vector<RECT> out;
    for (int b = 0; b < bands; ++b)
        out.push_back({left, top + b * rows, right, std::min(bottom, top + (b + 1) * rows - 1)});
    return out;
}

CBandContext::CBandContext(uchar* pixels, const QImage& picture, int top, int bottom)
    : m_view(pixels, picture.width(), picture.height(), picture.bytesPerLine(), picture.format()),
      m_dc(m_view)
{
    const RECT rows{0, top, picture.width(), bottom + 1};
    m_dc.SetClipRect(&rows);
}

CBandThreads::CBandThreads(int count, const std::function<void(int)>& work)
{
    for (int b = 1; b < count; ++b) {
        try {
            m_threads.emplace_back([work, b] { work(b); });
        } catch (const std::system_error&) {
            m_unstarted.push_back(b);
        }
    }
}

CBandThreads::~CBandThreads()
{
    for (std::thread& t : m_threads)
        if (t.joinable())
            t.join();
}

void CBandThreads::Finish(const std::function<void(int)>& late)
{
    for (int b : m_unstarted)
        late(b);
    m_unstarted.clear();
    for (std::thread& t : m_threads)
        if (t.joinable())
            t.join();
}

} // namespace qx
