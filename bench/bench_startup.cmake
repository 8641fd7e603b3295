# Start-up and hand-over: the program's own application object, window and socket.
if(TARGET quorvex_gui)
  qx_benchmark(bench_startup ${CMAKE_CURRENT_SOURCE_DIR}/bench_startup.cpp
               ${CMAKE_SOURCE_DIR}/tests/support/RealisticPlot.cpp)
  target_link_libraries(bench_startup PRIVATE quorvex_gui)
  target_include_directories(bench_startup PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(bench_startup PRIVATE QX_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  add_dependencies(bench_startup quorvex)
endif()
