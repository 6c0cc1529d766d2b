#!/bin/sh
# Every program reads its command line one way and checks the files and folders a run reads and
# writes before its work, in one table of cases. Refused with status 2 and a first line saying
# why, before anything is read or written: an empty value (what a shell passes for an unset
# variable, no option left out) in one line naming it; an option given twice; a number that is
# no plain number of its range (4.0 or 1e1 for a whole number, one far too large), naming the
# range; an option that does nothing in the run asked for; and an output that is an input of the
# run (the plug-in and the positional arguments too, and what the plug-in and its editor read
# unasked: the settings file, the favourites, the preset libraries), lies in a folder it reads, or
# is another output, however it is named (links, hard links, a bind mount, `..` after a folder not there
# yet). With status 1 and nothing written: a folder given that is none, in the same words from
# every program, and an output that cannot be written, found before the work (a FIFO nobody
# reads, an attribute that cannot be kept) or past the size limit, said. What a run promises, it
# does: a state edited in place, the editor's state saved once its window closes, a plug-in named
# without a slash opened from the current folder, a breeding run whose only root is no preset
# saying so, many candidates' names held without a descriptor each, a run that finds another
# writing the library saying that it waits. --help answers the usage with status 0.
# Without an X display, but for the cases that ask for one, so that a window opened by mistake
# fails at once instead of waiting.
#   command_lines_test.sh ZV_HOST PLUGIN ZV_PRESETCHECK ZV_PRESETBREED ZV_BROWSER KITSHOT
#                         ZV_INSTALLER [ZV_STANDALONE]
here=$(cd "$(dirname "$0")" && pwd)
fixtures="$here/fixtures"
presets=$(cd "$here/../../content/presets" && pwd)
. "$here/test_folder.sh"
# The display the test is given (run_under_xvfb.sh), kept for the cases that ask for one.
display=${DISPLAY:-}
unset DISPLAY
# A program still running after a minute has missed its refusal (or waits on a FIFO).
host="timeout 60 $1"
plugin=$2
check="timeout 60 $3"
breed="timeout 60 $4"
breed_program=$4
browser="timeout 60 $5"
kitshot="timeout 60 $6"
installer="timeout 60 $7"
standalone=${8:+timeout 60 $8}
export JACK_DEFAULT_SERVER=zv-none PULSE_SERVER=unix:/nonexistent

# The programs run in run/, where a default file would land, beside a preset tree (a folder with
# a preset, one without), an empty tree and a folder of the plain user's. run/ holds the inputs:
# the plug-in (named without a slash), a MIDI file with a symbolic and a hard link to it, a
# preset, a tuning, a state saved earlier, a recipe, lists of tails and expected failures, a
# table of candidates, a plain file, a FIFO and dangling links.
mkdir run tree tree/Fold tree/Empty empty theirs mnt
cp "$plugin" run/Q.clap
cp "$fixtures/midi/no-end-of-track.mid" run/song.mid
ln -s song.mid run/link.mid
ln run/song.mid run/hard.mid
cp "$fixtures/Dark.ovpreset" run/Dark.ovpreset
cp "$fixtures/Dark.ovpreset" tree/Fold/Dark.ovpreset
cp "$fixtures/fourth.tun" run/fourth.tun
echo "a state saved earlier" >run/saved.state
printf 'Empty\t1\tTest Team\t1\n' >run/recipe.tsv
printf 'Fold\t8\n' >run/limits.tsv
printf '# preset\tcheck\tdetail\n' >run/expected.tsv
mkdir run/cand && echo "a table kept" >run/cand/candidates.tsv
echo text >run/plain
mkfifo run/fifo
ln -s missing.wav run/dangling.wav
ln -s nowhere run/dangling
# A file whose attribute its owner, the plain user, may not read (mode 0200): it cannot be kept.
touch theirs/attr.wav run/capped.wav
attributes=no
python3 -c 'import os, sys; os.setxattr(sys.argv[1], "user.origin", b"take 3")' theirs/attr.wav \
    2>/dev/null && attributes=yes
