#!/usr/bin/env bash
# End-to-end: on a screen too low for the main window's usual 1280 x 800, the
# real program opens its window so that the window with the frame openbox draws
# fits the work area: the content is min(1280, work area width) wide and
# min(800, work area height - 3 x frame thickness - caption height) high, where
# the thickness is the widest of the left, right and bottom frame edges and the
# caption the rest of the top edge.
#
# Usage: SmallScreenTest.sh <path to the program>
# Always starts its own Xvfb (1366 x 720, wide enough for the frame's sides) and
# openbox. Screenshots go to $VOXLANE_TEST_ARTIFACTS when set.
screen_size=1366x720
source "$(dirname "$0")/../Support/WindowTest.sh"

start_app
wait_for_main_window

# Work area and frame extents as the window manager publishes them.
IFS=', ' read -r area_x area_y area_w area_h _ <<< "$(xprop -root _NET_WORKAREA | sed 's/^.*= //')"
extents() { xprop -id "$main" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/^.*= //p'; }
frame=""
for _ in $(seq 100); do frame=$(extents); [ -n "$frame" ] && break; sleep 0.05; done
[ -n "$frame" ] || fail "openbox gave the window no frame extents"
IFS=', ' read -r left right top bottom <<< "$frame"

thickness=$(printf '%s\n' "$left" "$right" "$bottom" | sort -n | tail -n 1)
caption=$(( top > thickness ? top - thickness : 0 ))
expected_w=$(( area_w < 1280 ? area_w : 1280 ))
expected_h=$(( area_h - 3 * thickness - caption ))
(( expected_h > 800 )) && expected_h=800
echo "work area ${area_w}x${area_h}+${area_x}+${area_y}, frame $left $right $top $bottom: expecting ${expected_w}x${expected_h}"

geometry() {
    xwininfo -id "$main" 2>/dev/null | awk '
        /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF}
        END {print x, y, w, h}'
}
fits() {
    read -r x y w h <<< "$(geometry)"
    [ "$w" = "$expected_w" ] && [ "$h" = "$expected_h" ] \
        && (( x - left >= area_x && y - top >= area_y \
              && x + w + right <= area_x + area_w && y + h + bottom <= area_y + area_h ))
}

# The window is fitted again once the frame is known, a moment after it shows.
for _ in $(seq 60); do fits && break; sleep 0.05; done
read -r x y w h <<< "$(geometry)"
echo "content ${w}x${h} at $x,$y; with the frame $(( x - left )),$(( y - top )) to $(( x + w + right )),$(( y + h + bottom ))"
sleep 0.3
import -window root "$artifacts/small-screen-main.png" 2>/dev/null
fits || fail "the window is ${w}x${h} at $x,$y, not ${expected_w}x${expected_h} with its frame inside the work area"

# It stays that way: no later fitting undoes it.
sleep 0.5
fits || fail "the window changed to $(geometry) after it was fitted"

close_and_expect_clean_exit

echo "PASS"
