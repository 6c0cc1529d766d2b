# libFuzzer targets, built only in a clang fuzz build:
#   CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DZV_BUILD_FUZZ=ON -DZV_SANITIZE=ON \
#       -DZV_BUILD_BENCH=OFF
#   cmake --build build/fuzz --target <fuzz targets> && ctest --test-dir build/fuzz -R zv_fuzz
# The product libraries get coverage instrumentation so the fuzzers see inside them; the sanitizer
# runtimes of ZV_SANITIZE supply its callbacks to every other program of that build.
include_guard(GLOBAL)

if(ZV_BUILD_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR NOT ZV_SANITIZE)
        message(FATAL_ERROR "ZV_BUILD_FUZZ needs clang (CC=clang CXX=clang++) and ZV_SANITIZE=ON")
    endif()
    set(ZV_FUZZ_SECONDS 30 CACHE STRING "How long each fuzz test runs, in seconds")
    foreach(layer zv_model zv_engine zv_presets zv_genetics zv_controls zv_panels zv_editor
                  zv_plugin)
        if(TARGET ${layer})
            get_target_property(type ${layer} TYPE)
            if(type STREQUAL "STATIC_LIBRARY")
                target_compile_options(${layer} PRIVATE -fsanitize=fuzzer-no-link)
            endif()
        endif()
    endforeach()
endif()

# zv_add_fuzz_target(<name> SOURCE <file> SEEDS <folder>... DEPS <library>... [DICT <file>]
# [MAX_LEN <bytes>] [FULL_LENGTH]): a libFuzzer program over the given product libraries and a
# test that runs it for ZV_FUZZ_SECONDS from the seed folders (read with their subfolders). New
# finds go to the build folder, never into the sources; a crash fails the test and leaves its
# input there (<name>-crash-...) to become a regression test. FULL_LENGTH mutates inputs at any
# length up to MAX_LEN from the start, where libFuzzer would otherwise grow them slowly from
# short ones: for formats whose real files are large, so that a short run reaches their size.
# Nothing without ZV_BUILD_FUZZ.
function(zv_add_fuzz_target name)
    if(NOT ZV_BUILD_FUZZ)
        return()
    endif()
    cmake_parse_arguments(ARG "FULL_LENGTH" "SOURCE;DICT;MAX_LEN" "SEEDS;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCE})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})

    set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
    file(MAKE_DIRECTORY ${corpus})
    set(options -max_total_time=${ZV_FUZZ_SECONDS} -timeout=10
                -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${name}-)
    if(ARG_MAX_LEN)
        list(APPEND options -max_len=${ARG_MAX_LEN})
    endif()
    if(ARG_DICT)
        list(APPEND options -dict=${ARG_DICT})
    endif()
    if(ARG_FULL_LENGTH)
        list(APPEND options -len_control=0)
    endif()
    add_test(NAME ${name} COMMAND ${name} ${options} ${corpus} ${ARG_SEEDS})
    math(EXPR limit "${ZV_FUZZ_SECONDS} * 5 + 60")
    set_tests_properties(${name} PROPERTIES TIMEOUT ${limit})
endfunction()
