#!/usr/bin/env bash
# A gamepad through the whole real stack: a virtual pad (virtual_pad.cpp,
# $ZX_VIRTUAL_PAD) plugged into the SDL2 under sdl12-compat before the game
# starts. Its left face button starts play from the title screen, its bottom
# face button fires a laser beam, Start pauses and resumes, and pulling it
# out while its d-pad holds climb lets the ship stop. The run, recorded, holds
# the pad's presses as keys and replays in the simulator to the same
# fingerprints. Classic SDL cannot see such a pad: sdl12-compat only.
source "$(dirname "$0")/lib.sh"
PAD_LIB=$(realpath "${ZX_VIRTUAL_PAD:?the virtual pad library}")
zx_start_xvfb
export SDL_AUDIODRIVER=dummy
export SDL12COMPAT_WINDOW_SCALING=1
# Without a window manager the window never has the focus, and SDL2 drops
# joystick input meant for an unfocused window.
export SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1
zx_runtime compat

fifo=$ZX_TMP/pad
mkfifo "$fifo"
exec 3<>"$fifo"  # held open both ways, so no write blocks
pad() { echo "$*" >&3; }
press() { pad button "$1" 1; sleep 0.15; pad button "$1" 0; }
shot() { zx_shot "$ZX_TMP/$1.png"; echo "$ZX_TMP/$1.png"; }

# The top row of the ship (it starts at x 40, y 100, 16 wide, facing right)
# between the divider and the terrain, found by its own pixels: the white
# tail's two top rows with the cyan cockpit beside, so that an alien passing
# its columns is never taken for it. Empty when no ship shows.
ship_top() {
  convert "$1" -crop 16x160+40+51 +repage -depth 8 txt:- |
    awk -F'[,: ]+' 'NR > 1 { at[$1 "," $2] = /#FFFFFF/ ? "white" : /#24FFFF/ ? "cyan" : "" }
      END {
        for (y = 0; y < 158; y++)
          if (at["2," y] == "white" && at["3," y] == "white" && at["4," y + 1] == "white" &&
              at["10," y + 1] == "cyan" && at["12," y + 2] == "cyan") { print y + 51; exit }
      }'
}
# ship_row NAME: the ship's top row in a new screenshot NAME.png.
ship_row() {
  local row
  row=$(ship_top "$(shot "$1")")
  [ -n "$row" ] || zx_fail "no ship in $1.png"
  echo "$row"
}
# The ship at rest: two screenshots a tenth of a second apart on one row.
ship_rests() {
  local first
  first=$(ship_row "$1")
  sleep 0.1
  [ "$(ship_row "$1")" = "$first" ]
}

run=$ZX_TMP/pad.replay
ZX_VIRTUAL_PAD_FIFO=$fifo LD_PRELOAD=$PAD_LIB zx_launch --record "$run"
zx_window >/dev/null
zx_until_start_screen >/dev/null
# Right face button: C, which continues in a window.
press 1
zx_until_title_screen >/dev/null
echo "ok: right face button continues in a window from the start screen"

# Left face button: Space, which starts play.
press 2
zx_until_play >/dev/null
sleep 0.3
# The beam would run along row 106, right of the ship's nose at x 56.
before=$(shot before)
if $ZX_CHECK beam "$before" 96 116 60 24 >/dev/null; then zx_fail "a beam before the pad fired"; fi

# Right face button: C, nothing in play, so still no beam.
press 1
sleep 0.3
if $ZX_CHECK beam "$(shot unused)" 96 116 60 24 >/dev/null; then zx_fail "the right face button fired"; fi
echo "ok: left face button starts play, right face button does nothing in play"

# Bottom face button: Enter, which fires.
press 0
zx_shot_until beam beam @ 96 116 60 24 >/dev/null
echo "ok: bottom face button fires a laser beam"

# Start: P, which pauses and resumes.
press 6
zx_shot_until paused text @ "$ZX_CHARSET" 16 20 "PAUSED" >/dev/null
press 6
zx_shot_until resumed gone @ "$ZX_CHARSET" 16 20 "PAUSED" >/dev/null
echo "ok: Start pauses and resumes"

# D-pad up held: the ship climbs (90 rows a second). Unplugged while held,
# once it has left its row: the climb stops short of the top row, 51.
start_top=$(ship_row ship_start)
pad button 11 1
climbing() { [ "$(ship_row climbing)" -lt "$start_top" ]; }
zx_until "d-pad up did not lift the ship from row $start_top" climbing
pad unplug
zx_until "the virtual pad never took the unplug" grep -q 'virtual pad: unplug' "$ZX_TMP/stderr"
zx_until "the ship kept climbing after the pad was unplugged" ship_rests stopped
stopped_top=$(ship_row stopped)
sleep 0.5
still_top=$(ship_row still)
[ "$still_top" = "$stopped_top" ] && [ "$still_top" -gt 51 ] \
  || zx_fail "the ship kept climbing after the pad was unplugged: rows $start_top, $stopped_top, $still_top"
echo "ok: d-pad up climbs (rows $start_top to $stopped_top), unplugging the pad lets go of it"

zx_keydown Escape
zx_wait_exit 10
[ "$ZX_STATUS" = 0 ] || zx_fail "Escape ended with status $ZX_STATUS"

# Only C and Escape came from the keyboard: Space, Enter, P and A in the
# recording are the pad's.
for key in "57 down" "28 down" "25 down" "25 up" "30 down" "30 up"; do
  grep -q " $key\$" "$run" || zx_fail "no '$key' in the recording"
done
recorded_final=$(tail -n 1 "$run" | sed 's/ sound [0-9a-f]*//')
[[ "$recorded_final" == final\ * ]] || zx_fail "no final line: $recorded_final"
sim_final=$("$(zx_sim)" --replay "$run" | grep '^final ' | sed 's/ sound [0-9a-f]*//') \
  || zx_fail "the simulator refused the pad's recording"
[ "$sim_final" = "$recorded_final" ] || zx_fail "simulator: $sim_final, window recorded: $recorded_final"
echo "ok: the pad's run recorded as keys replays to its fingerprints"
