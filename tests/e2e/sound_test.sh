#!/usr/bin/env bash
# The sound as it leaves the program: SDL's disk audio driver on the classic
# runtime writes the callback's bytes as they were made. A new game starts
# the two-note chord; Enter fires a laser, whose noise burst lands on top.
source "$(dirname "$0")/lib.sh"
zx_start_xvfb
zx_runtime classic
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$ZX_TMP/audio.raw" SDL_DISKAUDIODELAY=46

zx_launch
zx_window >/dev/null
zx_until_start_screen >/dev/null
zx_key c       # start screen: go on windowed
zx_until_title_screen >/dev/null
heard_before_play=$(stat -c %s "$ZX_TMP/audio.raw")
zx_key space   # title screen: a new game, and with it the chord
zx_until_play >/dev/null
zx_key Return  # a laser while the chord still sounds
# The chord lasts 49 buffers of 1024 samples, the laser's burst is checked
# over 3 more: let the capture hold it all.
zx_until "the capture stops short of the chord and the laser" zx_holds "$ZX_TMP/audio.raw" $((heard_before_play + 53 * 1024))
zx_keydown Escape
zx_wait_exit 10
[ "$ZX_STATUS" = 0 ] || zx_fail "Escape ended with status $ZX_STATUS"

python3 "$(dirname "$0")/sound_check.py" "$ZX_TMP/audio.raw" || zx_fail "the captured sound"
