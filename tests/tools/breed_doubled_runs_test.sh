#!/bin/sh
# zv-presetbreed given options that would do nothing or harm, run twice at once or run again,
# over a small library of the test's own. --out without --propose, or inside the tree, is refused
# before anything runs; --no-cpu says the cost was not measured. A user's folder named like a
# scratch folder is never removed, and can take the candidates; a user's file made under a name a
# run has taken stays, the candidate taking the next name. Two runs of candidates at once into
# one folder keep each other's names, seeds and rows, each saying for whom it waits; runs again
# into one folder try no line of seeds an earlier run tried, one it did not offer or one whose row
# went to a FIFO included; two rebuilds at once take turns.
#   breed_doubled_runs_test.sh ZV_PRESETBREED PLUGIN CONTENT
breed=$1
plugin=$2
content=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/test_folder.sh"
. "$here/small_library.sh"

# Refused with status 2 and the line that says why, nothing run or made.
snapshot
refused() {
    expected=$1
    shift
    "$breed" "$plugin" lib/presets recipe.tsv lib/bred.tsv --only "$tide" --no-cpu "$@" \
        >out.txt 2>err.txt
    status=$?
    [ "$status" = 2 ] && grep -qF -- "$expected" err.txt ||
        fail "$*: ended with $status saying \"$(cat err.txt)\", not \"$expected\""
    [ ! -s out.txt ] || fail "$*: printed $(cat out.txt)"
}
refused "--out does nothing without --propose" --out candidates
[ ! -e candidates ] || fail "--out without --propose made its folder"
refused "is inside the folder TREE reads; give one outside it" --propose 1 --out "lib/presets/$tide/candidates"
refused "--out lib/presets is the folder TREE reads; give one outside it" --propose 1 --out lib/presets
ln -s "lib/presets/$tide" linked
refused "is inside the folder TREE reads; give one outside it" --propose 1 --out linked/candidates
unchanged "a refused option"

# Each child's line says its cost was not measured, not a ratio of nothing.
breed recipe.tsv lib/bred.tsv --only "$tide" >out.txt 2>&1 || fail "the rebuild: $(cat out.txt)"
grep -q "Simple Tines.ovpreset .* cost not measured  from " out.txt && ! grep -q nan out.txt ||
    fail "--no-cpu printed $(cat out.txt)"

# A user's folders named like scratch folders stay, and one takes the candidates. A file the user
# makes there under a name the run has taken, while it breeds, stays as it is: that candidate
# takes the next free name, and the others are saved all the same.
mkdir tmp/zv-presetbreed-batch1 && echo notes >tmp/zv-presetbreed-batch1/notes.txt
output=tmp/zv-presetbreed-output
breed recipe.tsv lib/bred.tsv --only "$tide" --propose 1 --out "$work/$output" >out.txt 2>&1 &
pid=$!
until grep -qs "^Buoy Bell 0$tab" "$output"/.candidates.tsv.*; do
    kill -0 "$pid" 2>/dev/null || fail "the run ended before it took its names: $(cat out.txt)"
    sleep 0.02
done
printf 'mine' >"$output/Buoy Bell 0.ovpreset"
wait "$pid" || fail "candidates into \$TMPDIR/zv-presetbreed-output: $(cat out.txt)"
[ "$(echo $(ls tmp))" = "zv-presetbreed-batch1 zv-presetbreed-output" ] &&
    [ "$(cat tmp/zv-presetbreed-batch1/notes.txt)" = notes ] || fail "tmp holds $(ls -R tmp)"
[ "$(cat "$output/Buoy Bell 0.ovpreset")" = mine ] || fail "the user's file was replaced"
grep -qF 'PresetName="Buoy Bell 1"' "$output/Buoy Bell 1.ovpreset" &&
    grep -q "^Buoy Bell 1 " out.txt && [ -s "$output/Harbor Fog 0.ovpreset" ] &&
    [ "$(cut -f 2 "$output/candidates.tsv" | sort | tr '\n' ,)" = "Buoy Bell 1,Harbor Fog 0," ] ||
    fail "with a user's file under a name it took, the run left $(ls "$output"), $(cat out.txt)"

# Two runs of candidates at once into one folder: each takes its own names and seeds, and the
# table keeps both runs' rows. Both start while another process holds the folder's lock, as a
# stopped run would: each says that it waits, and for which process.
mkdir both
touch held
flock both sh -c 'while [ -e held ]; do sleep 0.05; done' &
holder=$!
until ! flock -n both true; do sleep 0.05; done
for run in 1 2; do
    "$breed" "$plugin" lib/presets recipe.tsv lib/bred.tsv --only "$tide" --no-cpu --jobs 1 \
        --propose 1 --out both >"out$run.txt" 2>&1 &
    eval "pid$run=\$!"
done
# (The holder is named as the system's table of locks names it, where there is one.)
who="process $holder"
[ -r /proc/locks ] || who="another process"
waits="both is locked by $who (another run taking names or adding rows there)"
tries=0
until grep -qF "$waits" out1.txt && grep -qF "$waits" out2.txt; do
    tries=$((tries + 1))
    [ "$tries" -lt 1200 ] && kill -0 "$pid1" && kill -0 "$pid2" || {
        rm held
        fail "the runs did not say they waited for the lock: $(cat out1.txt out2.txt)"
    }
    sleep 0.05
