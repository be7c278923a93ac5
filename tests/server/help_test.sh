#!/usr/bin/env bash
# The server's two programs answer --help with their usage on standard
# output and status 0; the verifier, which takes no options, refuses any
# other argument with its usage on standard error and status 2 rather than
# read it as a replay.
set -euo pipefail
verify=${1:?usage: $0 path/to/zentharax-verify path/to/zentharax-server}
server=${2:?usage: $0 path/to/zentharax-verify path/to/zentharax-server}
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for program in "$verify" "$server"; do
  name=$(basename "$program")
  status=0
  "$program" --help >"$out" 2>"$err" </dev/null || status=$?
  [ "$status" = 0 ] && [ ! -s "$err" ] && grep -q "^usage: $name " "$out" ||
    fail "$name --help: status $status: $(cat "$out" "$err")"
done
for args in "--bogus" "--help --help" "-"; do
  status=0
  # shellcheck disable=SC2086  # each case is its words
  "$verify" $args >"$out" 2>"$err" </dev/null || status=$?
  [ "$status" = 2 ] && [ ! -s "$out" ] && grep -q "^usage: zentharax-verify " "$err" ||
    fail "zentharax-verify $args: status $status: $(cat "$out" "$err")"
done
echo "ok: --help for both, other arguments to the verifier refused"

# The server's numbers are read as the game's and the simulator's are: whole,
# within the option's bounds, else one line naming the option and the value.
for args in "--workers x" "--workers 257" "--rate +5" "--threads 0x4"; do
  read -r option value <<<"$args"
  status=0
  "$server" "$option" "$value" >"$out" 2>"$err" </dev/null || status=$?
  [ "$status" = 2 ] && head -n 1 "$err" | grep -q "^zentharax-server: $option: expected a whole number from [0-9]* to [0-9]*, not '$value'$" ||
    fail "zentharax-server $args: status $status: $(head -n 1 "$err")"
done
echo "ok: the server's malformed numbers refused, naming the option and the value"
