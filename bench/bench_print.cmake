# The print benchmark prints through the view: it needs the GUI library.
qx_benchmark(bench_print ${CMAKE_CURRENT_SOURCE_DIR}/bench_print.cpp)
target_link_libraries(bench_print PRIVATE quorvex_gui)
