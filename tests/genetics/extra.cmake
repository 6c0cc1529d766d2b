# The breeding goldens too large to sit in their test's source; the factory presets the naming
# test grows its trees from.
if(TARGET zv_tests_genetics)
    target_compile_definitions(zv_tests_genetics
                               PRIVATE ZV_GENETICS_GOLDENS="${CMAKE_CURRENT_LIST_DIR}/goldens"
                                       ZV_FACTORY_PRESETS="${PROJECT_SOURCE_DIR}/content/presets/Factory")
endif()
