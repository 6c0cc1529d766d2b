# zv-standalone played through a JACK server of the test's own (the dummy driver), with notes
# from a JACK MIDI port of the test and its output recorded.
if(TARGET zv-standalone)
    pkg_check_modules(ZV_TEST_JACK REQUIRED IMPORTED_TARGET jack)
    add_executable(zv_tests_standalone ${CMAKE_CURRENT_LIST_DIR}/JackFixture.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/StandaloneJackTest.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/StandaloneComesAndGoesTest.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/MidiSourcesTest.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/StandaloneSettingsTest.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/StandaloneChoicesTest.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/BackgroundWorkTest.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/StatusTextTest.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/StreamLinkTest.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/HeldMidiTest.cpp)
    target_link_libraries(zv_tests_standalone PRIVATE zv_standalone_host zv_editor zv_test_support
                                                      PkgConfig::ZV_TEST_JACK
                                                      GTest::gtest_main)
    # A plug-in that logs, as it is destroyed, a change it could not save.
    add_library(zv_test_unsaved_plugin MODULE ${CMAKE_CURRENT_LIST_DIR}/UnsavedPlugin.cpp)
    target_link_libraries(zv_test_unsaved_plugin PRIVATE zv_clap)
    set_target_properties(zv_test_unsaved_plugin PROPERTIES PREFIX "" SUFFIX ".clap"
                                                            OUTPUT_NAME "Unsaved")
    add_dependencies(zv_tests_standalone zv-standalone Zorvalinth zv_test_unsaved_plugin)
    # Xlib's macros (None, Status...) would break the sources batched after it.
    set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/StandaloneComesAndGoesTest.cpp
                                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    target_compile_definitions(zv_tests_standalone PRIVATE
        ZV_STANDALONE_PATH="$<TARGET_FILE:zv-standalone>"
        ZV_PLUGIN_PATH="$<TARGET_FILE:Zorvalinth>"
        ZV_UNSAVED_PLUGIN_PATH="$<TARGET_FILE:zv_test_unsaved_plugin>")
    zv_discover_tests(zv_tests_standalone PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
endif()

# With no audio device to be had (a JACK server name nobody runs, no sound card under the test),
# zv-standalone still opens its editor under a private Xvfb, runs, and ends cleanly, saying each
# problem in a line of its own: the ALSA library's and RtMidi's own messages, and the blank lines
# around RtMidi's, stay off its output.
if(TARGET zv-standalone)
    add_test(NAME zv_standalone_opens_its_editor_without_a_device
             COMMAND ${PROJECT_SOURCE_DIR}/tests/platform/gui/window/run_under_xvfb.sh
                     $<TARGET_FILE:zv-standalone> $<TARGET_FILE:Zorvalinth> --seconds 2)
    set_tests_properties(zv_standalone_opens_its_editor_without_a_device PROPERTIES
        SKIP_RETURN_CODE 77 TIMEOUT 120
        ENVIRONMENT "XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/zv-standalone-data;JACK_DEFAULT_SERVER=zv-none;PULSE_SERVER=unix:/nonexistent"
        PASS_REGULAR_EXPRESSION "no audio: .*opened 0 times.*0 output underflows reported"
        FAIL_REGULAR_EXPRESSION "playing without the editor|failed to initialise|refused|ALSA lib|MidiInAlsa|\n\n")
endif()
