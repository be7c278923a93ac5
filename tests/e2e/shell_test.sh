#!/usr/bin/env bash
# The program shell on both SDL 1.2 runtimes: the window, the intro, Escape,
# and the start-up failures.
source "$(dirname "$0")/lib.sh"
zx_start_xvfb
export SDL_AUDIODRIVER=dummy

for runtime in classic compat; do
  zx_runtime "$runtime"
  export SDL12COMPAT_WINDOW_SCALING=1
  zx_launch
  zx_window >/dev/null
  # The intro: 240 one-pixel bands of raw palette values, moving up a row a
  # frame; each row holds one colour across its whole width, and row r shows
  # the palette value r + i in frame i.
  seen=""
  for _ in $(seq 40); do
    zx_shot "$ZX_TMP/intro.png"
    a=$(zx_pixel "$ZX_TMP/intro.png" 0 10)
    b=$(zx_pixel "$ZX_TMP/intro.png" 0 11)
    if [ "$a" != "$b" ]; then seen=yes; break; fi
    sleep 0.02
  done
  [ -n "$seen" ] || zx_fail "$runtime: no intro bands"
  [ "$(zx_size "$ZX_TMP/intro.png")" = 320x240 ] || zx_fail "$runtime window is $(zx_size "$ZX_TMP/intro.png")"
  # Which intro frame is this? Then every band must be its exact palette colour.
  frame=""
  for i in $(seq 0 30); do
    if [ "$(zx_pixel "$ZX_TMP/intro.png" 0 0)" = "$(zx_palette $i)" ] &&
       [ "$(zx_pixel "$ZX_TMP/intro.png" 0 1)" = "$(zx_palette $((i + 1)))" ]; then frame=$i; break; fi
  done
  [ -n "$frame" ] || zx_fail "$runtime: row 0 shows no intro frame: $(zx_pixel "$ZX_TMP/intro.png" 0 0)"
  for y in 37 100 150 239; do
    zx_expect_pixel "$ZX_TMP/intro.png" 160 $y "$(zx_palette $((frame + y)))" "$runtime intro frame $frame band"
  done
  for y in 10 100 200; do
    left=$(zx_pixel "$ZX_TMP/intro.png" 0 $y)
    right=$(zx_pixel "$ZX_TMP/intro.png" 319 $y)
    [ "$left" = "$right" ] || zx_fail "$runtime row $y is not one band: $left vs $right"
  done
  # Escape counts once the start screen shows: it clears the latch.
  zx_until_start_screen >/dev/null
  zx_keydown Escape
  zx_wait_exit 10
  [ "$ZX_STATUS" = 0 ] || zx_fail "$runtime: Escape ended with status $ZX_STATUS"
  echo "ok: $runtime window, intro bands, Escape exits 0"
done

zx_runtime classic
# No video driver: SDL_Init fails.
SDL_VIDEODRIVER=nosuchdriver zx_launch
zx_wait_exit 10
[ "$ZX_STATUS" = 1 ] || zx_fail "no video driver: status $ZX_STATUS"
grep -q "^Couldn't initialize SDL: " "$ZX_TMP/stderr" || zx_fail "no video driver: $(cat "$ZX_TMP/stderr")"
echo "ok: no video driver gives status 1 and its message"

# Disk audio into a directory that does not exist: the audio device fails.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/nonexistent/dir/audio.raw zx_launch
zx_wait_exit 10
[ "$ZX_STATUS" = 255 ] || zx_fail "unwritable audio: status $ZX_STATUS"
grep -q "^Couldn't open audio: " "$ZX_TMP/stderr" || zx_fail "unwritable audio: $(cat "$ZX_TMP/stderr")"
if xdotool search --name "$ZX_WINDOW_NAME" >/dev/null 2>&1; then zx_fail "a window opened without audio"; fi
echo "ok: failed audio gives status 255, its message and no window"

# script/play adds how to play without sound after the game's own line.
repo=$(cd "$(dirname "$0")/../.." && pwd)
status=0
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/nonexistent/dir/audio.raw "$repo/script/play" >/dev/null 2>"$ZX_TMP/play.err" || status=$?
[ "$status" = 255 ] || zx_fail "script/play without audio: status $status"
[ "$(tail -n 1 "$ZX_TMP/play.err")" = "script/play: to play without sound: SDL_AUDIODRIVER=dummy script/play" ] ||
  zx_fail "script/play without audio: $(cat "$ZX_TMP/play.err")"
grep -c "^Couldn't open audio: " "$ZX_TMP/play.err" | grep -qx 1 || zx_fail "script/play: the game's line is not there once"
echo "ok: script/play says how to play without sound after status 255"
