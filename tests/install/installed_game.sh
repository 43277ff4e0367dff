#!/usr/bin/env bash
# Installs the game into a temporary root, by `cmake --install` or from its Debian package, checks the
# tree, and starts the installed game headless from elsewhere, where it must find its own assets.
#
# usage: installed_game.sh install|package BUILD_DIR WORK_DIR
# environment: APP_ID, ICON_SIZES (the raster icon sizes), DESKTOP_FILE_VALIDATE, APPSTREAMCLI, and
# EMULATOR (runs the game when it was built for another machine; may be empty)
set -euo pipefail
mode=$1 build=$2 work=$3
here="$(cd "$(dirname "$0")" && pwd)"
fail() { echo "installed_game: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
root="$work/root"
case "$mode" in
  install)
    cmake --install "$build" --prefix "$root/usr" > "$work/install.log"
    ;;
  package)
    (cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" > "$work/cpack.log") ||
      { cat "$work/cpack.log" >&2; fail "cpack failed"; }
    debs=("$work"/package/*.deb)
    [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb in $work/package"
    deb="${debs[0]}"
    dpkg-deb --info "$deb" > "$work/info.txt"
    depends="$(dpkg-deb -f "$deb" Depends)"
    echo "Depends: $depends"
    # Computed from the executable's libraries, and every one a package this system knows.
    for lib in libsdl2-2.0-0 libsdl2-mixer-2.0-0 libcairo2 librsvg2-2 libpango-1.0-0 libcurl4 libpugixml1v5 \
               fonts-quicksand; do
      grep -Eq "(^|, )$lib( |,|$)" <<< "$depends" || fail "the package does not depend on $lib: $depends"
    done
    while read -r dep; do
      name="${dep%% *}"
      name="${name%%:*}"
      apt-cache show "$name" > /dev/null 2>&1 || dpkg-query -W "$name" > /dev/null 2>&1 ||
        fail "the package depends on $name, which no Debian package is"
    done < <(tr ',|' '\n\n' <<< "$depends" | sed 's/^ *//' | grep .)
    dpkg-deb -x "$deb" "$root"
    ;;
  *) fail "unknown mode $mode" ;;
esac

prefix="$root/usr"
share="$prefix/share"
for f in bin/latchkey share/applications/$APP_ID.desktop share/metainfo/$APP_ID.metainfo.xml \
         share/icons/hicolor/scalable/apps/$APP_ID.svg share/latchkey/assets/clips/app_root.clip \
         share/latchkey/assets/sounds/sounds.txt share/latchkey/assets/settings.txt \
         share/latchkey/screenshots/hall.png; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
[ -x "$prefix/bin/latchkey" ] || fail "bin/latchkey is not executable"
for size in $ICON_SIZES; do
  png="$share/icons/hicolor/${size}x${size}/apps/$APP_ID.png"
  [ -f "$png" ] || fail "no ${size}x${size} icon"
  # A PNG's width and height stand in its header, big-endian, at bytes 16 and 20.
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "the ${size}x${size} icon is ${w}x${h}"
done
"$DESKTOP_FILE_VALIDATE" "$share/applications/$APP_ID.desktop"
"$APPSTREAMCLI" validate --no-net "$share/metainfo/$APP_ID.metainfo.xml"
grep -q "^Exec=latchkey$" "$share/applications/$APP_ID.desktop" || fail "the launcher entry does not start latchkey"
grep -q "^Icon=$APP_ID$" "$share/applications/$APP_ID.desktop" || fail "the launcher entry names another icon"

# Started from an unrelated folder, as a launcher does, the game reads the assets of its own tree.
elsewhere="$work/elsewhere"
mkdir -p "$elsewhere"
cd "$elsewhere"
# shellcheck disable=SC2086  # the emulator may be a command with its options
out="$(${EMULATOR} "$prefix/bin/latchkey" --check-assets)"
echo "$out"
[ "$out" = "latchkey: the assets in $share/latchkey/assets are sound" ] || fail "the game did not use its installed assets"
# The launcher entry's command, found on the PATH as a desktop finds it.
game="$(PATH="$prefix/bin:$PATH" command -v "$(sed -n 's/^Exec=//p' "$share/applications/$APP_ID.desktop")")"
[ "$game" = "$prefix/bin/latchkey" ] || fail "the launcher entry starts $game"
# shellcheck disable=SC2086
SDL_AUDIODRIVER=dummy ${EMULATOR} "$game" --headless --script "$here/installed.script"
echo "installed_game: $mode: the game runs from $root"
