#!/usr/bin/env bash
# Builds the two programs for release into one folder, with their SHA-256 checksums:
#   bash scripts/release.sh [OUTPUT_FOLDER]      (default: release/)
# The build is reproducible: the same sources give the same bytes, wherever they are built.
set -euo pipefail
cd "$(dirname "$0")/.."

output=${1:-release}
build=${RELEASE_BUILD_DIR:-build/release}

bash scripts/setup.sh
cmake --preset win32 -B "$build" >/dev/null
cmake --build "$build" --target sysprobe purger -j"$(nproc)" >/dev/null

mkdir -p "$output"
cp "$build/sysprobe.exe" "$build/purger.exe" "$output/"
(cd "$output" && sha256sum sysprobe.exe purger.exe >SHA256SUMS)
cat "$output/SHA256SUMS"
