#!/bin/sh
# The tools on a full disk: a write that fails says so with the system's reason, and what the
# disk held stays as it was, with no partial or temporary file left. The disk is a small tmpfs
# mounted in a mount namespace of the test's own (unshare, which needs no privileges where user
# namespaces are allowed). Exits 77 (skipped) where such a mount cannot be made.
#   full_disk_test.sh host ZV_HOST PLUGIN
#   full_disk_test.sh breed ZV_PRESETBREED PLUGIN BASS_FOLDER
set -u
if [ -z "${ZV_PRIVATE_MOUNTS:-}" ]; then
    if ! unshare --mount --map-root-user true 2>/dev/null; then
        echo "no private mount namespace here: full-disk test skipped" >&2
        exit 77
    fi
    ZV_PRIVATE_MOUNTS=1 exec unshare --mount --map-root-user "$0" "$@"
fi

work=$(mktemp -d) || exit 1
disk=$work/disk
mkdir "$disk" "$work/data" "$work/tmp"
mount -t tmpfs -o size=4m zvfull "$disk" || exit 1
trap 'umount "$disk"; rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"

fail() {
    echo "FAILED: $*" >&2
    exit 1
}
# Fills the disk but for $1 KiB.
fill() {
    rm -f "$disk/.filler"
    dd if=/dev/zero of="$disk/.filler" bs=64k 2>/dev/null
    [ "$1" -gt 0 ] && truncate -s "-$1K" "$disk/.filler"
    sync
}
# Runs the rest of the line, which must fail and say $1 on stderr.
fails_saying() {
    expected=$1
    shift
    if "$@" >"$work/out" 2>&1; then
        cat "$work/out" >&2
        fail "succeeded on a full disk: $*"
    fi
    cat "$work/out"
    grep -qF -- "$expected" "$work/out" || fail "expected \"$expected\""
}
# The folder $1 under the disk holds what its copy in $work/before does, and no temporary.
unchanged() {
    diff -r "$work/before/$1" "$disk/$1" || fail "$1 changed"
    if find "$disk/$1" -name '.*.zv-staged-*' | grep -q .; then fail "temporary files left in $1"; fi
}

case "$1" in
host)
    host=$2
    plugin=$3
    mkdir "$disk/project"
    printf 'the state saved before' >"$disk/project/old.state"
    printf 'the song rendered before' >"$disk/project/song.wav"
    mkdir "$work/before" && cp -a "$disk/project" "$work/before/"
    fill 0
    fails_saying "cannot write $disk/project/old.state: No space left on device" \
        "$host" "$plugin" --quiet --save-state "$disk/project/old.state" --out "$work/x.wav"
    # Room for the start of the render's file, not for all of it.
    fill 64
    fails_saying "cannot write $disk/project/song.wav: No space left on device" \
        "$host" "$plugin" --quiet --seconds 1 --out "$disk/project/song.wav"
    fails_saying "cannot write $disk/project/new.wav: No space left on device" \
        "$host" "$plugin" --quiet --seconds 1 --out "$disk/project/new.wav"
    unchanged project
    ;;
