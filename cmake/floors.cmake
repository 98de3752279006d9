# zobrix_floor(NAME DIRS dir... [USES floor...] [EXCLUDE file...]): a static
# library zobrix_NAME of the sources in the given folders below src/. Its
# code includes its own headers and those of the floors it USES, and no
# others: each library gets an include root of its own, holding only links
# to its folders, and reaches the roots of the floors it uses through its
# PRIVATE links.
set(ZOBRIX_FLOORS "")

function(zobrix_floor name)
  cmake_parse_arguments(FLOOR "" "" "DIRS;USES;EXCLUDE" ${ARGN})
  set(sources "")
  set(root ${CMAKE_BINARY_DIR}/floors/${name})
  foreach(dir IN LISTS FLOOR_DIRS)
    file(GLOB dir_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp)
    list(APPEND sources ${dir_sources})
  endforeach()
  foreach(excluded IN LISTS FLOOR_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/src/${excluded})
  endforeach()
  # The root holds a folder for each of the floor's folders with links to
  # its headers alone, so that a floor whose folder lies inside another's
  # (platform/posix inside platform) is seen only by the floors that use it.
  foreach(dir IN LISTS FLOOR_DIRS)
    string(REGEX REPLACE "/.*" "" top_dir ${dir})
    # A root from before: one link to the whole folder.
    if(IS_SYMLINK ${root}/${top_dir})
      file(REMOVE ${root}/${top_dir})
    endif()
    file(MAKE_DIRECTORY ${root}/${dir})
    file(GLOB dir_headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.h)
    foreach(header IN LISTS dir_headers)
      get_filename_component(header_name ${header} NAME)
      if(NOT IS_SYMLINK ${root}/${dir}/${header_name})
        file(CREATE_LINK ${header} ${root}/${dir}/${header_name} SYMBOLIC)
      endif()
    endforeach()
  endforeach()
  add_library(zobrix_${name} STATIC ${sources})
  target_include_directories(zobrix_${name} INTERFACE ${root})
  target_include_directories(zobrix_${name} PRIVATE ${root})
  foreach(used IN LISTS FLOOR_USES)
    target_link_libraries(zobrix_${name} PRIVATE zobrix_${used})
    # A floor's headers include those of the floors below it, so whoever
    # links it needs their roots as well.
    target_include_directories(zobrix_${name} INTERFACE ${CMAKE_BINARY_DIR}/floors/${used})
  endforeach()
  set(ZOBRIX_FLOORS ${ZOBRIX_FLOORS} zobrix_${name} PARENT_SCOPE)
endfunction()

# zobrix_make_floors(HOST): every floor of cmake/floors-list.cmake that
# belongs to no host or to HOST (posix or windows). A macro, so that
# ZOBRIX_FLOORS reaches the caller.
include(${CMAKE_CURRENT_LIST_DIR}/floors-list.cmake)
macro(zobrix_make_floors host)
  foreach(floor IN LISTS ZOBRIX_FLOOR_NAMES)
    if(NOT ZOBRIX_FLOOR_${floor}_HOST OR ZOBRIX_FLOOR_${floor}_HOST STREQUAL "${host}")
      zobrix_floor(${floor} DIRS ${ZOBRIX_FLOOR_${floor}_DIRS} USES ${ZOBRIX_FLOOR_${floor}_USES}
                   EXCLUDE ${ZOBRIX_FLOOR_${floor}_EXCLUDE})
    endif()
  endforeach()
endmacro()
