# Runs stages in lanes side by side: a lane is a list of stages run one
# after another, and lanes run at the same time, each with its own log. A
# stage is a shell function of the caller; it runs with errexit of its own,
# so its first failing command fails it, and the rest of its lane is then
# skipped. A stage may wait for a stage of another lane (`needs`), and fails
# if that one failed. Source it, then:
#   lane NAME STAGE...           declares a lane (lanes start in this order)
#   run_lanes MAX LOGDIR         runs them, at most MAX at once; prints each
#                                stage's seconds (on the clock and of the
#                                processors), and for a failed lane its
#                                log's tail; fails if any stage failed
#   needs STAGE...               (in a stage) waits until STAGE has passed
# With MAX 1 the lanes run one after another, so a stage may only need
# stages of lanes declared before its own.

lanes_order=()
declare -A lanes_stages=()
declare -A lanes_lane_of=()

lane() {
  local name=$1 stage
  shift
  lanes_order+=("$name")
  lanes_stages[$name]="$*"
  for stage; do lanes_lane_of[$stage]=$name; done
}

# needs STAGE...: waits for each to end; fails unless each passed.
needs() {
  local stage status
  for stage; do
    [ -n "${lanes_lane_of[$stage]:-}" ] || { echo "needs $stage: no lane runs it" >&2; return 1; }
    until [ -e "$lanes_logs/$stage.status" ]; do sleep 0.2; done
    read -r status _ <"$lanes_logs/$stage.status"
    [ "$status" = ok ] || { echo "needs $stage, which did not pass ($status)" >&2; return 1; }
  done
}

# lanes_cpu VAR: the processor seconds (user and system) of every process
# this lane has started and seen end, into VAR. (`times` of this very shell,
# never of a subshell, whose children are others.)
lanes_cpu() {
  local file=$lanes_logs/.times.$BASHPID
  times >"$file"
  printf -v "$1" '%s' "$(awk 'NR == 2 { n = 0; for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); n += t[1] * 60 + t[2] }
    print int(n + 0.5) }' "$file")"
}

# The stage's own shell: errexit holds inside it even though the lane goes
# on to record how it ended.
lanes_stage() {
  local stage=$1 start=$SECONDS cpu_before cpu_after status=ok
  lanes_cpu cpu_before
  echo "== $stage ($(date -u +%T))"
  echo "$(lanes_clock) ${lanes_lane_of[$stage]}: $stage started" >&3
  set +e
  (
    set -e
    "$stage"
  )
  # shellcheck disable=SC2181  # `if (...)` would switch errexit off inside it
  [ $? = 0 ] || status=failed
  set -e
  lanes_cpu cpu_after
  echo "$status $((SECONDS - start)) $((cpu_after - cpu_before))" >"$lanes_logs/$stage.status"
  echo "$(lanes_clock) ${lanes_lane_of[$stage]}: $stage $status ($((SECONDS - start)) s)" >&3
}

lanes_lane() {
  local lane=$1 stage status skipping=""
  for stage in ${lanes_stages[$lane]}; do
    if [ -n "$skipping" ]; then
      echo "skipped 0 0" >"$lanes_logs/$stage.status"
      continue
    fi
    lanes_stage "$stage"
    read -r status _ <"$lanes_logs/$stage.status"
    [ "$status" = ok ] || skipping=$stage
  done
  [ -z "$skipping" ]
}

lanes_clock() { printf '[%4d s]' $((SECONDS - lanes_start)); }

# A lane that ended without recording every stage (killed, say): its stages
# are marked, so whatever needs them stops waiting.
lanes_settle() {
  local stage
  for stage in ${lanes_stages[$1]}; do
    [ -e "$lanes_logs/$stage.status" ] || echo "lost 0 0" >"$lanes_logs/$stage.status"
  done
}

lanes_stop() {
  local pid
  for pid in "${!lanes_running[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
}

run_lanes() {
  local max=$1 lane stage pid status seconds cpu failed=() tail_lines=${ZX_LANE_TAIL:-60}
  lanes_logs=$2
  lanes_start=$SECONDS
  declare -gA lanes_running=()
  rm -rf "$lanes_logs"
  mkdir -p "$lanes_logs"
  exec 3>&1
  # Each lane in a process group of its own, so that an interrupt stops
  # everything it started.
  set -m
  trap 'lanes_stop; exit 130' INT TERM
  for lane in "${lanes_order[@]}" ""; do
    while [ ${#lanes_running[@]} -gt 0 ] && { [ -z "$lane" ] || [ ${#lanes_running[@]} -ge "$max" ]; }; do
      wait -n -p pid "${!lanes_running[@]}" || true
      lanes_settle "${lanes_running[$pid]}"
      unset "lanes_running[$pid]"
    done
    [ -n "$lane" ] || break
    lanes_lane "$lane" </dev/null >"$lanes_logs/$lane.log" 2>&1 &
    lanes_running[$!]=$lane
  done
  set +m
  trap - INT TERM

  echo "stage                lane         seconds  cpu-seconds"
  for lane in "${lanes_order[@]}"; do
    for stage in ${lanes_stages[$lane]}; do
      read -r status seconds cpu <"$lanes_logs/$stage.status"
      printf '%-20s %-12s %7s  %11s  %s\n' "$stage" "$lane" "$seconds" "$cpu" "$status"
      [ "$status" = ok ] || [[ " ${failed[*]} " == *" $lane "* ]] || failed+=("$lane")
    done
  done
  echo "all lanes: $((SECONDS - lanes_start)) s"
  for lane in "${failed[@]}"; do
    echo "---- lane $lane failed; the end of $lanes_logs/$lane.log:"
    tail -n "$tail_lines" "$lanes_logs/$lane.log"
  done
  [ ${#failed[@]} -eq 0 ] || { echo "FAILED: lane ${failed[*]}" >&2; return 1; }
}
