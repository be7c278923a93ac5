#!/usr/bin/env bash
# A run recorded in the window with real keys (play, firing, flying, a smart
# bomb, a jump, a pause), then replayed: by the real binary on both SDL 1.2
# runtimes, which must show the same paused frame the recording run showed
# and end on their own with the recorded fingerprints, and by the simulator,
# which must print the same final fingerprints; a run the simulator recorded
# replayed in the window to its fingerprints. Then the viewer's Escape, and
# the bad files and options that stop the program before a window opens.
source "$(dirname "$0")/lib.sh"
SIM=$(zx_sim)
zx_start_xvfb
export SDL_AUDIODRIVER=dummy
export SDL12COMPAT_WINDOW_SCALING=1
RUN="$ZX_TMP/run.replay"

same_picture() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }

no_window() {
  if xdotool search --name "$ZX_WINDOW_NAME" >/dev/null 2>&1; then zx_fail "$1: a window opened"; fi
}

# --- Record on classic SDL.
zx_runtime classic
zx_play --record "$RUN"
# The play: how long each key is held is part of the recorded input.
for round in 1 2 3 4 5 6; do
  zx_keydown Shift_R
  for _ in 1 2 3 4 5; do zx_key Return; sleep 0.15; done
  zx_keyup Shift_R
  zx_keydown a; sleep 0.35; zx_keyup a
  zx_key space
  zx_keydown Shift_R; sleep 0.6; zx_keyup Shift_R
  zx_keydown z; sleep 0.5; zx_keyup z
  for _ in 1 2 3; do zx_key Return; sleep 0.1; done
  [ $round = 2 ] && zx_key Tab
  [ $round = 4 ] && zx_key h
  sleep 0.3
done
zx_key p
zx_shot_until paused shown @ "$ZX_CHARSET" 16 20 "PAUSED" >/dev/null  # the ground may cross it
sleep 1  # paused for a while, so that its replay shows the frame long enough to be seen
zx_shot "$ZX_TMP/recorded.png"
zx_keydown Escape
zx_wait_exit 10
xdotool keyup Escape 2>/dev/null || true
[ "$ZX_STATUS" = 0 ] || zx_fail "recording ended with status $ZX_STATUS: $(cat "$ZX_TMP/stderr")"
[ -s "$ZX_TMP/stderr" ] && zx_fail "recording wrote to stderr: $(cat "$ZX_TMP/stderr")"
head -n 1 "$RUN" | grep -q '^zentharax-replay 2 version=' || zx_fail "no replay header: $(head -n 1 "$RUN")"
recorded_final=$(tail -n 1 "$RUN")
[[ "$recorded_final" == final\ * ]] || zx_fail "no final line: $recorded_final"
grep -q ' 28 down$' "$RUN" || zx_fail "no Return in the recording"
grep -q ' voice 0 ' "$RUN" || zx_fail "no voice reading in the recording (no enemy shot?)"
echo "ok: recorded $(wc -l <"$RUN") lines, $(wc -c <"$RUN") bytes ($(grep -c ' clock ' "$RUN" || true) clock and" \
  "$(grep -c ' voice ' "$RUN" || true) voice readings): $recorded_final"

# --- The simulator replays it headlessly to the same fingerprints.
"$SIM" --replay "$RUN" --stats >"$ZX_TMP/sim.out" 2>"$ZX_TMP/sim.err" \
  || zx_fail "simulator replay failed: $(cat "$ZX_TMP/sim.err")"
# The window's samples are made on the device's own schedule, so the
# simulator's fingerprint of them is left out of the comparison; the sound
# starts are decided on the game thread and are the same.
sim_final=$(grep '^final ' "$ZX_TMP/sim.out" | sed 's/ sound [0-9a-f]* / /')
[ "$sim_final" = "$recorded_final" ] || zx_fail "simulator: $sim_final, window recorded: $recorded_final"
echo "ok: simulator replay gives $sim_final"
grep -E '^(shots|awards)' "$ZX_TMP/sim.out" | sed 's/^/   /'

