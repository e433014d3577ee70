#!/usr/bin/env bash
# Builds the Debian package (build/package/sivia_VERSION_ARCH.deb), installing
# what building it needs. Install it with: sudo apt install ./build/package/sivia_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build package
cmake --preset package >/dev/null
cmake --build --preset package --parallel "$(nproc)"
cpack --preset package
