# Merging many plots into one file from the command line, with and without every page counted.
if(TARGET quorvex)
  qx_benchmark(bench_merge ${CMAKE_CURRENT_SOURCE_DIR}/bench_merge.cpp)
  target_compile_definitions(bench_merge PRIVATE QX_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  add_dependencies(bench_merge quorvex)
endif()
