# The headless host's tests render through the built plug-in module.
if(TARGET zv_tests_tools)
    add_dependencies(zv_tests_tools Zorvalinth)
    # Named in full: __FILE__ is relative where the compiler cache rewrites paths, and tests run
    # from another folder.
    target_compile_definitions(zv_tests_tools PRIVATE ZV_PLUGIN_PATH="$<TARGET_FILE:Zorvalinth>"
                               ZV_TOOLS_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures"
                               ZV_CONTENT_PRESETS="${PROJECT_SOURCE_DIR}/content/presets")
endif()

# A preset with a tuning rendered and its state saved, then that state rendered again.
add_test(NAME zv_host_saves_a_preset_with_a_tuning
         COMMAND zv-host $<TARGET_FILE:Zorvalinth> --quiet
                 --preset ${CMAKE_CURRENT_LIST_DIR}/fixtures/Dark.ovpreset
                 --tuning ${CMAKE_CURRENT_LIST_DIR}/fixtures/fourth.tun
                 --save-state ${CMAKE_CURRENT_BINARY_DIR}/zv-host-dark.state
                 --out ${CMAKE_CURRENT_BINARY_DIR}/zv-host-dark.wav)
set_tests_properties(zv_host_saves_a_preset_with_a_tuning PROPERTIES
    ENVIRONMENT XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/zv-host-data
    FIXTURES_SETUP zv_host_dark_state
    PASS_REGULAR_EXPRESSION "Preset .*Dark.ovpreset.*Tuning .*fourth.tun.*Saved .*Wrote")
add_test(NAME zv_host_reloads_a_saved_state
         COMMAND zv-host $<TARGET_FILE:Zorvalinth> --quiet
                 --load-state ${CMAKE_CURRENT_BINARY_DIR}/zv-host-dark.state
                 --out ${CMAKE_CURRENT_BINARY_DIR}/zv-host-dark-again.wav)
set_tests_properties(zv_host_reloads_a_saved_state PROPERTIES
    ENVIRONMENT XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/zv-host-data
    FIXTURES_REQUIRED zv_host_dark_state
    PASS_REGULAR_EXPRESSION "State .*zv-host-dark.state.*Wrote")

# --save-state alone writes the state and nothing else; a render it would leave without a file is
# refused.
add_test(NAME zv_host_writes_only_the_state_asked_for
         COMMAND zv-host $<TARGET_FILE:Zorvalinth> --quiet
                 --save-state ${CMAKE_CURRENT_BINARY_DIR}/zv-host-alone.state)
set_tests_properties(zv_host_writes_only_the_state_asked_for PROPERTIES
    ENVIRONMENT XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/zv-host-data
    PASS_REGULAR_EXPRESSION "Saved .*zv-host-alone.state"
    FAIL_REGULAR_EXPRESSION "Rendered|Wrote|Sanitizer|runtime error")
add_test(NAME zv_host_refuses_a_render_without_a_file
         COMMAND zv-host $<TARGET_FILE:Zorvalinth> --quiet --midi ${CMAKE_CURRENT_LIST_DIR}/fixtures/midi/no-end-of-track.mid
                 --save-state ${CMAKE_CURRENT_BINARY_DIR}/zv-host-alone.state)
set_tests_properties(zv_host_refuses_a_render_without_a_file PROPERTIES
    PASS_REGULAR_EXPRESSION "--midi does nothing with --save-state alone, which renders nothing: drop --midi, or give --out FILE.wav for the render"
    FAIL_REGULAR_EXPRESSION "Rendered|Wrote|Saved")

# Out-of-range options are refused with a message naming the option, before anything renders:
# numbers are decimal (no hexadecimal, infinity or trailing characters), and a length holds a
# frame.
foreach(case "block;4294967297" "block;0" "block;2.5" "seconds;1e30" "seconds;-1" "rate;1e10"
             "rate;44100.5" "rate;nan" "seconds;0x10" "seconds;inf" "seconds;2s" "seconds;1e-9")
    list(GET case 0 option)
    list(GET case 1 value)
    add_test(NAME zv_host_refuses_${option}_${value}
             COMMAND zv-host $<TARGET_FILE:Zorvalinth> --${option} ${value}
                     --out ${CMAKE_CURRENT_BINARY_DIR}/zv-host-refused.wav)
    set_tests_properties(zv_host_refuses_${option}_${value} PROPERTIES
        PASS_REGULAR_EXPRESSION "bad value for --${option}: ${value}"
        FAIL_REGULAR_EXPRESSION "Rendered")
