#!/usr/bin/env bash
# The real zentharax.exe under Wine, run from the unpacked zip as a player
# has it: the start screen and the title checked against the font, C, Space,
# play, Enter drawing a laser beam; the new-game chord in the disk-audio
# capture; a bad data file refused with its one line and status 1; and the
# zip unpacked into a folder with an accented name, started from somewhere
# else; with no sound device, status 255 and what to do.
# Needs ZX_WINDOWS_BUILD (the unpacked zip) and the zip beside it.
source "$(dirname "$0")/lib.sh"
zx_start_xvfb
ZX_RUNTIME=windows

# Classic SDL scales nothing: the game scales its window itself, by 3 on
# the display's 1280 x 1024, crisp.
zw_fresh_server
SDL_AUDIODRIVER=dummy zx_launch
start=$(zx_until_start_screen)
[ "$(zx_size "$start")" = 960x720 ] || zx_fail "windows: the window is $(zx_size "$start")"
$ZX_CHECK crisp "$start" 3 0 0 320 240 || zx_fail "windows: the start screen is not in crisp 3 x 3 blocks"
zx_keydown Escape
zx_wait_exit 15
echo "ok: windows start screen scaled by 3, crisp"

# The rest unscaled: the screenshots keep up with the game.
export SDL12COMPAT_WINDOW_SCALING=1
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
# A beam runs along row 106, right of the ship's nose at x 56.
if $ZX_CHECK beam "$play" 96 116 60 24 >/dev/null; then zx_fail "windows: a beam before any Enter"; fi
# A press, then screenshots for half a second; pressed again while no beam
# shows, as a beam can go by between two captures under Wine (a held Enter
# with bursts of captures lost the ship before the first burst). Bounded:
# an Enter that draws nothing still fails.
fired=""
for _ in $(seq 20); do
  zx_key Return
  for _ in $(seq 10); do
    zx_shot "$ZX_TMP/fired.png" 2>/dev/null && $ZX_CHECK beam "$ZX_TMP/fired.png" 96 116 60 24 >/dev/null && fired=1 && break 2
    sleep 0.05
  done
done
[ -n "$fired" ] || zx_fail "windows: Enter never drew a laser beam (20 presses)"
echo "ok: windows play, Enter draws a laser beam"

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
# Without the game kept above, whose entry the damaged file would also leave out.
find "$WINEPREFIX/drive_c/users" -path '*/AppData/Roaming/zentharax' -prune -exec rm -rf {} +
zw_fresh_server
(cd "$broken" && SDL_AUDIODRIVER=dummy wine ./zentharax.exe >"$ZX_TMP/broken.out" 2>"$ZX_TMP/broken.err") && status=0 || status=$?
[ "$status" = 1 ] || zx_fail "windows: a bad des.txt ended with status $status"
[ "$(wc -l <"$ZX_TMP/broken.err")" = 1 ] || zx_fail "windows: a bad des.txt said: $(cat "$ZX_TMP/broken.err")"
grep -q '^zentharax: des.txt' "$ZX_TMP/broken.err" || zx_fail "windows: the line does not name des.txt: $(cat "$ZX_TMP/broken.err")"
grep -q $'\r' "$ZX_TMP/broken.err" && zx_fail "windows: a CR in the message"
echo "ok: windows bad des.txt: $(cat "$ZX_TMP/broken.err")"

# The zip unpacked into a folder whose name is not ASCII, started from
# another working directory: the data files are found beside the exe, and
# a message names the folder as Windows does, accents and backslashes.
fresh="$ZX_TMP/Jeux vidéo"
mkdir "$fresh"
(cd "$fresh" && unzip -q "$windows.zip")
unpacked=$fresh/$(basename "$windows")
mv "$unpacked/des.txt" "$ZX_TMP/des.txt.aside"
zw_fresh_server
(cd "$ZX_TMP" && timeout 30 wine "$unpacked/zentharax-sim.exe" --passes 1 2>"$ZX_TMP/missing.err") && zx_fail "windows: no des.txt and yet status 0"
said="des.txt: not found in the working directory or $(winepath -w "$unpacked")"
grep -qF "$said" "$ZX_TMP/missing.err" || zx_fail "windows: without des.txt the message is $(cat "$ZX_TMP/missing.err"), not $said"
echo "ok: windows names the non-ASCII folder: $(cat "$ZX_TMP/missing.err")"
mv "$ZX_TMP/des.txt.aside" "$unpacked/des.txt"

export SDL_AUDIODRIVER=dummy
ZX_BIN=$unpacked/zentharax.exe
zx_launch
zx_until_start_screen >/dev/null
zx_keydown Escape
zx_wait_exit 15
[ "$ZX_STATUS" = 0 ] || zx_fail "windows: the game in Jeux vidéo ended with status $ZX_STATUS: $(cat "$ZX_TMP/stderr")"
echo "ok: windows zip unpacked into Jeux vidéo, started from elsewhere, finds its data"

# No sound device at all (Wine without its audio drivers): status 255 and
# a line that tells a Windows player what to do; --no-sound then plays.
unset SDL_AUDIODRIVER
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winealsa.drv,winepulse.drv,wineoss.drv="
zw_fresh_server
status=0
timeout 30 wine "$unpacked/zentharax.exe" >/dev/null 2>"$ZX_TMP/silent.err" || status=$?
[ "$status" = 255 ] || zx_fail "windows: with no sound device the status is $status: $(cat "$ZX_TMP/silent.err")"
grep -qF "zentharax: no sound device could be opened; connect or turn on speakers or headphones (Settings, Sound, Output), or start zentharax.exe --no-sound to play without sound" \
  "$ZX_TMP/silent.err" || zx_fail "windows: with no sound device the game said: $(cat "$ZX_TMP/silent.err")"
zw_fresh_server
zx_launch --no-sound
zx_until_start_screen >/dev/null
zx_keydown Escape
zx_wait_exit 15
[ "$ZX_STATUS" = 0 ] || zx_fail "windows: --no-sound ended with status $ZX_STATUS: $(cat "$ZX_TMP/stderr")"
echo "ok: windows with no sound device: status 255, '$(tail -n 1 "$ZX_TMP/silent.err")'; --no-sound plays"
