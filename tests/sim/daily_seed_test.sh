#!/usr/bin/env bash
# zentharax-sim --daily-seed S: the game the title begins plays the seed's
# world. Two bot runs of one seed keep games with one start state, marked
# with the seed in the hall of fame; another seed, and no seed, give
# another; a game begun later in the run is an ordinary one, unmarked.
set -euo pipefail
sim=${1:?usage: $0 path/to/zentharax-sim}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# NAME OPTIONS...: a bot run in a home of its own, keeping its games.
run() {
  local name=$1
  shift
  mkdir -p "$work/$name"
  (cd "$work/$name" && XDG_DATA_HOME="$work/$name" "$sim" --bot --keep-scores "$@" >/dev/null) ||
    fail "$name: $*: status $?"
}
table() { cat "$work/$1/zentharax/scores.txt"; }
# The start line of the kept game whose table line matches PATTERN.
start_of() {
  local file
  file=$(table "$1" | grep -E "$2" | head -n 1 | awk '{print $6}')
  [ -n "$file" ] || fail "$1: no kept game matching $2: $(table "$1")"
  grep -m 1 '^start ' "$work/$1/zentharax/$file"
}

run first --daily-seed 99 --passes 2000
run second --daily-seed 99 --passes 2600
run other --daily-seed 100 --passes 2000
run usual --passes 2000
[ "$(table first | grep -c ' daily=99$')" = 1 ] || fail "the day's game is not marked: $(table first)"
[ "$(start_of first 'daily=99')" = "$(start_of second 'daily=99')" ] || fail "one seed, two start states"
[ "$(start_of first 'daily=99')" != "$(start_of other 'daily=100')" ] || fail "two seeds, one start state"
[ "$(start_of first 'daily=99')" != "$(start_of usual 'entry')" ] || fail "the seed's world is the usual one"
if table usual | grep -q 'daily='; then fail "an ordinary game is marked: $(table usual)"; fi
echo "ok: one seed, one start state, marked; another seed or none, another"

# A long run: the title's game is the day's, the games after it are not.
run long --daily-seed 99 --passes 20000
[ "$(table long | grep -c '^entry')" -ge 2 ] || fail "the long run kept one game: $(table long)"
# Fewer games than the table holds: every one is kept.
[ "$(table long | grep -c '^entry')" -lt 10 ] || fail "the long run kept ten games, some may have dropped out"
[ "$(table long | grep -c 'daily=')" = 1 ] || fail "not one game marked: $(table long)"
[ "$(start_of long 'daily=99')" = "$(start_of first 'daily=99')" ] || fail "the long run's day's game is another"
for file in $(table long | grep '^entry' | grep -v 'daily=' | awk '{print $6}'); do
  [ "$(grep -m 1 '^start ' "$work/long/zentharax/$file")" != "$(start_of first 'daily=99')" ] ||
    fail "a later game of the run plays the seed's world too"
done
echo "ok: only the game the title begins plays the seed's world"
