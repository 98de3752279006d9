# cmake -DSOURCE_ROOT=DIR -P windows_left_out_check.cmake: fails when a test file below
# DIR/tests is neither built for Windows (DIR/tests/windows_tests.cmake, or below
# tests/platform/windows/) nor listed with its reason in DIR/tests/windows_left_out.cmake, when a
# file is both, and when either list names a file that does not exist.
cmake_minimum_required(VERSION 3.20)
include(${SOURCE_ROOT}/tests/windows_tests.cmake)
include(${SOURCE_ROOT}/tests/windows_left_out.cmake)

file(GLOB_RECURSE test_files RELATIVE ${SOURCE_ROOT} ${SOURCE_ROOT}/tests/*_test.cpp)
list(FILTER test_files EXCLUDE REGEX "^tests/data/")
set(left_out "")
set(faults "")
foreach(entry IN LISTS ZOBRIX_WINDOWS_LEFT_OUT)
  string(REGEX MATCH "^([^:]+): (.+)$" matched "${entry}")
  if(NOT matched)
    list(APPEND faults "entry without a reason: '${entry}'")
    continue()
  endif()
  list(APPEND left_out ${CMAKE_MATCH_1})
endforeach()
foreach(listed IN LISTS left_out ZOBRIX_PORTABLE_TESTS)
  if(NOT EXISTS ${SOURCE_ROOT}/${listed})
    list(APPEND faults "${listed}: listed, but there is no such file")
  endif()
endforeach()
foreach(test_file IN LISTS test_files)
  set(built FALSE)
  if(test_file MATCHES "^tests/platform/windows/" OR test_file IN_LIST ZOBRIX_PORTABLE_TESTS)
    set(built TRUE)
  endif()
  if(built AND test_file IN_LIST left_out)
    list(APPEND faults "${test_file}: built for Windows and listed as left out")
  elseif(NOT built AND NOT test_file IN_LIST left_out)
    list(APPEND faults "${test_file}: neither built for Windows nor listed with a reason")
  endif()
endforeach()

list(LENGTH faults fault_count)
if(fault_count GREATER 0)
  list(JOIN faults "\n  " fault_text)
  message(FATAL_ERROR "windows_left_out_check: ${fault_count} fault(s):\n  ${fault_text}\n"
                      "Add a test file to tests/windows_tests.cmake if it builds and passes "
                      "for Windows, else to tests/windows_left_out.cmake with its reason.")
endif()
list(LENGTH test_files test_count)
list(LENGTH left_out left_out_count)
message(STATUS "windows_left_out_check: ${test_count} test files, ${left_out_count} left out "
               "of the Windows build with their reasons")
