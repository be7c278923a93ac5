#!/usr/bin/env bash
# The score server's Debian package as script/package-server makes it: named
# for its version, depending on adduser and the libraries dpkg-shlibdeps
# found, without lintian errors, with a systemd unit that systemd accepts,
# rates "OK" or safer, and that runs the packaged server as its own user.
# Unpacked into a fresh root and started from an empty directory, the
# packaged server and verifier (with the data files beside them) verify,
# rank and reject games that the real `zentharax --submit` sends.
#   tests/package/check_server_deb.sh DEB ZENTHARAX ZENTHARAX-SIM
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
deb=$(realpath "${1:?usage: $0 path/to/zentharax-server_VERSION_amd64.deb ZENTHARAX ZENTHARAX-SIM}")
game=$(realpath "$2") sim=$(realpath "$3")
source "$here/deb_fields.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root/fs"
mkdir "$root/control"
dpkg-deb -e "$deb" "$root/control"

deb_expect_fields "$deb" zentharax-server "$root" adduser 'libsqlite3-0 (>=' libpq5 'libssl3 (>=' 'libstdc++6 (>='

unit=$root/fs/lib/systemd/system/zentharax-server.service
[ -f "$unit" ] || fail "no systemd unit in the package"
grep -qx 'User=zentharax-server' "$unit" || fail "the unit does not run as the zentharax-server user"
exec_start=$(sed -n 's/^ExecStart=\([^ ]*\).*/\1/p' "$unit")
[ -x "$root/fs$exec_start" ] || fail "the unit starts $exec_start, which the package does not hold"
# systemd's own check, on a copy that starts the unpacked binary.
sed "s|^ExecStart=|ExecStart=$root/fs|" "$unit" >"$root/zentharax-server.service"
systemd-analyze verify --man=no "$root/zentharax-server.service" >"$root/verify" 2>&1 ||
  fail "systemd-analyze: $(cat "$root/verify")"
# Hardened to systemd's "OK" at least: an exposure of 4.9 or less.
systemd-analyze security --offline=yes --threshold=49 "$root/zentharax-server.service" >"$root/security" 2>&1 ||
  fail "systemd-analyze security: $(grep -e '^✗' -e 'Overall' "$root/security")"
grep -q 'adduser --system' "$root/control/postinst" || fail "postinst makes no system user"
sh -n "$root/control/postinst" && sh -n "$root/control/prerm" && sh -n "$root/control/postrm"
echo "ok: the unit runs $exec_start as zentharax-server, systemd accepts it and rates it $(sed -n 's/.*Overall exposure level for [^:]*: //p' "$root/security")"

# The packaged server, started away from any build directory's data files.
mkdir "$root/empty"
(cd "$root/empty" && bash "$here/../client/submit_test.sh" "$game" "$sim" "$root/fs$exec_start")
echo "ok: the packaged server verifies, ranks and rejects submitted games"
