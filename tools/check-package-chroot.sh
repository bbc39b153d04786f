#!/usr/bin/env bash
# Runs tools/check-package.sh on a clean Debian 12 system: a minimal chroot
# made with debootstrap, where nothing but the package's own depends (and the
# virtual X server and xdotool the check drives it with) is installed. This is
# what a user's fresh machine meets: apt-get must find every library the
# package needs from its computed depends alone. Needs root, debootstrap and
# the network (Debian's archive). Takes a few minutes; not part of the test
# command.
#
#   tools/check-package-chroot.sh [FILE.deb] [CHROOT_DIR]
#
# FILE.deb defaults to a fresh `./dev package`; CHROOT_DIR defaults to
# build/chroot (made on the first run and reused).
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "check-package-chroot: needs root" >&2; exit 2; }
deb=${1:-}
root=${2:-build/chroot}
if [ -z "$deb" ]; then
  ./dev package
  deb=$(ls -t build/release/dataentry_*.deb | head -n1)
fi
deb=$(realpath "$deb")
mkdir -p "$root"
root=$(realpath "$root")

if [ ! -f "$root/etc/debian_version" ]; then
  command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap
  echo "== debootstrap into $root"
  debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian >/dev/null
fi

mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
}
trap cleanup EXIT
for m in proc sys dev dev/pts; do
  mkdir -p "$root/$m"
  case "$m" in
    proc) mount -t proc proc "$root/proc" ;;
    sys) mount -t sysfs sys "$root/sys" ;;
    *) mount --bind "/$m" "$root/$m" ;;
  esac
  mounted+=("$root/$m")
done
cp /etc/resolv.conf "$root/etc/resolv.conf"

rm -rf "$root/tmp/check"
mkdir -p "$root/tmp/check/tools"
cp tools/check-package.sh "$root/tmp/check/tools/"
cp "$deb" "$root/tmp/check/"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root DEBIAN_FRONTEND=noninteractive "$@"; }

echo "== the check's own tools (a virtual X server and xdotool)"
in_root apt-get update -qq
in_root apt-get install -y -qq --no-install-recommends xvfb xauth xdotool >/dev/null
echo "== tools/check-package.sh in the chroot"
in_root bash /tmp/check/tools/check-package.sh "/tmp/check/$(basename "$deb")"
