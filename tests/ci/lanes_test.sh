#!/usr/bin/env bash
# script/lanes.sh, which runs script/test's stages side by side: a failure
# anywhere in a stage (a command, a function it calls, a pipeline) fails it
# and the whole run with the lane named and its log shown, the rest of that
# lane is skipped, a stage that needs a failed one fails instead of waiting,
# a lane that dies unrecorded stops nobody's wait, and lanes really run at
# once (or one after another with MAX 1).
set -euo pipefail
lanes=$(cd "$(dirname "$0")/../../script" && pwd)/lanes.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# scenario NAME MAX: runs the plan read from stdin (stage functions and
# lanes, with $W for a scratch directory) under set -euo pipefail, as
# script/test does; its output is in $work/NAME.out, its status in $status.
scenario() {
  local name=$1 max=$2
  mkdir -p "$work/$name"
  {
    echo 'set -euo pipefail'
    echo "source '$lanes'"
    echo "W='$work/$name'"
    cat
    echo "run_lanes $max '$work/$name/logs'"
  } >"$work/$name.sh"
  status=0
  timeout 60 bash "$work/$name.sh" >"$work/$name.out" 2>&1 || status=$?
  [ $status != 124 ] || fail "$name: still running after 60 s: $(cat "$work/$name.out")"
}

# expect NAME PATTERN...: each pattern (grep -E) is a line of the output.
expect() {
  local name=$1 pattern
  shift
  for pattern; do
    grep -Eq "$pattern" "$work/$name.out" || fail "$name: no line matching '$pattern' in: $(cat "$work/$name.out")"
  done
}

# A green run: every stage listed with its lane, seconds and processor
# seconds (those of the processes it started: one that works for 1.5 s of
# processor time shows 1 or 2), in order; a stage that needs another sees
# what it made.
scenario green 4 <<'PLAN'
make() { echo made >"$W/made"; }
use() { needs make; grep -q made "$W/made"; }
work() { python3 -c 'import time
while time.process_time() < 1.5: pass'; }
lane first make
lane second use work
PLAN
[ $status = 0 ] || fail "green: status $status: $(cat "$work/green.out")"
expect green '^make +first +[0-9]+ +0  ok$' '^use +second +[0-9]+ +0  ok$' '^work +second +[0-9]+ +[12]  ok$' \
  '^all lanes: [0-9]+ s$'

# The ways a stage fails, each in its own lane beside a green one: the run
# fails, names every failed lane, shows each one's log, and never runs what
# came after the failing command or the failed stage.
while IFS='|' read -r how what body; do
  scenario "$how" 3 <<PLAN
helper() { false; echo "after the helper's failure" >"\$W/reached"; }
broken() { echo "the broken stage's own words"; $body; echo reached >"\$W/reached"; }
later() { echo reached >"\$W/later"; }
fine() { echo fine >"\$W/fine"; }
lane bad broken later
lane good fine
PLAN
  [ $status = 1 ] || fail "$what: status $status: $(cat "$work/$how.out")"
  expect "$how" '^broken +bad +[0-9]+ +[0-9]+  failed$' '^later +bad +0 +0  skipped$' '^fine +good +[0-9]+ +[0-9]+  ok$' \
    '^---- lane bad failed' "^the broken stage's own words$" '^FAILED: lane bad$'
  [ ! -e "$work/$how/reached" ] || fail "$what: the stage went on after its failure"
  [ ! -e "$work/$how/later" ] || fail "$what: the lane went on after its failed stage"
  [ -e "$work/$how/fine" ] || fail "$what: the other lane did not run"
  echo "ok: a stage fails on $what"
done <<'CASES'
command|a failing command|false
function|a failing command in a function it calls|helper
pipeline|a pipeline's failing first command|false | cat
exit|an exit|exit 3
CASES

# A stage that needs a failed stage of another lane fails at once, saying so;
# so does one that needs a stage no lane runs.
scenario needs_failed 2 <<'PLAN'
broken() { false; }
waiting() { needs broken; echo reached >"$W/reached"; }
orphan() { needs nowhere; }
lane first broken
lane second waiting
lane third orphan
PLAN
[ $status = 1 ] || fail "needs_failed: status $status"
expect needs_failed '^needs broken, which did not pass \(failed\)$' '^waiting +second +[0-9]+ +[0-9]+  failed$' \
  '^needs nowhere: no lane runs it$' '^FAILED: lane first second third$'
[ ! -e "$work/needs_failed/reached" ] || fail "needs_failed: the waiting stage went on"
echo "ok: needing a failed or unknown stage fails"

# A lane killed outright records nothing: its stages count as lost, and the
# stage waiting on one of them fails instead of waiting for ever.
scenario killed 2 <<'PLAN'
suicide() { local me=$BASHPID; kill -9 "$(ps -o ppid= -p "$me")"; sleep 2; }
after_death() { true; }
waiting() { needs after_death; }
lane doomed suicide after_death
lane second waiting
PLAN
[ $status = 1 ] || fail "killed: status $status: $(cat "$work/killed.out")"
expect killed '^suicide +doomed +0 +0  lost$' '^waiting +second +[0-9]+ +[0-9]+  failed$' '^FAILED: lane doomed second$'
echo "ok: a killed lane fails the run and stops its dependents' wait"

# Lanes run at once: each stage waits for the other lane's file, which only
# lanes side by side both reach. With MAX 1 they run one after another.
side_by_side() {
  scenario "$1" "$2" <<'PLAN'
ping() { touch "$W/ping"; for _ in $(seq 50); do [ -e "$W/pong" ] && return 0; sleep 0.1; done; return 1; }
pong() { touch "$W/pong"; for _ in $(seq 50); do [ -e "$W/ping" ] && return 0; sleep 0.1; done; return 1; }
lane a ping
lane b pong
PLAN
}
side_by_side parallel 2
[ $status = 0 ] || fail "parallel: status $status: $(cat "$work/parallel.out")"
side_by_side serial 1
[ $status = 1 ] || fail "serial: status $status: the lanes ran together"
expect serial '^ping +a +[0-9]+ +[0-9]+  failed$' '^pong +b +[0-9]+ +[0-9]+  ok$'
echo "ok: lanes run side by side, or one after another with MAX 1"
