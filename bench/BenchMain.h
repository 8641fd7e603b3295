// The main of the benchmarks that need a Qt application object: on the offscreen platform, with
// pictures and fonts only (QX_GUI_BENCHMARK_MAIN) or with widgets (QX_WIDGET_BENCHMARK_MAIN; the
// program includes <QApplication> itself, since most benchmarks don't link the widgets).
#pragma once

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#define QX_BENCHMARK_MAIN_WITH(AppClass)                                                                     \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                             \
        AppClass app(argc, argv);                                                                            \
        benchmark::Initialize(&argc, argv);                                                                  \
        benchmark::RunSpecifiedBenchmarks();                                                                 \
        benchmark::Shutdown();                                                                               \
        return 0;                                                                                            \
    }

#define QX_WIDGET_BENCHMARK_MAIN() QX_BENCHMARK_MAIN_WITH(QApplication)
#define QX_GUI_BENCHMARK_MAIN() QX_BENCHMARK_MAIN_WITH(QGuiApplication)
