#!/usr/bin/env bash
# Builds everything in the normal build and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh default
ctest --preset default --parallel "$(nproc)"
