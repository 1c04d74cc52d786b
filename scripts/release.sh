#!/usr/bin/env bash
# Builds the two programs for release into one folder, with their SHA-256 checksums:
#   bash scripts/release.sh [--no-install] [OUTPUT_FOLDER]      (default: release/)
# The build is reproducible: the same sources give the same bytes, wherever they are built.
# --no-install: install no missing package, fail instead (as the tests run it).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/prepare.sh

install=()
if [ "${1:-}" = "--no-install" ]; then
  install=(--no-install)
  shift
fi
output=${1:-release}
build=${RELEASE_BUILD_DIR:-build/release}

prepare "${install[@]}" --quiet --dir "$build" win32 sysprobe purger

mkdir -p "$output"
cp "$build/sysprobe.exe" "$build/purger.exe" "$output/"
(cd "$output" && sha256sum sysprobe.exe purger.exe >SHA256SUMS)
cat "$output/SHA256SUMS"
