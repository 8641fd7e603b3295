# The markup element list fills a table widget: it needs the GUI library.
qx_benchmark(bench_markup_list ${CMAKE_CURRENT_SOURCE_DIR}/bench_markup_list.cpp)
target_link_libraries(bench_markup_list PRIVATE quorvex_gui)
