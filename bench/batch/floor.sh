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
#     --outcomes-clients N  outcomes clients of two 90-day visits (default 10000)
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
outcomes_clients=10000
tables=200
cpu=$(($(nproc) - 1))
while [ $# -gt 0 ]; do
  case "$1" in
    --binary) binary="$2"; shift 2 ;;
    --before) before="$2"; shift 2 ;;
    --rounds) rounds="$2"; shift 2 ;;
    --form90-clients) form90_clients="$2"; shift 2 ;;
    --weekly-clients) weekly_clients="$2"; shift 2 ;;
    --outcomes-clients) outcomes_clients="$2"; shift 2 ;;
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
"$here/make_outcomes_study.sh" "$outcomes_clients" > "$work/outcomes.csv"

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
  "awk floor, outcomes rows|awk -F, -v col=5 '$floor_awk' $work/outcomes.csv > $work/out.csv"
  "outcomes|{B} outcomes $work/outcomes.csv -o $work/out.csv --input-unit US14 --missing -99"
  "outcomes, whole set|{B} outcomes $work/outcomes.csv -o $work/out.csv --input-unit US14 --report-units US14,UK8,g --missing -99 --keep site --blocks $work/blocks.csv --change $work/change.csv --max-missing 0.2"
  "bac-table x $tables|for i in \$(seq $tables); do {B} bac-table --gender M --weight 150 --drinks 50 -o $work/table.txt || exit 1; done"
)

binaries=("$binary")
[ -n "$before" ] && binaries+=("$before")

# Microseconds of CPU (user and system, the command's processes together)
# of one run of a shell command, pinned: on a machine shared with other work
# the CPU time holds still where the elapsed time does not. A run that fails
# is no measurement: its messages are shown and the bench stops.
seconds() {
  "${pin[@]}" python3 -c '
import resource, subprocess, sys
run = subprocess.run(["bash", "-c", sys.argv[1]], stderr=subprocess.PIPE, check=False)
if run.returncode != 0:
    sys.stderr.write("floor.sh: exit status %d from: %s\n" % (run.returncode, sys.argv[1]))
    sys.stderr.buffer.write(run.stderr[-2000:])
    sys.exit(1)
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
print(round((usage.ru_utime + usage.ru_stime) * 1e6))' "$1"
}

# One line per run: round, measure, binary (now or before), microseconds.
for ((r = 1; r <= rounds; r++)); do
  for m in "${measures[@]}"; do
    name="${m%%|*}"
    command="${m#*|}"
    for b in "${binaries[@]}"; do
      [[ "$command" != *"{B}"* && "$b" != "$binary" ]] && continue
      # An earlier build may not have the outcomes command.
      [[ "$command" == *"{B} outcomes"* ]] && ! "$b" --help | grep -q '^ *outcomes ' && continue
      which=now
      [ "$b" != "$binary" ] && which=before
      us=$(seconds "${command//\{B\}/$b}") || exit 1
      printf '%s\t%s\t%s\t%s\n' "$r" "$name" "$which" "$us"
    done
  done
done > "$work/times"

# The table: the median CPU time of each measure, and the median of its
# ratios to the floor run just before it in the same round, so that a
# change in the machine's load between rounds does not enter the ratio.
python3 - "$work/times" "$rounds" "$cpu" "${#pin[@]}" "$form90_clients" \
    "$(($(wc -l < "$work/weekly.csv") - 1))" "$(($(wc -l < "$work/outcomes.csv") - 1))" << 'PYTHON'
import collections, statistics, sys
path, rounds, cpu, pinned, form90_clients, weekly_rows, outcomes_rows = sys.argv[1:]
runs = collections.defaultdict(dict)  # (measure, which) -> round -> us
order = []
for line in open(path):
    r, name, which, us = line.rstrip("\n").split("\t")
    runs[(name, which)][int(r)] = int(us)
    if name not in order:
        order.append(name)
has_before = any(which == "before" for _, which in runs)

def median(values):
    return statistics.median(values) if values else None

print("| command | rows | CPU s | ratio to its floor |" +
      (" before CPU s | before ratio | speed-up |" if has_before else ""))
print("|---|---:|---:|---:|" + ("---:|---:|---:|" if has_before else ""))
floor = None
for name in order:
    rows = {"form90": int(form90_clients) * 180, "weekly": int(weekly_rows),
            "outcomes": int(outcomes_rows)}
    kind = "form90" if ("Form 90" in name or name.startswith("form90")) else (
        "weekly" if "weekly" in name else ("outcomes" if "outcomes" in name else ""))
    if name.startswith("awk floor"):
        floor = name
    def ratio(which):
        if floor is None or name == floor or name.startswith("bac-table"):
            return None
        return median([us / runs[(floor, "now")][r]
                       for r, us in runs[(name, which)].items()])
    if (name, "now") not in runs:
        continue
    now = median(list(runs[(name, "now")].values()))
    cells = [name, str(rows.get(kind, "")), "%.3f" % (now / 1e6),
             "1.00" if name == floor else ("%.2f" % ratio("now") if ratio("now") else "")]
    if has_before:
        if (name, "before") in runs:
            was = median(list(runs[(name, "before")].values()))
            cells += ["%.3f" % (was / 1e6),
                      "%.2f" % ratio("before") if ratio("before") else "",
                      "%.2fx" % (was / now)]
        else:
            cells += ["", "", ""]
    print("| " + " | ".join(cells) + " |")
records = median([us / runs[("form90", "now")][r]
                  for r, us in runs[("form90 --records", "now")].items()])
print()
print("form90 --records against the form90 table alone: %.2fx" % records)
print("%s interleaved rounds%s; CPU times and ratios are medians of the rounds." %
      (rounds, ", pinned to core " + cpu if int(pinned) else ""))
PYTHON
