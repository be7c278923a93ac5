#!/usr/bin/env bash
# The board under load: a server (no workers) on ENTRIES verified games
# (default 1,000,000), on SQLite and on a PostgreSQL cluster of its own,
# asked by 1, 16 and 100 concurrent clients (wrk; CLIENTS sets the counts)
# for the front page, pages at random depths and games' ranks at random
# (GET /api/games/ID), and the same two pages of a daily challenge's board
# that holds every one of those games (GET /api/daily/DAY/scores), each for
# a while, while IDLE other connections
# (default 10,000, from 100 addresses of 127/8) stay open and send nothing;
# then the server's peak memory. If nginx is installed, nginx serving the
# front page's body as a file with as many workers as the server has
# threads, under the same loads, for the rate side by side. Everything on
# 127.0.0.1 and removed after.
#   bench/server/scores_load.sh BUILD_DIR [SECONDS (default 60)] [ENGINES (default "sqlite postgresql")]
# SERVER_CPUS and CLIENT_CPUS (taskset lists) keep the server with its
# database (and nginx) and the load apart, e.g. SERVER_CPUS=7-10
# CLIENT_CPUS=11-14; THREADS (default 8), IDLE, ENTRIES and CLIENTS set the
# rest.
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=${2:-60}
engines=${3:-sqlite postgresql}
entries=${ENTRIES:-1000000}
clients=${CLIENTS:-1 16 100}
threads=${THREADS:-8}
idle=${IDLE:-10000}
work=$(mktemp -d)
server_pid=""
holder_pid=""
nginx_pid=""
cleanup() {
  [ -n "$holder_pid" ] && kill "$holder_pid" 2>/dev/null && wait "$holder_pid" 2>/dev/null
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  pg_stop
  rm -rf "$work"
}
trap cleanup EXIT
on_server=() on_client=()
[ -n "${SERVER_CPUS:-}" ] && on_server=(taskset -c "$SERVER_CPUS")
[ -n "${CLIENT_CPUS:-}" ] && on_client=(taskset -c "$CLIENT_CPUS")
source "$(dirname "$0")/load_lib.sh"
day=$board_day

