#!/usr/bin/env bash
# Stopping the game from outside. SIGTERM, SIGINT and SIGHUP in the intro, on
# the title screen, in play and paused, with and without --record, on both
# SDL 1.2 runtimes: the game leaves through its normal shutdown (the 320 x 256
# window shows before it closes), with status 0, and a recording ends with
# its final line and replays to its fingerprints; from full screen too. A
# closed terminal's two SIGHUPs are one stop, with the scored game kept; a
# later second signal or a third ends the game at once. Then kill -9 at random moments of recorded runs, in the
# simulator and in the window: every file replays to its last flush, and in
# the simulator the replay of what a kill left goes through the same states
# as the run did. The window's close request stops the game as a signal does.
source "$(dirname "$0")/lib.sh"
SIM=$(zx_sim)
zx_start_xvfb
export SDL_AUDIODRIVER=dummy
export SDL12COMPAT_WINDOW_SCALING=1

# reach STAGE: from a fresh window to the intro, the title screen, play or a
# pause, each seen in the window.
reach() {
  zx_window >/dev/null
  case "$1" in
    # The intro's bands: no row of it is black. It lasts about half a
    # second, which the shots of a loaded machine can miss: the game is
    # frozen for each shot, left frozen once the intro shows (the caller
    # thaws it with the signal sent), and started again by the caller if
    # the start screen came first.
    intro)
      local shot="$ZX_TMP/intro.png"
      while zx_freeze; do
        zx_shot "$shot" 2>/dev/null && $ZX_CHECK pixels "$shot" 0,10!=0,0,0 0,200!=0,0,0 >/dev/null && return 0
        [ -s "$shot" ] && $ZX_CHECK text "$shot" "$ZX_CHARSET" 3 14 "Press <Enter> to go full screen" >/dev/null && return 1
        zx_thaw
        sleep 0.02
      done
      ;;
    title)
      zx_until_start_screen >/dev/null
      zx_key c
      zx_until_title_screen >/dev/null
      ;;
    play | paused)
      zx_until_start_screen >/dev/null
      zx_key c
      zx_until_title_screen >/dev/null
      zx_key space
      zx_until_play >/dev/null
      zx_keydown Shift_R; zx_key Return; sleep 0.2; zx_keyup Shift_R  # thrust held 0.2 s
      if [ "$1" = paused ]; then
        zx_key p
        zx_shot_until paused shown @ "$ZX_CHARSET" 16 20 "PAUSED" >/dev/null  # the ground may cross it
      fi
      ;;
  esac
}

# The shutdown's 320 x 256 window, seen while the game is still running
# after the signal; then the exit.
expect_normal_shutdown() {  # expect_normal_shutdown WHAT
  local w shutdown_seen="" geometry deadline=$((SECONDS + ZX_WAIT_SECONDS))
  w=$(zx_window)
  while kill -0 "$ZX_PID" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || zx_fail "$1: the game did not end (waited $ZX_WAIT_SECONDS s)"
    geometry=$(xdotool getwindowgeometry "$w" 2>/dev/null | sed -n 's/.*Geometry: //p' || true)
    [ "$geometry" = 320x256 ] && shutdown_seen=yes
    sleep 0.02
  done
  zx_wait_exit 10
  [ "$ZX_STATUS" = 0 ] || zx_fail "$1: status $ZX_STATUS: $(cat "$ZX_TMP/stderr")"
  [ -s "$ZX_TMP/stderr" ] && zx_fail "$1: $(cat "$ZX_TMP/stderr")"
  [ -n "$shutdown_seen" ] || zx_fail "$1: the 320 x 256 shutdown window never showed"
  return 0
}

signals=(TERM INT HUP)
n=0
for runtime in classic compat; do
  zx_runtime "$runtime"
  for stage in intro title play paused; do
    for record in no yes; do
      sig=${signals[$((n % 3))]}
      n=$((n + 1))
      what="$runtime, $stage, SIG$sig, record $record"
      launch() {
        rm -f "$ZX_TMP/run.replay"
        if [ $record = yes ]; then zx_launch --record "$ZX_TMP/run.replay"; else zx_launch; fi
      }
      launch
      tries=1
      until reach "$stage"; do
        [ $tries -lt 5 ] || zx_fail "$what: the intro never appeared in $tries starts"
        tries=$((tries + 1))
        zx_stop_game
        launch
      done
      kill -"$sig" "$ZX_PID"
      zx_thaw
      expect_normal_shutdown "$what"
      if [ $record = yes ]; then
        final=$(tail -n 1 "$ZX_TMP/run.replay")
        [[ "$final" == final\ * ]] || zx_fail "$what: the recording ends with '$final'"
        "$SIM" --replay "$ZX_TMP/run.replay" >"$ZX_TMP/sim.out" 2>"$ZX_TMP/sim.err" ||
          zx_fail "$what: the simulator's replay: $(cat "$ZX_TMP/sim.err")"
        [ "$(grep '^final ' "$ZX_TMP/sim.out" | sed 's/ sound [0-9a-f]*//')" = "$final" ] ||
          zx_fail "$what: replayed to $(cat "$ZX_TMP/sim.out")"
      fi
      echo "ok: $what: normal shutdown, status 0${final:+, replays to $final}"
      final=""
    done
  done
