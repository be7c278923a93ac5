#!/usr/bin/env bash
# The Debian package as script/package makes it: named for its version, in
# section games, depending on the SDL 1.2 and C++ runtimes (and libcurl, for
# its network helper) as dpkg-shlibdeps found them, and without lintian
# errors. Unpacked into a fresh root, its desktop entry, metainfo and man
# page validate, and its game, started from /, shows the start screen in the
# font it was packaged with.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
deb=$(realpath "${1:?usage: $0 path/to/zentharax_VERSION_amd64.deb}")
root=$(mktemp -d)
dpkg-deb -x "$deb" "$root"
source "$here/../e2e/lib.sh" "$root/usr/games/zentharax"
source "$here/../e2e/installed_game.sh"
source "$here/deb_fields.sh"
fail() { zx_fail "$@"; }
mv "$root" "$ZX_TMP/root"
root="$ZX_TMP/root"

[ "$(dpkg-deb -f "$deb" Section)" = games ] || zx_fail "section $(dpkg-deb -f "$deb" Section)"
echo "ok: section games"
deb_expect_fields "$deb" zentharax "$ZX_TMP" 'libsdl1.2debian (>= 1.2.15)' 'libstdc++6 (>=' 'libc6 (>=' 'libcurl4 (>='

# The network helper comes with the game, and only it links a network or TLS
# library: playing loads none.
helper=$root/usr/libexec/zentharax/zentharax-net
[ -x "$helper" ] || zx_fail "no network helper at /usr/libexec/zentharax/zentharax-net"
[[ "$(ldd "$helper")" == *libcurl* ]] || zx_fail "the network helper links no libcurl: $(ldd "$helper")"
bash "$here/../client/no_network_libraries.sh" "$root/usr/games/zentharax" >/dev/null || zx_fail "the packaged game"
echo "ok: the network helper in /usr/libexec/zentharax, the game without network or TLS libraries"

zx_expect_valid_share "$root/usr/share"
echo "ok: desktop entry, metainfo and man page validate"
zx_start_xvfb
export SDL_AUDIODRIVER=dummy
zx_runtime classic
zx_mark_font "$root/usr/share/games/zentharax/charset.txt"
zx_expect_start_screen "the package unpacked" "$root/usr/games/zentharax" "$root/usr/share/games/zentharax/charset.txt"
