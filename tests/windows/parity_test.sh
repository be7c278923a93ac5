#!/usr/bin/env bash
# The Windows simulator under Wine plays the same game as the Linux one: the
# same fingerprints for random play, the bot with its sounds, the rollback
# check, the long-game edges and every golden script, and a replay recorded
# on either system replays on the other.
# Needs ZX_WINDOWS_BUILD (the unpacked zip) and ZX_LINUX_SIM.
source "$(dirname "$0")/lib.sh"
linux=${ZX_LINUX_SIM:?path of the Linux zentharax-sim}
golden=$(cd "$(dirname "$0")/../golden" && pwd)

# same NAME ARGS...: both simulators, the same arguments, the same output.
same() {
  local name=$1; shift
  "$linux" "$@" >"$ZX_TMP/$name.linux"
  zw_sim "$@" >"$ZX_TMP/$name.windows" || zx_fail "$name: the Windows simulator failed"
  cmp -s "$ZX_TMP/$name.linux" "$ZX_TMP/$name.windows" ||
    zx_fail "$name: the Windows fingerprints differ: $(diff "$ZX_TMP/$name.linux" "$ZX_TMP/$name.windows" | head -n 4)"
  echo "ok: $name ($(wc -l <"$ZX_TMP/$name.linux") lines the same)"
}

same random --seed 7 --passes 20000 --every 500
same bot-with-sounds --bot --passes 20000 --every 500 --sounds
same rollback --rollback --passes 5000 --seed 3
same edges --edges --passes 20000 --every 1000 --seed 5
for keys in "$golden"/*.keys; do
  passes=$(sed -n '1s/^# passes //p' "$keys")
  same "golden-$(basename "$keys" .keys)" --script "$keys" --passes "$passes" --every 1000
done

# Replays across: each system records a bot run, the other replays it to
# the recorded fingerprints (a replay that goes otherwise fails).
(cd "$ZX_TMP" && "$linux" --bot --passes 6000 --record from-linux.replay >/dev/null)
# The Windows names are not ASCII: written and read under the names given.
(cd "$ZX_TMP" && zw_sim --bot --passes 6000 --seed 9 --record "partie de Zoé.replay" >/dev/null)
[ -f "$ZX_TMP/partie de Zoé.replay" ] || zx_fail "no 'partie de Zoé.replay' after --record: $(ls "$ZX_TMP")"
grep -q $'\r' "$ZX_TMP/partie de Zoé.replay" && zx_fail "the Windows replay has CR line ends"
mkdir "$ZX_TMP/Jeux vidéo" && cp "$ZX_TMP/from-linux.replay" "$ZX_TMP/Jeux vidéo/de Linux.replay"
zw_sim --replay "$(winepath -w "$ZX_TMP/Jeux vidéo/de Linux.replay")" >/dev/null || zx_fail "a Linux replay does not replay on Windows"
(cd "$ZX_TMP" && "$linux" --replay "partie de Zoé.replay" >/dev/null) || zx_fail "a Windows replay does not replay on Linux"
echo "ok: replays recorded on either system replay on the other, under names that are not ASCII"
