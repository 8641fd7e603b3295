# The reader's parse speed is reported on its own file and on the realistic plot of the tests.
qx_benchmark(bench_hpgl ${CMAKE_CURRENT_SOURCE_DIR}/bench_hpgl.cpp
             ${CMAKE_SOURCE_DIR}/tests/support/RealisticPlot.cpp)
target_include_directories(bench_hpgl PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
