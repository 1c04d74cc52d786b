#!/usr/bin/env bash
# Installs what is missing, builds the three configurations and runs every test: the unit and
# conformance tests over the simulation, the conformance and end-to-end tests under Wine, and a
# few seconds of each fuzzing target (scripts/fuzz.sh runs them for long).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
bash scripts/setup.sh

cmake --preset native >/dev/null
cmake --build --preset native -j"$jobs"
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j"$jobs"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$jobs"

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
