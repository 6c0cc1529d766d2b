#!/bin/sh
# A tree a tool reads is read whole or the run fails: as a plain user, a folder of the tree they
# may not open is named with the system's reason, with status 1 and before any work, by
# zv-presetcheck, zv-browser (--presets) and zv-presetbreed (--propose), which print and write
# nothing else, nor leave a folder they made; never passed over. So is a preset file zv-browser
# cannot read (one the user may not read, or a FIFO), named as every program names a file it
# cannot read. Under a limit on open files (1 to 4 beyond those it starts
# with; not in a sanitized build, ZV_SANITIZED set) each run of zv-presetcheck and zv-browser does
# its whole work or names "Too many open files", never "no presets" or a folder that is none. The
# plain user's cases run as "nobody" when root runs the test (skipped where no plain user can be
# taken on).
#   unreadable_trees_test.sh ZV_PRESETCHECK PLUGIN ZV_BROWSER ZV_PRESETBREED CONTENT
set -u
check=$1
plugin=$2
browser=$3
breed=$4
content=$5
here=$(cd "$(dirname "$0")" && pwd)
. "$here/test_folder.sh"

mkdir -p tree/Factory/Bass tree/Factory/Keys out tmp
chmod 777 out tmp
export TMPDIR="$work/tmp"
cp "$content/presets/Factory/Bass/Solid FM Bass.ovpreset" tree/Factory/Bass/
cp "$content/presets/Factory/Keys/Tine Piano.ovpreset" tree/Factory/Keys/

# Runs the rest of the line as the plain user, which must end with status 1, the one line $1 on
# stderr and nothing on stdout.
refused_saying() {
    expected=$1
    shift
    as_user "$@" >printed.txt 2>error.txt
    status=$?
    [ "$status" = 1 ] || fail "status $status, not 1: $*"
    [ "$(cat error.txt)" = "$expected" ] || fail "said \"$(cat error.txt)\", not \"$expected\""
    [ ! -s printed.txt ] || fail "printed $(head -c 300 printed.txt)"
}

chmod 000 tree/Factory/Keys
if as_user true; then
    refused_saying "zv-presetcheck: cannot read tree/Factory/Keys: Permission denied" \
        "$check" "$plugin" tree --no-cpu
    refused_saying "zv-browser: cannot read tree/Factory/Keys: Permission denied" \
        "$browser" --presets tree --shots out/shots
    [ -z "$(ls -A out)" ] || fail "a browser that could not read the tree wrote $(ls -A out)"
    refused_saying "zv-presetbreed: cannot read tree/Factory/Keys: Permission denied" \
        "$breed" "$plugin" tree "$content/breeding.tsv" "$content/bred.tsv" --only Factory/Bass \
        --propose 1 --generations 1 --out out/new/candidates --jobs 2 --no-cpu
    [ -z "$(ls -A tmp)" ] || fail "a breed that could not read the tree left $(ls -A tmp)"
    [ -z "$(ls -A out)" ] || fail "a breed that could not read the tree left $(find out)"
    chmod 755 tree/Factory/Keys
    chmod 000 "tree/Factory/Keys/Tine Piano.ovpreset"
    refused_saying "zv-browser: tree/Factory/Keys/Tine Piano.ovpreset cannot be read: Permission denied" \
        "$browser" --presets tree --shots out/shots
    chmod 644 "tree/Factory/Keys/Tine Piano.ovpreset"
    mkfifo tree/Factory/Bass/Pipe.ovpreset
    refused_saying "zv-browser: tree/Factory/Bass/Pipe.ovpreset is not a regular file" \
        "$browser" --presets tree --shots out/shots
    rm tree/Factory/Bass/Pipe.ovpreset
    [ ! -e out/shots ] || fail "a browser that could not read a preset wrote $(ls -A out/shots)"
    [ -z "$(ls -A tmp)" ] || fail "a browser that could not read a preset left $(ls -A tmp)"
else
    echo "no plain user to run as: the unreadable folder is skipped"
fi
chmod 755 tree/Factory/Keys
rm tree/Factory/Keys/*.ovpreset # one preset to render is enough from here

# The rest of the line under a limit of $1 open files; its streams in table.txt and error.txt.
limited() {
    (
        ulimit -n "$1"
        shift
        exec "$@"
    ) >table.txt 2>error.txt
}
# After a run under a limit that failed: it named the limit, and no false reason.
named_the_limit() {
    grep -q "Too many open files" table.txt error.txt ||
        fail "$1 under its limit failed without naming it: $(cat error.txt)"
    if grep -q "no presets under\|not a folder" error.txt; then
        fail "$1 under its limit said: $(cat error.txt)"
    fi
}
if [ -n "${ZV_SANITIZED:-}" ]; then
    # The sanitizers check memory and types through pipes of their own: with no descriptor to
    # spare they report faults that are none, or crawl.
    echo "a sanitized build: the limits on open files are left to the plain build"
else
    "$browser" --presets tree --shots whole >/dev/null || fail "the browser's shots failed unlimited"
    # The descriptors a program starts with here, from 0 up to the first one free (the standard
    # three, and any that ctest passes on): ls lists them and, last, the one it reads the list
    # through. The limit is on a new descriptor's number, so that those the shell holds far above
    # count for nothing.
    started_with=-1
    for fd in $(ls /proc/self/fd | sort -n); do
        [ "$fd" = "$((started_with + 1))" ] && started_with=$fd
    done
    for more in 1 2 3 4; do
        n=$((started_with + more))
        if limited "$n" "$check" "$plugin" tree --no-cpu; then
            grep -q "^1 presets, " table.txt || fail "the check at $n files passed over presets"
        else
            named_the_limit "the check at $n files"
        fi
        if limited "$n" "$browser" --presets tree --shots "shots$n"; then
            [ "$(ls "shots$n" | wc -l)" = "$(ls whole | wc -l)" ] ||
                fail "the browser at $n files wrote $(ls "shots$n" | wc -l) of $(ls whole | wc -l) shots"
        else
            named_the_limit "the browser at $n files"
        fi
    done
fi
echo "every tree was read whole or its failure named"
