#!/usr/bin/env bash
# Installs the Debian packages the build, the programs, the tests and the package
# (scripts/package.sh) need.
# Only what is missing is installed, so a second run costs a few milliseconds.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-webengine-dev qt6-webengine-dev-tools
  qt6-charts-dev qt6-multimedia-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  libgl1-mesa-dev
  libsqlite3-dev sqlite3 libcurl4-openssl-dev libxml2-dev
  libpq-dev postgresql
  mdbtools-dev libzip-dev libxlsxwriter-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  xvfb xauth openbox fonts-noto-cjk
  qt6-qpa-plugins libqt6sql6-sqlite qt6-translations-l10n
  dpkg-dev file desktop-file-utils appstream
  libreoffice-calc-nogui  # soffice --headless --convert-to: the spreadsheet round-trip tests
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi
