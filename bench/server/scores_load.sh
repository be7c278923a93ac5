#!/usr/bin/env bash
# GET /api/scores under load: a server (no workers) on 100,000 verified
# entries, 100 concurrent clients (wrk) for a while, on SQLite and on a
# PostgreSQL cluster of its own; everything on 127.0.0.1 and removed after.
#   bench/server/scores_load.sh BUILD_DIR [SECONDS (default 60)] [ENGINES (default "sqlite postgresql")]
# SERVER_CPUS and CLIENT_CPUS (taskset lists) keep the server with its
# database and the load apart, e.g. SERVER_CPUS=7-10 CLIENT_CPUS=11-14.
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=${2:-60}
engines=${3:-sqlite postgresql}
entries=100000
work=$(mktemp -d)
server_pid=""
pg=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  [ -n "$pg" ] && "${as_pg[@]}" "$pg/pg_ctl" -D "$work/pg" -m fast -w stop >/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
as_pg=()
on_server=() on_client=()
[ -n "${SERVER_CPUS:-}" ] && on_server=(taskset -c "$SERVER_CPUS")
[ -n "${CLIENT_CPUS:-}" ] && on_client=(taskset -c "$CLIENT_CPUS")

# The same 100,000 games on either engine: scores with many ties, so the
# order needs every key of the index.
fill_sql="INSERT INTO games (content_hash, name, replay, status, score, wave, play_seconds, submitted_ms)
  SELECT 'h' || g, 'P' || g, ''::bytea, 'verified', (g * 7919) % 50000 * 10, 1 + g % 30, 100 + g % 900,
         1767225600000 + g * 1000 FROM generate_series(1, $entries) AS g"

start_server() {  # URL: starts it, sets port
  "${on_server[@]}" "$build/zentharax-server" --db "$1" --listen 127.0.0.1:0 --workers 0 --threads 128 >"$work/server.out" 2>&1 &
  server_pid=$!
  for _ in $(seq 100); do grep -q "serving" "$work/server.out" && break; sleep 0.1; done
  port=$(sed -n 's|.*http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$work/server.out")
  [ -n "$port" ] || { cat "$work/server.out"; exit 1; }
}

for engine in $engines; do
  case $engine in
    sqlite)
      url="sqlite:$work/scores.db"
      start_server "$url"
      python3 - "$work/scores.db" "$entries" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
n = int(sys.argv[2])
db.executemany(
    "INSERT INTO games (content_hash, name, replay, status, score, wave, play_seconds, submitted_ms)"
    " VALUES (?, ?, x'', 'verified', ?, ?, ?, ?)",
    (("h%d" % g, "P%d" % g, (g * 7919) % 50000 * 10, 1 + g % 30, 100 + g % 900, 1767225600000 + g * 1000)
     for g in range(1, n + 1)))
db.execute("UPDATE totals SET verified = ?", (n,))
db.commit()
PY
      ;;
    postgresql)
      pg=$(pg_config --bindir)
      mkdir "$work/pg"
      if [ "$(id -u)" = 0 ]; then chown postgres "$work" "$work/pg"; as_pg=(runuser -u postgres --); fi
      "${as_pg[@]}" "$pg/initdb" -D "$work/pg" -A trust -U zx --no-sync >/dev/null
      pgport=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
      "${on_server[@]}" "${as_pg[@]}" "$pg/pg_ctl" -D "$work/pg" -l "$work/pg.log" -w \
        -o "-k $work -c listen_addresses=127.0.0.1 -p $pgport -c max_connections=200" start >/dev/null
      url="postgresql://zx@127.0.0.1:$pgport/postgres"
      start_server "$url"
      psql -q "$url" -c "$fill_sql" -c "UPDATE totals SET verified = $entries" -c "ANALYZE games" >/dev/null
      ;;
  esac
  echo "== $engine: GET /api/scores, $entries entries, 100 clients, $seconds s"
  curl -s "http://127.0.0.1:$port/api/scores?limit=2" | head -c 300; echo
  "${on_client[@]}" wrk -t 8 -c 100 -d "${seconds}s" --latency "http://127.0.0.1:$port/api/scores" | grep -E "Requests/sec|Latency|50%|90%|99%|requests in|Non-2xx"
  kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""
done
