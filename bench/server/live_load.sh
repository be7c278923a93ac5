#!/usr/bin/env bash
# Live watching against real score servers (bench/server/live_load.mjs
# drives them), over the bot's longest game of a run (about 3 minutes):
#   one      one live game, one watcher: the bytes a second and the lag alone;
#   crowd    100 live games at once, the first watched by 1,000 watchers
#            and each other by one, on one server of THREADS threads, while
#            wrk asks the board (ENTRIES games) for its front page and then
#            pages at random depths from 100 clients, 60 s each (and the same
#            before, without the live load, to compare);
#   two      two servers on one PostgreSQL: the player posts to one, 100
#            watchers watch on the other.
# Everything on 127.0.0.1 and removed after.
#   bench/server/live_load.sh BUILD_DIR [SCENARIOS (default "one crowd two")] [ENGINES (default "sqlite postgresql")]
# "two" runs on PostgreSQL alone. SERVER_CPUS and CLIENT_CPUS (taskset
# lists, default 3-6 and 7-10) keep the servers with their database and the
# load apart; THREADS (default 4) and ENTRIES (default 1,000,000) set the
# rest.
#
# Measured on a shared 15-core machine, `taskset -c 2-14
# bench/server/live_load.sh build` (4 threads a server; the bot's game of
# 186 s, 57,571 bytes kept, 4,344-4,357 lines sent with the flush lines):
#   one, SQLite / PostgreSQL: 709-710 bytes/s a watcher; lag p50 253-255 ms,
#     p99 518 ms, max 527-528 ms.
#   crowd (1,099 watchers, 100 games), SQLite: 708 bytes/s each (max 714);
#     lag p50 285 ms, p99 566 ms, max 932 ms over 4.75 M lines; none wrong,
#     missing or twice, no reconnect; server peak 159 MB. The board (wrk, 100
#     clients): front page p99 7.01 ms alone (174,490/s), 11.68 ms under the
#     live load (142,811/s); deep pages p99 4.11 ms alone (45,967/s), 13.99 ms
#     under it (26,705/s).
#   crowd, PostgreSQL: 711 bytes/s each; lag p50 281 ms, p99 569 ms, max
#     1,635 ms over 4.77 M lines; peak 150 MB. Front page p99 4.75 ms alone
#     (296,105/s), 11.33 ms under the live load (188,110/s); deep pages p99
#     6.03 ms alone (32,407/s), 10.37 ms under it (23,284/s).
#   two servers on one PostgreSQL, 100 watchers on the other: 709 bytes/s
#     each; lag p50 256 ms, p99 521 ms, max 547 ms.
#   crowd, SQLite, THREADS=8 SERVER_CPUS=3-8 CLIENT_CPUS=9-14: 715 bytes/s
#     each; lag p50 286 ms, p99 556 ms, max 919 ms; front page p99 5.86 ms
#     alone (292,238/s), 55.0 ms under the live load (183,084/s); deep pages
#     17.83 ms alone, 33.61 ms under it (the machine's load average was 13
#     to 20 then: the board's figures move with it, the live ones do not).
# Goals: at most 1 KB/s a watcher (met: 0.71 KB/s, HTTP head, chunks and
# SSE framing counted); lag p99 at most 1 s (met: 0.52-0.57 s, of which the
# player's half-second batching is up to 0.5 s); 1,000 watchers and 100
# games on one server of 4 threads (held, every line to every watcher); the
# board's reads at their goal beside it (p99 5 ms at 100 clients): not met,
# at 4 threads already 4.75-7 ms alone here and 10-14 ms under the load, at
# 8 threads on the busier machine 5.9 ms alone and 55 ms under it.
set -euo pipefail
build=$(cd "$1" && pwd)
scenarios=${2:-one crowd two}
engines=${3:-sqlite postgresql}
threads=${THREADS:-4}
entries=${ENTRIES:-1000000}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
server_pids=()
cleanup() {
  for pid in "${server_pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  pg_stop
  rm -rf "$work"
}
trap cleanup EXIT
on_server=(taskset -c "${SERVER_CPUS:-3-6}")
on_client=(taskset -c "${CLIENT_CPUS:-7-10}")
source "$here/load_lib.sh"
# A thousand streams and wrk's connections in this shell's children.
ulimit -n "$(ulimit -Hn)"

