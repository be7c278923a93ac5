#!/usr/bin/env bash
# The window on both SDL 1.2 runtimes: its scale fitted to the desktop (by
# sdl12-compat, or by the platform itself on classic SDL), crisp; its icon;
# full screen at the largest whole-number scale, centred on black; and the
# rows below the game's 240 black in every display mode.
source "$(dirname "$0")/lib.sh"
export SDL_AUDIODRIVER=dummy

# expect_window_size SCREEN RUNTIME SIZE: the window opened on a screen of that size.
expect_window_size() {
  zx_start_xvfb "$1"
  zx_runtime "$2"
  zx_launch
  zx_shot_until "window-on-$1${SDL12COMPAT_WINDOW_SCALING:+-scaled-$SDL12COMPAT_WINDOW_SCALING}" size @ "$3" >/dev/null
  zx_stop_game
  zx_stop_xvfb
}
expect_window_size 1366x768 compat 640x480
expect_window_size 1920x1080 compat 960x720
expect_window_size 3840x2160 compat 2240x1680
expect_window_size 1366x768 classic 640x480
expect_window_size 1920x1080 classic 960x720
SDL12COMPAT_WINDOW_SCALING=1 expect_window_size 1920x1080 compat 320x240
SDL12COMPAT_WINDOW_SCALING=2 expect_window_size 1920x1080 classic 640x480
echo "ok: the window fits 90 % of the desktop on both runtimes, the player's scale wins"

# Classic SDL on a 1920 x 1080 desktop, scaled by the platform: the window
# 960 x 720 in crisp 3 x 3 blocks, in play too; F1's full screen the 320 x 256
# picture by 4 (1280 x 1024) in the middle of the screen, crisp, on black.
zx_start_xvfb 1920x1080
zx_start_wm
zx_runtime classic
zx_launch
start=$(zx_until_start_screen)
$ZX_CHECK crisp "$start" 3 0 0 320 240 || zx_fail "classic: the start screen is not in crisp 3 x 3 blocks"
zx_key c
zx_until_title_screen >/dev/null
zx_key space
play=$(zx_until_play)
[ "$(zx_size "$play")" = 960x720 ] || zx_fail "classic: play in a $(zx_size "$play") window"
$ZX_CHECK crisp "$play" 3 0 0 320 240 || zx_fail "classic: play is not in crisp 3 x 3 blocks"
zx_key F1
# shown_at_4 X Y COLOUR: the game's pixel (X, Y) has that colour on the
# screen, scaled by 4 from (320, 28).
shown_at_4() {
  zx_root_shot "$ZX_TMP/full.png"
  [ "$(zx_colours "$ZX_TMP/full.png" "1x1+$((320 + $1 * 4))+$((28 + $2 * 4))")" = "$3" ]
}
zx_until "classic F1: the divider row not at 4 x from (320, 28)" shown_at_4 100 50 "#0000FF"
$ZX_CHECK crisp "$ZX_TMP/full.png" 4 320 28 320 240 || zx_fail "classic F1: not in crisp 4 x 4 blocks"
for bar in 320x1080+0+0 320x1080+1600+0 1280x28+320+0 1280x28+320+1052 1280x64+320+988; do
  [ "$(zx_colours "$ZX_TMP/full.png" "$bar")" = "#000000" ] ||
    zx_fail "classic F1: the screen's $bar is not black: $(zx_colours "$ZX_TMP/full.png" "$bar" | head -n 3 | tr '\n' ' ')"
done
zx_stop_game
zx_stop_xvfb
echo "ok: classic on 1920 x 1080: a crisp 960 x 720 window, full screen by 4 in the middle, on black"

zx_start_xvfb

# sdl12-compat scales through SDL's software renderer unless the player asks
# for OpenGL, which on a machine without a GPU is Mesa's far dearer software one.
# uses_opengl: whether the running game has loaded an OpenGL library.
uses_opengl() { grep -qE '/libGL[X.]' "/proc/$ZX_PID/maps"; }
zx_runtime compat
zx_launch
zx_window >/dev/null
if uses_opengl; then zx_fail "OpenGL loaded by default"; fi
zx_stop_game
SDL_RENDER_DRIVER=opengl zx_launch
zx_window >/dev/null
uses_opengl || zx_fail "no OpenGL with SDL_RENDER_DRIVER=opengl"
zx_stop_game
echo "ok: software rendering by default, OpenGL when asked for"

