#!/usr/bin/env bash
# zentharax --live in the window, against the real score server built beside
# it (SQLite in the test's directory): a game played with real keys is live
# on the server as it goes, the caption says so and how many watch (one
# watcher on its stream), and the game held to its end with Escape lands on
# the board verified, which the game's last line and status say. Without a
# server beside the game there is nothing to play live against: skipped (77).
source "$(dirname "$0")/lib.sh"
SERVER=$(dirname "$ZX_BIN")/zentharax-server
[ -x "$SERVER" ] || { echo "skipped: no zentharax-server beside $ZX_BIN"; exit 77; }
zx_start_xvfb
zx_runtime classic
export SDL_AUDIODRIVER=dummy
ZX_WINDOW_NAME='^ZENTHARAX(  best [0-9]{6})?( - live, .*)?$'

"$SERVER" --db "sqlite:$ZX_TMP/scores.db" --listen 127.0.0.1:0 --workers 1 >"$ZX_TMP/server.log" 2>&1 &
SERVER_PID=$!
trap 'kill $SERVER_PID 2>/dev/null || true; zx_cleanup' EXIT
serving() { url=$(sed -n 's|^zentharax-server: serving \(http://127\.0\.0\.1:[0-9]*\)/ .*|\1|p' "$ZX_TMP/server.log"); [ -n "$url" ]; }
zx_until "the server serving: $(cat "$ZX_TMP/server.log")" serving

zx_play --live --name eve --server "$url"
caption() { xdotool search --name "^ZENTHARAX - live, $1 watching\$" >/dev/null 2>&1; }
zx_until "the caption saying the game is live" caption 0
# A watcher on the game's stream: the caption counts it.
curl -sN "$url/api/live/1/stream" >/dev/null &
WATCHER_PID=$!
trap 'kill $WATCHER_PID $SERVER_PID 2>/dev/null || true; zx_cleanup' EXIT
zx_until "the caption counting the watcher" caption 1
# Flown into the enemies, firing, until the server has three seconds of it.
played() { curl -sf "$url/api/live" | grep -qE '"passes": *(1[89][0-9]|[2-9][0-9][0-9]|[0-9]{4,})[,}]'; }
zx_keydown Shift_R
deadline=$((SECONDS + ZX_WAIT_SECONDS))
until played; do
  [ $SECONDS -lt $deadline ] || zx_fail "the server has not three seconds of the game: $(curl -s "$url/api/live")"
  zx_key Return
  sleep 0.12
done
zx_keyup Shift_R
zx_keydown Escape
zx_wait_exit 60
[ "$ZX_STATUS" = 0 ] || zx_fail "status $ZX_STATUS: $(cat "$ZX_TMP/stdout" "$ZX_TMP/stderr")"
grep -qE "^zentharax: live game 1: watch it at $url/play/\?live=1$" "$ZX_TMP/stdout" ||
  zx_fail "no line says where to watch: $(cat "$ZX_TMP/stdout")"
verdict=$(grep -E "^zentharax: game 1 verified: score [0-9]+, wave [0-9]+, rank 1 of 1 " "$ZX_TMP/stdout") ||
  zx_fail "not verified: $(cat "$ZX_TMP/stdout" "$ZX_TMP/stderr")"
curl -sf "$url/api/scores" | grep -q '"name": *"eve"' || zx_fail "not on the board: $(curl -s "$url/api/scores")"
echo "ok: $verdict"
