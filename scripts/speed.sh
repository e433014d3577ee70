#!/usr/bin/env bash
# The whole renderer process for "Data" at q = 4 (680x441 PNG) next to the
# floor of the same q, in rounds that alternate the two: the floor from
# sivia-bench (median of 3), then the process on each thread count with
# hyperfine (mean of 10 runs after 2 warm-ups). Release build. THREADS
# lists the thread counts (default "1 4 15"), ROUNDS the rounds (default 3),
# SIVIA_JOBS the build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
jobs=$(buildJobs)
bash scripts/deps.sh build dev
cmake --preset release >/dev/null
cmake --build --preset release --parallel "$jobs" --target sivia-bench sivia-render >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

floorMs() {
  build/release/bench/sivia-bench --benchmark_filter='^BM_Floor/4$' --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, '$1 ~ /_median"?$/ { print $3 }'
}

processMs() {
  hyperfine --shell=none --warmup 2 --runs 10 --export-csv "$work/p.csv" \
    "build/release/render/sivia-render --view data --outliers 4 --threads $1 --output $work/d.png" \
    >/dev/null 2>"$work/hyperfine.log"
  awk -F, 'NR == 2 { printf "%.1f", $2 * 1000 }' "$work/p.csv"
}

echo "| round | floor | threads | process | process / floor |"
echo "|---|---|---|---|---|"
for round in $(seq "${ROUNDS:-3}"); do
  floor=$(floorMs)
  for threads in ${THREADS:-1 4 15}; do
    process=$(processMs "$threads")
    awk -v r="$round" -v f="$floor" -v t="$threads" -v p="$process" \
      'BEGIN { printf "| %d | %.1f ms | %d | %.1f ms | %.3f |\n", r, f, t, p, p / f }'
  done
done
