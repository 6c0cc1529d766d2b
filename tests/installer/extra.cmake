# The installer's suites run against the real payload too (the plug-in build and the presets).
target_link_libraries(zv_tests_installer PRIVATE zv_installer_payload)

# libFuzzer target for the ZIP reader and the entry-name checks of the install engine.
include(ZvFuzz)
zv_add_fuzz_target(zv_fuzz_zip_reader SOURCE ${CMAKE_CURRENT_LIST_DIR}/fuzz/ZipReaderFuzz.cpp
                   SEEDS ${CMAKE_CURRENT_LIST_DIR}/fuzz/corpus MAX_LEN 65536)
if(TARGET zv_fuzz_zip_reader)
    target_link_libraries(zv_fuzz_zip_reader PRIVATE zv_installer)
endif()

# The installer's window: widgets, Markdown text and headless renders of the whole window.
set(support ${CMAKE_CURRENT_LIST_DIR}/InstallerTestSupport.cpp)
file(GLOB ui_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/ui/*.cpp)
add_executable(zv_tests_installer_ui ${ui_tests} ${support}
               ${CMAKE_CURRENT_LIST_DIR}/window/WindowFixture.cpp)
target_link_libraries(zv_tests_installer_ui PRIVATE zv_installer_ui zv_test_support
                      GTest::gtest_main)
# The program itself is started too, as a user starts it.
add_dependencies(zv_tests_installer_ui zv-installer)
target_compile_definitions(zv_tests_installer_ui PRIVATE
                           ZV_INSTALLER_PROGRAM="$<TARGET_FILE:zv-installer>")
zv_discover_tests(zv_tests_installer_ui PROPERTIES TIMEOUT 600)

# Install runs through the real X11 window, on a private Xvfb.
pkg_check_modules(ZV_INSTALLER_TEST_X11 REQUIRED IMPORTED_TARGET x11)
add_executable(zv_tests_installer_window ${CMAKE_CURRENT_LIST_DIR}/window/InstallerWindowXTest.cpp
               ${CMAKE_CURRENT_LIST_DIR}/window/WindowFixture.cpp ${support})
target_link_libraries(zv_tests_installer_window PRIVATE zv_installer_ui zv_test_support
                      PkgConfig::ZV_INSTALLER_TEST_X11 GTest::gtest_main)
# The program itself is started there too, on the same display.
add_dependencies(zv_tests_installer_window zv-installer)
target_compile_definitions(zv_tests_installer_window PRIVATE
                           ZV_INSTALLER_PROGRAM="$<TARGET_FILE:zv-installer>")
add_test(NAME installer_window
         COMMAND ${PROJECT_SOURCE_DIR}/tests/platform/gui/window/run_under_xvfb.sh
                 $<TARGET_FILE:zv_tests_installer_window>
         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
set_tests_properties(installer_window PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
