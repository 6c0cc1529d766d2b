# The sample page's test uses kitshot's sample frames; the kit's suites share their probes as
# "tests/platform/gui/...".
target_link_libraries(zv_tests_platform_gui PRIVATE zv_kitshot_sample)
zv_expose(zv_tests_platform_gui PRIVATE tests/platform/gui)

# Window tests need an X server: each run starts a private Xvfb through run_under_xvfb.sh, and
# is reported as skipped only where Xvfb is not installed.
pkg_check_modules(ZV_TEST_X11 REQUIRED IMPORTED_TARGET x11)
set(xvfb ${CMAKE_CURRENT_LIST_DIR}/window/run_under_xvfb.sh)

add_executable(zv_tests_platform_gui_window ${CMAKE_CURRENT_LIST_DIR}/window/window_tests.cpp)
target_link_libraries(zv_tests_platform_gui_window PRIVATE zv_kit zv_test_support
                      PkgConfig::ZV_TEST_X11 Threads::Threads GTest::gtest_main)
zv_expose(zv_tests_platform_gui_window PRIVATE tests/platform/gui)
add_test(NAME platform_gui_window COMMAND ${xvfb} $<TARGET_FILE:zv_tests_platform_gui_window>
                                         --gtest_filter=-WindowOnTwoMonitors.*)
add_test(NAME platform_gui_window_two_monitors
         COMMAND ${xvfb} $<TARGET_FILE:zv_tests_platform_gui_window>
                 --gtest_filter=WindowOnTwoMonitors.*)
set_tests_properties(platform_gui_window_two_monitors PROPERTIES
                     ENVIRONMENT "XVFB_SCREENS=1280x1024 800x600")

# Asks a window to close as a window manager does, and reads the clipboard
# (tests/tools/window_ends_test.sh).
add_executable(zv_test_x ${CMAKE_CURRENT_LIST_DIR}/window/x_requests.cpp)
target_link_libraries(zv_test_x PRIVATE PkgConfig::ZV_TEST_X11)
target_include_directories(zv_test_x PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../..) # support/

add_test(NAME kitshot_window_capture
         COMMAND ${xvfb} $<TARGET_FILE:kitshot> --window --capture kitshot_window.png
         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
add_test(NAME kitshot_headless COMMAND kitshot --scale 2 kitshot_headless.png
         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

set_tests_properties(platform_gui_window platform_gui_window_two_monitors kitshot_window_capture
                     PROPERTIES SKIP_RETURN_CODE 77
                     TIMEOUT 120)
