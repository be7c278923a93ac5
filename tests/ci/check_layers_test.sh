#!/usr/bin/env bash
# tools/check_layers.py on a small tree of its own: includes down a layer, of
# a folder's own files and from a program into src/ pass; an include up or
# sideways, of a program from src/ or from another program, and one that
# climbs out with '..' are each named, and fail the check.
set -euo pipefail
check=$(cd "$(dirname "$0")/../../tools" && pwd)/check_layers.py
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# put FILE LINE: a file of the tree holding one include.
put() { mkdir -p "$tree/$(dirname "$1")" && echo "$2" >"$tree/$1"; }
put src/state/a.cpp '#include "platform/b.h"'
put src/app/a.cpp '#include "replay/b.h"'
put src/app/b.cpp '#include "app/a.h"'
put sim/main.cpp '#include "app/program.h"'
put server/main.cpp '#include "local.h"'
python3 "$check" --root "$tree" >"$tree/out" || fail "a tree of good includes: $(cat "$tree/out")"

# FILE INCLUDE SAYS: each bad include, alone in the good tree.
bad=(
  'src/state/c.cpp|#include "app/a.h"|includes app/, which is not below state/'
  'src/gfx/c.cpp|#include "sound/s.h"|includes sound/, which is not below gfx/'
  'src/app/c.cpp|#include "sim/bot.h"|includes the program sim/'
  'sim/c.cpp|#include "server/storage.h"|includes the program server/'
  'server/c.cpp|#include "../sim/bot.h"|climbs out of its folder'
  'src/nowhere/c.cpp|#include "state/a.h"|has no layer'
)
for case in "${bad[@]}"; do
  IFS='|' read -r file include says <<<"$case"
  put "$file" "$include"
  status=0
  python3 "$check" --root "$tree" >"$tree/out" || status=$?
  rm "$tree/$file"
  [ "$status" = 1 ] && grep -qF "$tree/$file: " "$tree/out" && grep -qF "$says" "$tree/out" ||
    fail "$file with $include: status $status: $(cat "$tree/out")"
done
echo "ok: good includes pass, ${#bad[@]} bad ones named"
