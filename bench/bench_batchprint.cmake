# Batch printing against its peers: one batch of many plots against one print run per plot, and
# raw jobs from one batch against the IPP tool sending one job per run.
if(TARGET quorvex_gui AND TARGET quorvex)
  qx_benchmark(bench_batchprint ${CMAKE_CURRENT_SOURCE_DIR}/bench_batchprint.cpp)
  target_link_libraries(bench_batchprint PRIVATE quorvex_gui)
  target_compile_definitions(bench_batchprint PRIVATE QX_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  add_dependencies(bench_batchprint quorvex)
endif()
