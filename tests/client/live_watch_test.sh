#!/usr/bin/env bash
# A live game end to end: the simulator's bot plays a game live on a real
# zentharax-server (SQLite in a temporary directory) at the game's pace,
# and zentharax --watch-live watches it in the window (Xvfb) to its end on
# the player's fingerprints; then a watch whose stream drops midway, the
# server restarted on the same database and port, which ends on them too.
# usage: live_watch_test.sh ZENTHARAX ZENTHARAX-SIM ZENTHARAX-SERVER
here=$(cd "$(dirname "$0")" && pwd)
sim=$(realpath "$2") server=$(realpath "$3")
source "$here/../e2e/lib.sh" "$1"
source "$here/score_server.sh"
fail() { zx_fail "$@"; }
zx_start_xvfb
export SDL_AUDIODRIVER=dummy
export SDL12COMPAT_WINDOW_SCALING=1
unset ZENTHARAX_SERVER
server_pid=''
sim_pid=''
stop() { [ -z "$1" ] || { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }; }
trap 'stop "$sim_pid"; stop "$server_pid"; zx_cleanup' EXIT
start_score_server "$server" "$ZX_TMP"
port=${url##*:}

# live_game NAME PASSES: the bot's game played live in the background; its
# live id, once the simulator has said it, in $live.
live_game() {
  (cd "$ZX_TMP" && XDG_DATA_HOME=$ZX_TMP/$1 exec "$sim" --bot --passes "$2" --live "$url" --name "$1" --pace 60) \
    >"$ZX_TMP/$1.out" 2>&1 &
  sim_pid=$!
  zx_until "the live game of $1 begun" grep -q ': watch it at ' "$ZX_TMP/$1.out"
  live=$(sed -n 's|.*/play/?live=\([0-9]*\)$|\1|p' "$ZX_TMP/$1.out" | head -n 1)
}

# watched NAME: the watch of $live ends on the player's fingerprints, and the
# player's game is verified on the board.
watched() {
  zx_wait_exit 120
  [ "$ZX_STATUS" = 0 ] || zx_fail "$1: the watch ended with status $ZX_STATUS: $(cat "$ZX_TMP/stderr")"
  grep -q "^zentharax: live game $live: the game ended on the player's fingerprints, [0-9]* polls: state " \
    <(tail -n 1 "$ZX_TMP/stdout") || zx_fail "$1: the watch's last line: $(tail -n 1 "$ZX_TMP/stdout")"
  local status=0
  wait "$sim_pid" || status=$?
  sim_pid=
  [ "$status" = 0 ] || zx_fail "$1: the player's run ended with status $status: $(cat "$ZX_TMP/$1.out")"
  echo "ok: $1: $(tail -n 1 "$ZX_TMP/stdout")"
}

# Watched from its start.
ZX_WINDOW_NAME='^ZENTHARAX  live game [0-9]+$'
live_game ada 420
zx_launch --watch-live "$live" --server "$url"
zx_window >/dev/null
watched ada

# The server restarted under a watch: the stream drops, the watch takes it up
# again after the last line it had, the player sends again what was not
# acknowledged.
live_game bo 900
zx_launch --watch-live "$live" --server "$url"
zx_window >/dev/null
passes_past() {
  curl -s "$url/api/live" | python3 -c "import json, sys
games = json.load(sys.stdin)['games']
sys.exit(0 if any(g['id'] == $live and g['passes'] >= $1 for g in games) else 1)"
}
zx_until "the live game past 300 passes" passes_past 300
stop "$server_pid"
"$server" --db "sqlite:$ZX_TMP/scores.db" --listen "127.0.0.1:$port" --workers 1 >>"$ZX_TMP/server.log" 2>&1 &
server_pid=$!
watched bo
# The watch's stream opened on both servers: the first, and the restarted one.
[ "$(grep -c "/api/live/$live/stream" "$ZX_TMP/server.log")" -ge 2 ] ||
  zx_fail "bo: the stream was not opened again: $(grep "/api/live/$live/" "$ZX_TMP/server.log")"