start_server() {  # URL: starts it, sets port
  # wrk's 100 connections come from one address; the idle ones from 100.
  "${on_server[@]}" "$build/zentharax-server" --db "$1" --listen 127.0.0.1:0 --workers 0 --threads "$threads" \
    --per-address 128 --idle-seconds 3600 >"$work/server.out" 2>"$work/requests.log" &
  server_pid=$!
  for _ in $(seq 100); do grep -q "serving" "$work/server.out" && break; sleep 0.1; done
  port=$(sed -n 's|.*http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$work/server.out")
  [ -n "$port" ] || { cat "$work/server.out"; exit 1; }
}

# IDLE connections to port $1 from 127.0.1.1 up, 100 an address, held open
# until killed; "held N" once they are all open.
hold_idle() {
  python3 - "$1" "$idle" >"$work/holder.out" 2>&1 <<'PY' &
import resource, socket, sys, time
port, n = int(sys.argv[1]), int(sys.argv[2])
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
held = []
for i in range(n):
    s = socket.socket()
    s.bind(("127.0.%d.%d" % (1 + i // 100 // 250, 1 + i // 100 % 250), 0))
    s.connect(("127.0.0.1", port))
    held.append(s)
print("held", len(held), flush=True)
while True:
    time.sleep(3600)
PY
  holder_pid=$!
  for _ in $(seq 600); do grep -q "^held" "$work/holder.out" && break; sleep 0.1; done
  grep -q "^held" "$work/holder.out" || { cat "$work/holder.out"; exit 1; }
}

# What wrk asks, one request each: the front page, a page at a random
# depth, a game's rank (its record) at random.
cat >"$work/deep.lua" <<LUA
math.randomseed(7)
request = function() return wrk.format("GET", "/api/scores?offset=" .. math.random(0, $entries - 10)) end
LUA
cat >"$work/daily_deep.lua" <<LUA
math.randomseed(7)
request = function() return wrk.format("GET", "/api/daily/$day/scores?offset=" .. math.random(0, $entries - 10)) end
LUA
cat >"$work/rank.lua" <<LUA
math.randomseed(7)
request = function() return wrk.format("GET", "/api/games/" .. math.random(1, $entries)) end
LUA

load() {  # URL CLIENTS [WRK-SCRIPT]: wrk's figures
  local script=()
  [ -n "${3:-}" ] && script=(-s "$3")
  "${on_client[@]}" wrk -t "$(( $2 < 8 ? $2 : 8 ))" -c "$2" -d "${seconds}s" --latency "${script[@]}" "$1" |
    grep -E "Requests/sec|Latency|99%|Non-2xx|Socket errors"
}

for engine in $engines; do
  case $engine in
    sqlite)
      url="sqlite:$work/scores.db"
      start_server "$url"
      board_fill sqlite "$work/scores.db" "$entries"
      ;;
    postgresql)
      pg_start
      url=$pg_url
      start_server "$url"
      board_fill postgresql "$url" "$entries"
      ;;
  esac
  # The first request reads the board's order from the database.
  curl -s "http://127.0.0.1:$port/api/scores" >"$work/scores.json"
  hold_idle "$port"
  head -c 300 "$work/scores.json"; echo
  for n in $clients; do
    for kind in front deep rank daily daily_deep; do
      echo "== $engine, $kind, $entries entries, $threads threads, $n clients, $seconds s, $idle idle connections held"
      case $kind in
        front) load "http://127.0.0.1:$port/api/scores" "$n" ;;
        deep) load "http://127.0.0.1:$port" "$n" "$work/deep.lua" ;;
        rank) load "http://127.0.0.1:$port" "$n" "$work/rank.lua" ;;
        daily) load "http://127.0.0.1:$port/api/daily/$day/scores" "$n" ;;
        daily_deep) load "http://127.0.0.1:$port" "$n" "$work/daily_deep.lua" ;;
      esac
    done
  done
  echo "the server's open descriptors after the load: $(find "/proc/$server_pid/fd" -mindepth 1 | wc -l)"
  echo "the server's peak memory: $(sed -n 's/^VmHWM:\s*//p' "/proc/$server_pid/status")"
  kill "$holder_pid"; wait "$holder_pid" 2>/dev/null || true; holder_pid=""
  kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""
done

if command -v nginx >/dev/null; then
  # The board's body as a file, served as a static file server does it.
  # nginx takes its temporary directories as its own (chown): not $work,
  # which PostgreSQL's user must still reach to be stopped.
  mkdir -p "$work/www" "$work/nginx"
  cp "$work/scores.json" "$work/www/scores"
  nginxport=$(free_port)
  cat >"$work/nginx.conf" <<CONF
worker_processes $threads;
user $(id -un);
pid $work/nginx.pid;
error_log $work/nginx.err;
events { worker_connections 4096; }
http {
  access_log off;
  keepalive_requests 1000000;
  client_body_temp_path $work/nginx; proxy_temp_path $work/nginx; fastcgi_temp_path $work/nginx;
  uwsgi_temp_path $work/nginx; scgi_temp_path $work/nginx;
  server { listen 127.0.0.1:$nginxport; root $work/www; default_type application/json; }
}
CONF
  "${on_server[@]}" nginx -c "$work/nginx.conf" -g 'daemon off;' 2>/dev/null &
  nginx_pid=$!
  for _ in $(seq 100); do curl -sf "http://127.0.0.1:$nginxport/scores" >/dev/null && break; sleep 0.1; done
  for n in $clients; do
    echo "== nginx: the front page's body as a file, $threads workers, $n clients, $seconds s"
    load "http://127.0.0.1:$nginxport/scores" "$n"
  done
fi
