# Fake MTS-ESP master libraries, loaded by the client tests through the client's test seam.
set(fake_mts_dir ${CMAKE_CURRENT_LIST_DIR}/fake)
set(fake_mts_flavours "full:FAKE_MTS_MULTI_CHANNEL" "single:FAKE_MTS_SINGLE_CHANNEL"
                      "incomplete:FAKE_MTS_INCOMPLETE")
foreach(flavour IN LISTS fake_mts_flavours)
    string(REPLACE ":" ";" parts ${flavour})
    list(GET parts 0 suffix)
    list(GET parts 1 define)
    add_library(zv_fake_mts_${suffix} SHARED ${fake_mts_dir}/FakeMaster.cpp)
    target_compile_definitions(zv_fake_mts_${suffix} PRIVATE ${define})
endforeach()

# Suites that load a fake master learn where it is at compile time.
foreach(suite zv_tests_platform_mts zv_tests_engine)
    if(TARGET ${suite})
        add_dependencies(${suite} zv_fake_mts_full zv_fake_mts_single zv_fake_mts_incomplete)
        target_compile_definitions(${suite} PRIVATE
            ZV_FAKE_MTS_FULL="$<TARGET_FILE:zv_fake_mts_full>"
            ZV_FAKE_MTS_SINGLE="$<TARGET_FILE:zv_fake_mts_single>"
            ZV_FAKE_MTS_INCOMPLETE="$<TARGET_FILE:zv_fake_mts_incomplete>")
    endif()
endforeach()
