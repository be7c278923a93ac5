# Shared helpers for the end-to-end tests: a private Xvfb display, the game
# started on either SDL 1.2 runtime, keys sent with xdotool, screenshots read
# back as pixels, and waits on what the window shows. Source it; every test
# script gets the binary as $1.
set -euo pipefail

ZX_BIN=$(realpath "${1:?usage: $0 path/to/zentharax}")
# The font the game draws with: the one beside the binary.
ZX_CHARSET=$(dirname "$ZX_BIN")/charset.txt
ZX_CHECK="python3 $(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/screen_check.py"
# How long a wait on the game may take before the test gives up: the game
# runs at its own pace, and a loaded machine slows it and the screenshots.
ZX_WAIT_SECONDS=${ZX_WAIT_SECONDS:-20}
ZX_RUNTIME=${ZX_RUNTIME:-}
ZX_TMP=$(mktemp -d)
ZX_PID=""
ZX_XVFB_PID=""
ZX_COMPAT_DIR=/usr/lib/x86_64-linux-gnu/sdl12-compat
# The window's name: the game's, with the best score kept once there is one.
ZX_WINDOW_NAME='^ZENTHARAX(  best [0-9]{6})?$'
# The games a test plays keep their scores in its own directory, never in
# the player's.
export XDG_DATA_HOME=$ZX_TMP/data

zx_cleanup() {
  [ -n "$ZX_PID" ] && kill -9 "$ZX_PID" 2>/dev/null || true
  [ -n "$ZX_XVFB_PID" ] && kill "$ZX_XVFB_PID" 2>/dev/null || true
  rm -rf "$ZX_TMP"
}
trap zx_cleanup EXIT

# zx_sim: the simulator built beside the game, for tests that replay with it.
zx_sim() {
  local sim
  sim="$(dirname "$ZX_BIN")/zentharax-sim"
  [ -x "$sim" ] || zx_fail "no simulator beside $ZX_BIN"
  echo "$sim"
}

# zx_copy_for_nobody PROGRAM: a copy of PROGRAM and the data files beside
# it in a directory every user may read, for a run as another user, who
# may not reach the build directory (a checkout in a private home); prints
# the copy's path.
zx_copy_for_nobody() {
  local dir="$ZX_TMP/for-nobody" data
  mkdir -p "$dir"
  chmod 755 "$ZX_TMP" "$dir"
  cp "$1" "$dir/"
  for data in des.txt charset.txt icon.bmp; do
    [ ! -e "$(dirname "$1")/$data" ] || cp "$(dirname "$1")/$data" "$dir/"
  done
  chmod -R a+rX "$dir"
  echo "$dir/$(basename "$1")"
}

zx_fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A display of our own, so tests never meet each other or a real desktop.
# Xvfb takes the first free display number itself and writes it once it
# listens, so tests started together never race for one.
# zx_start_xvfb [WIDTHxHEIGHT]: its screen size, 1280x1024 unless given.
zx_start_xvfb() {
  local deadline=$((SECONDS + ZX_WAIT_SECONDS)) n=""
  Xvfb -displayfd 3 -noreset -screen 0 "${1:-1280x1024}x24" 3>"$ZX_TMP/display" >"$ZX_TMP/xvfb.log" 2>&1 &
  ZX_XVFB_PID=$!
  until [ -n "$n" ]; do
    kill -0 "$ZX_XVFB_PID" 2>/dev/null || zx_fail "Xvfb did not start: $(cat "$ZX_TMP/xvfb.log")"
    [ $SECONDS -lt $deadline ] || zx_fail "no Xvfb display (waited $ZX_WAIT_SECONDS s)"
    sleep 0.05
    read -r n <"$ZX_TMP/display" || true
  done
  export DISPLAY=":$n"
  zx_until "Xvfb :$n does not answer" zx_display_answers
}
zx_display_answers() { xdotool getdisplaygeometry >/dev/null 2>&1; }

# Ends our display (and so its window manager), and waits for it to go.
zx_stop_xvfb() {
  kill "$ZX_XVFB_PID" 2>/dev/null || true
  wait "$ZX_XVFB_PID" 2>/dev/null || true
  ZX_XVFB_PID=""
}

