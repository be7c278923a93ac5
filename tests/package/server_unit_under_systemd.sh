#!/usr/bin/env bash
# The score server's package under a real systemd, where the machine's own
# init is not systemd (a container): a fresh Debian root made by debootstrap,
# the package installed with its dependencies, and systemd booted as PID 1 of
# its own PID, mount, network, UTS, IPC and cgroup namespaces in that root.
# Checks that the unit starts the server as its own user with its sandboxing,
# that a kept game sent to it is verified and stays after a restart, that a
# killed server is started again and that a stop ends it cleanly.
# Run by hand, as root, with the Debian mirror reachable (not part of
# script/test: it downloads a base system).
#   tests/package/server_unit_under_systemd.sh DEB KEPT-GAME.replay
# ZX_SYSTEMD_ROOT=DIR reuses (or leaves) a root made before.
set -euo pipefail
deb=$(realpath "${1:?usage: $0 zentharax-server_VERSION_amd64.deb kept-game.replay}")
replay=$(realpath "${2:?usage: $0 zentharax-server_VERSION_amd64.deb kept-game.replay}")
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
root=${ZX_SYSTEMD_ROOT:-$work/root}
booted=
cleanup() {
  if [ -n "$booted" ] && kill -0 "$booted" 2>/dev/null; then
    kill -s SIGRTMIN+4 "$(pgrep -P "$booted" -x systemd || echo "$booted")" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$booted" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$booted" 2>/dev/null || true
  fi
  # systemd's own cgroup outlives it (the namespace's root is the machine's).
  [ -n "$made_scope" ] && rmdir /sys/fs/cgroup/unified/init.scope 2>/dev/null || true
  rm -rf "$work"
}
made_scope=
trap cleanup EXIT

if [ ! -x "$root/lib/systemd/systemd" ]; then
  debootstrap --variant=minbase --include=systemd,systemd-sysv,curl,procps bookworm "$root" http://deb.debian.org/debian \
    >"$work/debootstrap.log" 2>&1 || fail "debootstrap: $(tail -5 "$work/debootstrap.log")"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"
# A root used before starts with no scores.
rm -rf "$root/var/lib/zentharax-server" "$root/var/lib/private/zentharax-server"
cp "$deb" "$root/tmp/server.deb"
cp "$replay" "$root/root/game.replay"
chroot "$root" apt-get -qq update >/dev/null
chroot "$root" apt-get -qq install -y --no-install-recommends /tmp/server.deb >"$work/install.log" 2>&1 ||
  fail "install: $(tail -5 "$work/install.log")"
chroot "$root" systemctl enable zentharax-server >/dev/null 2>&1
# Nothing here is a terminal or a login.
chroot "$root" systemctl mask console-getty.service getty@tty1.service systemd-logind.service >/dev/null 2>&1

[ -d /sys/fs/cgroup/unified/init.scope ] || made_scope=yes
cat >"$work/boot" <<EOF
set -e
mount --bind "$root" "$root"
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount -t cgroup2 cgroup2 "$root/sys/fs/cgroup"
mount -t tmpfs tmpfs "$root/run"
mount -t tmpfs tmpfs "$root/tmp"
mount --rbind /dev "$root/dev"
exec chroot "$root" env container=zentharax-test /lib/systemd/systemd --unit=multi-user.target
EOF
unshare --pid --fork --mount --uts --ipc --net --cgroup --propagation private bash "$work/boot" >"$work/boot.log" 2>&1 &
booted=$!
inside() { nsenter -t "$(pgrep -P "$booted" -x systemd)" -a -r -w "$@"; }
state=
for _ in $(seq 100); do
  state=$(inside systemctl is-system-running 2>/dev/null || true)
  case $state in running | degraded) break ;; esac
  sleep 0.2
done
[ "$state" = running ] || fail "systemd is $state: $(inside systemctl --failed --no-pager 2>&1 || cat "$work/boot.log")"
echo "ok: systemd booted, system running"

show() { inside systemctl show zentharax-server -p "$1" --value; }
[ "$(show ActiveState)" = active ] || fail "the unit is $(show ActiveState): $(inside journalctl -u zentharax-server --no-pager)"
pid=$(show MainPID)
[ "$(inside ps -o user= -p "$pid")" = zentharax-server ] || fail "the server runs as $(inside ps -o user= -p "$pid")"
echo "ok: zentharax-server.service active, pid $pid, user zentharax-server"

api=http://127.0.0.1:8080/api
for _ in $(seq 50); do inside curl -sf "$api/scores" >/dev/null && break; sleep 0.1; done
taken=$(inside curl -sf -H 'Content-Type: text/plain' --data-binary @/root/game.replay "$api/games?name=unit") ||
  fail "the game was not taken"
[[ $taken == '{"id":1,"status":"queued"}' ]] || fail "the first game was taken as $taken"
game=
for _ in $(seq 150); do
  game=$(inside curl -sf "$api/games/1")
  [[ $game == *'"status":"queued"'* ]] || break
  sleep 0.2
done
[[ $game == *'"status":"verified"'* ]] || fail "the game was not verified: $game"
echo "ok: a kept game verified: $game"

inside systemctl kill -s SIGKILL zentharax-server
for _ in $(seq 50); do
  [ "$(show NRestarts)" = 1 ] && [ "$(show ActiveState)" = active ] && break
  sleep 0.1
done
[ "$(show NRestarts)" = 1 ] || fail "a killed server was not started again"
for _ in $(seq 50); do inside curl -sf "$api/scores" >/dev/null && break; sleep 0.1; done
[[ $(inside curl -sf "$api/scores") == *'"total":1'* ]] || fail "the verified game is gone after the restart"
echo "ok: killed with SIGKILL, started again by systemd, the game still ranked"

inside systemctl stop zentharax-server
[ "$(show Result)" = success ] && [ "$(show ExecMainStatus)" = 0 ] ||
  fail "the stop ended with $(show Result), status $(show ExecMainStatus)"
echo "ok: stopped cleanly (status 0)"
inside systemctl poweroff >/dev/null 2>&1 || true
for _ in $(seq 100); do kill -0 "$booted" 2>/dev/null || break; sleep 0.1; done
kill -0 "$booted" 2>/dev/null && fail "systemd did not power off"
booted=
echo "server_unit_under_systemd: all checks passed"
