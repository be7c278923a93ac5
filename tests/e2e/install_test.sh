#!/usr/bin/env bash
# The game as `cmake --install` leaves it, with --prefix and with DESTDIR:
# every file in its place, the desktop entry, the metainfo and the man page
# valid, and the installed game started from / showing the start screen with
# the data it was installed with, also after the tree was moved, where
# --submit still finds its network helper.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/installed_game.sh"
build=$(dirname "$ZX_BIN")
zx_start_xvfb
export SDL_AUDIODRIVER=dummy
zx_runtime classic

icon_sizes=(16 22 24 32 48 64 128 256)
installed_files=(
  bin/zentharax libexec/zentharax/zentharax-net
  share/zentharax/des.txt share/zentharax/charset.txt share/zentharax/icon.bmp
  share/applications/zentharax.desktop
  share/metainfo/org.zentharax.zentharax.metainfo.xml
  share/man/man6/zentharax.6.gz
  share/doc/zentharax/copyright share/doc/zentharax/changelog.gz
)
for size in "${icon_sizes[@]}"; do installed_files+=("share/icons/hicolor/${size}x${size}/apps/zentharax.png"); done

# crisp FILE: every pixel of a picture is clear or opaque in one of the
# game's colours, as an icon drawn for its size is; a shrunk one blends.
crisp() {
  convert "$1" -depth 8 rgba:- | python3 -c '
import sys
data = sys.stdin.buffer.read()
game = {(0, 0, 255), (0, 255, 0), (36, 255, 255), (255, 0, 0), (255, 146, 255), (255, 146, 0), (255, 255, 255), (255, 255, 0)}
blended = [i // 4 for i in range(0, len(data), 4) if data[i + 3] != 0 and (data[i + 3] != 255 or tuple(data[i:i + 3]) not in game)]
sys.exit(1 if blended else 0)'
}

# expect_installed ROOT: every file under ROOT, the icons at their sizes and crisp.
expect_installed() {
  local file size
  for file in "${installed_files[@]}"; do
    [ -f "$1/$file" ] || zx_fail "$file not installed under $1"
  done
  [ -x "$1/bin/zentharax" ] || zx_fail "$1/bin/zentharax is not executable"
  [ -x "$1/libexec/zentharax/zentharax-net" ] || zx_fail "$1/libexec/zentharax/zentharax-net is not executable"
  for size in "${icon_sizes[@]}"; do
    file="$1/share/icons/hicolor/${size}x${size}/apps/zentharax.png"
    [ "$(zx_size "$file")" = "${size}x${size}" ] || zx_fail "$file is $(zx_size "$file")"
    crisp "$file" || zx_fail "$file has blended pixels"
  done
}

# start_screen WHAT ROOT: the game installed under ROOT shows its start
# screen in the font installed with it.
start_screen() { zx_expect_start_screen "$1" "$2/bin/zentharax" "$2/share/zentharax/charset.txt"; }

prefix="$ZX_TMP/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
expect_installed "$prefix"
zx_expect_valid_share "$prefix/share"
echo "ok: installed with --prefix, every file, validated"
zx_mark_font "$prefix/share/zentharax/charset.txt"
start_screen "installed with --prefix" "$prefix"
mv "$prefix" "$ZX_TMP/moved"
start_screen "the --prefix tree moved" "$ZX_TMP/moved"
# A kept game (kept with the installed data files, which the font's mark
# changed) sent to a port where nothing listens: the line comes from the
# helper, so the moved game found it and ran it.
(cd "$ZX_TMP/moved/share/zentharax" && XDG_DATA_HOME=$ZX_TMP/kept "$build/zentharax-sim" --bot --passes 3000 --keep-scores >/dev/null)
# From a directory without data files, so the game reads the installed ones.
said=$(cd "$ZX_TMP" && XDG_DATA_HOME=$ZX_TMP/kept "$ZX_TMP/moved/bin/zentharax" --submit 1 --name ada --server http://127.0.0.1:1 2>&1) &&
  zx_fail "--submit to a closed port succeeded: $said"
[[ "$said" == *"cannot reach the score server at http://127.0.0.1:1: "* ]] ||
  zx_fail "the moved game's --submit: $said"
echo "ok: the moved game's --submit runs its helper: ${said##*$'\n'}"

configured=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
DESTDIR="$ZX_TMP/stage" cmake --install "$build" >/dev/null
expect_installed "$ZX_TMP/stage$configured"
zx_mark_font "$ZX_TMP/stage$configured/share/zentharax/charset.txt"
start_screen "staged with DESTDIR" "$ZX_TMP/stage$configured"
mv "$ZX_TMP/stage" "$ZX_TMP/stage-moved"
start_screen "the staged tree moved" "$ZX_TMP/stage-moved$configured"
