#!/usr/bin/env bash
# Takes docs/gallery.png: runs the gallery through the SDL server on the Xvfb display that
# scripts/session-run provides and grabs its window with ImageMagick's import.
# Usage: scripts/session-run tests/gallery/screenshot.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/default}
: "${WF_TEST_DISPLAY:?run me under scripts/session-run}"
export DISPLAY=$WF_TEST_DISPLAY WF_DISPLAY=sdl
"$build/tests/gallery/wrenfold-gallery" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
window=$(xdotool search --sync --name "Wrenfold controls" | head -n 1)
# The window maps before its first frame is presented; give it a moment to draw.
sleep 1
import -window "$window" "$root/docs/gallery.png"
