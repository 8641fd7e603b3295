# The markup editing benchmark drives a view: it needs the GUI library.
qx_benchmark(bench_view_markup ${CMAKE_CURRENT_SOURCE_DIR}/bench_view_markup.cpp)
target_link_libraries(bench_view_markup PRIVATE quorvex_gui)
