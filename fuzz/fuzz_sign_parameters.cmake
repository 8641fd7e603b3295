# The PDF signer's parameter-file reader, built from the signer's own source.
qx_fuzz_target(fuzz_sign_parameters ${CMAKE_CURRENT_LIST_DIR}/fuzz_sign_parameters.cpp
               ${CMAKE_SOURCE_DIR}/tools/viVIVOriv/SignParameters.cpp)
target_include_directories(fuzz_sign_parameters PRIVATE ${CMAKE_SOURCE_DIR}/tools/viVIVOriv)
