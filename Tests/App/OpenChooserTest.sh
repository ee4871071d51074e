#!/usr/bin/env bash
# End-to-end: the start screen's "Open Project" shows the file chooser as the main
# window's modal dialog, known as such to the window manager. Activating the
# main window (as its title bar or a task bar does) leaves the chooser above it
# with the focus; minimising and restoring the main window takes the chooser
# along; the main window's own buttons do nothing meanwhile; a project typed
# into the chooser opens, and the chooser goes.
#
# Usage: OpenChooserTest.sh <path to the program>
# Uses $DISPLAY when set (with a window manager running); otherwise starts its own
# Xvfb and openbox. Screenshots go to $VOXLANE_TEST_ARTIFACTS when set.
source "$(dirname "$0")/../Support/WindowTest.sh"

settings="$HOME/.config/DULM/$title"
project="$work/projects/E2E Show/E2E Show.vxe"
mkdir -p "$(dirname "$project")"
printf '<?xml version="1.0" encoding="UTF-8"?>\r\n<PROJECT><EDIT/></PROJECT>\r\n' > "$project"
opened() { grep -q 'duration=' "$settings/Recents.xml" 2>/dev/null; }

start_app
wait_for_main_window
sleep 0.5

choosers() { xdotool search --onlyvisible --name '^Choose Project$' 2>/dev/null; }

# "Open Project" sits right of "New Project" in the button row along the bottom
# of the start screen, 60 pixels above the window's lower edge.
eval "$(xdotool getwindowgeometry --shell "$main")"
open_x=295
open_y=$(( HEIGHT - 85 ))
chooser=""
for attempt in 1 2 3; do
    click_in_window "$main" "$open_x" "$open_y" 1
    for _ in $(seq 40); do chooser=$(choosers | head -n 1); [ -n "$chooser" ] && break 2; sleep 0.05; done
done
[ -n "$chooser" ] || fail "clicking Open Project showed no chooser (main window $(xdotool getwindowgeometry "$main" | tr '\n' ' '))"

# The window manager's stacking list runs from the bottom up.
stacking() { xprop -root _NET_CLIENT_LIST_STACKING | sed 's/^.*# //; s/,/ /g'; }
active() { printf '%d' "$(xprop -root _NET_ACTIVE_WINDOW | sed 's/^.*# //')"; }
position_in_stacking() {
    local i=0 id
    for id in $(stacking); do
        [ $(( id )) -eq "$1" ] && { echo "$i"; return; }
        i=$(( i + 1 ))
    done
    echo -1
}
chooser_in_front() {
    local c m
    c=$(position_in_stacking "$chooser")
    m=$(position_in_stacking "$main")
    [ "$c" -ge 0 ] && [ "$m" -ge 0 ] && [ "$c" -gt "$m" ] && [ "$(active)" -eq "$chooser" ]
}
wait_for_chooser_in_front() { for _ in $(seq 20); do chooser_in_front && return 0; sleep 0.05; done; return 1; }

wait_for_chooser_in_front || fail "the chooser did not open in front of the main window with the focus"
sleep 0.3
import -window root "$artifacts/open-chooser.png" 2>/dev/null

# The window manager knows the chooser as the main window's modal dialog.
owner=$(xprop -id "$chooser" WM_TRANSIENT_FOR | sed -n 's/^.*# //p')
[ -n "$owner" ] && [ $(( owner )) -eq "$main" ] || fail "the chooser does not belong to the main window (WM_TRANSIENT_FOR '$owner')"
xprop -id "$chooser" _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL || fail "the chooser is not modal to the window manager"

# A click on the main window's title bar, then an activation through the window manager.
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $(( X + 300 )) $(( Y - 10 )) sleep 0.1 click 1
sleep 0.4
wait_for_chooser_in_front || fail "after a click on the main window's title bar the chooser is not in front with the focus"
wmctrl -i -a "$main"
sleep 0.4
wait_for_chooser_in_front || fail "after the main window was activated the chooser is not in front with the focus (stacking $(stacking), active $(active))"

# Minimising the main window takes the chooser along; restoring brings both back.
# The chooser may come back as a window of its own: the framework ends a modal
# window that stops showing, and the program then opens the chooser again.
window_state() { xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/^.*window state: //p'; }
belongs_to_main() {
    local owner
    owner=$(xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/^.*# //p')
    [ -n "$owner" ] && [ $(( owner )) -eq "$main" ]
}
xdotool windowminimize "$main"
for _ in $(seq 40); do [ -z "$(choosers)" ] && break; sleep 0.05; done
[ "$(window_state "$main")" = Iconic ] || fail "the main window did not minimise"
[ -z "$(choosers)" ] || fail "the chooser stayed on screen without the main window ($(window_state "$chooser"); $(xprop -id "$chooser" WM_TRANSIENT_FOR _NET_WM_STATE 2>&1 | tr '\n' ' '))"
wmctrl -i -a "$main"
for _ in $(seq 60); do chooser=$(choosers | head -n 1); [ -n "$chooser" ] && [ "$(window_state "$chooser")" = Normal ] && break; sleep 0.05; done
[ -n "$chooser" ] && [ "$(window_state "$chooser")" = Normal ] || fail "the chooser did not come back with the main window"
belongs_to_main "$chooser" || fail "the chooser that came back does not belong to the main window"
wait_for_chooser_in_front || fail "after the main window was restored the chooser is not in front with the focus"

# Modal: the main window's "Open Project" shows no second chooser.
xdotool mousemove --window "$main" "$open_x" "$open_y" sleep 0.1 click 1
sleep 0.5
[ "$(choosers | wc -l)" -eq 1 ] && [ "$(choosers)" -eq "$chooser" ] || fail "the main window answered a click while the chooser was up"

# A path typed into the chooser's name box (along its bottom, 63 pixels above
# its lower edge) and confirmed twice (the first goes to the folder) opens the project.
eval "$(xdotool getwindowgeometry --shell "$chooser")"
xdotool mousemove --window "$chooser" 300 $(( HEIGHT - 63 )) sleep 0.1 click 1
sleep 0.2
xdotool type --delay 20 "$project"
xdotool key Return
sleep 0.3
import -window root "$artifacts/open-chooser-typed.png" 2>/dev/null
xdotool key Return
for _ in $(seq 60); do opened && break; sleep 0.05; done
opened || fail "the project typed into the chooser did not open"
for _ in $(seq 20); do [ -z "$(choosers)" ] && break; sleep 0.05; done
[ -z "$(choosers)" ] || fail "the chooser is still showing after the project opened"

close_and_expect_clean_exit

echo "PASS"
