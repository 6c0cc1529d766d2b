#!/bin/sh
# Where a tool cannot write what it was asked to, it says why in one line with the path and the
# system's reason: zv-presetcheck of its --report before it checks anything (here over an empty
# tree, which it would otherwise refuse first), leaving nothing where the report goes, also where
# it is a FIFO or a socket no one reads; a report that fails at the end (a FIFO whose reader went
# away, a full disk through strace) is said under the table, which reaches standard output all the same; zv-browser says
# it of each file of --make-sample's library, and names a dangling link given for --shots as one. The full disk is a file size limit
# (RLIMIT_FSIZE, SIGXFSZ ignored); the read-only folders' cases run as "nobody" when root runs the
# test.
#   unwritable_paths_test.sh ZV_PRESETCHECK PLUGIN ZV_BROWSER
check=$1
plugin=$2
browser=$3
fixtures=$(cd "$(dirname "$0")/fixtures" && pwd)
. "$(dirname "$0")/test_folder.sh"

# Runs the rest of the line, which must end with status 1 and the one line $1 on stderr.
refused_saying() {
    expected=$1
    shift
    "$@" >/dev/null 2>error.txt
    status=$?
    [ "$status" = 1 ] || fail "status $status, not 1: $*"
    [ "$(cat error.txt)" = "$expected" ] || fail "said \"$(cat error.txt)\", not \"$expected\""
}
full_disk() { (trap '' XFSZ && exec prlimit --fsize=1024 "$@"); }

mkdir tree reports folder ro
echo text >file
report() { "$check" "$plugin" tree --no-cpu --report "$@"; }
refused_saying "zv-presetcheck: cannot write missing/report.tsv: the folder missing does not exist" \
    report missing/report.tsv
refused_saying "zv-presetcheck: cannot write file/report.tsv: file is not a folder" \
    report file/report.tsv
refused_saying "zv-presetcheck: cannot write folder: Is a directory" report folder
# A report that can be written is checked without a trace: the empty tree then ends the run.
refused_saying "zv-presetcheck: no presets under tree" report reports/report.tsv
[ -z "$(ls -A reports)" ] || fail "checking the report left $(ls -A reports)"
mkfifo fifo
refused_saying "zv-presetcheck: cannot write fifo: no program reads from this FIFO" report fifo
if command -v python3 >/dev/null; then
    python3 -c 'import socket; socket.socket(socket.AF_UNIX).bind("socket")'
    refused_saying "zv-presetcheck: cannot write socket: Connection refused" report socket
fi
mkdir -p checked/Factory/Bass
cp "$fixtures/Dark.ovpreset" checked/Factory/Bass/
# A FIFO whose reader goes away while the presets are checked: the report's write fails, said
# under the table as any other, status 1. The reader is the test's own, there before the check
# opens the FIFO and gone once the check holds it.
mkfifo gone
exec 3<>gone
"$check" "$plugin" checked --no-cpu --report gone >table.txt 2>error.txt 3<&- &
checking=$!
tries=0
until readlink /proc/"$checking"/fd/* 2>/dev/null | grep -q "/gone$"; do
    tries=$((tries + 1))
    [ "$tries" -lt 6000 ] && kill -0 "$checking" 2>/dev/null || fail "the check never opened gone"
    sleep 0.01
done
exec 3<&-
wait "$checking"
status=$?
[ "$status" = 1 ] || fail "a report whose reader went: status $status, not 1"
[ "$(cat error.txt)" = "zv-presetcheck: cannot write gone: Broken pipe" ] ||
    fail "a report whose reader went: said \"$(cat error.txt)\""
grep -q "^1 presets, " table.txt || fail "a report whose reader went took the table: $(cat table.txt)"
if strace -f -qq -e trace=fsync -o /dev/null true 2>/dev/null; then
    # LeakSanitizer cannot work in a traced program.
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
        strace -f -qq -o /dev/null -e trace=fsync -e inject=fsync:error=ENOSPC \
        "$check" "$plugin" checked --no-cpu --report reports/failures.tsv >table.txt 2>error.txt
    status=$?
    [ "$status" = 1 ] || fail "a report the disk refused: status $status, not 1"
    [ "$(cat error.txt)" = "zv-presetcheck: cannot write reports/failures.tsv: No space left on device" ] ||
        fail "a report the disk refused: said \"$(cat error.txt)\""
    grep -q "^1 presets, " table.txt || fail "a report the disk refused took the table: $(cat table.txt)"
    [ -z "$(ls -A reports)" ] || fail "a report the disk refused left $(ls -A reports)"
else
    echo "strace cannot trace here: the report the disk refuses is skipped"
fi
lock_for_user ro
if as_user true; then
    refused_saying "zv-presetcheck: cannot write ro/report.tsv: the folder ro is not writable: Permission denied" \
        as_user "$check" "$plugin" tree --no-cpu --report ro/report.tsv
else
    echo "no plain user to run as: the read-only report folder is skipped"
fi

refused_saying "zv-browser: cannot write full/Factory/Bass/Sub Floor.ovpreset: File too large" \
    full_disk "$browser" --make-sample full
ln -s nowhere/shots dangling
refused_saying "zv-browser: --shots dangling is a link to nowhere/shots, which does not exist" \
    "$browser" --shots dangling
mkdir rolib
lock_for_user rolib
if as_user true; then
    refused_saying "zv-browser: cannot write rolib: Permission denied" \
        as_user "$browser" --make-sample rolib
else
    echo "no plain user to run as: the read-only sample folder is skipped"
fi
echo "every unwritable path was named with its reason"
