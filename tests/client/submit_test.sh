#!/usr/bin/env bash
# zentharax --submit against a real zentharax-server on 127.0.0.1 (SQLite in
# a temporary directory): games the simulator's bot kept are verified and
# ranked, an edited one is rejected with the server's reason, and each way of
# failing says so in one line: no server named, a refused name, too many
# submissions, a server that is gone.
# usage: submit_test.sh ZENTHARAX ZENTHARAX-SIM ZENTHARAX-SERVER
set -euo pipefail
game=$1 sim=$2 server=$3
work=$(mktemp -d)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export XDG_DATA_HOME=$work
unset ZENTHARAX_SERVER

(cd "$work" && "$sim" --bot --passes 20000 --keep-scores >/dev/null)
[ "$(grep -c '^entry ' "$work/zentharax/scores.txt")" -ge 3 ] || fail "the bot kept fewer than three games"
read -r _ best_score best_wave _ < <(grep -m1 '^entry ' "$work/zentharax/scores.txt")

source "$(dirname "$0")/score_server.sh"
start_score_server "$server" "$work"

# run NAME ARGS...: the game's output in $work/NAME.out, its status in $work/NAME.status.
run() {
  local name=$1; shift
  local status=0
  "$game" "$@" >"$work/$name.out" 2>&1 || status=$?
  echo "$status" >"$work/$name.status"
}
expect() {  # expect NAME STATUS LINE-REGEX
  local got
  got=$(cat "$work/$1.status")
  [ "$got" = "$2" ] || fail "$1: status $got, not $2: $(cat "$work/$1.out")"
  grep -qE "$3" "$work/$1.out" || fail "$1: no line like '$3' in: $(cat "$work/$1.out")"
}

# The best game, by --server, ranked first with its own score and wave.
run best --submit 1 --name "ada <b>" --server "$url/"
expect best 0 "^zentharax: game 1 verified: score $best_score, wave $best_wave, rank 1 of 1 \($url/api/games/1\)$"
# The second, by the environment setting, ranked below it.
ZENTHARAX_SERVER=$url run second --submit 2 --name bob
expect second 0 "^zentharax: game 2 verified: score [0-9]+, wave [0-9]+, rank 2 of 2 "

# One input of the third game edited (its last key pressed made another
# one): the re-run does not end where the recording did.
third=$(awk '$1 == "entry" { n++; if (n == 3) print $6 }' "$work/zentharax/scores.txt")
line=$(grep -n -E '^[0-9]+ [0-9]+ down$' "$work/zentharax/$third" | tail -n 1 | cut -d: -f1)
sed -i -E "${line}s/^([0-9]+) ([0-9]+) down$/echo \"\\1 \$((\\2 + 1)) down\"/e" "$work/zentharax/$third"
run edited --submit 3 --name eve --server "$url"
expect edited 1 "^zentharax: game 3 rejected: the replay ended with state [0-9a-f]+ .*, the recording with state "
grep -q verified "$work/edited.out" && fail "edited: a forged game called verified"

# Far down the board, below any first page: the rank is the game's own.
python3 - "$work/scores.db" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
# Each verdict has its number, the count of verified games it makes.
for n in range(150):
    db.execute(
        "INSERT INTO games (content_hash, name, replay, status, score, wave, play_seconds, submitted_ms,"
        " verified_seq) VALUES (?, 'BETTER', x'', 'verified', 999990, 9, 600, 0, (SELECT verified FROM totals) + 1)",
        ("better%d" % n,))
    db.execute("UPDATE totals SET verified = verified + 1")
db.commit()
PY
run below --submit 2 --name bob --server "$url"
expect below 0 "^zentharax: game 2 verified: score [0-9]+, wave [0-9]+, rank 152 of 152 "

# No server named: the line says how to name one.
run unnamed --submit 1 --name ada
expect unnamed 2 "^zentharax: no score server named: give --server URL or set ZENTHARAX_SERVER=URL"
grep -q "sending" "$work/unnamed.out" && fail "unnamed: something was sent"
run not_http --submit 1 --name ada --server "ftp://127.0.0.1"
expect not_http 2 "^zentharax: the score server's URL begins with http:// or https://, not 'ftp://127.0.0.1'$"

# A name the server refuses: its status and its reason.
run long_name --submit 1 --name 01234567890123456789 --server "$url"
expect long_name 1 "^zentharax: the score server refused the game \(HTTP 400\): a name of 1 to 16 printable ASCII"

# The server takes ten at once from one address, then asks it to wait.
limited=
for i in $(seq 12); do
  run "again$i" --submit 1 --name ada --server "$url"
  if [ "$(cat "$work/again$i.status")" != 0 ]; then limited=again$i; break; fi
  expect "again$i" 0 "^zentharax: game 1 verified: "
done
[ -n "$limited" ] || fail "twelve submissions in a row, none refused"
expect "$limited" 1 "^zentharax: the score server takes no more games from this address for now \(HTTP 429\): try again in [0-9]+ s \(too many submissions"

# The server gone: the game says it cannot reach it.
kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=
run gone --submit 1 --name ada --server "$url"
expect gone 1 "^zentharax: cannot reach the score server at $url: "
echo "submit_test: all cases passed"
