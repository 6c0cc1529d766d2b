#!/bin/sh
# An empty value (what a shell passes for an unset variable) is no option left out: every tool
# refuses it, for a path option, a positional path or any other option, with status 2 and one
# line naming what it was given for, before it reads, renders, opens a window or writes anything.
# Without an X display, so that a window opened by mistake fails at once instead of waiting.
#   empty_paths_test.sh ZV_HOST PLUGIN ZV_PRESETCHECK ZV_PRESETBREED ZV_BROWSER KITSHOT
host=$1
plugin=$2
check=$3
breed=$4
browser=$5
kitshot=$6
. "$(dirname "$0")/test_folder.sh"
unset DISPLAY

# The tools run in an empty folder of their own, where a default file would land, beside an empty
# preset tree.
mkdir run tree
snapshot() { find run tree | sort; }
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
echo "every empty value was refused"