done

# From full screen, as a desktop does it under a window manager: the stop
# still goes through the shutdown's 320 x 256 window. (On sdl12-compat, whose
# full screen is the whole screen; classic SDL's is a window of the
# surface's own size, which no window size tells from the shutdown's.)
zx_start_wm
zx_runtime compat
zx_launch
zx_window >/dev/null
zx_until_start_screen >/dev/null
zx_key Return  # from the start screen into full screen 320 x 256
full_screen() { [ "$(xdotool getwindowgeometry "$(zx_window)" | sed -n 's/.*Geometry: //p')" = 1280x1024 ]; }
zx_until "not full screen before the signal" full_screen
kill -TERM "$ZX_PID"
expect_normal_shutdown "compat, full screen, SIGTERM"
echo "ok: compat, full screen, SIGTERM: back to the 320 x 256 window, status 0"

# The window's close request (Alt+F4 through the window manager, as its
# close button does) stops the game as a signal does, recording and all.
for runtime in classic compat; do
  zx_runtime "$runtime"
  rm -f "$ZX_TMP/run.replay"
  zx_launch --record "$ZX_TMP/run.replay"
  reach play
  xdotool windowactivate --sync "$(zx_window)" key alt+F4
  expect_normal_shutdown "$runtime, the close request"
  final=$(tail -n 1 "$ZX_TMP/run.replay")
  "$SIM" --replay "$ZX_TMP/run.replay" | grep '^final ' | sed 's/ sound [0-9a-f]*//' | grep -qxF "$final" ||
    zx_fail "$runtime, the close request: the recording ends with '$final' and does not replay to it"
  echo "ok: $runtime: the close request ends the game through its shutdown, status 0, the recording whole"
done

# The recording of a stop in play replays in the window too, to its
# fingerprints, on the other runtime.
zx_runtime classic
zx_launch --record "$ZX_TMP/stopped.replay"
reach play
kill -TERM "$ZX_PID"
expect_normal_shutdown "recording for the window replay"
zx_runtime compat
zx_launch --replay "$ZX_TMP/stopped.replay"
zx_wait_exit 30
[ "$ZX_STATUS" = 0 ] && [ ! -s "$ZX_TMP/stderr" ] || zx_fail "window replay of a stopped run: $ZX_STATUS $(cat "$ZX_TMP/stderr")"
echo "ok: a run stopped by SIGTERM replays in the window to its $(tail -n 1 "$ZX_TMP/stopped.replay")"

# play_until_scored REPLAY: in play, thrust held into the enemies, firing,
# until the run's recording, replayed to its last flush, shows a score.
play_until_scored() {
  local deadline=$((SECONDS + 90)) score=0
  zx_keydown Shift_R
  while [ "$score" = 0 ]; do
    [ $SECONDS -lt $deadline ] || zx_fail "no score within 90 s of play"
    zx_key Return
    sleep 0.12
    score=$("$SIM" --replay "$1" --game-lines 2>/dev/null | sed -n 's/^final [0-9]* score \([0-9]*\) .*/\1/p')
    score=${score:-0}
  done
  zx_keyup Shift_R
}
kept=$XDG_DATA_HOME/zentharax