endforeach()

# The command lines of zv-host and zv-standalone: --help prints the usage on stdout and
# succeeds; an option not understood fails with status 2 and says why on stderr; a parameter
# the plug-in lacks, or a text it refuses, ends the program with status 1 before it plays.
# Each case: the test's name, the program, its exit status, the stream and a line expected
# there, the arguments.
set(zv_host_refused ${CMAKE_CURRENT_BINARY_DIR}/zv-host-refused.wav)
foreach(case
        "zv_host_help_prints_the_usage|zv-host|0|stdout|^  --param ID=TEXT +sets the parameter ID from its display text|--help"
        "zv_host_refuses_an_unknown_option|zv-host|2|stderr|^unknown option --frobnicate$|--frobnicate"
        "zv_host_refuses_an_unknown_parameter|zv-host|1|stderr|^zv-host: no parameter 99999$|PLUGIN;--param;99999=5;--out;${zv_host_refused}"
        "zv_host_refuses_a_parameter_id_past_its_range|zv-host|2|stderr|^--param takes ID=TEXT|PLUGIN;--param;4294967297=5;--out;${zv_host_refused}"
        "zv_host_refuses_a_negative_parameter_id|zv-host|2|stderr|^--param takes ID=TEXT|PLUGIN;--param;-1=5;--out;${zv_host_refused}"
        "zv_host_refuses_a_length_under_a_frame|zv-host|2|stderr|^bad value for --seconds: 0.0009 \\(shorter than a frame at 1000 Hz\\)$|PLUGIN;--seconds;0.0009;--rate;1000;--out;${zv_host_refused}"
        "zv_standalone_help_prints_the_usage|zv-standalone|0|stdout|^  --param ID=TEXT +sets the parameter ID from its display text|--help"
        "zv_standalone_refuses_an_unknown_option|zv-standalone|2|stderr|^unknown option --frobnicate$|--frobnicate"
        "zv_standalone_refuses_seconds_nan|zv-standalone|2|stderr|^bad value for --seconds: nan \\(a decimal number above 0, at most 86400\\)$|PLUGIN;--no-editor;--seconds;nan"
        "zv_standalone_refuses_an_unknown_parameter|zv-standalone|1|stderr|^zv-standalone: no parameter 99999$|PLUGIN;--no-editor;--seconds;0.2;--param;99999=5"
        "zv_standalone_refuses_a_parameter_text|zv-standalone|1|stderr|^zv-standalone: parameter 1000 does not take \"frob\" \\(0 % to 100 %\\)$|PLUGIN;--no-editor;--seconds;0.2;--param;1000=frob")
    string(REPLACE "|" ";" fields "${case}")
    list(POP_FRONT fields name program status stream expected)
    if(NOT TARGET ${program})
        continue()
    endif()
    list(TRANSFORM fields REPLACE "^PLUGIN$" "$<TARGET_FILE:Zorvalinth>")
    add_test(NAME ${name}
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/outcome_check.sh ${status} ${stream} ${expected}
                     $<TARGET_FILE:${program}> ${fields})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT
        "XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/zv-host-data;JACK_DEFAULT_SERVER=zv-none;PULSE_SERVER=unix:/nonexistent;DISPLAY=")
endforeach()

# The preset check's own pieces, and the check itself over the shipped presets. CPU cost is
# measured by the tool, never asserted here.
if(TARGET zv_tests_tools)
    target_link_libraries(zv_tests_tools PRIVATE zv_preset_check zv_preset_breed)
    target_compile_definitions(zv_tests_tools PRIVATE
        ZV_CONTENT_DIR="${PROJECT_SOURCE_DIR}/content")
endif()
# The normal build gives the library's verdict; under the sanitizers, what the check adds is the
# checker and the plug-in running real presets, which one folder (a tenth of the library) shows.
set(checked_presets ${PROJECT_SOURCE_DIR}/content/presets)
if(ZV_SANITIZE)
    set(checked_presets ${checked_presets}/Factory/Basics)
endif()
add_test(NAME zv_content_presets_pass_the_checks
         COMMAND zv-presetcheck $<TARGET_FILE:Zorvalinth> ${checked_presets}
                 --no-cpu --jobs 2 --tails ${PROJECT_SOURCE_DIR}/content/tail-limits.tsv
                 --report ${CMAKE_CURRENT_BINARY_DIR}/presetcheck-failures.tsv)
