# The JPEG 2000 plug-in's decoder and its walk of the JP2 header boxes, built from the plug-in's
# own source (the plug-in itself is loaded at run time and cannot be linked).
qx_fuzz_target(fuzz_jpeg2000 ${CMAKE_CURRENT_LIST_DIR}/fuzz_jpeg2000.cpp
  ${CMAKE_SOURCE_DIR}/plugins/olrwJPEG2000/Jpeg2000Codec.cpp)
target_include_directories(fuzz_jpeg2000 PRIVATE ${CMAKE_SOURCE_DIR}/plugins/olrwJPEG2000)
target_link_libraries(fuzz_jpeg2000 PRIVATE PkgConfig::OPENJP2)
