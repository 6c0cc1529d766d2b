#!/bin/sh
# The PNG files our programs write where the user points go as zv-host's --out does: a full disk
# keeps the old picture and leaves no new one, a FIFO that nobody reads is refused at once, and
# a folder the user may not write is named as the cause, each in one line with the path and the
# reason. The full disk is a file size limit (RLIMIT_FSIZE, SIGXFSZ ignored); the read-only
# folder's case runs as "nobody" when root runs the test.
#   picture_writes_test.sh editor ZV_HOST PLUGIN    (needs an X display: run_under_xvfb.sh)
#   picture_writes_test.sh shots ZV_BROWSER
#   picture_writes_test.sh kitshot KITSHOT
kind=$1
shift
. "$(dirname "$0")/test_folder.sh"

# The name the program gives its (first) picture in a folder, when it chooses it.
case "$kind" in
shots) fixed=browser_browse.png ;;
*) fixed="" ;;
esac
# Runs the program with the rest of the line before it (a limit, another user), to write the
# picture $2 into the folder $1; a program still waiting after a minute is stopped (status 124).
shoot() {
    folder=$1
    name=$2
    shift 2
    case "$kind" in
    editor) "$@" timeout 60 "$program" "$plugin" --quiet --editor-shot "$folder/$name" ;;
    shots) "$@" timeout 60 "$program" --shots "$folder" $scale ;;
    kitshot) "$@" timeout 60 "$program" "$folder/$name" ;;
    esac
}
case "$kind" in
editor)
    program=$1
    plugin=$2
    says=zv-host
    ;;
shots)
    program=$1
    says=zv-browser
    ;;
kitshot)
    program=$1
    says=kitshot
    ;;
*)
    echo "usage: $0 editor ZV_HOST PLUGIN | shots ZV_BROWSER | kitshot KITSHOT" >&2
    exit 2
    ;;
esac
picture() { echo "$1/${fixed:-$2}"; }
scale=""
# Runs the rest of the line, which must fail within a minute with the one line $1 on stderr.
refused_saying() {
    expected=$1
    shift
    "$@" >/dev/null 2>error.txt
    status=$?
    [ "$status" != 124 ] || fail "still waiting after a minute: $*"
    [ "$status" != 0 ] || fail "succeeded: $*"
    [ "$(cat error.txt)" = "$expected" ] || fail "said \"$(cat error.txt)\", not \"$expected\""
}
full_disk() { (trap '' XFSZ && exec prlimit --fsize=4096 "$@"); }

mkdir pictures
shoot pictures old.png >/dev/null || fail "the first picture"
old=$(picture pictures old.png)
cp "$old" before.png
head -c 8 before.png | od -c | grep -q "P   N   G" || fail "$old is no PNG"

# A full disk: the old picture stays, a new one is not made, nothing is left beside them.
listing=$(ls -A pictures)
refused_saying "$says: cannot write $old: File too large" shoot pictures old.png full_disk
cmp -s before.png "$old" || fail "the full disk changed $old"
if [ -z "$fixed" ]; then
    refused_saying "$says: cannot write pictures/new.png: File too large" \
        shoot pictures new.png full_disk
fi
[ "$(ls -A pictures)" = "$listing" ] || fail "the full disk left $(ls -A pictures)"

mkdir fifos
mkfifo "$(picture fifos fifo.png)"
refused_saying "$says: cannot write $(picture fifos fifo.png): no program reads from this FIFO" \
    shoot fifos fifo.png
[ -p "$(picture fifos fifo.png)" ] || fail "the FIFO was replaced"
# A reader that goes before the picture is whole: a write that fails as any other, not a run ended
# by SIGPIPE. The reader holds the FIFO before the program opens it (read and write, so that the
# open does not wait for a writer); the browser's pictures are drawn large enough to outgrow the
# pipe's buffer.
exec 3<>"$(picture fifos fifo.png)"
head -c 10 <&3 3<&- >/dev/null &
exec 3<&-
scale="--scale 4"
refused_saying "$says: cannot write $(picture fifos fifo.png): Broken pipe" shoot fifos fifo.png
scale=""
wait

# A plain user's read-only folder.
mkdir ro
cp before.png "$(picture ro old.png)"
lock_for_user ro
# The browser's pictures go into a folder it proves first; the others' are files of their own.
case "$kind" in
shots) ro_says="$says: cannot write ro: Permission denied" ;;
*) ro_says="$says: cannot write $(picture ro old.png): the folder ro is not writable (the file is replaced by a new one made there): Permission denied" ;;
esac
if as_user true; then
    refused_saying "$ro_says" shoot ro old.png as_user
    cmp -s before.png "$(picture ro old.png)" || fail "the read-only folder's picture changed"
else
    echo "no plain user to run as: the read-only folder case is skipped"
fi
echo "every picture is as it was"
