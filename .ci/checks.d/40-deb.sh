#!/usr/bin/env bash
# The Debian package: built with cpack from the Release build, checked with
# lintian (no error, no warning), unpacked with dpkg-deb into a temporary
# root, and run from there as an ordinary user would: --init makes a system
# directory of one's own, then the program runs in it in keystroke script
# mode to the main menu and out again.
set -euo pipefail
cd "$(dirname "$0")/../.."

# The Release build of `make build` (GAVROL_BUILD=dir chooses another directory).
build=${GAVROL_BUILD:-build}
make build BUILD="$build" 2>&1 | tail -n 2

work=$(mktemp -d /tmp/gavrol-deb.XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

fail() {
  echo "40-deb: $*" >&2
  exit 1
}

# ---- Build it
(cd "$build" && SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date +%s) cpack -B "$work/pkg") >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/pkg/gavrol_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { cat "$work/cpack.log" >&2; fail "cpack made no gavrol_*.deb"; }
echo "40-deb: built $(basename "$deb") ($(wc -c <"$deb") bytes)"

# ---- What it says of itself
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = gavrol ] || fail "Package is '$(field Package)'"
# The contact the build was configured with, as name <address>.
cached() { sed -n "s/^$1:STRING=//p" "$build/CMakeCache.txt"; }
contact="$(cached GAVROL_CONTACT_NAME) <$(cached GAVROL_CONTACT_EMAIL)>"
[ "$(field Maintainer)" = "$contact" ] || fail "Maintainer is '$(field Maintainer)', not '$contact'"
# Depends as dpkg-shlibdeps computes it: the libraries really linked, with versions.
for lib in 'libc6 (>= ' 'libstdc++6 (>= ' 'libtinfo6 (>= '; do
  grep -qF "$lib" <<<"$(field Depends)" || fail "Depends lacks $lib: $(field Depends)"
done
# ... gavrol-batch's modules among them: the program links none of these.
for lib in 'libcairo2 (>= ' 'libreadstat1 (>= ' 'libssl3 (>= ' 'libpng16-16 (>= '; do
  grep -qF "$lib" <<<"$(field Depends)" || fail "Depends lacks $lib (the modules'): $(field Depends)"
done
[ -n "$(field Description)" ] || fail "no Description"
program_version=$("$build"/gavrol --version | awk '{print $2}')
[ "$(field Version)" = "$program_version-1" ] ||
  fail "Version $(field Version) is not the program's $program_version with Debian revision 1"

# ---- What Debian's checker says: no error and no warning (the package's
# own overrides say why the one tag that does not apply is overridden).
if command -v lintian >/dev/null; then
  lintian_as=()
  [ "$(id -u)" = 0 ] && lintian_as=(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME=/tmp)
  "${lintian_as[@]}" lintian --fail-on error,warning --display-info "$deb" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log" >&2; fail "lintian reports errors or warnings"; }
  echo "40-deb: lintian: no error, no warning ($(grep -c '^I:' "$work/lintian.log" || true) notes)"
elif [ "${CI:-}" = true ]; then
  fail "lintian is missing (install lintian)"
fi

# ---- The hardening of Debian's packages in both programs
for program in gavrol gavrol-batch; do
  dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "./usr/bin/$program" >"$work/$program.bin"
  headers=$(readelf -lW -d "$work/$program.bin")
  grep -q 'GNU_RELRO' <<<"$headers" || fail "$program: no RELRO"
  grep -Eq 'BIND_NOW|FLAGS.*NOW' <<<"$headers" || fail "$program: not bound at start-up (bindnow)"
  grep -q 'DYN (Position-Independent' <<<"$(readelf -h "$work/$program.bin")" || fail "$program: not PIE"
  symbols=$(readelf -W --dyn-syms "$work/$program.bin")
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "$program: no stack protector"
  grep -Eq '__[a-z]+_chk@' <<<"$symbols" || fail "$program: no fortified functions"
done
# ... and in gavrol-batch's private modules, which are shared objects.
modules=./usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)/gavrol
for module in gavrol-batch-media.so gavrol-batch-digest.so; do
  dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "$modules/$module" >"$work/$module" ||
    fail "the package lacks $modules/$module"
  headers=$(readelf -lW -d "$work/$module")
  grep -q 'GNU_RELRO' <<<"$headers" || fail "$module: no RELRO"
  grep -Eq 'BIND_NOW|FLAGS.*NOW' <<<"$headers" || fail "$module: not bound at load (bindnow)"
  grep -q 'DYN (Shared object' <<<"$(readelf -h "$work/$module")" || fail "$module: not a shared object"
  symbols=$(readelf -W --dyn-syms "$work/$module")
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "$module: no stack protector"
  grep -Eq '__[a-z]+_chk@' <<<"$symbols" || fail "$module: no fortified functions"
done
if readelf -d "$work/gavrol-batch.bin" | grep -E 'NEEDED.*(cairo|readstat|crypto)'; then
  fail "gavrol-batch links what its modules are for"
fi

# ---- What it holds
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/gavrol ./usr/bin/gavrol-batch ./usr/share/gavrol/SETUP.DAT \
  ./usr/share/gavrol/ALCONT.DAT ./usr/share/gavrol/info.bac ./usr/share/gavrol/prose.txt \
  ./usr/share/man/man1/gavrol.1.gz ./usr/share/man/man1/gavrol-batch.1.gz \
  ./usr/share/doc/gavrol/README.md ./usr/share/doc/gavrol/copyright \
  ./usr/share/doc/gavrol/changelog.Debian.gz ./usr/share/doc/gavrol/docs/batch.md \
  ./usr/share/doc/gavrol/docs/screenshots/main-menu.svg; do
  grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done
