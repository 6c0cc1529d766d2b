# The plug-in suite drives the built plug-in module through its C ABI.
if(TARGET zv_tests_core_plugin)
    add_dependencies(zv_tests_core_plugin Zorvalinth)
    target_compile_definitions(zv_tests_core_plugin PRIVATE ZV_PLUGIN_PATH="$<TARGET_FILE:Zorvalinth>")
endif()

# The headless host renders through the built module end to end, as the demo does.
add_test(NAME zv_host_renders_through_the_plugin
         COMMAND zv-host $<TARGET_FILE:Zorvalinth> --quiet --param 1013=Off --param "3002=2 kHz"
                 --rate 44100 --block 100 --out ${CMAKE_CURRENT_BINARY_DIR}/zv-host-smoke.wav)
set_tests_properties(zv_host_renders_through_the_plugin PROPERTIES
    ENVIRONMENT XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/zv-host-data
    PASS_REGULAR_EXPRESSION "Set 3002 = 2.00 kHz.*Wrote")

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
