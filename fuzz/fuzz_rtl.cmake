# The plot-file raster interpreter (escape sequences, raster rows, soft fonts).
qx_fuzz_target(fuzz_rtl ${CMAKE_CURRENT_LIST_DIR}/fuzz_rtl.cpp)
