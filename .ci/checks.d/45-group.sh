#!/usr/bin/env bash
# A clinic's group directory: one user makes it a system directory with
# --init under umask 002, then two users of the group (each with the group as
# their only one) start the program there at the same time, and each changes
# the library after the other. Every file must stay group-writable, nothing
# may fail, and both changes must be kept.
#
# Needs root, to act as two users (setpriv, from util-linux); skipped elsewhere
# unless CI=true.
set -euo pipefail
cd "$(dirname "$0")/../.."

if [ "$(id -u)" != 0 ] || ! command -v setpriv >/dev/null; then
  if [ "${CI:-}" = true ]; then
    echo "45-group: needs root and setpriv" >&2
    exit 1
  fi
  echo "45-group: skipped: needs root (to act as two users) and setpriv"
  exit 0
fi

build=${GAVROL_BUILD:-build}
make build BUILD="$build" 2>&1 | tail -n 2
program=$PWD/$build/gavrol

fail() {
  echo "45-group: $*" >&2
  exit 1
}

group=users
getent group "$group" >/dev/null || fail "no group $group here"
work=$(mktemp -d /tmp/gavrol-group.XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
clinic=$work/clinic
mkdir "$clinic"
chgrp "$group" "$clinic"
chmod 2775 "$clinic"

# as USER COMMAND...: the command as USER, in the group only, umask 002.
as() {
  local user=$1
  shift
  setpriv --reuid="$user" --regid="$group" --clear-groups -- \
    env HOME="$work" sh -c 'umask 002; cd "$0" && exec "$@"' "$clinic" "$@" </dev/null
}

out=$(as nobody "$program" --init "$clinic") || fail "--init as nobody failed: $out"
for name in SETUP.DAT ALCONT.DAT info.bac prose.txt; do
  [ "$(stat -c %a "$clinic/$name")" = 664 ] || fail "$name is $(stat -c %a "$clinic/$name"), not 664"
  [ "$(stat -c %G "$clinic/$name")" = "$group" ] || fail "$name is not the group's"
done

# Both at once: start-up writes SETUP.DAT back, each as a whole new file.
printf 'tdE' >"$work/start.keys"
as nobody "$program" --script "$work/start.keys" >"$work/first.out" 2>&1 &
first=$!
as daemon "$program" --script "$work/start.keys" >"$work/second.out" 2>&1 || {
  cat "$work/second.out" >&2
  fail "the second user's run failed"
}
wait "$first" || { cat "$work/first.out" >&2; fail "the first user's run failed"; }

# One after the other, each adds a beverage to the library the other wrote.
add() {
  printf 'tdAMA%s<Enter>4.5<Enter>EEE' "$2" >"$work/add-$1.keys"
  as "$1" "$program" --script "$work/add-$1.keys" >"$work/add-$1.out" 2>&1 ||
    { cat "$work/add-$1.out" >&2; fail "$1 could not add a beverage"; }
  ! grep -q 'Continue\|Abort' "$work/add-$1.out" || { cat "$work/add-$1.out" >&2; fail "$1 met an error screen"; }
}
add daemon "Zz Second User Ale"
add nobody "Zz First User Ale"
for beverage in "Zz Second User Ale" "Zz First User Ale"; do
  grep -qF "$beverage" "$clinic/ALCONT.DAT" || fail "the library lost '$beverage'"
done
for name in SETUP.DAT ALCONT.DAT; do
  [ "$(stat -c %a "$clinic/$name")" = 664 ] || fail "$name became $(stat -c %a "$clinic/$name")"
  [ "$(stat -c %G "$clinic/$name")" = "$group" ] || fail "$name left the group"
done
echo "45-group: two users of group $group worked in one directory: files 664, both changes kept"
