# Checks the sources in SOURCE_ROOT (a src folder) against the floors of
# cmake/floors-list.cmake, the list both builds make their libraries from.
# The compiler finds a wrong include in a .cpp file; this check finds what
# the include roots cannot: a header that includes a floor its own floor
# does not use (a header is compiled only where it is included, often on a
# floor above that may see both), a file in no floor's folder (no build
# compiles it), a POSIX or Windows system header outside the floors of its
# host (the compiler of that host finds it), and a file over 400 lines.
# Prints every fault; fails if any.
#   cmake -DSOURCE_ROOT=<src> [-DFLOORS_LIST=<list>] -P floors_check.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT SOURCE_ROOT)
  message(FATAL_ERROR "floors_check: SOURCE_ROOT is not set")
endif()
if(NOT FLOORS_LIST)
  set(FLOORS_LIST ${CMAKE_CURRENT_LIST_DIR}/../cmake/floors-list.cmake)
endif()
include(${FLOORS_LIST})

set(MaxLines 400)
set(HostHeaders_posix
    "unistd\\.h|sys/[a-z_/]+\\.h|linux/[a-z_/]+\\.h|fcntl\\.h|dirent\\.h|termios\\.h|signal\\.h|pwd\\.h|poll\\.h|pthread\\.h")
set(HostHeaders_windows "windows\\.h|win[a-z0-9]*\\.h|bcrypt\\.h|shellapi\\.h|shlobj\\.h|sddl\\.h|io\\.h")
set(HostHeaders_web "emscripten\\.h|emscripten/[a-z_/]+\\.h")
set(HostName_posix POSIX)
set(HostName_windows Windows)
set(HostName_web web)

# The floor of each folder, as Floor_<folder>.
foreach(floor IN LISTS ZOBRIX_FLOOR_NAMES)
  foreach(dir IN LISTS ZOBRIX_FLOOR_${floor}_DIRS)
    set(Floor_${dir} ${floor})
  endforeach()
endforeach()

# The floor of a path below src/ ("platform/posix/x.h" lies on posix_host);
# empty for a path in no floor's folder.
function(floor_of path out)
  get_filename_component(dir ${path} DIRECTORY)
  set(${out} "${Floor_${dir}}" PARENT_SCOPE)
endfunction()

# Adds one to the count of faults.
macro(count_fault text)
  message("${text}")
  math(EXPR faults "${faults} + 1")
endmacro()

# The fault of a quoted include, if any: a header in no floor's folder, or
# on a floor that `from` neither is nor uses.
function(check_floor_include source from header)
  floor_of(${header} to)
  if(NOT to)
    count_fault("${source}: includes ${header}, which lies in no floor's folder")
  elseif(NOT to STREQUAL from AND NOT to IN_LIST ZOBRIX_FLOOR_${from}_USES)
    count_fault("${source}: includes ${header} (floor ${to}, which ${from} does not use)")
  endif()
  set(faults ${faults} PARENT_SCOPE)
endfunction()

# The fault of a system header, if any: a host's header outside the floors
# of that host, unless the floor names the file among its HOST_HEADERS.
function(check_host_include source from header)
  foreach(host posix windows web)
    if(header MATCHES "^(${HostHeaders_${host}})$" AND
       NOT ZOBRIX_FLOOR_${from}_HOST STREQUAL host AND
       NOT source IN_LIST ZOBRIX_FLOOR_${from}_HOST_HEADERS)
      count_fault("${source}: includes the ${HostName_${host}} header <${header}> outside the ${HostName_${host}} host")
    endif()
  endforeach()
  set(faults ${faults} PARENT_SCOPE)
endfunction()

# Every fault of one file below SOURCE_ROOT.
function(check_file source)
  floor_of(${source} from)
  file(READ ${SOURCE_ROOT}/${source} text)
  string(REGEX MATCHALL "\n" line_ends "${text}")
  list(LENGTH line_ends lines)
  if(lines GREATER MaxLines)
    count_fault("${source}: ${lines} lines, more than ${MaxLines}")
  endif()
  if(NOT from)
    count_fault("${source}: lies in no floor's folder, so no build compiles it")
    set(faults ${faults} PARENT_SCOPE)
    return()
  endif()
  file(STRINGS ${SOURCE_ROOT}/${source} includes REGEX "^#include ")
  foreach(include IN LISTS includes)
    if(include MATCHES "^#include \"([^\"]+)\"")
      check_floor_include(${source} ${from} ${CMAKE_MATCH_1})
    elseif(include MATCHES "^#include <([^>]+)>")
      check_host_include(${source} ${from} ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(faults ${faults} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_ROOT} ${SOURCE_ROOT}/*.h ${SOURCE_ROOT}/*.cpp)
list(SORT sources)
set(faults 0)
foreach(source IN LISTS sources)
  check_file(${source})
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "floors_check: ${faults} fault(s)")
endif()
list(LENGTH sources checked)
message("floors_check: ${checked} files keep their floors")
