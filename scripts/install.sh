#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh) and installs it with
# apt-get: as root itself, otherwise through sudo; without either it prints
# the line to run as root and fails.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
bash scripts/package.sh >/dev/null
debs=(build/package/sivia_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "install: expected one package in build/package, found: ${debs[*]}" >&2
  exit 1
fi
# apt-get takes a package file by a path with a slash.
install=(env DEBIAN_FRONTEND=noninteractive apt-get install -y "$PWD/${debs[0]}")
if ! rootPrefix; then
  echo "Built ${debs[0]}; install it as root:" >&2
  echo "  ${install[*]}" >&2
  exit 1
fi
echo "Installing ${debs[0]}" >&2
"${asRoot[@]}" "${install[@]}"
