#!/usr/bin/env bash
# Replay files larger than the memory the game may take, under a limit on its
# address space: a file of blank lines after a good header (which once made
# room for an entry a line before reading any) and a file of real entries too
# many to hold. Each is refused with one line naming the file, never an
# abort: played with --replay, and as a hall-of-fame entry, at --scores and
# at the simulator's --keep-scores, which leave the entry out and go on.
source "$(dirname "$0")/lib.sh"
SIM=$(zx_sim)
export SDL_AUDIODRIVER=dummy
# The game before SDL starts takes about 50 MB of address space.
LIMIT_KB=150000
version=$("$ZX_BIN" --version | cut -d' ' -f2)
header="zentharax-replay 2 version=$version"

# limited OUT ERR PROGRAM ARGS...: runs it under the limit, without a display.
limited() {
  local out=$1 err=$2 status=0
  shift 2
  (ulimit -v "$LIMIT_KB" && DISPLAY="" exec "$@") >"$out" 2>"$err" </dev/null || status=$?
  echo "$status"
}

# 32 MB of blank lines: a room of 12 bytes a line would be 384 MB.
blank="$ZX_TMP/blank.replay"
{ echo "$header"; head -c $((32 << 20)) /dev/zero | tr '\0' '\n'; } >"$blank"
status=$(limited "$ZX_TMP/out" "$ZX_TMP/err" "$ZX_BIN" --replay "$blank")
[ "$status" = 1 ] && [ "$(cat "$ZX_TMP/err")" = "zentharax: $blank:2: an empty line" ] ||
  zx_fail "blank lines: status $status: $(head -c 300 "$ZX_TMP/err")"
echo "ok: blank lines: $(cat "$ZX_TMP/err")"

# 12 million key events, each a true entry: 144 MB to hold.
many="$ZX_TMP/many.replay"
{ echo "$header"; { yes "0 0 up" || true; } | head -n 12000000; } >"$many"
status=$(limited "$ZX_TMP/out" "$ZX_TMP/err" "$ZX_BIN" --replay "$many")
[ "$status" = 1 ] &&
  [ "$(cat "$ZX_TMP/err")" = "zentharax: $many: cannot be read: more than the memory there is to hold it" ] ||
  zx_fail "too many entries: status $status: $(head -c 300 "$ZX_TMP/err")"
echo "ok: too many entries: $(cat "$ZX_TMP/err")"
rm "$many"

# The blank file as the one game of a hall of fame.
export XDG_DATA_HOME="$ZX_TMP/data"
mkdir -p "$XDG_DATA_HOME/zentharax"
mv "$blank" "$XDG_DATA_HOME/zentharax/game-1.replay"
printf 'zentharax-scores 1\nentry 150 1 2026-01-01T00:00:00 30 game-1.replay\n' >"$XDG_DATA_HOME/zentharax/scores.txt"
left_out="$XDG_DATA_HOME/zentharax/game-1.replay:2: an empty line; its entry (score 150) is left out"
status=$(limited "$ZX_TMP/out" "$ZX_TMP/err" "$ZX_BIN" --scores)
[ "$status" = 0 ] && [ "$(cat "$ZX_TMP/err")" = "zentharax: $left_out" ] &&
  [ "$(cat "$ZX_TMP/out")" = "no scores kept yet" ] ||
  zx_fail "--scores: status $status: $(head -c 300 "$ZX_TMP/err") $(cat "$ZX_TMP/out")"
status=$(limited "$ZX_TMP/out" "$ZX_TMP/err" "$SIM" --keep-scores --passes 50)
[ "$status" = 0 ] && [ "$(cat "$ZX_TMP/err")" = "zentharax-sim: $left_out" ] ||
  zx_fail "--keep-scores: status $status: $(head -c 300 "$ZX_TMP/err")"
echo "ok: as a hall-of-fame entry: $left_out"
