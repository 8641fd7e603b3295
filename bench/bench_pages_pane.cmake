# The Pages pane is filled by the main frame: it needs the GUI library.
qx_benchmark(bench_pages_pane ${CMAKE_CURRENT_SOURCE_DIR}/bench_pages_pane.cpp)
target_link_libraries(bench_pages_pane PRIVATE quorvex_gui)
