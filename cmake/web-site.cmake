# The page (the web preset): the program on the web host as zobrix.js and
# zobrix.wasm, and the site in build-web/site/ with the page's own files,
# the font and its licence; `cpack` zips the site.

# Small over fast: the site's files other than the font stay below 1 MiB
# (with -Oz 436 KiB, the module 368 KiB; -O2 makes the module 8 KiB larger).
set(ZOBRIX_WEB_OPTIMIZE -Oz CACHE STRING "The optimisation of the page's program")
add_compile_options(${ZOBRIX_WEB_OPTIMIZE})
zobrix_make_floors(web)

set(ZOBRIX_SITE_DIR ${CMAKE_BINARY_DIR}/site)
set(ZOBRIX_WEB_FONT /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
    CACHE FILEPATH "A monospace font with the box-drawing and block glyphs")
set(ZOBRIX_WEB_FONT_LICENCE /usr/share/doc/fonts-dejavu-core/copyright
    CACHE FILEPATH "The font's licence")
set(host_js ${CMAKE_SOURCE_DIR}/src/platform/web/host_files.js
            ${CMAKE_SOURCE_DIR}/src/platform/web/host.js)

add_executable(zobrix ${CMAKE_SOURCE_DIR}/src/app/main.cpp)
target_link_libraries(zobrix PRIVATE zobrix_app zobrix_rewrite zobrix_report zobrix_shell
                                     zobrix_cartridge zobrix_text zobrix_web_host zobrix_platform)
set_target_properties(zobrix PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZOBRIX_SITE_DIR}
                                        LINK_DEPENDS "${host_js}")
# One fresh instance per run (MODULARIZE), main called by the page with the
# run's words (ccall, which awaits its Asyncify waits and gives main's
# return). Asyncify instruments only what can reach the host's waits, the
# EM_ASYNC_JS calls of host_calls.cpp, which it takes as its imports; the
# stack it saves during a wait has room for the deepest screens' calls.
target_link_options(zobrix PRIVATE ${ZOBRIX_WEB_OPTIMIZE} -sMODULARIZE=1 -sEXPORT_NAME=ZobrixModule
                    -sENVIRONMENT=web -sASYNCIFY=1 -sASYNCIFY_IMPORTS=[] -sINVOKE_RUN=0
                    -sEXIT_RUNTIME=0 -sALLOW_MEMORY_GROWTH=1 -sFILESYSTEM=0 -sASYNCIFY_STACK_SIZE=65536
                    -sEXPORTED_FUNCTIONS=_main,_malloc,_free
                    -sEXPORTED_RUNTIME_METHODS=ccall,allocateUTF8
                    "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/src/platform/web/host_files.js"
                    "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/src/platform/web/host.js")

set(site_files index.html style.css page.js service-worker.js)
set(site_outputs "")
foreach(site_file IN LISTS site_files)
  add_custom_command(OUTPUT ${ZOBRIX_SITE_DIR}/${site_file}
                     COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/web/${site_file}
                             ${ZOBRIX_SITE_DIR}/${site_file}
                     DEPENDS ${CMAKE_SOURCE_DIR}/packaging/web/${site_file})
  list(APPEND site_outputs ${ZOBRIX_SITE_DIR}/${site_file})
endforeach()
add_custom_command(OUTPUT ${ZOBRIX_SITE_DIR}/DejaVuSansMono.ttf ${ZOBRIX_SITE_DIR}/FONT-LICENCE.txt
                   COMMAND ${CMAKE_COMMAND} -E copy ${ZOBRIX_WEB_FONT} ${ZOBRIX_SITE_DIR}/DejaVuSansMono.ttf
                   COMMAND ${CMAKE_COMMAND} -E copy ${ZOBRIX_WEB_FONT_LICENCE}
                           ${ZOBRIX_SITE_DIR}/FONT-LICENCE.txt
                   DEPENDS ${ZOBRIX_WEB_FONT} ${ZOBRIX_WEB_FONT_LICENCE})
list(APPEND site_outputs ${ZOBRIX_SITE_DIR}/DejaVuSansMono.ttf ${ZOBRIX_SITE_DIR}/FONT-LICENCE.txt)
add_custom_target(zobrix_site ALL DEPENDS ${site_outputs})

# cpack: a zip of the site folder, its files at the top.
install(DIRECTORY ${ZOBRIX_SITE_DIR}/ DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME zobrix-${PROJECT_VERSION}-web)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(CPack)
