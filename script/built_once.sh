# Third-party libraries built from Debian's source packages (SDL 1.2 for
# Windows, zlib for the browser) are the same for every checkout of the
# machine: they are built once and kept in the user's cache, so that a fresh
# clone copies them instead of building them again. Source it, then:
#   built_once DIR NAME KEY COMMAND...
# fills DIR (an install prefix, absent or empty) with what COMMAND builds
# into it, or with the cached copy made under the same NAME and KEY (say,
# the source package's and the compiler's versions). ZX_BUILD_CACHE moves
# the cache; set it to "off" to build every time.
built_once() {
  local dir=$1 name=$2 key=$3 cache=${ZX_BUILD_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zentharax}
  shift 3
  local kept part
  kept=$cache/$name-$(printf '%s' "$key" | sha256sum | cut -c1-16)
  if [ "$cache" != off ] && [ -e "$kept/.complete" ]; then
    echo "== $name: the copy built before ($kept)"
    rm -rf "$dir" && mkdir -p "$dir"
    if cp -a "$kept/." "$dir/"; then
      rm -f "$dir/.complete"
      return 0
    fi
    echo "$name: the copy could not be taken, so it is built"
    rm -rf "$dir"
  fi
  "$@" || return
  [ "$cache" != off ] || return 0
  # Kept whole or not at all: copied aside, then moved in under its name,
  # unless another checkout kept one meanwhile.
  mkdir -p "$cache"
  part=$(mktemp -d "$cache/.$name.XXXXXX")
  if cp -a "$dir/." "$part/" && touch "$part/.complete"; then
    mv -T "$part" "$kept" 2>/dev/null || true
  fi
  rm -rf "$part"
}
