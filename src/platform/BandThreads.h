// One 32-bit picture drawn in horizontal bands at once: each band on a thread of its own, through
// a context of its own over the same pixels, clipped to its rows. The page renderer and the
// raster output device draw large pictures this way.
#pragma once

#include "platform/DeviceContext.h"
#include "platform/Types.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace qx {

constexpr int kMaxBands = 4;

// The bands a picture of width x height pixels is worth drawing in: one per allowed core, at most
// kMaxBands, each of at least 2^18 pixels; at least 1.
int BandsForPicture(long long width, long long height);

// The bands a picture is worth drawing in when the work lies in what is drawn rather than in the
// pixels (a display list of millions of lines into a window-sized picture): one per allowed core,
// at most kMaxBands, each of at least 32 rows; at least 1.
int BandsForHeavyPicture(long long width, long long height);

// Rows top..bottom split into at most `bands` bands of equal height (the last may be shorter),
// each across left..right; bounds included.
std::vector<RECT> SplitIntoBands(int left, int right, int top, int bottom, int bands);

// Where the work of a banded picture lies, in `slices` slices of its rows, as the shapes to draw
// weigh: first[s] is the weight of the shapes whose rows begin in slice s, last[s] of those whose
// rows end there. A band draws every shape that reaches one of its slices.
struct BandWeights {
    explicit BandWeights(int slices) : first(static_cast<std::size_t>(slices)), last(first) {}
    void Add(int firstSlice, int lastSlice, long long weight)
    {
        first[static_cast<std::size_t>(firstSlice)] += weight;
        last[static_cast<std::size_t>(lastSlice)] += weight;
    }
    void Add(const BandWeights& other);
    std::vector<long long> first, last;
};

// What a band of whole slices weighs: every shape that reaches one of its slices.
class BandCosts {
public:
    explicit BandCosts(const BandWeights& weights);
    int Slices() const { return static_cast<int>(m_startsFrom.size()) - 1; }
    long long Total() const { return m_startsFrom.front(); }
    // The band of slices first..last, bounds included.
    long long operator()(int first, int last) const
    {
        return Total() - m_startsFrom[static_cast<std::size_t>(last) + 1] -
               m_endsBefore[static_cast<std::size_t>(first)];
    }

private:
    // startsFrom[k]: the weight of the shapes that begin in slice k or later; endsBefore[k]: of
    // those that end before slice k. A band of slices a..b draws all shapes but those that begin
    // after b and those that end before a, which are never the same shapes.
    std::vector<long long> m_startsFrom, m_endsBefore;
};

// The slices 0..slices-1 split into at most `bands` runs of whole slices, each as [first, last],
// so that the heaviest band draws as little as it can: a shape that reaches several bands weighs
// on each. Every band has at least one slice.
std::vector<std::pair<int, int>> BalanceBands(const BandWeights& weights, int bands);

// The last slice of the upper half when slices first..last (at least two) are cut in two: the
// cut after which the heavier half weighs least.
int HalveBand(const BandCosts& costs, int first, int last);

// The rows top..bottom cut into `slices` slices (at most as many as rows, and at most
// kMaxRowSlices): the slice of each row, and the rows of each slice.
constexpr int kMaxRowSlices = 256;
class RowSlices {
public:
    RowSlices(int top, int bottom, int slices);
    int Count() const { return m_count; }
    int SliceOf(int row) const { return m_sliceOf[static_cast<std::size_t>(row - m_top)]; }
    int FirstRow(int slice) const;
    int LastRow(int slice) const { return FirstRow(slice + 1) - 1; }

private:
    int m_top, m_rows, m_count;
    std::vector<std::uint8_t> m_sliceOf;
};

// A context over the pixels of a 32-bit picture, clipped to rows top..bottom. The picture object
// is its own, so no Qt image data is shared between threads; pixels must be taken from the
// picture before any band starts (bits() may detach it).
class CBandContext {
public:
    CBandContext(uchar* pixels, const QImage& picture, int top, int bottom);
    CDeviceContext& Dc() { return m_dc; }

private:
    QImage m_view;
    CDeviceContext m_dc;
};

// Runs work(b) for bands 1..count-1, each on a thread of its own; band 0 is the caller's.
class CBandThreads {
public:
    CBandThreads(int count, const std::function<void(int)>& work);
    ~CBandThreads();
    CBandThreads(const CBandThreads&) = delete;
    CBandThreads& operator=(const CBandThreads&) = delete;

    // The bands no thread could be started for.
    const std::vector<int>& Unstarted() const { return m_unstarted; }
    // Runs late(b) on this thread for every band that found no thread, then waits for the others.
    void Finish(const std::function<void(int)>& late);

private:
    std::vector<std::thread> m_threads;
    std::vector<int> m_unstarted;
};

} // namespace qx
