# Sourced first by every end-to-end window test, with the program's path as $1:
# a scratch folder ($work) that goes at the end, a list of processes to end
# ($pids), an X display (the caller's, or a private one; always a private one
# of $screen_size when that is set), a private home and runtime folder (fresh
# settings, and a single-instance lock of its own that no copy of the program
# running elsewhere holds), $artifacts for screenshots, and fail().

set -u

app="$1"
title="ORVANT Voxlane"
work=$(mktemp -d)
pids=()

fail() { echo "FAIL: $*"; [ -f "$work/app.log" ] && cat "$work/app.log"; exit 1; }
[ -x "$app" ] || fail "no program at $app"

source "$(dirname "${BASH_SOURCE[0]}")/XSession.sh"
source "$(dirname "${BASH_SOURCE[0]}")/WindowActions.sh"

cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    stop_x_session
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# A script that needs a screen of its own size sets $screen_size (WIDTHxHEIGHT)
# before sourcing this file and always gets a private display of that size.
if [ -n "${screen_size:-}" ]; then
    start_x_session "$screen_size" || fail "no X display"
else
    [ -n "${DISPLAY:-}" ] || start_x_session || fail "no X display"
fi

export HOME="$work/home"
export XDG_RUNTIME_DIR="$work/runtime"
unset XDG_CONFIG_HOME
mkdir -p "$HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
artifacts="${VOXLANE_TEST_ARTIFACTS:-$work}"
mkdir -p "$artifacts"
