#!/bin/sh
# zv-host writes where --out and --save-state point and leaves what is there what it is: a link
# keeps its place and its file takes the render, a FIFO and a device node take the WAV as they
# are, "-" sends the WAV or the state into a pipe with nothing else on standard output, a pipe or
# FIFO whose reader goes away is a write that fails, and a folder, a FIFO nobody reads, a link
# into a missing folder or a file the user may not write is a one-line error naming what is at
# fault. New files follow the umask; a file root replaces stays
# its owner's; a replaced file keeps its ACL; a user's file named like a temporary stays. All in a folder of the test's own; the
# device node, which only root may make, is skipped otherwise, and the cases of a plain user run
# as "nobody" when root runs the test.
#   out_targets_test.sh ZV_HOST PLUGIN
host=$1
plugin=$2
. "$(dirname "$0")/test_folder.sh"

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

# Both outputs are checked before the run: neither is written where the other cannot be.
refused_saying "zv-host: cannot write nofolder/song.wav: the folder nofolder does not exist" \
    render --save-state first.state --out nofolder/song.wav
[ ! -e first.state ] || fail "the state was saved beside a render that could not be written"
refused_saying "zv-host: cannot write nofolder/song.state: the folder nofolder does not exist" \
    render --save-state nofolder/song.state --out first.wav
[ ! -e first.wav ] || fail "the render was written beside a state that could not be saved"

render --out - 2>messages.txt | cat >piped.wav
same_render piped.wav plain.wav || fail "the WAV on standard output is not the render"
grep -q "^Rendered .*" messages.txt && grep -q "^Wrote     -$" messages.txt ||
    fail "the messages did not go to standard error"

# A pipe or FIFO whose reader goes away before the WAV is through (more than a pipe holds) is a
# write that fails, said as any other, status 1: the state staged beside it goes, nothing is left.
mkdir gone
{
    (cd gone && "$host" "$plugin" --quiet --seconds 2 --out - --save-state song.state 2>../error.txt)
    echo $? >status.txt
} | head -c 100 >/dev/null
[ "$(cat status.txt)" = 1 ] || fail "a pipe whose reader went: status $(cat status.txt)"
# What zv-host prints goes to standard error beside the line.
grep -qx "zv-host: cannot write -: Broken pipe" error.txt && ! grep -q "^Wrote\|^Saved" error.txt ||
    fail "a pipe whose reader went: said \"$(cat error.txt)\""
[ -z "$(ls -A gone)" ] || fail "a pipe whose reader went left $(ls -A gone)"
# The reader holds the FIFO open before zv-host opens it (read and write, so that the open does
# not wait for a writer), and goes after 100 bytes.
exec 3<>fifo
head -c 100 <&3 3<&- >/dev/null &
reader=$!
exec 3<&-
refused_saying "zv-host: cannot write fifo: Broken pipe" "$host" "$plugin" --seconds 2 --out fifo
wait "$reader"
[ -p fifo ] || fail "the FIFO whose reader went was replaced"

if [ "$(id -u)" = 0 ] && mknod -m 666 null c 1 3 2>/dev/null; then
    render --out null >/dev/null || fail "into a device node"
    [ -c null ] || fail "the device node was replaced"
else
    echo "no device node made here (root only): that case is skipped"
fi

mkdir folder
refused_saying "zv-host: cannot write folder: Is a directory" render --out folder
mkdir d
ln -s nodir/m d/ln3
refused_saying "zv-host: cannot write d/ln3: the folder d/nodir does not exist" render --out d/ln3

# The state to standard output, alone or beside a render; standard output cannot take both.
# (The state alone renders nothing, and so takes no --seconds.)
"$host" "$plugin" --quiet --save-state - >piped.state 2>messages.txt ||
    fail "the state to standard output"
cmp -s piped.state plain.state || fail "standard output does not hold the state"
grep -q "^Saved     -$" messages.txt || fail "the messages did not go to standard error"
render --out beside.wav --save-state - >piped.state 2>/dev/null || fail "the state beside a render"
cmp -s piped.state plain.state && same_render beside.wav plain.wav || fail "the state beside a render"
if render --out - --save-state - >/dev/null 2>error.txt; then fail "both to standard output"; fi
[ "$(head -n 1 error.txt)" = "--out and --save-state cannot both write to standard output" ] ||
    fail "said \"$(head -n 1 error.txt)\" of both to standard output"
[ ! -e ./- ] || fail "a file named - was written"

# A user's own file named like a temporary, old as a killed write's, stays.
echo "my notes" >d/notes.tmp-abc123
touch -d "10 minutes ago" d/notes.tmp-abc123
render --out d/other.wav >/dev/null || fail "the render beside the notes"
[ "$(cat d/notes.tmp-abc123)" = "my notes" ] || fail "the user's notes.tmp-abc123 was removed"

(umask 077 && render --out private.wav --save-state private.state >/dev/null) ||
    fail "the render under umask 077"
modes=$(stat -c %a private.wav private.state | tr '\n' ' ')
[ "$modes" = "600 600 " ] || fail "under umask 077 the new files are $modes"
if [ "$(id -u)" = 0 ]; then
    echo keep >theirs.wav
    chown 65534:65534 theirs.wav
    chmod 640 theirs.wav
    render --out theirs.wav >/dev/null || fail "root's render over a user's file"
    [ "$(stat -c '%u:%g %a' theirs.wav)" = "65534:65534 640" ] ||
        fail "root's render made the user's file $(stat -c '%u:%g %a' theirs.wav)"
fi

# A replaced file keeps its ACL: a named user's read-write and the group's read-only stay, and the
# group gains no write through the mode (where the file system keeps ACLs).
echo keep >shared.wav
chmod 640 shared.wav
if setfacl -m u:65534:rw,g::r,o::- shared.wav 2>/dev/null; then
    before=$(getfacl --omit-header --numeric shared.wav)
    render --out shared.wav >/dev/null || fail "the render over a file with an ACL"
    after=$(getfacl --omit-header --numeric shared.wav)
    [ "$after" = "$before" ] || fail "the render's ACL is \"$after\", not \"$before\""
    [ "$(stat -c %a shared.wav)" = 660 ] || fail "the render's mode is $(stat -c %a shared.wav)"
elif ! command -v setfacl >/dev/null; then
    fail "setfacl (Debian's acl) is missing"
else
    echo "no ACLs on this file system: that case is skipped"
fi

# A plain user's refusals.
mkdir ro
echo keep >ro/song.wav
echo keep >ro/locked.wav
chmod 444 ro/locked.wav
lock_for_user ro
if as_user true; then
    refused_saying "zv-host: cannot write ro/locked.wav: Permission denied" \
        as_user "$host" "$plugin" --quiet --seconds 0.2 --out ro/locked.wav
    refused_saying "zv-host: cannot write ro/song.wav: the folder ro is not writable (the file is replaced by a new one made there): Permission denied" \
        as_user "$host" "$plugin" --quiet --seconds 0.2 --out ro/song.wav
    [ "$(cat ro/song.wav ro/locked.wav)" = "keep
keep" ] || fail "a file of the read-only folder was replaced"
else
    echo "no plain user to run as: the read-only folder cases are skipped"
fi
echo "every target is what it was"
