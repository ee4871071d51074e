#!/usr/bin/env bash
# End-to-end: the real program fetches the update information at start from the
# server its settings name (a local one here) and shows the news over the main
# window, then, once that is closed, the new-version alert; closing both stores
# nothing. With no server there, it starts with no alert at all.
#
# Usage: UpdateCheckTest.sh <path to the program>
# Uses $DISPLAY when set (with a window manager running); otherwise starts its own
# Xvfb and openbox. Screenshots go to $VOXLANE_TEST_ARTIFACTS when set.
source "$(dirname "$0")/../Support/WindowTest.sh"

command -v python3 >/dev/null || fail "python3 is needed for the test's web server"

settings="$HOME/.config/DULM/$title"
mkdir -p "$settings"

www="$work/www"
mkdir -p "$www/download/fw/Voxlane"
printf '%s' '{"Voxlane_version1": {"messages": {"English": "End-to-end news"},
  "windows_software_version_major": 1, "windows_software_version_minor": 1, "windows_software_version_revision": 1,
  "windows_software_url_en": "https://example.com/"}}' > "$www/download/fw/Voxlane/Voxlane_UpdateInformation.json"

python3 -u -m http.server --bind 127.0.0.1 --directory "$www" 0 > "$work/server.log" 2>&1 &
server_pid=$!
pids+=($server_pid)
port=""
for _ in $(seq 100); do
    port=$(grep -o 'port [0-9]*' "$work/server.log" | head -n 1 | awk '{print $2}')
    [ -n "$port" ] && break
    sleep 0.05
done
[ -n "$port" ] || fail "the test's web server did not start"

printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="UpdateInformation_Server" val="http://127.0.0.1:%s"/>\n  <VALUE name="Language" val="English"/>\n</PROPERTIES>\n' \
    "$port" > "$settings/Settings.xml"

version_title="The latest version of the Voxlane has been released."

# other_windows: the program's visible managed windows other than the splash (gone by then) and the main window.
other_windows() { new_managed_windows "$work/clients" | grep -vx "$main" | while read -r w; do xdotool getwindowname "$w" >/dev/null 2>&1 && echo "$w"; done; }

# press_key_in WINDOW KEY: the key as typed into that window.
press_key_in() {
    xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers "$2"
}

# wait_for_window_gone WINDOW: false if it is still there after three seconds.
wait_for_window_gone() {
    for _ in $(seq 60); do xdotool getwindowname "$1" >/dev/null 2>&1 || return 0; sleep 0.05; done
    return 1
}

record_managed_windows "$work/clients" &
recorder=$!
pids+=($recorder)
for _ in $(seq 100); do [ -s "$work/clients" ] && break; sleep 0.02; done

start_app
wait_for_main_window

for _ in $(seq 100); do grep -q 'GET /download/fw/Voxlane/Voxlane_UpdateInformation.json' "$work/server.log" && break; sleep 0.05; done
grep -q '"GET /download/fw/Voxlane/Voxlane_UpdateInformation.json HTTP/1.1" 200' "$work/server.log" \
    || fail "the program did not fetch the update information: $(cat "$work/server.log")"

# The news first: a window without a title, over the main window.
news=""
for _ in $(seq 100); do
    news=$(other_windows | while read -r w; do [ -z "$(xdotool getwindowname "$w")" ] && echo "$w"; done | head -n 1)
    [ -n "$news" ] && break
    sleep 0.05
done
[ -n "$news" ] || fail "no news alert appeared"
sleep 0.3
import -window root "$artifacts/update-check-news.png" 2>/dev/null

press_key_in "$news" Return
wait_for_window_gone "$news" || fail "Return did not close the news alert"

# Then the new version, until "Update Later" (Escape).
version=""
for _ in $(seq 100); do
    version=$(xdotool search --onlyvisible --name "^${version_title}\$" 2>/dev/null | head -n 1)
    [ -n "$version" ] && break
    sleep 0.05
done
[ -n "$version" ] || fail "no new-version alert appeared after the news"
sleep 0.3
import -window root "$artifacts/update-check-new-version.png" 2>/dev/null

press_key_in "$version" Escape
wait_for_window_gone "$version" || fail "Escape did not close the new-version alert"

close_and_expect_clean_exit
! grep -q 'UpdateInformation_MessageHash\|UpdateInformation_VersionHash' "$settings/Settings.xml" \
    || fail "closing the alerts without their boxes ticked stored a hash: $(cat "$settings/Settings.xml")"

# Without the server the program starts as usual, with no alert.
kill "$server_pid"; wait "$server_pid" 2>/dev/null
: > "$work/clients.restart"
record_managed_windows "$work/clients.restart" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/clients.restart" ] && break; sleep 0.02; done
cp "$work/clients.restart" "$work/clients"
start_app
wait_for_main_window
sleep 2
cp "$work/clients.restart" "$work/clients"
[ -z "$(other_windows)" ] || fail "a window appeared with the server gone: $(other_windows)"
close_and_expect_clean_exit

echo "PASS"
