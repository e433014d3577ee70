#!/usr/bin/env bash
# Installs the Debian packages of the given sets when any is missing:
#   build    what building and running the window and the renderer need
#   package  what building the Debian package adds (scripts/package.sh)
#   dev      what the tests, the checks, the benchmarks and CI add
# Without an argument, all three. As root it runs apt-get itself, otherwise
# through sudo; without either it prints the line it would run and fails.
set -euo pipefail
source "${BASH_SOURCE[0]%/*}/lib.sh"

build=(cmake g++ ninja-build pkg-config qt6-base-dev libgl-dev qt6-svg-dev libmpfi-dev
  libgif-dev fonts-dejavu-core qt6-wayland)
package=(dpkg-dev file help2man)
# help2man again: the tests read the manual pages it makes; locales: a test
# generates a German locale; shared-mime-info and libglib2.0-bin: a test
# types the problem files as a file manager does.
dev=(libgtest-dev libgmock-dev libbenchmark-dev clang-14 clang-format libclang-rt-14-dev
  valgrind time poppler-utils lintian desktop-file-utils hyperfine locales help2man
  shared-mime-info libglib2.0-bin)

sets=("$@")
[ ${#sets[@]} -eq 0 ] && sets=(build package dev)
wanted=()
for set in "${sets[@]}"; do
  case $set in
    build) wanted+=("${build[@]}") ;;
    package) wanted+=("${package[@]}") ;;
    dev) wanted+=("${dev[@]}") ;;
    *)
      echo "deps.sh: unknown set '$set'; accepted: build, package, dev" >&2
      exit 2
      ;;
  esac
done

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

update=(apt-get update -qq)
install=(env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends
  "${missing[@]}")
if ! rootPrefix; then
  echo "Missing Debian packages: ${missing[*]}. Run as root:" >&2
  echo "  ${update[*]} && ${install[*]}" >&2
  exit 1
fi
echo "Installing ${missing[*]}" >&2
"${asRoot[@]}" "${update[@]}"
"${asRoot[@]}" "${install[@]}"
