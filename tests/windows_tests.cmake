# The test files of the portable parts that the Windows build compiles and runs under Wine, the
# same files as in the Linux build (tests/platform/windows/ holds the Windows host's own).
set(ZOBRIX_PORTABLE_TESTS
    tests/app/entry_test.cpp
    tests/case_names_test.cpp
    tests/cartridge/checksums_test.cpp
    tests/cartridge/header_tables_test.cpp
    tests/cartridge/rom_classification_test.cpp
    tests/platform/files/directory_search_test.cpp
    tests/platform/files/file_test.cpp
    tests/platform/files/lock_wait_test.cpp
    tests/platform/keys/key_decoder_test.cpp
    tests/platform/screen/cp437_test.cpp
    tests/platform/screen/text_display_test.cpp
    tests/platform/screen/terminal_renderer_test.cpp
    tests/platform/screen/text_page_test.cpp
    tests/platform/testing/test_folder_test.cpp
    tests/report/create_listing_screen_test.cpp
    tests/report/create_listing_test.cpp
    tests/report/image_classification_test.cpp
    tests/report/listing_fields_test.cpp
    tests/report/listing_passes_test.cpp
    tests/report/listing_progress_test.cpp
    tests/report/listing_replacement_test.cpp
    tests/report/listing_sort_test.cpp
    tests/report/listing_text_test.cpp
    tests/shell/command_frame_test.cpp
    tests/shell/help_pages_test.cpp
    tests/shell/progress_meter_test.cpp
    tests/rewrite/add_copier_header_test.cpp
    tests/rewrite/checksum_reads_test.cpp
    tests/rewrite/remove_copier_header_test.cpp
    tests/rewrite/rename_rom_title_test.cpp
    tests/rewrite/repair_checksum_test.cpp
    tests/rewrite/short_image_test.cpp
    tests/rewrite/title_editor_test.cpp
    tests/rewrite/work_file_test.cpp
    tests/rewrite/apply_ips_patch_test.cpp
    tests/rewrite/input_change_test.cpp
    tests/rewrite/ips_patch_test.cpp
    tests/rewrite/own_files_test.cpp
    tests/rewrite/rewrite_commands_test.cpp
    tests/rewrite/rewrite_safety_test.cpp
    tests/report/real_rom_information_test.cpp
    tests/report/show_information_test.cpp
    tests/shell/progress_percent_test.cpp
    tests/shell/screen_images_test.cpp
    tests/text/fixed_text_test.cpp
    tests/text/hex_digits_test.cpp
    tests/text/text_helpers_test.cpp
    tests/shell/screen_test.cpp
    tests/test_data_sources_test.cpp
    tests/tools/page_svg_test.cpp
    tests/tools/screenshots_test.cpp)
# The helpers of tests/support that every host builds; the POSIX-only ones (file modes, faked
# system calls, other users, tmux, terminals, extended attributes) are built on Linux alone.
set(ZOBRIX_PORTABLE_TEST_SUPPORT tests/support/file_protection.cpp tests/support/temp_dir.cpp
                                 tests/support/terminal_screen.cpp)

# The one binary of these tests in a build that is not Linux's: DATA_DIR is the folder of the real
# images and patches as the build's programs name it; the rest are more sources of its own. The
# ROM builder of tools/ makes the images the cartridge tests classify and sum, in memory; the
# screen picture tool draws the pages the screenshot tests compare.
function(zobrix_add_portable_tests data_dir)
  add_executable(zobrix_portable_tests ${ZOBRIX_PORTABLE_TESTS} ${ZOBRIX_PORTABLE_TEST_SUPPORT}
                                       ${ARGN} ${CMAKE_SOURCE_DIR}/tools/rom_builder.cpp
                                       ${CMAKE_SOURCE_DIR}/tools/page_svg.cpp)
  target_include_directories(zobrix_portable_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests
                                                           ${CMAKE_SOURCE_DIR}/tools)
  target_link_libraries(zobrix_portable_tests PRIVATE zobrix_portable GTest::gtest
                                                      GTest::gtest_main)
  target_compile_definitions(zobrix_portable_tests PRIVATE ZOBRIX_TEST_DATA_DIR="${data_dir}")
endfunction()
