# Page rendering: the realistic plot of the start-up benchmark comes from the tests' support code.
qx_benchmark(bench_render ${CMAKE_CURRENT_SOURCE_DIR}/bench_render.cpp
             ${CMAKE_SOURCE_DIR}/tests/support/RealisticPlot.cpp)
target_include_directories(bench_render PRIVATE ${CMAKE_SOURCE_DIR}/tests)
