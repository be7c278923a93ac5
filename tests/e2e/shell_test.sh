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
  # Each shot of a frozen game, so a loaded machine sees the intro too.
  seen=""
  for _ in $(seq 40); do
    zx_freeze
    zx_shot "$ZX_TMP/intro.png"
    zx_thaw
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
    if [ "$(zx_pixel "$ZX_TMP/intro.png" 0 0)" = "$(zx_palette "$i")" ] &&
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
[ "$(head -n 1 "$ZX_TMP/stderr")" = "Couldn't open audio: Couldn't open /nonexistent/dir/audio.raw" ] &&
  [ "$(tail -n +2 "$ZX_TMP/stderr")" = \
    "zentharax: no sound device could be opened; zentharax --no-sound plays without sound" ] ||
  zx_fail "unwritable audio: $(cat "$ZX_TMP/stderr")"
if xdotool search --name "$ZX_WINDOW_NAME" >/dev/null 2>&1; then zx_fail "a window opened without audio"; fi
echo "ok: failed audio gives status 255, its message, the way to play without sound and no window"

# --no-sound plays through the dummy driver, whatever SDL_AUDIODRIVER says.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/nonexistent/dir/audio.raw zx_launch --no-sound
zx_until_start_screen >/dev/null
zx_keydown Escape
zx_wait_exit 10
[ "$ZX_STATUS" = 0 ] && [ ! -s "$ZX_TMP/stderr" ] || zx_fail "--no-sound: status $ZX_STATUS, $(cat "$ZX_TMP/stderr")"
echo "ok: --no-sound plays where the audio device fails"

# script/play adds how to play without sound after the game's own line.
repo=$(cd "$(dirname "$0")/../.." && pwd)
status=0
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/nonexistent/dir/audio.raw "$repo/script/play" >/dev/null 2>"$ZX_TMP/play.err" || status=$?
[ "$status" = 255 ] || zx_fail "script/play without audio: status $status"
[ "$(tail -n 1 "$ZX_TMP/play.err")" = "script/play: to play without sound: script/play --no-sound" ] ||
  zx_fail "script/play without audio: $(cat "$ZX_TMP/play.err")"
grep -c "^Couldn't open audio: " "$ZX_TMP/play.err" | grep -qx 1 || zx_fail "script/play: the game's line is not there once"
echo "ok: script/play says how to play without sound after status 255"

# script/play as a user with neither root nor sudo, on a machine that lacks
# every package: the one install line to run as root, and nothing built.
stub="$ZX_TMP/no-sudo-bin"
mkdir "$stub"
for tool in bash dirname grep; do ln -s "$(command -v "$tool")" "$stub/$tool"; done
printf '#!/bin/sh\necho 1000\n' >"$stub/id"
printf '#!/bin/sh\nexit 1\n' >"$stub/dpkg-query"  # nothing is installed
printf '#!/bin/sh\necho apt-get run >>"%s"\nexit 1\n' "$ZX_TMP/apt-get-runs" >"$stub/apt-get"
chmod +x "$stub/id" "$stub/dpkg-query" "$stub/apt-get"
status=0
PATH=$stub "$repo/script/play" >"$ZX_TMP/play.out" 2>"$ZX_TMP/play.err" || status=$?
[ "$status" = 1 ] || zx_fail "script/play without sudo: status $status: $(cat "$ZX_TMP/play.err")"
# One line, the packages building and playing need (and no test tools).
line=$(cat "$ZX_TMP/play.err")
[[ $line =~ ^bootstrap:\ as\ root,\ run:\ apt-get\ install\ --no-install-recommends(\ [a-z0-9.+-]+)+$ ]] &&
  [[ " $line " == *" cmake "* && " $line " == *" libsdl1.2-dev "* && " $line " != *" xvfb "* ]] ||
  zx_fail "script/play without sudo: $line"
[ ! -e "$ZX_TMP/apt-get-runs" ] || zx_fail "script/play without sudo ran apt-get itself"
echo "ok: script/play without root or sudo prints the install line to run as root"
