# The command line as users run it: analysis, small conversions, PNG with pen widths and Group 4
# TIFF copies, each beside the load or the outside program it is measured against.
if(TARGET quorvex)
  qx_benchmark(bench_unattended ${CMAKE_CURRENT_SOURCE_DIR}/bench_unattended.cpp
               ${CMAKE_SOURCE_DIR}/tests/support/RealisticPlot.cpp)
  target_include_directories(bench_unattended PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
  target_compile_definitions(bench_unattended PRIVATE QX_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  add_dependencies(bench_unattended quorvex)
endif()
