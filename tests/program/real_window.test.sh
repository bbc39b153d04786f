#!/usr/bin/env bash
# The program in a real window under a virtual X server of this test's own:
# Xvfb picks a free display itself (-displayfd), so tests running at the same
# time never share one, and is ended by its process id on every path.
#   $1: the build directory
set -euo pipefail
build=${1:?build directory}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 0; }
done
program="$build/program/dataentry"
work=$(mktemp -d)
cd "$work"
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>display.txt 2>xvfb.log &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s display.txt ] && break
  sleep 0.1
done
[ -s display.txt ] || { echo "Xvfb did not start"; cat xvfb.log; exit 1; }
DISPLAY=":$(head -n1 display.txt)" DATAENTRY_PROGRAM="$program" SDL_VIDEODRIVER=x11 \
  timeout 300 "$build/tests/test_program" --gtest_filter='RealWindow.*'
