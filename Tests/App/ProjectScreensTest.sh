#!/usr/bin/env bash
# End-to-end: the real program opens a project from the start screen's recent
# list with a single click, shows the edit screen, goes back to the start screen
# with the edit screen's "Project" command, and opens it again from there with
# the keyboard (Down, Return).
#
# Usage: ProjectScreensTest.sh <path to the program>
# Uses $DISPLAY when set (with a window manager running); otherwise starts its own
# Xvfb and openbox. Screenshots go to $VOXLANE_TEST_ARTIFACTS when set.
source "$(dirname "$0")/../Support/WindowTest.sh"

settings="$HOME/.config/DULM/$title"
mkdir -p "$settings"

# A project made by hand, listed as the only recent project (not yet opened: no duration).
project="$work/projects/E2E Show/E2E Show.vxe"
mkdir -p "$(dirname "$project")"
printf '<?xml version="1.0" encoding="UTF-8"?>\r\n<PROJECT><EDIT/></PROJECT>\r\n' > "$project"
write_recents() {
    printf '<?xml version="1.0" encoding="UTF-8"?>\r\n<PROJECTS>\r\n  <PROJECT name="E2E Show" path="%s" modified_time="2024-01-01T00:00:00.000Z"/>\r\n</PROJECTS>\r\n' "$project" > "$settings/Recents.xml"
}
write_recents
opened() { grep -q 'duration=' "$settings/Recents.xml"; }

start_app

# The program's own window of that name (another program's window of the same
# name, or one passing through, is not taken).
main=""
for _ in $(seq 200); do
    main=$(xdotool search --all --onlyvisible --pid "$app_pid" --name "^${title}\$" 2>/dev/null | head -n 1)
    [ -n "$main" ] && [ "$(managed_window_named "$title")" = "$main" ] && break
    main=""
    sleep 0.05
done
[ -n "$main" ] || fail "no main window"
sleep 0.5

# The list starts 70 pixels down the start screen; its rows are 65 pixels high.
# A click sent while the window manager is still settling the window can be
# dropped, so each step is tried a few times and judged by its effect.
open_first_recent() {
    local attempt
    for attempt in 1 2 3; do
        click_in_window "$main" 300 100 1
        for _ in $(seq 40); do opened && return 0; sleep 0.05; done
    done
    return 1
}

open_first_recent || fail "a single click on the recent project did not open it"
sleep 0.5
import -window root "$artifacts/project-edit-screen.png" 2>/dev/null

# The edit screen's "Project" command, first in the burger menu behind the
# button at the top left: an unchanged project closes at once; back on the start
# screen the list has the keyboard, and Down and Return open the project again
# (the entry is reset first, so opening shows in the file).
back_and_reopen() {
    local attempt
    for attempt in 1 2 3; do
        click_in_window "$main" 35 35 1
        sleep 0.8
        [ "$attempt" -eq 1 ] && import -window root "$artifacts/project-edit-menu.png" 2>/dev/null
        click_in_window "$main" 90 130 1
        sleep 0.7
        [ "$attempt" -eq 1 ] && import -window root "$artifacts/project-start-screen.png" 2>/dev/null
        write_recents
        xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
        xdotool key Down
        sleep 0.2
        xdotool key Return
        for _ in $(seq 40); do opened && return 0; sleep 0.05; done
    done
    return 1
}

back_and_reopen || fail "back on the start screen, Down and Return did not open the project again"

close_and_expect_clean_exit

echo "PASS"
