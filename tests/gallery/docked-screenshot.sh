#!/usr/bin/env bash
# Takes docs/skin-docked-1x.png and docs/skin-docked-2x.png: the three skinned windows
# docked in the program's own skin (2x smoothed), the station list with its current row,
# and an equaliser curve set by dragging the band sliders with the real pointer, through
# the SDL server on the Xvfb display that scripts/session-run provides.
# Usage: scripts/session-run tests/gallery/docked-screenshot.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/default}
: "${WF_TEST_DISPLAY:?run me under scripts/session-run}"
export DISPLAY=$WF_TEST_DISPLAY WF_DISPLAY=sdl SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
left=20 top=60 # wrenfold-skinned's default place
# Where each band slider's thumb is dragged to, in units below its track's top.
levels=(6 2 10 22 32 36 30 18 10 4)
for scale in 1 2; do
	args=(--scale "$scale")
	[ "$scale" = 2 ] && args+=(--smooth)
	"$build/tests/gallery/wrenfold-skinned" "$build/skins/Wrenfold.wsz" "${args[@]}" &
	pid=$!
	xdotool search --sync --name "Wrenfold EQ" >/dev/null
	sleep 1
	eq=$((top + 232 * scale - 2))
	# A click on the equaliser's title first gives it the keyboard, so no focus change
	# comes in the middle of a drag.
	xdotool mousemove --sync $((left + 160 * scale)) $((eq + 7 * scale)) click 1
	for band in "${!levels[@]}"; do
		x=$((left + (85 + 18 * band) * scale))
		xdotool mousemove --sync "$x" $((eq + 69 * scale)) mousedown 1 \
			mousemove --sync "$x" $((eq + (44 + levels[band]) * scale)) mouseup 1
	done
	# The preamplifier a little up, and a station selected below the current one.
	xdotool mousemove --sync $((left + 28 * scale)) $((eq + 69 * scale)) mousedown 1 \
		mousemove --sync $((left + 28 * scale)) $((eq + 58 * scale)) mouseup 1
	list=$((top + 116 * scale - 1 + 20 * scale))
	xdotool mousemove --sync $((left + 120 * scale)) $((list + 3 * 11 * scale + 5 * scale)) click 1
	sleep 0.5
	import -window root -crop $((275 * scale))x$((348 * scale - 2))+$left+$top \
		"$root/docs/skin-docked-${scale}x.png"
	kill "$pid"
	wait "$pid" 2>/dev/null || true
done
