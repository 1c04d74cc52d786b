#!/usr/bin/env bash
# Installs what is missing, builds the three configurations and runs every test: the unit and
# conformance tests over the simulation, the conformance and end-to-end tests under Wine, and a
# few seconds of each fuzzing target (scripts/fuzz.sh runs them for long).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/prepare.sh

jobs=$(nproc)
# The native build first: the Wine worlds take their worlds from its worlds_run.
for preset in native win32 fuzz; do
  prepare "$preset"
done

status=0
passed=0
failed=0
for preset in native win32 fuzz; do
  log=$(mktemp)
  ctest --preset "$preset" -j"$jobs" 2>&1 | tee "$log" || status=1
  # "100% tests passed, 0 tests failed out of 42"
  summary=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
  rm -f "$log"
  if [ -z "$summary" ]; then
    echo "test: no summary from the $preset tests" >&2
    status=1
    continue
  fi
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
  bad=$(sed -E 's/.*, ([0-9]+) tests? failed.*/\1/' <<<"$summary")
  passed=$((passed + total - bad))
  failed=$((failed + bad))
done
[ "$failed" -eq 0 ] || status=1
echo "tests: $passed passed, $failed failed"
exit "$status"