set_tests_properties(zv_content_presets_pass_the_checks PROPERTIES
    ENVIRONMENT XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/zv-presetcheck-data
    PROCESSORS 2
    TIMEOUT 900)

# A folder inside the library is checked as the whole tree checks it: the same names, and so the
# same tail limits (two of the keys' presets ring longer than the default).
if(NOT ZV_SANITIZE)
    add_test(NAME zv_content_subfolder_passes_the_checks
             COMMAND zv-presetcheck $<TARGET_FILE:Zorvalinth>
                     ${PROJECT_SOURCE_DIR}/content/presets/Factory/Keys --no-cpu --jobs 2
                     --tails ${PROJECT_SOURCE_DIR}/content/tail-limits.tsv)
    set_tests_properties(zv_content_subfolder_passes_the_checks PROPERTIES
        ENVIRONMENT XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/zv-presetcheck-data
        PROCESSORS 2
        TIMEOUT 900)
endif()

# The demo: three factory presets, each playing its part through its own instance, mixed.
add_test(NAME zv_host_mixes_the_demo_layers
         COMMAND zv-host $<TARGET_FILE:Zorvalinth> --quiet
                 --layer "${PROJECT_SOURCE_DIR}/content/presets/Factory/Keys/Tine Piano.ovpreset=${PROJECT_SOURCE_DIR}/content/demo/keys.mid"
                 --layer "${PROJECT_SOURCE_DIR}/content/presets/Factory/Bass/Solid FM Bass.ovpreset=${PROJECT_SOURCE_DIR}/content/demo/bass.mid"
                 --layer "${PROJECT_SOURCE_DIR}/content/presets/Factory/Pads/Warm Analog Pad.ovpreset=${PROJECT_SOURCE_DIR}/content/demo/pad.mid"
                 --out ${CMAKE_CURRENT_BINARY_DIR}/zv-host-demo.wav)
set_tests_properties(zv_host_mixes_the_demo_layers PROPERTIES
    ENVIRONMENT XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/zv-host-data
    PASS_REGULAR_EXPRESSION "Preset .*Tine Piano.*Preset .*Solid FM Bass.*Preset .*Warm Analog Pad.*Rendered  11.50 s.*peak -1.0 dBFS.*Wrote")

# MIDI files that real machines hold: a missing End-of-Track plays; damage, a render of hours or
# days (also when gaps add up past what one delta holds), a device instead of a file, and missing
# files each end with one clear line; what a reader passes over (a track cut by an event that
# runs past it, a tempo of 0) is said in a warning of ours, never the MIDI library's. A pass
# expression makes ctest ignore the exit status: a sanitizer's report (a leak on refusal) fails
# these by its text.
set(zv_midi ${CMAKE_CURRENT_LIST_DIR}/fixtures/midi)
foreach(case
        "no-end-of-track.mid|Rendered  2.00 s.*Wrote"
        "track-past-the-end.mid|track-past-the-end.mid: track 1 declares 500 bytes, but only 12 follow"
        "tracks-declared-not-present.mid|tracks-declared-not-present.mid: declares 65535 tracks but holds 1"
        "three-hours.mid|three-hours.mid lasts 10800 s, 10801.5 s with the 1.5 s tail, longer than a render may \\(3600 s\\)"
        "a-tail-past-the-hour.mid|a-tail-past-the-hour.mid lasts 3598.6 s, 3600.1 s with the 1.5 s tail, longer than a render may \\(3600 s\\)"
        "slowest-tempo-longest-delta.mid|slowest-tempo-longest-delta.mid lasts 4503599342.158 s"
        "gaps-past-four-byte-deltas.mid|gaps-past-four-byte-deltas.mid lasts 1957341.86 s, 1957343.36 s with the 1.5 s tail, longer than a render may \\(3600 s\\); give --seconds"
        "sysex-past-its-track.mid|zv-host: warning: [^\n]*sysex-past-its-track.mid: track 1 is cut at byte 10: a system-exclusive message there declares 16383 bytes, but only 16 follow\n.*1 note ends.*Wrote"
        "tempo-zero.mid|zv-host: warning: [^\n]*tempo-zero.mid: track 1 sets a tempo of 0 at byte 1; the tempo before it holds\n.*Rendered  2.00 s")
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 file)
    list(GET case 1 expected)
    add_test(NAME zv_host_midi_${file} COMMAND zv-host $<TARGET_FILE:Zorvalinth> --quiet
             --midi ${zv_midi}/${file} --out ${CMAKE_CURRENT_BINARY_DIR}/zv-host-${file}.wav)
    set_tests_properties(zv_host_midi_${file} PROPERTIES
        ENVIRONMENT XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/zv-host-data
        PASS_REGULAR_EXPRESSION "${expected}"
        FAIL_REGULAR_EXPRESSION "SMF|CRITICAL|WARNING|Ignoring|Sanitizer|runtime error")
