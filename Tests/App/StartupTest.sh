#!/usr/bin/env bash
# End-to-end start-up of the real program under X: the splash first, then the
# main window titled "ORVANT Voxlane", whose native window is made once and stays
# the same until it is closed; a second start ends at once and leaves one window;
# closing the window ends the program with exit code 0.
#
# Usage: StartupTest.sh <path to the program>
# Uses $DISPLAY when set (with a window manager running); otherwise starts its own
# Xvfb and openbox. Screenshots go to $VOXLANE_TEST_ARTIFACTS when set.
source "$(dirname "$0")/../Support/WindowTest.sh"

visible_windows() { xdotool search --onlyvisible --name '' 2>/dev/null; }
window_size() { xdotool getwindowgeometry "$1" 2>/dev/null | awk '/Geometry/ {print $2}'; }
# The splash picture is 520 x 320; where a compositor shows the dialog's 8-pixel
# transparent margin its window is 536 x 336; the window manager may add a thin border.
find_splash() {
    for w in $(visible_windows); do
        IFS=x read -r width height <<< "$(window_size "$w")"
        if [ "${width:-0}" -ge 520 ] && [ "${width:-0}" -le 546 ] && [ "${height:-0}" -ge 320 ] && [ "${height:-0}" -le 346 ]; then
            echo "$w"; return 0
        fi
    done
    return 1
}
main_windows() { xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null; }

# Every window the program shows, from the start: a native window it replaces
# after showing it leaves an id behind that a close could be sent to.
record_managed_windows "$work/clients" &
recorder=$!
pids+=($recorder)
for _ in $(seq 100); do [ -s "$work/clients" ] && break; sleep 0.02; done

start=$(date +%s.%N)
start_app

# The splash window comes before any main window.
splash=""
for _ in $(seq 100); do
    splash=$(find_splash) && break
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended during start-up"
    sleep 0.05
done
[ -n "$splash" ] || fail "no splash window appeared"
[ -z "$(main_windows)" ] || fail "the main window appeared together with the splash"
import -window root "$artifacts/startup-splash.png" 2>/dev/null

# The main window after about two seconds: the mapped window of the title that
# the window manager manages, which is the one a close through it reaches.
main=""
for _ in $(seq 200); do
    main=$(managed_windows_named "$title")
    [ -n "$main" ] && break
    sleep 0.05
done
[ -n "$main" ] || fail "no main window titled '$title'"
[ "$(echo "$main" | wc -l)" -eq 1 ] || fail "more than one main window: $(echo $main)"
elapsed=$(echo "$(date +%s.%N) - $start" | bc)
echo "main window after ${elapsed}s"
(( $(echo "$elapsed >= 1.8" | bc) )) || fail "the main window came before the splash time was over (${elapsed}s)"
# The splash goes as the main window comes (the window system may take a moment to unmap it).
for _ in $(seq 20); do find_splash >/dev/null || break; sleep 0.05; done
find_splash >/dev/null && fail "the splash is still showing beside the main window"
sleep 0.5
import -window root "$artifacts/startup-main.png" 2>/dev/null

# A second start ends at once, with no new window.
timeout 10 "$app" > "$work/second.log" 2>&1
second_status=$?
[ "$second_status" -eq 0 ] || fail "the second start ended with $second_status"
[ "$(main_windows)" = "$main" ] || fail "the main window is not the one window after the second start: $(echo $(main_windows))"
kill -0 "$app_pid" 2>/dev/null || fail "the first instance ended when the second started"
[ -e "$XDG_RUNTIME_DIR/$title.lock" ] || fail "no single-instance lock in the runtime folder"

# The splash and the main window were each shown with one native window: the
# main window kept the one it first appeared with until now.
kill -0 "$recorder" 2>/dev/null || fail "the window manager's client list could not be followed"
kill "$recorder"; wait "$recorder" 2>/dev/null
shown=$(new_managed_windows "$work/clients")
[ "$(echo $shown)" = "$(echo "$shown" | head -n 1) $main" ] || fail "the windows shown since the start were $(echo $shown) (the splash first); the main window is $main"

# Closing the window quits with exit code 0. A close sent while the window
# manager is still settling the new window can be dropped, so it is repeated.
close_and_expect_clean_exit

# The settings folder is made at start; "Settings.xml" is written there once a setting changes.
[ -d "$HOME/.config/DULM/$title" ] || fail "no settings folder ~/.config/DULM/$title"

echo "PASS"
