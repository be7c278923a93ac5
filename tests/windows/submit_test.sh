#!/usr/bin/env bash
# zentharax.exe --submit under Wine against the real zentharax-server (the
# Linux one, on 127.0.0.1, SQLite in a temporary directory), through its
# network helper on WinHTTP, from a folder whose name is not ASCII: a kept
# game verified and ranked, a refused name and a server gone each in one
# line; then the hostile server's cases, as the Linux game meets them. The
# game itself imports no network library, and its --help lists --submit;
# the helper's event streams, as the Linux helper meets them.
# Needs ZX_WINDOWS_BUILD (the unpacked zip), ZX_LINUX_SIM and ZX_LINUX_SERVER.
source "$(dirname "$0")/lib.sh"
linux_sim=${ZX_LINUX_SIM:?path of the Linux zentharax-sim}
server=${ZX_LINUX_SERVER:?path of the Linux zentharax-server}
here=$(cd "$(dirname "$0")" && pwd)

imports_of() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p' | tr '\n' ' '; }
imports=$(imports_of "$windows/zentharax.exe")
[[ "${imports,,}" != *winhttp* && "${imports,,}" != *ws2_32* ]] || zx_fail "submit: zentharax.exe imports $imports"
[[ "$(imports_of "$windows/zentharax-net.exe")" == *WINHTTP.dll* ]] ||
  zx_fail "submit: zentharax-net.exe imports $(imports_of "$windows/zentharax-net.exe"), not WinHTTP"
echo "ok: zentharax.exe imports $imports; zentharax-net.exe WinHTTP"
timeout 30 wine "$windows/zentharax.exe" --help | grep -q -- '--submit N' || zx_fail "submit: --help lists no --submit"

XDG_DATA_HOME=$ZX_TMP "$linux_sim" --bot --passes 3000 --keep-scores >/dev/null
read -r _ best_score best_wave _ < <(grep -m1 '^entry ' "$ZX_TMP/zentharax/scores.txt")
data=$(winepath -w "$ZX_TMP")

source "$here/../client/score_server.sh"
fail() { zx_fail "submit: $*"; }
server_pid=
stop_server() {
  [ -z "$server_pid" ] || { kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; }
  server_pid=
}
trap 'stop_server; zx_cleanup' EXIT
start_score_server "$server" "$ZX_TMP"

# The game in a folder whose name is not ASCII: its helper is found and run
# from there as well.
game="$ZX_TMP/Jeux vidéo/zentharax.exe"
cp -r "$windows" "$(dirname "$game")"

# expect NAME STATUS LINE-REGEX ARGS...: the game's status and a line of its output.
expect() {
  local name=$1 want=$2 line=$3 status=0
  shift 3
  XDG_DATA_HOME=$data timeout 150 wine "$game" "$@" >"$ZX_TMP/$name.out" 2>&1 || status=$?
  [ "$status" = "$want" ] || zx_fail "submit: $name: status $status, not $want: $(cat "$ZX_TMP/$name.out")"
  grep -qE "$line" "$ZX_TMP/$name.out" || zx_fail "submit: $name: no line like '$line' in: $(cat "$ZX_TMP/$name.out")"
  echo "ok: $name: $(tail -n 1 "$ZX_TMP/$name.out")"
}
expect verified 0 "^zentharax: game 1 verified: score $best_score, wave $best_wave, rank 1 of 1 \($url/api/games/1\)\s*$" \
  --submit 1 --name ada --server "$url"
expect refused 1 "^zentharax: the score server refused the game \(HTTP 400\): a name of 1 to 16 printable ASCII" \
  --submit 1 --name 01234567890123456789 --server "$url"
stop_server
expect gone 1 "^zentharax: cannot reach the score server at $url: Could not connect to server" \
  --submit 1 --name ada --server "$url"

python3 "$here/../client/hostile_server_test.py" "$windows/zentharax.exe" "$linux_sim" "$here/../../README.md" --wine ||
  zx_fail "submit: the Windows game against a hostile server"

# The helper's event streams on WinHTTP, as on libcurl.
python3 "$here/../client/event_stream_test.py" "$windows/zentharax-net.exe" --wine ||
  zx_fail "submit: the Windows helper's event streams"
