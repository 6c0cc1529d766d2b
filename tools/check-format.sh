#!/usr/bin/env bash
# Fails when a tracked C or C++ source is not formatted as .clang-format says, and names the
# files. Fix with: clang-format -i <file>...
# Starting clang-format costs far more than checking a file, so the files go in a few large
# batches, one per core (at most JOBS when that is set).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format: clang-format is not installed" >&2; exit 2; }

jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h' '*.c')
[ ${#files[@]} -eq 0 ] && { echo "check-format: no sources"; exit 0; }
per_batch=$(((${#files[@]} + jobs - 1) / jobs))

reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
# Each batch leaves its diagnostics in a file of its own, so parallel output never interleaves.
status=0
printf '%s\0' "${files[@]}" |
    xargs -0 -n "$per_batch" -P "$jobs" sh -c \
        'clang-format --dry-run -Werror "$@" 2>"$(mktemp "$0/batch.XXXXXX")"' "$reports" ||
    status=$?
[ "$status" -eq 0 ] && { echo "check-format: every source is formatted"; exit 0; }

# clang-format names each file it would change in a -Wclang-format-violations diagnostic.
mapfile -t unformatted < <(cat "$reports"/batch.* |
    sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ ${#unformatted[@]} -eq 0 ]; then
    echo "check-format: clang-format failed:" >&2
    cat "$reports"/batch.* >&2
    exit 2
fi
echo "check-format: ${#unformatted[@]} file(s) not formatted (clang-format -i to fix):" >&2
printf '  %s\n' "${unformatted[@]}" >&2
exit 1
