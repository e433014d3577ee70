#!/usr/bin/env bash
# Builds the window and the renderer (installing only what they need) and
# opens the window. Exit status: the window's own when it opened; 2 when
# there is no display (the build is done and the message says how to draw
# off screen instead); 1 when the set-up or the build failed. SIVIA_JOBS caps
# the build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
jobs=$(buildJobs) || exit 1
bash scripts/deps.sh build
cmake --preset default >/dev/null
cmake --build --preset default --parallel "$jobs" --target sivia sivia-render
# Qt tries Wayland first when WAYLAND_DISPLAY is set, then X11 (XWayland
# included) when DISPLAY is set.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  out=${HOME:-/tmp}
  case $out/ in "$PWD"/*) out=/tmp ;; esac
  echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so no window." >&2
  echo "Run this script from a desktop session, or draw a view off screen:" >&2
  echo "  $PWD/build/default/render/sivia-render --view parameters --outliers 2" \
    "--output $out/sivia-parameters.png" >&2
  echo "(--view data for the measurements; --help for the rest)" >&2
  exit 2
fi
exec build/default/app/sivia "$@"
