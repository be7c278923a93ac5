#!/usr/bin/env bash
# The installer under Wine, as a player without administrator rights has
# it: a silent install into the player's own profile, with a Start-menu
# entry and an uninstall entry for the player alone; the game started from
# the entry's target in its working directory; the player's scores kept by
# the installed simulator; then a silent uninstall that leaves nothing
# behind but those scores.
# Needs ZX_WINDOWS_BUILD (the unpacked zip) and ZX_WINDOWS_SETUP.
source "$(dirname "$0")/lib.sh"
setup=${ZX_WINDOWS_SETUP:?the installer (script/windows makes it)}
here=$(cd "$(dirname "$0")" && pwd)
zx_start_xvfb
# Unscaled, so that the screenshots keep up with the game.
export SDL_AUDIODRIVER=dummy SDL12COMPAT_WINDOW_SCALING=1
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\ZENTHARAX'
# What the player's profile holds: every name, but Wine's temporary files.
profile() { (cd "$WINEPREFIX/drive_c/users" && find . -path '*/Temp' -prune -o -print | sort); }
reg_value() { wine reg query "$key" /v "$1" 2>/dev/null | sed -n "s/^ *$1 *REG_SZ *//p" | tr -d '\r'; }

zw_fresh_server
profile >"$ZX_TMP/before"
timeout 60 wine "$setup" /S || zx_fail "installer: the silent install ended with status $?"
wineserver -w
place=$(reg_value InstallLocation)
[ -n "$place" ] || zx_fail "installer: no uninstall entry under $key"
local_app_data=$(timeout 30 wine cmd /c echo %LOCALAPPDATA% | tr -d '\r')
[ "$place" = "$local_app_data\\Programs\\ZENTHARAX" ] || zx_fail "installer: installed to $place, not the player's own Programs"
installed=$(winepath -u "$place")
for f in zentharax.exe zentharax-sim.exe zentharax-net.exe SDL.dll des.txt charset.txt icon.bmp README.txt Uninstall.exe; do
  [ -f "$installed/$f" ] || zx_fail "installer: no $f in $place"
done
cmp -s "$installed/zentharax.exe" "$windows/zentharax.exe" || zx_fail "installer: the installed zentharax.exe is not the zip's"
echo "ok: installer: silent install to $place, with its uninstall entry"

entry=$(find "$WINEPREFIX/drive_c/users" -path '*/Start Menu/Programs/ZENTHARAX.lnk' | head -n 1)
[ -n "$entry" ] || zx_fail "installer: no ZENTHARAX entry in the Start menu"
{ read -r target; read -r work_dir; } < <(python3 "$here/shortcut.py" "$entry")
if [ "$target" != "$place\\zentharax.exe" ] || [ "$work_dir" != "$place" ]; then
  zx_fail "installer: the Start-menu entry starts '$target' in '$work_dir'"
fi
zw_fresh_server
ZX_BIN=$(winepath -u "$target")
ZX_LAUNCH_DIR=$(winepath -u "$work_dir")
zx_launch
zx_until_start_screen >/dev/null
zx_keydown Escape
zx_wait_exit 15
[ "$ZX_STATUS" = 0 ] || zx_fail "installer: the game from the Start menu ended with status $ZX_STATUS: $(cat "$ZX_TMP/stderr")"
echo "ok: installer: the Start-menu entry starts the game in its folder"

# The player's own data: scores kept by the installed simulator.
wine "$installed/zentharax-sim.exe" --bot --passes 20000 --keep-scores >/dev/null || zx_fail "installer: the installed simulator failed"
app_data=$(winepath -u "$(timeout 30 wine cmd /c echo %APPDATA% | tr -d '\r')")
[ -f "$app_data/zentharax/scores.txt" ] || zx_fail "installer: no scores kept in $app_data/zentharax"

uninstall=$(reg_value QuietUninstallString)
[ "$uninstall" = "\"$place\\Uninstall.exe\" /S" ] || zx_fail "installer: the quiet uninstall is '$uninstall'"
zw_fresh_server
timeout 60 wine "$place\\Uninstall.exe" /S || zx_fail "installer: the silent uninstall ended with status $?"
wineserver -w  # the uninstaller runs on from a copy of itself
[ -z "$(reg_value InstallLocation)" ] || zx_fail "installer: the uninstall entry stays"
[ -f "$app_data/zentharax/scores.txt" ] || zx_fail "installer: the uninstall took the player's scores"
profile >"$ZX_TMP/after"
left=$(comm -13 "$ZX_TMP/before" "$ZX_TMP/after" | grep -v '/AppData/Roaming/zentharax' || true)
[ -z "$left" ] || zx_fail "installer: the uninstall left $left"
grep -qi 'zentharax' "$WINEPREFIX/user.reg" && zx_fail "installer: the registry still names the game: $(grep -i zentharax "$WINEPREFIX/user.reg" | head -n 3)"
echo "ok: installer: the silent uninstall leaves nothing but the player's scores"
