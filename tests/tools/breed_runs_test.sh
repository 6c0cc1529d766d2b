#!/bin/sh
# zv-presetbreed over a small tree of the test's own: two folders, the run filling one (--only).
# A run that fails, for whatever reason, says why and leaves the tree and the manifest byte for
# byte as they were: no file removed or rewritten, no temporary left. A run that passes rebuilds
# its folder and leaves the other folder's files and manifest line alone. Then --propose: a
# missing --out folder is made; a plain file, a dangling link and a folder the user may not write
# (as a plain user; skipped where none can be taken on) end the run with one line naming the path
# and the reason, before anything is bred, and print no candidate; so does the file size limit,
# naming the candidate in the --out folder, and a table that is a link into a missing folder. The
# table of candidates is staged only once they are bred, and a second run into the same folder
# takes new names, every earlier candidate and row staying. A table that is a FIFO whose reader
# goes, or standard output into a pipe whose reader is gone, fails the run with the reason.
#   breed_runs_test.sh ZV_PRESETBREED PLUGIN CONTENT
set -u
breed=$1
plugin=$2
content=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/test_folder.sh"
. "$here/small_library.sh"
# A manifest a sound designer edited by hand.
{
    cat lib/bred.tsv
    printf '%s/Kept By Hand.ovpreset\t%s/Airy Sequence.ovpreset\t5\n' "$copper" "$copper"
} >lib/edited.tsv

# A run that passes rebuilds the shipped children of its folder and leaves the other folder's
# (there for this run alone, as each preset of the tree costs each run its measure).
other_folder
snapshot
grep -F "lib/presets/$copper" entries.before >copper.before
breed recipe.tsv lib/bred.tsv --only "$tide" >out.txt 2>&1 || {
    cat out.txt
    fail "the run over the small tree failed"
}
diff -r before lib || fail "the run did not rebuild the shipped children"
entries | grep -F "lib/presets/$copper" | cmp -s - copper.before ||
    fail "the run rewrote the other folder's presets"
rm -r "lib/presets/$copper"

# Each case: its name, the line expected on stderr, and how the recipe, the manifest or the
# options differ from the run that passed.
failing_run() {
    name=$1
    expected=$2
    shift 2
    snapshot
    if breed "$@" >out.txt 2>err.txt; then
        cat out.txt err.txt
        fail "$name: the run succeeded"
    fi
    grep -qF -- "$expected" err.txt || {
        cat err.txt
        fail "$name: expected \"$expected\""
    }
    unchanged "$name"
}
sed "s|^\($tide/Simple Tines.ovpreset$tab.*\)$|\1 1000=0|" recipe.tsv >silent.tsv
cmp -s recipe.tsv silent.tsv && fail "the child's line was not edited"
failing_run "a child that fails its check" "$tide: holds 2 presets, not 3" \
    silent.tsv lib/bred.tsv --only "$tide"
grep -qF "the library is unchanged" err.txt || fail "no word of the library"
sed "s|^$tide${tab}3$tab|$tide${tab}4$tab|" recipe.tsv >four.tsv
failing_run "a folder short of its count" "$tide: holds 3 presets, not 4" \
    four.tsv lib/bred.tsv --only "$tide"
{
    cat recipe.tsv
    printf '%s/Buoy Bell.ovpreset\t%s/Harbor Fog.ovpreset\t7\tDecaying\tA note.\n' "$tide" "$tide"
} >taken.tsv
failing_run "a child where a hand-made preset lies" \
    "$tide/Buoy Bell.ovpreset: the tree holds a file there that the manifest does not list" \
    taken.tsv lib/bred.tsv --only "$tide"
{
    cat recipe.tsv
    printf '%s\tmany\tSomeone\t1\n' "Artist/Other"
} >bad.tsv
failing_run "a bad recipe line" "bad.tsv:5: expected folder, count, author and seed" \
    bad.tsv lib/bred.tsv --only "$tide"
failing_run "--only naming no folder" "recipe.tsv names no folder Artist/Nowhere" \
    recipe.tsv lib/bred.tsv --only "Artist/Nowhere"
failing_run "a manifest line that does not parse" \
    "edited.tsv:4: expected path, parent, seeds and focus separated by tabs" \
    recipe.tsv lib/edited.tsv --only "$tide"