chmod 0200 theirs/attr.wav
[ "$(id -u)" = 0 ] && chown -R 65534:65534 theirs
# A file with capabilities (root alone may give them), which no write may take over.
capabilities=no
python3 -c 'import os, sys; os.setxattr(sys.argv[1], "security.capability",
    bytes.fromhex("0100000200200000000000000000000000000000"))' run/capped.wav 2>/dev/null &&
    capabilities=yes
# The shots folder's pictures, one a link into the tree (also through a link to the tree), and a
# table of candidates that is a FIFO nobody reads.
mkdir run/shots run/shots2 run/fifocand
ln -s ../tree run/treelink
ln -s ../../tree/Fold/Dark.ovpreset run/shots/browser_browse.png
ln -s ../treelink/Fold/Dark.ovpreset run/shots2/browser_browse.png
mkfifo run/fifocand/candidates.tsv
# The user's library, which zv-browser shows without --presets, and the folder of the plug-in's
# own files (its settings file and User/Default.ovpreset are not there yet).
mkdir -p "$XDG_DATA_HOME/Ostrova/Zorvalinth/Presets/Factory"
# What the editor reads and writes beside: the favourites (with a hard link to them in run/), a
# preset of the user's library (a link to which is in run/) and a machine-wide library, which the
# cases that name it show through XDG_DATA_DIRS.
library="$XDG_DATA_HOME/Ostrova/Zorvalinth/Presets"
: >"$library/favorites.txt"
cp "$fixtures/Dark.ovpreset" "$library/Factory/Dark.ovpreset"
ln "$library/favorites.txt" run/stars.txt
ln -s ../data/Ostrova/Zorvalinth/Presets run/library
mkdir -p machine/Ostrova/Zorvalinth/Presets/Factory
chmod -R a+rX run tree empty
# Beside them, preset trees to breed from: a few hand-made presets of one folder (its recipe in
# run/), one of them alone, one whose only preset is no preset, and one whose manifest's folder
# another run holds while it writes.
tide="Artist/Tidewell Sound"
mkdir -p "few/$tide" "one/$tide" "unread/$tide" "held/$tide"
for name in "Buoy Bell" "Harbor Fog" "Lantern Keys"; do
    cp "$presets/$tide/$name.ovpreset" "few/$tide/"
done
cp "few/$tide/Buoy Bell.ovpreset" "held/$tide/"
cp "few/$tide/Buoy Bell.ovpreset" "one/$tide/"
echo "no preset" >"unread/$tide/Only.ovpreset"
printf '%s\t4\tTidewell Sound\t201\n' "$tide" >run/few.tsv
touch held/.bred.tsv.zv-breed-journal

# Every entry, a file with what a write changes: its inode (a file replaced), size and time.
snapshot() {
    find run tree empty theirs mnt data machine \( -type d -printf '%p\n' \) -o \
        -printf '%p %i %s %T@ %m\n' | sort
}

