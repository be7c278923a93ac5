#!/usr/bin/env bash
# The package on a fresh Debian 12 (as root; it makes a minimal Debian root
# with debootstrap unless given one, and fetches the runtimes into it):
#   tests/package/chroot_test.sh build-package/zentharax_*.deb [FRESH_ROOT]
# Twice, once on classic SDL 1.2 and once on sdl12-compat's shim: the
# runtime installed, then the package with dpkg -i, zentharax --version and
# the start screen in the window (on this machine's Xvfb), then dpkg -r
# leaves the root as it was before the package came.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
deb=$(realpath "${1:?usage: $0 path/to/zentharax_VERSION_amd64.deb [FRESH_ROOT]}")
root=$(mktemp -d)
chmod 755 "$root"  # apt fetches as its own user
if [ -n "${2:-}" ]; then
  cp -a "$2/." "$root/"
else
  debootstrap --variant=minbase bookworm "$root" >"$root.debootstrap.log"
fi
# (lib.sh wants a file for the game; the one in the root is named later.)
source "$here/../e2e/lib.sh" "$deb"
source "$here/../e2e/installed_game.sh"
mount -t proc proc "$root/proc"
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
leave_root() {
  umount "$root/tmp/.X11-unix" "$root/proc" 2>/dev/null || true
  # Never through a mount still in place: the display's sockets are the host's.
  if ! mountpoint -q "$root/tmp/.X11-unix" && ! mountpoint -q "$root/proc"; then
    rm -rf --one-file-system "$root" "$root.debootstrap.log"
  fi
  zx_cleanup
}
trap leave_root EXIT
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
in_root() { chroot "$root" env PATH=/usr/games:/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }
in_root apt-get update -qq

# Everything in the root but what changes by itself.
listing() {
  (cd "$root" && find . -xdev -path ./proc -prune -o -path ./tmp -prune -o -path ./var/cache -prune \
    -o -path ./var/log -prune -o -path ./var/lib/apt -prune -o -path ./var/lib/dpkg -prune -o -print | sort)
}

zx_start_xvfb
export SDL_AUDIODRIVER=dummy SDL12COMPAT_WINDOW_SCALING=1
ZX_LAUNCHER="chroot $root"

# The package's dependencies but SDL's, which each runtime below provides.
mapfile -t others < <(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/(.*)//; s/|.*//; s/ //g' | grep -v '^libsdl1\.2')

for runtime in libsdl1.2debian libsdl1.2-compat-shim; do
  # The package's other dependencies come with the runtime, as apt would
  # bring them: what dpkg -i then adds is the package alone.
  in_root apt-get install -y -qq --no-install-recommends "$runtime" "${others[@]}" >"$ZX_TMP/apt.log" 2>&1 ||
    zx_fail "$runtime: $(cat "$ZX_TMP/apt.log")"
  listing >"$ZX_TMP/before"
  in_root dpkg -i "/tmp/$(basename "$deb")" >/dev/null
  echo "$runtime: $(in_root zentharax --version)"
  # shellcheck disable=SC2016  # dpkg-query's own fields, not the shell's
  in_root dpkg-query -W -f='${db:Status-Abbrev} ${Package} ${Version}\n' 'libsdl1.2*' | sed -n 's/^ii  /  installed: /p'
  zx_mark_font "$root/usr/share/games/zentharax/charset.txt"
  zx_expect_start_screen "installed on $runtime" /usr/games/zentharax "$root/usr/share/games/zentharax/charset.txt"
  in_root dpkg -r zentharax >/dev/null
  listing >"$ZX_TMP/after"
  diff "$ZX_TMP/before" "$ZX_TMP/after" || zx_fail "$runtime: dpkg -r left the root otherwise than it was"
  echo "ok: $runtime: dpkg -r leaves nothing behind"
done
