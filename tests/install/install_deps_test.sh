#!/usr/bin/env bash
# tools/install-deps against stubs of dpkg-query, apt-get, sudo and id on
# PATH: which packages it finds missing, and how it installs them (as root,
# through sudo -n, or not at all, naming the command to type).
set -euo pipefail
script=$1
work=$(mktemp -d /tmp/gavrol-deps-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

cat >"$work/packages" <<'LIST'
# a comment
[build]
pkg-a
pkg-b   # why b
[test]
pkg-c

[ci]
pkg-d
LIST

mkdir "$work/bin"
# Installed: whatever $work/installed lists. apt-get install adds to it
# unless the package is in $work/broken.
cat >"$work/bin/dpkg-query" <<STUB
#!/bin/sh
name=\$(eval echo \\\${\$#})
if grep -qx "\$name" "$work/installed"; then printf 'install ok installed'; exit 0; fi
echo "dpkg-query: no packages found matching \$name" >&2; exit 1
STUB
cat >"$work/bin/apt-get" <<STUB
#!/bin/sh
echo "apt-get uid=\$(id -u) \$*" >>"$work/log"
[ "\$1" = install ] || exit 0
shift
for p in "\$@"; do
  case \$p in -*) continue;; esac
  grep -qx "\$p" "$work/broken" 2>/dev/null || echo "\$p" >>"$work/installed"
done
STUB
cat >"$work/bin/id" <<STUB
#!/bin/sh
[ "\$1" = -u ] && { echo "\${FAKE_UID:-0}"; exit 0; }
exec /usr/bin/id "\$@"
STUB
# sudo -n: works when $work/sudo-ok exists, runs the command as "root".
cat >"$work/bin/sudo" <<STUB
#!/bin/sh
[ "\$1" = -n ] || { echo "sudo: expected -n" >&2; exit 1; }
shift
[ -e "$work/sudo-ok" ] || { echo "sudo: a password is required" >&2; exit 1; }
echo "sudo \$*" >>"$work/log"
FAKE_UID=0 exec "\$@"
STUB
chmod 755 "$work"/bin/*

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# run NAME UID INSTALLED... -- SECTIONS...: sets $status, $out, $log
run() {
  local uid=$1
  shift
  : >"$work/installed"
  while [[ $1 != -- ]]; do echo "$1" >>"$work/installed"; shift; done
  shift
  : >"$work/log"
  set +e
  out=$(PATH="$work/bin:/usr/bin:/bin" FAKE_UID=$uid GAVROL_PACKAGES="$work/packages" \
    bash "$script" "$@" 2>&1)
  status=$?
  set -e
  log=$(cat "$work/log")
}

# Nothing missing: no apt-get, no output.
run 1000 pkg-a pkg-b pkg-c -- build test
[[ $status == 0 && -z $log && -z $out ]] || fail "all installed: status $status, log '$log', out '$out'"

# Only the sections asked for count: pkg-c (test) and pkg-d (ci) are not wanted.
run 1000 pkg-a pkg-b -- build
[[ $status == 0 && -z $log ]] || fail "build only: status $status, log '$log'"

# Root: update, then install exactly what is missing, in the list's order.
run 0 pkg-b -- build test
[[ $status == 0 ]] || fail "root: status $status: $out"
[[ $log == "apt-get uid=0 update"$'\n'"apt-get uid=0 install -y --no-install-recommends pkg-a pkg-c" ]] ||
  fail "root: apt-get calls were '$log'"
grep -qx pkg-c "$work/installed" || fail "root: pkg-c was not installed"

# Another user with password-less sudo: the same through sudo -n.
touch "$work/sudo-ok"
run 1000 -- build
[[ $status == 0 ]] || fail "sudo -n: status $status: $out"
grep -qx "sudo env DEBIAN_FRONTEND=noninteractive apt-get update" <<<"$log" ||
  fail "sudo -n: no update through sudo in '$log'"
grep -qx "sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends pkg-a pkg-b" \
  <<<"$log" || fail "sudo -n: no install through sudo in '$log'"
rm "$work/sudo-ok"

# Another user whose sudo asks for a password: nothing run, the exact line
# printed, status 1.
run 1000 pkg-a -- build test ci
[[ $status == 1 ]] || fail "no sudo: status $status"
[[ -z $log ]] || fail "no sudo: ran '$log'"
grep -qx '    sudo apt-get install pkg-b pkg-c pkg-d' <<<"$out" || fail "no sudo: said '$out'"

# No sudo at all: the same.
rm "$work/bin/sudo"
run 1000 -- test
[[ $status == 1 && -z $log ]] || fail "sudo missing: status $status, log '$log'"
grep -qx '    sudo apt-get install pkg-c' <<<"$out" || fail "sudo missing: said '$out'"

# apt-get that leaves a package out is a failure, named.
echo pkg-d >"$work/broken"
run 0 -- ci
[[ $status == 1 ]] || fail "broken: status $status"
grep -q 'still missing after apt-get: pkg-d' <<<"$out" || fail "broken: said '$out'"
rm "$work/broken"

# A section the list does not have, and no section at all: usage errors.
run 0 -- build tset
[[ $status == 2 && -z $log ]] || fail "unknown section: status $status, log '$log'"
grep -q 'no section \[tset\]' <<<"$out" || fail "unknown section: said '$out'"
run 0 --
[[ $status == 2 ]] || fail "no section: status $status"

# GAVROL_NO_INSTALL=1: report only.
: >"$work/installed"
: >"$work/log"
set +e
out=$(PATH="$work/bin:/usr/bin:/bin" FAKE_UID=0 GAVROL_NO_INSTALL=1 GAVROL_PACKAGES="$work/packages" \
  bash "$script" build 2>&1)
status=$?
set -e
[[ $status == 1 && ! -s $work/log ]] || fail "GAVROL_NO_INSTALL: status $status"
grep -qx '    sudo apt-get install pkg-a pkg-b' <<<"$out" || fail "GAVROL_NO_INSTALL: said '$out'"

# The real branch for a user who is not root, where we are root: the real id,
# as nobody, with no sudo on PATH.
if [[ $(/usr/bin/id -u) == 0 ]] && command -v runuser >/dev/null; then
  rm "$work/bin/id"
  : >"$work/installed"
  : >"$work/log"
  chmod 666 "$work/log"
  set +e
  out=$(runuser -u nobody -- env PATH="$work/bin:/usr/bin:/bin" GAVROL_PACKAGES="$work/packages" \
    bash "$script" build 2>&1)
  status=$?
  set -e
  [[ $status == 1 && ! -s $work/log ]] || fail "as nobody: status $status, log $(cat "$work/log")"
  grep -qx '    sudo apt-get install pkg-a pkg-b' <<<"$out" || fail "as nobody: said '$out'"
fi

# The project's own list: every section parses and names real package names.
out=$(GAVROL_NO_INSTALL=1 bash "$script" build test ci 2>&1) || true
if grep -q 'cannot read\|no section' <<<"$out"; then fail "the project's list: $out"; fi

if ((failures)); then
  echo "$failures failures"
  exit 1
fi
echo "install-deps: every case passed"
