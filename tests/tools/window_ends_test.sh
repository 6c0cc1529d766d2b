#!/bin/sh
# A program that shows a window ends as a close of the window ends it, however its run ends: asked
# to close (as a window manager asks when the user closes it), its window destroyed by another
# program, its connection to the X server killed (xdotool windowkill), the X display gone, SIGINT,
# SIGTERM or SIGHUP. Each ends with status 0, or by the signal (128 + its number), says nothing of
# Xlib's own ("X connection to :N broken") or the sanitizers', leaves nothing in $TMPDIR or staged
# beside a file, and keeps what was typed into a field and not yet entered: the Author of a
# preset, typed in the preset browser of the plug-in's editor (a window that holds an embedded
# one) or of zv-browser (the window named "Zorvalinth presets"). A run that saves the plug-in's
# state (--save-state FILE) saves what was done in the editor: the preset chosen in its browser
# (Mono, where the plug-in starts Poly).
#
# The build names the programs (zv_add_window_program) and the arguments that show their window.
# Every ending runs at once, each with an X server of its own, in a folder of its own: the
# program's current folder, holding `presets`, the user's presets folder with one preset.
#   window_ends_test.sh ZV_TEST_X PROGRAM [ARG...]
x_requests=$1
program=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
fixture="$here/fixtures/Wide Sweep.ovpreset"
. "$here/test_folder.sh"
. "$here/../platform/gui/window/xvfb.sh"
for tool in Xvfb xdotool xwininfo; do
    command -v "$tool" >/dev/null || {
        echo "$tool is missing: the window cases are skipped"
        exit 77
    }
done
name=$(basename "$program")
author=Ann
unset DISPLAY

# The top-level window shown on this case's display, once it shows (up to a minute: a sanitized
# plug-in starts slowly on a busy machine).
shown_window() {
    timeout 60 xdotool search --sync --onlyvisible --maxdepth 1 --name . 2>/dev/null | head -n 1
}

# Clicks the Author field of the preset in window $1; false for a window with no preset browser.
click_author() {
    if xwininfo -children -id "$1" | grep -Eq '^ +[1-9][0-9]* child'; then
        # The plug-in's editor: its preset display opens the browser, over the editor.
        xdotool mousemove --window "$1" 449 22 click 1 mousemove --window "$1" 90 224 click 1 \
            mousemove --window "$1" 306 224 click 1 mousemove --window "$1" 736 261 click 1
    elif [ "$(xdotool getwindowname "$1")" = "Zorvalinth presets" ]; then
        xdotool mousemove --window "$1" 105 211 click 1 mousemove --window "$1" 330 211 click 1 \
            mousemove --window "$1" 830 256 click 1
    else
        return 1
    fi
}

# Types $author into the Author field of the preset in window $1, without Enter, and waits until
# the field holds it (copied to the clipboard: the program has handled every key by then); false
# for a window with no preset browser to type in.
type_author() {
    click_author "$1" || return 1
    xdotool type "$author"
    xdotool key ctrl+a ctrl+c
    [ "$("$x_requests" clipboard)" = "$author" ] || echo "the field never held $author" >verdict
}

# Whether the state that a run with the arguments given saved, if it saves one, holds the voice
# mode of the preset chosen, Mono.
state_kept() {
    plugin=""
    state=""
    while [ $# -gt 0 ]; do
        case $1 in
        *.clap) plugin=$1 ;;
        --save-state) state=$2 ;;
        esac
        shift
    done
    [ -z "$state" ] || "$program" "$plugin" --load-state "$state" --seconds 0.1 --out /dev/null |
        grep -q "Voice Mode *Global *Mono"
}

# Ends the run of process $2, whose window is $3, the way $1 names.
end_run() {
    case $1 in
    close) "$x_requests" close "$3" ;;
    destroyed) xdotool windowclose "$3" ;;
    killed) xdotool windowkill "$3" ;;
    display) kill -9 "$xvfb_pid" ;;
    *) kill "-$1" "$2" ;;
    esac
}

