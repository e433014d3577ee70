#!/usr/bin/env bash
# Builds everything in the normal build and runs every test, installing the
# build and dev package sets. SIVIA_JOBS caps the build and test jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
jobs=$(buildJobs)
bash scripts/build.sh default
ctest --preset default --parallel "$jobs"
