# The WebAssembly build (Emscripten): with the web preset the page and its
# program (cmake/web-site.cmake); with the web-tests preset the floors of
# the program and the tests of the portable parts, run under Node. The tests'
# machine runs on the POSIX host's file layer, which reaches the real files
# through Node (NODERAWFS), as the Windows build's runs on the Windows one.

include(cmake/floors.cmake)

# Catching exceptions is off in Emscripten unless asked for; the program and
# the tests throw and catch.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# Debian's em++ runs its JavaScript tools with the installed node, which
# looks for their modules (acorn) in Debian's folder only when told.
set(ZOBRIX_NODE_PATH /usr/share/nodejs CACHE PATH "Where em++'s JavaScript tools find their modules")
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${ZOBRIX_NODE_PATH})

# The page (the web preset): the program on the web host, and the site.
option(ZOBRIX_WEB_SITE "Build the page and its program instead of the tests" OFF)
if(ZOBRIX_WEB_SITE)
  include(cmake/web-site.cmake)
  return()
endif()

# The floors of the program (cmake/floors-list.cmake) on the POSIX host, as
# on Linux.
zobrix_make_floors(posix)

add_library(zobrix_portable INTERFACE)
target_link_libraries(zobrix_portable INTERFACE zobrix_app zobrix_rewrite zobrix_report
                                                zobrix_shell zobrix_cartridge zobrix_text
                                                zobrix_posix_test_machine zobrix_test_machine
                                                zobrix_posix_host zobrix_platform)
target_include_directories(zobrix_portable INTERFACE ${CMAKE_SOURCE_DIR}/src)

if(ZOBRIX_BUILD_TESTS)
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(WARNING "node was not found: the tests build but ctest cannot run them")
  endif()
  enable_testing()
  # GoogleTest from its source tree, as the Windows build has it.
  set(ZOBRIX_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source tree")
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # Emscripten has no threads here: GoogleTest is built without them.
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  add_subdirectory(${ZOBRIX_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  include(GoogleTest)

  # The same test files as the Windows build's; the test helpers read file
  # modes as on POSIX.
  include(tests/windows_tests.cmake)
  zobrix_add_portable_tests("${CMAKE_SOURCE_DIR}/tests/data"
                            ${CMAKE_SOURCE_DIR}/tests/support/file_mode.cpp)
  # NODERAWFS: the file calls reach the real files, so the real images are
  # read where they lie and the test folders are made below /tmp. The module
  # is for Node alone and compiled at once: the loader then reads the .wasm
  # from disk, where it would otherwise fetch it by a file path, which Node
  # 20's fetch refuses. EXIT_RUNTIME: main's return is the exit code and the
  # output is flushed. Memory grows for the large images of the tests.
  target_link_options(zobrix_portable_tests PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0
                      -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1)
  # The cases that cannot run in this build, each with its reason; the rest
  # of their files runs.
  set(ZOBRIX_WEB_LEFT_OUT
      "RewriteLockTest.TitleEditorEndsAtOnceOnAFileAnotherRunHolds: Emscripten's file locks are no-ops, so another run's lock cannot be held"
      "RewriteConcurrencyTest.MachinesInThreadsEachRewriteTheirOwnFile: this build has no threads, as a page without cross-origin isolation has none")
  message(STATUS "Test cases left out of the web build:")
  set(left_out_filter "")
  foreach(entry IN LISTS ZOBRIX_WEB_LEFT_OUT)
    message(STATUS "  ${entry}")
    string(REGEX REPLACE ":.*" "" left_out_case "${entry}")
    string(APPEND left_out_filter ":${left_out_case}")
  endforeach()
  # One ctest test per case, as in the other builds: a failure is named by
  # its case, and the cases share the processors. A run of Node that loads
  # the module takes about 0.2 s.
  string(REGEX REPLACE "^:" "-" left_out_filter "${left_out_filter}")
  gtest_discover_tests(zobrix_portable_tests DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
                       TEST_FILTER "${left_out_filter}" PROPERTIES TIMEOUT 300)
endif()