if grep -E '^\./(usr/local|build|tmp|root|home)/' <<<"$contents"; then
  fail "the package holds files outside its prefix"
fi

# ---- Unpacked into a temporary root
root=$work/root
dpkg-deb -x "$deb" "$root"
gavrol=$root/usr/bin/gavrol
if ldd "$gavrol" | grep -q 'not found'; then
  ldd "$gavrol" >&2
  fail "the program's libraries are not all there"
fi
for name in SETUP.DAT ALCONT.DAT info.bac prose.txt; do
  cmp -s "$root/usr/share/gavrol/$name" "$build/system/$name" || fail "share/gavrol/$name differs from $build/system/"
done

# The manual pages read without complaint, and give the contact.
if command -v man >/dev/null; then
  for page in gavrol gavrol-batch; do
    warnings=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null || true)
    [ -z "$warnings" ] || fail "man $page reports: $warnings"
    MANWIDTH=200 man -l "$root/usr/share/man/man1/$page.1.gz" 2>/dev/null | grep -qF "$contact" ||
      fail "the manual page $page does not give the contact $contact"
  done
  MANWIDTH=80 man -l "$root/usr/share/man/man1/gavrol.1.gz" 2>/dev/null | grep -q -- '--init' ||
    fail "the manual page does not show --init"
fi

# As an ordinary user where we are root: the share directory must be
# readable by anyone, and the copies the user's own.
home=$work/home
mkdir -p "$home"
as_user=()
if [ "$(id -u)" = 0 ]; then
  chown nobody "$home"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  echo "40-deb: running the unpacked program as user nobody"
fi
run() { (cd "$1" && shift && env HOME="$home" "${as_user[@]}" "$@" </dev/null); }

out=$(run "$home" "$gavrol" --version) || fail "--version failed"
[ "$out" = "gavrol $program_version" ] || fail "--version says '$out'"
run "$home" "$gavrol" --help | grep -q -- '--init DIR' || fail "--help does not name --init"

mine=$home/gavrol-files
out=$(run "$home" "$gavrol" --init "$mine") || fail "--init failed: $out"
grep -qF "cd $mine && $gavrol" <<<"$out" || fail "--init does not say how to start: $out"
for name in SETUP.DAT ALCONT.DAT info.bac prose.txt; do
  cmp -s "$mine/$name" "$root/usr/share/gavrol/$name" || fail "--init did not copy $name"
done
echo "40-deb: --init: $(head -n 1 <<<"$out")"

# A second --init refuses and changes nothing.
before=$(sha256sum "$mine"/* | sha256sum)
if out=$(run "$home" "$gavrol" --init "$mine" 2>&1); then
  fail "a second --init into $mine succeeded: $out"
fi
grep -q 'already exists' <<<"$out" || fail "a second --init does not say why: $out"
[ "$(sha256sum "$mine"/* | sha256sum)" = "$before" ] || fail "a second --init changed the files"

# The program started there: title, distribution screen, main menu.
printf 'td' >"$home/menu.keys"
screen=$(run "$mine" "$gavrol" --script "$home/menu.keys") || fail "the script run failed"
grep -q 'Gavrol Main Menu' <<<"$screen" || fail "no main menu; the screen was:"$'\n'"$screen"
grep -q 'Exit Gavrol Program' <<<"$screen" || fail "the main menu lacks Exit"
[ "$(wc -c <"$mine/SETUP.DAT")" -eq 51 ] || fail "SETUP.DAT is no longer 51 bytes"
[ "$(stat -c %U "$mine/SETUP.DAT")" = "$(run "$home" id -un)" ] || fail "SETUP.DAT is not the user's"

# ... and out through Exit, which leaves a cleared screen.
printf 'tdE' >"$home/exit.keys"
screen=$(run "$mine" "$gavrol" --script "$home/exit.keys") || fail "Exit did not end with status 0"
[ -z "$(tr -d '\n' <<<"$screen")" ] || fail "Exit left a screen:"$'\n'"$screen"

# gavrol-batch finds its modules in the unpacked root, from its own place:
# an SPSS file (the media module) with its codebook (the SHA-256 module).
batch=$root/usr/bin/gavrol-batch
cp "$root/usr/share/doc/gavrol/docs/examples/form90-study.csv" "$home/"
chown nobody "$home/form90-study.csv"
run "$home" "$batch" --setup "$mine/SETUP.DAT" form90 form90-study.csv --missing-days-zero \
  --format sav -o "$home/study.sav" >/dev/null 2>"$work/batch.err" ||
  { cat "$work/batch.err" >&2; fail "gavrol-batch could not write an SPSS file with its modules"; }
[ "$(head -c 4 "$home/study.sav")" = '$FL2' ] || fail "gavrol-batch wrote no SPSS file"
grep -q 'input SHA-256: [0-9a-f]\{64\}' "$home/study.sav.codebook.md" ||
  fail "the codebook names no SHA-256 of the input"
echo "40-deb: gavrol-batch loads its modules from $modules"

echo "40-deb: the package installs and runs: --init, the main menu, Exit"
