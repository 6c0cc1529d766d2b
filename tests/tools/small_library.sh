# Sourced by the breeding tool's test scripts, after test_folder.sh, with $breed, $plugin and
# $content set: a small library of the test's own in lib/ (tree lib/presets and manifest
# lib/bred.tsv), its recipe (recipe.tsv: a folder of two hand-made presets and one child of
# them, and a second folder that the runs leave alone) and a scratch folder tmp/ as TMPDIR;
# `breed` runs the tool over the tree with the rest of the line, and `snapshot` and `unchanged`
# tell whether a run left the library byte for byte as it was. Every run measures every preset
# of the tree, so the tree holds no more than the cases need: `other_folder` adds the second
# folder's child.
tide="Artist/Tidewell Sound"
copper="Artist/Copperfern Lab"
tab=$(printf '\t')
mkdir tmp
export TMPDIR="$work/tmp"
# The line of $2 whose first field is $1.
line_of() {
    awk -F '\t' -v path="$1" '$1 == path' "$2"
}
mkdir -p "lib/presets/$tide"
for name in "Buoy Bell" "Harbor Fog" "Simple Tines"; do
    cp "$content/presets/$tide/$name.ovpreset" "lib/presets/$tide/"
done
{
    printf '%s\t3\tTidewell Sound\t201\n' "$tide"
    line_of "$tide/Simple Tines.ovpreset" "$content/breeding.tsv"
    printf '%s\t40\tCopperfern Lab\t202\n' "$copper"
    line_of "$copper/Airy Sequence.ovpreset" "$content/breeding.tsv"
} >recipe.tsv
{
    head -n 1 "$content/bred.tsv"
    for path in "$copper/Airy Sequence" "$tide/Simple Tines"; do
        line_of "$path.ovpreset" "$content/bred.tsv"
    done
} >lib/bred.tsv
[ "$(wc -l <recipe.tsv)" -eq 4 ] && [ "$(wc -l <lib/bred.tsv)" -eq 3 ] ||
    fail "the shipped recipe or manifest lacks a line this test takes"
other_folder() {
    mkdir -p "lib/presets/$copper"
    cp "$content/presets/$copper/Airy Sequence.ovpreset" "lib/presets/$copper/"
}

# A tree of its own, ring/, whose folder Factory/FX holds "Ringing Zap", a root whose every child
# rings on (its delay holds its echoes for ever), so that none is offered, and, with `ring_folder
# both`, "Laser Zap", the shipped sound it is made from, whose children are offered; ring.tsv is
# its recipe.
ring_folder() {
    mkdir -p ring/Factory/FX
    sed -e 's/PresetName="Laser Zap"/PresetName="Ringing Zap"/' \
        -e 's/id="5040" name="Murl Regen" value="-11"/id="5040" name="Murl Regen" value="0"/' \
        "$content/presets/Factory/FX/Laser Zap.ovpreset" >"ring/Factory/FX/Ringing Zap.ovpreset"
    grep -qF 'name="Murl Regen" value="0"' "ring/Factory/FX/Ringing Zap.ovpreset" ||
        fail "the shipped Laser Zap lacks the regen this test sets"
    [ "${1:-}" != both ] || cp "$content/presets/Factory/FX/Laser Zap.ovpreset" ring/Factory/FX/
    printf 'Factory/FX\t2\tTest\t9\n' >ring.tsv
}

# Every entry of the library: its bytes, and its inode and time, which a rewrite changes even
# when the bytes stay.
entries() {
    find lib -printf '%p %i %s %T@ %m\n' | sort
}
snapshot() {
    rm -rf before && cp -a lib before && entries >entries.before
}
unchanged() {
    diff -r before lib || fail "$1: changed"
    entries | cmp -s - entries.before || fail "$1: rewritten"
    if find . -name '.*.zv-staged-*' | grep -q .; then fail "$1: temporary files left"; fi
    [ -z "$(ls -A tmp)" ] || fail "$1: scratch files left"
}
breed() {
    "$breed" "$plugin" lib/presets "$@" --jobs 2 --no-cpu
}
