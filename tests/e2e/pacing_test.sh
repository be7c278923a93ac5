#!/usr/bin/env bash
# The real binary's rhythm and keys, read from a run it records: in play it
# runs 60 passes a second (poll numbers between two marker keys against the
# wall clock between sending them), and a key held for 1.5 s gives one
# key-down, not a stream of repeats. On both SDL 1.2 runtimes.
source "$(dirname "$0")/lib.sh"
zx_start_xvfb
export SDL_AUDIODRIVER=dummy
export SDL12COMPAT_WINDOW_SCALING=1
RUN="$ZX_TMP/run.replay"

now() { date +%s.%N; }
# first_poll SCANCODE: the poll of the first key-down of that key in the run.
first_poll() { awk -v k="$1" '$2 == k && $3 == "down" {print $1; exit}' "$RUN"; }

for runtime in classic compat; do
  zx_runtime "$runtime"
  zx_play --record "$RUN"
  # F5 and F7 both leave speed mode 0: markers that change nothing.
  zx_key F5
  start=$(now)
  zx_keydown Return
  sleep 1.5
  zx_keyup Return
  sleep 1.5
  zx_key F7
  end=$(now)
  sleep 0.3
  zx_keydown Escape
  zx_wait_exit 10
  xdotool keyup Escape 2>/dev/null || true
  [ "$ZX_STATUS" = 0 ] || zx_fail "$runtime: status $ZX_STATUS: $(cat "$ZX_TMP/stderr")"

  f5=$(first_poll 63)
  f7=$(first_poll 65)
  [ -n "$f5" ] && [ -n "$f7" ] || zx_fail "$runtime: the marker keys are not in the recording"
  rate=$(awk -v p="$((f7 - f5))" -v a="$start" -v b="$end" 'BEGIN {printf "%.1f", p / (b - a)}')
  awk -v r="$rate" 'BEGIN {exit !(r >= 52 && r <= 68)}' \
    || zx_fail "$runtime: $((f7 - f5)) passes in $(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.2f", b - a}') s, $rate a second; 60 expected"
  echo "ok: $runtime runs $rate passes a second in play"

  returns=$(awk -v a="$f5" -v b="$f7" '$2 == 28 && $3 == "down" && $1 > a && $1 < b' "$RUN" | wc -l)
  [ "$returns" = 1 ] || zx_fail "$runtime: Return held for 1.5 s gave $returns key-downs, 1 expected (key repeat?)"
  echo "ok: $runtime gives one key-down for a held key"
done
