# The resources of zobrix.exe, compiled with windres: version information from the project's own
# version and licence, the application manifest and the icon drawn in zobrix-icon.txt. Sets
# ZOBRIX_WINDOWS_RESOURCES to the object file that the program links.
set(ZOBRIX_RESOURCE_SOURCE ${CMAKE_CURRENT_LIST_DIR})
set(resource_dir ${CMAKE_BINARY_DIR}/packaging/windows)

# The licence's name and copyright line, as LICENSE has them.
file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE ZOBRIX_LICENCE LIMIT_COUNT 1)
file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE ZOBRIX_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
if(NOT ZOBRIX_LICENCE OR NOT ZOBRIX_COPYRIGHT)
  message(FATAL_ERROR "LICENSE names no licence or no copyright holder")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
set(ZOBRIX_VENDOR "ZOBRIX developers")
set(ZOBRIX_DESCRIPTION "ZOBRIX, Game Boy ROM image utility")
# Windows numbers a version in four parts.
set(version_parts ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH}
                  ${PROJECT_VERSION_TWEAK})
list(TRANSFORM version_parts REPLACE "^$" "0")
list(LENGTH version_parts part_count)
while(part_count LESS 4)
  list(APPEND version_parts 0)
  list(LENGTH version_parts part_count)
endwhile()
list(JOIN version_parts "," ZOBRIX_COMMA_VERSION)
list(JOIN version_parts "." ZOBRIX_FOUR_PART_VERSION)

set(ZOBRIX_MANIFEST ${resource_dir}/zobrix.exe.manifest)
set(ZOBRIX_ICON_RC ${resource_dir}/zobrix-icon.rc)
configure_file(${ZOBRIX_RESOURCE_SOURCE}/zobrix.exe.manifest.in ${ZOBRIX_MANIFEST} @ONLY)
configure_file(${ZOBRIX_RESOURCE_SOURCE}/zobrix.rc.in ${resource_dir}/zobrix.rc @ONLY)

add_custom_command(
  OUTPUT ${ZOBRIX_ICON_RC}
  COMMAND ${CMAKE_COMMAND} -DIN=${ZOBRIX_RESOURCE_SOURCE}/zobrix-icon.txt -DOUT=${ZOBRIX_ICON_RC}
          -P ${ZOBRIX_RESOURCE_SOURCE}/icon-resource.cmake
  DEPENDS ${ZOBRIX_RESOURCE_SOURCE}/zobrix-icon.txt ${ZOBRIX_RESOURCE_SOURCE}/icon-resource.cmake
  COMMENT "Drawing the icon of zobrix.exe")
# windres is run here rather than as the RC language, which would hand it the C++ compiler's
# warning options.
set(ZOBRIX_WINDOWS_RESOURCES ${resource_dir}/zobrix-resources.o)
add_custom_command(
  OUTPUT ${ZOBRIX_WINDOWS_RESOURCES}
  COMMAND ${CMAKE_RC_COMPILER} -O coff -i ${resource_dir}/zobrix.rc -o ${ZOBRIX_WINDOWS_RESOURCES}
  DEPENDS ${resource_dir}/zobrix.rc ${ZOBRIX_MANIFEST} ${ZOBRIX_ICON_RC}
  COMMENT "Compiling the resources of zobrix.exe")
set_source_files_properties(${ZOBRIX_WINDOWS_RESOURCES} PROPERTIES EXTERNAL_OBJECT TRUE
                                                                   GENERATED TRUE)