# A closed terminal sends SIGHUP twice (the shell passes on its own), a few
# ms apart: one stop, and the shutdown finishes, the recording with its
# final line and the scored game in play kept, no temporary file left.
zx_runtime classic
rm -rf "$kept"
zx_launch --record "$ZX_TMP/hup.replay"
reach play
play_until_scored "$ZX_TMP/hup.replay"
kill -HUP "$ZX_PID"
sleep 0.05
kill -HUP "$ZX_PID"
expect_normal_shutdown "two SIGHUPs"
final=$(tail -n 1 "$ZX_TMP/hup.replay")
[[ "$final" == final\ * ]] || zx_fail "two SIGHUPs: the recording ends with '$final'"
score=$("$SIM" --replay "$ZX_TMP/hup.replay" --game-lines | sed -n 's/^final [0-9]* score \([0-9]*\) .*/\1/p')
grep -q "^entry $score " "$kept/scores.txt" || zx_fail "two SIGHUPs: the game of score $score is not kept: $(cat "$kept/scores.txt")"
leftovers=("$kept"/*.tmp-*)
[ ! -e "${leftovers[0]}" ] || zx_fail "two SIGHUPs: temporary files left: ${leftovers[*]}"
echo "ok: two SIGHUPs: the shutdown finishes, the recording whole, the game of score $score kept"

# A second signal a second or more after the first, while the shutdown still
# waits (here for the hall of fame's lock, held by another process), ends the
# game at once, by that signal; so does a third at any time.
rm -rf "$kept"
mkdir -p "$kept"
zx_launch --record "$ZX_TMP/late.replay"
reach play
play_until_scored "$ZX_TMP/late.replay"
flock "$kept/scores.lock" sleep 60 &
holder=$!
zx_until "the lock is not held" bash -c "! flock -n '$kept/scores.lock' true"
kill -TERM "$ZX_PID"
sleep 1.3
kill -0 "$ZX_PID" || zx_fail "the shutdown did not wait for the lock"
kill -TERM "$ZX_PID"
zx_wait_exit 5
kill "$holder"
wait "$holder" 2>/dev/null || true
[ "$ZX_STATUS" = 143 ] || zx_fail "a second SIGTERM after 1.3 s: status $ZX_STATUS"
echo "ok: a second SIGTERM 1.3 s after the first ends the shutdown at once (status 143)"
zx_launch
reach title
# Apart, as signals sent at once may arrive as one.
for _ in 1 2 3; do
  kill -TERM "$ZX_PID"
  sleep 0.05
done
zx_wait_exit 10
[ "$ZX_STATUS" = 143 ] || zx_fail "three SIGTERMs: status $ZX_STATUS"
echo "ok: a third SIGTERM ends the game at once (status 143)"

# kill -9 in the simulator at random moments of one bot run: each file
# replays to its last flush with the run's own fingerprints at every poll.
"$SIM" --bot --passes 6000 --every 1 >"$ZX_TMP/whole.out"
RANDOM=20
replayed_to=()
for i in $(seq 30); do
  f="$ZX_TMP/killed.replay"
  rm -f "$f"
  "$SIM" --bot --passes 6000 --every 1 --record "$f" >/dev/null &
  pid=$!
  sleep "0.$(printf '%03d' $((RANDOM % 700 + 20)))"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  "$SIM" --replay "$f" --every 1 >"$ZX_TMP/cut.out" 2>"$ZX_TMP/cut.err" ||
    zx_fail "kill $i: the replay failed: $(cat "$ZX_TMP/cut.err")"
  if grep -q '^final ' "$f"; then
    replayed_to+=(whole)
    continue
  fi
  polls=$(sed -n 's/.*recording ends at poll \([0-9]*\) without fingerprints: replayed as far as it goes$/\1/p' "$ZX_TMP/cut.err")
  [ -n "$polls" ] && [ "$(wc -l <"$ZX_TMP/cut.err")" = 1 ] || zx_fail "kill $i: $(cat "$ZX_TMP/cut.err")"
  last_flush=$(grep '^flush ' "$f" | tail -n 1 | cut -d' ' -f2)
  [ "$polls" = "${last_flush:-0}" ] || zx_fail "kill $i: replayed to poll $polls, the last flush is ${last_flush:-none}"
  # Passes 1 to polls-1 ended within the recording: the same fingerprints.
  cmp <(grep '^pass ' "$ZX_TMP/whole.out" | head -n $((polls > 1 ? polls - 1 : 0))) \
    <(grep '^pass ' "$ZX_TMP/cut.out" | head -n $((polls > 1 ? polls - 1 : 0))) ||
    zx_fail "kill $i: the replay of the first $polls polls went another way"
  replayed_to+=("$polls")
done
echo "ok: 30 simulator runs killed with -9, each replayed to its last flush with the run's fingerprints: ${replayed_to[*]}"

# kill -9 in the window: the file replays to its last flush, in the
# simulator, and once in the window too.
zx_runtime classic
for delay in 0.4 1.3 2.1; do
  f="$ZX_TMP/window_killed.replay"
  rm -f "$f"
  zx_launch --record "$f"
  reach play
  zx_keydown Shift_R
  sleep "$delay"
  kill -9 "$ZX_PID"
  zx_wait_exit 5
  xdotool keyup Shift_R 2>/dev/null || true
  last_flush=$(grep '^flush ' "$f" | tail -n 1 | cut -d' ' -f2)
  [ -n "$last_flush" ] || zx_fail "window kill after $delay s: no flush line in $(wc -l <"$f") lines"
  expected="zentharax-sim: $f: recording ends at poll $last_flush without fingerprints: replayed as far as it goes"
  "$SIM" --replay "$f" >/dev/null 2>"$ZX_TMP/cut.err" && [ "$(cat "$ZX_TMP/cut.err")" = "$expected" ] ||
    zx_fail "window kill after $delay s, the simulator: $(cat "$ZX_TMP/cut.err")"
  if [ "$delay" = 0.4 ]; then
    zx_launch --replay "$f"
    zx_wait_exit 60
    [ "$ZX_STATUS" = 0 ] && [ "$(cat "$ZX_TMP/stderr")" = "${expected/zentharax-sim/zentharax}" ] ||
      zx_fail "window kill after $delay s, the window replay: $ZX_STATUS $(cat "$ZX_TMP/stderr")"
  fi
  echo "ok: the window killed with -9 $delay s into play: replayed to its last flush at poll $last_flush"
done
