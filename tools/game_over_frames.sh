#!/usr/bin/env bash
# The frames around a game over in the real game under Xvfb: a game is
# played (thrust held into the enemies, firing) until it is kept in the hall
# of fame, then two seconds more, then Escape. Every SDL_Flip is timed from
# inside the game (tools/flip_times.cpp, preloaded); the script prints the
# longest interval between presented frames within a second either side of
# the moment the table was written, and over the whole game.
# usage: tools/game_over_frames.sh build/zentharax
source "$(dirname "$0")/../tests/e2e/lib.sh"
shim=$ZX_TMP/flip_times.so
g++ -O2 -shared -fPIC -o "$shim" "$(dirname "$0")/flip_times.cpp" -ldl
zx_start_xvfb
zx_runtime "${ZX_RUNTIME:-classic}"
export SDL_AUDIODRIVER=dummy ZX_FLIP_LOG=$ZX_TMP/flips LD_PRELOAD=$shim
DIR=$XDG_DATA_HOME/zentharax
zx_play
zx_keydown Shift_R
deadline=$((SECONDS + 300))
while [ ! -e "$DIR/scores.txt" ]; do
  [ $SECONDS -ge $deadline ] && zx_fail "no game kept within 300 s of play"
  zx_key Return
  sleep 0.12
done
zx_keyup Shift_R
sleep 2
zx_keydown Escape; sleep 0.3; zx_keyup Escape
zx_wait_exit 20
kept=$(stat -c %.9Y "$DIR/scores.txt" | tr -d .)
awk -v kept="$kept" '
  NR > 1 { gap = ($1 - last) / 1e6; if (gap > all) all = gap
           if ($1 > kept - 1e9 && $1 < kept + 1e9) {
             if (gap > near) near = gap; n++
             if (gap > 18) printf "interval of %.2f ms ending %+.1f ms from the keep\n", gap, ($1 - kept) / 1e6 } }
  { last = $1 }
  END { printf "frames within 1 s of the keep: %d, longest interval %.2f ms; longest over the whole run %.2f ms\n", n, near, all }
' "$ZX_FLIP_LOG"
