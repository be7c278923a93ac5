#!/usr/bin/env bash
# Every file the game reads, as anything but what it should be: a FIFO,
# /dev/zero, /dev/urandom, a directory, a symlink loop, a dangling symlink,
# over its size bound, a good file with junk after it, unreadable. Each stops
# the game with one line naming the file and why, status 1, in under a
# second and in little memory, and before it starts SDL: it runs with no
# display, where starting SDL would fail with another message. Then --record
# onto what must not be written over, and a recording whose disk fills up or
# whose file is removed while the game runs.
source "$(dirname "$0")/lib.sh"
SIM=$(zx_sim)
DATA=$(dirname "$ZX_BIN")
export SDL_AUDIODRIVER=dummy
WORK="$ZX_TMP/work"
mkdir "$WORK"
# Readable by the unprivileged user of the unreadable cases, who runs a copy
# of the game (the build directory may be out of its reach).
chmod 755 "$ZX_TMP" "$WORK"
NOBODY_BIN=$(zx_copy_for_nobody "$ZX_BIN")

# expect_refused WHAT LINE [--as-nobody] ARGS...: run in $WORK without a
# display; exactly LINE on standard error, status 1, under a second, under
# 64 MB.
expect_refused() {
  local what=$1 line=$2 prefix=() game=$ZX_BIN start elapsed memory status=0
  shift 2
  if [ "${1:-}" = --as-nobody ]; then
    prefix=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    game=$NOBODY_BIN
    shift
  fi
  start=$(date +%s%N)
  (cd "$WORK" && DISPLAY="" exec /usr/bin/time -f %M -o "$ZX_TMP/memory" "${prefix[@]}" "$game" "$@") \
    >/dev/null 2>"$ZX_TMP/stderr" </dev/null || status=$?
  elapsed=$((($(date +%s%N) - start) / 1000000))
  memory=$(tail -n 1 "$ZX_TMP/memory")
  [ "$status" = 1 ] || zx_fail "$what: status $status: $(cat "$ZX_TMP/stderr")"
  [ "$(cat "$ZX_TMP/stderr")" = "$line" ] || zx_fail "$what: '$(cat "$ZX_TMP/stderr")', expected '$line'"
  [ "$elapsed" -lt 1000 ] || zx_fail "$what: took $elapsed ms"
  [ "$memory" -lt 65536 ] || zx_fail "$what: took $memory KB"
  echo "ok: $what: $line ($elapsed ms, $memory KB)"
}

# reported_while_playing WHAT LINE: the game still runs with LINE alone on
# its standard error; holding Escape then ends it with status 1.
reported_while_playing() {
  kill -0 "$ZX_PID" 2>/dev/null || zx_fail "$1: the game ended"
  [ "$(cat "$ZX_TMP/stderr")" = "$2" ] || zx_fail "$1: '$(cat "$ZX_TMP/stderr")'"
  zx_keydown Escape
  zx_wait_exit 10
  xdotool keyup Escape 2>/dev/null || true
  [ "$ZX_STATUS" = 1 ] || zx_fail "$1: status $ZX_STATUS"
}

good_replay="$ZX_TMP/good.replay"
"$SIM" --bot --passes 300 --record "$good_replay" >/dev/null

# make_bad KIND PATH GOOD SIZE: puts a bad file of KIND at PATH (GOOD is what a good
# one holds, SIZE the size over the bound).
make_bad() {
  case "$1" in
    fifo) mkfifo "$2" ;;
    zero) ln -s /dev/zero "$2" ;;
    urandom) ln -s /dev/urandom "$2" ;;
    directory) mkdir "$2" ;;
    loop) ln -s "$(basename "$2")" "$2" ;;
    dangling) ln -s gone "$2" ;;
    over) cp "$3" "$2"; truncate -s "$4" "$2" ;;
    junk) { cat "$3"; printf '\n\njunk\n'; } >"$2" ;;
    unreadable) cp "$3" "$2"; chmod 000 "$2" ;;
  esac
}

# why KIND BOUND-IN-WORDS BOUND JUNK-MESSAGE: what the game says.
why() {
  case "$1" in
    fifo) echo "cannot be read: a FIFO, not a regular file" ;;
    zero | urandom) echo "cannot be read: a character device, not a regular file" ;;
    directory) echo "cannot be read: a directory, not a regular file" ;;
    loop) echo "cannot be read: a symlink loop" ;;
    dangling) echo "cannot be read: a symlink to 'gone', which does not exist" ;;
    over) echo "cannot be read: larger than $2 ($(($3 + 1)) bytes)" ;;
    junk) echo "$4" ;;
    unreadable) echo "cannot be read: Permission denied" ;;
  esac
}

