# libFuzzer target for the preset reader, built only in a clang fuzz build:
#   CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DZV_BUILD_FUZZ=ON -DZV_SANITIZE=ON \
#       -DZV_BUILD_BENCH=OFF
#   cmake --build build/fuzz --target zv_fuzz_preset_reader && ctest --test-dir build/fuzz -R fuzz
# The product library gets coverage instrumentation so the fuzzer sees inside the reader; the
# sanitizer runtimes of ZV_SANITIZE supply its callbacks to every other program of that build.
if(ZV_BUILD_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR NOT ZV_SANITIZE)
        message(FATAL_ERROR "ZV_BUILD_FUZZ needs clang (CC=clang CXX=clang++) and ZV_SANITIZE=ON")
    endif()
    target_compile_options(zv_product PRIVATE -fsanitize=fuzzer-no-link)
    add_executable(zv_fuzz_preset_reader ${CMAKE_CURRENT_LIST_DIR}/fuzz/PresetReaderFuzz.cpp)
    target_compile_options(zv_fuzz_preset_reader PRIVATE -fsanitize=fuzzer)
    target_link_options(zv_fuzz_preset_reader PRIVATE -fsanitize=fuzzer)
    target_link_libraries(zv_fuzz_preset_reader PRIVATE zv_product)

    # A short fixed run from the seed presets; new finds go to the build folder, never into the
    # sources. A crash fails the test and leaves its input beside the build for a regression test.
    set(corpus ${CMAKE_CURRENT_BINARY_DIR}/preset-reader-corpus)
    file(MAKE_DIRECTORY ${corpus})
    add_test(NAME zv_fuzz_preset_reader
             COMMAND zv_fuzz_preset_reader -max_total_time=60 -max_len=65536 -timeout=10
                     -dict=${CMAKE_CURRENT_LIST_DIR}/fuzz/preset.dict
                     -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/preset-reader-
                     ${corpus} ${CMAKE_CURRENT_LIST_DIR}/fuzz/corpus)
    set_tests_properties(zv_fuzz_preset_reader PROPERTIES TIMEOUT 300)
endif()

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
    ENVIRONMENT XDG_DATA_HOME=${CMAKE_CURRENT_LIST_DIR}/fixtures/data
    PASS_REGULAR_EXPRESSION "${listing}")
