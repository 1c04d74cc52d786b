#!/usr/bin/env bash
# Installs what is missing, builds the programs and shows the probe's window under Wine: on
# $DISPLAY until it is closed, or headless with its report printed and a screenshot saved.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/prepare.sh

prepare win32

build=build/win32
show=(python3 tests/e2e/winehost.py show --caption Testeur)
if [ -n "${DISPLAY:-}" ]; then
  exec "${show[@]}" --display "$DISPLAY" -- "$build/sysprobe.exe"
fi
exec "${show[@]}" --screenshot "$build/sysprobe.png" -- "$build/sysprobe.exe"
