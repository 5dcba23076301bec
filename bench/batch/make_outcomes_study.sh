#!/usr/bin/env bash
# Writes a trial's daily drinking file of CLIENTS clients (default 20000) to
# standard output, for the outcomes command:
#   bench/batch/make_outcomes_study.sh [CLIENTS] > days.csv
# Each client has a baseline and a follow-up visit of 90 days each, ISO dates,
# a sex and a site; about one day in 25 is missing (NA, -99 or no row) and
# the amounts cycle through abstinent, light and heavy days.
set -euo pipefail
clients="${1:-20000}"
awk -v clients="$clients" 'BEGIN {
  split("31 28 31 30 31 30 31 31 30 31 30 31", length_of)
  split("0 1.5 2 0 4.5 6.25 0 0.5 3 12 0 2.01 7.75 0 1 0 0 5 NA 2", cycle)
  print "client_id,visit,sex,date,drinks,site"
  for (c = 0; c < clients; c++) {
    id = sprintf("SITE%02d-%05d", c % 12, c)
    sex = (c % 3 == 0 ? "female" : (c % 3 == 1 ? "M" : "f"))
    for (v = 0; v < 2; v++) {
      y = 2024; m = 1; d = 1
      for (k = (c * 13) % 300 + v * 180; k > 0; k--) next_day()
      for (k = 0; k < 90; k++) {
        amount = cycle[(c + k * 7) % 20 + 1]
        if ((c + k) % 61 == 5) amount = -99
        if ((c + k) % 97 != 3)
          printf "%s,%s,%s,%s,%s,S%02d\n", id, (v == 0 ? "baseline" : "month6"), sex, date(), amount, c % 12
        next_day()
      }
    }
  }
}
function days_in(mm) { return length_of[mm] + (mm == 2 && y % 4 == 0 ? 1 : 0) }
function next_day() { if (++d > days_in(m)) { d = 1; if (++m > 12) { m = 1; y++ } } }
function date() { return sprintf("%04d-%02d-%02d", y, m, d) }'
