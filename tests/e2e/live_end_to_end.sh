#!/usr/bin/env bash
# A live game from end to end on a real score server: played in the window
# with real keys (--live) and watched from its start by a second copy of the
# game (--watch-live) and by the browser page in headless Chromium
# (/play/?live=ID). The player's caption counts both watchers, both end on
# the player's fingerprints, and the game lands on the board verified, its
# replay there re-run by the simulator to those fingerprints too.
#   ZX_WEB_BUILD=build-web/page tests/e2e/live_end_to_end.sh build/zentharax
# The score server and the simulator come from beside the game.
source "$(dirname "$0")/lib.sh"
here=$(cd "$(dirname "$0")" && pwd)
SIM=$(zx_sim)
SERVER=$(dirname "$ZX_BIN")/zentharax-server
web=$(realpath "${ZX_WEB_BUILD:?the built page (build-web/page)}")
server_pid="" watcher_pid="" page_pid=""
live_cleanup() {
  for pid in $page_pid $watcher_pid $server_pid; do kill "$pid" 2>/dev/null || true; done
  zx_cleanup
}
trap live_cleanup EXIT
fail() { zx_fail "$@"; }
source "$here/../client/score_server.sh"

zx_start_xvfb
zx_runtime classic
export SDL_AUDIODRIVER=dummy
start_score_server "$SERVER" "$ZX_TMP" --web "$web"
# The player's caption says the game is live; the watcher's names its game.
ZX_WINDOW_NAME='^ZENTHARAX(  best [0-9]{6})?( - live, .*)?$'

zx_play --live --name WINDOW --server "$url"
zx_until "the game named no live game to watch: $(cat "$ZX_TMP/stdout")" \
  grep -q "^zentharax: live game [0-9]*: watch it at $url/play/?live=[0-9]*$" "$ZX_TMP/stdout"
id=$(sed -n 's/^zentharax: live game \([0-9]*\): watch it at .*/\1/p' "$ZX_TMP/stdout")

"$ZX_BIN" --watch-live "$id" --server "$url" >"$ZX_TMP/watcher.out" 2>&1 &
watcher_pid=$!
node "$here/live_page.mjs" "$url" "$id" 120 >"$ZX_TMP/page.out" 2>&1 &
page_pid=$!
watched_by_two() { xdotool search --name '^ZENTHARAX.* - live, 2 watching$' >/dev/null 2>&1; }
zx_until "the caption never counted two watchers: $(cat "$ZX_TMP/page.out")" watched_by_two

# A few seconds of play, thrust held and firing, then Escape held ends the
# game and the run.
zx_keydown Shift_R
for _ in $(seq 30); do
  zx_key Return
  sleep 0.12
done
zx_keyup Shift_R
# The watcher's window shows the game in play while it is played (the
# scanner's blue divider), not only once it is over.
watcher_in_play() {
  local w
  w=$(xdotool search --name "^ZENTHARAX  live game $id\$" 2>/dev/null | head -n 1) &&
    xwd -id "$w" -silent | convert xwd:- "png:$ZX_TMP/watcher.png" &&
    $ZX_CHECK pixels "$ZX_TMP/watcher.png" 0,50=0,0,255 160,50=0,0,255 319,50=0,0,255 >/dev/null
}
zx_until "the watcher's window never showed the game in play" watcher_in_play
zx_keydown Escape
zx_wait_exit 60
[ "$ZX_STATUS" = 0 ] || fail "the player's run ended with status $ZX_STATUS: $(cat "$ZX_TMP/stdout" "$ZX_TMP/stderr")"
verdict=$(grep -E "^zentharax: game [0-9]+ verified: score [0-9]+, " "$ZX_TMP/stdout") ||
  fail "the live game was not verified: $(cat "$ZX_TMP/stdout" "$ZX_TMP/stderr")"
game=$(echo "$verdict" | sed -E 's/^zentharax: game ([0-9]+) .*/\1/')
echo "ok: the window played live game $id, watched by two: $verdict"

status=0
wait "$watcher_pid" || status=$?
watcher_pid=""
ended=$(grep -E "^zentharax: live game $id: the game ended on the player's fingerprints, [0-9]+ polls: " \
  "$ZX_TMP/watcher.out") || fail "--watch-live $id (status $status): $(cat "$ZX_TMP/watcher.out")"
[ "$status" = 0 ] || fail "--watch-live $id ended with status $status: $ended"
echo "ok: --watch-live: $ended"

status=0
wait "$page_pid" || status=$?
page_pid=""
[ "$status" = 0 ] && grep -qx "0 The live game has ended, exactly as it was played." "$ZX_TMP/page.out" ||
  fail "the page watching live game $id (status $status): $(cat "$ZX_TMP/page.out")"
echo "ok: the page: $(tail -n 1 "$ZX_TMP/page.out")"

# The board's game, re-run, ends where both watchers did.
curl -sf "$url/api/games/$game/replay" >"$ZX_TMP/board.replay" || fail "no replay of game $game on the board"
"$SIM" --replay "$ZX_TMP/board.replay" >"$ZX_TMP/board.out" 2>&1 || fail "the board's game: $(cat "$ZX_TMP/board.out")"
polls=$(echo "$ended" | sed -E 's/.* ([0-9]+) polls: .*/\1/')
read -r state frame starts < <(echo "$ended" | sed -E 's/.* state ([0-9a-f]+) frame ([0-9a-f]+) starts ([0-9a-f]+)$/\1 \2 \3/')
grep -Eq "^final $polls state $state frame $frame sound [0-9a-f]+ starts $starts$" "$ZX_TMP/board.out" ||
  fail "the board's game ends otherwise than the watchers saw ($ended): $(cat "$ZX_TMP/board.out")"
echo "ok: the board's game $game re-runs to the same fingerprints"
