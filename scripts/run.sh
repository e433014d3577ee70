#!/usr/bin/env bash
# Builds the program and opens its window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh default
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found. Without one, draw the views with the headless renderer:" >&2
  echo "  build/default/render/sivia-render --view parameters --outliers 2 --output paving.png" >&2
  exit 1
fi
exec build/default/app/sivia "$@"
