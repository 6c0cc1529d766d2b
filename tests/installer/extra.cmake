# The installer's suites run against the real payload too (the plug-in build and the presets).
target_link_libraries(zv_tests_installer PRIVATE zv_installer_payload)

# libFuzzer target for the ZIP reader and the entry-name checks of the install engine.
include(ZvFuzz)
zv_add_fuzz_target(zv_fuzz_zip_reader SOURCE ${CMAKE_CURRENT_LIST_DIR}/fuzz/ZipReaderFuzz.cpp
                   SEEDS ${CMAKE_CURRENT_LIST_DIR}/fuzz/corpus MAX_LEN 65536)
if(TARGET zv_fuzz_zip_reader)
    target_link_libraries(zv_fuzz_zip_reader PRIVATE zv_installer)
endif()
