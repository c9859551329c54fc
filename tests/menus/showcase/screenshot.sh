#!/usr/bin/env bash
# Takes docs/menus.png (the sign-in form with its "Skin" menu open) and a shot of the skin
# error alert (to $WF_ALERT_PNG, /tmp/wrenfold-alert.png unless given) through the SDL server
# on the Xvfb display of scripts/session-run.
# Usage: scripts/session-run tests/menus/showcase/screenshot.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-$root/build/default}
: "${WF_TEST_DISPLAY:?run me under scripts/session-run}"
export DISPLAY=$WF_TEST_DISPLAY WF_DISPLAY=sdl
program="$build/tests/menus/showcase/wrenfold-menu-showcase"

"$program" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
xdotool search --sync --name "^Wrenfold$" >/dev/null
sleep 1
# The window stands at (80, 80) on a screen without window decorations: open "Skin".
xdotool mousemove 92 90 click 1
sleep 1
import -window root -crop 440x260+70+70 "$root/docs/menus.png"
kill $pid

"$program" alert &
pid=$!
window=$(xdotool search --sync --name "^Skin Error$" | head -n 1)
sleep 1
import -window "$window" "${WF_ALERT_PNG:-/tmp/wrenfold-alert.png}"
