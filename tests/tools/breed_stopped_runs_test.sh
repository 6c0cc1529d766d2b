#!/bin/sh
# zv-presetbreed stopped, killed or refused, over a small library of the test's own. A run
# stopped by SIGINT, SIGTERM or SIGHUP leaves no scratch folder; the scratch folder of a killed
# run (killed at any step of making or removing it too), and the temporaries that killed writes
# left in the folders a run touches, go with the next run, while a scratch folder a live run holds
# (or another user's) stays. A manifest that is a FIFO, or in a folder that does not exist, is
# refused with one line; a file-size limit fails the run with its reason. A rename that fails
# part-way is undone by the run itself, and a run killed between its renames by the next one,
# which leaves alone a file changed since; a run of candidates killed before their table is
# written leaves their rows to the next run, and one killed as it saves a candidate has kept the
# lines it did not offer (the renames and saves are failed or killed through strace; skipped
# where it cannot trace). A run of candidates stopped by a signal also removes the folders it
# made. A rebuild stopped while it waits for a preset another program holds changes nothing.
#   breed_stopped_runs_test.sh ZV_PRESETBREED PLUGIN CONTENT
breed=$1
plugin=$2
content=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/test_folder.sh"
. "$here/small_library.sh"

# The child's line set to a silent sound: the run breeds, then fails its check.
sed "s|^\($tide/Simple Tines.ovpreset$tab.*\)$|\1 1000=0|" recipe.tsv >silent.tsv
# A second child for the folder: a run that writes it makes a file the manifest did not list.
{
    sed "s|^$tide${tab}3$tab|$tide${tab}4$tab|" recipe.tsv
    line_of "$tide/Wavering Flutter.ovpreset" "$content/breeding.tsv"
} >grown.tsv
[ "$(wc -l <grown.tsv)" -eq 5 ] || fail "the shipped recipe lacks a line this test takes"
# A tails list no run can read: a run given it puts back and clears what an earlier run left, as
# every run does first, then stops before it breeds.
printf '%s/Buoy Bell.ovpreset\tlong\n' "$tide" >unread-limits.tsv
first_steps() {
    breed "$@" --tails unread-limits.tsv >out.txt 2>err.txt && fail "a run read unread-limits.tsv"
    grep -qF "unread-limits.tsv:1: expected a path, a tab and a limit" err.txt ||
        fail "the run did not reach the tails list: $(cat err.txt)"
}

# Starts a run over the library in the background, as $pid, with the options given, and waits
# until it breeds (its scratch folder is made); false when it ended first.
start_breeding() {
    env --default-signal=INT "$breed" "$plugin" lib/presets recipe.tsv lib/bred.tsv \
        --only "$tide" --jobs 1 "$@" >out.txt 2>&1 &
    pid=$!
    while [ -z "$(ls -A tmp)" ]; do
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.01
    done
}
# The files of the library (not its folders, whose times a removal changes) as they were.
same_files() {
    diff -r before lib || fail "$1: changed"
    find lib -type f -printf '%p %i %s %T@ %m\n' | sort >files.now
    grep -F -f files.now entries.before | cmp -s - files.now || fail "$1: rewritten"
    if find lib -name '.*.zv-*' | grep -q .; then fail "$1: left $(find lib -name '.*.zv-*')"; fi
}

# A rebuild, and a run of candidates into a folder it makes, which goes again with the folders
# made for it.
for signal in INT:130 TERM:143 HUP:129; do
    name=${signal%:*}
    for options in "" "--propose 1 --out made/candidates"; do
        snapshot
        start_breeding $options || fail "SIG$name: the run ended before it was stopped: $(cat out.txt)"
        kill -s "$name" "$pid"
        wait "$pid"
        status=$?
        [ "$status" = "${signal#*:}" ] || fail "SIG$name $options: the run ended with $status"
        unchanged "SIG$name $options"
        [ ! -e made ] || fail "SIG$name: the run left $(find made)"
    done
done

