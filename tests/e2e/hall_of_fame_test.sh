#!/usr/bin/env bash
# The hall of fame with real keys in the window: a game played to GAME OVER
# (thrust held into the enemies, firing) is kept in the data directory, the
# caption shows its score, --scores lists it and --watch 1 shows its replay
# to that score with status 0. Then, in the simulator, the faults: a full
# disk, a directory that cannot be written, games ending in four processes at
# once, a damaged table.
source "$(dirname "$0")/lib.sh"
SIM=$(zx_sim)
zx_start_xvfb
zx_runtime classic
export SDL_AUDIODRIVER=dummy
DIR=$XDG_DATA_HOME/zentharax

zx_play_until_kept 150
entry=$(sed -n 2p "$DIR/scores.txt")
score=$(echo "$entry" | cut -d' ' -f2)
[ "$score" -gt 0 ] || zx_fail "a game kept without a score: $entry"
caption=$(printf 'ZENTHARAX  best %06d' "$score")
for _ in $(seq 50); do
  xdotool search --name "^$caption\$" >/dev/null 2>&1 && break
  sleep 0.1
done
xdotool search --name "^$caption\$" >/dev/null 2>&1 || zx_fail "the caption is not '$caption'"
zx_shot "$ZX_TMP/game_over.png"
zx_keydown Escape; sleep 0.3; zx_keyup Escape
zx_wait_exit 10
[ "$ZX_STATUS" = 0 ] || zx_fail "the game ended with status $ZX_STATUS"
[ ! -s "$ZX_TMP/stderr" ] || zx_fail "the game said: $(cat "$ZX_TMP/stderr")"
echo "ok: a game played to its end kept: $entry; the caption '$caption'"

listing=$("$ZX_BIN" --scores)
echo "$listing" | grep -Eq "^   1  $(printf %06d "$score")  " || zx_fail "--scores: $listing"
echo "ok: --scores lists it: $(echo "$listing" | sed -n 2p)"

# The replay runs as long as the game did, in real time.
zx_launch --watch 1
xdotool search --sync --name "^$caption\$" >/dev/null 2>&1 || true
zx_wait_exit 200
[ "$ZX_STATUS" = 0 ] || zx_fail "--watch 1: status $ZX_STATUS: $(cat "$ZX_TMP/stderr")"
[ ! -s "$ZX_TMP/stderr" ] || zx_fail "--watch 1 said: $(cat "$ZX_TMP/stderr")"
grep -qx "zentharax: .*\.replay: the replay ended on its recorded fingerprints, [0-9]* polls: state [0-9a-f]\{16\} frame [0-9a-f]\{16\} starts [0-9a-f]\{16\}" "$ZX_TMP/stdout" ||
  zx_fail "--watch 1 did not say it ended on its fingerprints: $(cat "$ZX_TMP/stdout")"
echo "ok: --watch 1 showed the game to its score, status 0"

# A replay that does not end with its score: --watch fails and says so.
replay=$DIR/$(echo "$entry" | cut -d' ' -f6)
cp "$replay" "$ZX_TMP/kept.replay"
sed -i "1s/score=$score /score=$((score + 50)) /" "$replay"
sed -i "2s/^entry $score /entry $((score + 50)) /" "$DIR/scores.txt"
status=0
"$SIM" --replay "$replay" >/dev/null 2>"$ZX_TMP/changed.err" || status=$?
[ "$status" = 1 ] && grep -q "the replay ended with score $score, the recording says $((score + 50))" \
  "$ZX_TMP/changed.err" || zx_fail "a changed score replayed: status $status, $(cat "$ZX_TMP/changed.err")"
cp "$ZX_TMP/kept.replay" "$replay"
sed -i "2s/^entry $((score + 50)) /entry $score /" "$DIR/scores.txt"
echo "ok: a replay with another score fails: $(cat "$ZX_TMP/changed.err")"
zx_stop_xvfb

# --- The faults, in the simulator: a game lost within 3000 passes, scoring.
script=$ZX_TMP/lose.keys
{
  printf '33 C down\n34 C up\n38 Space down\n39 Space up\n45 RightShift down\n'
  for p in $(seq 50 6 3000); do printf '%s Enter down\n%s Enter up\n' "$p" $((p + 2)); done
} >"$script"
plain_end=$("$SIM" --script "$script" --passes 3000 | grep '^final ')

# A full disk: one line, the old table untouched, the run goes on unchanged.
disk=$ZX_TMP/disk
mkdir "$disk"
mount -t tmpfs -o size=1m tmpfs "$disk" || zx_fail "cannot mount a tmpfs (the test needs root)"
unmount_disk() {
  umount "$disk" 2>/dev/null || true
  zx_cleanup
}
trap unmount_disk EXIT
XDG_DATA_HOME=$disk "$SIM" --script "$script" --passes 3000 --keep-scores >/dev/null ||
  zx_fail "the first game on the small disk"
