# The ZIP plug-in's reading exports, built from the plug-in's own source (the plug-in itself is
# loaded at run time and cannot be linked), with each extracted entry loaded as a conversion would.
qx_fuzz_target(fuzz_archive ${CMAKE_CURRENT_LIST_DIR}/fuzz_archive.cpp ${CMAKE_SOURCE_DIR}/plugins/olrwZIP/olrwZIP.cpp)
target_link_libraries(fuzz_archive PRIVATE PkgConfig::LIBZIP)