# A rebuild waits for the lock of a preset it replaces while another program holds it (as an
# editor does to save the preset or change its words), saying once for whom and writing nothing:
# SIGTERM then ends it with the library as it was; once the lock goes, it writes.
child="lib/presets/$tide/Simple Tines.ovpreset"
snapshot
touch held
flock "$child" sh -c 'while [ -e held ]; do sleep 0.05; done' &
holder=$!
until ! flock -n "$child" true; do sleep 0.05; done
who="process $holder (flock)"
[ -r /proc/locks ] || who="another program"
waits="$child is held by $who; waiting for it"
# Starts a rebuild in the background, as $pid, and waits until it says it waits.
waiting_rebuild() {
    "$breed" "$plugin" lib/presets recipe.tsv lib/bred.tsv --only "$tide" --jobs 2 --no-cpu \
        >out.txt 2>err.txt &
    pid=$!
    tries=0
    until grep -qF "$waits" err.txt; do
        tries=$((tries + 1))
        [ "$tries" -lt 1200 ] && kill -0 "$pid" 2>/dev/null || {
            rm held
            fail "the rebuild did not wait for $child: $(cat out.txt err.txt)"
        }
        sleep 0.05
    done
}
waiting_rebuild
kill -s TERM "$pid"
wait "$pid"
status=$?
[ "$status" = 143 ] || fail "SIGTERM while it waited for a preset: the run ended with $status"
same_files "SIGTERM while it waited for a preset"
[ -z "$(ls -A tmp)" ] || fail "SIGTERM while it waited for a preset: left $(ls -A tmp)"
inode=$(stat -c %i "$child")
waiting_rebuild
[ "$(stat -c %i "$child")" = "$inode" ] || fail "the waiting rebuild wrote $child"
rm held
wait "$holder"
wait "$pid" || fail "the rebuild after the lock went: $(cat out.txt err.txt)"
[ "$(grep -cF "is held by" err.txt)" = 1 ] || fail "the wait was not said once: $(cat err.txt)"
[ "$(stat -c %i "$child")" != "$inode" ] || fail "the rebuild did not write $child once it could"
# The same recipe breeds the same bytes.
diff -r before lib || fail "the rebuild after the lock went changed the library"
[ -z "$(find lib -name '.*.zv-*')" ] || fail "the rebuild after a wait left $(find lib -name '.*.zv-*')"

# A killed run's scratch folder goes with the next run, which also clears the temporaries that
# killed writes left in the folder it fills and the manifest's; never a scratch folder a live run
# holds, one of another user or a folder only named alike.
start_breeding || fail "the run to kill ended first: $(cat out.txt)"
kill -s KILL "$pid"
wait "$pid"
killed=$(ls tmp)
mkdir tmp/zv-presetbreed-Live42 tmp/zv-presetbreed-notes
touch held
flock tmp/zv-presetbreed-Live42 sh -c 'while [ -e held ]; do sleep 0.1; done' &
holder=$!
kept="zv-presetbreed-Live42 zv-presetbreed-notes"
if [ "$(id -u)" = 0 ]; then
    mkdir tmp/zv-presetbreed-Other7 && chown 65534:65534 tmp/zv-presetbreed-Other7
    kept="zv-presetbreed-Live42 zv-presetbreed-Other7 zv-presetbreed-notes"
