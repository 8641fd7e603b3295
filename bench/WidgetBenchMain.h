// The main of the benchmarks that drive widgets: an application object on the offscreen platform.
#pragma once

#include <QApplication>
#include <benchmark/benchmark.h>

// Expands to a complete main, so a program uses it once, at file scope. The platform is set before
// QApplication is constructed because Qt chooses its platform plugin there; a value already in the
// environment is overwritten. QApplication takes its own options out of argv first, then
// Initialize takes the benchmark ones.
#define QX_WIDGET_BENCHMARK_MAIN()                                                                           \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                             \
        QApplication app(argc, argv);                                                                        \
        benchmark::Initialize(&argc, argv);                                                                  \
        benchmark::RunSpecifiedBenchmarks();                                                                 \
        benchmark::Shutdown();                                                                               \
        return 0;                                                                                            \
    }
