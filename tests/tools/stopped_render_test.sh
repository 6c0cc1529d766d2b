#!/bin/sh
# A render stopped with Ctrl-C (SIGINT) or SIGTERM while it writes its file leaves nothing
# beside the file, which stays as it was, and zv-host ends by that signal, as a stopped program
# does. The render is long (300 s, over 100 MB), so that its writing lasts long enough to be
# caught under way: the signal goes out once a file appears beside the one it replaces.
#   stopped_render_test.sh ZV_HOST PLUGIN
host=$1
plugin=$2
. "$(dirname "$0")/test_folder.sh"
mkdir out && cd out || exit 1

# Starts the render over song.wav and sends SIG$1 once it writes; status 2 when it ended first.
stop_while_writing() {
    echo "the old song" >song.wav
    # A script's background job ignores SIGINT unless told otherwise; Ctrl-C reaches a program
    # that does not.
    env --default-signal=INT "$host" "$plugin" --quiet --seconds 300 --out song.wav \
        >/dev/null 2>&1 &
    pid=$!
    tries=0
    while [ "$(ls -A | wc -l)" -lt 2 ]; do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            return 2
        fi
        tries=$((tries + 1))
        [ "$tries" -lt 12000 ] || fail "SIG$1: the render never began to write"
        sleep 0.005
    done
    kill -s "$1" "$pid"
    wait "$pid"
}

for signal in INT:130 TERM:143; do
    name=${signal%:*}
    # A machine busy elsewhere may let a write end unseen: it is tried again.
    for try in 1 2 3; do
        stop_while_writing "$name"
        status=$?
        [ "$status" = 2 ] || break
        [ "$try" -lt 3 ] || fail "SIG$name: the render ended each time before it was stopped"
    done
    [ "$status" = "${signal#*:}" ] || fail "SIG$name: zv-host ended with $status"
    left=$(ls -A)
    [ "$left" = song.wav ] || fail "SIG$name left: $left"
    [ "$(cat song.wav)" = "the old song" ] || fail "SIG$name: the old song was replaced"
done
echo "a stopped render leaves nothing behind"
