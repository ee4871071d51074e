# Sourced by the scripts that put windows on a display.
#
# start_x_session [WIDTHxHEIGHT]: a private Xvfb display (1920x1080 unless a size
# is given) with the openbox window manager (JUCE windows need a window manager;
# a bare Xvfb fails with X BadAtom errors). Exports DISPLAY; returns once the
# window manager has taken the screen, false when it does not within ten
# seconds; stop_x_session ends both.

x_session_pids=()

start_x_session() {
    local size="${1:-1920x1080}" number="" numberFile
    numberFile=$(mktemp)

    # Xvfb takes a free display number itself and writes it once it accepts
    # connections. A number picked here from the lock files could be taken by
    # another session starting at the same moment (window tests running side by
    # side), whose server this session would then use and lose when it ends.
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$numberFile" >/dev/null 2>&1 &
    x_session_pids+=($!)

    for _ in $(seq 200); do
        read -r number < "$numberFile" 2>/dev/null && [ -n "$number" ] && break
        sleep 0.05
    done
    rm -f "$numberFile"
    [ -n "$number" ] || { echo "Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$number"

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
    echo "the window manager did not start on $DISPLAY" >&2
    return 1
}

stop_x_session() {
    local p
    for p in "${x_session_pids[@]}"; do kill "$p" 2>/dev/null || true; done
    x_session_pids=()
}
