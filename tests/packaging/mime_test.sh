#!/usr/bin/env bash
# The problem files' type as a file manager sees it: a scratch MIME database
# made, as an install makes the system's, from the system's type packages and
# the package's type in one cache, asked through GIO for the type of each
# example (the examples keep their plain .json names), of JSON files that
# are no problems (they stay application/json), and the desktop entry claims
# the type and nothing wider. With a fourth argument, a program that prints
# the type Qt's database gives a file, every type is asked of Qt as well.
#   mime_test.sh TYPE.xml DESKTOP-ENTRY EXAMPLES-DIR [QT-TYPE-OF]
set -euo pipefail
xml=$1
desktop=$2
examples=$3
qtTypeOf=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/mime/packages"
# One database, as on an installed system: a separate one for the package's
# type alone would be searched first, and Qt stops at its first glob match.
cp /usr/share/mime/packages/*.xml "$work/mime/packages/"
cp "$xml" "$work/mime/packages/"
# It warns that the scratch folder is not on the search path, which is the point.
update-mime-database "$work/mime" 2>"$work/update.log" || {
  cat "$work/update.log" >&2
  exit 1
}
# GIO's type, and Qt's after it where it differs.
typeOf() {
  local gioType qtType
  gioType=$(XDG_DATA_DIRS="$work" XDG_DATA_HOME="$work/home" \
    gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p')
  if [ -n "$qtTypeOf" ]; then
    qtType=$(XDG_DATA_DIRS="$work" XDG_DATA_HOME="$work/home" "$qtTypeOf" "$1")
    if [ "$qtType" != "$gioType" ]; then
      printf '%s (GIO), %s (Qt)' "$gioType" "$qtType"
      return
    fi
  fi
  printf '%s' "$gioType"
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
[ $fail -eq 0 ] && echo "mime_test: $count examples typed $problem${qtTypeOf:+ by GIO and Qt}, other JSON stays application/json"
exit $fail
