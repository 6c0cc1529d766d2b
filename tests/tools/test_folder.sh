# Sourced by the tools' test scripts: a folder of the test's own ($work), removed at the end, as
# the current folder and the data home; `fail`; and what a plain user's cases need, as root
# writes anywhere: `as_user` runs a command as the plain user (the one running the test, or
# "nobody" when root runs it, through setpriv; status 77 where there is none) and
# `lock_for_user` makes a folder theirs, read-only to them.
set -u
work=$(mktemp -d) || exit 1
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"
cd "$work" || exit 1

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

if [ "$(id -u)" != 0 ]; then
    as_user() { "$@"; }
    lock_for_user() { chmod 555 "$1"; }
elif command -v setpriv >/dev/null; then
    chmod 755 "$work"
    mkdir "$work/nobody-data" && chown 65534:65534 "$work/nobody-data"
    as_user() {
        XDG_DATA_HOME="$work/nobody-data" setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
    }
    lock_for_user() { chown -R 65534:65534 "$1" && chmod 555 "$1"; }
else
    as_user() { return 77; }
    lock_for_user() { chmod 555 "$1"; }
fi
