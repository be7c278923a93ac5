#!/usr/bin/env bash
# The hall of fame on Windows in a data directory whose name is not ASCII:
# the simulator's bot keeps the same games there as the Linux one does,
# zentharax.exe --scores lists them, a kept replay replays, and a directory
# that cannot be made is named as Windows names it.
# Needs ZX_WINDOWS_BUILD (the unpacked zip) and ZX_LINUX_SIM.
source "$(dirname "$0")/lib.sh"
linux=${ZX_LINUX_SIM:?path of the Linux zentharax-sim}

XDG_DATA_HOME=$ZX_TMP/linux "$linux" --bot --passes 20000 --keep-scores >/dev/null
data="$ZX_TMP/Données de Zoé"
mkdir "$data"
XDG_DATA_HOME=$(winepath -w "$data") zw_sim --bot --passes 20000 --keep-scores >/dev/null ||
  zx_fail "scores: the Windows simulator failed"
table=$data/zentharax/scores.txt
[ -f "$table" ] || zx_fail "scores: no $table: $(find "$ZX_TMP" -name scores.txt)"
# Score, wave: the same games; the dates and file names differ.
entries() { sed -n 's/^entry \([0-9]* [0-9]*\) .*/\1/p' "$1"; }
[ "$(entries "$table")" = "$(entries "$ZX_TMP/linux/zentharax/scores.txt")" ] ||
  zx_fail "scores: Windows kept $(entries "$table" | tr '\n' ' '), Linux $(entries "$ZX_TMP/linux/zentharax/scores.txt" | tr '\n' ' ')"
echo "ok: scores kept in 'Données de Zoé': $(entries "$table" | tr '\n' ' ')"

best=$(entries "$table" | head -n 1 | cut -d' ' -f1)
listing=$(XDG_DATA_HOME=$(winepath -w "$data") timeout 30 wine "$windows/zentharax.exe" --scores)
echo "$listing" | grep -Eq "^   1  $(printf %06d "$best")  " || zx_fail "scores: --scores listed: $listing"
replay=$data/zentharax/$(sed -n '2s/.* //p' "$table")
zw_sim --replay "$(winepath -w "$replay")" >/dev/null || zx_fail "scores: the kept replay $replay does not replay"
echo "ok: zentharax.exe --scores lists the best, $best, and its replay replays"

# A data directory under a file: one line naming it the Windows way.
: >"$ZX_TMP/a file"
XDG_DATA_HOME=$(winepath -w "$ZX_TMP/a file") zw_sim --bot --passes 20000 --keep-scores >/dev/null 2>"$ZX_TMP/cannot.err" ||
  zx_fail "scores: the run stopped where the score could not be kept"
said="$(winepath -w "$ZX_TMP/a file")\\zentharax: cannot be created"
grep -qF "$said" "$ZX_TMP/cannot.err" || zx_fail "scores: the message is $(cat "$ZX_TMP/cannot.err"), not $said..."
echo "ok: $(cat "$ZX_TMP/cannot.err")"