# --- The real binary replays it on both runtimes: the same paused frame,
# and the replay ends by itself, its fingerprints checked.
for runtime in classic compat; do
  zx_runtime "$runtime"
  zx_launch --replay "$RUN"
  zx_window >/dev/null
  seen=""
  for _ in $(seq 900); do
    kill -0 "$ZX_PID" 2>/dev/null || break
    zx_shot "$ZX_TMP/replayed.png" 2>/dev/null || break
    if same_picture "$ZX_TMP/replayed.png" "$ZX_TMP/recorded.png"; then seen=yes; break; fi
    sleep 0.05
  done
  [ -n "$seen" ] || zx_fail "$runtime: the replay never showed the recorded paused frame"
  zx_wait_exit 30
  [ "$ZX_STATUS" = 0 ] || zx_fail "$runtime replay ended with status $ZX_STATUS: $(cat "$ZX_TMP/stderr")"
  [ -s "$ZX_TMP/stderr" ] && zx_fail "$runtime replay: $(cat "$ZX_TMP/stderr")"
  ended="zentharax: $RUN: the replay ended on its recorded fingerprints, ${recorded_final#final }"
  [ "$(cat "$ZX_TMP/stdout")" = "${ended/ state/ polls: state}" ] || zx_fail "$runtime replay said: $(cat "$ZX_TMP/stdout")"
  echo "ok: $runtime replay shows the recorded paused frame and ends with the recorded fingerprints"
done

# --- The other way round: a bot run recorded headless by the simulator plays
# in the window to the same fingerprints, with the real clock and audio
# thread underneath.
zx_runtime classic
"$SIM" --bot --passes 1200 --record "$ZX_TMP/bot.replay" >/dev/null || zx_fail "simulator recording failed"
zx_launch --replay "$ZX_TMP/bot.replay"
zx_wait_exit 60
[ "$ZX_STATUS" = 0 ] || zx_fail "the bot's run in the window: status $ZX_STATUS: $(cat "$ZX_TMP/stderr")"
echo "ok: the simulator's bot run replays in the window to its $(tail -n 1 "$ZX_TMP/bot.replay")"

# --- The viewer's Escape leaves a replay early, and that is no failure.
zx_runtime classic
zx_launch --replay "$RUN"
zx_window >/dev/null
zx_until_play >/dev/null  # past the start screen, which clears the Escape latch
zx_keydown Escape
zx_wait_exit 10
xdotool keyup Escape 2>/dev/null || true
[ "$ZX_STATUS" = 0 ] || zx_fail "Escape in a replay: status $ZX_STATUS: $(cat "$ZX_TMP/stderr")"
echo "ok: Escape leaves a replay early with status 0"

# --- Bad files and options: one line, the status, and no window.
expect_stop() {  # expect_stop STATUS STDERR-PATTERN ARGS...
  local status=$1 pattern=$2; shift 2
  zx_launch "$@"
  zx_wait_exit 10
  [ "$ZX_STATUS" = "$status" ] || zx_fail "$*: status $ZX_STATUS, expected $status"
  [ "$(wc -l <"$ZX_TMP/stderr")" = 1 ] || zx_fail "$*: not one line: $(cat "$ZX_TMP/stderr")"
  grep -qE "$pattern" "$ZX_TMP/stderr" || zx_fail "$*: $(cat "$ZX_TMP/stderr")"
  no_window "$*"
  echo "ok: $* -> $status, $(cat "$ZX_TMP/stderr")"
}
sed '1s/.*/zentharax-replay 2 version=0.0.1/' "$RUN" >"$ZX_TMP/old.replay"
sed '1s/.*/zentharax-replay 1 0.1.0/' "$RUN" >"$ZX_TMP/format1.replay"
key_line=$(grep -n ' [0-9]* down$' "$RUN" | head -n 1 | cut -d: -f1)
sed "${key_line}s/ [0-9]* down\$/ 300 down/" "$RUN" >"$ZX_TMP/scancode.replay"
expect_stop 1 "^zentharax: $ZX_TMP/missing.replay: cannot be read: " --replay "$ZX_TMP/missing.replay"
expect_stop 1 "^zentharax: $ZX_TMP/old.replay:1: recorded by zentharax '0.0.1'" --replay "$ZX_TMP/old.replay"
expect_stop 1 "^zentharax: $ZX_TMP/format1.replay:1: recorded in replay format '1'" --replay "$ZX_TMP/format1.replay"
expect_stop 1 "^zentharax: $ZX_TMP/scancode.replay:$key_line: not a scancode 0 to 255: '300'" --replay "$ZX_TMP/scancode.replay"
expect_stop 1 "^zentharax: /nonexistent-dir/run.replay: cannot be written: " --record /nonexistent-dir/run.replay
expect_stop 2 "^zentharax: unknown option '--fast'" --fast

"$ZX_BIN" --version | grep -qx "zentharax [0-9.]*" || zx_fail "--version: $("$ZX_BIN" --version)"
"$ZX_BIN" --help | grep -q -- "--replay FILE" || zx_fail "--help lists no --replay"
echo "ok: --version and --help"