endforeach()
add_test(NAME zv_host_midi_renders_the_start_of_a_long_file
         COMMAND zv-host $<TARGET_FILE:Zorvalinth> --quiet --midi ${zv_midi}/three-hours.mid
                 --seconds 2 --out ${CMAKE_CURRENT_BINARY_DIR}/zv-host-three-hours-start.wav)
set_tests_properties(zv_host_midi_renders_the_start_of_a_long_file PROPERTIES
    ENVIRONMENT XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/zv-host-data
    PASS_REGULAR_EXPRESSION "Rendered  2.00 s.*Wrote"
    FAIL_REGULAR_EXPRESSION "Sanitizer|runtime error")
foreach(case "midi;/dev/null;--midi /dev/null is not a regular file"
             "preset;/nonexistent.ovpreset;--preset /nonexistent.ovpreset does not exist"
             "load-state;/nonexistent.state;--load-state /nonexistent.state does not exist"
             "tuning;/;--tuning / is a folder, not a file")
    list(GET case 0 option)
    list(GET case 1 file)
    list(GET case 2 expected)
    add_test(NAME zv_host_says_what_is_wrong_with_its_${option}
             COMMAND zv-host $<TARGET_FILE:Zorvalinth> --quiet --${option} ${file}
                     --out ${CMAKE_CURRENT_BINARY_DIR}/zv-host-refused.wav)
    set_tests_properties(zv_host_says_what_is_wrong_with_its_${option} PROPERTIES
        ENVIRONMENT XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/zv-host-data
        PASS_REGULAR_EXPRESSION "zv-host: ${expected}\n"
        FAIL_REGULAR_EXPRESSION "Rendered|Sanitizer|runtime error")
endforeach()

# --out and --save-state into links, a FIFO, a device node, a pipe and a folder, each in a
# folder of the test's own.
add_test(NAME zv_host_writes_into_what_out_names
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/out_targets_test.sh $<TARGET_FILE:zv-host>
                 $<TARGET_FILE:Zorvalinth>)
set_tests_properties(zv_host_writes_into_what_out_names PROPERTIES
    TIMEOUT 300 PASS_REGULAR_EXPRESSION "every target is what it was"
    FAIL_REGULAR_EXPRESSION "FAILED|Sanitizer|runtime error")

# The pictures zv-host's --editor-shot, zv-browser's --shots and kitshot write go as --out does.
add_test(NAME zv_host_editor_shot_writes_as_out_does
         COMMAND ${PROJECT_SOURCE_DIR}/tests/platform/gui/window/run_under_xvfb.sh
                 ${CMAKE_CURRENT_LIST_DIR}/picture_writes_test.sh editor $<TARGET_FILE:zv-host>
                 $<TARGET_FILE:Zorvalinth>)
add_test(NAME zv_browser_shots_write_as_out_does
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/picture_writes_test.sh shots $<TARGET_FILE:zv-browser>)
add_test(NAME kitshot_writes_as_out_does
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/picture_writes_test.sh kitshot $<TARGET_FILE:kitshot>)
set_tests_properties(zv_host_editor_shot_writes_as_out_does zv_browser_shots_write_as_out_does
                     kitshot_writes_as_out_does PROPERTIES
    SKIP_RETURN_CODE 77 TIMEOUT 300 PASS_REGULAR_EXPRESSION "every picture is as it was"
    FAIL_REGULAR_EXPRESSION "FAILED|Sanitizer|runtime error")

# A render stopped with Ctrl-C or SIGTERM while it writes leaves no temporary behind.
add_test(NAME zv_host_stopped_render_leaves_nothing
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/stopped_render_test.sh $<TARGET_FILE:zv-host>
                 $<TARGET_FILE:Zorvalinth>)
set_tests_properties(zv_host_stopped_render_leaves_nothing PROPERTIES
    TIMEOUT 300 PASS_REGULAR_EXPRESSION "a stopped render leaves nothing behind"
    FAIL_REGULAR_EXPRESSION "FAILED|Sanitizer|runtime error")

