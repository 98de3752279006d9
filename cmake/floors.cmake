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
  # The first folder names the floor's own include root (platform/testing
  # lies inside platform's, whose headers it may use).
  list(GET FLOOR_DIRS 0 top)
  string(REGEX REPLACE "/.*" "" top_dir ${top})
  if(NOT EXISTS ${root}/${top_dir})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${top_dir} ${root}/${top_dir} SYMBOLIC)
  endif()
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
