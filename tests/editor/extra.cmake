# The editor embedded through the plug-in's GUI extension in a real X11 parent window, on a
# private Xvfb server (skipped where Xvfb is not installed).
pkg_check_modules(ZV_EDITOR_TEST_X11 REQUIRED IMPORTED_TARGET x11)
add_executable(zv_tests_editor_window ${CMAKE_CURRENT_LIST_DIR}/window/EditorWindowTest.cpp
               ${CMAKE_CURRENT_LIST_DIR}/window/EditorEndsTest.cpp
               ${CMAKE_CURRENT_LIST_DIR}/window/EmbeddingHost.cpp)
target_link_libraries(zv_tests_editor_window PRIVATE zv_test_plugin_support PkgConfig::ZV_EDITOR_TEST_X11
                      GTest::gtest_main)
add_test(NAME editor_window
         COMMAND ${PROJECT_SOURCE_DIR}/tests/platform/gui/window/run_under_xvfb.sh
                 $<TARGET_FILE:zv_tests_editor_window>
                 --gtest_filter=-EditorOnASmallScreen.*:EditorWindowEnds.*)
add_test(NAME editor_window_small_screen
         COMMAND ${PROJECT_SOURCE_DIR}/tests/platform/gui/window/run_under_xvfb.sh
                 $<TARGET_FILE:zv_tests_editor_window> --gtest_filter=EditorOnASmallScreen.*)
# Its hosts run in processes of their own, forked from one that has done nothing else.
add_test(NAME editor_window_ends
         COMMAND ${PROJECT_SOURCE_DIR}/tests/platform/gui/window/run_under_xvfb.sh
                 $<TARGET_FILE:zv_tests_editor_window> --gtest_filter=EditorWindowEnds.*)
set_tests_properties(editor_window editor_window_small_screen editor_window_ends PROPERTIES
                     SKIP_RETURN_CODE 77 TIMEOUT 120)
set_tests_properties(editor_window_small_screen PROPERTIES ENVIRONMENT XVFB_SCREENS=1024x768)

# zv-host shows the editor as a desktop host does and saves what the window shows.
add_test(NAME zv_host_editor_shot
         COMMAND ${PROJECT_SOURCE_DIR}/tests/platform/gui/window/run_under_xvfb.sh
                 $<TARGET_FILE:zv-host> $<TARGET_FILE:Zorvalinth> --quiet --editor-size 1080x750
                 --editor-shot ${CMAKE_CURRENT_BINARY_DIR}/zv-host-editor.png)
set_tests_properties(zv_host_editor_shot PROPERTIES
    SKIP_RETURN_CODE 77 TIMEOUT 120
    ENVIRONMENT XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/zv-host-editor-data
    PASS_REGULAR_EXPRESSION "Editor +1080 x 750")
