#!/usr/bin/env bash
# The frames around a game over in the real game under Xvfb: a game is
# played (thrust held into the enemies, firing) until it is kept in the hall
# of fame, then two seconds more, then Escape. Every pass of the main loop
# (one frame each) is timed from inside the game (tools/pass_times.cpp,
# preloaded); the script prints the interval between passes that spans the
# moment the table was written, the longest within a second either side of
# it, and the longest over the whole run.
# usage: tools/game_over_frames.sh build/zentharax
source "$(dirname "$0")/../tests/e2e/lib.sh"
shim=$ZX_TMP/pass_times.so
g++ -O2 -shared -fPIC -o "$shim" "$(dirname "$0")/pass_times.cpp" -ldl
zx_start_xvfb
zx_runtime "${ZX_RUNTIME:-classic}"
export SDL_AUDIODRIVER=dummy ZX_PASS_LOG=$ZX_TMP/passes LD_PRELOAD=$shim
DIR=$XDG_DATA_HOME/zentharax
zx_play_until_kept 300
sleep 2
zx_keydown Escape; sleep 0.3; zx_keyup Escape
zx_wait_exit 20
kept=$(stat -c %.9Y "$DIR/scores.txt" | tr -d .)
awk -v kept="$kept" '
  NR > 1 { gap = ($1 - last) / 1e6; if (gap > all) all = gap
           if (last <= kept && $1 > kept) spanning = gap
           if ($1 > kept - 1e9 && $1 < kept + 1e9) {
             if (gap > near) near = gap; n++ } }
  { last = $1 }
  END { printf "the pass interval spanning the keep %.2f ms; within 1 s of it (%d passes) the longest %.2f ms; over the whole run %.2f ms\n", spanning, n, near, all }
' "$ZX_PASS_LOG"
