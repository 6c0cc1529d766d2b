#!/bin/sh
# zv-browser --make-sample puts the sample library in place whole or not at all: a run stopped by
# SIGINT, SIGTERM or SIGHUP (sent through strace while it writes), one that fails at the size
# limit, and one killed outright leave nothing where the library goes, and the next run makes it
# whole, clearing what the killed one left. A plain file there is named as such, and a dangling
# link as one, naming where it leads.
#   sample_library_test.sh ZV_BROWSER
browser=$1
. "$(dirname "$0")/test_folder.sh"

mkdir run
# What the sample library holds, to tell a whole one from a part.
"$browser" --make-sample whole || fail "the first sample library"
whole=$(cd whole && find . | sort)
[ "$(echo "$whole" | wc -l)" -gt 20 ] || fail "the sample library holds only $whole"

# The library at $1 is whole and nothing else was left beside it.
made_whole() {
    [ "$(cd "$1" && find . | sort)" = "$whole" ] || fail "$2: the library at $1 is not whole"
    [ -z "$(ls -A run | grep -v "^$(basename "$1")\$")" ] || fail "$2: left $(ls -A run)"
}

if strace -f -qq -e trace=fsync -o /dev/null true 2>/dev/null; then
    for signal in INT TERM HUP KILL; do
        strace -f -qq -o /dev/null -e trace=fsync -e inject=fsync:signal=SIG$signal:when=5 \
            "$browser" --make-sample run/library 2>/dev/null
        [ ! -e run/library ] || fail "SIG$signal: a part of the library is in place"
        "$browser" --make-sample run/library || fail "the run after SIG$signal"
        made_whole run/library "the run after SIG$signal"
        rm -r run/library
    done
else
    echo "strace cannot trace here: the stopped runs are skipped"
fi

if (trap '' XFSZ && exec prlimit --fsize=1024 "$browser" --make-sample run/library) 2>/dev/null; then
    fail "the run at the size limit succeeded"
fi
[ -z "$(ls -A run)" ] || fail "the run at the size limit left $(ls -A run)"
"$browser" --make-sample run/library || fail "the run after the size limit"
made_whole run/library "the run after the size limit"
rm -r run/library

echo text >run/plain
[ "$("$browser" --make-sample run/plain 2>&1)" = "zv-browser: --make-sample run/plain is a file, not a folder" ] ||
    fail "onto a plain file: $("$browser" --make-sample run/plain 2>&1)"
rm run/plain
ln -s elsewhere/library run/link
said=$("$browser" --make-sample run/link 2>&1)
[ "$said" = "zv-browser: --make-sample run/link is a link to elsewhere/library, which does not exist" ] ||
    fail "onto a dangling link: $said"
[ -L run/link ] && [ ! -e run/elsewhere ] || fail "the dangling link or its target changed"
echo "every sample library was put in place whole"
