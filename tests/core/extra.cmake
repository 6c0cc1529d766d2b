# The core suite drives the built plug-in module through its C ABI.
if(TARGET zv_tests_core)
    add_dependencies(zv_tests_core Zorvalinth)
    target_compile_definitions(zv_tests_core PRIVATE ZV_PLUGIN_PATH="$<TARGET_FILE:Zorvalinth>")
endif()
