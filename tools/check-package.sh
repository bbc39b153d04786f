#!/usr/bin/env bash
# Checks the Debian package as a user would meet it: describes it (dpkg -I,
# with its computed depends), installs it with apt-get, starts the installed
# `dataentry` under a virtual X server of its own until its window shows,
# checks the desktop entry and the icons, then removes it and checks that
# nothing is left. Needs root (or sudo), Xvfb and xdotool. Meant for a clean
# machine, chroot or container; on a developer's machine it installs into
# /usr and removes it again.
#
#   tools/check-package.sh [FILE.deb]     (default: build one with ./dev package)
set -euo pipefail
cd "$(dirname "$0")/.."
deb=${1:-}
if [ -z "$deb" ]; then
  ./dev package
  deb=$(ls -t build/release/dataentry_*.deb | head -n1)
fi
deb=$(realpath "$deb")
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

echo "== dpkg -I"
info=$(dpkg -I "$deb")
echo "$info"
grep -q '^ Depends: .*lib' <<<"$info" || { echo "FAIL: no shared-library depends"; exit 1; }

echo "== install"
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb"
for f in /usr/bin/dataentry /usr/bin/dataentry-script /usr/bin/dspacket /usr/bin/formtool \
         /usr/share/applications/dataentry.desktop /usr/share/icons/hicolor/16x16/apps/dataentry.png \
         /usr/share/icons/hicolor/256x256/apps/dataentry.png; do
  [ -e "$f" ] || { echo "FAIL: $f is not installed"; exit 1; }
done
grep -q '^Categories=Office;Database;' /usr/share/applications/dataentry.desktop

echo "== start under Xvfb"
work=$(mktemp -d)
xvfb_pid= program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill -9 "$program_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
/usr/bin/dataentry 2>"$work/err" &
program_pid=$!
if ! timeout 20 xdotool search --sync --onlyvisible --name '^Form1$' >/dev/null; then
  echo "FAIL: no window"; cat "$work/err"; exit 1
fi
kill -TERM "$program_pid"
wait "$program_pid" && status=0 || status=$?
program_pid=
[ "$status" -eq 0 ] || { echo "FAIL: the program ended with $status on SIGTERM"; exit 1; }

echo "== remove"
as_root env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq dataentry
for f in /usr/bin/dataentry /usr/share/applications/dataentry.desktop; do
  [ ! -e "$f" ] || { echo "FAIL: $f is left after removal"; exit 1; }
done
echo "package check: OK"
