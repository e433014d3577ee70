#!/usr/bin/env bash
# Configures and builds one preset (default: the normal build), installing
# every set of Debian packages the builds, tests and checks use.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
bash scripts/deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --parallel "$(nproc)"
