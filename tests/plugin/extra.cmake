# The plug-in suite drives the built plug-in module through its C ABI; the breeding render test
# grows its children from the shipped factory presets; the modified mark is checked over the
# whole shipped library.
if(TARGET zv_tests_plugin)
    add_dependencies(zv_tests_plugin Zorvalinth)
    target_compile_definitions(zv_tests_plugin PRIVATE
        ZV_PLUGIN_PATH="$<TARGET_FILE:Zorvalinth>"
        ZV_FACTORY_PRESETS="${PROJECT_SOURCE_DIR}/content/presets/Factory"
        ZV_PRESET_LIBRARY="${PROJECT_SOURCE_DIR}/content/presets")
    # The breeding render test reads a phrase's loudness as the preset check does.
    target_link_libraries(zv_tests_plugin PRIVATE zv_preset_check)
endif()

# The headless host renders through the built module end to end, as the demo does.
add_test(NAME zv_host_renders_through_the_plugin
         COMMAND zv-host $<TARGET_FILE:Zorvalinth> --quiet --param 1013=Off --param "3002=2 kHz"
                 --rate 44100 --block 100 --out ${CMAKE_CURRENT_BINARY_DIR}/zv-host-smoke.wav)
set_tests_properties(zv_host_renders_through_the_plugin PROPERTIES
    ENVIRONMENT XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/zv-host-data
    PASS_REGULAR_EXPRESSION "Set 3002 = 2.00 kHz.*Wrote")
