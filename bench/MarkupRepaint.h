// What the markup repaint benchmarks share: drawing a scene of elements into an image the way the
// view does (plain device, blue pen and brush selected by the container), and the main that makes
// the application object the painter's fonts need.
#pragma once

#include "BenchMain.h"
#include "markup/AnnotateElement.h"
#include "platform/DeviceContext.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <memory>
#include <vector>

inline void DrawElements(QImage& image, const std::vector<std::unique_ptr<CAnnotateElement>>& elements,
                         double zoom)
{
    image.fill(Qt::white);
    qx::CDeviceContext dc(image);
    dc.SelectPen(qx::DcPen::Create(qx::PS_SOLID, 1, RGB(0, 0, 255)));
    dc.SelectBrush(qx::DcBrush::Solid(RGB(0, 0, 255)));
    MARKUPDRAWCONTEXT c;
    c.dc = &dc;
    c.zoom = zoom;
    c.pageWidth = int(image.width() / zoom);
    c.pageHeight = int(image.height() / zoom);
    for (const auto& e : elements)
        e->Draw(&c);
    benchmark::DoNotOptimize(image.constBits());
}
