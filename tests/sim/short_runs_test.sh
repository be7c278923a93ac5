#!/usr/bin/env bash
# A run of any length ends: --passes N holds Escape from pass N on, also
# when N falls in the opening (the intro, the start screen that clears the
# Escape latch it came in with, the title screen) or just after it.
set -euo pipefail
sim=${1:?usage: $0 path/to/zentharax-sim}
out=$(mktemp)
trap 'rm -f "$out"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Each run is bounded: one that never ends fails here, not the whole suite.
for passes in 1 2 5 30 31 32 40 200; do
  status=0
  timeout 60 "$sim" --passes "$passes" --seed 3 >"$out" 2>&1 || status=$?
  [ "$status" = 0 ] || fail "--passes $passes: status $status: $(tail -3 "$out")"
  grep -q '^final [0-9]* state ' "$out" || fail "--passes $passes: no final line: $(cat "$out")"
done
echo "ok: runs of 1 to 200 passes end"
