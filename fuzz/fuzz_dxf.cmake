# The DXF reader plug-in's parse and drawing, built from the plug-in's own sources (the plug-in
# itself is loaded at run time and cannot be linked); the stick font and colour table come with
# the core libraries.
find_path(DXFLIB_INCLUDE_DIR dxflib/dl_dxf.h REQUIRED)
find_library(DXFLIB_LIBRARY dxflib REQUIRED)
qx_fuzz_target(fuzz_dxf ${CMAKE_CURRENT_LIST_DIR}/fuzz_dxf.cpp
  ${CMAKE_SOURCE_DIR}/plugins/olrdDXF/DxfDrawing.cpp ${CMAKE_SOURCE_DIR}/plugins/olrdDXF/DxfText.cpp)
target_include_directories(fuzz_dxf PRIVATE ${CMAKE_SOURCE_DIR}/plugins/olrdDXF ${DXFLIB_INCLUDE_DIR})
target_link_libraries(fuzz_dxf PRIVATE ${DXFLIB_LIBRARY})
