#!/usr/bin/env bash
# Builds the Debian package (build/package/sivia_VERSION_ARCH.deb), installing
# what building it needs (the build and package sets); scripts/install.sh
# installs it. SIVIA_JOBS caps the build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
jobs=$(buildJobs)
bash scripts/deps.sh build package
cmake --preset package >/dev/null
cmake --build --preset package --parallel "$jobs"
cpack --preset package
