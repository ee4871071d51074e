#!/usr/bin/env bash
# How much of a core the program uses while nobody does anything with it.
#
# Starts the program under a private Xvfb display with openbox and a private
# HOME, waits for its main window, lets start-up settle and then reads the CPU
# ticks of the process and of each of its threads (/proc/PID/task/*/stat) over
# a measuring window: once on the start screen, once on the edit screen with a
# stopped project (three tracks with a minute of audio each, opened from the
# recent list). Prints per thread the CPU ticks, the share of a core, the exact
# CPU time (schedstat) and the wake-ups per second (voluntary context
# switches), then the process total, which also counts threads that ended
# meanwhile. The program's own ticks are
# what count, so other work on the machine does not change the figures much.
#
# With --floor, a window of the same size with nothing in it (IdleWindowFloor,
# built with the benchmarks) is measured first the same way: what the framework
# costs on its own on this machine, which the program cannot go below; each
# screen's total is then also shown as what it adds to that.
#
# Usage: IdleCpuBenchmark.sh [--seconds S] [--screen start|edit|both] [--target PERCENT]
#                            [--floor IdleWindowFloor] [--screenshots FOLDER] [program]
# The program defaults to the Release build of scripts/run. The exit status is 1
# when a screen used more than the target (default 1% of a core).
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
program="$root/build/release/VoxlaneApp_artefacts/Release/ORVANT Voxlane"
seconds=30
screens="both"
target=1
settle=5
screenshots=""
floor=""

while [ $# -gt 0 ]; do
    case "$1" in
        --seconds) seconds="$2"; shift 2 ;;
        --screen)  screens="$2"; shift 2 ;;
        --target)  target="$2"; shift 2 ;;
        --screenshots) screenshots="$2"; shift 2 ;;
        --floor)   floor="$2"; shift 2 ;;
        -h|--help) sed -n '2,24p' "$0"; exit 0 ;;
        *)         program="$1"; shift ;;
    esac
done

[ -x "$program" ] || { echo "no program at $program (build it with scripts/run or cmake --build build/release --target VoxlaneApp)" >&2; exit 2; }

source "$root/Tests/Support/XSession.sh"
source "$root/Tests/Support/WindowActions.sh"

title="ORVANT Voxlane"
work=$(mktemp -d)
app_pid=""
ticksPerSecond=$(getconf CLK_TCK)

cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    stop_x_session
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

start_x_session || exit 2

# utime + stime of a /proc stat line; the name in brackets may hold spaces.
stat_ticks() { sed 's/^.*) //' "$1" 2>/dev/null | awk '{ print $12 + $13 }'; }
switches() { awk '/^voluntary_ctxt_switches/ { print $2 }' "$1" 2>/dev/null; }

# snapshot FILE: one line per thread: tid, ticks, nanoseconds on a CPU
# (schedstat: exact, where ticks are sampled), voluntary switches, name.
snapshot() {
    local task
    for task in /proc/"$app_pid"/task/*; do
        printf '%s\t%s\t%s\t%s\t%s\n' "${task##*/}" "$(stat_ticks "$task/stat")" \
            "$(cut -d' ' -f1 "$task/schedstat" 2>/dev/null)" "$(switches "$task/status")" "$(cat "$task/comm" 2>/dev/null)"
    done > "$1"
}

# make_home SCREEN: a fresh HOME for each run, so every run starts alike.
make_home() {
    mkdir -p "$work/$1"
    export HOME="$work/$1/home" XDG_RUNTIME_DIR="$work/$1/runtime"
    unset XDG_CONFIG_HOME
    mkdir -p "$HOME"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    settings="$HOME/.config/DULM/$title"
    mkdir -p "$settings"
}

# start_program SCREEN [PROGRAM TITLE]: starts it and sets $main to its main window.
start_program() {
    local executable="${2:-$program}" name="${3:-$title}"
    "$executable" > "$work/$1/app.log" 2>&1 &
    app_pid=$!

    main=""
    for _ in $(seq 400); do
        main=$(xdotool search --all --onlyvisible --pid "$app_pid" --name "^${name}\$" 2>/dev/null | head -n 1)
        [ -n "$main" ] && [ "$(managed_window_named "$name")" = "$main" ] && return 0
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.05
    done

    echo "no main window on the $1 screen run" >&2
    cat "$work/$1/app.log" >&2
    return 1
}

stop_program() {
    kill "$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
    app_pid=""
}

