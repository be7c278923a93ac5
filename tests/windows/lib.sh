# Shared helpers for the Windows tests: the end-to-end helpers, with the
# programs of the unpacked zip run under Wine in a prefix of our own.
windows=${ZX_WINDOWS_BUILD:?the unpacked Windows zip (script/windows makes it)}
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh" "$windows/zentharax.exe"
ZX_LAUNCHER=wine
export WINEDEBUG=-all
export WINEPREFIX=${ZX_WINEPREFIX:-$(dirname "$windows")/wine}
# No Mono or Gecko installer prompts, and no menu entries or icons made on
# the desktop outside the prefix for what an installer puts in the Start menu.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# Wine's server outlives each program and keeps its key state: a fresh one
# for each launch, or the last run's held Escape counts again.
zw_fresh_server() { wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true; }

zw_sim() { wine "$windows/zentharax-sim.exe" "$@"; }

# A new prefix takes Wine several seconds to set up: do it before anything
# is timed, not inside the first launch.
if [ ! -e "$WINEPREFIX/system.reg" ]; then
  wineboot --init >/dev/null 2>&1 || zx_fail "Wine could not set up $WINEPREFIX"
  wineserver -w
fi
