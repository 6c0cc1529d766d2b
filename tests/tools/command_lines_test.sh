#!/bin/sh
# Every tool reads its command line one way, and refuses with status 2 and a first line saying
# why, before it reads, renders, opens a window or writes anything: an empty value (what a shell
# passes for an unset variable, no option left out) with one line naming what it was given for; a
# number that is no decimal or lies outside its range, naming the range; an option that does
# nothing in the run asked for; and zv-host's output that is one of its inputs or its other
# output, through links too. A run asked for does what it promises, or says why not (ends).
# --help answers the usage with status 0. Without an X display, so that a window opened by
# mistake fails at once instead of waiting.
#   command_lines_test.sh ZV_HOST PLUGIN ZV_PRESETCHECK ZV_PRESETBREED ZV_BROWSER KITSHOT
host=$1
plugin=$2
check=$3
breed=$4
browser=$5
kitshot=$6
fixtures=$(cd "$(dirname "$0")/fixtures" && pwd)
presets=$(cd "$(dirname "$0")/../../content/presets" && pwd)
. "$(dirname "$0")/test_folder.sh"
unset DISPLAY
mkdir tmp
export TMPDIR="$work/tmp"

# The tools run in a folder of their own, where a default file would land, beside an empty preset
# tree. The folder holds zv-host's inputs: a MIDI file with a symbolic and a hard link to it, a
# preset, a state, a tuning and a state saved earlier, each of which an output may name.
mkdir run tree
cp "$fixtures/midi/no-end-of-track.mid" run/song.mid
ln -s song.mid run/link.mid
ln run/song.mid run/hard.mid
cp "$fixtures/Dark.ovpreset" run/Dark.ovpreset
cp "$fixtures/fourth.tun" run/fourth.tun
echo "a state saved earlier" >run/saved.state
ln -s missing.wav run/dangling.wav
# Beside them, preset trees to breed from: a few hand-made presets of one folder (its recipe in
# run/), one whose only preset is no preset, and one whose manifest's folder another run holds
# while it writes.
tide="Artist/Tidewell Sound"
mkdir -p "few/$tide" "unread/$tide" "held/$tide"
for name in "Buoy Bell" "Harbor Fog" "Lantern Keys"; do
    cp "$presets/$tide/$name.ovpreset" "few/$tide/"
done
cp "few/$tide/Buoy Bell.ovpreset" "held/$tide/"
echo "no preset" >"unread/$tide/Only.ovpreset"
printf '%s\t4\tTidewell Sound\t201\n' "$tide" >run/few.tsv
touch held/.bred.tsv.zv-breed-journal
snapshot() { find run tree | sort && find run tree -type f -exec cksum {} + | sort; }
before=$(snapshot)

# Runs the rest of the line in run/, which must end with status 2 within a minute, its first line
# on stderr being $1 (an empty value's its only line), and leave every folder as it was.
refused() {
    expected=$1
    shift
    (cd run && timeout 60 "$@") >/dev/null 2>error.txt
    status=$?
    [ "$status" = 2 ] || fail "status $status, not 2: $*"
    [ "$(head -n 1 error.txt)" = "$expected" ] ||
        fail "said \"$(head -n 1 error.txt)\", not \"$expected\": $*"
    case $expected in
    "empty value for "*) [ "$(wc -l <error.txt)" = 1 ] || fail "said more than one line: $*" ;;
    esac
    [ "$(snapshot)" = "$before" ] || fail "wrote $(snapshot | grep -vxF "$before"): $*"
}

# Runs the rest of the line in run/ as refused() does, for a run that does its work or fails at
# it (a breeding run takes minutes in the sanitizers' build): it must end with status $1 within
# ten minutes, a line of what it printed holding $2.
ends() {
    wanted=$1
    expected=$2
    shift 2
    (cd run && timeout 600 "$@") >said.txt 2>&1
    status=$?
    [ "$status" = "$wanted" ] || fail "status $status, not $wanted: $*: $(cat said.txt)"
    grep -qF -- "$expected" said.txt || fail "said \"$(cat said.txt)\", not \"$expected\": $*"
    [ "$(snapshot)" = "$before" ] || fail "wrote $(snapshot | grep -vxF "$before"): $*"
}

