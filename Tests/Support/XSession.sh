# Sourced by the scripts that put windows on a display.
#
# start_x_session [WIDTHxHEIGHT]: a private Xvfb display (1920x1080 unless a size
# is given) with the openbox window manager (JUCE windows need a window manager;
# a bare Xvfb fails with X BadAtom errors). Exports DISPLAY; stop_x_session ends both.

x_session_pids=()

start_x_session() {
    local size="${1:-1920x1080}" display="" n
    for n in $(seq 90 130); do
        if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
    done
    [ -n "$display" ] || { echo "no free X display number" >&2; return 1; }

    Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
    x_session_pids+=($!)
    export DISPLAY="$display"

    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    openbox >/dev/null 2>&1 &
    x_session_pids+=($!)
    sleep 0.5
}

stop_x_session() {
    local p
    for p in "${x_session_pids[@]}"; do kill "$p" 2>/dev/null || true; done
    x_session_pids=()
}
