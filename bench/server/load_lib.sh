# The score server's load benchmarks' shared pieces, sourced: a PostgreSQL
# cluster of their own, a board filled with games, a free port.
# Needs $work (a temporary directory, removed by the caller) and on_server
# (an array: the command prefix that pins the server side, maybe empty).
# shellcheck disable=SC2154,SC2034  # work, on_server: the caller's; pg_url, board_day: for it to read

as_pg=()
pg=""

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# Starts a cluster in $work/pg on a free port of 127.0.0.1; sets pg_url.
pg_start() {
  pg=$(pg_config --bindir)
  mkdir "$work/pg"
  if [ "$(id -u)" = 0 ]; then chown postgres "$work" "$work/pg"; as_pg=(runuser -u postgres --); fi
  "${as_pg[@]}" "$pg/initdb" -D "$work/pg" -A trust -U zx --no-sync >/dev/null
  local pgport
  pgport=$(free_port)
  "${on_server[@]}" "${as_pg[@]}" "$pg/pg_ctl" -D "$work/pg" -l "$work/pg.log" -w \
    -o "-k $work -c listen_addresses=127.0.0.1 -p $pgport -c max_connections=200" start >/dev/null
  pg_url="postgresql://zx@127.0.0.1:$pgport/postgres"
}

pg_stop() {
  if [ -n "$pg" ]; then "${as_pg[@]}" "$pg/pg_ctl" -D "$work/pg" -m fast -w stop >/dev/null; fi
  pg=""
}

# board_fill sqlite PATH N | board_fill postgresql URL N: N verified games
# on a server's fresh database, with many ties in the scores so that the
# order needs every key, each of one daily challenge's day too
# ($board_day, day number $board_day_number). Each verdict is numbered as
# the server numbers them; g is a bigint, so that g * 7919 does not
# overflow.
board_day=2026-01-01
board_day_number=20454
board_fill() {
  case $1 in
    sqlite)
      python3 - "$2" "$3" "$board_day_number" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
n, day = int(sys.argv[2]), int(sys.argv[3])
db.executemany(
    "INSERT INTO games (content_hash, name, replay, status, score, wave, play_seconds, submitted_ms, verified_seq,"
    " day) VALUES (?, ?, x'', 'verified', ?, ?, ?, ?, ?, ?)",
    (("h%d" % g, "P%d" % g, (g * 7919) % 50000 * 10, 1 + g % 30, 100 + g % 900, 1767225600000 + g * 1000, g, day)
     for g in range(1, n + 1)))
db.execute("UPDATE totals SET verified = ?", (n,))
db.commit()
PY
      ;;
    postgresql)
      psql -q "$2" -c "INSERT INTO games (content_hash, name, replay, status, score, wave, play_seconds,
          submitted_ms, verified_seq, day)
        SELECT 'h' || g, 'P' || g, ''::bytea, 'verified', (g * 7919) % 50000 * 10, 1 + g % 30, 100 + g % 900,
          1767225600000 + g * 1000, g, $board_day_number FROM generate_series(1::bigint, $3) AS g" \
        -c "UPDATE totals SET verified = $3" -c "ANALYZE games" >/dev/null
      ;;
  esac
}
