#!/bin/sh
# Feeds every MIDI file of a folder to zv-host and holds each outcome to what the folder's
# expect.txt says of it ("NAME.mid KIND" a line):
#   ok      renders, with nothing on stderr
#   bad     refused with one line of zv-host's own (a file too long to render is refused too)
#   long    refused with the line that asks for --seconds
#   tempo   renders; a tempo it passes over is said in a warning of zv-host's own
#   ok?, bad?, any
#           renders or is refused with one line; the guess is not held
# For every file: zv-host ends by itself (exit 0 or 1, no signal, no sanitizer report) and each
# stderr line is zv-host's own, never a library's.
# Prints a line for each file that fails and a summary; exits 1 when any failed.
#   midi_cases_check.sh ZV_HOST PLUGIN FOLDER
set -u
if [ $# -ne 3 ] || [ ! -f "$3/expect.txt" ]; then
    echo "usage: $0 ZV_HOST PLUGIN FOLDER (holding expect.txt)" >&2
    exit 2
fi
host=$1
plugin=$2
folder=$3
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"

passed=0
failed=0
while read -r name kind; do
    "$host" "$plugin" --quiet --midi "$folder/$name" --out "$work/out.wav" >"$work/stdout" \
        2>"$work/stderr"
    status=$?
    lines=$(wc -l <"$work/stderr")
    warnings=$(grep -c '^zv-host: warning: ' "$work/stderr")
    rendered=no
    [ "$status" -eq 0 ] && grep -q '^Rendered ' "$work/stdout" && rendered=yes
    refused=no
    [ "$status" -eq 1 ] && [ "$lines" -eq 1 ] && [ "$warnings" -eq 0 ] && refused=yes
    why=
    if [ "$status" -gt 1 ]; then
        why="ended with status $status"
    elif grep -q 'Sanitizer\|runtime error' "$work/stderr"; then
        why="a sanitizer report"
    elif grep -qv '^zv-host: ' "$work/stderr"; then
        why="a line not of zv-host's own: $(grep -v '^zv-host: ' "$work/stderr" | head -n 1)"
    elif [ "$rendered" = no ] && [ "$refused" = no ]; then
        why="neither rendered nor refused with one line (status $status, $lines lines)"
    else
        case "$kind" in
        ok) [ "$rendered" = yes ] && [ "$lines" -eq 0 ] || why="expected to render cleanly" ;;
        bad) [ "$refused" = yes ] || why="expected a refusal" ;;
        long) [ "$refused" = yes ] && grep -q 'give --seconds' "$work/stderr" ||
            why="expected the --seconds refusal" ;;
        tempo) [ "$rendered" = yes ] || why="expected to render" ;;
        *) ;;
        esac
    fi
    if [ -n "$why" ]; then
        failed=$((failed + 1))
        echo "FAILED $name ($kind): $why"
        sed 's/^/    /' "$work/stderr" | head -n 3
    else
        passed=$((passed + 1))
    fi
done <"$folder/expect.txt"
echo "$passed as expected, $failed failed"
[ "$failed" -eq 0 ]
