#!/usr/bin/env bash
# The exe's resources as Windows reads them (a probe built here, run under
# Wine): the version, the manifest, and the icon at each size, pixel for
# pixel the game's own pictures in data/icons.
# Needs ZX_WINDOWS_BUILD (the unpacked zip).
source "$(dirname "$0")/lib.sh"
root=$(cd "$(dirname "$0")/../.." && pwd)
zx_start_xvfb

x86_64-w64-mingw32-g++-posix -std=c++20 -municode -static -O1 -o "$ZX_TMP/resource_probe.exe" \
  "$root/tests/windows/resource_probe.cpp" -lversion -lgdi32 || zx_fail "resources: the probe does not build"
version=$(sed -n 's/^project(zentharax VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
timeout 60 wine "$ZX_TMP/resource_probe.exe" "$(winepath -w "$windows/zentharax.exe")" >"$ZX_TMP/probe.out" ||
  zx_fail "resources: the probe could not open zentharax.exe"
python3 "$root/tests/windows/resources_check.py" "$ZX_TMP/probe.out" "$root/data/icons/hicolor" "$version"
