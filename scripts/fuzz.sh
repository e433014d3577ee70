#!/usr/bin/env bash
# Runs every fuzz target for the given number of seconds (default 60), each
# starting from its committed seed corpus. Findings go to build/fuzz/findings.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bash scripts/deps.sh
cmake --preset fuzz >/dev/null
targets=()
for seeds in tests/fuzz/corpus/*/; do targets+=("fuzz_$(basename "$seeds")"); done
cmake --build --preset fuzz --parallel "$(nproc)" --target "${targets[@]}"
mkdir -p build/fuzz/findings
status=0
for seeds in tests/fuzz/corpus/*/; do
  name=$(basename "$seeds")
  work=build/fuzz/corpus/$name
  mkdir -p "$work"
  echo "fuzz_$name: ${seconds}s" >&2
  if ! ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1 \
      "build/fuzz/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="build/fuzz/findings/$name-" "$work" "$seeds" \
      >"build/fuzz/$name.log" 2>&1; then
    echo "fuzz_$name found a problem:" >&2
    tail -n 40 "build/fuzz/$name.log" >&2
    status=1
  else
    grep -E "stat::number_of_executed_units" "build/fuzz/$name.log" >&2 || true
  fi
done
exit $status
