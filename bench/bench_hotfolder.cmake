# Hot-folder printing: the program's own watcher, queue and application objects.
if(TARGET quorvex_gui)
  qx_benchmark(bench_hotfolder ${CMAKE_CURRENT_SOURCE_DIR}/bench_hotfolder.cpp)
  target_link_libraries(bench_hotfolder PRIVATE quorvex_gui)
endif()
