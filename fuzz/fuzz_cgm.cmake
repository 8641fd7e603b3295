# The CGM plug-in's reader, built from the plug-in's own source (the plug-in itself is loaded at
# run time and cannot be linked); its framing, stick font and DIBs come from the core libraries.
qx_fuzz_target(fuzz_cgm ${CMAKE_CURRENT_LIST_DIR}/fuzz_cgm.cpp ${CMAKE_SOURCE_DIR}/plugins/olrdCGM/CgmReader.cpp)
target_include_directories(fuzz_cgm PRIVATE ${CMAKE_SOURCE_DIR}/plugins/olrdCGM)
