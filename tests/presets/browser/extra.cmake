# The browser tool: writes its sample library and renders every browser frame of it headless.
add_test(NAME browser_sample_shots
         COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:zv-browser>
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/browser-shots -P
                 ${CMAKE_CURRENT_LIST_DIR}/shots_test.cmake)