# A window manager on our display, for full screen as a desktop does it; it
# ends with the display. Waited for until it manages a window mapped after
# its start-up (a probe of our own gets its WM_STATE): on a loaded machine
# openbox announces itself on the root window and runs its --startup command
# before it takes new windows, and a window mapped in between is never
# managed, nor shown, and classic SDL waits for it to show for ever.
zx_start_wm() {
  local deadline=$((SECONDS + ZX_WAIT_SECONDS)) wm probe w=""
  openbox --startup "touch $ZX_TMP/wm.ready" >"$ZX_TMP/wm.log" 2>&1 &
  wm=$!
  until [ -e "$ZX_TMP/wm.ready" ]; do
    kill -0 "$wm" 2>/dev/null || zx_fail "the window manager ended: $(cat "$ZX_TMP/wm.log")"
    [ $SECONDS -lt $deadline ] || zx_fail "no window manager (waited $ZX_WAIT_SECONDS s)"
    sleep 0.05
  done
  xlogo -geometry 16x16 &
  probe=$!
  until [ -n "$w" ] && xprop -id "$w" WM_STATE 2>/dev/null | grep -q 'window state: Normal'; do
    kill -0 "$wm" 2>/dev/null || zx_fail "the window manager ended: $(cat "$ZX_TMP/wm.log")"
    [ $SECONDS -lt $deadline ] || zx_fail "the window manager manages no window (waited $ZX_WAIT_SECONDS s)"
    sleep 0.05
    w=$(xdotool search --class xlogo 2>/dev/null | head -n 1) || true
  done
  kill "$probe"
  wait "$probe" 2>/dev/null || true
}

# zx_runtime classic|compat: which SDL 1.2 library the game runs on.
zx_runtime() {
  case "$1" in
    classic) unset LD_LIBRARY_PATH ;;
    compat) export LD_LIBRARY_PATH=$ZX_COMPAT_DIR ;;
    *) zx_fail "unknown runtime $1" ;;
  esac
  ZX_RUNTIME=$1
}

# zx_launch [args...]: starts the game in the background (in $ZX_TMP, or in
# $ZX_LAUNCH_DIR if set, with whatever SDL_* variables the caller exported),
# through ZX_LAUNCHER if set.
zx_launch() {
  # shellcheck disable=SC2086  # ZX_LAUNCHER: a command word or none (wine)
  (cd "${ZX_LAUNCH_DIR:-$ZX_TMP}" && exec ${ZX_LAUNCHER:-} "$ZX_BIN" "$@") >"$ZX_TMP/stdout" 2>"$ZX_TMP/stderr" &
  ZX_PID=$!
}

# The game's window id, waiting for it to appear.
zx_window() {
  local w
  for _ in $(seq 100); do
    w=$(xdotool search --name "$ZX_WINDOW_NAME" 2>/dev/null | head -n 1 || true)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.05
  done
  zx_fail "no game window"
}

# xdotool complains about the focus on a display without a window manager;
# the keys arrive all the same.
zx_key() { xdotool key --window "$(zx_window)" "$@" 2>/dev/null; }
zx_keydown() { xdotool keydown --window "$(zx_window)" "$@" 2>/dev/null; }
zx_keyup() { xdotool keyup --window "$(zx_window)" "$@" 2>/dev/null; }

# zx_wait_exit SECONDS: waits for the game to end; its exit status is then
# in ZX_STATUS. (Not in a subshell: only this shell can wait for the game.)
# shellcheck disable=SC2034  # ZX_STATUS: the callers' to read
zx_wait_exit() {
  local deadline=$((SECONDS + $1))
  while kill -0 "$ZX_PID" 2>/dev/null; do
    [ $SECONDS -ge $deadline ] && zx_fail "the game did not end within $1 s"
    sleep 0.05
  done
  ZX_STATUS=0
  wait "$ZX_PID" || ZX_STATUS=$?
  ZX_PID=""
}

# zx_freeze / zx_thaw: stop the game where it is and let it go on. A frozen
# game's window keeps its last frame, so that a screen shown for a moment
# (the intro) can be looked at on a loaded machine too.
zx_freeze() { kill -STOP "$ZX_PID"; }
zx_thaw() { kill -CONT "$ZX_PID"; }

# zx_stop_game: ends the game with a kill, whatever it was doing.
zx_stop_game() {
  kill "$ZX_PID" 2>/dev/null || true
  kill -CONT "$ZX_PID" 2>/dev/null || true
  wait "$ZX_PID" 2>/dev/null || true
  ZX_PID=""
}

# zx_shot FILE: a PNG of the game's window as it is on the screen.
zx_shot() { xwd -id "$(zx_window)" -silent | convert xwd:- "png:$1"; }

