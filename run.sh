#!/usr/bin/env bash
# Installs what is missing, builds, lays out dist/ and starts the client
# (which starts the collector).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
./scripts/build.sh
export QTWEBENGINE_DISABLE_SANDBOX=1
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting the client on a virtual display (Xvfb)."
  exec xvfb-run -a dist/newsdesk
fi
exec dist/newsdesk
