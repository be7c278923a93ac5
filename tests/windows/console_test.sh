#!/usr/bin/env bash
# zentharax.exe started as Explorer starts it, with no console and no
# standard handles (a launcher built here, run under Wine): a failure shows
# the line a console would have shown in a message box, success shows none,
# and no start leaves a file in %TEMP%.
# Needs ZX_WINDOWS_BUILD (the unpacked zip).
source "$(dirname "$0")/lib.sh"
root=$(cd "$(dirname "$0")/../.." && pwd)
zx_start_xvfb

x86_64-w64-mingw32-g++-posix -std=c++20 -municode -static -O1 -o "$ZX_TMP/detached_launch.exe" \
  "$root/tests/windows/detached_launch.cpp" || zx_fail "console: the launcher does not build"
temp=$(winepath -u "$(wine cmd /c echo %TEMP% | tr -d '\r')")
[ -d "$temp" ] || zx_fail "console: no %TEMP% at $temp"

broken=$ZX_TMP/broken
mkdir "$broken"
cp "$windows"/* "$broken/"
head -n 5 "$windows/des.txt" >"$broken/des.txt"
no_audio="$WINEDLLOVERRIDES;winealsa.drv,winepulse.drv,wineoss.drv="

# CASE DIRECTORY DLL-OVERRIDES ARGS: the failures with the line a console shows.
cases=(
  "damaged-data $broken $WINEDLLOVERRIDES"
  "no-sound-device $windows $no_audio"
  "help $windows $WINEDLLOVERRIDES --help"
)
for entry in "${cases[@]}"; do
  expected=""
  read -r name dir overrides args <<<"$entry"
  # The same start from a console, for what it says and its status.
  zw_fresh_server
  status=0
  # shellcheck disable=SC2086  # args: words or none
  (cd "$dir" && WINEDLLOVERRIDES=$overrides timeout 60 wine ./zentharax.exe $args \
    >/dev/null 2>"$ZX_TMP/$name.console") || status=$?
  find "$temp" -mindepth 1 -delete
  zw_fresh_server
  detached=0
  # shellcheck disable=SC2086
  (cd "$dir" && WINEDLLOVERRIDES=$overrides timeout 60 wine "$ZX_TMP/detached_launch.exe" ./zentharax.exe $args \
    >"$ZX_TMP/$name.boxes") || detached=$?
  [ "$detached" = "$status" ] || zx_fail "console: $name: status $detached without a console, $status with one"
  if [ "$status" = 0 ]; then
    [ ! -s "$ZX_TMP/$name.boxes" ] || zx_fail "console: $name succeeded and showed $(cat "$ZX_TMP/$name.boxes")"
  else
    [ -s "$ZX_TMP/$name.console" ] || zx_fail "console: $name failed (status $status) with nothing to say"
    # The box's lines as the launcher joins them.
    expected="box ZENTHARAX: $(sed ':a;N;$!ba;s/\n/ \/ /g' "$ZX_TMP/$name.console")"
    [ "$(cat "$ZX_TMP/$name.boxes")" = "$expected" ] ||
      zx_fail "console: $name showed '$(cat "$ZX_TMP/$name.boxes")', not '$expected'"
  fi
  left=$(find "$temp" -mindepth 1)
  [ -z "$left" ] || zx_fail "console: $name left $left in %TEMP%"
  echo "ok: console: $name without a console: status $status, ${expected:-no box}"
done
