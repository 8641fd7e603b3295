# Raster pages through the built program: Group 4 sheets to 8-bit TIFF beside the same to 1 bit,
# and PDF pages to one 8-bit TIFF beside Ghostscript.
if(TARGET quorvex)
  qx_benchmark(bench_raster_pages ${CMAKE_CURRENT_SOURCE_DIR}/bench_raster_pages.cpp)
  target_include_directories(bench_raster_pages PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(bench_raster_pages PRIVATE QX_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  add_dependencies(bench_raster_pages quorvex)
endif()
