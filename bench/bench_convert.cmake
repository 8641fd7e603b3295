# Command-line conversion of many files: one run over a pattern against one run per file.
if(TARGET quorvex)
  qx_benchmark(bench_convert ${CMAKE_CURRENT_SOURCE_DIR}/bench_convert.cpp)
  target_compile_definitions(bench_convert PRIVATE QX_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  add_dependencies(bench_convert quorvex)
endif()
