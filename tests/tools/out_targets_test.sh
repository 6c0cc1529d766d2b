#!/bin/sh
# zv-host writes where --out and --save-state point and leaves what is there what it is: a link
# keeps its place and its file takes the render, a FIFO and a device node take the WAV as they
# are, "-" sends it into a pipe with nothing else on standard output, and a folder, a FIFO nobody
# reads or a file the user may not write is a one-line error. All in a folder of the test's own;
# the device node, which only root may make, and the locked file, which root may write, are
# skipped by turns.
#   out_targets_test.sh ZV_HOST PLUGIN
set -u
host=$1
plugin=$2
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"
cd "$work" || exit 1

fail() {
    echo "FAILED: $*" >&2
    exit 1
}
render() {
    "$host" "$plugin" --quiet --seconds 0.2 "$@"
}
# Two renders are the same file but for the time stamp of the peak chunk (bytes 85 to 88).
same_render() {
    cmp -s -n 84 "$1" "$2" && cmp -s -i 88 "$1" "$2"
}
# Runs the rest of the line, which must fail with the one line $1 on stderr.
refused_saying() {
    expected=$1
    shift
    if "$@" >/dev/null 2>error.txt; then fail "succeeded: $*"; fi
    [ "$(cat error.txt)" = "$expected" ] || fail "said \"$(cat error.txt)\", not \"$expected\""
}

render --out plain.wav --save-state plain.state >/dev/null || fail "the plain render"

echo keep >target.wav
ln -s target.wav link.wav
echo keep >target.state
ln -s target.state link.state
render --out link.wav --save-state link.state >/dev/null || fail "through links"
[ -L link.wav ] && [ -L link.state ] || fail "a link was replaced"
same_render target.wav plain.wav || fail "the link's file does not hold the render"
cmp -s target.state plain.state || fail "the link's file does not hold the state"

mkfifo fifo
cat fifo >from-fifo.wav &
reader=$!
render --out fifo >/dev/null || fail "into a FIFO"
if [ ! -p fifo ]; then
    kill "$reader"
    fail "the FIFO was replaced"
fi
wait "$reader"
same_render from-fifo.wav plain.wav || fail "the FIFO's reader did not get the render"
refused_saying "zv-host: cannot write fifo: no program reads from this FIFO" render --out fifo

render --out - 2>messages.txt | cat >piped.wav
same_render piped.wav plain.wav || fail "the WAV on standard output is not the render"
grep -q "^Rendered .*" messages.txt && grep -q "^Wrote     -$" messages.txt ||
    fail "the messages did not go to standard error"

if [ "$(id -u)" = 0 ] && mknod -m 666 null c 1 3 2>/dev/null; then
    render --out null >/dev/null || fail "into a device node"
    [ -c null ] || fail "the device node was replaced"
else
    echo "no device node made here (root only): that case is skipped"
fi

mkdir folder
refused_saying "zv-host: cannot write folder: Is a directory" render --out folder
if [ "$(id -u)" != 0 ]; then
    echo keep >locked.wav
    chmod 444 locked.wav
    refused_saying "zv-host: cannot write locked.wav: Permission denied" render --out locked.wav
    [ "$(cat locked.wav)" = keep ] || fail "the locked file was replaced"
else
    echo "root writes any file: the locked file case is skipped"
fi
echo "every target is what it was"
