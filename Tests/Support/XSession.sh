# Sourced by the scripts that put windows on a display.
#
# start_x_session [WIDTHxHEIGHT]: a private Xvfb display (1920x1080 unless a size
# is given) with the openbox window manager (JUCE windows need a window manager;
# a bare Xvfb fails with X BadAtom errors). Exports DISPLAY; returns once the
# window manager has taken the screen, false when it does not within ten
# seconds; stop_x_session ends both.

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

    # A program started before the window manager has taken the screen keeps
    # windows nobody manages for a while: a close sent through the window
    # manager goes nowhere, and the window manager's client list is not there
    # yet. On a busy machine openbox can take one and a half seconds to get there.
    for _ in $(seq 200); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.05
    done
    echo "the window manager did not start on $display" >&2
    return 1
}

stop_x_session() {
    local p
    for p in "${x_session_pids[@]}"; do kill "$p" 2>/dev/null || true; done
    x_session_pids=()
}