# Every program that shows a window, as the build declares it (zv_add_window_program), ends as a
# close of its window does, however its run ends: status, temporaries and what was typed.
get_property(zv_window_programs GLOBAL PROPERTY ZV_WINDOW_PROGRAMS)
foreach(program IN LISTS zv_window_programs)
    get_target_property(shown_with ${program} ZV_SHOWN_WITH)
    add_test(NAME ${program}_window_ends_as_a_close_does
             COMMAND ${CMAKE_CURRENT_LIST_DIR}/window_ends_test.sh
                     $<TARGET_FILE:zv_test_x> $<TARGET_FILE:${program}> ${shown_with})
    set_tests_properties(${program}_window_ends_as_a_close_does PROPERTIES
        SKIP_RETURN_CODE 77 TIMEOUT 300 PROCESSORS 2
        PASS_REGULAR_EXPRESSION "every way its window's run ends ended as a close does"
        FAIL_REGULAR_EXPRESSION "FAILED")
endforeach()

# On a full disk (a private tmpfs): zv-host's state and WAV files, and the breeding tool's
# library, stay as they were, and each tool says why it stopped.
add_test(NAME zv_host_on_a_full_disk
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/full_disk_test.sh host $<TARGET_FILE:zv-host>
                 $<TARGET_FILE:Zorvalinth>)
add_test(NAME zv_presetbreed_on_a_full_disk
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/full_disk_test.sh breed $<TARGET_FILE:zv-presetbreed>
                 $<TARGET_FILE:Zorvalinth>
                 "${PROJECT_SOURCE_DIR}/content/presets/Factory/Bass")
set_tests_properties(zv_host_on_a_full_disk zv_presetbreed_on_a_full_disk PROPERTIES
    SKIP_RETURN_CODE 77 TIMEOUT 600 PASS_REGULAR_EXPRESSION "the disk is as it was"
    FAIL_REGULAR_EXPRESSION "Sanitizer|runtime error")

# Breeding runs over a small library of the test's own: a run that fails leaves it byte for
# byte as it was, one over a folder (--only) leaves the others alone, and candidates go only
# where they can be written.
add_test(NAME zv_presetbreed_leaves_the_library_as_it_was
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/breed_runs_test.sh $<TARGET_FILE:zv-presetbreed>
                 $<TARGET_FILE:Zorvalinth> ${PROJECT_SOURCE_DIR}/content)
set_tests_properties(zv_presetbreed_leaves_the_library_as_it_was PROPERTIES
    ENVIRONMENT XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/zv-presetbreed-data
    PROCESSORS 2 TIMEOUT 600 PASS_REGULAR_EXPRESSION "every failed run left the library as it was"
    FAIL_REGULAR_EXPRESSION "FAILED|Sanitizer|runtime error")

# Breeding runs stopped by a signal, killed, failed part-way through their renames or refused
# outright leave the library whole, and the next run clears what a killed one left.
add_test(NAME zv_presetbreed_stopped_runs_leave_the_library_whole
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/breed_stopped_runs_test.sh $<TARGET_FILE:zv-presetbreed>
                 $<TARGET_FILE:Zorvalinth> ${PROJECT_SOURCE_DIR}/content)
set_tests_properties(zv_presetbreed_stopped_runs_leave_the_library_whole PROPERTIES
    PROCESSORS 2 TIMEOUT 900 PASS_REGULAR_EXPRESSION "every stopped run left the library whole"
    FAIL_REGULAR_EXPRESSION "FAILED|Sanitizer|runtime error")

# Breeding runs given options that do nothing or harm, run twice at once or run again: refused
# before anything runs, taking turns, keeping every user's folder and proposing new seeds.
add_test(NAME zv_presetbreed_doubled_runs_keep_the_users_files
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/breed_doubled_runs_test.sh $<TARGET_FILE:zv-presetbreed>
                 $<TARGET_FILE:Zorvalinth> ${PROJECT_SOURCE_DIR}/content)
set_tests_properties(zv_presetbreed_doubled_runs_keep_the_users_files PROPERTIES
    PROCESSORS 2 TIMEOUT 600 PASS_REGULAR_EXPRESSION "every doubled run kept the user's files"
    FAIL_REGULAR_EXPRESSION "FAILED|Sanitizer|runtime error")