kinds=(fifo zero urandom directory loop dangling over junk unreadable)
for kind in "${kinds[@]}"; do
  nobody=()
  [ "$kind" = unreadable ] && nobody=(--as-nobody)
  for name in des.txt charset.txt; do
    case $name in
      des.txt) needed="680 lines" lines=680 ;;
      charset.txt) needed="96 lines" lines=96 ;;
    esac
    make_bad "$kind" "$WORK/$name" "$DATA/$name" $(((1 << 20) + 1))
    junk="$name:$((lines + 3)): only blank lines may follow the $needed the file needs, this one has 'junk'"
    message=$(why "$kind" "1 MB" $((1 << 20)) "$junk")
    [ "$kind" = junk ] || message="$name: $message"
    expect_refused "$name, $kind" "zentharax: $message" "${nobody[@]}"
    rm -rf "${WORK:?}/$name"
  done
  f="$WORK/run.replay"
  make_bad "$kind" "$f" "$good_replay" $(((1 << 30) + 1))
  junk="$f:$(($(wc -l <"$good_replay") + 1)): a line after the final line: ''"
  message=$(why "$kind" "1 GB" $((1 << 30)) "$junk")
  [ "$kind" = junk ] || message="$f: $message"
  expect_refused "a replay, $kind" "zentharax: $message" "${nobody[@]}" --replay "$f"
  rm -rf "$f"
done

# --record with a bad data file: refused before the record file is touched,
# so the older replay there is kept.
cp "$good_replay" "$WORK/older.replay"
printf 'not a sprite sheet\n' >"$WORK/des.txt"
expect_refused "--record with a bad des.txt" \
  "zentharax: des.txt:1: a pixel line needs 20 characters (4 ignored, then 16 pixels), this one has 18" --record older.replay
cmp -s "$good_replay" "$WORK/older.replay" || zx_fail "--record with a bad des.txt changed the older replay"
rm "$WORK/des.txt" "$WORK/older.replay"

# --record onto what is not a replay: one line, status 1, the file as it was.
cp "$DATA/des.txt" "$WORK/des.txt"
expect_refused "--record des.txt" "zentharax: des.txt: will not record over it: the game's data file des.txt" \
  --record des.txt
cmp -s "$DATA/des.txt" "$WORK/des.txt" || zx_fail "--record des.txt changed des.txt"
rm "$WORK/des.txt"
expect_refused "--record onto the data beside the binary" \
  "zentharax: $DATA/charset.txt: will not record over it: the game's data file charset.txt" --record "$DATA/charset.txt"
echo "my notes" >"$WORK/notes.txt"
expect_refused "--record onto a text file" "zentharax: notes.txt: will not record over it: not a zentharax replay" \
  --record notes.txt
[ "$(cat "$WORK/notes.txt")" = "my notes" ] || zx_fail "--record changed notes.txt"
mkdir "$WORK/folder"
expect_refused "--record onto a directory" "zentharax: folder: cannot be written: Is a directory" --record folder

# A full disk while the simulator's bot records: reported once, the run goes
# on to the same end as without a recording, status 1.
disk="$ZX_TMP/disk"
mkdir "$disk"
mount -t tmpfs -o size=16k tmpfs "$disk" || zx_fail "cannot mount a tmpfs (the test needs root)"
unmount_disk() {
  [ -n "$ZX_PID" ] && kill -9 "$ZX_PID" 2>/dev/null && wait "$ZX_PID" 2>/dev/null
  umount "$disk" 2>/dev/null || true
  zx_cleanup
}
trap unmount_disk EXIT
status=0
"$SIM" --bot --passes 6000 --record "$disk/run.replay" >"$ZX_TMP/full.out" 2>"$ZX_TMP/full.err" || status=$?
[ "$status" = 1 ] || zx_fail "a full disk: status $status"
[ "$(head -n 1 "$ZX_TMP/full.err")" = \
  "zentharax-sim: $disk/run.replay: cannot be written: No space left on device; playing on without recording" ] ||
  zx_fail "a full disk: $(cat "$ZX_TMP/full.err")"
[ "$(grep '^final ' "$ZX_TMP/full.out")" = "$("$SIM" --bot --passes 6000 | grep '^final ')" ] ||
  zx_fail "a full disk: the run went otherwise"
echo "ok: a full disk in the simulator: $(head -n 1 "$ZX_TMP/full.err"); the run went on to its end, status 1"
rm -f "$disk/run.replay"

# The same in the window: the disk fills while the game runs.
zx_start_xvfb
zx_runtime classic
zx_play --record "$disk/run.replay"
dd if=/dev/zero of="$disk/filler" bs=1k 2>/dev/null || true
# Keys in turn: SDL takes a press right after a release of the same key for
# the keyboard's own repeat, and drops it. 600 lines pass the file's first
# 4 KB page, the room the disk had left.
# shellcheck disable=SC2046  # one key a word
zx_key --delay 3 $(for _ in $(seq 150); do echo a z; done)
zx_until "a full disk in the window: nothing reported" test -s "$ZX_TMP/stderr"
reported_while_playing "a full disk in the window" \
  "zentharax: $disk/run.replay: cannot be written: No space left on device; playing on without recording"
echo "ok: a full disk in the window: reported while the game went on, status 1 at the end"
umount "$disk"

# The record file removed while the game runs.
zx_launch --record "$ZX_TMP/removed.replay"
zx_window >/dev/null
zx_until_start_screen >/dev/null  # running, and past the Escape latch's clearing
rm "$ZX_TMP/removed.replay"
for _ in $(seq 40); do [ -s "$ZX_TMP/stderr" ] && break; sleep 0.05; done
reported_while_playing "a removed file" \
  "zentharax: $ZX_TMP/removed.replay: cannot be written: the file has been removed; playing on without recording"
echo "ok: the record file removed: reported within a second while the game went on, status 1 at the end"
