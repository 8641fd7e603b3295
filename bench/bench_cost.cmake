# Small files that ask for huge expansions against a realistic plot: they share the plot generator
# with the tests and read the cost fixtures of the tests.
qx_benchmark(bench_cost ${CMAKE_CURRENT_SOURCE_DIR}/bench_cost.cpp ${CMAKE_SOURCE_DIR}/tests/support/RealisticPlot.cpp)
target_include_directories(bench_cost PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
target_compile_definitions(bench_cost PRIVATE QX_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
