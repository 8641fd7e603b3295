# The sortable list benchmark sorts the rows of a list widget: it needs the GUI library.
qx_benchmark(bench_sortlist ${CMAKE_CURRENT_SOURCE_DIR}/bench_sortlist.cpp)
target_link_libraries(bench_sortlist PRIVATE quorvex_gui)
