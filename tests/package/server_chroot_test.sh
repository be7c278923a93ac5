#!/usr/bin/env bash
# The server package's life in a fresh Debian 12 root (as root), under a
# stand-in for a running systemd that records what the maintainer scripts
# ask of it: installed, the unit is enabled and started; upgraded, restarted
# and never stopped; removed, stopped, the scores kept; purged, no unit link
# or state of it left (one made by `systemctl enable` too), nor the scores.
#   tests/package/server_chroot_test.sh build-server-package/zentharax-server_*.deb FRESH_ROOT
set -euo pipefail
deb=$(realpath "${1:?usage: $0 path/to/zentharax-server_VERSION_amd64.deb FRESH_ROOT}")
fresh=${2:?usage: $0 DEB FRESH_ROOT}
fail() { echo "FAIL: $*" >&2; exit 1; }
root=$(mktemp -d)
chmod 755 "$root"  # apt fetches as its own user
work=$(mktemp -d)
trap 'rm -rf --one-file-system "$root" "$work"' EXIT
cp -a "$fresh/." "$root/"
cp /etc/resolv.conf "$root/etc/resolv.conf"
in_root() { chroot "$root" env PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }

# systemd as the scripts see it: running (its directory in /run), a unit
# enabled while its link is there (made by a preset or an enable, which
# Debian's presets make the same), active from a start to a stop. Each call
# is one line of /calls. (In /usr/bin, where apt's dpkg looks; a fresh
# root has no systemd of its own.)
[ ! -e "$root/usr/bin/systemctl" ] || fail "$fresh has a systemctl of its own"
mkdir -p "$root/run/systemd/system"
cat >"$root/usr/bin/systemctl" <<'EOF'
#!/bin/sh
echo "$*" >>/calls
link=/etc/systemd/system/multi-user.target.wants/zentharax-server.service
for word; do
  case $word in
    is-enabled) [ -L $link ] && echo enabled && exit 0; echo disabled; exit 1 ;;
    is-active) [ -e /run/active ]; exit ;;
    preset | enable) mkdir -p "${link%/*}" && ln -sf /lib/systemd/system/zentharax-server.service $link; exit ;;
    disable) rm -f $link; exit 0 ;;
    start | restart) touch /run/active; exit 0 ;;
    stop) rm -f /run/active; exit 0 ;;
  esac
done
EOF
chmod 755 "$root/usr/bin/systemctl"
# calls: the calls since the last look, without the queries.
calls() {
  grep -v -e is-enabled -e is-active "$root/calls" 2>/dev/null | tr -s ' ' || true
  rm -f "$root/calls"
}
unit=zentharax-server.service
link=$root/etc/systemd/system/multi-user.target.wants/$unit

# A later version of the same package, to upgrade to.
version=$(dpkg-deb -f "$deb" Version)
dpkg-deb -R "$deb" "$work/next"
sed -i "s/^Version: .*/Version: $version+1/" "$work/next/DEBIAN/control"
dpkg-deb -b --root-owner-group "$work/next" "$root/tmp/next.deb" >/dev/null
cp "$deb" "$root/tmp/server.deb"

in_root apt-get update -qq
in_root apt-get install -y -qq --no-install-recommends /tmp/server.deb >"$work/apt.log" 2>&1 ||
  fail "install: $(cat "$work/apt.log")"
[ -L "$link" ] || fail "installed, the unit is not enabled"
got=$(calls)
[[ $got == *"start $unit"* ]] || fail "installed, the unit was not started: $got"
in_root getent passwd zentharax-server >/dev/null || fail "installed, no zentharax-server user"
echo "ok: installed: zentharax-server enabled and started"

mkdir -p "$root/var/lib/zentharax-server"
echo scores >"$root/var/lib/zentharax-server/scores.db"
in_root dpkg -i /tmp/next.deb >"$work/dpkg.log" 2>&1 || fail "upgrade: $(cat "$work/dpkg.log")"
got=$(calls)
[[ $got == *"restart $unit"* ]] || fail "upgraded, the unit was not restarted: $got"
[[ $got != *"stop $unit"* ]] || fail "upgraded, the unit was stopped: $got"
[ -L "$link" ] || fail "upgraded, the unit is no longer enabled"
echo "ok: upgraded: restarted, never stopped"

in_root dpkg -r zentharax-server >"$work/dpkg.log" 2>&1 || fail "remove: $(cat "$work/dpkg.log")"
got=$(calls)
[[ $got == *"stop $unit"* ]] || fail "removed, the unit was not stopped: $got"
[ ! -e "$root/run/active" ] || fail "removed, the unit still runs"
[ -e "$root/var/lib/zentharax-server/scores.db" ] || fail "removed, the scores are gone"
echo "ok: removed: stopped, the scores kept"

# Enabled by hand meanwhile, as `systemctl enable` does; then purged.
mkdir -p "$(dirname "$link")"
ln -sf "/lib/systemd/system/$unit" "$link"
in_root dpkg -P zentharax-server >"$work/dpkg.log" 2>&1 || fail "purge: $(cat "$work/dpkg.log")"
left=$(cd "$root" && find etc/systemd var/lib/systemd var/lib/zentharax-server -name '*zentharax*' 2>/dev/null || true)
[ -z "$left" ] || fail "purged, left: $left"
[ ! -e "$root/var/lib/zentharax-server" ] || fail "purged, the scores are still there"
echo "ok: purged: no unit link, no state, no scores"
