# Script mode: lists the tests of one gtest program and writes the ctest file that runs them, one
# ctest test per test suite: the suite's tests share one process, which the sanitized program
# takes a third of a second to start. The tests of a value-parameterized suite (a name with
# "/", such as the shards of a long test) stay one ctest test each, so they still run side by side.
#
# -D TEST_EXECUTABLE=<program> -D TEST_TIER=<label> -D TEST_TIMEOUT=<seconds> -D OUTPUT=<file>
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${CMAKE_COMMAND} -E env MIVO_TEST_TIER=${TEST_TIER} "${TEST_EXECUTABLE}" --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
set(names)
foreach(line IN LISTS lines)
  # "Suite." starts a suite; "  Name" (maybe "  # GetParam() = …" after it) is one of its tests.
  string(REGEX REPLACE "[ ]+#.*$" "" line "${line}")
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    if(NOT suite MATCHES "/")
      list(APPEND names "${suite}")
    endif()
  elseif(suite MATCHES "/")
    # Matched last, so that CMAKE_MATCH_1 is the test's name (every MATCHES sets it anew).
    if(line MATCHES "^  ([^ ]+)$")
      list(APPEND names "${suite}.${CMAKE_MATCH_1}")
    endif()
  endif()
endforeach()

set(content "")
foreach(name IN LISTS names)
  if(name MATCHES "\\.")
    set(filter "${name}")
  else()
    set(filter "${name}.*")
  endif()
  string(APPEND content
         "add_test([==[${name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
         "set_tests_properties([==[${name}]==] PROPERTIES LABELS ${TEST_TIER} "
         "ENVIRONMENT MIVO_TEST_TIER=${TEST_TIER} TIMEOUT ${TEST_TIMEOUT})\n")
endforeach()
file(WRITE "${OUTPUT}" "${content}")
