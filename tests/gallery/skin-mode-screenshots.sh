#!/usr/bin/env bash
# Takes docs/skin-mode-1x.png and docs/skin-mode-2x.png: the real program in skin mode, its
# three windows docked, playing from the development service. Everything goes as a user's
# hands would do it, with xdotool on the Xvfb display that scripts/session-run provides:
# sign in, pick "Night Owls Radio", Alt+K, type the own skin's name into the file panel,
# Enter, snap the playlist and the equaliser onto the player; then "Double Size (2×)" from
# the player's menu and snap them again.
# Usage: scripts/session-run tests/gallery/skin-mode-screenshots.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/default}
: "${WF_TEST_DISPLAY:?run me under scripts/session-run}"
export DISPLAY=$WF_TEST_DISPLAY

scratch=$(mktemp -d /tmp/wrenfold-skinshots.XXXXXX)
service_pid="" app_pid=""
cleanup() {
	for pid in "$app_pid" "$service_pid"; do
		[ -n "$pid" ] && kill "$pid" 2>/dev/null || true
	done
	wait 2>/dev/null || true
	rm -rf "$scratch"
}
trap cleanup EXIT

home="$scratch/home"
mkdir -p "$home/config/settings/Wrenfold"
cp "$build/skins/Wrenfold.wsz" "$home/"
"$build/devservice/wrenfold-devservice" --ca "$scratch/ca.pem" \
	--profile "$home/config/settings/Wrenfold/partner" --track-seconds 60 >"$scratch/service.out" &
service_pid=$!
for _ in $(seq 600); do
	grep -q '^Stop' "$scratch/service.out" && break
	sleep 0.05
done

HOME="$home" SSL_CERT_FILE="$scratch/ca.pem" WF_DISPLAY=sdl SDL_AUDIODRIVER=dummy \
	"$build/app/wrenfold" 2>"$scratch/app.err" &
app_pid=$!
main=$(xdotool search --sync --name '^Wrenfold$' | head -n 1)
sleep 0.5

# The form: the e-mail field, then the password by Tab; Enter signs in.
xdotool mousemove --window "$main" 400 96 click 1
xdotool type --delay 5 demo@wrenfold.test
xdotool key Tab
xdotool type --delay 5 demo
xdotool key Return
# "Night Owls Radio", the list's second row, once the list is there: the title says when
# its first track plays.
for _ in $(seq 40); do
	xdotool mousemove --window "$main" 60 66 click 1
	xdotool search --name '^Wrenfold — ' >/dev/null 2>&1 && break
	sleep 0.5
done

xdotool key alt+k
panel=$(xdotool search --sync --name '^Open$' | head -n 1)
sleep 0.5
xdotool type --delay 20 Wrenfold.wsz
xdotool key Return
player=$(xdotool search --sync --name '^Wrenfold Player$' | head -n 1)
stations=$(xdotool search --sync --name '^Wrenfold Stations$' | head -n 1)
equaliser=$(xdotool search --sync --name '^Wrenfold EQ$' | head -n 1)

# Drags a window by its title strip a few pixels up, onto the one above it, where it snaps.
snap_up() {
	xdotool mousemove --window "$1" 150 6 mousedown 1 mousemove_relative --sync -- 0 -4 \
		sleep 0.2 mouseup 1
	sleep 0.3
}
# The screen area under the skinned windows' corner, scale times 275 by 3 x 116.
shoot() {
	local scale=$1
	import -window root -crop "$((275 * scale))x$((348 * scale))+20+60" \
		"$root/docs/skin-mode-${scale}x.png"
}

snap_up "$stations"
snap_up "$equaliser"
# Into the track: the title has scrolled and the analyser is lit.
sleep 4
shoot 1

# The player's menu opens under the pointer; "Double Size (2×)" is its ninth item.
xdotool mousemove --window "$player" 150 6 mousedown 3 sleep 0.5 mousemove_relative --sync 40 137 \
	sleep 0.3 mouseup 3
sleep 1
snap_up "$stations"
snap_up "$equaliser"
sleep 2
shoot 2
