#!/usr/bin/env bash
# Printing through a real print spooler: a private CUPS scheduler on
# loopback, with its own configuration, spool, log and cache directories in a
# temporary directory, and one queue whose device is a file. The real program
# prints a BAC table, a Form 90 summary sheet and a weekly report with
# GAVROL_PRINTER unset, so each job goes through `lp`; the bytes the queue
# received must be the bytes that GAVROL_PRINTER=file:... gives for the same
# keystrokes.
#
# Needs Debian's cups and cups-client (.ci/packages); installs nothing.
set -euo pipefail
cd "$(dirname "$0")/../.."

if ! command -v cupsd >/dev/null || ! command -v lp >/dev/null || ! command -v lpadmin >/dev/null; then
  if [ "${CI:-}" = true ]; then
    echo "30-cups: cupsd, lp or lpadmin is missing (install cups and cups-client)" >&2
    exit 1
  fi
  echo "30-cups: skipped: CUPS is not installed (apt-get install cups cups-client)"
  exit 0
fi

# The Release build of `make build` (GAVROL_BUILD=dir chooses another directory).
build=${GAVROL_BUILD:-build}
make build BUILD="$build" 2>&1 | tail -n 2
program=$PWD/$build/gavrol
system=$PWD/$build/system

work=$(mktemp -d /tmp/gavrol-cups.XXXXXX)
# The filters run as CUPS's own unprivileged user: they must reach the spool.
chmod 755 "$work"
cupsd_pid=
stop_cupsd() {
  if [ -n "$cupsd_pid" ] && kill -0 "$cupsd_pid" 2>/dev/null; then
    kill "$cupsd_pid"
    wait "$cupsd_pid" 2>/dev/null || true
  fi
  cupsd_pid=
}
cleanup() {
  stop_cupsd
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "30-cups: $*" >&2
  if [ -f "$work/log/error_log" ]; then
    echo "---- the scheduler's log, last lines" >&2
    grep -v 'cupsdReadClient\|cupsdWriteClient\|cupsdSetBusyState\|envp\[' "$work/log/error_log" |
      tail -40 >&2
  fi
  exit 1
}

mkdir -p "$work/conf/ppd" "$work/spool/tmp" "$work/log" "$work/cache" "$work/state" \
  "$work/out" "$work/home"
chmod 1777 "$work/spool/tmp"
chmod 777 "$work/out"

# ---- The scheduler

write_config() {
  cat >"$work/conf/cupsd.conf" <<EOF
Listen 127.0.0.1:$1
ServerName 127.0.0.1
LogLevel debug
MaxLogSize 0
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow from 127.0.0.1
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
  cat >"$work/conf/cups-files.conf" <<EOF
ServerRoot $work/conf
RequestRoot $work/spool
TempDir $work/spool/tmp
CacheDir $work/cache
StateDir $work/state
ErrorLog $work/log/error_log
AccessLog $work/log/access_log
PageLog $work/log/page_log
Printcap $work/state/printcap
CreateSelfSignedCerts no
FileDevice Yes
EOF
}

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# A free port on loopback; a port taken between the look and the start makes
# cupsd exit, and the next port is tried.
port=
for _ in 1 2 3 4 5; do
  candidate=$((20000 + RANDOM % 40000))
  port_in_use "$candidate" && continue
  write_config "$candidate"
  cupsd -f -c "$work/conf/cupsd.conf" -s "$work/conf/cups-files.conf" \
    >"$work/log/cupsd.out" 2>&1 &
  cupsd_pid=$!
  for _ in $(seq 100); do
    if ! kill -0 "$cupsd_pid" 2>/dev/null; then break; fi
    if CUPS_SERVER=127.0.0.1:$candidate lpstat -r >/dev/null 2>&1; then
      port=$candidate
      break 2
    fi
    sleep 0.1
  done
  stop_cupsd
done
[ -n "$port" ] || { cat "$work/log/cupsd.out" >&2 || true; fail "the scheduler did not start"; }
echo "30-cups: cupsd (pid $cupsd_pid) on 127.0.0.1:$port"

# Everything that follows, the program's lp included, talks to our scheduler
# only; no user's or system's default printer takes part.
export CUPS_SERVER=127.0.0.1:$port
export HOME=$work/home
unset LPDEST PRINTER GAVROL_PRINTER

# ---- The queue: its device a file
#
# CUPS writes to a file device only what a filter hands it (a raw queue gets
# nothing there), so the queue's PPD passes every job through CUPS's own
# gziptoany filter, which copies what is not compressed byte for byte.
cat >"$work/passthrough.ppd" <<'EOF'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "GAVROLTX.PPD"
*Manufacturer: "Gavrol"
*Product: "(Gavrol test printer)"
*ModelName: "Gavrol test printer"
*ShortNickName: "Gavrol test printer"
*NickName: "Gavrol test printer, jobs passed through unchanged"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*cupsFilter: "text/plain 0 gziptoany"
*cupsFilter: "application/octet-stream 0 gziptoany"
*OpenUI *PageSize/Page Size: PickOne
*DefaultPageSize: Letter
*PageSize Letter/Letter: ""
*CloseUI: *PageSize
*DefaultImageableArea: Letter
*ImageableArea Letter: "0 0 612 792"
*DefaultPaperDimension: Letter
*PaperDimension Letter: "612 792"
EOF
queue_file=$work/out/queue.bin
# (lpadmin warns that printer drivers are deprecated; they still work in 2.4.)
# A scheduler that has just answered lpstat can still drop the first
# connection of lpadmin ("Unable to connect to server: Bad file descriptor",
# seen once in CI under load): a few tries before giving up.
added=
for _ in 1 2 3 4 5; do
  if lpadmin -p gavroltest -E -v "file://$queue_file" -P "$work/passthrough.ppd" 2>"$work/lpadmin.err"; then
    added=1
    break
  fi
  grep -q 'Unable to connect' "$work/lpadmin.err" || break
  sleep 0.5
