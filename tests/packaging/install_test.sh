#!/usr/bin/env bash
# scripts/install.sh in a copy of the scripts, against stand-ins for the
# package build, id, sudo and apt-get: root installs the built package with
# apt-get itself (no sudo needed), a user with sudo through sudo, a user
# with neither gets the exact line and a failure.
set -euo pipefail
scripts=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin=$work/bin
mkdir -p "$bin" "$work/repo/scripts"
cp "$scripts/install.sh" "$scripts/lib.sh" "$work/repo/scripts/"
for tool in bash env grep dirname; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
stub() {
  printf '#!%s\n%s\n' "$(command -v bash)" "$2" >"$bin/$1"
  chmod +x "$bin/$1"
}
# The package build leaves one package behind.
printf 'mkdir -p build/package && : >build/package/sivia_1.0.0_amd64.deb\n' \
  >"$work/repo/scripts/package.sh"
stub mkdir "$(command -v mkdir) \"\$@\""
stub id 'echo "$UID_STUB"'
stub apt-get 'echo "${DEBIAN_FRONTEND:+env DEBIAN_FRONTEND=$DEBIAN_FRONTEND }apt-get $*" >>"$LOG"'
deb=$work/repo/build/package/sivia_1.0.0_amd64.deb
expected="env DEBIAN_FRONTEND=noninteractive apt-get install -y $deb"
fail=0
check() {
  if [ "$2" != "$3" ]; then
    printf 'FAIL %s\n  expected: %s\n  got:      %s\n' "$1" "$3" "$2" >&2
    fail=1
  fi
}
runInstall() {
  : >"$work/log"
  set +e
  env -i PATH="$bin" LOG="$work/log" UID_STUB="$1" bash "$work/repo/scripts/install.sh" \
    2>"$work/err"
  status=$?
  set -e
}

runInstall 0
check "root without sudo: status" "$status" 0
check "root without sudo: apt-get itself" "$(cat "$work/log")" "$expected"

stub sudo 'echo "sudo" >>"$LOG"; "$@"'
runInstall 1000
check "sudo: status" "$status" 0
check "sudo: through sudo" "$(sed ':a;N;s/\n/ /;ba' "$work/log")" "sudo $expected"
rm "$bin/sudo"

runInstall 1000
check "no root, no sudo: status" "$status" 1
check "no root, no sudo: the line" "$(sed -n 2p "$work/err")" "  $expected"
check "no root, no sudo: apt-get not run" "$(cat "$work/log")" ""

[ $fail -eq 0 ] && echo "install.sh: all cases pass"
exit $fail
