# Sourced by the window tests: mouse and window-manager actions on a program's window.

# click_in_window WINDOW X Y [COUNT]: clicks at a point of the window's content area.
click_in_window() {
    xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
    xdotool mousemove --window "$1" "$2" "$3" sleep 0.1 click --repeat "${4:-1}" --delay 120 1
}

# close_window_and_wait WINDOW PID: asks the window manager to close the window
# (as its close button does) until the process has ended; false if it never does.
close_window_and_wait() {
    local attempt
    for attempt in 1 2 3; do
        wmctrl -i -c "$1" 2>/dev/null
        for _ in $(seq 60); do kill -0 "$2" 2>/dev/null || return 0; sleep 0.05; done
    done
    ! kill -0 "$2" 2>/dev/null
}

# managed_window_named TITLE: the one window of that name the window manager
# manages (listed in _NET_CLIENT_LIST), the same on two looks a moment apart, so
# that a window of the same name only passing through (one the program replaces
# as it starts) is not taken; empty and false while there is no such window.
managed_windows_named() {
    local w c clients
    clients=$(xprop -root _NET_CLIENT_LIST 2>/dev/null | sed 's/^.*# //; s/,/ /g')
    for w in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
        for c in $clients; do
            [ $(( c )) -eq "$w" ] && echo "$w"
        done
    done
}
managed_window_named() {
    local first second
    first=$(managed_windows_named "$1")
    [ -n "$first" ] && [ "$(echo "$first" | wc -l)" -eq 1 ] || return 1
    sleep 0.2
    second=$(managed_windows_named "$1")
    [ "$first" = "$second" ] && echo "$first"
}

# record_managed_windows FILE: until it is ended (it is $! when started in the
# background), appends the window manager's client list to FILE as it is now and
# each time it changes, so that every window shown in the meantime, however
# briefly, is on record.
record_managed_windows() { exec xprop -spy -root _NET_CLIENT_LIST >> "$1" 2>/dev/null; }

# new_managed_windows FILE: the windows (decimal ids, as xdotool gives them) that
# came onto the client list after recording began, in the order they came.
new_managed_windows() {
    local w
    head -n 1 "$1" | grep -o '0x[0-9a-f]*' > "$1.before"
    tail -n +2 "$1" | grep -o '0x[0-9a-f]*' | grep -vxF -f "$1.before" | awk '!seen[$0]++' |
        while read -r w; do echo $(( w )); done
}