# zx_shot_until NAME CHECK-ARGS...: screenshots the window into
# $ZX_TMP/NAME.png until screen_check.py passes with CHECK-ARGS, in which @
# stands for the screenshot, and prints the file's path. Keys sent after it
# meet the screen it waited for.
zx_shot_until() {
  local name=$1; shift
  local file="$ZX_TMP/$name.png" deadline=$((SECONDS + ZX_WAIT_SECONDS))
  while :; do
    [ -z "$ZX_PID" ] || kill -0 "$ZX_PID" 2>/dev/null ||
      zx_fail "$ZX_RUNTIME: the game ended before $name: $(cat "$ZX_TMP/stderr")"
    # A shot can fail while the window changes (a window manager taking it
    # over, a mode switch: X's BadMatch): then the next one is taken.
    zx_shot "$file" 2>"$ZX_TMP/shot.err" && $ZX_CHECK "${@//@/$file}" >/dev/null && { echo "$file"; return 0; }
    [ $SECONDS -lt $deadline ] || break
    sleep 0.05
  done
  [ -s "$file" ] && $ZX_CHECK "${@//@/$file}" >&2 || cat "$ZX_TMP/shot.err" >&2
  zx_fail "$ZX_RUNTIME: $name never appeared (waited $ZX_WAIT_SECONDS s)"
}

# The screens every session passes through, waited for.
zx_until_start_screen() { zx_shot_until start text @ "$ZX_CHARSET" 3 14 "Press <Enter> to go full screen"; }
zx_until_title_screen() { zx_shot_until title title @ "$ZX_CHARSET"; }
# Play: the scanner's blue divider, which no earlier screen has.
zx_until_play() { zx_shot_until play pixels @ 0,50=0,0,255 160,50=0,0,255 319,50=0,0,255; }

# zx_play [args...]: starts the game and goes on through the start screen
# (C, a window) and the title (Space) into play, each key sent once its
# screen shows; the screenshots are start.png, title.png and play.png.
zx_play() {
  zx_launch "$@"
  zx_window >/dev/null
  zx_until_start_screen >/dev/null
  zx_key c
  zx_until_title_screen >/dev/null
  zx_key space
  zx_until_play >/dev/null
}

# zx_play_until_kept SECONDS [args...]: starts the game as zx_play does and
# plays a game to its end (thrust held into the enemies, firing) until it is
# kept in the hall of fame of XDG_DATA_HOME; the test fails if that has not
# happened within SECONDS of play.
zx_play_until_kept() {
  local seconds=$1 deadline=$((SECONDS + $1))
  shift
  zx_play "$@"
  zx_keydown Shift_R
  while [ ! -e "$XDG_DATA_HOME/zentharax/scores.txt" ]; do
    [ $SECONDS -lt $deadline ] || zx_fail "no game kept within $seconds s of play"
    zx_key Return
    sleep 0.12
  done
  zx_keyup Shift_R
}

# zx_until WHAT COMMAND...: runs COMMAND until it succeeds; the test fails
# with WHAT when it has not within ZX_WAIT_SECONDS.
zx_until() {
  local what=$1 deadline=$((SECONDS + ZX_WAIT_SECONDS)); shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || zx_fail "$what (waited $ZX_WAIT_SECONDS s)"
    sleep 0.05
  done
}

# zx_holds FILE BYTES: FILE (a capture the game writes) holds at least BYTES.
zx_holds() { [ "$(stat -c %s "$1" 2>/dev/null || echo 0)" -ge "$2" ]; }

# zx_size FILE: "WIDTHxHEIGHT" of a picture.
zx_size() { convert "$1" -format '%wx%h' info:; }

# zx_root_shot FILE: a PNG of the whole screen (for full screen modes).
zx_root_shot() { xwd -root -silent | convert xwd:- "png:$1"; }

# zx_colours FILE GEOMETRY: the distinct colours in a part of a picture
# (WxH+X+Y), one "#RRGGBB" a line.
zx_colours() {
  convert "$1" -crop "$2" +repage -unique-colors -depth 8 txt:- | awk '!/^#/ {print $3}'
}

# zx_pixel FILE X Y: "R,G,B" of one pixel.
zx_pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r+0.5)],%[fx:int(255*p{$2,$3}.g+0.5)],%[fx:int(255*p{$2,$3}.b+0.5)]" info:
}

# zx_expect_pixel FILE X Y R,G,B [what]
zx_expect_pixel() {
  local got
  got=$(zx_pixel "$1" "$2" "$3")
  [ "$got" = "$4" ] || zx_fail "${5:-pixel} at ($2,$3) in $(basename "$1"): expected $4, got $got"
}

# zx_palette V: "R,G,B" of palette value V as the game's RGB332 palette shows it.
zx_palette() {
  local v=$(($1 % 256)) r g b
  r=$(((v >> 5) & 7)); g=$(((v >> 2) & 7)); b=$((v & 3))
  echo "$(((r << 5) | (r << 2) | (r >> 1))),$(((g << 5) | (g << 2) | (g >> 1))),$((b * 85))"
}
