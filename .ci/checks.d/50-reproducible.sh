#!/usr/bin/env bash
# Reproducible package: the last commit, exported twice into two directories
# of different names and lengths, built twice in Release without the tests
# and packaged; the two .deb files must be the same bytes. The file times in
# the package are the commit's (SOURCE_DATE_EPOCH), and the build paths are
# mapped out of the programs (-ffile-prefix-map, in CMakeLists.txt).
# Cost: two Release builds without tests (about 40 s each on two cores).
set -euo pipefail
cd "$(dirname "$0")/../.."

fail() {
  echo "50-reproducible: $*" >&2
  exit 1
}
git rev-parse --verify -q HEAD >/dev/null || fail "not in a git checkout"

work=$(mktemp -d /tmp/gavrol-repro.XXXXXX)
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
jobs=$(nproc)

build_package() {
  local tree=$1
  mkdir -p "$tree"
  git archive --format=tar HEAD | tar -xf - -C "$tree"
  cmake -S "$tree" -B "$tree/build" -DCMAKE_BUILD_TYPE=Release -DGAVROL_TESTS=OFF \
    >"$tree.log" 2>&1 || { tail -30 "$tree.log" >&2; fail "configuring $tree failed"; }
  cmake --build "$tree/build" -j "$jobs" >>"$tree.log" 2>&1 ||
    { tail -30 "$tree.log" >&2; fail "building $tree failed"; }
  (cd "$tree/build" && cpack -B "$tree/pkg") >>"$tree.log" 2>&1 ||
    { tail -30 "$tree.log" >&2; fail "cpack in $tree failed"; }
  ls "$tree"/pkg/gavrol_*.deb
}

start=$(date +%s)
first=$(build_package "$work/a")
second=$(build_package "$work/second-tree-of-another-length")
seconds=$(($(date +%s) - start))

if cmp -s "$first" "$second"; then
  echo "50-reproducible: $(basename "$first"): two builds, the same $(wc -c <"$first") bytes" \
    "(sha256 $(sha256sum "$first" | cut -c1-16)...; ${seconds} s)"
  exit 0
fi
echo "50-reproducible: the two packages differ:" >&2
for deb in "$first" "$second"; do
  mkdir -p "$deb.x"
  dpkg-deb -R "$deb" "$deb.x"
done
diff -r "$first.x" "$second.x" >&2 || true
dpkg-deb -c "$first" >"$work/first.list"
dpkg-deb -c "$second" >"$work/second.list"
diff "$work/first.list" "$work/second.list" >&2 || true
exit 1