# Every program, the standalone one and the installer too, reads its command line one way and
# checks the files of a run before its work: one table of cases, a few of which need an X
# display (a private Xvfb where there is one) and xdotool.
find_program(ZV_XVFB Xvfb)
set(zv_command_lines ${CMAKE_CURRENT_LIST_DIR}/command_lines_test.sh $<TARGET_FILE:zv-host>
    $<TARGET_FILE:Zorvalinth> $<TARGET_FILE:zv-presetcheck> $<TARGET_FILE:zv-presetbreed>
    $<TARGET_FILE:zv-browser> $<TARGET_FILE:kitshot> $<TARGET_FILE:zv-installer>
    $<$<TARGET_EXISTS:zv-standalone>:$<TARGET_FILE:zv-standalone>>)
if(ZV_XVFB)
    list(PREPEND zv_command_lines
         ${PROJECT_SOURCE_DIR}/tests/platform/gui/window/run_under_xvfb.sh)
endif()
add_test(NAME zv_tools_refuse_command_line_mistakes COMMAND ${zv_command_lines})
# A report that cannot be written is named before the check, a sample library's file with why.
add_test(NAME zv_tools_name_unwritable_paths
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/unwritable_paths_test.sh
                 $<TARGET_FILE:zv-presetcheck> $<TARGET_FILE:Zorvalinth>
                 $<TARGET_FILE:zv-browser>)
# A tree a tool reads is read whole or the run names what it could not read: a folder a plain user
# may not open, and few open files.
add_test(NAME zv_tools_name_unreadable_trees
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/unreadable_trees_test.sh
                 $<TARGET_FILE:zv-presetcheck> $<TARGET_FILE:Zorvalinth>
                 $<TARGET_FILE:zv-browser> $<TARGET_FILE:zv-presetbreed> ${PROJECT_SOURCE_DIR}/content)
set_tests_properties(zv_tools_name_unreadable_trees PROPERTIES
    PASS_REGULAR_EXPRESSION "every tree was read whole or its failure named")
if(ZV_SANITIZE)
    set_tests_properties(zv_tools_name_unreadable_trees PROPERTIES ENVIRONMENT ZV_SANITIZED=1)
endif()
set_tests_properties(zv_tools_refuse_command_line_mistakes PROPERTIES
    PASS_REGULAR_EXPRESSION "every command line mistake was refused")
set_tests_properties(zv_tools_name_unwritable_paths PROPERTIES
    PASS_REGULAR_EXPRESSION "every unwritable path was named with its reason")
set_tests_properties(zv_tools_refuse_command_line_mistakes zv_tools_name_unwritable_paths
                     zv_tools_name_unreadable_trees PROPERTIES
    TIMEOUT 300 FAIL_REGULAR_EXPRESSION "FAILED|Sanitizer|runtime error")
# Its runs that do their work breed a dozen candidates, minutes in the sanitizers' build.
set_tests_properties(zv_tools_refuse_command_line_mistakes PROPERTIES PROCESSORS 2 TIMEOUT 900)

# The sample library is put in place whole: stopped, failed and killed runs leave nothing in its
# place, and the next run succeeds.
add_test(NAME zv_browser_makes_the_sample_library_whole
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/sample_library_test.sh $<TARGET_FILE:zv-browser>)
set_tests_properties(zv_browser_makes_the_sample_library_whole PROPERTIES
    TIMEOUT 120 PASS_REGULAR_EXPRESSION "every sample library was put in place whole"
    FAIL_REGULAR_EXPRESSION "FAILED|Sanitizer|runtime error")

# The browser's own folder beside another presets folder goes with it, however it is stopped.
add_test(NAME zv_browser_stopped_leaves_nothing
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/browser_stops_test.sh $<TARGET_FILE:zv-browser>)
set_tests_properties(zv_browser_stopped_leaves_nothing PROPERTIES
    SKIP_RETURN_CODE 77 TIMEOUT 120 PASS_REGULAR_EXPRESSION "every stopped browser left nothing behind"
    FAIL_REGULAR_EXPRESSION "FAILED|Sanitizer|runtime error")

# zv-browser beside another program that holds a preset's lock: closed or stopped, it names what
# was not saved and ends 1 (or by the signal); an Author entered waits and goes in once the lock
# goes; Save keeps the preset's words, also against a words change under way.
add_test(NAME zv_browser_waits_for_held_presets
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/browser_waits_test.sh $<TARGET_FILE:zv_test_x>
                 $<TARGET_FILE:zv-browser>)
set_tests_properties(zv_browser_waits_for_held_presets PROPERTIES
    SKIP_RETURN_CODE 77 TIMEOUT 300 PROCESSORS 2
    PASS_REGULAR_EXPRESSION "every change beside a held preset was kept or named"
    FAIL_REGULAR_EXPRESSION "FAILED|Sanitizer|runtime error")
