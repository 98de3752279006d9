# The Windows build: the Windows host's pieces and the parts of the program
# that use no host, with their tests, run under Wine.

# Parts of the program that need no host at all and compile for Windows
# as they are.
set(ZOBRIX_PORTABLE_SOURCES
    src/cartridge/header_tables.cpp
    src/platform/cp437.cpp
    src/platform/dos_errors.cpp
    src/platform/dos_pattern.cpp
    src/platform/key_decoder.cpp
    src/platform/text_page.cpp
    src/report/listing_fields.cpp
    src/report/listing_sort.cpp
    src/rewrite/ips_patch.cpp
    src/shell/progress_percent.cpp
    src/shell/screens/help_frame_image.cpp
    src/shell/screens/info_screen_image.cpp
    src/shell/screens/usage_screen_image.cpp
    src/text/text_helpers.cpp)
add_library(zobrix_portable STATIC ${ZOBRIX_PORTABLE_SOURCES})
target_include_directories(zobrix_portable PUBLIC ${CMAKE_SOURCE_DIR}/src)

file(GLOB ZOBRIX_WINDOWS_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/windows/*.cpp)
add_library(zobrix_windows STATIC ${ZOBRIX_WINDOWS_SOURCES})
target_link_libraries(zobrix_windows PUBLIC zobrix_portable shell32)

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

  # The tests of the portable parts, the same files as in the Linux build.
  set(ZOBRIX_PORTABLE_TESTS
      tests/case_names_test.cpp
      tests/cartridge/header_tables_test.cpp
      tests/platform/cp437_test.cpp
      tests/platform/key_decoder_test.cpp
      tests/platform/text_page_test.cpp
      tests/report/listing_fields_test.cpp
      tests/report/listing_sort_test.cpp
      tests/shell/progress_percent_test.cpp
      tests/shell/screen_images_test.cpp
      tests/text/text_helpers_test.cpp)
  add_executable(zobrix_portable_tests ${ZOBRIX_PORTABLE_TESTS})
  target_include_directories(zobrix_portable_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(zobrix_portable_tests PRIVATE zobrix_portable GTest::gtest
                                                      GTest::gtest_main)
  gtest_discover_tests(zobrix_portable_tests DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
                       PROPERTIES TIMEOUT 300)

  add_subdirectory(tests/platform/windows)
endif()
