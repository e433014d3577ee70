#!/usr/bin/env bash
# The problem files' type as a file manager sees it: a scratch MIME database
# made from the package's type alone, asked through GIO for the type of each
# example (the examples keep their plain .json names), of JSON files that
# are no problems (they stay application/json), and the desktop entry claims
# the type and nothing wider.
#   mime_test.sh TYPE.xml DESKTOP-ENTRY EXAMPLES-DIR
set -euo pipefail
xml=$1
desktop=$2
examples=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/mime/packages"
cp "$xml" "$work/mime/packages/"
# It warns that the scratch folder is not on the search path, which is the point.
update-mime-database "$work/mime" 2>"$work/update.log" || {
  cat "$work/update.log" >&2
  exit 1
}
typeOf() {
  XDG_DATA_DIRS="$work:/usr/share" XDG_DATA_HOME="$work/home" \
    gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'
}
fail=0
check() {
  if [ "$2" != "$3" ]; then
    printf 'FAIL %s\n  expected: %s\n  got:      %s\n' "$1" "$3" "$2" >&2
    fail=1
  fi
}
problem=application/x-sivia-problem
count=0
for example in "$examples"/*.json; do
  check "$(basename "$example")" "$(typeOf "$example")" "$problem"
  count=$((count + 1))
done
check "examples found" "$((count >= 3))" 1
printf '{"name": "settings", "version": 2}\n' >"$work/settings.json"
check "a JSON file that is no problem" "$(typeOf "$work/settings.json")" application/json
printf '{"model": "a car", "year": 1999}\n' >"$work/car.json"
check "a JSON file with only one of the keys" "$(typeOf "$work/car.json")" application/json
check "the desktop entry's types" "$(sed -n 's/^MimeType=//p' "$desktop")" "$problem;"
[ $fail -eq 0 ] && echo "mime_test: $count examples typed $problem, other JSON stays application/json"
exit $fail
