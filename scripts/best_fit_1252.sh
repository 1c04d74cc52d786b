#!/usr/bin/env bash
# Regenerates platform/sim/best_fit_1252.inc from what Wine answers: builds the dumping program
# with mingw-w64 and runs it under Wine in a private prefix.
# Usage: bash scripts/best_fit_1252.sh
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
i686-w64-mingw32-g++-posix -O1 -static -o "$work/best_fit_1252.exe" "$here/best_fit_1252.cpp"
bash "$here/wine-run.sh" "$work/best_fit_1252.exe" >"$work/table.inc"
{
  echo "// $(wine --version)"
  tr -d '\r' <"$work/table.inc"
} >"$here/../platform/sim/best_fit_1252.inc"