# The icon as the window manager reads it from sdl12-compat: 32 x 32 ARGB,
# transparent around the ship. $1: the window; then X Y ARGB triples.
expect_icon_pixels() {
  local icon w=$1; shift
  icon=$(xprop -id "$w" -notype 32c _NET_WM_ICON | cut -d= -f2 | tr -d ' ' | tr ',' '\n')
  [ "$(echo "$icon" | head -n 2 | tr '\n' x)" = 32x32x ] || zx_fail "icon size: $(echo "$icon" | head -n 2)"
  while [ $# -gt 0 ]; do
    local got
    got=$(echo "$icon" | sed -n "$((3 + $2 * 32 + $1))p")
    [ "$got" = "$3" ] || zx_fail "icon pixel ($1,$2): $got, expected $3"
    shift 3
  done
}
zx_runtime compat
zx_launch
# Clear (0,0) and (3,9); the ship's white hull, cyan canopy, red mountains.
expect_icon_pixels "$(zx_window)" 0 0 0  3 9 0  4 9 4294967295  21 11 4280614911  11 24 4294901760
zx_stop_game
zx_runtime classic
zx_launch
xprop -id "$(zx_window)" WM_HINTS | grep -q 'bitmap id # of mask for icon' || zx_fail "classic: no icon with a mask"
zx_stop_game
# No icon file: no icon, and not a word about it.
mkdir "$ZX_TMP/no-icon"
cp "$ZX_BIN" "$(dirname "$ZX_BIN")"/{des,charset}.txt "$ZX_TMP/no-icon/"
zx_runtime compat
ZX_BIN="$ZX_TMP/no-icon/zentharax" zx_launch
w=$(zx_window)
zx_until_start_screen >/dev/null  # start-up, icon and all, is over
xprop -id "$w" _NET_WM_ICON | grep -q "not found" || zx_fail "an icon without its file"
kill -0 "$ZX_PID" || zx_fail "no icon file ended the game"
zx_stop_game
[ ! -s "$ZX_TMP/stderr" ] || zx_fail "no icon file: $(cat "$ZX_TMP/stderr")"
echo "ok: the ship as the window icon on both runtimes; none without its file"

# Rows 240 to 255 of a 320 x 256 surface are never drawn: whatever the screen
# shows of them, and the bars around the picture, must be black. The screen
# is 1280 x 1024: full screen scales by 4 on both runtimes, the F3 window by
# 3, under a window manager and on a bare X server alike (where nothing
# answers sdl12-compat's request for full screen but the game itself).
# picture_at RUNTIME WHAT HEIGHT FILE: shoots the picture as the mode WHAT
# shows it (the window for F3, else the whole screen) into FILE, and sets
# scale, left and top to where the game's pixels are in it.
picture_at() {
  left=0 top=0
  if [ "$2" = F3 ]; then
    scale=3
    zx_shot "$4"
  else
    scale=4
    left=$(((1280 - 320 * scale) / 2))
    top=$(((1024 - $3 * scale) / 2))
    zx_root_shot "$4"
  fi
}
# shows RUNTIME WHAT HEIGHT X Y COLOUR: the game's pixel (X, Y) has that
# colour ("#RRGGBB") in the mode WHAT, in a fresh shot.
shows() {
  picture_at "$1" "$2" "$3" "$ZX_TMP/$1-$2.png"
  [ "$(zx_colours "$ZX_TMP/$1-$2.png" "1x1+$((left + $4 * scale))+$((top + $5 * scale))")" = "$6" ]
}
# expect_black_below RUNTIME WHAT HEIGHT: the picture row 240 and all below
# it, once the scanner's blue divider (row 50) shows the game on the screen
# in that mode; and again a little later.
expect_black_below() {
  local file="$ZX_TMP/$1-$2.png"
  zx_until "$1$where $2: no divider at row 50" shows "$1" "$2" "$3" 100 50 "#0000FF"
  for shot in 1 2; do
    [ $shot = 1 ] || { sleep 0.4; picture_at "$1" "$2" "$3" "$file"; }
    [ "$(zx_colours "$file" "+0+$((top + 240 * scale))")" = "#000000" ] ||
      zx_fail "$1$where $2: not black from row 240 down: $(zx_colours "$file" "+0+$((top + 240 * scale))" | head -n 5 | tr '\n' ' ')"
  done
}
# expect_modes RUNTIME STEP...: from the start screen through Enter into
# full screen, then the keys STEP one after another.
expect_modes() {
  local runtime=$1 step
  shift
  zx_runtime "$runtime"
  zx_launch
  zx_until_start_screen >/dev/null
  zx_key Return  # from the start screen into full screen 320 x 256
  # The title's red band, in full screen: Space now starts the game.
  zx_until "$runtime$where: no title in full screen" shows "$runtime" Enter 256 2 10 "#FF0000"
  zx_key space   # into play, where the world scrolls
  for step in Enter "$@"; do
    [ "$step" = Enter ] || zx_key "$step"
    height=256
    [ "$step" = F2 ] && height=240
    expect_black_below "$runtime" "$step" "$height"
  done
  zx_stop_game
  echo "ok: $runtime$where: black below row 240 after Enter $*"
}
where=" without a window manager"
expect_modes classic F3 F1
expect_modes compat F3 F1
where=""
zx_start_wm
expect_modes classic F2 F1 F3 F1 F3
expect_modes compat F2 F1 F3 F1 F3
