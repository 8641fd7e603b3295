# The view benchmark paints a window: it needs the GUI library.
qx_benchmark(bench_view ${CMAKE_CURRENT_SOURCE_DIR}/bench_view.cpp)
target_link_libraries(bench_view PRIVATE quorvex_gui)
