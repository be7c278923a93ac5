#!/usr/bin/env bash
# script/lint in a tree without git (unpacked from an archive): it checks the
# tree's own scripts and leaves out the directories .gitignore names, as it
# does in a git checkout; a .gitignore it cannot apply so stops it.
set -euo pipefail
source_root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

tree=$work/tree
mkdir -p "$tree/script" "$tree/tools" "$tree/build-x" "$tree/node_modules/p"
cp "$source_root/script/lint" "$source_root/script/bootstrap" "$tree/script/"
cp "$source_root/.shellcheckrc" "$tree/"
printf 'build/\nbuild-*/\nnode_modules/\n' >"$tree/.gitignore"
# SC2086 (an unquoted variable) in a file ShellCheck must see, and in files
# of ignored directories it must not.
# shellcheck disable=SC2016  # the scripts' own text, expanded when they run
finding='#!/usr/bin/env bash
echo $1'
# shellcheck disable=SC2016  # as above
printf '#!/usr/bin/env bash\necho "$1"\n' >"$tree/tools/clean.sh"
printf '%s\n' "$finding" >"$tree/build-x/left-out.sh"
printf '%s\n' "$finding" >"$tree/node_modules/p/left-out.sh"

# run: script/lint shell in the tree, with git hidden from it as well.
run() { PATH=$work/no-git:$PATH "$tree/script/lint" shell >"$work/out" 2>&1; }
mkdir "$work/no-git"
printf '#!/bin/sh\necho "git: not installed" >&2\nexit 127\n' >"$work/no-git/git"
chmod +x "$work/no-git/git"

run || fail "the clean tree failed: $(cat "$work/out")"
grep -q 'left-out' "$work/out" && fail "an ignored directory was checked: $(cat "$work/out")"

# A script without the .sh suffix, found by its #! line.
printf '%s\n' "$finding" >"$tree/tools/faulty"
run && fail "the finding in tools/faulty passed"
grep -q 'tools/faulty:2:.*SC2086' "$work/out" || fail "tools/faulty's finding not named: $(cat "$work/out")"
rm "$tree/tools/faulty"

printf '*.log\n' >>"$tree/.gitignore"
run && fail "a .gitignore pattern the tree cannot apply passed"
grep -q "\*.log is not a directory" "$work/out" || fail "the pattern not named: $(cat "$work/out")"
echo "ok: script/lint without git: the tree's scripts checked, ignored directories left out"
