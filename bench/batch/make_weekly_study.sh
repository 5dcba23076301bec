#!/usr/bin/env bash
# Writes a weekly-profile study of CLIENTS clients (default 20000) to standard
# output, one row per drink:
#   bench/batch/make_weekly_study.sh [CLIENTS] > drinks.csv
# Each client drinks on some days of its week, from none to a few dozen
# drinks in all, at times spread over the day, so that the running BAC rises,
# falls to zero and carries over midnight; a few clients have no drink at all
# (one row that only gives the client).
set -euo pipefail
clients="${1:-20000}"
awk -v clients="$clients" 'BEGIN {
  split("Monday Tuesday Wednesday Thursday Friday Saturday Sunday", day)
  split("1 1.5 2 0.5 3 1.25 2.5 4", amount)
  print "client_id,name,gender,weight,begin_day,weekday,time,sdus"
  for (c = 0; c < clients; c++) {
    id = sprintf("W%06d", c)
    gender = c % 3 == 0 ? "F" : "M"
    weight = 110 + (c * 17) % 140
    begin = day[c % 7 + 1]
    drinks = (c * 13) % 37
    if (drinks == 0) {
      printf "%s,Client %d,%s,%d,%s,,,\n", id, c, gender, weight, begin
      continue
    }
    for (k = 0; k < drinks; k++) {
      # A few sessions a week of several drinks each, about one an hour.
      session = int(k / 5)
      hour = (17 + session * 3 + k % 5) % 24
      minute = (c * 7 + k * 11) % 60
      printf "%s,%s,%s,%s,%s,%s,%d:%02d,%s\n", id, (k == 0 ? "Client " c : ""),
             (k == 0 ? gender : ""), (k == 0 ? weight : ""), (k == 0 ? begin : ""),
             day[(c + session * 2) % 7 + 1], hour, minute, amount[(c + k) % 8 + 1]
    }
  }
}'
