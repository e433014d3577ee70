#!/usr/bin/env bash
# Runs every fuzz target that CMake defines for the given number of seconds
# (default 60), each from its committed seed corpus when it has one. Findings
# go to build/fuzz/findings. SIVIA_JOBS caps the build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
seconds=${1:-60}
jobs=$(buildJobs)
bash scripts/deps.sh build dev
cmake --preset fuzz >/dev/null
mapfile -t targets < <(grep -v '^$' build/fuzz/fuzz-targets.txt)
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no fuzz target defined" >&2
  exit 1
fi
cmake --build --preset fuzz --parallel "$jobs" --target "${targets[@]}"
mkdir -p build/fuzz/findings
status=0
for target in "${targets[@]}"; do
  name=${target#fuzz_}
  work=build/fuzz/corpus/$name
  mkdir -p "$work"
  corpora=("$work")
  [ -d "tests/fuzz/corpus/$name" ] && corpora+=("tests/fuzz/corpus/$name")
  echo "$target: ${seconds}s" >&2
  if ! ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1 \
      "build/fuzz/tests/fuzz/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="build/fuzz/findings/$name-" "${corpora[@]}" \
      >"build/fuzz/$name.log" 2>&1; then
    echo "$target found a problem:" >&2
    tail -n 40 "build/fuzz/$name.log" >&2
    status=1
  else
    grep -E "stat::number_of_executed_units" "build/fuzz/$name.log" >&2 || true
  fi
done
exit $status
