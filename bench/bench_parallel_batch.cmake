# A pattern conversion of many small plots on one core against the same on every allowed core.
if(TARGET quorvex)
  qx_benchmark(bench_parallel_batch ${CMAKE_CURRENT_SOURCE_DIR}/bench_parallel_batch.cpp)
  target_include_directories(bench_parallel_batch PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(bench_parallel_batch PRIVATE QX_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  add_dependencies(bench_parallel_batch quorvex)
endif()
