#!/usr/bin/env bash
# Photographs every window and dialog of the client on a virtual display with a
# window manager (Xvfb + openbox): one PNG per window, for looking at what a user
# sees. Not part of the tests.
#
#   scripts/shoot-windows.sh [OUT_DIR]        (default: shots/windows)
#
# Runs on a fresh copy of dist/ filled with sample data, every service host
# pointed at a closed loopback port. Like the client, it ends the user's running
# collectors ("gleanery") when it starts and stops its own.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-shots/windows}")
scripts/deps.sh
if [ ! -x build/tools/window_shots/window_shots ] || [ ! -x dist/newsdesk ]; then scripts/build.sh; fi
mkdir -p "$out"
home=$(mktemp -d)
cp -r dist/. "$home/"
{ echo; echo "[hosts]"; for k in 36NS BDNS PGNS SOBA SINABLOG SOGOUBLOG TYBBS BDTB ZOSO BINNS BDWB PGWB ZOSOWB TICKER STOCKTICKER HQ; do echo "$k=http://127.0.0.1:9"; done; } >> "$home/news.ini"

display=$((90 + RANDOM % 400))
while [ -e /tmp/.X11-unix/X$display ]; do display=$((display + 1)); done
Xvfb :$display -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
openbox_pid=
cleanup() {
  for p in $(grep -l -z "NEWSDESK_HOME=$home" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3); do kill "$p" 2>/dev/null || true; done
  [ -n "$openbox_pid" ] && kill "$openbox_pid" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$display ] && break; sleep 0.1; done
DISPLAY=:$display openbox >/dev/null 2>&1 & openbox_pid=$!
sleep 1
DISPLAY=:$display NEWSDESK_HOME="$home" NEWSDESK_PACE=0 QTWEBENGINE_DISABLE_SANDBOX=1 \
  build/tools/window_shots/window_shots "$out" 2>"$out/client-output.txt"
echo "pictures in $out"
