# libFuzzer target for the preset reader (see cmake/ZvFuzz.cmake for the fuzz build).
include(ZvFuzz)
zv_add_fuzz_target(zv_fuzz_preset_reader SOURCE ${CMAKE_CURRENT_LIST_DIR}/fuzz/PresetReaderFuzz.cpp
                   SEEDS ${CMAKE_CURRENT_LIST_DIR}/fuzz/corpus
                   DICT ${CMAKE_CURRENT_LIST_DIR}/fuzz/preset.dict MAX_LEN 65536)
