#!/bin/sh
# zv-browser beside another program that holds a preset's lock (`flock FILE ...`, as every writer
# of presets takes it), run as a user runs it:
#   held, closed    an Author typed and not entered, the window closed while the lock is held:
#                   status 1, naming what was not saved and who holds it; the file as it was
#   held, TERM      the same ended by SIGTERM: the same line, status 143
#   held, let go    an Author entered while the lock is held: the file as it was and the field
#                   still holding the Author; once the lock goes the Author is in the file while
#                   the window still runs, and a close ends 0
#   save            Save over the preset: the sound saved, its Author, Notes and tags kept
#   save, words     Save while another program's words change that read the file first is under
#                   way (it renames its copy with a new Author over the file): both are kept, the
#                   saved sound too
# Each case in a folder of its own with an X server of its own, all at once.
#   browser_waits_test.sh ZV_TEST_X ZV_BROWSER
for tool in Xvfb xdotool flock; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: the cases are skipped" && exit 77; }
done
x_requests=$1
browser=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/test_folder.sh"
. "$here/../platform/gui/window/xvfb.sh"
fixture="$here/fixtures/Wide Sweep.ovpreset"
unset DISPLAY

# The sound of a preset file (everything from its modules on), its Author, its notes and tags.
sound() { sed -n '/<Modules/,$p' "$1"; }
author() { grep -o ' Author="[^"]*"' "$1"; }
words() { grep -o '<Notes>.*</Notes>\|<Tag name="[^"]*"/>' "$1"; }

# Waits up to $2 seconds until command $1 succeeds.
within() {
    tries=$(($2 * 10))
    while ! eval "$1"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}

# Runs case $2 in folder $1; its verdict in $1/verdict, "ok" on its last line when it passed.
run_case() {
    dir=$1
    how=$2
    mkdir -p "$dir/tmp" "$dir/home" "$dir/data/Ostrova/Zorvalinth/Presets/User"
    preset="$dir/data/Ostrova/Zorvalinth/Presets/User/Wide Sweep.ovpreset"
    sed 's/ Author="[^"]*"/ Author="Kai"/' "$fixture" >"$preset"
    cp "$preset" "$dir/before"
    cd "$dir" || return
    if ! start_xvfb "$dir" -screen 0 1280x1024x24; then
        echo "Xvfb did not start: $(cat xvfb.log)" >verdict
        return
    fi
    HOME="$dir/home" XDG_DATA_HOME="$dir/data" XDG_DATA_DIRS="$dir/none" TMPDIR="$dir/tmp" \
        "$browser" >out.txt 2>&1 &
    pid=$!
    window=$(timeout 60 xdotool search --sync --onlyvisible --name "Zorvalinth presets" | head -n 1)
    if [ -z "$window" ]; then
        echo "no window: $(cat out.txt)" >verdict
        kill -9 "$pid"
        return
    fi
    # User, then its preset.
    xdotool mousemove --window "$window" 105 211 click 1 mousemove --window "$window" 330 211 click 1
    holder=""
    case_$how
    [ -n "$holder" ] && kill "$holder" 2>/dev/null
    if kill -0 "$pid" 2>/dev/null; then
        "$x_requests" close "$window"
        within '! kill -0 "$pid" 2>/dev/null' 30 || kill -9 "$pid"
    fi
    wait "$pid" 2>/dev/null
    ended=$?
    kill -9 "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    [ -s verdict ] && return
    if [ "$ended" != "$expected" ]; then
        echo "ended with $ended, not $expected: $(cat out.txt)" >verdict
    elif grep -Eq "Sanitizer|runtime error" out.txt; then
        echo "said: $(cat out.txt)" >verdict
    else
        printf 'ended with %s\nok\n' "$ended" >verdict
    fi
}

