// Hit testing the markup under the mouse: it runs on every mouse move, so a page with thousands
// of markup elements must answer about as fast as a bare scan over their boundaries.
#include "markup/Annotate.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// A rectangle-shaped element; hit testing uses the base boundary test.
class BoxElement : public CAnnotateElement {
public:
    BoxElement(double left, double bottom, double right, double top)
    {
        SetKind(qx::markup::kRectangle);
        m_dX = m_dLeft = left;
        m_dY = m_dBottom = bottom;
        m_dRight = right;
        m_dTop = top;
    }
    HRESULT Save(qx::markup::CMarkupWriter& file, int version) override { return SaveCommon(file, version); }
    HRESULT Load(qx::markup::CMarkupReader& file, int version) override { return LoadCommon(file, version); }
};

struct Box {
    double left, bottom, right, top;
};

constexpr int kElements = 10000;

std::vector<Box> Boxes()
{
    std::vector<Box> boxes;
    for (int i = 0; i < kElements; ++i) {
        const double x = (i % 100) * 500.0;
        const double y = (i / 100) * 500.0;
        boxes.push_back({x, y, x + 300, y + 300});
    }
    return boxes;
}

// The probe lies in the gaps between the boxes, so every element is missed.
constexpr double kProbeX = 400.0;
constexpr double kProbeY = 400.0;

void MarkupHitTestMiss(benchmark::State& state)
{
    CAnnotate markup;
    for (const Box& b : Boxes())
        markup.AddElement(std::make_unique<BoxElement>(b.left, b.bottom, b.right, b.top), TRUE, FALSE);
    for (auto _ : state)
        benchmark::DoNotOptimize(markup.HitTest(kProbeX, kProbeY, 0, 10));
    state.SetItemsProcessed(state.iterations() * kElements);
}

void PlainBoundaryLoopMiss(benchmark::State& state)
{
    const std::vector<Box> boxes = Boxes();
    const double t = 10;
    for (auto _ : state) {
        const Box* found = nullptr;
        for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
            if (kProbeX >= it->left - t && kProbeX <= it->right + t && kProbeY >= it->bottom - t &&
                kProbeY <= it->top + t) {
                found = &*it;
                break;
            }
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}

} // namespace

BENCHMARK(MarkupHitTestMiss);
BENCHMARK(PlainBoundaryLoopMiss);
BENCHMARK_MAIN();
