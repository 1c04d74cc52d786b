#!/usr/bin/env bash
# Takes the README's pictures of both windows under Wine, into docs/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/prepare.sh
prepare --quiet win32
python3 tests/e2e/pictures.py --build build/win32 --out docs
