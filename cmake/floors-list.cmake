# The floors of src/, written once: the Linux build, the Windows build
# (through cmake/floors.cmake) and tools/floors_check.cmake all read this
# list.
#   zobrix_list_floor(NAME DIRS dir... [USES floor...] [HOST host]
#                     [EXCLUDE file...] [HOST_HEADERS file...])
# DIRS: the folders below src/ that make the floor. USES: the floors its
# code may include besides its own. HOST: the floor belongs to one host
# (posix, windows or web); it is built only for that host, and only the floors
# of a host include that host's system headers. EXCLUDE: sources built
# apart. HOST_HEADERS: files of a portable floor that pick a host's header
# under that host's #if.
set(ZOBRIX_FLOOR_NAMES "")
macro(zobrix_list_floor name)
  cmake_parse_arguments(ZOBRIX_ENTRY "" "HOST" "DIRS;USES;EXCLUDE;HOST_HEADERS" ${ARGN})
  list(APPEND ZOBRIX_FLOOR_NAMES ${name})
  foreach(field DIRS USES HOST EXCLUDE HOST_HEADERS)
    set(ZOBRIX_FLOOR_${name}_${field} "${ZOBRIX_ENTRY_${field}}")
  endforeach()
endmacro()

# The ground: the machine and the services' interfaces at its root, and the
# portable pieces by concept: files and block I/O, the screen and its
# renderer, keys, DOS names and errors. The page size is asked of whichever
# host the program runs on.
zobrix_list_floor(platform DIRS platform platform/files platform/screen platform/keys platform/dos
                  HOST_HEADERS platform/files/aligned_buffer.cpp)
# The POSIX host: files, drives, work files, the terminal and signals.
zobrix_list_floor(posix_host DIRS platform/posix USES platform HOST posix)
# The Windows host: files, drives, work files, the console.
zobrix_list_floor(windows_host DIRS platform/windows USES platform HOST windows)
# The web host: the browser's file handles, the page's screen and keys.
zobrix_list_floor(web_host DIRS platform/web USES platform HOST web)
zobrix_list_floor(text DIRS text USES platform)
# The ROM image model and the screens stand side by side: neither includes
# the other.
zobrix_list_floor(cartridge DIRS cartridge USES platform text)
zobrix_list_floor(shell DIRS shell shell/screens USES platform text)
# The two command floors, neither calling the other.
zobrix_list_floor(rewrite DIRS rewrite USES shell cartridge platform text)
zobrix_list_floor(report DIRS report USES shell cartridge platform text)
# The entry; main.cpp, which makes the host's machine, is the program's own.
zobrix_list_floor(app DIRS app USES rewrite report shell cartridge platform text
                  EXCLUDE app/main.cpp)
# The test machine: linked by the tests, the fuzz targets and the tools
# that draw screens, never by the program. Its interface is the same on
# both hosts; each host builds it on its own file layer.
zobrix_list_floor(test_machine DIRS platform/testing USES platform)
zobrix_list_floor(posix_test_machine DIRS platform/testing/posix
                  USES platform posix_host test_machine HOST posix)
zobrix_list_floor(windows_test_machine DIRS platform/testing/windows
                  USES platform windows_host test_machine HOST windows)
