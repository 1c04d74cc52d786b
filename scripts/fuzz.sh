#!/usr/bin/env bash
# The long fuzzing run: builds the fuzzing targets (preset fuzz) and runs each for RUNS inputs
# (default 1,000,000), all at once, keeping each target's corpus in build/fuzz/corpus/ so that a
# later run goes on from it. Prints each target's figures; exits 1 if any target failed, with
# the input that made it fail in build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/prepare.sh

runs=${1:-1000000}
prepare --quiet fuzz

out=build/fuzz
mkdir -p "$out/corpus" "$out/artifacts" "$out/logs"
# The targets the build lists (fuzz/CMakeLists.txt).
mapfile -t targets <"$out/fuzz_targets.txt"

pids=()
for target in "${targets[@]}"; do
  mkdir -p "$out/corpus/$target"
  "$out/$target" -runs="$runs" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/$target-" "$out/corpus/$target" \
    >"$out/logs/$target.log" 2>&1 &
  pids+=($!)
done

status=0
printf '%-16s %10s %8s %9s %8s %8s %7s %8s  %s\n' target runs seconds "execs/s" cov ft corpus "rss MB" result
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  log="$out/logs/$target.log"
  if wait "${pids[$i]}"; then result=ok; else result="FAILED (see $log)"; status=1; fi
  executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  seconds=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n 1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log" | tail -n 1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corpus=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")
  printf '%-16s %10s %8s %9s %8s %8s %7s %8s  %s\n' "$target" "${executed:--}" "${seconds:--}" \
    "${speed:--}" "${cov:--}" "${ft:--}" "${corpus:--}" "${rss:--}" "$result"
done
exit "$status"
