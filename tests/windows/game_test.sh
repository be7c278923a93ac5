#!/usr/bin/env bash
# The real zentharax.exe under Wine, run from the unpacked zip as a player
# has it: the start screen and the title checked against the font, C, Space,
# play, Enter drawing a laser beam; the new-game chord in the disk-audio
# capture; a bad data file refused with its one line and status 1; and the
# zip unpacked into a fresh folder, started from somewhere else.
# Needs ZX_WINDOWS_BUILD (the unpacked zip) and the zip beside it.
source "$(dirname "$0")/lib.sh"
zx_start_xvfb
ZX_RUNTIME=windows

# beam_row SHOT: the first playfield row with a laser beam's run of lit
# pixels ahead of the ship's nose, or nothing.
beam_row() {
  python3 - "$1" <<'PY'
import subprocess, sys
raw = subprocess.run(["convert", sys.argv[1], "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
width = 320
for y in range(96, 116):  # the ship starts at row 100
    row = raw[y * width * 3:(y + 1) * width * 3]
    lit = sum(1 for x in range(60, 320) if any(row[3 * x:3 * x + 3]))
    if lit >= 24:
        print(y)
        break
PY
}

zw_fresh_server
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$ZX_TMP/audio.raw" SDL_DISKAUDIODELAY=46
zx_launch
zx_window >/dev/null
start=$(zx_until_start_screen)
$ZX_CHECK text "$start" "$ZX_CHARSET" 3 16 "Press <c> to continue windowed" || zx_fail "windows: start screen"
[ "$(zx_size "$start")" = 320x240 ] || zx_fail "windows: the window is $(zx_size "$start")"
echo "ok: windows start screen"

zx_key c
title=$(zx_until_title_screen)
$ZX_CHECK text "$title" "$ZX_CHARSET" 8 5 "KEYS:" || zx_fail "windows: title key list"
echo "ok: windows title screen"

heard_before_play=$(stat -c %s "$ZX_TMP/audio.raw")
zx_key space
play=$(zx_until_play)
$ZX_CHECK gone "$play" "$ZX_CHARSET" 8 5 "KEYS:" || zx_fail "windows: the title stays in play"
[ -z "$(beam_row "$play")" ] || zx_fail "windows: a beam before any Enter"
zx_key Return
for _ in $(seq 30); do
  zx_shot "$ZX_TMP/fired.png"
  row=$(beam_row "$ZX_TMP/fired.png")
  [ -n "$row" ] && break
  sleep 0.05
done
[ -n "$row" ] || zx_fail "windows: Enter drew no laser beam"
echo "ok: windows play, Enter draws a laser beam (row $row)"

# The chord lasts 49 buffers of 1024 samples: let the capture hold it all.
zx_until "windows: the capture stops short of the chord and the laser" zx_holds "$ZX_TMP/audio.raw" $((heard_before_play + 53 * 1024))

zx_keydown Escape
zx_wait_exit 15
[ "$ZX_STATUS" = 0 ] || zx_fail "windows: Escape ended with status $ZX_STATUS"
python3 "$(dirname "$0")/../e2e/sound_check.py" "$ZX_TMP/audio.raw" || zx_fail "windows: the captured sound"
echo "ok: windows Escape exits 0; the capture holds the new-game chord and the laser"
unset SDL_AUDIODRIVER SDL_DISKAUDIOFILE SDL_DISKAUDIODELAY

# A damaged sprite file beside the exe: one line, status 1, no window.
broken=$ZX_TMP/broken
mkdir "$broken"
cp "$windows"/* "$broken/"
head -n 5 "$windows/des.txt" >"$broken/des.txt"
zw_fresh_server
(cd "$broken" && SDL_AUDIODRIVER=dummy wine ./zentharax.exe >"$ZX_TMP/broken.out" 2>"$ZX_TMP/broken.err") && status=0 || status=$?
[ "$status" = 1 ] || zx_fail "windows: a bad des.txt ended with status $status"
[ "$(wc -l <"$ZX_TMP/broken.err")" = 1 ] || zx_fail "windows: a bad des.txt said: $(cat "$ZX_TMP/broken.err")"
grep -q '^des.txt' "$ZX_TMP/broken.err" || zx_fail "windows: the line does not name des.txt: $(cat "$ZX_TMP/broken.err")"
grep -q $'\r' "$ZX_TMP/broken.err" && zx_fail "windows: a CR in the message"
echo "ok: windows bad des.txt: $(cat "$ZX_TMP/broken.err")"

# The zip unpacked into a fresh folder, started from another working
# directory: the data files are found beside the exe.
fresh=$ZX_TMP/fresh
mkdir "$fresh"
(cd "$fresh" && unzip -q "$windows.zip")
zw_fresh_server
export SDL_AUDIODRIVER=dummy
ZX_BIN=$fresh/$(basename "$windows")/zentharax.exe
zx_launch
zx_until_start_screen >/dev/null
zx_keydown Escape
zx_wait_exit 15
[ "$ZX_STATUS" = 0 ] || zx_fail "windows: the unzipped game ended with status $ZX_STATUS"
echo "ok: windows zip unpacked elsewhere starts and finds its data"
