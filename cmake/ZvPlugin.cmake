# The plug-in module Zorvalinth.clap: the plug-in library and the layers below it, with only
# clap_entry exported (hidden visibility everywhere plus a version script), placed at the top of
# the build folder.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/zv_module.cpp "// The module's code lives in zv_plugin.\n")
add_library(Zorvalinth MODULE ${CMAKE_CURRENT_BINARY_DIR}/zv_module.cpp)
target_link_libraries(Zorvalinth PRIVATE zv_plugin)
set(zv_exports ${PROJECT_SOURCE_DIR}/cmake/clap-exports.map)
target_link_options(Zorvalinth PRIVATE -Wl,--undefined=clap_entry -Wl,--version-script=${zv_exports})
if(NOT ZV_SANITIZE)
    target_link_options(Zorvalinth PRIVATE -Wl,-z,defs)
endif()
set_target_properties(Zorvalinth PROPERTIES
    PREFIX ""
    SUFFIX ".clap"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
    LINK_DEPENDS ${zv_exports})
