# Runs after a test program is built: lists its tests and writes one CTest test per test suite.
# A suite runs in one process: each start of a sanitized test program maps and relocates a large
# image, which costs more than most tests, and a suite's tests share their fixture anyway.
#   cmake -DTEST_PROGRAM=<file> -DTEST_PREFIX=<name> -DTEST_TIMEOUT=<s> -DTEST_FILE=<out> -P TestSuites.cmake
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${TEST_PROGRAM} --gtest_list_tests
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result
  TIMEOUT 120)
if(NOT result EQUAL 0)
  file(REMOVE ${TEST_FILE})
  message(FATAL_ERROR "${TEST_PROGRAM} could not list its tests (${result}):\n${errors}")
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(tests "")
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end with a dot (a typed suite adds a comment).
  if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
    set(suite ${CMAKE_MATCH_1})
    set(name "${TEST_PREFIX}/${suite}")
    string(APPEND tests
      "add_test([==[${name}]==] [==[${TEST_PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen"
      " TIMEOUT ${TEST_TIMEOUT})\n")
  endif()
endforeach()
file(WRITE ${TEST_FILE} "${tests}")
