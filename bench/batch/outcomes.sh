#!/usr/bin/env bash
# The throughput and memory of gavrol-batch outcomes: CLIENTS clients (default
# 20000) of two 90-day visits (3.6 million client-days), the whole outcome set
# with 30-day blocks, change scores and three report units, scored three
# times; prints the best run, and the peak memory at CLIENTS and at a tenth
# of them (the same figure when memory does not grow with the clients).
#   make build && bench/batch/outcomes.sh [BINARY] [CLIENTS]
# BINARY defaults to build/gavrol-batch. Not part of the tests: the figure
# depends on the machine and on what else it is doing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
binary="${1:-$here/../../build/gavrol-batch}"
clients="${2:-20000}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$here/make_outcomes_study.sh" "$clients" > "$work/days.csv"
"$here/make_outcomes_study.sh" $((clients / 10)) > "$work/small.csv"
days=$((clients * 180))

run() {
  "$binary" outcomes "$1" -o "$work/out.csv" --input-unit US14 --report-units US14,UK8,g \
    --missing -99 --keep site --blocks "$work/blocks.csv" --change "$work/change.csv" \
    --max-missing 0.2
}

# Seconds taken by one run.
seconds() {
  local start end
  start=$(date +%s.%N)
  run "$1" 2>/dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

# Peak resident memory of one run, in KiB.
peak_kib() {
  /usr/bin/time -f %M bash -c "$(declare -f run); binary='$binary' work='$work'; run '$1' 2>/dev/null" 2>&1 | tail -1
}

best=""
for attempt in 1 2 3; do
  s=$(seconds "$work/days.csv")
  best=$(awk -v s="$s" -v b="${best:-$s}" 'BEGIN { print (s < b ? s : b) }')
done
rows=$(($(wc -l < "$work/days.csv") - 1))
awk -v n="$clients" -v d="$days" -v r="$rows" -v t="$best" 'BEGIN {
  printf "clients: %d, client-days: %d (%d rows)\n", n, d, r
  printf "outcomes, blocks and change: %.2f s, %.2f million client-days per second\n", t, d / t / 1e6
}'
if [ -x /usr/bin/time ]; then
  echo "peak memory: $(peak_kib "$work/days.csv") KiB at $clients clients," \
       "$(peak_kib "$work/small.csv") KiB at $((clients / 10))"
fi