# What some cases run their program through: as the plain user, in a mount namespace where
# mnt/ is a bind mount of run/ (or of the user's library), below the file size limit with SIGXFSZ
# as it comes, and on an X display of their own; status 77 where that cannot be.
with_attributes() { [ "$attributes" = yes ] || return 77; as_user "$@"; }
with_capabilities() { [ "$capabilities" = yes ] || return 77; "$@"; }
bound_at() {
    namespace="unshare --mount"
    [ "$(id -u)" = 0 ] || namespace="$namespace --map-root-user"
    $namespace true 2>/dev/null || return 77
    $namespace sh -c 'mount --bind "$0" ../mnt && exec "$@"' "$@"
}
bound() { bound_at ../run "$@"; }
library_bound() { bound_at "$library" "$@"; }
size_limited() { prlimit --fsize=4096 "$@"; }
on_display() {
    [ -n "$display" ] && command -v xdotool >/dev/null || return 77
    (export DISPLAY="$display" && "$@")
}
# The editor with --save-state writes the state once its window is closed, not before it shows,
# with what was done in it: the voice mode set to Mono with a click on its choice (where the
# editor's default size lays it).
saves_when_closed() {
    $host Q.clap --quiet --editor --save-state closed.state >editor.txt &
    shown=$!
    window=$(timeout 20 xdotool search --sync --name "zv-host editor" | head -n 1)
    early=$(ls closed.state 2>/dev/null)
    sleep 1
    [ -n "$window" ] && xdotool mousemove --window "$window" 583 571 click 1 && sleep 0.5 &&
        xdotool windowclose "$window"
    wait "$shown" || return
    rm editor.txt
    [ -z "$early" ] || { echo "the state was written while the window showed" >&2 && return 1; }
    if ! $host Q.clap --load-state closed.state --seconds 0.1 --out /dev/null |
        grep -q "Voice Mode *Global *Mono"; then
        echo "the state saved is not the editor's" >&2
        return 1
    fi
    rm closed.state
}
# A state loaded, changed and saved over itself.
edits_in_place() {
    $host Q.clap --quiet --save-state edited.state >/dev/null && cp edited.state unchanged.state &&
        $host Q.clap --quiet --load-state edited.state --param 1000=37 --save-state edited.state \
            >/dev/null || return
    cmp -s edited.state unchanged.state && echo "the state is as it was" >&2 && return 1
    rm edited.state unchanged.state
}
# Four candidates of each of three roots proposed under a limit of 16 open files: every one
# saved, the last of the last root among them (a breeding run takes minutes in the sanitizers'
# build).
proposes_with_few_descriptors() {
    (ulimit -n 16 && exec timeout 600 "$breed_program" Q.clap ../few few.tsv ../few/bred.tsv \
        --propose 4 --out ../few-out --no-cpu --jobs 2) >proposed.txt 2>&1
    ran=$?
    said=$(cat proposed.txt) && rm proposed.txt
    [ "$ran" = 0 ] && case $said in *"Lantern Keys 3 "*) true ;; *) false ;; esac && return
    echo "status $ran, saying: $said" >&2
    return 1
}

# A path through a folder not there yet and back (m/../x) is written where it leads, as it was
# judged, and no m is made: a render, a sample library, the browser's pictures and candidates.
passes_through_missing() {
    $host Q.clap --quiet --seconds 0.1 --out m/../new.wav >/dev/null &&
        $browser --make-sample m/../sample >/dev/null &&
        $browser --shots m/../pictures >/dev/null &&
        timeout 600 "$breed_program" Q.clap ../one few.tsv ../one/bred.tsv --propose 1 \
            --out m/../proposed --no-cpu >/dev/null || return
    if [ -e m ] || [ ! -f new.wav ] || [ ! -d sample/Factory ] ||
        [ ! -f pictures/browser_browse.png ] || [ ! -f proposed/candidates.tsv ]; then
        echo "left $(ls)" >&2
        return 1
    fi
    rm -r new.wav sample pictures proposed
}

