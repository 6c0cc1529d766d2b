#!/bin/sh
# Runs a command and holds its outcome to what is expected: its exit status, and a line of the
# named stream (stdout or stderr) that matches an extended regular expression. Either stream
# holding a sanitizer's report fails it too. Prints both streams when it fails.
#   outcome_check.sh STATUS STREAM PATTERN COMMAND [ARG]...
set -u
if [ $# -lt 4 ] || { [ "$2" != stdout ] && [ "$2" != stderr ]; }; then
    echo "usage: $0 STATUS stdout|stderr PATTERN COMMAND [ARG]..." >&2
    exit 2
fi
expected=$1
stream=$2
pattern=$3
shift 3
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
"$@" >"$work/stdout" 2>"$work/stderr"
status=$?
why=
if [ "$status" -ne "$expected" ]; then
    why="exit status $status, not $expected"
elif ! grep -Eq -- "$pattern" "$work/$stream"; then
    why="no line of $stream matches: $pattern"
elif grep -q 'Sanitizer\|runtime error' "$work/stdout" "$work/stderr"; then
    why="a sanitizer report"
fi
if [ -z "$why" ]; then
    exit 0
fi
echo "FAILED: $why"
echo "--- stdout"
cat "$work/stdout"
echo "--- stderr"
cat "$work/stderr"
exit 1
