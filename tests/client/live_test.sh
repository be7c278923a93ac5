#!/usr/bin/env bash
# zentharax-sim --live against a real zentharax-server on 127.0.0.1 (SQLite
# in a temporary directory), the bot's game paced at 60 passes a second:
# the server's lines are the game's kept replay, once each and in order, and
# the game lands on the board verified; with the server stopped mid-game
# and started again on the same database, no line is lost or kept twice.
# usage: live_test.sh ZENTHARAX-SIM ZENTHARAX-SERVER
set -euo pipefail
sim=$1 server=$2
work=$(mktemp -d)
server_pid=
sim_pid=
cleanup() {
  for pid in $sim_pid $server_pid; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export XDG_DATA_HOME=$work
unset ZENTHARAX_SERVER

# A free port of 127.0.0.1's, for a server that must come back where it was.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
url=http://127.0.0.1:$port
start_server() {
  "$server" --db "sqlite:$work/scores.db" --listen "127.0.0.1:$port" --workers 1 >>"$work/server.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 100); do
    curl -sf "$url/api/health" >/dev/null && return 0
    kill -0 "$server_pid" 2>/dev/null || fail "the server stopped: $(cat "$work/server.log")"
    sleep 0.1
  done
  fail "the server did not start: $(cat "$work/server.log")"
}
stop_server() {
  kill "$server_pid"
  wait "$server_pid" 2>/dev/null || true
  server_pid=
}

# wait_for WHAT SECONDS COMMAND...: until COMMAND succeeds, at most SECONDS.
wait_for() {
  local what=$1 seconds=$2
  shift 2
  for _ in $(seq $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  fail "$what: not within $seconds s"
}

# check NAME: the sim's run NAME ended verified, the live game's stream
# holds the kept game's lines once each and in order (with score=0 and the
# flush lines the player added), and the board keeps that same game.
check() {
  local name=$1 live game kept
  grep -qE "^zentharax-sim: game [0-9]+ verified: score [0-9]+, " "$work/$name.out" ||
    fail "$name: not verified: $(cat "$work/$name.out" "$work/$name.err")"
  live=$(sed -n 's|^zentharax-sim: live game \([0-9]*\): watch it at .*|\1|p' "$work/$name.out" | tail -n 1)
  game=$(sed -n 's|^zentharax-sim: game \([0-9]*\) verified: .*|\1|p' "$work/$name.out")
  kept=$(ls "$work"/zentharax/game-*.replay)
  [ "$(echo "$kept" | wc -l)" = 1 ] || fail "$name: not one game kept: $kept"
  # The stream's lines, each event's own, checked to come in the order of
  # their ids; then its end.
  curl -sf --max-time 10 "$url/api/live/$live/stream" | python3 -c '
import sys
events = [e for e in sys.stdin.read().split("\n\n") if e.strip() and not e.startswith(":")]
for i, event in enumerate(events[:-1]):
    fields = dict(line.split(": ", 1) for line in event.split("\n"))
    assert fields["id"] == str(i), event
    print(fields["data"])
assert events[-1].startswith("event: end\n"), events[-1]
' >"$work/$name.stream" || fail "$name: the live game's stream is not its lines, then its end"
  grep -vE '^flush [0-9]+$' "$work/$name.stream" >"$work/$name.lines"
  sed '1s/ score=[0-9]* / score=0 /' "$kept" | cmp - "$work/$name.lines" ||
    fail "$name: the live lines are not the kept game's"
  python3 - "$work/$name.stream" <<'PY' || fail "$name: the flush lines the player added do not count up"
import re, sys
counts = [int(m.group(1)) for m in map(re.compile(r"^flush (\d+)$").match, open(sys.argv[1])) if m]
assert len(counts) > 3 and counts == sorted(set(counts)), counts
PY
  curl -sf "$url/api/games/$game/replay" | cmp - "$kept" || fail "$name: the board's game is not the kept one"
  rm "$kept" "$work/zentharax/scores.txt"
}

start_server
# A short game, well within the server's bounds.
"$sim" --bot --passes 400 --pace 60 --keep-scores --live "$url" --name ada >"$work/short.out" 2>"$work/short.err" ||
  fail "short: status $?: $(cat "$work/short.out" "$work/short.err")"
check short

# The server stopped once the game is live, and started again once the game
# has found it gone; the game plays on at its pace meanwhile.
"$sim" --bot --passes 600 --pace 60 --keep-scores --live "$url" --name bob >"$work/dropped.out" 2>"$work/dropped.err" &
sim_pid=$!
wait_for "the game live" 10 grep -q "live game" "$work/dropped.out"
wait_for "some lines kept" 10 sh -c "curl -sf '$url/api/live' | grep -q '\"passes\": *[1-9][0-9][0-9]'"
stop_server
wait_for "the game finding the server gone" 10 grep -q "cannot reach the score server" "$work/dropped.err"
start_server
status=0
wait "$sim_pid" || status=$?
sim_pid=
[ "$status" = 0 ] || fail "dropped: status $status: $(cat "$work/dropped.out" "$work/dropped.err")"
check dropped
echo "ok"