# The cases: the status, the first line on stderr ("-" when it is not looked at) and the command
# line, run in run/. A refused run (any status but 0) leaves every folder as it was, and one
# whose value is empty says one line alone.
cases() {
    cat <<'EOF'
2	empty value for --out	$host Q.clap --out ''
2	empty value for --save-state	$host Q.clap --save-state ''
2	empty value for --editor-shot	$host Q.clap --editor-shot ''
2	empty value for --midi	$host Q.clap --midi ''
2	empty value for --load-state	$host Q.clap --load-state ''
2	empty value for --preset	$host Q.clap --preset ''
2	empty value for --tuning	$host Q.clap --tuning ''
2	empty value for --layer	$host Q.clap --layer ''
2	bad value for --layer: =song.mid (PRESET=FILE.mid)	$host Q.clap --layer '=song.mid'
2	bad value for --layer: Pad.ovpreset= (PRESET=FILE.mid)	$host Q.clap --layer 'Pad.ovpreset='
2	empty value for PLUGIN.clap	$host '' --out render.wav
2	empty value for --report	$check Q.clap ../tree --report ''
2	empty value for --tails	$check Q.clap ../tree --tails ''
2	empty value for --expected	$check Q.clap ../tree --expected ''
2	empty value for --oversampling	$check Q.clap ../tree --oversampling ''
2	empty value for PLUGIN.clap	$check '' ../tree
2	empty value for TREE	$check Q.clap ''
2	empty value for --out	$breed Q.clap ../tree recipe.tsv bred.tsv --propose 1 --out ''
2	empty value for --tails	$breed Q.clap ../tree recipe.tsv bred.tsv --tails ''
2	empty value for --only	$breed Q.clap ../tree recipe.tsv bred.tsv --only ''
2	empty value for PLUGIN.clap	$breed '' ../tree recipe.tsv bred.tsv
2	empty value for TREE	$breed Q.clap '' recipe.tsv bred.tsv
2	empty value for RECIPE	$breed Q.clap ../tree '' bred.tsv
2	empty value for MANIFEST	$breed Q.clap ../tree recipe.tsv ''
2	empty value for --presets	$browser --presets ''
2	empty value for --shots	$browser --shots ''
2	empty value for --make-sample	$browser --make-sample ''
2	empty value for OUTPUT.png	$kitshot ''
2	empty value for --capture	$kitshot --window --capture ''
2	empty value for --seconds	$standalone Q.clap --no-editor --seconds ''
2	empty value for --param	$standalone Q.clap --no-editor --param ''
2	bad value for --generations: 12 (a whole number from 1 to 8)	$breed Q.clap ../tree recipe.tsv bred.tsv --propose 1 --out new --generations 12
2	bad value for --propose: two (a whole number from 1 to 1000)	$breed Q.clap ../tree recipe.tsv bred.tsv --propose two --out new
2	bad value for --propose: 1e1 (a whole number from 1 to 1000)	$breed Q.clap ../tree recipe.tsv bred.tsv --propose 1e1 --out new
2	bad value for --generations: 1x (a whole number from 1 to 8)	$breed Q.clap ../tree recipe.tsv bred.tsv --propose 1 --out new --generations 1x
2	bad value for --jobs: abc (a whole number from 1 to 64)	$breed Q.clap ../tree recipe.tsv bred.tsv --jobs abc
2	bad value for --oversampling: 3x (1x, 2x, 4x or 8x)	$check Q.clap ../tree --oversampling 3x
2	bad value for --oversampling: banana (1x, 2x, 4x or 8x)	$check Q.clap ../tree --oversampling banana
2	bad value for --jobs: 4x (a whole number from 1 to 64)	$check Q.clap ../tree --jobs 4x
2	bad value for --jobs: 4.0 (a whole number from 1 to 64)	$check Q.clap ../tree --jobs 4.0
2	bad value for --rate: 1e2 (a whole number above 0, at most 768000)	$host Q.clap --rate 1e2 --out rate.wav
2	bad value for --block: 256.0 (a whole number above 0, at most 16384)	$host Q.clap --block 256.0 --out block.wav
2	bad value for --seconds: 99999999999999999999 (a decimal number above 0, at most 86400)	$standalone Q.clap --no-editor --seconds 99999999999999999999
2	bad value for --seconds: nan (a decimal number above 0, at most 86400)	$standalone Q.clap --no-editor --seconds nan
2	bad value for --scale: 2x (a decimal number above 0, at most 8)	$browser --scale 2x
2	bad value for --scale: 0 (a decimal number above 0, at most 8)	$kitshot --scale 0 a.png
2	--out given twice: give it once	$host Q.clap --out a.wav --out b.wav
2	--midi given twice: give it once	$host Q.clap --midi song.mid --midi link.mid --out a.wav
2	--report given twice: give it once	$check Q.clap ../tree --report a.tsv --report b.tsv
2	--propose given twice: give it once	$breed Q.clap ../tree recipe.tsv bred.tsv --propose 1 --propose 2 --out new
2	--no-editor given twice: give it once	$standalone Q.clap --no-editor --no-editor --seconds 1
2	missing value for --out: give --out FILE.wav	$host Q.clap --out
2	missing value for --save-state: --out is an option; give --save-state FILE	$host Q.clap --quiet --save-state --out
2	missing value for --out: --quiet is an option; give --out FILE.wav	$host Q.clap --out --quiet
2	missing value for --report: --no-cpu is an option; give --report FAILURES.tsv	$check Q.clap ../tree --report --no-cpu
2	--param 1000 given twice: give it once	$host Q.clap --param 1000=50 --param 1000=60 --out p.wav
0	-	$host --frobnicate --help
0	-	$breed Q.clap --propose 1e1 -h
2	unknown option --frobnicate	$browser --frobnicate
2	unknown option --frobnicate	$standalone --frobnicate
2	unknown option --frobnicate	$installer --frobnicate
2	unexpected argument "now"	$installer now
2	--generations does nothing without --propose	$breed Q.clap ../tree recipe.tsv bred.tsv --generations 2
2	--out does nothing without --propose	$breed Q.clap ../tree recipe.tsv bred.tsv --out new
2	--shots does nothing with --make-sample	$browser --make-sample new --shots shots
2	--scale does nothing with --window	$kitshot --window --scale 2
2	--capture does nothing without --window	$kitshot --capture a.png a.png
2	--seconds does nothing with --editor	$host Q.clap --editor --seconds 2
2	--out does nothing with --presets	$host Q.clap --presets --out a.wav
2	bad value for --editor-size: 300x200px (WxH, each side a whole number from 1 to 16384)	$host Q.clap --editor --editor-size 300x200px
2	--editor-size does nothing without --editor or --editor-shot	$host Q.clap --editor-size 300x200 --out a.wav
2	--midi does nothing with --layer: each layer names its own	$host Q.clap --layer Dark.ovpreset=song.mid --midi song.mid --out a.wav
2	--seconds does nothing with --save-state alone, which renders nothing: drop --seconds, or give --out FILE.wav for the render	$host Q.clap --save-state new.state --seconds 2
2	--out song.mid is the file --midi reads; give another file	$host Q.clap --midi song.mid --out song.mid
2	--out hard.mid is the file --midi reads; give another file	$host Q.clap --midi link.mid --out hard.mid
2	--out ./Dark.ovpreset is the file --preset reads; give another file	$host Q.clap --preset Dark.ovpreset --out ./Dark.ovpreset
2	--out fourth.tun is the file --tuning reads; give another file	$host Q.clap --tuning fourth.tun --out fourth.tun
2	--out link.mid is the file --layer reads; give another file	$host Q.clap --layer Dark.ovpreset=song.mid --out link.mid
2	--out new.state is the file --save-state writes; give each its own file	$host Q.clap --save-state ../run/new.state --out new.state
2	--out missing.wav is the file --save-state writes; give each its own file	$host Q.clap --save-state dangling.wav --out missing.wav
2	--out saved.state is the file --load-state reads; give another file	$host Q.clap --load-state saved.state --save-state saved.state --out saved.state
2	--editor-shot saved.state is the file --load-state reads; give another file	$host Q.clap --load-state saved.state --editor-shot saved.state
2	--out Q.clap is the file PLUGIN.clap reads; give another file	$host ./Q.clap --out Q.clap
2	--save-state Q.clap is the file PLUGIN.clap reads; give another file	$host ./Q.clap --save-state Q.clap
2	--save-state ../mnt/nb.wav is the file --out writes; give each its own file	bound $host Q.clap --quiet --out nb.wav --save-state ../mnt/nb.wav
2	--report Q.clap is the file PLUGIN.clap reads; give another file	$check ./Q.clap ../tree --report Q.clap
2	--report limits.tsv is the file --tails reads; give another file	$check Q.clap ../tree --tails limits.tsv --report limits.tsv
2	--report ./expected.tsv is the file --expected reads; give another file	$check Q.clap ../tree --expected expected.tsv --report ./expected.tsv
2	--report ../tree/Fold/Dark.ovpreset is inside the folder TREE reads; give one outside it	$check Q.clap ../tree --report ../tree/Fold/Dark.ovpreset
2	MANIFEST limits.tsv is the file --tails reads; give another file	$breed Q.clap ../tree recipe.tsv limits.tsv --tails limits.tsv
2	MANIFEST recipe.tsv is the file RECIPE reads; give another file	$breed Q.clap ../tree recipe.tsv recipe.tsv
2	--out cand/candidates.tsv is the file --tails reads; give another folder	$breed Q.clap ../tree recipe.tsv bred.tsv --propose 1 --out cand --tails cand/candidates.tsv
2	--out ./cand/candidates.tsv is the file MANIFEST reads; give another folder	$breed Q.clap ../tree recipe.tsv cand/candidates.tsv --propose 1 --out ./cand
2	--out nonexist/../../tree/Empty is inside the folder TREE reads; give one outside it	$breed Q.clap ../tree recipe.tsv bred.tsv --propose 1 --out nonexist/../../tree/Empty
2	--shots shots/browser_browse.png is inside the folder --presets reads; give one outside it	$browser --presets ../tree --shots shots
2	--shots shots2/browser_browse.png is inside the folder --presets reads; give one outside it	$browser --presets treelink --shots shots2
2	--shots ../data/Ostrova/Zorvalinth/Presets/Factory/Pads is inside the folder the browser reads; give one outside it	$browser --shots ../data/Ostrova/Zorvalinth/Presets/Factory/Pads
2	--out ../data/Ostrova/Zorvalinth/Zorvalinth_globals.txt is the file the plug-in reads; give another file	$host Q.clap --quiet --seconds 0.1 --out ../data/Ostrova/Zorvalinth/Zorvalinth_globals.txt
2	--editor-shot ../data/Ostrova/Zorvalinth/Presets/User/Default.ovpreset is the file the plug-in reads; give another file	$host Q.clap --editor-shot ../data/Ostrova/Zorvalinth/Presets/User/Default.ovpreset
2	--report ../data/Ostrova/Zorvalinth/Presets/User/Default.ovpreset is the file the plug-in reads; give another file	$check Q.clap ../tree --report ../data/Ostrova/Zorvalinth/Presets/User/Default.ovpreset
2	MANIFEST ../data/Ostrova/Zorvalinth/Zorvalinth_globals.txt is the file the plug-in reads; give another file	$breed Q.clap ../tree recipe.tsv ../data/Ostrova/Zorvalinth/Zorvalinth_globals.txt
2	--save-state ../data/Ostrova/Zorvalinth/Zorvalinth_globals.txt is the file the plug-in reads; give another file	$host Q.clap --editor --save-state ../data/Ostrova/Zorvalinth/Zorvalinth_globals.txt
2	--save-state ../data/Ostrova/Zorvalinth/Presets/favorites.txt is the file the plug-in's editor reads; give another file	$host Q.clap --editor --save-state ../data/Ostrova/Zorvalinth/Presets/favorites.txt
2	--save-state stars.txt is the file the plug-in's editor reads; give another file	$host Q.clap --editor --save-state stars.txt
2	--save-state ../data/Ostrova/Zorvalinth/Presets/Factory/Dark.ovpreset is inside the folder the plug-in's editor reads; give one outside it	$host Q.clap --editor --save-state ../data/Ostrova/Zorvalinth/Presets/Factory/Dark.ovpreset
2	--editor-shot library/Factory/new.png is inside the folder the plug-in's editor reads; give one outside it	$host Q.clap --editor-shot library/Factory/new.png
2	--save-state m/../../data/Ostrova/Zorvalinth/Presets/new.state is inside the folder the plug-in's editor reads; give one outside it	$host Q.clap --editor --save-state m/../../data/Ostrova/Zorvalinth/Presets/new.state
2	--save-state ../mnt/Factory/Dark.ovpreset is inside the folder the plug-in's editor reads; give one outside it	library_bound $host Q.clap --editor --save-state ../mnt/Factory/Dark.ovpreset
2	--editor-shot ../machine/Ostrova/Zorvalinth/Presets/Factory/shot.png is inside the folder the plug-in's editor reads; give one outside it	XDG_DATA_DIRS=$work/machine $host Q.clap --editor-shot ../machine/Ostrova/Zorvalinth/Presets/Factory/shot.png
2	--shots ../tree is the folder --presets reads; give one outside it	$browser --presets ../tree --shots ../tree
2	--shots ../tree/Fold/shots is inside the folder --presets reads; give one outside it	$browser --presets ../tree --shots ../tree/Fold/shots
1	zv-host: PLUGIN.clap nosuch.clap does not exist	$host nosuch.clap --out a.wav
1	zv-host: --midi nosuch.mid does not exist	$host Q.clap --midi nosuch.mid --out a.wav
1	zv-host: --preset fifo is not a regular file	$host Q.clap --preset fifo --out a.wav
1	zv-host: --layer nosuch.ovpreset does not exist	$host Q.clap --layer nosuch.ovpreset=song.mid --out a.wav
1	zv-host: --midi ../theirs/attr.wav cannot be read: Permission denied	as_user $host Q.clap --midi ../theirs/attr.wav --out ../theirs/a.wav
1	zv-presetcheck: PLUGIN.clap nosuch.clap does not exist	$check nosuch.clap ../tree
1	zv-presetcheck: --tails nosuch.tsv does not exist	$check Q.clap ../tree --tails nosuch.tsv
1	zv-presetcheck: --expected cand is a folder, not a file	$check Q.clap ../tree --expected cand
1	zv-presetbreed: RECIPE nosuch.tsv does not exist	$breed Q.clap ../tree nosuch.tsv bred.tsv
1	zv-presetbreed: --tails dangling is a link to nowhere, which does not exist	$breed Q.clap ../tree recipe.tsv bred.tsv --tails dangling
1	zv-standalone: Zorvalinth.clap nosuch.clap does not exist	$standalone nosuch.clap --no-editor --seconds 0.1
1	zv-presetcheck: TREE plain is a file, not a folder	$check Q.clap plain
1	zv-presetcheck: TREE dangling is a link to nowhere, which does not exist	$check Q.clap dangling
1	zv-presetcheck: TREE missing does not exist	$check Q.clap missing
1	zv-presetbreed: TREE plain is a file, not a folder	$breed Q.clap plain recipe.tsv bred.tsv
1	zv-presetbreed: TREE dangling is a link to nowhere, which does not exist	$breed Q.clap dangling recipe.tsv bred.tsv
1	zv-presetbreed: TREE missing does not exist	$breed Q.clap missing recipe.tsv bred.tsv
1	zv-presetbreed: --out plain is a file, not a folder	$breed Q.clap ../tree recipe.tsv bred.tsv --propose 1 --out plain
1	zv-browser: --presets plain is a file, not a folder	$browser --presets plain --shots shots
1	zv-browser: --presets dangling is a link to nowhere, which does not exist	$browser --presets dangling --shots shots
1	zv-browser: --presets missing does not exist	$browser --presets missing --shots shots
1	zv-browser: --shots dangling is a link to nowhere, which does not exist	$browser --shots dangling
1	zv-browser: --make-sample plain is a file, not a folder	$browser --make-sample plain
1	zv-host: cannot write fifo: no program reads from this FIFO	$host Q.clap --quiet --seconds 0.5 --save-state two.state --out fifo
1	zv-host: cannot write ../theirs/attr.wav: its extended attribute user.origin cannot be kept: Permission denied	with_attributes $host Q.clap --quiet --seconds 0.5 --save-state ../theirs/two.state --out ../theirs/attr.wav
1	zv-presetcheck: cannot write ../theirs/attr.wav: its extended attribute user.origin cannot be kept: Permission denied	with_attributes $check Q.clap ../empty --report ../theirs/attr.wav
1	zv-host: cannot write capped.wav: its extended attribute security.capability cannot be kept: Operation not permitted	with_capabilities $host Q.clap --quiet --seconds 0.5 --out capped.wav
1	zv-presetbreed: cannot write fifocand/candidates.tsv: no program reads from this FIFO	$breed Q.clap ../few few.tsv ../few/bred.tsv --propose 1 --out fifocand --no-cpu
1	zv-host: cannot write big.wav: File too large	size_limited $host Q.clap --quiet --seconds 0.5 --out big.wav
1	zv-host: cannot write big.png: File too large	on_display size_limited $host Q.clap --quiet --editor-shot big.png
1	kitshot: cannot write big.png: File too large	size_limited $kitshot big.png
0	zv-host: parameter 1000 takes "150" as 100 %, the end of its range (0 % to 100 %)	$host Q.clap --quiet --seconds 0.1 --param 1000=150 --out param.wav
0	zv-standalone: parameter 1000 takes "150" as 100 %, the end of its range (0 % to 100 %)	$standalone Q.clap --no-editor --seconds 0.1 --param 1000=150
1	zv-presetcheck: no presets under ../empty	$check Q.clap ../empty
1	zv-presetbreed: Empty: holds 0 presets, not 1	$breed Q.clap ../tree recipe.tsv bred.tsv
1	zv-presetbreed: Artist/Tidewell Sound/Only.ovpreset: Not a Zorvalinth preset; nothing is bred from it	$breed Q.clap ../unread few.tsv ../unread/bred.tsv --propose 1 --out ../unread-out --no-cpu
124	zv-presetbreed: another run is writing ../held/bred.tsv; waiting for it to end	flock ../held timeout 2 $breed Q.clap ../held few.tsv ../held/bred.tsv --propose 1 --out ../held-out --no-cpu
0	-	$host Q.clap --presets
0	-	proposes_with_few_descriptors
0	-	$standalone Q.clap --no-editor --seconds 0.1
0	-	edits_in_place
0	-	passes_through_missing
0	-	on_display saves_when_closed
EOF
}