refused "empty value for --out" "$host" "$plugin" --out ''
refused "empty value for --save-state" "$host" "$plugin" --save-state ''
refused "empty value for --editor-shot" "$host" "$plugin" --editor-shot ''
refused "empty value for --midi" "$host" "$plugin" --midi ''
refused "empty value for --load-state" "$host" "$plugin" --load-state ''
refused "empty value for --preset" "$host" "$plugin" --preset ''
refused "empty value for --tuning" "$host" "$plugin" --tuning ''
refused "empty value for --layer" "$host" "$plugin" --layer ''
refused "--layer takes PRESET=FILE.mid" "$host" "$plugin" --layer '=song.mid'
refused "--layer takes PRESET=FILE.mid" "$host" "$plugin" --layer 'Pad.ovpreset='
refused "empty value for PLUGIN.clap" "$host" '' --out render.wav

refused "empty value for --report" "$check" "$plugin" ../tree --report ''
refused "empty value for --tails" "$check" "$plugin" ../tree --tails ''
refused "empty value for --expected" "$check" "$plugin" ../tree --expected ''
refused "empty value for --oversampling" "$check" "$plugin" ../tree --oversampling ''
refused "empty value for PLUGIN.clap" "$check" '' ../tree
refused "empty value for TREE" "$check" "$plugin" ''

refused "empty value for --out" "$breed" "$plugin" ../tree recipe.tsv bred.tsv --propose 1 --out ''
refused "empty value for --tails" "$breed" "$plugin" ../tree recipe.tsv bred.tsv --tails ''
refused "empty value for --only" "$breed" "$plugin" ../tree recipe.tsv bred.tsv --only ''
refused "empty value for PLUGIN.clap" "$breed" '' ../tree recipe.tsv bred.tsv
refused "empty value for TREE" "$breed" "$plugin" '' recipe.tsv bred.tsv
refused "empty value for RECIPE" "$breed" "$plugin" ../tree '' bred.tsv
refused "empty value for MANIFEST" "$breed" "$plugin" ../tree recipe.tsv ''

refused "empty value for --presets" "$browser" --presets ''
refused "empty value for --shots" "$browser" --shots ''
refused "empty value for --make-sample" "$browser" --make-sample ''

refused "empty value for OUTPUT.png" "$kitshot" ''
refused "empty value for --capture" "$kitshot" --window --capture ''

# Numbers outside their range or no decimal numbers, naming the range; options the run passes
# over.
refused "bad value for --generations: 12 (a whole number from 1 to 8)" \
    "$breed" "$plugin" ../tree recipe.tsv bred.tsv --propose 1 --out new --generations 12
refused "bad value for --propose: two (a whole number from 1 to 1000)" \
    "$breed" "$plugin" ../tree recipe.tsv bred.tsv --propose two --out new
refused "bad value for --generations: 1x (a whole number from 1 to 8)" \
    "$breed" "$plugin" ../tree recipe.tsv bred.tsv --propose 1 --out new --generations 1x
refused "bad value for --jobs: abc (a whole number from 1 to 64)" \
    "$breed" "$plugin" ../tree recipe.tsv bred.tsv --jobs abc
refused "--generations does nothing without --propose" \
    "$breed" "$plugin" ../tree recipe.tsv bred.tsv --generations 2
refused "--out does nothing without --propose" "$breed" "$plugin" ../tree recipe.tsv bred.tsv --out new
refused "bad value for --oversampling: 3x (1x, 2x, 4x or 8x)" \
    "$check" "$plugin" ../tree --oversampling 3x
refused "bad value for --oversampling: banana (1x, 2x, 4x or 8x)" \
    "$check" "$plugin" ../tree --oversampling banana
