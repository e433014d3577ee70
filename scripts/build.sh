#!/usr/bin/env bash
# Configures and builds one preset (default: the normal build), installing
# what it needs: the build and dev package sets (tests, sanitizers, fuzzing,
# benchmarks), or build and package for the package preset. SIVIA_JOBS caps
# the build jobs (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
preset=${1:-default}
jobs=$(buildJobs)
case $preset in
  package) bash scripts/deps.sh build package ;;
  *) bash scripts/deps.sh build dev ;;
esac
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --parallel "$jobs"