before=$(snapshot)
skipped=0
tab=$(printf '\t')
rows=$(cases)
while IFS="$tab" read -r status said command; do
    if [ -z "$standalone" ] && case $command in *'$standalone'*) true ;; *) false ;; esac; then
        skipped=$((skipped + 1))
        continue
    fi
    (cd run && eval "$command") </dev/null >out.txt 2>err.txt
    ran=$?
    if [ "$ran" = 77 ]; then
        skipped=$((skipped + 1))
        continue
    fi
    first=$(head -n 1 err.txt)
    [ "$ran" = "$status" ] || fail "status $ran, not $status, saying \"$first\": $command"
    [ "$said" = - ] || [ "$first" = "$said" ] || fail "said \"$first\", not \"$said\": $command"
    case $said in
    "empty value for "*) [ "$(wc -l <err.txt)" = 1 ] || fail "said more than one line: $command" ;;
    esac
    if [ "$status" = 0 ]; then
        before=$(snapshot)
    else
        [ "$(snapshot)" = "$before" ] || fail "wrote $(snapshot | grep -vxF "$before"): $command"
    fi
done <<ROWS
$rows
ROWS
[ "$skipped" = 0 ] ||
    echo "$skipped cases skipped: no plain user, mount namespace, user attributes," \
        "capabilities, X display or zv-standalone here"

# --help, anywhere on the line: the usage and every option with what it does on stdout, status
# 0, from every program.
for tool in "$1" "$3" "$4" "$5" "$6" "$7" ${8:+"$8"}; do
    help=$("$tool" --frobnicate --help) || fail "$tool --help: status $?"
    case $help in
    "usage: $(basename "$tool")"*"  -h, --help              print this help and end") ;;
    *) fail "$tool --help said \"$help\"" ;;
    esac
done
echo "every command line mistake was refused"
