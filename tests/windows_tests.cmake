# The test files of the portable parts that the Windows build compiles and runs under Wine, the
# same files as in the Linux build (tests/platform/windows/ holds the Windows host's own).
set(ZOBRIX_PORTABLE_TESTS
    tests/case_names_test.cpp
    tests/cartridge/checksums_test.cpp
    tests/cartridge/header_tables_test.cpp
    tests/cartridge/rom_classification_test.cpp
    tests/platform/cp437_test.cpp
    tests/platform/directory_search_test.cpp
    tests/platform/key_decoder_test.cpp
    tests/platform/lock_wait_test.cpp
    tests/platform/ordered_work_test.cpp
    tests/platform/page_text_test.cpp
    tests/platform/text_page_test.cpp
    tests/report/create_listing_screen_test.cpp
    tests/report/create_listing_test.cpp
    tests/report/image_classification_test.cpp
    tests/report/listing_fields_test.cpp
    tests/report/listing_passes_test.cpp
    tests/report/listing_progress_test.cpp
    tests/report/listing_replacement_test.cpp
    tests/report/listing_sort_test.cpp
    tests/report/listing_text_test.cpp
    tests/report/real_rom_information_test.cpp
    tests/report/show_information_test.cpp
    tests/shell/progress_percent_test.cpp
    tests/shell/screen_images_test.cpp
    tests/shell/screen_test.cpp
    tests/text/text_helpers_test.cpp)
# The helpers of tests/support that every host builds; the POSIX-only ones (file modes, faked
# system calls, other users, tmux, terminals, extended attributes) are built on Linux alone.
set(ZOBRIX_PORTABLE_TEST_SUPPORT tests/support/temp_dir.cpp)
