#!/usr/bin/env bash
# What recording costs the real program: capmon with the simulated board at
# HZ reports per second, its window mapped on the X display this runs on
# (xvfb-run -a), once without and once with --record, ROUNDS times in turn.
# Prints the process's CPU time per report over SECONDS of steady running
# (after a 2 s warm-up), the recording writer thread's own share, and checks
# that every report is in the file. The whole program's figure varies by a few
# us per report from run to run, far more than recording adds (see
# BM_Record* in capmon_bench for that); the writer's share is exact to 10 ms.
#
# Usage: record-cpu.sh CAPMON RECORD_CHECK [HZ [SECONDS [ROUNDS [MODES]]]]
#   MODES: "plain record" (default), or one of them.
set -euo pipefail
capmon=$1 check=$2 hz=${3:-8000} seconds=${4:-20} rounds=${5:-2} modes=${6:-plain record}
work=$(mktemp -d)
app=
cleanup() { [ -n "$app" ] && kill -KILL "$app" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
ticks=$(getconf CLK_TCK)

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# The recording's writer thread alone.
writer_ticks() {
  local task
  for task in /proc/"$1"/task/*; do
    if [ "$(cat "$task/comm")" = capmon-record ]; then
      awk '{ print $14 + $15 }' "$task/stat"
      return
    fi
  done
  echo 0
}

run() { # MODE
  local args=(--simulate="$hz")
  [ "$1" = record ] && args+=(--record "$work/run.csv" --record-overwrite)
  "$capmon" "${args[@]}" >/dev/null 2>"$work/capmon.log" &
  app=$!
  timeout 20 xdotool search --sync --onlyvisible --name '^Form1$' >/dev/null
  sleep 2
  local c0 c1 w0 w1
  c0=$(cpu_ticks "$app")
  w0=$(writer_ticks "$app")
  sleep "$seconds"
  c1=$(cpu_ticks "$app")
  w1=$(writer_ticks "$app")
  kill -TERM "$app"
  wait "$app"
  app=
  local per
  per=$(awk -v d=$((c1 - c0)) -v t="$ticks" -v n=$((hz * seconds)) \
    'BEGIN { printf "%.2f", d / t * 1e6 / n }')
  local cores
  cores=$(awk -v d=$((c1 - c0)) -v t="$ticks" -v s="$seconds" 'BEGIN { printf "%.1f", 100 * d / t / s }')
  local checked=""
  if [ "$1" = record ]; then
    checked=$(awk -v d=$((w1 - w0)) -v t="$ticks" -v n=$((hz * seconds)) \
      'BEGIN { printf "writer thread %.3f us/report; ", d / t * 1e6 / n }')
    checked+=$("$check" "$work/run.csv" "$hz" $((hz * seconds)))
  fi
  printf '%-7s %8s us/report  %5s %% of a core  %s\n' "$1" "$per" "$cores" "$checked"
}

echo "capmon --simulate=$hz, window on $DISPLAY, CPU over $seconds s per run:"
for _ in $(seq "$rounds"); do
  for mode in $modes; do run "$mode"; done
done