# --propose: one line naming the path and the reason, and no candidate printed.
refused() {
    name=$1
    out=$2
    reason=$3
    shift 3
    if "$@" "$breed" "$plugin" lib/presets recipe.tsv lib/bred.tsv --only "$tide" --propose 1 \
        --out "$out" >out.txt 2>err.txt; then
        fail "$name: the run succeeded"
    fi
    [ "$(wc -l <err.txt)" -eq 1 ] && grep -q "^zv-presetbreed: " err.txt &&
        grep -qF " $out" err.txt && grep -qF "$reason" err.txt || {
        cat err.txt
        fail "$name: expected one line naming $out and \"$reason\""
    }
    [ ! -s out.txt ] || fail "$name: candidates printed: $(cat out.txt)"
}
printf 'kept' >plain
refused "--out a plain file" "$work/plain" " is a file, not a folder"
[ "$(cat plain)" = kept ] || fail "the plain file changed"
ln -s nowhere dangling
refused "--out a dangling link" "$work/dangling" " is a link to nowhere, which does not exist"
[ -L dangling ] && [ ! -e nowhere ] || fail "the dangling link or its target changed"
# So is a table that is a link into a folder that is gone, which its write would not make.
mkdir linked && ln -s "$work/gone/rows.tsv" linked/candidates.tsv
refused "--out whose table is a link into a missing folder" "$work/linked" \
    "candidates.tsv: the folder $work/gone does not exist"
[ "$(ls -A linked)" = candidates.tsv ] && [ ! -e gone ] || fail "the linked table's run left $(ls -A linked)"
# At the file size limit the candidate is named as the file it becomes in DIR, not as its scratch
# copy.
at_size_limit() { (trap '' XFSZ && exec prlimit --fsize=1024 "$@"); }
refused "--out at the file size limit" "$work/limited" ": File too large" at_size_limit
mkdir locked
if as_user true; then
    chmod -R a+rX lib recipe.tsv
    lock_for_user locked
    refused "--out a folder the user may not write" "$work/locked" ": Permission denied" as_user
    refused "--out a new folder in one the user may not write" "$work/locked/new" \
        "Permission denied" as_user
else
    echo "no plain user to run as here: the folder the user may not write is skipped"
fi
[ -z "$(ls -A locked)" ] || fail "files left in the folder the user may not write"

# A file or folder that an attribute keeps as it is (chattr +i or +a, which stop root too) fails
# a write only at its renames, which then could not be undone either: the folder a rebuild
# writes in, a child it retires (listed as bred, no longer in the recipe) or the manifest's
# folder, and a folder of candidates or their table, are refused before the breeding with how to
# clear the attribute, nothing printed or left.
if chattr +a lib 2>/dev/null && chattr -a lib; then
    trap 'chattr -R -ai "$work" 2>/dev/null; chmod -R u+w "$work"; rm -rf "$work"' EXIT
    cp "lib/presets/$tide/Simple Tines.ovpreset" "lib/presets/$tide/Retired.ovpreset"
    {
        cat lib/bred.tsv
        printf '%s/Retired.ovpreset\t%s/Harbor Fog.ovpreset\t9\t0\n' "$tide" "$tide"
    } >lib/retiring.tsv
    while IFS='|' read -r flag place manifest expected; do
        chattr "+$flag" "$place"
        failing_run "$place kept by chattr +$flag" "$expected" recipe.tsv "$manifest" --only "$tide"
        chattr "-$flag" "$place"
        [ ! -s out.txt ] || fail "chattr +$flag on $place: bred before it was refused: $(cat out.txt)"
    done <<CASES
a|lib/presets/$tide|lib/bred.tsv|cannot write lib/presets/$tide/Simple Tines.ovpreset: lib/presets/$tide is append-only (chattr +a), so no file in it can be replaced or removed: clear that (chattr -a) first; the library is unchanged
i|lib/presets/$tide/Retired.ovpreset|lib/retiring.tsv|cannot remove lib/presets/$tide/Retired.ovpreset: lib/presets/$tide/Retired.ovpreset is immutable (chattr +i), so it cannot be replaced or removed
a|lib|lib/bred.tsv|/lib is append-only (chattr +a), so no file in it can be replaced or removed
CASES
    mkdir appending && chattr +a appending
    refused "--out an append-only folder" "$work/appending" \
        "appending is append-only (chattr +a), so no file in it can be replaced or removed"
    chattr -a appending
    [ -z "$(ls -A appending)" ] || fail "files left in the append-only folder"
    # Immutable, the folder or its table is named with how to clear that too, not only as "not
    # permitted"; so is the folder a new one would be made in.
    mkdir pinned && touch pinned/candidates.tsv
    chattr +i pinned/candidates.tsv
    refused "--out whose table is immutable" "$work/pinned" \
        "candidates.tsv is immutable (chattr +i), so it cannot be replaced or removed: clear that (chattr -i) first"
    chattr -i pinned/candidates.tsv
    chattr +i pinned
    refused "--out an immutable folder" "$work/pinned" "pinned is immutable (chattr +i)"
    refused "--out a new folder in an immutable one" "$work/pinned/new" \
        "pinned is immutable (chattr +i), so no file in it can be replaced or removed: clear that (chattr -i) first"
    chattr -i pinned
    [ "$(ls -A pinned)" = candidates.tsv ] && [ ! -s pinned/candidates.tsv ] ||
        fail "the immutable folder holds $(ls -A pinned)"
    rm -r appending pinned lib/retiring.tsv "lib/presets/$tide/Retired.ovpreset"
