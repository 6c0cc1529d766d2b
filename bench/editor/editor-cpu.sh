#!/bin/sh
# The share of a core an open editor costs in zv-host's window on a private Xvfb display: first
# left alone, then with a knob dragged back and forth without pause (xdotool). Prints both as
# percent of one core, host loop included.
#   bench/editor/editor-cpu.sh BUILD_DIR [SCALE] [SECONDS] [KNOB_X KNOB_Y]
# SCALE (1 or 2) is given to the editor as the display's Xft.dpi; the knob's place is in
# logical units of the window (default: the filter's Q knob).
set -eu
build=$1
scale=${2:-1}
seconds=${3:-30}
knobx=${4:-922}
knoby=${5:-210}
width=$((1080 * scale))
height=$((750 * scale))

work=$(mktemp -d)
. "$(dirname "$0")/../../tests/platform/gui/window/xvfb.sh"
host=""
xvfb_pid=""
trap 'kill $host $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
# It does not reset, so it keeps the resources xprop sets after xprop disconnects.
start_xvfb "$work" -screen 0 $((width + 100))x$((height + 100))x24 || {
    cat "$work/xvfb.log" >&2
    exit 1
}
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi: $((96 * scale))"

# Settings of its own, so that no stored size or scale from another run changes what is measured.
XDG_DATA_HOME="$work" "$build/zv-host" "$build/Zorvalinth.clap" --editor \
    --editor-size "${width}x${height}" >/dev/null &
host=$!
sleep 5 # opened and settled
editor=$(xdotool search --name Zorvalinth | tail -1)
size=$(xdotool getwindowgeometry "$editor" | awk '/Geometry/ {print $2}')
echo "editor window: $size pixels"
if [ "$size" != "${width}x${height}" ]; then
    echo "the editor is not at ${scale}x (${width}x${height} expected)" >&2
    exit 1
fi

ticks() { awk '{print $14 + $15}' "/proc/$host/stat"; }
share() { # ticks before, ticks after, seconds
    echo "$1 $2 $3 $(getconf CLK_TCK)" | awk '{printf "%.2f", ($2 - $1) * 100 / ($3 * $4)}'
}

before=$(ticks)
sleep "$seconds"
echo "idle at ${scale}x: $(share "$before" "$(ticks)" "$seconds") % of a core"

x=$((knobx * scale))
y=$((knoby * scale))
xdotool mousemove "$x" "$y" mousedown 1
before=$(ticks)
end=$(($(date +%s) + seconds))
step=0
while [ "$(date +%s)" -lt "$end" ]; do
    step=$(((step + 1) % 40))
    offset=$((step < 20 ? step : 40 - step))
    xdotool mousemove "$x" "$((y - offset * 2 * scale))" sleep 0.016
done
after=$(ticks)
xdotool mouseup 1
echo "dragging at ${scale}x: $(share "$before" "$after" "$seconds") % of a core"
