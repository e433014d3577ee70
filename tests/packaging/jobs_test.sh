#!/usr/bin/env bash
# The scripts' job count: SIVIA_JOBS when it is a whole number from 1 up, one
# per core without it; anything else stops the script with status 2 and a
# message.
set -uo pipefail
source "$1"
fail=0
check() {
  if [ "$2" != "$3" ]; then
    printf 'FAIL %s\n  expected: %s\n  got:      %s\n' "$1" "$3" "$2" >&2
    fail=1
  fi
}
check "unset: one per core" "$(unset SIVIA_JOBS; buildJobs)" "$(nproc)"
check "empty: one per core" "$(SIVIA_JOBS='' buildJobs)" "$(nproc)"
check "four" "$(SIVIA_JOBS=4 buildJobs)" 4
check "twelve" "$(SIVIA_JOBS=12 buildJobs)" 12
for bad in 0 -1 2.5 four "4 " 04; do
  out=$(SIVIA_JOBS=$bad buildJobs 2>/dev/null)
  status=$?
  check "'$bad': status" "$status" 2
  check "'$bad': no count" "$out" ""
  check "'$bad': says why" "$(SIVIA_JOBS=$bad buildJobs 2>&1 >/dev/null | grep -c SIVIA_JOBS)" 1
done
[ $fail -eq 0 ] && echo "buildJobs: all cases pass"
exit $fail
