#!/usr/bin/env bash
# A whole session as a player has it: the start screen, C, the title screen,
# Space, a few seconds of flying and firing, P and P again, Escape. Each stage
# is checked in the window's pixels against the font file.
source "$(dirname "$0")/lib.sh"
zx_start_xvfb
export SDL_AUDIODRIVER=dummy
export SDL12COMPAT_WINDOW_SCALING=1

shot() { zx_shot "$ZX_TMP/$1.png"; echo "$ZX_TMP/$1.png"; }
check() {  # check WHAT CHECK-ARGS...
  local what=$1; shift
  $ZX_CHECK "$@" || zx_fail "$ZX_RUNTIME: $what"
}
white=255,255,255
blue=0,0,255

for runtime in classic compat; do
  zx_runtime "$runtime"
  zx_launch
  zx_window >/dev/null

  # The start screen, once the intro is over.
  start=$(zx_until_start_screen)
  check "start line 2" text "$start" "$ZX_CHARSET" 3 15 "Press <Esc> to quit"
  check "start line 3" text "$start" "$ZX_CHARSET" 3 16 "Press <c> to continue windowed"
  [ "$(zx_size "$start")" = 320x240 ] || zx_fail "$runtime: window is $(zx_size "$start")"
  zx_expect_pixel "$start" 0 0 0,0,0 "start screen background"
  echo "ok: $runtime start screen"

  # C: the title in the same window, the keys, the prompt shown and blanked.
  zx_key c
  title=$(zx_until_title_screen)
  check "title key list" text "$title" "$ZX_CHARSET" 8 5 "KEYS:"
  check "title key list" text "$title" "$ZX_CHARSET" 8 11 "   SPACE - REVERSE"
  check "title key list" text "$title" "$ZX_CHARSET" 8 17 "       H - HYPERSPACE"
  [ "$(zx_size "$title")" = 320x240 ] || zx_fail "$runtime: C changed the window to $(zx_size "$title")"
  zx_shot_until prompt_shown text @ "$ZX_CHARSET" 6 21 "Press SPACE BAR to continue" >/dev/null
  zx_shot_until prompt_blank text @ "$ZX_CHARSET" 6 21 "                           " >/dev/null
  echo "ok: $runtime title screen, key list and blinking prompt"

  # Space: play. The blue divider, the ship's two white scanner dots at its
  # start place (40, 100), the title gone.
  zx_key space
  play=$(zx_until_play)
  check "the title gone" gone "$play" "$ZX_CHARSET" 8 5 "KEYS:"
  check "divider, the ship's scanner dots, no title band" pixels "$play" \
    0,50=$blue 100,50=$blue 200,50=$blue 319,50=$blue 144,20=$white 145,20=$white 0,8=0,0,0

  # Flying and firing for a few seconds: up, reverse, thrust, fire (how long
  # each key is held is part of the input).
  zx_keydown a; sleep 0.4; zx_keyup a
  zx_key space
  zx_keydown Shift_R
  for _ in 1 2 3 4 5 6; do zx_key Return; sleep 0.25; done
  zx_keyup Shift_R
  zx_keydown z; sleep 0.3; zx_keyup z
  # The ship climbed and reversed: its dots leave their start place, under
  # the divider that stays.
  zx_shot_until flown pixels @ 0,50=$blue 160,50=$blue 319,50=$blue 144,20!=$white 145,20!=$white >/dev/null
  echo "ok: $runtime play: divider, scanner dots, flying"

  # P: PAUSED in row 20, and everything below the status line stands still.
  zx_key p
  paused=$(zx_shot_until paused text @ "$ZX_CHARSET" 16 20 "PAUSED")
  sleep 0.5  # the span over which nothing may move
  still=$(shot still)
  check "frozen while paused" same "$paused" "$still" 8 239
  echo "ok: $runtime P pauses with PAUSED and freezes the playfield"

  # P again: the text is blanked and the game moves on.
  zx_key p
  zx_shot_until resumed gone @ "$ZX_CHARSET" 16 20 "PAUSED" >/dev/null
  zx_shot_until moving differs @ "$still" 51 239 >/dev/null
  echo "ok: $runtime P again resumes"

  zx_keydown Escape
  zx_wait_exit 10
  [ "$ZX_STATUS" = 0 ] || zx_fail "$runtime: Escape ended with status $ZX_STATUS"
  echo "ok: $runtime Escape exits 0"
done
