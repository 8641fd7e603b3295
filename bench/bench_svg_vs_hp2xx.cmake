# A tiny plot to SVG one process per file, against hp2xx on the same files in the same run.
if(TARGET quorvex)
  qx_benchmark(bench_svg_vs_hp2xx ${CMAKE_CURRENT_SOURCE_DIR}/bench_svg_vs_hp2xx.cpp)
  target_compile_definitions(bench_svg_vs_hp2xx PRIVATE QX_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  add_dependencies(bench_svg_vs_hp2xx quorvex)
endif()
