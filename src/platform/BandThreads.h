// One 32-bit picture drawn in horizontal bands at once: each band on a thread of its own, through
// a context of its own over the same pixels, clipped to its rows. The page renderer and the
// raster output device draw large pictures this way.
#pragma once

#include "platform/DeviceContext.h"
#include "platform/Types.h"

#include <QImage>

#include <functional>
#include <thread>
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
