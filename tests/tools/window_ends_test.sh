#!/bin/sh
# zv-host --editor --save-state and zv-browser end as a close of their window ends them, however
# the run ends: the window destroyed by another program (not asked to close), Ctrl-C, SIGTERM or
# SIGHUP, or the X display gone. zv-host saves the state with what was done in the window (the
# voice mode set to Mono with a click on its choice) and, stopped by a signal, then ends by that
# signal; zv-browser ends with status 0 and leaves nothing of its own in $TMPDIR. Each run has an
# Xvfb server of its own, which the display's case kills.
#   window_ends_test.sh ZV_HOST PLUGIN ZV_BROWSER
host=$1
plugin=$2
browser=$3
. "$(dirname "$0")/test_folder.sh"
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
    echo "Xvfb or xdotool is missing: the window cases are skipped"
    exit 77
fi
mkdir tmp
export TMPDIR="$work/tmp"
server=""
run=""
# A run or a server left by a failure must not outlive the test (or hold its output open).
trap '[ -n "$run" ] && kill -9 "$run" 2>/dev/null; stop_display; chmod -R u+w "$work"; rm -rf "$work"' EXIT

# Starts a private X server; sets $server (its process) and DISPLAY.
start_display() {
    rm -f display
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>display >/dev/null 2>&1 &
    server=$!
    tries=0
    while [ ! -s display ] && [ "$tries" -lt 300 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    [ -s display ] || fail "Xvfb did not start"
    DISPLAY=":$(head -n 1 display)"
    export DISPLAY
}
stop_display() {
    [ -n "$server" ] || return 0
    kill -9 "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    server=""
}
# The top-level window titled $1, once it shows (up to 20 s).
window_of() { timeout 20 xdotool search --sync --name "$1" | head -n 1; }
# Ends the run in window $2 of process $3 the way $1 names.
end_run() {
    case $1 in
    destroyed) xdotool windowclose "$2" ;;
    display) stop_display ;;
    *) kill "-$1" "$3" ;;
    esac
}

host_ends() {
    how=$1
    expected=$2
    start_display
    rm -f ended.state
    # A command started in the background ignores SIGINT: as from a terminal, it is not.
    env --default-signal=INT "$host" "$plugin" --quiet --editor --save-state ended.state \
        >host.txt 2>&1 &
    run=$!
    window=$(window_of "zv-host editor")
    [ -n "$window" ] || fail "$how: no editor window"
    sleep 1
    xdotool mousemove --window "$window" 583 571 click 1
    tries=0
    until grep -q "Gesture   end 1002" host.txt || [ "$tries" -ge 100 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    end_run "$how" "$window" "$run"
    wait "$run"
    status=$?
    stop_display
    [ "$status" = "$expected" ] || fail "$how: zv-host ended with $status: $(cat host.txt)"
    grep -q "Saved     ended.state" host.txt || fail "$how: nothing said saved: $(cat host.txt)"
    unset DISPLAY
    "$host" "$plugin" --load-state ended.state --seconds 0.1 --out /dev/null |
        grep -q "Voice Mode *Global *Mono" || fail "$how: the state saved is not the editor's"
}

browser_ends() {
    how=$1
    start_display
    "$browser" --presets library >browser.txt 2>&1 &
    run=$!
    window=$(window_of "Zorvalinth presets")
    [ -n "$window" ] || fail "$how: no browser window"
    end_run "$how" "$window" "$run"
    # A browser left running with no window would hang the test: it has ten seconds.
    ( sleep 10 && kill -9 "$run" 2>/dev/null ) &
    watchdog=$!
    wait "$run"
    status=$?
    kill "$watchdog" 2>/dev/null
    stop_display
    [ "$status" = 0 ] || fail "$how: zv-browser ended with $status: $(cat browser.txt)"
    [ -z "$(ls -A tmp)" ] || fail "$how: zv-browser left $(ls -A tmp)"
}

for case in destroyed:0 INT:130 TERM:143 HUP:129 display:0; do
    host_ends "${case%:*}" "${case#*:}"
done
unset DISPLAY
"$browser" --make-sample library >/dev/null || fail "the sample library"
browser_ends destroyed
echo "every window's run ended as a close does"
