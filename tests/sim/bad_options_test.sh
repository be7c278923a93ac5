#!/usr/bin/env bash
# The simulator's number options are read whole: a value that is not a whole
# number in the option's range is refused with one line naming the option and
# the value, and status 2, before anything runs. A good value still runs.
set -euo pipefail
sim=${1:?usage: $0 path/to/zentharax-sim}
out=$(mktemp)
trap 'rm -f "$out"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# OPTION VALUE: each refused.
refused=(
  "--seed abc" "--seed -1" "--seed 12345678901" "--seed 7x"
  "--passes 100x" "--passes 0" "--passes -5" "--passes 2147483648" "--passes 1e3" "--passes +100"
  "--every 1.5" "--every -1"
  "--long-pause 99999999999" "--long-pause ten"
  "--daily-seed 4294967296" "--daily-seed -1" "--daily-seed 0x10"
  "--pace 0" "--pace 1001" "--pace 60.5"
)
for case in "${refused[@]}"; do
  read -r option value <<<"$case"
  status=0
  "$sim" --passes 10 "$option" "$value" >/dev/null 2>"$out" || status=$?
  [ "$status" = 2 ] || fail "$case: status $status, 2 expected"
  [ "$(wc -l <"$out")" = 1 ] || fail "$case: $(wc -l <"$out") lines on standard error, one expected: $(cat "$out")"
  grep -qF "zentharax-sim: $option: expected a whole number from " "$out" || fail "$case: $(cat "$out")"
  grep -qF "not '$value'" "$out" || fail "$case: the value is not named: $(cat "$out")"
done
echo "ok: ${#refused[@]} malformed numbers refused, one line each naming the option"

# An empty value, too.
status=0
"$sim" --seed "" >/dev/null 2>"$out" || status=$?
[ "$status" = 2 ] && grep -qF "zentharax-sim: --seed: expected a whole number" "$out" || fail "empty seed: $status $(cat "$out")"

# The largest values still read, and a run with good numbers runs.
"$sim" --passes 2147483647 --every 0 --seed 9999999999 --long-pause 0 --rollback --passes 50 >/dev/null ||
  fail "the largest values are refused"
"$sim" --passes 200 --seed 5 --every 100 >"$out" || fail "--passes 200 --seed 5 --every 100: status $?"
[ "$(grep -c . "$out")" -ge 2 ] || fail "a good run printed $(cat "$out")"
echo "ok: good numbers run"

# --help is no mistake: the usage on standard output, and status 0.
status=0
"$sim" --help >"$out" 2>&1 || status=$?
[ "$status" = 0 ] && grep -q '^usage: zentharax-sim ' "$out" || fail "--help: status $status: $(cat "$out")"
echo "ok: --help"

# The live options go together, and only where a game can be judged by its
# replay: each refused with the usage, status 2, before anything runs.
for case in "--live http://127.0.0.1:1" "--name ada" "--live http://127.0.0.1:1 --name ada --edges" \
  "--live http://127.0.0.1:1 --name ada --rollback" "--live http://127.0.0.1:1 --name ada --replay r.replay"; do
  status=0
  # shellcheck disable=SC2086  # the case is several words
  "$sim" --passes 10 $case >/dev/null 2>"$out" || status=$?
  [ "$status" = 2 ] && grep -q '^usage: zentharax-sim ' "$out" || fail "$case: status $status: $(cat "$out")"
done
echo "ok: live options out of place refused"
