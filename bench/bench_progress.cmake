# The progress benchmark loads through the main window: it needs the GUI library.
if(TARGET quorvex_gui)
  qx_benchmark(bench_progress ${CMAKE_CURRENT_SOURCE_DIR}/bench_progress.cpp)
  target_link_libraries(bench_progress PRIVATE quorvex_gui)
endif()