else
    echo "no file attributes can be set here (chattr needs root and a file system that keeps them): the kept files are skipped"
fi

# While the candidates are bred their names are held by staged files, which a clean-up of old
# ones never takes, however old they grow (aged here as a long breeding ages them).
breed recipe.tsv lib/bred.tsv --only "$tide" --propose 1 --out new/candidates >out.txt 2>&1 &
pid=$!
while [ -z "$(ls -A tmp)" ] && kill -0 "$pid" 2>/dev/null; do sleep 0.01; done
staged=$(find new -name '.*.zv-staged-*')
[ -z "$staged" ] || touch -d '1 hour ago' $staged
wait "$pid" || {
    cat out.txt
    fail "the candidates could not be written into a new folder"
}
[ -z "$(find new -name '.*.zv-staged-*')" ] || fail "left $(find new -name '.*.zv-staged-*')"
for root in "Buoy Bell" "Harbor Fog"; do
    grep -q "^$root 0 " out.txt && [ -s "new/candidates/$root 0.ovpreset" ] &&
        grep -q "^$tide$tab$root 0$tab" new/candidates/candidates.tsv || fail "no candidate of $root"
done
[ "$(wc -l <new/candidates/candidates.tsv)" -eq 2 ] || fail "the table holds other lines"

# A second run into the same folder takes new names: every earlier candidate and row stays, and
# a name its row still holds is not taken again when its file was removed.
cp -a new/candidates earlier
rm "new/candidates/Buoy Bell 0.ovpreset"
breed recipe.tsv lib/bred.tsv --only "$tide" --propose 1 --generations 2 \
    --out new/candidates >out.txt 2>&1 || {
    cat out.txt
    fail "the second run of candidates failed"
}
cmp -s "earlier/Harbor Fog 0.ovpreset" "new/candidates/Harbor Fog 0.ovpreset" ||
    fail "the second run replaced Harbor Fog 0"
[ ! -e "new/candidates/Buoy Bell 0.ovpreset" ] || fail "the second run took a name of the first"
for root in "Buoy Bell" "Harbor Fog"; do
    grep -q "^$root 1 " out.txt && grep -qF "PresetName=\"$root 1\"" "new/candidates/$root 1.ovpreset" &&
        grep -q "^$tide$tab$root 1$tab" new/candidates/candidates.tsv ||
        fail "no new candidate of $root"
done
head -n 2 new/candidates/candidates.tsv | cmp -s - earlier/candidates.tsv &&
    [ "$(wc -l <new/candidates/candidates.tsv)" -eq 4 ] || fail "the earlier rows did not stay"

# A write whose reader is gone fails as any failed write does: it is said, with the path and the
# system's reason, and the run ends with 1, its scratch folder removed and its candidates saved.
# The table a FIFO whose reader goes while the run breeds (the test holds it open until the run
# has taken it), the rows waiting in the run's list for the next run; standard output a pipe
# whose reader is gone.
said_broken_pipe() {
    [ "$(cat status.txt)" = 1 ] && grep -qF "$2: Broken pipe" err.txt ||
        fail "$1: ended with $(cat status.txt) saying \"$(cat err.txt)\""
    [ -z "$(ls -A tmp)" ] || fail "$1: left $(ls -A tmp)"
    [ "$(ls "$3"/*.ovpreset | wc -l)" -eq 2 ] || fail "$1: saved $(ls -A "$3")"
}
mkdir gone && mkfifo gone/candidates.tsv
exec 3<>gone/candidates.tsv
{
    breed recipe.tsv lib/bred.tsv --only "$tide" --propose 1 --out gone 2>err.txt
    echo $? >status.txt
} >out.txt 3<&- &
until ls gone/.candidates.tsv.zv-taken-* >/dev/null 2>&1 || [ -s status.txt ]; do sleep 0.01; done
exec 3<&-
wait
said_broken_pipe "a table whose reader went" "cannot write gone/candidates.tsv" gone
ls gone/.candidates.tsv.zv-taken-* >/dev/null 2>&1 || fail "the rows the table did not take went"
{
    breed recipe.tsv lib/bred.tsv --only "$tide" --propose 1 --out piped 2>err.txt
    echo $? >status.txt
} | true
said_broken_pipe "standard output whose reader went" "cannot write standard output" piped
[ "$(wc -l <piped/candidates.tsv)" -eq 2 ] || fail "the table of the run into a pipe: $(cat piped/candidates.tsv)"
echo "every failed run left the library as it was"
