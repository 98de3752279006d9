# The zip of the Windows program: `cpack -G ZIP` in the build directory packs zobrix.exe, the
# Windows user's README (packaging/windows/README.txt), the manual as plain text and the licence,
# all text with CR LF line ends.

# The manual page rendered as plain text: no bold, underline or colour codes, UTF-8 for the few
# characters beyond ASCII (quotes, the shade of the title editor). The register windows=1 makes it
# the Windows text, without the paragraphs that hold on POSIX only; HY=0 keeps paths unbroken.
find_program(ZOBRIX_GROFF groff)
if(NOT ZOBRIX_GROFF)
  message(FATAL_ERROR "groff renders the manual for the Windows zip: apt-get install groff-base")
endif()
set(ZOBRIX_WINDOWS_TEXT ${CMAKE_SOURCE_DIR}/cmake/windows-text.cmake)
set(package_dir ${CMAKE_BINARY_DIR}/packaging)
add_custom_command(
  OUTPUT ${package_dir}/MANUAL.txt
  COMMAND ${CMAKE_COMMAND} -E make_directory ${package_dir}
  COMMAND ${ZOBRIX_GROFF} -man -Tutf8 -P-cbou -rwindows=1 -rHY=0 ${CMAKE_SOURCE_DIR}/docs/zobrix.1
          > ${package_dir}/zobrix.1.txt
  COMMAND ${CMAKE_COMMAND} -DIN=${package_dir}/zobrix.1.txt -DOUT=${package_dir}/MANUAL.txt
          -DBOM=ON -P ${ZOBRIX_WINDOWS_TEXT}
  DEPENDS ${CMAKE_SOURCE_DIR}/docs/zobrix.1 ${ZOBRIX_WINDOWS_TEXT}
  COMMENT "Rendering the manual as text")
set(ZOBRIX_PACKAGE_TEXTS ${package_dir}/MANUAL.txt)
foreach(text packaging/windows/README.txt:README.txt LICENSE:LICENSE.txt)
  string(REGEX REPLACE ":.*" "" source ${text})
  string(REGEX REPLACE ".*:" "" target ${text})
  add_custom_command(
    OUTPUT ${package_dir}/${target}
    COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/${source} -DOUT=${package_dir}/${target}
            -P ${ZOBRIX_WINDOWS_TEXT}
    DEPENDS ${CMAKE_SOURCE_DIR}/${source} ${ZOBRIX_WINDOWS_TEXT}
    COMMENT "Writing ${target}")
  list(APPEND ZOBRIX_PACKAGE_TEXTS ${package_dir}/${target})
endforeach()
add_custom_target(zobrix_package_texts ALL DEPENDS ${ZOBRIX_PACKAGE_TEXTS})

# Everything in one folder, zobrix.exe beside its texts.
install(TARGETS zobrix RUNTIME DESTINATION .)
install(FILES ${ZOBRIX_PACKAGE_TEXTS} DESTINATION .)

set(CPACK_PACKAGE_NAME zobrix)
set(CPACK_PACKAGE_VENDOR "ZOBRIX developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Game Boy ROM image utility")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME zobrix-${PROJECT_VERSION}-win64)
set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES ON)
include(CPack)

if(ZOBRIX_BUILD_TESTS)
  add_test(NAME windows_zip
           COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                   -DWORK=${CMAKE_BINARY_DIR}/zip-test -DCPACK=${CMAKE_CPACK_COMMAND}
                   -P ${CMAKE_SOURCE_DIR}/tests/packaging/windows_zip_test.cmake)
  set_tests_properties(windows_zip PROPERTIES TIMEOUT 300)
  # The version information, manifest and icon read back out of the built program.
  add_test(NAME windows_exe_resources
           COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:zobrix> -DOBJDUMP=${CMAKE_OBJDUMP}
                   -DVERSION=${PROJECT_VERSION} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                   -P ${CMAKE_SOURCE_DIR}/tests/packaging/windows_resources_test.cmake)
endif()
