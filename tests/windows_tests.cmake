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
    tests/platform/page_text_test.cpp
    tests/platform/text_page_test.cpp
    tests/report/listing_fields_test.cpp
    tests/report/listing_sort_test.cpp
    tests/report/listing_text_test.cpp
    tests/shell/progress_percent_test.cpp
    tests/shell/screen_images_test.cpp
    tests/text/text_helpers_test.cpp)
