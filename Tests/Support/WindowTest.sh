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

# start_app: starts the program ($app_pid), logging to $work/app.log.
start_app() {
    "$app" > "$work/app.log" 2>&1 &
    app_pid=$!
    pids+=($app_pid)
}

# wait_for_main_window: sets $main to the program's managed main window; fails the test when none comes.
wait_for_main_window() {
    main=""
    for _ in $(seq 200); do
        main=$(managed_window_named "$title")
        [ -n "$main" ] && return 0
        sleep 0.05
    done
    fail "no main window"
}

# close_and_expect_clean_exit: closes $main as its close button does; the program must end with exit code 0.
close_and_expect_clean_exit() {
    close_window_and_wait "$main" "$app_pid" || fail "the program did not end after its window was closed"
    local status=0
    wait "$app_pid" || status=$?
    [ "$status" -eq 0 ] || fail "exit code $status after closing the window"
}
