# Helpers for checking an installed copy of the game, for the install test
# and the package test. Source it after lib.sh.

# zx_expect_valid_share SHARE: the desktop entry, the metainfo and the man
# page under SHARE pass Debian's validators, and the page has every section
# a player looks for.
zx_expect_valid_share() {
  local desktop="$1/applications/zentharax.desktop" page="$1/man/man6/zentharax.6.gz" section option
  desktop-file-validate "$desktop" || zx_fail "desktop entry"
  grep -qx 'Categories=Game;ArcadeGame;' "$desktop" || zx_fail "desktop categories"
  appstreamcli validate --no-net "$1/metainfo/org.zentharax.zentharax.metainfo.xml" >"$ZX_TMP/appstream" ||
    zx_fail "metainfo: $(cat "$ZX_TMP/appstream")"
  man --warnings -l "$page" 2>"$ZX_TMP/man.err" | col -b >"$ZX_TMP/man.txt"
  [ ! -s "$ZX_TMP/man.err" ] || zx_fail "man page: $(cat "$ZX_TMP/man.err")"
  for section in NAME SYNOPSIS OPTIONS KEYS GAMEPAD ENVIRONMENT FILES "EXIT STATUS"; do
    grep -qx "$section" "$ZX_TMP/man.txt" || zx_fail "man page has no $section section"
  done
  for option in --record --replay --help --version; do
    grep -q -- "^ *$option" "$ZX_TMP/man.txt" || zx_fail "man page does not explain $option"
  done
}

# zx_mark_font CHARSET: gives the font's P the glyph of Q, so the start
# screen shows whether the game read this copy of the font and not another.
zx_mark_font() {
  local q
  q=$(sed -n 50p "$1" | cut -c3-18)
  sed -i "49s/^\(..\).\{16\}/\1$q/" "$1"
}

# zx_expect_start_screen WHAT BINARY CHARSET: the game, started from /, shows
# the start screen in CHARSET's font and quits on Escape with nothing on
# standard error.
zx_expect_start_screen() {
  # shellcheck disable=SC2034  # the game zx_launch (lib.sh) starts
  ZX_BIN=$2
  ZX_LAUNCH_DIR=/ zx_launch
  zx_window >/dev/null
  zx_shot_until "$1" text @ "$3" 3 14 "Press <Enter> to go full screen" >/dev/null
  zx_keydown Escape
  zx_wait_exit 10
  [ "$ZX_STATUS" = 0 ] || zx_fail "$1: status $ZX_STATUS, stderr: $(cat "$ZX_TMP/stderr")"
  [ ! -s "$ZX_TMP/stderr" ] || zx_fail "$1: stderr: $(cat "$ZX_TMP/stderr")"
  echo "ok: $1: the start screen, from /"
}
