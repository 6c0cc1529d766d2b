#!/bin/sh
# Runs a program on a private Xvfb server (xvfb.sh), so window tests need no display of their own
# and parallel runs never share one. XVFB_SCREENS lists the screens' sizes (default
# "1280x1024"); several become the monitors of one Xinerama screen, all at its top-left corner.
# Exits 77 (reported by CTest as skipped) when Xvfb is not installed.
if ! command -v Xvfb >/dev/null 2>&1; then
    echo "Xvfb is not installed (Debian package xvfb): window test skipped" >&2
    exit 77
fi
. "$(dirname "$0")/xvfb.sh"
dir=$(mktemp -d) || exit 1
screens=""
count=0
for size in ${XVFB_SCREENS:-1280x1024}; do
    screens="$screens -screen $count ${size}x24"
    count=$((count + 1))
done
[ "$count" -gt 1 ] && screens="$screens +xinerama"
# shellcheck disable=SC2086 # the screen options are words
if ! start_xvfb "$dir" $screens; then
    echo "Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    rm -rf "$dir"
    exit 1
fi
"$@"
status=$?
kill "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
rm -rf "$dir"
exit "$status"
