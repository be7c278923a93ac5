#!/usr/bin/env bash
# No display, and a display that goes away, on both SDL 1.2 runtimes: one
# line, status 1, and the process gone at once.
source "$(dirname "$0")/lib.sh"
export SDL_AUDIODRIVER=dummy
# Without it, SDL2 probing for Wayland makes libwayland print a line of its own.
export XDG_RUNTIME_DIR="$ZX_TMP"
no_display="Couldn't initialize SDL: no display found (DISPLAY is not set); set SDL_VIDEODRIVER to choose a video driver"
lost="zentharax: lost the display: the connection to the X server closed"

# expect_stop WHAT LINE: the game ended within 2 s with status 1 and just LINE.
expect_stop() {
  zx_wait_exit 2
  [ "$ZX_STATUS" = 1 ] || zx_fail "$1: status $ZX_STATUS, stderr: $(cat "$ZX_TMP/stderr")"
  [ "$(cat "$ZX_TMP/stderr")" = "$2" ] || zx_fail "$1: stderr is '$(cat "$ZX_TMP/stderr")'"
}

for runtime in classic compat; do
  zx_runtime "$runtime"
  unset DISPLAY SDL_VIDEODRIVER
  zx_launch
  expect_stop "$runtime without a display" "$no_display"
  # Nothing written to the terminal on the way (classic SDL tries libcaca).
  [ ! -s "$ZX_TMP/stdout" ] || zx_fail "$runtime without a display wrote: $(cat -v "$ZX_TMP/stdout" | head -c 200)"
  # A driver the player chose is used, whatever it shows.
  SDL_VIDEODRIVER=dummy zx_launch
  sleep 1  # it keeps running (no window to look at)
  kill -0 "$ZX_PID" 2>/dev/null || zx_fail "$runtime: the dummy driver did not run: $(cat "$ZX_TMP/stderr")"
  zx_stop_game
  [ ! -s "$ZX_TMP/stderr" ] || zx_fail "$runtime dummy driver: $(cat "$ZX_TMP/stderr")"
  echo "ok: $runtime without a display stops with its line; SDL_VIDEODRIVER=dummy runs"

  # The X server killed under the intro, the title screen and play.
  for stage in intro title play; do
    zx_start_xvfb
    zx_launch
    zx_window >/dev/null
    if [ "$stage" != intro ]; then
      zx_until_start_screen >/dev/null
      zx_key c
      zx_until_title_screen >/dev/null
    fi
    if [ "$stage" = play ]; then
      zx_key space
      zx_until_play >/dev/null
    fi
    zx_stop_xvfb
    expect_stop "$runtime, display lost in the $stage" "$lost"
  done
  echo "ok: $runtime ends within 2 s with its line when the display goes in the intro, title or play"
done
