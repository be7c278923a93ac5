# The real score server for the client's tests, sourced: on 127.0.0.1, a
# port of its own, SQLite in the test's directory.
# start_score_server SERVER DIR [OPTIONS...]: starts it (with OPTIONS too)
# with its log in DIR/server.log; sets server_pid and url
# (http://127.0.0.1:PORT) once it serves, else calls fail MESSAGE.
start_score_server() {
  local server=$1 dir=$2
  "$server" --db "sqlite:$dir/scores.db" --listen 127.0.0.1:0 --workers 1 "${@:3}" >"$dir/server.log" 2>&1 &
  server_pid=$!
  url=
  for _ in $(seq 100); do
    url=$(sed -n 's|^zentharax-server: serving \(http://127\.0\.0\.1:[0-9]*\)/ .*|\1|p' "$dir/server.log")
    [ -n "$url" ] && return 0
    kill -0 "$server_pid" 2>/dev/null || fail "the server stopped: $(cat "$dir/server.log")"
    sleep 0.1
  done
  fail "the server did not start: $(cat "$dir/server.log")"
}
