#!/usr/bin/env bash
# The real game's running cost under Xvfb with disk audio: 20 s of scripted
# play, then 10 s paused. Passes per second are read from outside, from the
# score's colour, which steps every 16 passes; CPU share and peak memory from
# /proc. The same figures for our minimal SDL program that only fills and
# flips an 8-bit surface at 60 Hz, in a window of the same size, give the
# floor and the ratios: on classic SDL the game scales its picture to the 3x
# window itself and the floor fills a 960x720 surface; on sdl12-compat both
# are 320x240 surfaces the runtime scales, and both ways of scaling are
# measured: the game's default, SDL's software renderer, and OpenGL (on this
# machine Mesa's software OpenGL, as on any machine without a GPU).
# usage: [ZX_RUNTIME=compat] tools/running_cost.sh build/zentharax build/zentharax-flip-floor
source "$(dirname "$0")/../tests/e2e/lib.sh"
FLOOR=$(realpath "${2:?the flip-floor binary}")
zx_start_xvfb
zx_runtime "${ZX_RUNTIME:-classic}"
# The game and the floor in the same window size (the game scales itself on
# classic SDL, sdl12-compat scales both).
export SDL12COMPAT_WINDOW_SCALING=${SDL12COMPAT_WINDOW_SCALING:-3} SDL12COMPAT_SCALE_METHOD=nearest
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$ZX_TMP/audio.raw" SDL_DISKAUDIODELAY=46
hz=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# The score's first digit (cell 14 of row 0) in its current colour, in a
# window that may be scaled.
score_colour() {
  local s=$ZX_SCALE
  xwd -id "$1" -silent | convert xwd:- -crop "$((8 * s))x$((8 * s))+$((112 * s))+0" +repage -unique-colors txt:- |
    grep -v '#000000' | tail -n 1 | awk '{print $3}'
}

# measure WINDOW SECONDS ACTION: samples the score colour while ACTION runs
# every 0.25 s; prints "passes_per_second cpu_percent".
measure() {
  local window=$1 seconds=$2 action=$3 changes=0 last="" c t0 t1 start end
  t0=$(cpu_ticks "$ZX_PID"); start=$(date +%s.%N)
  end=$(echo "$start + $seconds" | bc)
  local next_action=$start
  while (( $(echo "$(date +%s.%N) < $end" | bc) )); do
    c=$(score_colour "$window")
    if [ -n "$last" ] && [ "$c" != "$last" ]; then changes=$((changes + 1)); fi
    last=$c
    if (( $(echo "$(date +%s.%N) > $next_action" | bc) )); then
      $action "$window"
      next_action=$(echo "$(date +%s.%N) + 0.25" | bc)
    fi
    sleep 0.05
  done
  t1=$(cpu_ticks "$ZX_PID")
  local elapsed
  elapsed=$(echo "$(date +%s.%N) - $start" | bc)
  echo "$(echo "scale=1; $changes * 16 / $elapsed" | bc) $(echo "scale=1; ($t1 - $t0) * 100 / $hz / $elapsed" | bc)"
}

fly() {
  xdotool key --window "$1" Return 2>/dev/null
  if (( RANDOM % 8 == 0 )); then xdotool key --window "$1" space 2>/dev/null; fi
}
rest() { :; }

# cost_of LABEL GAME_SETTINGS FLOOR_SETTINGS: the game and then the floor,
# each with its own VAR=VALUE settings exported ("" for none).
cost_of() (
  # shellcheck disable=SC2086,SC2163  # one VAR=VALUE setting a word
  [ -z "$2" ] || export $2
  zx_launch
  window=$(zx_window)
  sleep 1
  zx_shot "$ZX_TMP/size.png"
  ZX_SCALE=$(( $(convert "$ZX_TMP/size.png" -format %w info:) / 320 ))
  zx_key c
  sleep 0.5
  zx_key space
  sleep 0.5
  zx_keydown Shift_R
  read -r play_pps play_cpu < <(measure "$window" 20 fly)
  zx_keyup Shift_R
  zx_key p
  read -r rest_pps rest_cpu < <(measure "$window" 10 rest)
  game_rss=$(awk '/VmHWM/ {print $2}' "/proc/$ZX_PID/status")
  zx_keydown Escape
  zx_wait_exit 10
  # Let go of Escape: sdl12-compat reports keys held when a window opens.
  xdotool keyup Escape 2>/dev/null || true

  # shellcheck disable=SC2086,SC2163
  [ -z "$3" ] || export $3
  floor_scale=1
  [ "$ZX_RUNTIME" = classic ] && floor_scale=$ZX_SCALE
  "$FLOOR" "$floor_scale" >/dev/null 2>&1 &
  floor_pid=$!
  sleep 1
  f0=$(cpu_ticks "$floor_pid")
  sleep 10
  f1=$(cpu_ticks "$floor_pid")
  floor_cpu=$(echo "scale=1; ($f1 - $f0) * 100 / $hz / 10" | bc)
  floor_rss=$(awk '/VmHWM/ {print $2}' "/proc/$floor_pid/status")
  kill "$floor_pid"

  echo "== $1, a $((320 * ZX_SCALE))x$((240 * ZX_SCALE)) window"
  echo "game in play:  $play_pps passes/s, $play_cpu % of one core"
  echo "game paused:   $rest_pps passes/s, $rest_cpu % of one core"
  echo "game peak memory: $game_rss kB"
  echo "flip floor:    $floor_cpu % of one core, peak memory $floor_rss kB"
  echo "ratios to the floor: CPU in play $(echo "scale=2; $play_cpu / $floor_cpu" | bc)x, memory $(echo "scale=2; $game_rss / $floor_rss" | bc)x"
)

# The game chooses its renderer itself; the floor is told the same.
cost_of "$ZX_RUNTIME, default" "" "SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0"
if [ "$ZX_RUNTIME" = compat ]; then
  opengl="SDL_RENDER_DRIVER=opengl"
  cost_of "$ZX_RUNTIME, OpenGL" "$opengl" "$opengl"
fi
