# The manual page as a reader sees it: rendered with groff, every path with
# a backslash reads as written. A doubled backslash in the source is the
# fault to catch: groff reads "\\F" as a font change and "C:\\FIXED.GB"
# shows as "C:XED.GB".
#   cmake -DMANUAL=docs/zobrix.1 -DEXPECT="C:\FIXED.GB;..." -P manual_text_check.cmake
if(NOT EXISTS "${MANUAL}")
  message(FATAL_ERROR "no manual page at ${MANUAL}")
endif()
find_program(GROFF groff)
if(NOT GROFF)
  message(FATAL_ERROR "groff is needed to render the manual page (Debian package groff-base)")
endif()

file(STRINGS "${MANUAL}" source_lines)
set(faults 0)
set(number 0)
foreach(line IN LISTS source_lines)
  math(EXPR number "${number} + 1")
  string(FIND "${line}" "\\\\" doubled)
  if(NOT doubled EQUAL -1)
    message("${MANUAL}:${number}: a doubled backslash renders as an escape: ${line}")
    math(EXPR faults "${faults} + 1")
  endif()
endforeach()

execute_process(COMMAND ${GROFF} -man -Tutf8 -P-cbou "${MANUAL}"
                OUTPUT_VARIABLE rendered RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "groff failed on ${MANUAL}: ${errors}")
endif()
foreach(text IN LISTS EXPECT)
  string(FIND "${rendered}" "${text}" at)
  if(at EQUAL -1)
    message("the rendered manual page does not show ${text}")
    math(EXPR faults "${faults} + 1")
  endif()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "manual_text_check: ${faults} fault(s)")
endif()
message(STATUS "the manual page renders every path as written")
