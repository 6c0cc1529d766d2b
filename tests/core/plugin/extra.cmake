# The breeding render test grows its children from the shipped factory presets.
if(TARGET zv_tests_core_plugin)
    target_compile_definitions(zv_tests_core_plugin
                               PRIVATE ZV_FACTORY_PRESETS="${PROJECT_SOURCE_DIR}/content/presets/Factory")
endif()
