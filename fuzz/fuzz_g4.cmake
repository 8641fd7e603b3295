# Group 4 decoder and CALS reader targets.
qx_fuzz_target(fuzz_g4 ${CMAKE_CURRENT_LIST_DIR}/fuzz_g4.cpp)
qx_fuzz_target(fuzz_cals ${CMAKE_CURRENT_LIST_DIR}/fuzz_cals.cpp)
