# cmake -DWORK=DIR -DCHECK=windows_left_out_check.cmake -P windows_left_out_faults.cmake: runs the
# check on a small tree in DIR with one fault of each kind and files that are fine.
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE ${WORK})
foreach(name built listed unlisted both platform/windows/host data/fixture)
  file(WRITE ${WORK}/tests/${name}_test.cpp "")
endforeach()
file(WRITE ${WORK}/tests/windows_tests.cmake
     "set(ZOBRIX_PORTABLE_TESTS tests/built_test.cpp tests/both_test.cpp tests/gone_test.cpp)\n")
file(WRITE ${WORK}/tests/windows_left_out.cmake
     "set(ZOBRIX_WINDOWS_LEFT_OUT \"tests/listed_test.cpp: a reason\"\n"
     "    \"tests/both_test.cpp: a reason\" \"tests/no_reason_test.cpp\")\n")
set(SOURCE_ROOT ${WORK})
include(${CHECK})
