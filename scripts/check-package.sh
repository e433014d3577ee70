#!/usr/bin/env bash
# Builds the Debian package and checks it as it would be installed: lists its
# contents, unpacks it into a scratch root and runs the renderer from there
# alone (system libraries only, nothing from the build tree; its picture must
# be the committed one), checks that the README and its pages are installed,
# then runs lintian, failing on errors and warnings.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build package dev
bash scripts/package.sh >/dev/null
debs=(build/package/sivia_*.deb)
deb=${debs[0]}
if [ ${#debs[@]} -ne 1 ] || [ ! -f "$deb" ]; then
  echo "check-package: expected one package in build/package, found: ${debs[*]}" >&2
  exit 1
fi
echo "$deb: $(stat -c %s "$deb") bytes"
dpkg-deb -c "$deb"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
for binary in sivia sivia-render; do
  if readelf -d "$root/usr/bin/$binary" | grep -E 'RPATH|RUNPATH'; then
    echo "check-package: $binary carries a library path" >&2
    exit 1
  fi
done
# A clean environment, from inside the scratch root.
run() {
  (cd "$root" && env -i PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen "$@")
}
run ./usr/bin/sivia-render --version
run ./usr/bin/sivia-render --view parameters --outliers 2 --output "$root/parameters.png"
cmp "$root/parameters.png" docs/parameters.png
echo "the unpacked sivia-render draws docs/parameters.png byte for byte"
# Every installed example runs from where it is installed (exponential.json
# finds its CSV beside it).
for example in "$root"/usr/share/doc/sivia/examples/*.json; do
  run ./usr/bin/sivia-render --problem "$example" --summary "$root/summary.json" 2>/dev/null
done
echo "the installed examples run"
# The README and every page and picture it leads to are installed as they
# are in the tree, where their relative links hold.
for page in README.md CONTRIBUTING.md docs/*.md docs/*.png docs/*.svg docs/*.gif; do
  if ! cmp -s "$page" "$root/usr/share/doc/sivia/$page"; then
    echo "check-package: $page is not installed as /usr/share/doc/sivia/$page" >&2
    exit 1
  fi
done
echo "the README and its pages are installed in /usr/share/doc/sivia"
# A file manager offers the window for the installed examples.
bash tests/packaging/mime_test.sh "$root/usr/share/mime/packages/sivia.xml" \
  "$root/usr/share/applications/sivia.desktop" "$root/usr/share/doc/sivia/examples"

lintian --fail-on error,warning "$deb"
echo "lintian: no error, no warning"