# The bot's longest kept game (by its play time in the table) of a run
# that keeps several.
(cd "$work" && XDG_DATA_HOME="$work" "$build/zentharax-sim" --bot --passes 40000 --keep-scores >/dev/null)
game=$work/zentharax/$(awk '$1 == "entry" { print $5, $6 }' "$work/zentharax/scores.txt" | sort -n | tail -1 | cut -d' ' -f2)

start_server() {  # DB-URL: starts one more server, sets url
  local n=${#server_pids[@]}
  # wrk's 100 connections come from one address; the watchers and players
  # from many.
  "${on_server[@]}" "$build/zentharax-server" --db "$1" --listen 127.0.0.1:0 --threads "$threads" \
    --per-address 128 >"$work/server$n.out" 2>"$work/requests$n.log" &
  server_pids+=($!)
  for _ in $(seq 100); do grep -q "serving" "$work/server$n.out" && break; sleep 0.1; done
  url=$(grep -o 'http://127.0.0.1:[0-9]*' "$work/server$n.out" | head -1)
  [ -n "$url" ] || { cat "$work/server$n.out"; exit 1; }
}

stop_servers() {
  for pid in "${server_pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; done
  server_pids=()
}

fresh_database() {  # ENGINE: sets db (a new database's URL)
  case $1 in
    sqlite) db="sqlite:$work/scores-$RANDOM.db" ;;
    postgresql)
      pg_stop
      rm -rf "$work/pg"
      pg_start
      db=$pg_url
      ;;
  esac
}

live() {  # ARGUMENTS of live_load.mjs
  "${on_client[@]}" node "$here/live_load.mjs" --game "$game" "$@"
}

board_reads() {  # URL WHEN: wrk's front page, then deep pages
  cat >"$work/deep.lua" <<LUA
math.randomseed(7)
request = function() return wrk.format("GET", "/api/scores?offset=" .. math.random(0, $entries - 10)) end
LUA
  for kind in front deep; do
    local script=()
    [ "$kind" = deep ] && script=(-s "$work/deep.lua")
    echo "   board, $kind, $entries entries, 100 clients, 60 s, $2:"
    "${on_client[@]}" wrk -t 4 -c 100 -d 60s --latency "${script[@]}" "$1/api/scores" |
      grep -E "Requests/sec|99%|Non-2xx|Socket errors" | sed 's/^/     /'
  done
}

for scenario in $scenarios; do
  for engine in $engines; do
    [ "$scenario" = two ] && [ "$engine" != postgresql ] && continue
    echo "== $scenario, $engine, $threads threads a server"
    fresh_database "$engine"
    case $scenario in
      one)
        start_server "$db"
        live --server "$url" --games 1 --watchers 1
        ;;
      crowd)
        start_server "$db"
        [ "$engine" = sqlite ] && board_fill sqlite "${db#sqlite:}" "$entries"
        [ "$engine" = postgresql ] && board_fill postgresql "$db" "$entries"
        # The first request reads the board's order from the database.
        curl -sf "$url/api/scores" >/dev/null
        board_reads "$url" "alone"
        # Under the live load once every stream is open and the games are
        # under way.
        (sleep 20 && board_reads "$url" "under the live load") >"$work/board.out" &
        reads=$!
        live --server "$url" --games 100 --watchers 1 --crowd 1000
        wait "$reads"
        cat "$work/board.out"
        ;;
      two)
        start_server "$db"
        player=$url
        start_server "$db"
        live --server "$player" --watch-server "$url" --games 1 --watchers 100
        ;;
    esac
    echo "   the servers' peak memory: $(for pid in "${server_pids[@]}"; do
      sed -n 's/^VmHWM:\s*//p' "/proc/$pid/status"; done | paste -sd ' ')"
    stop_servers
  done
done
