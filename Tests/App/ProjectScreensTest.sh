#!/usr/bin/env bash
# End-to-end: the real program opens a project from the start screen's recent
# list (double-click), shows the edit screen, goes back to the start screen with
# the edit screen's "Project" command, and opens it again from there.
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

main=""
for _ in $(seq 200); do
    main=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1)
    [ -n "$main" ] && break
    sleep 0.05
done
[ -n "$main" ] || fail "no main window"
sleep 0.5


# The list starts 100 pixels down the start screen; its rows are 40 pixels high.
# A click sent while the window manager is still settling the window can be
# dropped, so each step is tried a few times and judged by its effect.
open_first_recent() {
    local attempt
    for attempt in 1 2 3; do
        click_in_window "$main" 300 120 2
        for _ in $(seq 40); do opened && return 0; sleep 0.05; done
    done
    return 1
}

open_first_recent || fail "double-clicking the recent project did not open it"
sleep 0.5
import -window root "$artifacts/project-edit-screen.png" 2>/dev/null

# The edit screen's "Project" command, top left: an unchanged project closes at
# once; back on the start screen the list opens the project again (the entry is
# reset first, so opening shows in the file).
back_and_reopen() {
    local attempt
    for attempt in 1 2 3; do
        click_in_window "$main" 60 20 1
        sleep 0.7
        [ "$attempt" -eq 1 ] && import -window root "$artifacts/project-start-screen.png" 2>/dev/null
        write_recents
        click_in_window "$main" 300 120 2
        for _ in $(seq 40); do opened && return 0; sleep 0.05; done
    done
    return 1
}

back_and_reopen || fail "the start screen did not come back after closing the project"

close_and_expect_clean_exit

echo "PASS"
