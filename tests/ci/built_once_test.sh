#!/usr/bin/env bash
# script/built_once.sh: a library built once per machine. The first build is
# kept; a fresh checkout gets the kept copy without building, exactly as
# built; another key builds again; "off" keeps nothing; a failed build fails
# and keeps nothing.
set -euo pipefail
source "$(dirname "$0")/../../script/built_once.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ZX_BUILD_CACHE=$work/cache

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# build PREFIX: a stand-in for configure && make install, counting its runs.
build() {
  echo run >>"$work/runs"
  mkdir -p "$1/lib" "$1/include"
  echo "library $KEY" >"$1/lib/libthing.a"
  echo header >"$1/include/thing.h"
}
runs() { [ -e "$work/runs" ] && wc -l <"$work/runs" || echo 0; }

# case CHECKOUT KEY RUNS-AFTER: built_once into CHECKOUT/prefix with KEY;
# then the build has run RUNS-AFTER times in all, and the prefix holds what
# the build makes for KEY, and nothing of the cache's own.
case_() {
  local prefix=$work/$1/prefix
  KEY=$2 built_once "$prefix" thing "$2" build "$prefix" >"$work/out"
  [ "$(runs)" = "$3" ] || fail "$1, key $2: the build ran $(runs) times, not $3"
  [ "$(cat "$prefix/lib/libthing.a")" = "library $2" ] && [ -e "$prefix/include/thing.h" ] ||
    fail "$1, key $2: the prefix holds $(find "$prefix" | sort)"
  [ ! -e "$prefix/.complete" ] || fail "$1, key $2: the cache's mark came along"
}
case_ first v1 1
case_ fresh v1 1
grep -q "the copy built before" "$work/out" || fail "the copy was taken without saying so: $(cat "$work/out")"
case_ other v2 2
case_ again v2 2
echo "ok: built once for each key, copied whole into a fresh checkout"

ZX_BUILD_CACHE=off
rm -f "$work/runs"
case_ uncached1 v1 1
case_ uncached2 v1 2
echo "ok: with ZX_BUILD_CACHE=off every checkout builds"

ZX_BUILD_CACHE=$work/cache2
broken() { mkdir -p "$1/lib"; false; }
status=0
(built_once "$work/broken/prefix" thing v1 broken "$work/broken/prefix") >/dev/null 2>&1 || status=$?
[ $status != 0 ] || fail "a failed build counted as built"
[ -z "$(ls -A "$work/cache2" 2>/dev/null)" ] || fail "a failed build was kept: $(ls -A "$work/cache2")"
echo "ok: a failed build fails and is not kept"
