#!/usr/bin/env bash
# zentharax.exe --watch-live under Wine, through its network helper on
# WinHTTP, against the stand-in stream of the Linux test
# (tests/e2e/live_stand_in.py): the lines stop ("waiting for the player"),
# the stream drops and is taken up again with lines given twice, and the
# watch ends on the player's fingerprints, as on Linux.
# Needs ZX_WINDOWS_BUILD (the unpacked zip) and ZX_LINUX_SIM.
source "$(dirname "$0")/lib.sh"
linux_sim=${ZX_LINUX_SIM:?path of the Linux zentharax-sim}
here=$(cd "$(dirname "$0")" && pwd)
zx_start_xvfb
export SDL_AUDIODRIVER=dummy SDL12COMPAT_WINDOW_SCALING=1
ZX_RUNTIME=windows
ZX_WINDOW_NAME='^ZENTHARAX  live game 9$'

# A kept game is the same file on either system: the Linux simulator's.
(cd "$ZX_TMP" && XDG_DATA_HOME=$ZX_TMP/kept "$linux_sim" --bot --passes 700 --keep-scores >/dev/null)
kept=$(find "$ZX_TMP/kept/zentharax" -name 'game-*.replay' | head -n 1)
[ -n "$kept" ] || zx_fail "live watch: the simulator kept no game"
sed '1s/ score=[0-9]* / score=0 /' "$kept" >"$ZX_TMP/lines"
final=$(tail -n 1 "$ZX_TMP/lines")

mkdir "$ZX_TMP/stand-in"
python3 "$here/../e2e/live_stand_in.py" "$ZX_TMP/lines" "$ZX_TMP/stand-in" &
stand_in=$!
trap 'kill $stand_in 2>/dev/null || true; zx_cleanup' EXIT
zx_until "the stand-in serving" test -s "$ZX_TMP/stand-in/port"

zw_fresh_server
zx_launch --watch-live 9 --server "http://127.0.0.1:$(cat "$ZX_TMP/stand-in/port")"
zx_window >/dev/null
zx_shot_until waiting text @ "$ZX_CHARSET" 9 24 "waiting for the player" >/dev/null
touch "$ZX_TMP/stand-in/go"
zx_wait_exit 120
[ "$ZX_STATUS" = 0 ] || zx_fail "live watch: status $ZX_STATUS: $(cat "$ZX_TMP/stderr")"
polls=$(echo "$final" | cut -d' ' -f2)
wanted="zentharax: live game 9: the game ended on the player's fingerprints, $polls polls: ${final#final "$polls" }"
grep -qxF "$wanted" <(tr -d '\r' <"$ZX_TMP/stdout") || zx_fail "live watch: the last lines: $(tail -n 2 "$ZX_TMP/stdout")"
echo "ok: zentharax.exe watched a live game through a stop and a drop to the player's fingerprints"
