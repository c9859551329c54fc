#!/usr/bin/env bash
# Takes docs/skin-main-1x.png and docs/skin-main-2x.png: the skinned main player in the
# program's own skin, playing the synthetic track with the analyser lit, through the SDL
# server on the Xvfb display that scripts/session-run provides.
# Usage: scripts/session-run tests/gallery/skinned-screenshot.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/default}
: "${WF_TEST_DISPLAY:?run me under scripts/session-run}"
export DISPLAY=$WF_TEST_DISPLAY WF_DISPLAY=sdl SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
for scale in 1 2; do
	args=(--scale "$scale")
	[ "$scale" = 2 ] && args+=(--smooth)
	"$build/tests/gallery/wrenfold-skinned" "$build/skins/Wrenfold.wsz" "${args[@]}" &
	pid=$!
	window=$(xdotool search --sync --name "Wrenfold Player" | head -n 1)
	# Into the track, where the title has scrolled and the bass and arpeggio both sound.
	sleep 6.2
	import -window "$window" "$root/docs/skin-main-${scale}x.png"
	kill "$pid"
	wait "$pid" 2>/dev/null || true
done
