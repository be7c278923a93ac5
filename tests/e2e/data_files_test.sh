#!/usr/bin/env bash
# The data files as a player meets them: found beside the program from any
# working directory, drawn on the start, title and play screens, and a clear
# one-line stop for a missing or malformed file.
source "$(dirname "$0")/lib.sh"
zx_start_xvfb
export SDL_AUDIODRIVER=dummy
# Pixels are read where the game draws them: an unscaled window.
export SDL12COMPAT_WINDOW_SCALING=1
zx_runtime classic
white=$(zx_palette 0xFF)

# From an empty working directory the files beside the binary are used.
zx_launch
zx_window >/dev/null
zx_until_start_screen >/dev/null
# "Press" at text cell (3, 14): the P's top bar runs along pixel row 112.
zx_expect_pixel "$ZX_TMP/start.png" 25 112 "$white" "start screen text"
zx_expect_pixel "$ZX_TMP/start.png" 24 112 "0,0,0" "left of the P"
zx_key c
zx_until_title_screen >/dev/null
zx_key space
zx_until_play >/dev/null
if [ -n "${ZX_KEEP_SHOTS:-}" ]; then cp "$ZX_TMP"/{start,title,play}.png "$ZX_KEEP_SHOTS"/; fi
# The ground line (red at the start) somewhere in rows 170 to 228 of column 160.
ground=0
for y in $(seq 170 228); do
  [ "$(zx_pixel "$ZX_TMP/play.png" 160 "$y")" = "$(zx_palette 0xE0)" ] && ground=1
done
[ "$ground" = 1 ] || zx_fail "no ground line in column 160"
zx_keydown Escape
zx_wait_exit 10
[ "$ZX_STATUS" = 0 ] || zx_fail "Escape ended with status $ZX_STATUS"
echo "ok: started from an empty directory, text and ground drawn"

# expect_stop DESCRIPTION STATUS LINE: the game ended with STATUS and its
# standard error is exactly LINE.
expect_stop() {
  zx_wait_exit 10
  [ "$ZX_STATUS" = "$2" ] || zx_fail "$1: status $ZX_STATUS, stderr: $(cat "$ZX_TMP/stderr")"
  [ "$(cat "$ZX_TMP/stderr")" = "$3" ] || zx_fail "$1: stderr is '$(cat "$ZX_TMP/stderr")'"
  echo "ok: $1"
}

# A malformed file in the working directory wins over the good one beside
# the binary, and stops the game.
data=$(dirname "$ZX_BIN")
sed '5s/^\(.\{8\}\)./\1x/' "$data/des.txt" >"$ZX_TMP/des.txt"
zx_launch
expect_stop "a letter among the pixels" 1 "zentharax: des.txt:5: character 'x' at column 9 is not a pixel character '0' to '?'"
rm "$ZX_TMP/des.txt"

head -n 40 "$data/charset.txt" >"$ZX_TMP/charset.txt"
zx_launch
expect_stop "a short font" 1 "zentharax: charset.txt:41: the file ends here, but 96 lines are needed (character codes 32 to 127)"

# Lower-case hex only warns: the game runs.
sed '3s/^\(...\)8/\1a/' "$data/charset.txt" >"$ZX_TMP/charset.txt"
zx_launch
zx_window >/dev/null
zx_until_start_screen >/dev/null  # the start screen clears the Escape latch
zx_keydown Escape
zx_wait_exit 10
[ "$ZX_STATUS" = 0 ] || zx_fail "lower-case hex: status $ZX_STATUS"
[ "$(cat "$ZX_TMP/stderr")" = "zentharax: charset.txt:3: warning: character 'a' at column 4 is not a hex digit 0-9 or A-F; it counts as 0" ] ||
  zx_fail "lower-case hex: stderr is '$(cat "$ZX_TMP/stderr")'"
echo "ok: lower-case hex warns and the game runs"
rm "$ZX_TMP/charset.txt"

# The binary on its own, with no files anywhere it looks.
mkdir "$ZX_TMP/alone"
cp "$ZX_BIN" "$ZX_TMP/alone/"
ZX_BIN="$ZX_TMP/alone/zentharax"
zx_launch
zx_wait_exit 10
[ "$ZX_STATUS" = 1 ] || zx_fail "no data files: status $ZX_STATUS"
grep -qx "zentharax: des\.txt: not found in the working directory, $ZX_TMP/alone, $ZX_TMP/share/zentharax or /.*/zentharax" "$ZX_TMP/stderr" ||
  zx_fail "no data files: stderr is '$(cat "$ZX_TMP/stderr")'"
[ "$(wc -l <"$ZX_TMP/stderr")" = 1 ] || zx_fail "no data files: more than one line"
echo "ok: no data files anywhere gives status 1 and one line"
