#!/usr/bin/env bash
# zentharax --watch-live in the window, against a stand-in for the score
# server's stream (live_stand_in.py) that gives a kept game's lines as a
# live game's: a third at once (caught up), then none for a while ("waiting
# for the player" over the last frame), then a third more, and a drop; the
# game takes the stream up again after the last line it has (passing over
# lines a server gives again) and plays the rest to the player's
# fingerprints, which its status and last line say.
# A live game that is not there ends with its line and status.
source "$(dirname "$0")/lib.sh"
SIM=$(zx_sim)
zx_start_xvfb
export SDL_AUDIODRIVER=dummy
export SDL12COMPAT_WINDOW_SCALING=1
ZX_WINDOW_NAME='^ZENTHARAX  live game [79]$'
HERE=$(cd "$(dirname "$0")" && pwd)

# A game of the simulator's bot, kept; its lines as a live game sends them.
(cd "$ZX_TMP" && XDG_DATA_HOME=$ZX_TMP/kept "$SIM" --bot --passes 700 --keep-scores >/dev/null)
kept=$(find "$ZX_TMP/kept/zentharax" -name 'game-*.replay' | head -n 1)
[ -n "$kept" ] || zx_fail "the simulator kept no game"
sed '1s/ score=[0-9]* / score=0 /' "$kept" >"$ZX_TMP/lines"
final=$(tail -n 1 "$ZX_TMP/lines")
[[ $final == final\ * ]] || zx_fail "no final line in the kept game: $final"

mkdir "$ZX_TMP/stand-in"
python3 "$HERE/live_stand_in.py" "$ZX_TMP/lines" "$ZX_TMP/stand-in" &
STAND_IN=$!
trap 'kill $STAND_IN 2>/dev/null || true; zx_cleanup' EXIT
zx_until "the stand-in serving" test -s "$ZX_TMP/stand-in/port"
server=http://127.0.0.1:$(cat "$ZX_TMP/stand-in/port")

# Game 9's stream skips lines before it drops (the watch opens it again
# after the last line it had in turn), and, taken up again, gives some lines
# again that the watcher had: they are passed over.
for run in "classic 7" "compat 9"; do
  read -r runtime game <<<"$run"
  zx_runtime "$runtime"
  rm -f "$ZX_TMP/stand-in/go" "$ZX_TMP/stand-in/streams"
  zx_launch --watch-live "$game" --server "$server"
  zx_window >/dev/null
  # The lines stop: the last frame, and the words over it.
  zx_shot_until waiting text @ "$ZX_CHARSET" 9 24 "waiting for the player" >/dev/null
  touch "$ZX_TMP/stand-in/go"
  zx_wait_exit 60
  [ "$ZX_STATUS" = 0 ] || zx_fail "$runtime: the watch ended with status $ZX_STATUS: $(cat "$ZX_TMP/stderr")"
  [ -s "$ZX_TMP/stderr" ] && zx_fail "$runtime: the watch wrote to stderr: $(cat "$ZX_TMP/stderr")"
  polls=$(echo "$final" | cut -d' ' -f2)
  wanted="zentharax: live game $game: the game ended on the player's fingerprints, $polls polls: ${final#final "$polls" }"
  [ "$(tail -n 1 "$ZX_TMP/stdout")" = "$wanted" ] ||
    zx_fail "$runtime: the last line is '$(tail -n 1 "$ZX_TMP/stdout")', not '$wanted'"
  # Two streams: the first from the start, the second after the last line
  # the first gave.
  third=$(($(wc -l <"$ZX_TMP/lines") / 3))
  [ "$(tr '\n' ' ' <"$ZX_TMP/stand-in/streams")" = "- $((2 * third - 1)) " ] ||
    zx_fail "$runtime: the streams were resumed after: $(tr '\n' ' ' <"$ZX_TMP/stand-in/streams")"
  echo "ok: $runtime: watched through a drop to the player's fingerprints ($polls polls)"
done

# No such live game: a line, status 1.
zx_runtime classic
zx_launch --watch-live 8 --server "$server"
zx_wait_exit 30
[ "$ZX_STATUS" = 1 ] || zx_fail "an unknown live game ended with status $ZX_STATUS"
grep -qx "zentharax: live game 8: no such live game on the score server; watched to poll 0, without the player's fingerprints" \
  "$ZX_TMP/stderr" || zx_fail "an unknown live game said: $(cat "$ZX_TMP/stderr")"
echo "ok: an unknown live game ends with its line"

# No server named, or not an http(s) one: a line and status 2, before any
# window opens.
for args in "" "--server ftp://127.0.0.1:1"; do
  # shellcheck disable=SC2086  # args: none, or an option and its value
  (unset ZENTHARAX_SERVER; cd "$ZX_TMP" && "$ZX_BIN" --watch-live 7 $args) >"$ZX_TMP/out" 2>&1 && status=0 || status=$?
  [ "$status" = 2 ] || zx_fail "--watch-live 7 $args: status $status: $(cat "$ZX_TMP/out")"
  grep -qE "^zentharax: (no score server named|the score server's URL begins with http)" "$ZX_TMP/out" ||
    zx_fail "--watch-live 7 $args said: $(cat "$ZX_TMP/out")"
done
echo "ok: no server, or not an http one, says so before a window opens"
