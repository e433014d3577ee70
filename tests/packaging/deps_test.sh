#!/usr/bin/env bash
# scripts/deps.sh against stand-ins for id, dpkg-query, sudo and apt-get (no
# package is installed): a user without root or sudo gets the exact line and
# a failure, and nothing is said to be installing; root runs that very line;
# a user with sudo runs it through sudo; nothing is done when nothing is
# missing.
set -euo pipefail
deps=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin=$work/bin
mkdir "$bin"
for tool in bash env grep; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
stub() {
  printf '#!%s\n%s\n' "$(command -v bash)" "$2" >"$bin/$1"
  chmod +x "$bin/$1"
}
stub dpkg-query '[ -n "${INSTALLED:-}" ] && echo "install ok installed"; exit 0'
stub id 'echo "$UID_STUB"'
stub apt-get 'echo "${DEBIAN_FRONTEND:+env DEBIAN_FRONTEND=$DEBIAN_FRONTEND }apt-get $*" >>"$LOG"'
fail=0
check() {
  if [ "$2" != "$3" ]; then
    printf 'FAIL %s\n  expected: %s\n  got:      %s\n' "$1" "$3" "$2" >&2
    fail=1
  fi
}
runDeps() {
  : >"$work/log"
  set +e
  env -i PATH="$bin" LOG="$work/log" UID_STUB="$1" INSTALLED="${2:-}" bash "$deps" build \
    2>"$work/err"
  status=$?
  set -e
}

runDeps 1000
check "no root, no sudo: status" "$status" 1
line=$(sed -n 2p "$work/err")
line=${line#  }
check "no root, no sudo: the line" "${line%% --no-install-recommends *} --no-install-recommends" \
  "apt-get update -qq && env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends"
check "no root, no sudo: nothing installs" "$(grep -c Installing "$work/err" || true)" 0
check "no root, no sudo: apt-get not run" "$(cat "$work/log")" ""

runDeps 0
check "root: status" "$status" 0
check "root: runs the printed line" "$(sed ':a;N;s/\n/ \&\& /;ba' "$work/log")" "$line"
check "root: says what it installs" "$(grep -c '^Installing ' "$work/err")" 1

stub sudo 'echo "sudo" >>"$LOG"; "$@"'
runDeps 1000
check "sudo: status" "$status" 0
check "sudo: through sudo" "$(grep -c '^sudo$' "$work/log")" 2
rm "$bin/sudo"

runDeps 1000 yes
check "nothing missing: status" "$status" 0
check "nothing missing: silent" "$(cat "$work/err")" ""
check "nothing missing: apt-get not run" "$(cat "$work/log")" ""

[ $fail -eq 0 ] && echo "deps.sh: all cases pass"
exit $fail
