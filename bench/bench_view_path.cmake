# The path highlighting benchmark traces through a document: it needs the GUI library.
qx_benchmark(bench_view_path ${CMAKE_CURRENT_SOURCE_DIR}/bench_view_path.cpp)
target_link_libraries(bench_view_path PRIVATE quorvex_gui)
