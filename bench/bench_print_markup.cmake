# Printing marked-up plots through the view against Save As PDF of the same document: it needs the
# GUI library and the realistic plot generator of the tests.
qx_benchmark(bench_print_markup ${CMAKE_CURRENT_SOURCE_DIR}/bench_print_markup.cpp
             ${CMAKE_SOURCE_DIR}/tests/support/RealisticPlot.cpp)
target_include_directories(bench_print_markup PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(bench_print_markup PRIVATE quorvex_gui)
