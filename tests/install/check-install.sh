#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a desktop finds there: the
# program and its add-ons (the desktop bus, TLS), its menu entry and metainfo (as the
# desktop's own validators judge them) and its icon at every size of the hicolor theme, and
# nothing else (no development service).
set -euo pipefail
build=$1
prefix=$(mktemp -d /tmp/wrenfold-install.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
id=org.wrenfold.Wrenfold
sizes=(16 22 24 32 48 64 128 256 512)

expected=(bin/wrenfold lib/wrenfold/libwf_desktop_bus.so lib/wrenfold/libwf_secret_service.so lib/wrenfold/libwf_tls.so
	share/applications/$id.desktop share/metainfo/$id.metainfo.xml
	share/icons/hicolor/scalable/apps/$id.svg)
for size in "${sizes[@]}"; do expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png"); done
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$prefix" && find . -type f -printf '%P\n' | sort) ||
	fail "the installed files differ from the expected layout (< expected, > installed)"
[ -x "$prefix/bin/wrenfold" ] || fail "bin/wrenfold is not executable"

desktop=$prefix/share/applications/$id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $id.desktop"
grep -qx 'Exec=wrenfold' "$desktop" || fail "the menu entry does not start wrenfold"
grep -qx "Icon=$id" "$desktop" || fail "the menu entry names another icon"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" ||
	fail "appstreamcli rejects the metainfo"

for size in "${sizes[@]}"; do
	png=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
	# Width and height are the first two words of the IHDR chunk, from byte 16 on.
	header=$(od -An -tx1 -N24 "$png" | tr -d ' \n')
	[ "${header:0:16}" = 89504e470d0a1a0a ] || fail "$png is not a PNG file"
	width=$((16#${header:32:8}))
	height=$((16#${header:40:8}))
	[ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "$png is ${width}x$height"
done
echo "install layout: ${#expected[@]} files, both validators content"
