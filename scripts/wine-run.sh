#!/usr/bin/env bash
# Runs one Windows program under Wine in a fresh private prefix and X display; exits with its code.
# Usage: wine-run.sh PROGRAM.exe [ARGS...]   (WINE_RUN_DISPLAY=:N uses that display instead)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
display=()
if [ -n "${WINE_RUN_DISPLAY:-}" ]; then
  display=(--display "$WINE_RUN_DISPLAY")
fi
exec python3 "$here/../tests/e2e/winehost.py" run "${display[@]}" -- "$@"
