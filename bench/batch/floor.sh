#!/usr/bin/env bash
# gavrol-batch against the per-row floor, side by side in one run: an awk
# script that parses the same CSV and sums each client's standard drinks is
# the least a streaming scorer can cost, and each command is given as a ratio
# to it. The commands run in interleaved rounds (one of each per round), on
# one pinned core when taskset is there; the median of the rounds' CPU
# times (user and system) is shown.
#
#   make build && bench/batch/floor.sh [options]
#     --binary FILE       gavrol-batch to measure (default build/gavrol-batch)
#     --before FILE       an earlier gavrol-batch, measured in the same rounds
#     --rounds N          rounds (default 7)
#     --form90-clients N  Form 90 clients of 180 days (default 10000)
#     --weekly-clients N  weekly clients (default 20000)
#     --tables N          BAC tables per measurement (default 200)
#     --cpu N             the core to pin to (default: the last one)
#
# Prints a Markdown table. Not part of the tests: the figures depend on the
# machine and on what else it is doing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
binary="$here/../../build/gavrol-batch"
before=""
rounds=7
form90_clients=10000
weekly_clients=20000
tables=200
cpu=$(($(nproc) - 1))
while [ $# -gt 0 ]; do
  case "$1" in
    --binary) binary="$2"; shift 2 ;;
    --before) before="$2"; shift 2 ;;
    --rounds) rounds="$2"; shift 2 ;;
    --form90-clients) form90_clients="$2"; shift 2 ;;
    --weekly-clients) weekly_clients="$2"; shift 2 ;;
    --tables) tables="$2"; shift 2 ;;
    --cpu) cpu="$2"; shift 2 ;;
    *) sed -n '2,/^set/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2 ;;
  esac
done
pin=()
if command -v taskset > /dev/null; then pin=(taskset -c "$cpu"); fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$here/make_study.sh" "$form90_clients" > "$work/form90.csv"
"$here/make_weekly_study.sh" "$weekly_clients" > "$work/weekly.csv"

# The floor: every row parsed into its fields, the sdus column summed per
# client, one line written per client, as the scorer streams them.
floor_awk='NR > 1 { if ($1 != id) { if (n++) print id "," sum; id = $1; sum = 0 } sum += $col }
           END { if (n) print id "," sum }'

# name|command, in the order of the table; {B} is the binary measured.
measures=(
  "awk floor, Form 90 rows|awk -F, -v col=5 '$floor_awk' $work/form90.csv > $work/out.csv"
  "form90|{B} form90 $work/form90.csv -o $work/out.csv"
  "form90 --records|rm -f $work/records.f90; {B} form90 $work/form90.csv -o $work/out.csv --records $work/records.f90"
  "awk floor, weekly rows|awk -F, -v col=8 '$floor_awk' $work/weekly.csv > $work/out.csv"
  "weekly|{B} weekly $work/weekly.csv -o $work/out.csv"
  "bac-table x $tables|for i in \$(seq $tables); do {B} bac-table --gender M --weight 150 --drinks 50 -o $work/table.txt; done"
)

binaries=("$binary")
[ -n "$before" ] && binaries+=("$before")

# Microseconds of CPU (user and system, the command's processes together)
# of one run of a shell command, pinned: on a machine shared with other work
# the CPU time holds still where the elapsed time does not.
seconds() {
  "${pin[@]}" python3 -c '
import resource, subprocess, sys
subprocess.run(["bash", "-c", sys.argv[1]], stderr=subprocess.DEVNULL, check=False)
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
print(round((usage.ru_utime + usage.ru_stime) * 1e6))' "$1"
}

declare -A times
for ((r = 1; r <= rounds; r++)); do
  for m in "${measures[@]}"; do
    name="${m%%|*}"
    command="${m#*|}"
    for b in "${binaries[@]}"; do
      [[ "$command" != *"{B}"* && "$b" != "$binary" ]] && continue
      us=$(seconds "${command//\{B\}/$b}")
      times["$name|$b"]+="$us "
    done
  done
done

median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "| command | rows | CPU s | ratio to its floor |${before:+ before CPU s | before ratio | speed-up |}"
echo "|---|---:|---:|---:|${before:+---:|---:|---:|}"
floor=""
for m in "${measures[@]}"; do
  name="${m%%|*}"
  command="${m#*|}"
  rows=""
  case "$name" in
    *Form*|form90*) rows=$((form90_clients * 180)) ;;
    *weekly*) rows=$(($(wc -l < "$work/weekly.csv") - 1)) ;;
    *) rows="" ;;
  esac
  now=$(echo "${times[$name|$binary]}" | median)
  if [[ "$name" == "awk floor"* ]]; then
    floor=$now
    ratio="1.00"
  elif [[ "$name" == bac-table* ]]; then
    ratio=""
  else
    ratio=$(awk -v a="$now" -v b="$floor" 'BEGIN { printf "%.2f", a / b }')
  fi
  line="| $name | $rows | $(awk -v a="$now" 'BEGIN { printf "%.3f", a / 1e6 }') | $ratio |"
  if [ -n "$before" ]; then
    if [[ "$command" == *"{B}"* ]]; then
      was=$(echo "${times[$name|$before]}" | median)
      was_ratio=""
      [[ "$name" != bac-table* ]] &&
        was_ratio=$(awk -v a="$was" -v b="$floor" 'BEGIN { printf "%.2f", a / b }')
      line+=" $(awk -v a="$was" 'BEGIN { printf "%.3f", a / 1e6 }') | $was_ratio |"
      line+=" $(awk -v a="$was" -v b="$now" 'BEGIN { printf "%.2fx", a / b }') |"
    else
      line+=" | | |"
    fi
  fi
  echo "$line"
done
echo
echo "form90 --records against the form90 table alone: $(
  awk -v a="$(echo "${times[form90 --records|$binary]}" | median)" \
      -v b="$(echo "${times[form90|$binary]}" | median)" 'BEGIN { printf "%.2fx", a / b }')"
echo "$rounds interleaved rounds${pin:+, pinned to core $cpu}; medians."