fi
snapshot
printf 'torn' >"lib/presets/$tide/.Simple Tines.ovpreset.zv-staged-aB3xY9"
printf 'torn' >lib/.bred.tsv.zv-staged-Qz81Lm
breed silent.tsv lib/bred.tsv --only "$tide" >out.txt 2>&1 && fail "the silent child passed"
same_files "the run after a kill"
rm held
wait "$holder"
[ "$(echo $(ls tmp))" = "$kept" ] || fail "the scratch folders left are $(ls tmp), not $kept"
[ ! -e "tmp/$killed" ] || fail "the killed run's scratch folder $killed stayed"
rm -rf tmp/*

# Refused at once with one line, the library as it was: a FIFO that nobody writes (the run
# would wait on it for ever) and a manifest in a folder that does not exist (never made).
mkfifo fifo.tsv
cp -a lib fresh
rm "fresh/presets/$tide/Simple Tines.ovpreset"
snapshot
refused() {
    expected=$1
    shift
    timeout 60 "$breed" "$plugin" "$@" --only "$tide" >out.txt 2>err.txt
    status=$?
    [ "$status" = 1 ] && [ "$(cat err.txt)" = "$expected" ] ||
        fail "ended with $status saying \"$(cat err.txt)\", not \"$expected\""
    [ ! -s out.txt ] || fail "printed $(cat out.txt)"
}
refused "zv-presetbreed: MANIFEST fifo.tsv is not a regular file" \
    lib/presets recipe.tsv fifo.tsv
refused "zv-presetbreed: cannot write fresh/new/bred.tsv: the folder fresh/new does not exist" \
    fresh/presets recipe.tsv fresh/new/bred.tsv
[ ! -e fresh/new ] && [ ! -e "fresh/presets/$tide/Simple Tines.ovpreset" ] ||
    fail "the refused run wrote $(ls fresh)"
unchanged "a refused manifest"
rm -rf fresh fifo.tsv

# A file past the size limit fails its write, which the run reports, instead of ending it.
snapshot
prlimit --fsize=1024 "$breed" "$plugin" lib/presets recipe.tsv lib/bred.tsv --only "$tide" \
    --jobs 1 >out.txt 2>err.txt
status=$?
[ "$status" = 1 ] && grep -q ": File too large$" err.txt && grep -q "the library is unchanged" err.txt ||
    fail "under a file-size limit: status $status, $(cat err.txt)"
unchanged "a file-size limit"

if ! strace -f -qq -e trace=rename -o /dev/null true 2>/dev/null; then
    echo "strace cannot trace here: the failed and killed renames are skipped"
    echo "every stopped run left the library whole"
    exit 0
fi

# A run killed at any step of making its scratch folder or of removing it leaves nothing that the
# next run does not remove: the folder is born marked and stays marked until it goes. The runs
# are over a tree whose folder holds no hand-made preset: each makes its scratch folder, fails at
# once and removes it. Each is killed as it enters each call that names the folder or its marker,
# and the call after, so that every state between two of them is met.
mkdir -p "bare/$tide"
# Runs the rest of the line with such a run at its end, each run alike.
bare() {
    rm -rf bare-out
    "$@" "$breed" "$plugin" bare recipe.tsv bare/bred.tsv --only "$tide" --propose 1 \
        --out bare-out --jobs 1 --no-cpu >/dev/null 2>&1
}
calls=mkdir,mkdirat,openat,flock,write,rename,renameat,renameat2,unlink,unlinkat,rmdir
bare strace -qq -o scratch.txt -e "trace=$calls"
points=$(awk -F '(' '/^[a-z_0-9]+\(/ { n[$1]++; mine = /zv-presetbreed-|\.zv-temporary/
                                     if (mine || last) print $1 ":" n[$1]; last = mine }' scratch.txt)
[ "$(echo "$points" | wc -l)" -ge 4 ] || fail "the traced run made no scratch folder: $(cat scratch.txt)"
for point in $points; do
    bare strace -qq -o /dev/null -e "trace=$calls" \
        -e "inject=${point%:*}:signal=KILL:when=${point#*:}"
    [ $? = 137 ] || fail "the run to kill at $point was not killed"
    bare
    [ -z "$(ls -A tmp)" ] || fail "a run killed at $point left $(ls -A tmp)"
done
rm -rf bare bare-out

# The run's renames and removals, counted in a run over a copy: the journal's rename is the
# first of the write, the manifest's the last; then the journal is removed, then the earlier
# files' second names. LeakSanitizer cannot work in a traced program.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# A run of candidates killed as it puts their table in place has saved them, their rows listed
# in its list of what it takes: the next run adds those rows as they were measured, and draws
# other seeds, rather than breeding the same children again under new names. The runs breed
# from one root, each a candidate.
mkdir -p "one/$tide" && cp "lib/presets/$tide/Buoy Bell.ovpreset" "one/$tide/"
propose_one() {
    "$@" "$breed" "$plugin" one recipe.tsv one/bred.tsv --only "$tide" --propose 1 --out one-out \
        --jobs 1 --no-cpu
}
# Its renames: the candidate's scratch copy, then the table's.
propose_one strace -qq -o /dev/null -e trace=rename -e inject=rename:signal=KILL:when=2 \
    >out.txt 2>&1
[ $? = 137 ] && [ -s "one-out/Buoy Bell 0.ovpreset" ] && [ ! -e one-out/candidates.tsv ] ||
    fail "the run of candidates was not killed at its table: $(ls -A one-out) $(cat out.txt)"
propose_one >out.txt 2>&1 || fail "the run after a killed run of candidates: $(cat out.txt)"
[ "$(cut -f 2 one-out/candidates.tsv | tr '\n' ,)" = "Buoy Bell 0,Buoy Bell 1," ] &&
    [ "$(cut -f 10 one-out/candidates.tsv | grep -c .)" = 2 ] &&
    [ -z "$(cut -f 4 one-out/candidates.tsv | uniq -d)" ] &&
    [ "$(ls -A one-out | wc -l)" = 3 ] ||
    fail "after a killed run of candidates: $(ls -A one-out), $(cat one-out/candidates.tsv)"
for n in 0 1; do grep -v PresetName "one-out/Buoy Bell $n.ovpreset" >"bred-$n"; done
cmp -s bred-0 bred-1 && fail "the run after a killed one bred its child again"
rm -rf one one-out bred-0 bred-1

# A line not offered is kept before any candidate is saved, as it has no file to keep its seeds:
# a run killed as it saves the candidate of an earlier root ("Laser Zap" before "Ringing Zap")
# has kept it, and the next run tries the next line of that root, the killed run's row reaching
# the table too.
ring_folder both
strace -qq -o /dev/null -e trace=link -e inject=link:signal=KILL:when=1 "$breed" "$plugin" ring \
    ring.tsv ring/bred.tsv --propose 1 --out ringing --no-cpu --jobs 1 >out.txt 2>&1
[ $? = 137 ] && [ ! -e "ringing/Laser Zap 0.ovpreset" ] ||
    fail "the run to kill as it saves Laser Zap 0 was not killed there: $(ls -A ringing) $(cat out.txt)"
"$breed" "$plugin" ring ring.tsv ring/bred.tsv --propose 1 --out ringing --no-cpu --jobs 1 \
    >out.txt 2>&1 || fail "the run after a killed run that did not offer a line: $(cat out.txt)"
[ "$(cut -f 2 ringing/candidates.tsv | sort | tr '\n' ,)" = "Laser Zap 0,Ringing Zap 0,Ringing Zap 1," ] &&
    [ -z "$(cut -f 4 ringing/candidates.tsv | sort | uniq -d)" ] ||
    fail "after a killed run that did not offer a line: $(cat ringing/candidates.tsv)"
rm -rf ring ring.tsv ringing

# Every thread's calls are listed there, but only those traced stop the run (seccomp-bpf); the
# runs that inject a call's failure trace the main thread alone, which makes every call of the
# write, the others running free.
cp -a lib dry
strace -f --seccomp-bpf -qq -e trace=rename,unlink -o trace.txt "$breed" "$plugin" dry/presets \
    grown.tsv dry/bred.tsv --only "$tide" --jobs 2 --no-cpu >out.txt 2>&1 ||
    fail "the run over a copy failed: $(cat out.txt)"
main=$(head -n 1 trace.txt | cut -d ' ' -f 1)
# The number of the first call $1 of the run's main thread whose line holds $2 (strace pads the
# process ids it prints to one width).
nth_call() {
    grep -E "^$main +$1\(" trace.txt | grep -nF "$2" | head -n 1 | cut -d : -f 1
}
# (A call another thread interrupts is split over two lines, the first holding its arguments.)
journal_rename=$(nth_call rename '/dry/.bred.tsv.zv-breed-journal"')
manifest_rename=$(nth_call rename '/dry/bred.tsv"')
journal_unlink=$(nth_call unlink '/dry/.bred.tsv.zv-breed-journal"')
second_unlink=$(nth_call unlink '.zv-breed-old"')
[ -n "$journal_rename" ] && [ -n "$manifest_rename" ] && [ -n "$journal_unlink" ] &&
    [ -n "$second_unlink" ] || fail "the run over a copy wrote no journal: $(cat trace.txt)"
# Runs the grown recipe over the library with `inject=$2` at the $3-th call $1 of the main
# thread.
grown_at() {
    strace -qq -o /dev/null -e "trace=$1" -e "inject=$1:$2:when=$3" \
        "$breed" "$plugin" lib/presets grown.tsv lib/bred.tsv --only "$tide" --jobs 2 --no-cpu
}
grown() {
    grown_at rename "$1" "$manifest_rename"
}
# The library as the grown recipe's write leaves it, and nothing beside it.
written_whole() {
    diff -r dry lib || fail "$1: not the library written whole"
    if find lib -name '.*.zv-*' | grep -q .; then fail "$1: left $(find lib -name '.*.zv-*')"; fi
}

# SIGTERM among the renames waits until the write is done, then ends the run as it would have.
grown signal=TERM >out.txt 2>&1
status=$?
[ "$status" = 143 ] || fail "SIGTERM among the renames: the run ended with $status: $(cat out.txt)"
written_whole "SIGTERM among the renames"
rm -rf lib && cp -a before lib

# Kills the grown recipe's run at its $2-th call $1, which leaves files named $3; a --propose
# run then clears them, after which `$4 "$5"` holds.
kill_then_propose() {
    grown_at "$1" signal=KILL "$2" >out.txt 2>&1
    [ $? = 137 ] && find lib -name "$3" | grep -q . ||
        fail "$5: the killed run left no $3: $(cat out.txt)"
    first_steps recipe.tsv lib/bred.tsv --only "$tide" --propose 1 --out candidates
    "$4" "$5"
    rm -rf lib candidates && cp -a before lib
}
# Killed as it removes the earlier files' second names, the run leaves them, its write done;
# killed before its journal is in place, its staged files, held by nobody. The next run, of
# either kind, removes them.
kill_then_propose unlink "$second_unlink" '.*.zv-breed-old' written_whole \
    "--propose after a kill at the last removals"
snapshot
kill_then_propose rename "$journal_rename" '.*.zv-staged-*' same_files \
    "--propose after a kill before the journal"

# A journal that cannot be removed fails the run, which says so; the next run puts back the
# earlier files.
snapshot
grown_at unlink error=EACCES "$journal_unlink" >out.txt 2>err.txt &&
    fail "the run whose journal stayed passed"
grep -qF "cannot remove $work/lib/.bred.tsv.zv-breed-journal: Permission denied" err.txt ||
    fail "the journal that stayed was not named: $(cat err.txt)"
first_steps recipe.tsv lib/bred.tsv --only "$tide"
same_files "the run after a journal that stayed"

# Killed at its last rename, the run leaves its journal. Emptied or cut short, that is no list of
# what to put back: the next run says what to do and changes nothing.
journal=lib/.bred.tsv.zv-breed-journal
grown signal=KILL >out.txt 2>&1
[ $? = 137 ] && [ -f "$journal" ] && [ -f "lib/presets/$tide/Wavering Flutter.ovpreset" ] ||
    fail "the killed run left no half-written library: $(cat out.txt)"
cp "$journal" journal.whole
for damage in empty "cut short"; do
    if [ "$damage" = empty ]; then : >"$journal"; else sed '$d' journal.whole >"$journal"; fi
    rm -rf damaged && cp -a lib damaged
    breed recipe.tsv lib/bred.tsv --only "$tide" >out.txt 2>err.txt && fail "a $damage journal passed"
    grep -qF "$work/$journal is damaged ($damage): " err.txt &&
        grep -qF "then remove $work/$journal" err.txt || fail "a $damage journal: $(cat err.txt)"
    diff -r damaged lib || fail "the run after a $damage journal changed the library"
done

# Whole, it lets the next run put the files back, but not over one that another program changed
# since, in place (as some editors write) and within the same moment, its size kept or not: it
# says which, and where the earlier file is, until that is put back by hand.
cp journal.whole "$journal"
edited="lib/presets/$tide/Simple Tines.ovpreset"
for edit in "its size kept" "a line added"; do
    touch -r "$edited" stamp
    if [ "$edit" = "a line added" ]; then
        echo '<!-- by hand -->' >>"$edited"
    else
        printf ' ' | dd of="$edited" bs=1 count=1 conv=notrunc 2>/dev/null # its first byte, "<"
    fi
    touch -r stamp "$edited"
    cp "$edited" edited.copy
    breed silent.tsv lib/bred.tsv --only "$tide" >out.txt 2>err.txt &&
        fail "$edit: a changed file was put back"
    grep -qF "$edited has changed since; the earlier file is lib/presets/$tide/.Simple Tines.ovpreset.zv-breed-old" err.txt &&
        grep -qF "remove $work/lib/.bred.tsv.zv-breed-journal to keep the library as it is" err.txt ||
        fail "$edit: the changed file was not named: $(cat err.txt)"
    [ "$(wc -l <err.txt)" -eq 1 ] || fail "$edit: more than one line: $(cat err.txt)"
    cmp -s "$edited" edited.copy || fail "$edit: the file changed since was replaced"
done
mv "lib/presets/$tide/.Simple Tines.ovpreset.zv-breed-old" "$edited"
first_steps recipe.tsv lib/bred.tsv --only "$tide"
same_files "the run after a killed write"

# The manifest's rename fails after the children's: the run puts back every earlier file and
# removes the new one, leaving no journal for the next run to meet.
snapshot
grown error=EIO >out.txt 2>err.txt && fail "the run with a failing rename passed"
grep -q "bred.tsv: Input/output error; the library is unchanged$" err.txt ||
    fail "the failed rename said $(cat err.txt)"
same_files "a rename that failed"
echo "every stopped run left the library whole"
