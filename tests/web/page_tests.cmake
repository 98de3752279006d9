# The page in headless Chromium (the web preset): each group of
# tests/web/cases.js one test, every case against the Linux reference
# (tools/page_reference of the Linux build) for the same case. The driver's
# one dependency, puppeteer-core, is installed by `npm ci` into the build
# folder at build time; it drives the system's Chromium and downloads none.
set(ZOBRIX_PAGE_REFERENCE "" CACHE FILEPATH "The Linux build's page_reference the page is checked against")
set(ZOBRIX_CHROMIUM /usr/bin/chromium CACHE FILEPATH "The Chromium the page tests run in")
set(ZOBRIX_NODE /usr/bin/node CACHE FILEPATH "Node, which runs the page tests' driver")
set(ZOBRIX_NPM /usr/bin/npm CACHE FILEPATH "npm, which installs the driver's dependency")
option(ZOBRIX_PAGE_TESTS "Test the page in headless Chromium" ON)
if(NOT ZOBRIX_PAGE_TESTS)
  return()
endif()
enable_testing()
# The site's weight, font aside, is held to 1 MiB.
add_test(NAME web_site.weighs_at_most_one_mebibyte_without_its_font
         COMMAND ${CMAKE_COMMAND} -DSITE=${CMAKE_BINARY_DIR}/site -P
                 ${CMAKE_SOURCE_DIR}/tests/web/site_size_check.cmake)
# The page builds without them; the tests then fail, each saying what is
# missing, rather than being left out unseen.
set(page_tests_missing "")
foreach(needed ZOBRIX_PAGE_REFERENCE ZOBRIX_CHROMIUM ZOBRIX_NODE ZOBRIX_NPM)
  if(NOT EXISTS "${${needed}}")
    list(APPEND page_tests_missing "${needed} ('${${needed}}')")
  endif()
endforeach()
if(page_tests_missing)
  string(JOIN ", " missing_text ${page_tests_missing})
  set(why "The page tests cannot run: missing ${missing_text}. The reference comes from the Linux build (cmake --preset default && cmake --build --preset default), chromium, nodejs and npm from Debian.")
  message(WARNING "${why}")
  add_test(NAME web_page.cannot_run COMMAND ${CMAKE_COMMAND} -E echo "${why}")
  set_tests_properties(web_page.cannot_run PROPERTIES WILL_FAIL ON)
  return()
endif()

set(driver_dir ${CMAKE_SOURCE_DIR}/tests/web)
set(modules_dir ${CMAKE_BINARY_DIR}/page-tests-driver)
add_custom_command(
  OUTPUT ${modules_dir}/node_modules/.package-lock.json
  COMMAND ${CMAKE_COMMAND} -E make_directory ${modules_dir}
  COMMAND ${CMAKE_COMMAND} -E copy ${driver_dir}/package.json ${driver_dir}/package-lock.json
          ${modules_dir}
  COMMAND ${CMAKE_COMMAND} -E chdir ${modules_dir} ${ZOBRIX_NPM} ci --ignore-scripts --no-audit
          --no-fund --loglevel=error
  DEPENDS ${driver_dir}/package.json ${driver_dir}/package-lock.json
  COMMENT "Installing the page tests' driver (npm ci)")
add_custom_target(zobrix_page_tests_driver ALL
                  DEPENDS ${modules_dir}/node_modules/.package-lock.json)

set(ZOBRIX_PAGE_TEST_GROUPS usage_and_help information error_screens listing rewrites patch
                            editor read_only unicode_names stop upload screenshots layout
                            offline listing_reads)
foreach(group IN LISTS ZOBRIX_PAGE_TEST_GROUPS)
  add_test(NAME web_page.${group}
           COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=${modules_dir}/node_modules
                   ${ZOBRIX_NODE} ${driver_dir}/run_page_tests.js ${group}
                   --site ${CMAKE_BINARY_DIR}/site --reference ${ZOBRIX_PAGE_REFERENCE}
                   --data ${CMAKE_SOURCE_DIR}/tests/data --chromium ${ZOBRIX_CHROMIUM}
                   --work ${CMAKE_BINARY_DIR}/page-tests/${group}
                   --screens ${CMAKE_BINARY_DIR}/screens)
  # A group takes seconds (the slowest, the stop cases, about 10 s on two
  # processors): a page that hangs fails within two minutes.
  set_tests_properties(web_page.${group} PROPERTIES TIMEOUT 120)
endforeach()
