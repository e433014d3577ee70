#!/usr/bin/env bash
# Memory checks of sivia-render in the normal build:
#  - memcheck reports no error and no definitely or indirectly lost block for
#    a parameters run at q = 3 (picture and trace) and a data run at q = 1.
#    Nothing is suppressed; Qt's own still-reachable blocks are not errors.
#  - a run's peak is its picture (4 bytes a pixel) plus a small constant:
#    the heap peak (massif) at most 1 MiB above the picture at 680x441 and
#    4000x3000, and the process's peak resident size growing by the picture's
#    growth, within 2 MiB.
#  - a box export is streamed: the heap peak of --boxes (CSV, and JSON with
#    --certify) at most 1 MiB above that of --summary for the same paving,
#    which keeps the same boxes; the export itself runs to megabytes.
# Prints the figures as a Markdown table. SIVIA_DEFAULT_BUILD names another
# build folder of the normal configuration, used as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${SIVIA_DEFAULT_BUILD:-}" ]; then
  bash scripts/build.sh default >/dev/null
fi
render=${SIVIA_DEFAULT_BUILD:-build/default}/render/sivia-render
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

heapSlack=$((1024 * 1024))
rssSlack=$((2 * 1024 * 1024))
status=0

memcheck() {
  local name=$1
  shift
  local code=0
  # 99 is memcheck's own verdict; any other non-zero status is the renderer's.
  valgrind --tool=memcheck --error-exitcode=99 --leak-check=full \
    --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect,possible \
    --log-file="$work/$name.log" "$render" "$@" >/dev/null 2>"$work/$name.err" || code=$?
  if [ $code -eq 0 ]; then
    echo "memcheck $name: $(grep -oE 'ERROR SUMMARY: [0-9]+ errors' "$work/$name.log");" \
      "$(grep -oE '(definitely|indirectly|possibly) lost: [0-9,]+ bytes' "$work/$name.log" | paste -sd ';' -)"
  else
    echo "memcheck $name FAILED (status $code):" >&2
    cat "$work/$name.err" "$work/$name.log" >&2
    status=1
  fi
}

memcheck parameters-q3 --view parameters --outliers 3 --output "$work/p.png" --trace "$work/p.txt"
memcheck data-q1 --view data --outliers 1 --output "$work/d.png"

# A run whose renderer failed measures nothing: say so and stop.
renderFailed() {
  echo "$1: sivia-render $2 exited with status $3:" >&2
  cat "$4" >&2
  exit 1
}

# Highest heap size over the run, in bytes.
heapPeak() {
  local status=0
  valgrind --tool=massif --peak-inaccuracy=0.1 --massif-out-file="$work/massif" \
    "$render" "$@" >/dev/null 2>"$work/massif.err" || status=$?
  [ $status -eq 0 ] || renderFailed massif "$*" $status "$work/massif.err"
  grep -oE 'mem_heap_B=[0-9]+' "$work/massif" | cut -d= -f2 | sort -n | tail -n 1
}

# Peak resident size of the process, in bytes.
maxRss() {
  local status=0
  /usr/bin/time -f '%M' -o "$work/rss" "$render" "$@" >/dev/null 2>"$work/time.err" || status=$?
  [ $status -eq 0 ] || renderFailed time "$*" $status "$work/time.err"
  echo $(($(tail -n 1 "$work/rss") * 1024))
}

mib() {
  awk -v b="$1" 'BEGIN { printf "%.2f MiB", b / 1048576 }'
}

echo
echo "| run | size | picture | heap peak | heap peak − picture | max RSS |"
echo "|---|---|---|---|---|---|"
for run in "parameters 3" "data 1"; do
  read -r view q <<<"$run"
  declare -A rss=() picture=()
  for size in 680x441 4000x3000; do
    args=(--view "$view" --outliers "$q" --size "$size" --output "$work/m.png")
    picture[$size]=$((${size%x*} * ${size#*x} * 4))
    heap=$(heapPeak "${args[@]}") || exit 1
    rss[$size]=$(maxRss "${args[@]}") || exit 1
    extra=$((heap - picture[$size]))
    echo "| $view q=$q | $size | $(mib "${picture[$size]}") | $(mib "$heap") | $(mib "$extra") | $(mib "${rss[$size]}") |"
    if [ "$extra" -gt "$heapSlack" ] || [ "$extra" -lt 0 ]; then
      echo "$view q=$q at $size: heap peak $heap is not the picture ${picture[$size]} plus at most $heapSlack" >&2
      status=1
    fi
  done
  growth=$((rss[4000x3000] - rss[680x441]))
  pictureGrowth=$((picture[4000x3000] - picture[680x441]))
  off=$((growth - pictureGrowth))
  echo "|  | growth | $(mib "$pictureGrowth") |  |  | $(mib "$growth") ($(mib "$off") off) |"
  if [ "${off#-}" -gt "$rssSlack" ]; then
    echo "$view q=$q: resident size grew by $growth for a picture growth of $pictureGrowth" >&2
    status=1
  fi
  unset rss picture
done

echo
echo "| run | --summary heap peak | --boxes heap peak | export |"
echo "|---|---|---|---|"
for run in "csv --resolution 0.001" "json --certify"; do
  read -r format knobs <<<"$run"
  read -ra args <<<"--outliers 4 $knobs"
  summaryHeap=$(heapPeak "${args[@]}" --summary "$work/s.json") || exit 1
  boxesHeap=$(heapPeak "${args[@]}" --boxes "$work/b.$format") || exit 1
  exported=$(stat -c %s "$work/b.$format")
  echo "| q=4 $format $knobs | $(mib "$summaryHeap") | $(mib "$boxesHeap") | $(mib "$exported") |"
  if [ $((boxesHeap - summaryHeap)) -gt "$heapSlack" ]; then
    echo "q=4 $format $knobs: --boxes peaks at $boxesHeap, --summary at $summaryHeap" >&2
    status=1
  fi
done
exit $status
