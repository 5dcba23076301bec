#!/usr/bin/env bash
# The README's package table and .ci/packages name the same packages, each in
# the same section, so that neither drifts from the other.
set -euo pipefail
root=$1
list=$(awk '
  /^\s*(#|$)/ { next }
  /^\[/ { gsub(/[][]/, ""); section = $1; next }
  { sub(/#.*/, ""); gsub(/[[:space:]]/, ""); print section " " $0 }
' "$root/.ci/packages" | sort)
table=$(awk -F'|' '
  $2 ~ /^ *(build|test|ci) *$/ {
    section = $2; gsub(/ /, "", section)
    n = split($3, names, ",")
    for (i = 1; i <= n; i++) { name = names[i]; gsub(/[ `]/, "", name); print section " " name }
  }
' "$root/README.md" | sort)
if [[ $list != "$table" ]]; then
  echo "README.md's package table and .ci/packages differ (< list, > README):"
  diff <(echo "$list") <(echo "$table") || true
  exit 1
fi
echo "the README's table names the $(wc -l <<<"$list") packages of .ci/packages, section by section"