done
rm held
wait "$holder"
wait "$pid1" || fail "the first run at once: $(cat out1.txt)"
wait "$pid2" || fail "the second run at once: $(cat out2.txt)"
[ "$(ls both/*.ovpreset | wc -l)" -eq 4 ] && [ "$(wc -l <both/candidates.tsv)" -eq 4 ] &&
    [ -z "$(cut -f 2 both/candidates.tsv | sort | uniq -d)" ] &&
    [ -z "$(cut -f 4 both/candidates.tsv | sort | uniq -d)" ] ||
    fail "two runs at once left $(ls both) and $(cat both/candidates.tsv)"
[ -z "$(find both -name '.*.zv-*')" ] || fail "left $(find both -name '.*.zv-*')"

# Run again into one folder, each run draws lines of seeds that no earlier run tried. A line not
# offered (every child of a root whose delay holds its echoes for ever rings on) keeps its row,
# which says why: the next run tries the next line, and each says in its last line that it
# offers fewer than asked.
ring_folder
for n in 0 1; do
    "$breed" "$plugin" ring ring.tsv ring/bred.tsv --propose 1 --out ringing --no-cpu --jobs 1 \
        >out.txt 2>&1 || fail "run $n into the folder of candidates that ring on: $(cat out.txt)"
    grep -q "^Ringing Zap $n  .* not offered: it still sounds " out.txt &&
        [ "$(tail -n 1 out.txt)" = "Offered 0 of the 1 candidates asked for: 1 not offered, as its line says; no later run tries its seeds again" ] ||
        fail "run $n into the folder of candidates that ring on said $(cat out.txt)"
done
[ "$(ls ringing)" = candidates.tsv ] && [ "$(cut -f 2 ringing/candidates.tsv | tr '\n' ,)" = "Ringing Zap 0,Ringing Zap 1," ] &&
    [ -z "$(cut -f 4 ringing/candidates.tsv | uniq -d)" ] &&
    [ "$(cut -f 11 ringing/candidates.tsv | grep -c '^not offered: ')" = 2 ] ||
    fail "two runs of candidates that ring on left $(ls ringing), $(cat ringing/candidates.tsv)"

# Each candidate's file carries its seeds, so that a table no run reads hides none: into a folder
# whose table is a FIFO another program drains, the second run draws the next line of seeds. (The
# test holds the FIFO open while each run starts, so that it finds a reader however soon.)
mkdir -p "one/$tide" streamed
cp "lib/presets/$tide/Buoy Bell.ovpreset" "one/$tide/"
mkfifo streamed/candidates.tsv
for n in 0 1; do
    exec 3<>streamed/candidates.tsv
    cat streamed/candidates.tsv >>drained.tsv 3<&- &
    drainer=$!
    "$breed" "$plugin" one recipe.tsv one/bred.tsv --only "$tide" --propose 1 --out streamed \
        --no-cpu --jobs 1 >out.txt 2>&1 3<&- || fail "run $n into a FIFO's folder: $(cat out.txt)"
    exec 3<&-
    wait "$drainer"
done
[ "$(cut -f 2 drained.tsv | tr '\n' ,)" = "Buoy Bell 0,Buoy Bell 1," ] &&
    [ -z "$(cut -f 4 drained.tsv | uniq -d)" ] ||
    fail "two runs into a FIFO's folder gave the rows $(cat drained.tsv)"

# Two rebuilds at once, the first adding a child, the second breeding the recipe as it was:
# the second waits for the first (both held here until they are under way) and starts from the
# library the first left, rather than writing beside it from what it read before. Both end
# well, and the library is the one the recipe as it was gives, byte for byte, its manifest
# included.
{
    sed "s|^$tide${tab}3$tab|$tide${tab}4$tab|" recipe.tsv
    line_of "$tide/Wavering Flutter.ovpreset" "$content/breeding.tsv"
} >grown.tsv
snapshot
touch held
flock lib sh -c 'while [ -e held ]; do sleep 0.05; done' &
holder=$!
until ! flock -n lib true; do sleep 0.05; done
# Starts a rebuild with the recipe $1 as run $2 and waits until it waits, or (as a run that
# waited only to write would) until it has staged the manifest.
start_rebuild() {
    "$breed" "$plugin" lib/presets "$1" lib/bred.tsv --only "$tide" --no-cpu --jobs 1 \
        >"out$2.txt" 2>&1 &
    eval "pid$2=\$!"
    tries=0
    until grep -q 'waiting for it to end' "out$2.txt" ||
        [ "$(find lib -maxdepth 1 -name '.bred.tsv.zv-staged-*' | wc -l)" -eq "$2" ]; do
        tries=$((tries + 1))
        [ "$tries" -lt 1200 ] || fail "rebuild $2 neither waited nor staged: $(cat "out$2.txt")"
        sleep 0.1
    done
}
start_rebuild grown.tsv 1
start_rebuild recipe.tsv 2
rm held
wait "$holder"
wait "$pid1" || fail "the first of two rebuilds: $(cat out1.txt)"
wait "$pid2" || fail "the second of two rebuilds: $(cat out2.txt)"
[ -z "$(find lib -name '.*.zv-*')" ] || fail "two rebuilds left $(find lib -name '.*.zv-*')"
diff -r before lib || fail "two rebuilds at once changed the library"
echo "every doubled run kept the user's files"