# Runs the program in folder $1 and ends it the way $2 names; the verdict in $1/verdict.
# Arguments: the program's own.
run_case() {
    dir=$1
    how=$2
    shift 2
    mkdir -p "$dir/tmp" "$dir/home" "$dir/data/Ostrova/Zorvalinth/Presets/User"
    preset="$dir/data/Ostrova/Zorvalinth/Presets/User/Wide Sweep.ovpreset"
    sed 's/ Author="[^"]*"/ Author=""/' "$fixture" >"$preset"
    ln -s data/Ostrova/Zorvalinth/Presets "$dir/presets"
    : >"$dir/alsa.conf"
    cd "$dir" || return
    if ! start_xvfb "$dir" -screen 0 1280x1024x24; then
        echo "Xvfb did not start: $(cat xvfb.log)" >verdict
        return
    fi
    # No sound card, PulseAudio or JACK server takes part. A command started in the background
    # ignores SIGINT: as from a terminal, it does not.
    HOME="$dir/home" XDG_DATA_HOME="$dir/data" XDG_DATA_DIRS="$dir/none" TMPDIR="$dir/tmp" \
        ALSA_CONFIG_PATH="$dir/alsa.conf" PULSE_SERVER=unix:/nonexistent \
        JACK_DEFAULT_SERVER=zv-none env --default-signal=INT "$program" "$@" >out.txt 2>&1 &
    pid=$!
    window=$(shown_window)
    typed=no
    if [ -z "$window" ]; then
        echo "no window: $(cat out.txt)" >verdict
        kill -9 "$pid"
    else
        type_author "$window" && typed=yes
        end_run "$how" "$pid" "$window"
    fi
    # A run that does not end by itself would hang the test: it has a minute.
    (
        sleep 60 &
        echo $! >watchdog
        wait $!
        kill -9 "$pid"
    ) 2>/dev/null &
    guard=$!
    wait "$pid" 2>/dev/null
    status=$?
    kill -9 "$guard" 2>/dev/null
    kill "$(cat watchdog 2>/dev/null)" 2>/dev/null
    kill -9 "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    [ -s verdict ] && return
    case $how in
    INT) expected=130 ;;
    TERM) expected=143 ;;
    HUP) expected=129 ;;
    *) expected=0 ;;
    esac
    left=$(find "$dir" -name '*zv-*' 2>/dev/null)
    if [ "$status" != "$expected" ]; then
        echo "ended with $status, not $expected: $(cat out.txt)" >verdict
    elif grep -Eq "X connection to|X Error|Sanitizer|runtime error" out.txt; then
        echo "said: $(cat out.txt)" >verdict
    elif [ -n "$left" ]; then
        echo "left $left" >verdict
    elif [ "$typed" = yes ] && ! grep -q " Author=\"$author\"" "$preset"; then
        echo "lost the Author typed: $(grep -o ' Author="[^"]*"' "$preset"); $(cat out.txt)" >verdict
    elif [ "$typed" = yes ] && ! state_kept "$@"; then
        echo "saved no state holding the preset chosen: $(cat out.txt)" >verdict
    else
        echo "ended with $status$([ "$typed" = yes ] && echo ", the Author typed kept")" >verdict
        echo ok >>verdict
    fi
}

endings="close destroyed killed display INT TERM HUP"
for how in $endings; do
    (run_case "$work/$how" "$how" "$@") &
done
wait
failed=0
for how in $endings; do
    verdict="$work/$how/verdict"
    printf '%-14s %-10s %s\n' "$name" "$how" "$(head -n 1 "$verdict" 2>/dev/null)"
    grep -qx ok "$verdict" 2>/dev/null || failed=1
done
[ "$failed" = 0 ] || fail "$name did not end as a close does"
echo "every way its window's run ends ended as a close does"
