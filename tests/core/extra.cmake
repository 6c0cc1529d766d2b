# libFuzzer target for the state-chunk reader (see cmake/ZvFuzz.cmake for the fuzz build).
include(ZvFuzz)
zv_add_fuzz_target(zv_fuzz_state_chunk SOURCE ${CMAKE_CURRENT_LIST_DIR}/fuzz/StateChunkFuzz.cpp
                   SEEDS ${CMAKE_CURRENT_LIST_DIR}/fuzz/corpus DEPS zv_model
                   DICT ${CMAKE_CURRENT_LIST_DIR}/fuzz/state.dict MAX_LEN 16384)

# The named-id test reads the header it checks against the parameter table.
if(TARGET zv_tests_core)
    target_compile_definitions(zv_tests_core PRIVATE
        ZV_PARAMETER_IDS_HEADER="${PROJECT_SOURCE_DIR}/core/ParameterIds.h")
endif()

# libFuzzer target for the tuning-file parser (mapping and functional formulas included).
zv_add_fuzz_target(zv_fuzz_tuning_text SOURCE ${CMAKE_CURRENT_LIST_DIR}/fuzz/TuningTextFuzz.cpp
                   SEEDS ${CMAKE_CURRENT_LIST_DIR}/fuzz/tuning-corpus DEPS zv_model
                   DICT ${CMAKE_CURRENT_LIST_DIR}/fuzz/tuning.dict MAX_LEN 8192)
