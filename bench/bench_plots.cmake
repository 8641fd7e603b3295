# The realistic-plot benchmarks share the seeded plot generator with the tests.
qx_benchmark(bench_plots ${CMAKE_CURRENT_SOURCE_DIR}/bench_plots.cpp
             ${CMAKE_SOURCE_DIR}/tests/support/RealisticPlot.cpp)
target_include_directories(bench_plots PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