refused "bad value for --jobs: 4x (a whole number from 1 to 64)" "$check" "$plugin" ../tree --jobs 4x
refused "bad value for --scale: 2x (a decimal number above 0, at most 8)" "$browser" --scale 2x
refused "--shots does nothing with --make-sample" "$browser" --make-sample new --shots shots
refused "unknown option --frobnicate" "$browser" --frobnicate
refused "bad value for --scale: 0 (a decimal number above 0, at most 8)" "$kitshot" --scale 0 a.png
refused "--scale does nothing with --window" "$kitshot" --window --scale 2
refused "--capture does nothing without --window" "$kitshot" --capture a.png a.png
refused "--seconds does nothing with --editor" "$host" "$plugin" --editor --seconds 2
refused "--out does nothing with --presets" "$host" "$plugin" --presets --out a.wav
refused "bad value for --editor-size's height: 200px (a whole number from 1 to 16384)" \
    "$host" "$plugin" --editor --editor-size 300x200px
refused "--editor-size does nothing without --editor or --editor-shot" \
    "$host" "$plugin" --editor-size 300x200 --out a.wav
refused "--midi does nothing with --layer: each layer names its own" \
    "$host" "$plugin" --layer Dark.ovpreset=song.mid --midi song.mid --out a.wav
refused "--save-state alone renders nothing: give --out for the render" \
    "$host" "$plugin" --save-state new.state --seconds 2

# zv-host's outputs over its inputs and over each other, named however: nothing rendered, nothing
# written.
refused "--out song.mid is the file --midi reads" "$host" "$plugin" --midi song.mid --out song.mid
refused "--out hard.mid is the file --midi reads" "$host" "$plugin" --midi link.mid --out hard.mid
refused "--out ./Dark.ovpreset is the file --preset reads" \
    "$host" "$plugin" --preset Dark.ovpreset --out ./Dark.ovpreset
refused "--save-state saved.state is the file --load-state reads" \
    "$host" "$plugin" --load-state saved.state --save-state saved.state --out a.wav
refused "--out fourth.tun is the file --tuning reads" \
    "$host" "$plugin" --tuning fourth.tun --out fourth.tun
refused "--out link.mid is the file --layer reads" \
    "$host" "$plugin" --layer Dark.ovpreset=song.mid --out link.mid
refused "--out new.state is the file --save-state writes" \
    "$host" "$plugin" --save-state ../run/new.state --out new.state
refused "--out missing.wav is the file --save-state writes" \
    "$host" "$plugin" --save-state dangling.wav --out missing.wav
refused "--editor-shot saved.state is the file --load-state reads" \
    "$host" "$plugin" --load-state saved.state --editor-shot saved.state

# What a run promises, it does: a tree whose only preset is no preset is said to be so; a run
# holds the names of many candidates without a descriptor each; a run that finds another writing
# the library says it waits.
ends 1 "zv-presetbreed: $tide/Only.ovpreset: cannot be read as a preset (not a preset), so nothing is bred from it" "$breed" "$plugin" ../unread few.tsv ../unread/bred.tsv --propose 1 --out ../unread-out --no-cpu
ends 0 "Lantern Keys 3 " sh -c 'ulimit -n 16 && exec "$@"' - "$breed" "$plugin" ../few few.tsv ../few/bred.tsv --propose 4 --out ../few-out --no-cpu --jobs 2
ends 124 "zv-presetbreed: another run is writing ../held/bred.tsv; waiting for it to end" flock ../held timeout 2 "$breed" "$plugin" ../held few.tsv ../held/bred.tsv --propose 1 --out ../held-out --no-cpu

# --help: the usage on stdout, status 0, from every tool.
for tool in "$host" "$check" "$breed" "$browser" "$kitshot"; do
    usage=$("$tool" --help) || fail "$tool --help: status $?"
    case $usage in
    "usage: $(basename "$tool") "*) ;;
    *) fail "$tool --help said \"$usage\"" ;;
    esac
done
echo "every command line mistake was refused"