cp "$disk/zentharax/scores.txt" "$ZX_TMP/table.before"
dd if=/dev/zero of="$disk/filler" bs=4k 2>/dev/null || true
status=0
end=$(XDG_DATA_HOME=$disk "$SIM" --script "$script" --passes 3000 --keep-scores 2>"$ZX_TMP/full.err" |
  grep '^final ') || status=$?
[ "$status" = 0 ] || zx_fail "a full disk: status $status"
[ "$end" = "$plain_end" ] || zx_fail "a full disk: the run went otherwise"
[ "$(wc -l <"$ZX_TMP/full.err")" = 1 ] && grep -Eq "^zentharax-sim: $disk/zentharax/game-.*\.replay: cannot be \
written: No space left on device; the game's score is not kept$" "$ZX_TMP/full.err" ||
  zx_fail "a full disk: $(cat "$ZX_TMP/full.err")"
cmp -s "$ZX_TMP/table.before" "$disk/zentharax/scores.txt" || zx_fail "a full disk changed the table"
compgen -G "$disk/zentharax/*.tmp-*" >/dev/null && zx_fail "a full disk left a temporary file"
XDG_DATA_HOME=$disk "$ZX_BIN" --scores | grep -q '^   1  ' || zx_fail "a full disk: the old table does not read"
echo "ok: a full disk: $(cat "$ZX_TMP/full.err"); the old table kept, the run unchanged"
umount "$disk"
trap zx_cleanup EXIT

# A directory that cannot be written: one line at the first game kept, none
# at the second (a new game begun, then lost), and the run goes on.
locked=$ZX_TMP/locked
mkdir -m 755 "$locked"
chmod 755 "$ZX_TMP"
two_games=$ZX_TMP/two.keys
{ cat "$script"; printf '3100 Space down\n3101 Space up\n'; sed -n '6,$p' "$script" |
  awk '{ print $1 + 3100, $2, $3 }'; } >"$two_games"
status=0
XDG_DATA_HOME=$locked setpriv --reuid=nobody --regid=nogroup --clear-groups \
  "$(zx_copy_for_nobody "$SIM")" --script "$two_games" --passes 6500 --keep-scores >/dev/null 2>"$ZX_TMP/locked.err" || status=$?
[ "$status" = 0 ] || zx_fail "an unwritable directory: status $status"
[ "$(cat "$ZX_TMP/locked.err")" = \
  "zentharax-sim: $locked/zentharax: cannot be created: Permission denied; the game's score is not kept" ] ||
  zx_fail "an unwritable directory: $(cat "$ZX_TMP/locked.err")"
echo "ok: an unwritable directory: $(cat "$ZX_TMP/locked.err")"

# Four games ending at the same pass in four processes: all four kept.
together=$ZX_TMP/together
pids=()
for _ in 1 2 3 4; do
  XDG_DATA_HOME=$together "$SIM" --script "$script" --passes 3000 --keep-scores >/dev/null &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || zx_fail "a process writing at once failed"; done
[ "$(grep -c '^entry ' "$together/zentharax/scores.txt")" = 4 ] ||
  zx_fail "four at once: $(cat "$together/zentharax/scores.txt")"
replays=("$together"/zentharax/*.replay)
[ "${#replays[@]}" = 4 ] || zx_fail "four at once: not four replays"
echo "ok: four processes at once: four entries, four replays"

# A damaged table: named in one line, moved aside, and the game plays on.
echo "entry 12 oops" >>"$together/zentharax/scores.txt"
status=0
listing=$(XDG_DATA_HOME=$together "$ZX_BIN" --scores 2>"$ZX_TMP/damaged.err") || status=$?
[ "$status" = 0 ] && [ "$listing" = "no scores kept yet" ] || zx_fail "a damaged table: $status $listing"
[ "$(cat "$ZX_TMP/damaged.err")" = "zentharax: $together/zentharax/scores.txt:6: expected: entry SCORE WAVE DATE \
PLAY_SECONDS REPLAY [daily=MARK], got 'entry 12 oops'; moved aside to scores.txt.bad" ] ||
  zx_fail "a damaged table: $(cat "$ZX_TMP/damaged.err")"
[ -e "$together/zentharax/scores.txt.bad" ] || zx_fail "a damaged table was not moved aside"
echo "ok: a damaged table: $(cat "$ZX_TMP/damaged.err")"