done
[ -n "$added" ] || { cat "$work/lpadmin.err" >&2; fail "lpadmin could not add the queue"; }
lpadmin -d gavroltest
lpstat -d | grep -q 'gavroltest' || fail "gavroltest is not the default destination"

# ---- The printouts

# Each: a name, then a keystroke script from the start of the program (title
# screen, distribution screen, main menu) to the end of one printout.
declare -A keys
# BAC tables for a man of 160 pounds; the two keys answer the pitch prompt
# and the prose prompt of the installed settings.
keys[bac-tables]='tdCNTest Client<Enter>IT-0001<Enter>GW160<Enter>CP  '
# A Form 90 period of two weeks, a few days typed, the summary sheet printed.
keys[form90-sheet]='tdFNA Client<Enter>CZ-17<Enter>B03-01-1992<Enter>F03-15-1992<Enter>'\
'IP85<Enter>I1.5<Enter><Enter>3<Enter>x<Enter>x<Enter>6.25<Enter>s<Enter>-2<Enter>q<Enter>'\
'EOP'
# A week begun on Thursday, its report printed with the drink list.
keys[weekly-report]='tdWNWeekly Test Client<Enter>IWK-0001<Enter>GW150<Enter>B <Down><Enter>S'\
'DA8:30p<Enter>1<Enter>A08:00P<Enter>1<Enter>F'\
'A10:45p<Enter>.5<Enter>A7:00p<Enter>1.5<Enter>A7:30p<Enter>1<Enter>A8:15p<Enter>2<Enter>'\
'A9:00p<Enter>1<Enter>A11:00p<Enter>1<Enter>F'\
'A12:00a<Enter>1<Enter>A11:45p<Enter>3<Enter>FFF'\
'A8:01p<Enter>1<Enter>FA11:50p<Enter>6<Enter>Q'\
'SIP'
# What each printout must hold, to catch a run that printed the wrong thing.
declare -A holds
holds[bac-tables]='Test Client'
holds[form90-sheet]='SUMMARY STATISTICS'
holds[weekly-report]='11:50 pm'

# Runs the program in a fresh copy of the system directory; extra
# environment in "$@". Prints the screen it ended on.
run_program() {
  local name=$1 dir=$2
  shift 2
  rm -rf "$dir"
  cp -r "$system" "$dir"
  printf '%s' "${keys[$name]}" >"$dir/keys.txt"
  (cd "$dir" && env "$@" "$program" --script keys.txt </dev/null)
}

completed_jobs() { lpstat -W completed -o gavroltest 2>/dev/null | grep -c '^gavroltest-' || true; }

failures=0
for name in bac-tables form90-sheet weekly-report; do
  expected=$work/$name.expected
  rm -f "$expected"
  screen=$(run_program "$name" "$work/ref-$name" GAVROL_PRINTER="file:$expected") ||
    fail "$name: the program failed printing to a file"
  [ -s "$expected" ] || fail "$name: nothing printed to the file; the screen was:"$'\n'"$screen"
  grep -qF "${holds[$name]}" "$expected" || fail "$name: the printout lacks '${holds[$name]}'"
  grep -q $'\r$' "$expected" || fail "$name: the printout's lines do not end in CR LF"

  before=$(completed_jobs)
  rm -f "$queue_file"
  screen=$(run_program "$name" "$work/run-$name") || fail "$name: the program failed printing through lp"
  if grep -q 'Device fault' <<<"$screen"; then
    fail "$name: lp refused the job; the screen was:"$'\n'"$screen"
  fi

  # The job is done when the queue holds nothing and one more job completed.
  for _ in $(seq 300); do
    if [ -z "$(lpstat -o gavroltest 2>/dev/null)" ] && [ "$(completed_jobs)" -gt "$before" ]; then
      break
    fi
    sleep 0.1
  done
  [ -z "$(lpstat -o gavroltest 2>/dev/null)" ] || fail "$name: the job did not complete: $(lpstat -o)"
  [ "$(completed_jobs)" -eq $((before + 1)) ] || fail "$name: expected one completed job more"
  [ -f "$queue_file" ] || fail "$name: the queue's device received nothing"

  if cmp -s "$queue_file" "$expected"; then
    echo "30-cups: $name: $(wc -c <"$expected") bytes through CUPS, the same as to a file" \
      "($(tr -cd '\f' <"$expected" | wc -c) form feeds)"
  else
    echo "30-cups: $name: the queue received other bytes than the file:" >&2
    cmp "$queue_file" "$expected" >&2 || true
    failures=$((failures + 1))
  fi
done

stop_cupsd
if [ "$failures" -ne 0 ]; then
  echo "30-cups: $failures of 3 printouts differ"
  exit 1
fi
echo "30-cups: 3 printouts through a real CUPS queue, byte for byte"
