#!/usr/bin/env bash
# The same run gives the same bytes: a parameters run (q = 2) and a data run
# (q = 3) at 680x441, rendered twice in the normal build, once in the
# sanitizer build and once in the optimised build, must write identical
# traces and PNGs. A contraction or fast-math creeping into one build shows
# here. The data trace is 1.7 GB, so traces are compared by SHA-256 as they
# stream; on a difference the two are streamed again through cmp to show
# where. SIVIA_DEFAULT_BUILD, SIVIA_SANITIZE_BUILD and SIVIA_RELEASE_BUILD
# name other build folders of those configurations, used as they are.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A dirs=(
  [default]=${SIVIA_DEFAULT_BUILD:-}
  [sanitize]=${SIVIA_SANITIZE_BUILD:-}
  [release]=${SIVIA_RELEASE_BUILD:-}
)
for preset in default sanitize release; do
  if [ -z "${dirs[$preset]}" ]; then
    bash scripts/build.sh "$preset" >/dev/null
    dirs[$preset]=build/$preset
  fi
done

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# label, build folder, view, q, and to where the trace goes.
render() {
  "$2/render/sivia-render" --view "$3" --outliers "$4" --size 680x441 \
    --output "$work/$1-$3.png" --trace -
}

renderDigest() {
  render "$@" | sha256sum | cut -d' ' -f1 >"$work/$1-$3.sha"
}

labels=(default-1 default-2 sanitize release)
buildOf() {
  case $1 in
    default-*) echo "${dirs[default]}" ;;
    *) echo "${dirs[$1]}" ;;
  esac
}

runs=("parameters 2" "data 3")
pids=()
for label in "${labels[@]}"; do
  for run in "${runs[@]}"; do
    read -r view q <<<"$run"
    renderDigest "$label" "$(buildOf "$label")" "$view" "$q" &
    pids+=($!)
  done
done
status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
if [ $status -ne 0 ]; then
  echo "determinism: a render failed" >&2
  exit 1
fi

for run in "${runs[@]}"; do
  read -r view q <<<"$run"
  reference=default-1
  same=1
  for label in "${labels[@]:1}"; do
    if ! cmp "$work/$reference-$view.png" "$work/$label-$view.png"; then
      echo "determinism: $view q=$q: the PNG of $label differs from $reference" >&2
      same=0
    fi
    if ! cmp -s "$work/$reference-$view.sha" "$work/$label-$view.sha"; then
      echo "determinism: $view q=$q: the trace of $label differs from $reference:" >&2
      cmp <(render "$reference" "$(buildOf "$reference")" "$view" "$q") \
        <(render "$label" "$(buildOf "$label")" "$view" "$q") >&2 || true
      same=0
    fi
  done
  if [ $same -eq 0 ]; then
    status=1
    continue
  fi
  echo "$view q=$q identical: PNG $(sha256sum <"$work/$reference-$view.png" | cut -c1-16)…," \
    "trace $(cut -c1-16 "$work/$reference-$view.sha")… in ${labels[*]}"
done
exit $status
