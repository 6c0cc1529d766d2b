#!/bin/sh
# Runs a program on a private Xvfb server, so window tests need no display of their own.
# Exits 77 (reported by CTest as skipped) when Xvfb is not installed.
if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1; then
    echo "Xvfb is not installed (Debian packages xvfb and xauth): window test skipped" >&2
    exit 77
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$@"
