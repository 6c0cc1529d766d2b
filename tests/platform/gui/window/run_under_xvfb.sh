#!/bin/sh
# Runs a program on a private Xvfb server, so window tests need no display of their own. The
# server picks a free display number itself (-displayfd), so parallel runs never collide, and
# does not reset when the last client leaves (-noreset), so test after test can connect.
# XVFB_SCREENS lists the screens' sizes (default "1280x1024"); several become the monitors of one
# Xinerama screen, all at its top-left corner.
# Exits 77 (reported by CTest as skipped) when Xvfb is not installed.
if ! command -v Xvfb >/dev/null 2>&1; then
    echo "Xvfb is not installed (Debian package xvfb): window test skipped" >&2
    exit 77
fi
dir=$(mktemp -d) || exit 1
screens=""
count=0
for size in ${XVFB_SCREENS:-1280x1024}; do
    screens="$screens -screen $count ${size}x24"
    count=$((count + 1))
done
[ "$count" -gt 1 ] && screens="$screens +xinerama"
# shellcheck disable=SC2086 # the screen options are words
Xvfb -displayfd 3 $screens -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/log" &
server=$!
# The number arrives once the server accepts connections.
tries=0
while [ ! -s "$dir/display" ] && kill -0 "$server" 2>/dev/null && [ "$tries" -lt 300 ]; do
    sleep 0.1
    tries=$((tries + 1))
done
display=$(head -n 1 "$dir/display")
if [ -z "$display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$dir/log" >&2
    kill "$server" 2>/dev/null
    rm -rf "$dir"
    exit 1
fi
DISPLAY=":$display" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$dir"
exit "$status"
