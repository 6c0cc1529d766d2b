#!/bin/sh
# zv-browser showing a presets folder of the user's choice keeps a folder of its own in $TMPDIR
# while it runs: a run stopped by SIGINT, SIGTERM or SIGHUP (sent through strace as it writes its
# first picture) leaves nothing there and ends by that signal, and what one killed outright left
# goes with the next run. The presets folder, which the folder links to, stays as it was.
#   browser_stops_test.sh ZV_BROWSER
browser=$1
. "$(dirname "$0")/test_folder.sh"
unset DISPLAY
mkdir tmp
export TMPDIR="$work/tmp"
"$browser" --make-sample library || fail "the sample library"
library=$(find library -exec cksum {} + 2>/dev/null | sort)
if ! strace -f -qq -e trace=fsync -o /dev/null true 2>/dev/null; then
    echo "strace cannot trace here: the stopped runs are skipped"
    exit 77
fi

for signal in INT:130 TERM:143 HUP:129 KILL:137; do
    name=${signal%:*}
    strace -f -qq -o /dev/null -e trace=fsync -e "inject=fsync:signal=SIG$name:when=1" \
        "$browser" --presets library --shots "shots-$name" 2>/dev/null
    status=$?
    [ "$status" = "${signal#*:}" ] || fail "SIG$name: the run ended with $status"
    if [ "$name" = KILL ]; then
        [ -n "$(ls -A tmp)" ] || fail "the killed run left nothing to clear"
        # The next run clears it, though it ends at once without a display.
        "$browser" --presets library >/dev/null 2>&1
    fi
    [ -z "$(ls -A tmp)" ] || fail "SIG$name: left $(ls -A tmp)"
done
[ "$(find library -exec cksum {} + 2>/dev/null | sort)" = "$library" ] ||
    fail "the presets folder changed"

# Pictures only show the library: favourites naming a preset that is gone, or nothing of the
# library, stay as they are, and the user's own data folder is not made.
printf 'Gone/Lost.ovpreset\n/elsewhere/Abs.ovpreset\n' >>library/favorites.txt
library=$(find library -exec cksum {} + 2>/dev/null | sort)
"$browser" --presets library --shots shots-favourites >/dev/null 2>&1 || fail "pictures of library"
[ "$(find library -exec cksum {} + 2>/dev/null | sort)" = "$library" ] ||
    fail "the pictures' run changed the presets folder"
mkdir data
XDG_DATA_HOME="$work/data" "$browser" --shots shots-own >/dev/null 2>&1 ||
    fail "pictures of the user's own library"
[ -z "$(ls -A data)" ] || fail "the pictures' run made $(find data)"
echo "every stopped browser left nothing behind"
