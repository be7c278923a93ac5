#!/usr/bin/env bash
# Rewrites the expected fingerprints of the golden runs in tests/golden, after
# a change of behaviour made on purpose (say why in the same commit). Each
# checkpoint has the game in words (score, wave, ships, smart bombs, active
# kinds) above its fingerprints, so a diff shows what moved first. With
# --keys it first records the runs' key scripts anew with the simulator's bot.
# usage: tools/update_golden.sh path/to/zentharax-sim [--keys]
set -euo pipefail
sim=$(realpath "${1:?path to zentharax-sim}")
cd "$(dirname "$0")/../tests/golden"

record() {  # record NAME PASSES DESCRIPTION
  { echo "# passes $2"; echo "# $3"; "$sim" --bot --passes "$2" --record-keys /dev/stdout | grep -v '^final'; } > "$1.keys"
}

if [ "${2:-}" = --keys ]; then
  record bot_first_waves 6000 "the bot clears wave 1 with its bonus, rescues colonists, loses ships and jumps"
  record bot_games 20000 "the bot plays on through game overs and new games into wave 4, with smart bombs"
  # F12 during the first end-of-wave message: the bot's keys up to it, then
  # F12 and nothing more.
  message=$("$sim" --bot --passes 6000 --stats | awk '/first end-of-wave message/ {print $NF}')
  f12=$((message + 40))
  { echo "# passes $((f12 + 600))"; echo "# F12 in the middle of the first end-of-wave message (pass $f12)"
    "$sim" --bot --passes "$f12" --record-keys /dev/stdout | grep -v '^final' | awk -v p="$f12" '$1 < p'
    echo "$f12 88 down"; echo "$f12 88 up"; } > f12_mid_message.keys
fi

for keys in *.keys; do
  passes=$(sed -n '1s/^# passes \([0-9]*\)$/\1/p' "$keys")
  "$sim" --script "$keys" --passes "$passes" --every 1000 --game-lines > "${keys%.keys}.expected"
  echo "$keys: $(tail -n 1 "${keys%.keys}.expected")"
done
