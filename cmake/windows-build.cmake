# The Windows build: the Windows host's pieces and the parts of the program
# that use no host, with their tests, run under Wine.

include(cmake/floors.cmake)

# The floors of the program (cmake/floors-list.cmake), the same as in the
# Linux build; only the host differs.
zobrix_make_floors(windows)
# shell32: the command line's words and the user's local folder; bcrypt: random
# names for work and temporary files.
target_link_libraries(zobrix_windows_host PUBLIC shell32 bcrypt)

# zobrix.exe: the same main as on Linux, on the Windows host; linked
# statically, so that it needs no DLL beside the system's own.
add_executable(zobrix src/app/main.cpp)
target_link_libraries(zobrix PRIVATE zobrix_app zobrix_windows_host zobrix_platform)
target_link_options(zobrix PRIVATE -static)
# Its version information, manifest and icon (packaging/windows/).
include(packaging/windows/resources.cmake)
target_sources(zobrix PRIVATE ${ZOBRIX_WINDOWS_RESOURCES})

# The tests of the portable parts see every floor, as on Linux.
add_library(zobrix_portable INTERFACE)
# The test machine runs on the Windows file layer.
target_link_libraries(zobrix_portable INTERFACE zobrix_app zobrix_rewrite zobrix_report
                                                zobrix_shell zobrix_cartridge zobrix_text
                                                zobrix_windows_test_machine zobrix_test_machine
                                                zobrix_windows_host zobrix_platform)
target_include_directories(zobrix_portable INTERFACE ${CMAKE_SOURCE_DIR}/src)
add_library(zobrix_windows INTERFACE)
target_link_libraries(zobrix_windows INTERFACE zobrix_windows_host zobrix_platform)
target_include_directories(zobrix_windows INTERFACE ${CMAKE_SOURCE_DIR}/src)

if(ZOBRIX_BUILD_TESTS)
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(WARNING "wine was not found: the tests build but ctest cannot run them")
  endif()
  enable_testing()
  # find_package(GTest) would find the build machine's own GoogleTest:
  # the cross build compiles it from the source tree instead.
  set(ZOBRIX_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source tree")
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${ZOBRIX_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  include(GoogleTest)

  # The tests of the portable parts, the same files as in the Linux build; the others are left
  # out by name, each with its reason.
  include(tests/windows_tests.cmake)
  include(tests/windows_left_out.cmake)
  message(STATUS "Test files left out of the Windows build:")
  foreach(entry IN LISTS ZOBRIX_WINDOWS_LEFT_OUT)
    message(STATUS "  ${entry}")
  endforeach()
  # The real images and patches, named as Wine's drive Z: shows them.
  zobrix_add_portable_tests("Z:${CMAKE_SOURCE_DIR}/tests/data")
  gtest_discover_tests(zobrix_portable_tests DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
                       PROPERTIES TIMEOUT 300)

  add_subdirectory(tests/platform/windows)
endif()

# The zip: zobrix.exe with its README, manual and licence.
include(cmake/windows-package.cmake)
if(ZOBRIX_BUILD_TESTS)
  # The same cases on the Linux zobrix and on zobrix.exe, byte for byte, and those only Windows
  # has.
  add_subdirectory(tests/cross_host)
endif()
