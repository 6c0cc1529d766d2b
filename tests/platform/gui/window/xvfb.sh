# Sourced: start_xvfb DIR SCREEN-OPTION... starts a private Xvfb server and returns once it
# accepts connections, with $xvfb_pid its process and DISPLAY exported; false when it cannot
# start, its last log in DIR/xvfb.log. The server picks a free display number itself
# (-displayfd) and writes it when it is ready: reading it waits on the server, however busy the
# machine. A server started at the same moment may take the same number, and one of the two then
# gives up ("server already active"): that one is started again and takes another. It does not
# reset when its last client leaves (-noreset), so client after client can connect.
start_xvfb() {
    xvfb_dir=$1
    shift
    rm -f "$xvfb_dir/xvfb.fifo"
    mkfifo "$xvfb_dir/xvfb.fifo" || return 1
    for xvfb_try in 1 2 3 4 5; do
        Xvfb -displayfd 3 "$@" -nolisten tcp -noreset 3>"$xvfb_dir/xvfb.fifo" \
            >/dev/null 2>"$xvfb_dir/xvfb.log" &
        xvfb_pid=$!
        # The end of the file, when the server gave up before it was ready.
        if read -r xvfb_number <"$xvfb_dir/xvfb.fifo" && [ -n "$xvfb_number" ]; then
            rm -f "$xvfb_dir/xvfb.fifo"
            DISPLAY=":$xvfb_number"
            export DISPLAY
            return 0
        fi
        wait "$xvfb_pid" 2>/dev/null
    done
    rm -f "$xvfb_dir/xvfb.fifo"
    return 1
}
