# The comparison benchmark saves through the document's dialog and paints a view: it needs the
# GUI library.
qx_benchmark(bench_compare ${CMAKE_CURRENT_SOURCE_DIR}/bench_compare.cpp)
target_link_libraries(bench_compare PRIVATE quorvex_gui)
