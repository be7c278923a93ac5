#!/usr/bin/env bash
# zentharax-sim.exe --live under Wine against the real zentharax-server (the
# Linux one, on 127.0.0.1, SQLite in a temporary directory), through its
# network helper on WinHTTP: the bot's game, paced at 60 passes a second, is
# live on the server as it goes and lands on the board verified, the same
# game the Linux simulator keeps from the same keys. zentharax.exe --help
# lists --live.
# Needs ZX_WINDOWS_BUILD (the unpacked zip), ZX_LINUX_SIM and ZX_LINUX_SERVER.
source "$(dirname "$0")/lib.sh"
linux_sim=${ZX_LINUX_SIM:?path of the Linux zentharax-sim}
server=${ZX_LINUX_SERVER:?path of the Linux zentharax-server}
here=$(cd "$(dirname "$0")" && pwd)

timeout 30 wine "$windows/zentharax.exe" --help | grep -q -- '--live --name NAME' || zx_fail "live: --help lists no --live"

source "$here/../client/score_server.sh"
fail() { zx_fail "live: $*"; }
server_pid=
trap '[ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true; zx_cleanup' EXIT
start_score_server "$server" "$ZX_TMP"

status=0
timeout 150 wine "$windows/zentharax-sim.exe" --bot --passes 400 --pace 60 --live "$url" --name win \
  >"$ZX_TMP/live.out" 2>&1 || status=$?
[ "$status" = 0 ] || zx_fail "live: status $status: $(cat "$ZX_TMP/live.out")"
grep -qE "^zentharax-sim: live game 1: watch it at $url/play/\?live=1\s*$" "$ZX_TMP/live.out" ||
  zx_fail "live: no line says where to watch: $(cat "$ZX_TMP/live.out")"
grep -qE "^zentharax-sim: game 1 verified: score [0-9]+, wave [0-9]+, rank 1 of 1 " "$ZX_TMP/live.out" ||
  zx_fail "live: not verified: $(cat "$ZX_TMP/live.out")"
# The board's game is the one the Linux simulator keeps from the bot's keys.
(cd "$ZX_TMP" && XDG_DATA_HOME=$ZX_TMP/linux "$linux_sim" --bot --passes 400 --keep-scores >/dev/null)
curl -sf "$url/api/games/1/replay" | cmp - "$ZX_TMP"/linux/zentharax/game-*.replay ||
  zx_fail "live: the board's game is not the one the Linux simulator keeps"
echo "ok: $(grep verified "$ZX_TMP/live.out" | tr -d '\r')"
