# libFuzzer target for the preset reader (see cmake/ZvFuzz.cmake for the fuzz build), seeded with
# the shipped presets (2 to 15 KB each) and mutating at their size from the start.
include(ZvFuzz)
zv_add_fuzz_target(zv_fuzz_preset_reader SOURCE ${CMAKE_CURRENT_LIST_DIR}/fuzz/PresetReaderFuzz.cpp
                   SEEDS ${CMAKE_CURRENT_LIST_DIR}/fuzz/corpus ${PROJECT_SOURCE_DIR}/content/presets
                   DEPS zv_presets DICT ${CMAKE_CURRENT_LIST_DIR}/fuzz/preset.dict MAX_LEN 65536
                   FULL_LENGTH)

# The headless host indexes a fixture library through the plug-in's preset-discovery provider,
# as a host does: declarations in order, then every preset with its metadata.
add_test(NAME zv_host_lists_presets
         COMMAND zv-host $<TARGET_FILE:Zorvalinth> --presets)
string(JOIN ".*" listing
       "Provider   Zorvalinth presets \\(com.ostrova.zorvalinth.presets\\) by Ostrova"
       "File type  Zorvalinth Preset \\(.ovpreset\\)"
       "Sound pack Factory \\(com.ostrova.zorvalinth.factory\\), flags 1"
       "Location   Factory, flags 1: [^\n]*/Presets/Factory"
       "Sound pack Artist \\(com.ostrova.zorvalinth.artist\\), flags 1"
       "Location   Artist, flags 1: [^\n]*/Presets/Artist"
       "Location   User, flags 2: [^\n]*/Presets/User"
       "Preset     [^\n]*/Presets/Artist/Ann/Glass.ovpreset\n  name \"Glass & Steam\""
       "flags 1\n  sound pack com.ostrova.zorvalinth.artist\n  creator Ann\n  feature Keys"
       "Preset     [^\n]*/Presets/Factory/Bass/Sub.ovpreset\n  name \"Sub Floor\""
       "description \"Deep and round.\"\n  feature Bass\n  feature Dark"
       "Preset     [^\n]*/Presets/User/Mine.ovpreset\n  name \"Mine\"\n"
       "  plug-in clap:com.ostrova.zorvalinth\n  flags 2\n"
       "Presets    3 reported")
set_tests_properties(zv_host_lists_presets PROPERTIES
    ENVIRONMENT "XDG_DATA_HOME=${CMAKE_CURRENT_LIST_DIR}/fixtures/data;XDG_DATA_DIRS=${CMAKE_CURRENT_LIST_DIR}/fixtures/no-machine-data"
    PASS_REGULAR_EXPRESSION "${listing}")
