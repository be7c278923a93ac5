#!/usr/bin/env bash
# --record writes NAME.tmp-PID beside NAME and renames it into place at the
# first flush. A run killed with -9 before that (here: stuck opening its
# sound device, a FIFO no one reads) leaves NAME.tmp-PID, and an older NAME
# as it was. The next --record of NAME removes that leftover, even when it
# never starts itself, and leaves the temporary file of a run still going.
source "$(dirname "$0")/lib.sh"
WORK="$ZX_TMP/work"
mkdir "$WORK"
SIM=$(zx_sim)
"$SIM" --bot --passes 300 --record "$WORK/older.replay" >/dev/null
cp "$WORK/older.replay" "$ZX_TMP/older.copy"
mkfifo "$ZX_TMP/audio.fifo"

for runtime in classic compat; do
  zx_runtime "$runtime"
  # Held before the first poll: SDL's disk audio waits for a reader of the FIFO.
  (cd "$WORK" && DISPLAY="" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$ZX_TMP/audio.fifo" \
    exec "$ZX_BIN" --record older.replay) >"$ZX_TMP/stdout" 2>"$ZX_TMP/stderr" &
  ZX_PID=$!
  leftover="$WORK/older.replay.tmp-$ZX_PID"
  zx_until "$runtime: no temporary file $leftover" test -s "$leftover"
  kill -9 "$ZX_PID"
  wait "$ZX_PID" 2>/dev/null || true
  ZX_PID=""
  [ -e "$leftover" ] || zx_fail "$runtime: the run killed with -9 left no temporary file to clear"
  cmp -s "$WORK/older.replay" "$ZX_TMP/older.copy" || zx_fail "$runtime: a run killed before its first flush changed older.replay"

  # A run still going: its temporary file is not a leftover.
  sleep 60 &
  living=$!
  echo "zentharax-replay 2 version=x" >"$WORK/older.replay.tmp-$living"
  # With no display the next run never starts, and clears up all the same.
  status=0
  (cd "$WORK" && DISPLAY="" SDL_AUDIODRIVER=dummy exec "$ZX_BIN" --record older.replay) >/dev/null 2>"$ZX_TMP/stderr" ||
    status=$?
  [ "$status" = 1 ] || zx_fail "$runtime: the run without a display: status $status: $(cat "$ZX_TMP/stderr")"
  [ ! -e "$leftover" ] || zx_fail "$runtime: the next --record left $leftover"
  [ -e "$WORK/older.replay.tmp-$living" ] || zx_fail "$runtime: the next --record removed the file of a run still going"
  kill "$living"
  wait "$living" 2>/dev/null || true
  rm "$WORK/older.replay.tmp-$living"
  cmp -s "$WORK/older.replay" "$ZX_TMP/older.copy" || zx_fail "$runtime: older.replay changed"
  leftovers=$(cd "$WORK" && compgen -G "*.tmp-*" || true)
  [ -z "$leftovers" ] || zx_fail "$runtime: left behind: $leftovers"
  echo "ok: $runtime: kill -9 before the first flush left $(basename "$leftover"); the next --record removed it and kept a running one's"
done
