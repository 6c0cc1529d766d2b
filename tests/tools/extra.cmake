# The headless host's tests render through the built plug-in module.
if(TARGET zv_tests_tools)
    add_dependencies(zv_tests_tools Zorvalinth)
    target_compile_definitions(zv_tests_tools PRIVATE ZV_PLUGIN_PATH="$<TARGET_FILE:Zorvalinth>")
endif()
