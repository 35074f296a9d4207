#!/usr/bin/env bash
# Makes the Debian package newsdesk_<version>_amd64.deb from the project's own
# build (CPack; the dependencies are computed by dpkg-shlibdeps).
#
#   scripts/package.sh [OUT_DIR]                  builds first; the package goes
#                                                 into OUT_DIR (default build/)
#   scripts/package.sh --from BUILD_DIR OUT_DIR   packs an existing, complete build
#
# Install it with `apt-get install ./build/newsdesk_*_amd64.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
if [ "${1:-}" = --from ]; then
  build=$2
  shift 2
else
  scripts/deps.sh
  scripts/build.sh
fi
out=$(realpath -m "${1:-$build}")
mkdir -p "$out"
staging=$(mktemp -d "$out/.cpack-XXXXXX")
trap 'rm -rf "$staging"' EXIT
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$staging" >"$staging/cpack.log" 2>&1; then
  cat "$staging/cpack.log" >&2
  exit 1
fi
deb=$(find "$staging" -maxdepth 1 -name 'newsdesk_*.deb' -print -quit)
mv -f "$deb" "$out/"
echo "$out/$(basename "$deb")"