# Holds the preset's lock for $1 seconds, from now on; $holder is the holding process (its
# command, which outlives it, keeps no output of the test's open).
hold() {
    flock "$preset" sleep "$1" >/dev/null 2>&1 &
    holder=$!
    within 'grep -q "FLOCK.* $holder " /proc/locks' 10
}

# Types the Author (after "Kai"), without entering it.
type_author() {
    xdotool mousemove --window "$window" 830 256 click 1 key End type "$1"
}

# The window is asked to close with the Author typed: the line names it, status 1.
case_closed() {
    hold 60
    type_author Ann
    "$x_requests" close "$window"
    within '! kill -0 "$pid" 2>/dev/null' 30
    expected=1
    check_not_saved
}

case_TERM() {
    hold 60
    type_author Ann
    xdotool mousemove --window "$window" 830 320 click 1 # the Notes field: the Author entered
    kill -TERM "$pid"
    within '! kill -0 "$pid" 2>/dev/null' 30
    expected=143
    check_not_saved
}

check_not_saved() {
    line="zv-browser: not saved: $preset: author (held by process $holder (flock))"
    if ! grep -qxF "$line" out.txt; then
        echo "no line \"$line\": $(cat out.txt)" >verdict
    elif ! cmp -s before "$preset"; then
        echo "the file changed: $(author "$preset")" >verdict
    fi
}

case_let_go() {
    hold 5
    type_author Ann
    xdotool key Return
    sleep 0.5
    xdotool key ctrl+a ctrl+c
    if ! cmp -s before "$preset"; then
        echo "written while held: $(author "$preset")" >verdict
    elif [ "$("$x_requests" clipboard)" != KaiAnn ]; then
        echo "the field does not hold the Author: $("$x_requests" clipboard)" >verdict
    elif ! within 'author "$preset" | grep -q KaiAnn' 10; then
        echo "not written once let go: $(author "$preset"); $(cat out.txt)" >verdict
    elif ! kill -0 "$pid" 2>/dev/null; then
        echo "the window went: $(cat out.txt)" >verdict
    fi
    expected=0
}

# Save over the preset the browser shows, under the name it offers.
save() {
    xdotool mousemove --window "$window" 721 175 click 1
    sleep 0.3
    xdotool key Return
}

check_saved() {
    if ! within '! sound "$preset" | cmp -s - before.sound' 10; then
        echo "the sound was not saved: $(cat out.txt)" >verdict
    elif [ "$(author "$preset")" != " Author=\"$1\"" ]; then
        echo "Author $(author "$preset"), not $1" >verdict
    elif [ "$(words "$preset")" != "$(words before)" ]; then
        echo "the notes and tags were not kept: $(head -12 "$preset")" >verdict
    fi
}

case_save() {
    sound before >before.sound
    save
    expected=0
    check_saved Kai
}

# Another instance's words change, as it takes the lock: reads the file, and a second later
# renames its copy with its Author over the file.
case_save_words() {
    sound before >before.sound
    flock "$preset" sh -c 'cp "$1" "$1.copy"; sleep 1.5
        sed "s/ Author=\"[^\"]*\"/ Author=\"Bo\"/" "$1.copy" >"$1.words"
        rm "$1.copy"; mv "$1.words" "$1"' sh "$preset" >/dev/null 2>&1 &
    holder=$!
    within 'grep -q "FLOCK.* $holder " /proc/locks' 10
    save
    wait "$holder"
    sleep 0.5
    expected=0
    check_saved Bo
}

cases="closed TERM let_go save save_words"
for how in $cases; do
    (run_case "$work/$how" "$how") &
done
wait
failed=0
for how in $cases; do
    verdict="$work/$how/verdict"
    printf '%-12s %s\n' "$how" "$(head -n 1 "$verdict" 2>/dev/null)"
    grep -qx ok "$verdict" 2>/dev/null || failed=1
done
[ "$failed" = 0 ] || fail "zv-browser lost or hid what was done beside a held preset"
echo "every change beside a held preset was kept or named"
