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
  # ctest's JUnit report counts the tests run and failed, whatever its closing text says.
  report=$(mktemp)
  ctest --preset "$preset" -j"$jobs" --output-junit "$report" 2>&1 || status=1
  counts=$(/usr/bin/python3 - "$report" <<'PY' || true
import sys
import xml.etree.ElementTree as ET
suite = ET.parse(sys.argv[1]).getroot()
run = int(suite.get("tests", 0)) - int(suite.get("skipped", 0)) - int(suite.get("disabled", 0))
bad = int(suite.get("failures", 0))
print(run, bad)
PY
)
  rm -f "$report"
  if [ -z "$counts" ]; then
    echo "test: no report from the $preset tests" >&2
    status=1
    continue
  fi
  read -r total bad <<<"$counts"
  passed=$((passed + total - bad))
  failed=$((failed + bad))
done
[ "$failed" -eq 0 ] || status=1
echo "tests: $passed passed, $failed failed"
exit "$status"