# A project of three tracks, each with a minute of speech-like noise, listed as
# the only recent project.
prepare_project() {
    local folder="$work/projects/Idle Show" clips="" i
    mkdir -p "$folder"

    for i in 1 2 3; do
        sox -n -r 48000 -b 24 -c 1 "$folder/voice$i.wav" synth 60 pinknoise vol 0.2 2>/dev/null || return 1
        clips+="<TRACK id=\"$i\" name=\"Voice $i\"><AUDIOCLIP id=\"$((10 + i))\" name=\"voice$i\" source=\"$folder/voice$i.wav\" start=\"0\" length=\"60\" offset=\"0\" speed=\"1\" gain=\"0\" pan=\"0\" fadeIn=\"0\" fadeOut=\"0\"/></TRACK>"
    done

    project="$folder/Idle Show.vxe"
    printf '<?xml version="1.0" encoding="UTF-8"?>\r\n<PROJECT><EDIT>%s</EDIT></PROJECT>\r\n' "$clips" > "$project"
    printf '<?xml version="1.0" encoding="UTF-8"?>\r\n<PROJECTS>\r\n  <PROJECT name="Idle Show" path="%s" modified_time="2024-01-01T00:00:00.000Z"/>\r\n</PROJECTS>\r\n' "$project" > "$settings/Recents.xml"
}

# The recent list starts 70 pixels down the start screen, its rows 65 pixels
# high; opening a project writes its duration into the list.
open_recent_project() {
    local attempt
    for attempt in 1 2 3; do
        click_in_window "$main" 300 100 1
        for _ in $(seq 60); do
            grep -q 'duration=' "$settings/Recents.xml" && return 0
            sleep 0.05
        done
    done
    echo "the recent project did not open" >&2
    return 1
}

# measure SCREEN: prints the figures of one measuring window; false when over the target.
# SCREEN "floor" is the empty window, whose figure is only shown.
measure() {
    local before="$work/$1/before" after="$work/$1/after" total0 total1
    sleep "$settle"
    xdotool mousemove 0 0 >/dev/null 2>&1     # the pointer rests outside the window

    total0=$(stat_ticks "/proc/$app_pid/stat")
    snapshot "$before"
    sleep "$seconds"
    total1=$(stat_ticks "/proc/$app_pid/stat")
    snapshot "$after"

    kill -0 "$app_pid" 2>/dev/null || { echo "the program ended during the $1 screen run" >&2; return 1; }
    [ -n "$screenshots" ] && mkdir -p "$screenshots" && import -window root "$screenshots/idle-$1-screen.png" 2>/dev/null

    local what="$1 screen"
    [ "$1" = floor ] && what="an empty window (the framework's floor)"
    echo "== $what: ${seconds} s, ${ticksPerSecond} ticks per second"
    printf '%8s %10s %10s %10s  %-8s %s\n' ticks "% of core" "cpu ms" wakeups/s tid thread
    awk -F'\t' -v s="$seconds" -v hz="$ticksPerSecond" '
        NR == FNR { ticks[$1] = $2; ns[$1] = $3; sw[$1] = $4; next }
        {
            t = $2 - ($1 in ticks ? ticks[$1] : 0)
            n = $3 - ($1 in ns ? ns[$1] : 0)
            w = $4 - ($1 in sw ? sw[$1] : 0)
            printf "%8d %10.2f %10.1f %10.1f  %-8s %s\n", t, 100 * t / (s * hz), n / 1e6, w / s, $1, $5
        }' "$before" "$after" | sort -k3,3nr

    awk -v a="$total0" -v b="$total1" -v s="$seconds" -v hz="$ticksPerSecond" -v name="$1" -v target="$target" \
        -v floorFile="$work/floor-percent" 'BEGIN {
        p = 100 * (b - a) / (s * hz)
        if (name == "floor")
        {
            printf "%8d %10.2f  total of the process: the framework alone, with an empty window\n\n", b - a, p
            printf "%.2f\n", p > floorFile
            exit 0
        }

        printf "%8d %10.2f  total of the process: %s\n", b - a, p, (p < target ? "below" : "OVER") " the target of " target "%"
        if ((getline f < floorFile) > 0)
            printf "%19.2f  above the empty window: what the program adds to the framework\n", p - f
        printf "\n"
        exit (p < target ? 0 : 1)
    }'
}

status=0

if [ -n "$floor" ]; then
    [ -x "$floor" ] || { echo "no program at $floor (build IdleWindowFloor with -DVOXLANE_BUILD_BENCHMARKS=ON)" >&2; exit 2; }
    make_home floor
    start_program floor "$floor" "Idle Window Floor" || exit 2
    measure floor
    stop_program
fi

if [ "$screens" = "start" ] || [ "$screens" = "both" ]; then
    make_home start
    start_program start || exit 2
    measure start || status=1
    stop_program
fi

if [ "$screens" = "edit" ] || [ "$screens" = "both" ]; then
    make_home edit
    prepare_project || { echo "sox could not write the project's audio" >&2; exit 2; }
    start_program edit || exit 2
    open_recent_project || exit 2
    measure edit || status=1
    stop_program
fi

exit $status