breed)
    breed=$2
    plugin=$3
    bass=$4
    folder="$disk/presets/Factory/Bass"
    mkdir -p "$folder"
    cp "$bass/Rubber Bass.ovpreset" "$bass/Solid FM Bass.ovpreset" "$folder/"
    # A child of an earlier run, listed in the manifest: this run replaces it.
    printf 'an earlier child' >"$folder/Earlier Child.ovpreset"
    printf '# Presets bred\nFactory/Bass/Earlier Child.ovpreset\tFactory/Bass/Solid FM Bass.ovpreset\t3\t0\n' \
        >"$disk/presets/bred.tsv"
    {
        printf 'Factory/Bass\t4\tTest Team\t7\n'
        printf 'Factory/Bass/Round Low End.ovpreset\tFactory/Bass/Rubber Bass.ovpreset\t1030070051+1030070052\tBass\tA note.\n'
        printf 'Factory/Bass/Brilliant Reese.ovpreset\tFactory/Bass/Solid FM Bass.ovpreset\t1030090022\tBass\t\n'
    } >"$work/recipe.tsv"
    mkdir "$work/before" && cp -a "$disk/presets" "$work/before/"
    # Its scratch folder on a full disk of its own: the first child cannot be written.
    mkdir "$work/scratch"
    mount -t tmpfs -o size=64k zvscratch "$work/scratch" || exit 1
    dd if=/dev/zero of="$work/scratch/.filler" bs=4k 2>/dev/null
    TMPDIR="$work/scratch" fails_saying "No space left on device" \
        "$breed" "$plugin" "$disk/presets" "$work/recipe.tsv" "$disk/presets/bred.tsv" --jobs 1 --no-cpu
    umount "$work/scratch"
    grep -qF "the library is unchanged" "$work/out" || fail "no word of the library"
    unchanged presets
    # The library's own disk full: the manifest (or a child) that cannot be written is found
    # before the breeding, which says nothing more.
    fill 0
    TMPDIR="$work/tmp" fails_saying \
        "cannot write $disk/presets/bred.tsv: No space left on device" \
        "$breed" "$plugin" "$disk/presets" "$work/recipe.tsv" "$disk/presets/bred.tsv" --jobs 1 --no-cpu
    [ "$(wc -l <"$work/out")" = 1 ] || fail "more than the one line before the breeding"
    unchanged presets
    # Scratch elsewhere: the children are bred, then the library has room for one at most.
    fill 16
    TMPDIR="$work/tmp" fails_saying "No space left on device; the library is unchanged" \
        "$breed" "$plugin" "$disk/presets" "$work/recipe.tsv" "$disk/presets/bred.tsv" --jobs 2 --no-cpu
    unchanged presets
    [ -z "$(ls -A "$work/tmp")" ] || fail "scratch files left behind"
    # With room, the same run replaces the earlier child with the recipe's.
    rm -f "$disk/.filler"
    TMPDIR="$work/tmp" "$breed" "$plugin" "$disk/presets" "$work/recipe.tsv" \
        "$disk/presets/bred.tsv" --jobs 2 --no-cpu || fail "the run with room failed"
    [ "$(ls "$folder" | wc -l)" -eq 4 ] && [ ! -e "$folder/Earlier Child.ovpreset" ] &&
        grep -q "Brilliant Reese" "$disk/presets/bred.tsv" || fail "the run with room left $(ls "$folder")"
    # Candidates into a folder on the full disk: the run ends before it breeds, none is printed
    # as saved, and no part of one (nor of their table, nor the folder it made) is left.
    fill 0
    TMPDIR="$work/tmp" fails_saying "cannot write $disk/candidates: No space left on device" \
        "$breed" "$plugin" "$disk/presets" "$work/recipe.tsv" "$disk/presets/bred.tsv" --jobs 2 \
        --no-cpu --propose 1 --out "$disk/candidates"
    if grep -q LUFS "$work/out"; then fail "a candidate printed as saved"; fi
    [ ! -e "$disk/candidates" ] || fail "the candidates' folder stayed: $(ls -A "$disk/candidates")"
    # Their table alone on the full disk, the folder elsewhere: found before the breeding, and
    # no candidate is saved without its row (the disk still full).
    mkdir "$work/candidates"
    ln -s "$disk/candidates.tsv" "$work/candidates/candidates.tsv"
    TMPDIR="$work/tmp" fails_saying \
        "cannot write $work/candidates/candidates.tsv: No space left on device" \
        "$breed" "$plugin" "$disk/presets" "$work/recipe.tsv" "$disk/presets/bred.tsv" --jobs 2 \
        --no-cpu --propose 1 --out "$work/candidates"
    if grep -q LUFS "$work/out"; then fail "a candidate printed as saved"; fi
    [ "$(ls -A "$work/candidates")" = candidates.tsv ] ||
        fail "the candidates' folder holds $(ls -A "$work/candidates")"
    ;;
*)
    echo "usage: $0 host ZV_HOST PLUGIN | breed ZV_PRESETBREED PLUGIN BASS_FOLDER" >&2
    exit 2
    ;;
esac
echo "the disk is as it was"
