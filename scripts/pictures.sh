#!/usr/bin/env bash
# Takes the README's pictures of both windows under Wine, into docs/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j"$(nproc)" >/dev/null
python3 tests/e2e/pictures.py --build build/win32 --out docs
