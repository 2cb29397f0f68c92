#!/usr/bin/env bash
# The real program recording the simulated board, on the display that
# xvfb-run gives it. Usage: record_program.sh CAPMON RECORD_CHECK OUTDIR CASE
#   TERM|INT|HUP  record to a file, end with that signal: exit 0, every report
#   stdout        --record -, ended by SIGTERM
#   exists        an existing file is refused (exit 2, before any window) and
#                 replaced with --record-overwrite; so is one that takes no header
#   full          the file may not grow past 64 KiB: one message, a warning
#                 box, whole rows only, capmon goes on
#   gone          the reader of standard output goes away: told once, capmon
#                 goes on and ends with 0
#   second        a reader that never reads: the first SIGTERM waits for the
#                 rows, the second ends capmon at once
set -euo pipefail
capmon=$1 check=$2 out=$3/$4 case=$4
hz=4000
rm -rf "$out" && mkdir -p "$out"
app=
cleanup() { [ -n "$app" ] && kill -KILL "$app" 2>/dev/null || true; }
trap cleanup EXIT

fail() { echo "FAIL ($case): $*"; for f in "$out"/*.log; do echo "--- $f"; cat "$f"; done; exit 1; }
wait_window() {
  timeout 20 xdotool search --sync --onlyvisible --name "$1" >/dev/null || fail "no '$1' window"
}
# Ends capmon with a signal; it must exit 0 within 10 s.
stop_with() {
  kill "-$1" "$app"
  timeout 10 tail --pid="$app" -f /dev/null || fail "capmon still running 10 s after SIG$1"
  local status=0
  wait "$app" || status=$?
  app=
  [ "$status" -eq 0 ] || fail "capmon exited with $status after SIG$1"
}
start() { # FILE ARGS...
  local file=$1
  shift
  "$capmon" --simulate=$hz "$@" >"$file" 2>"$out/capmon.log" &
  app=$!
}

case $case in
  TERM | INT | HUP)
    start "$out/stdout.log" --record "$out/run.csv"
    wait_window '^Form1$'
    sleep 2
    stop_with "$case"
    "$check" "$out/run.csv" $hz $((2 * hz))
    ;;
  stdout)
    start "$out/run.csv" --record -
    wait_window '^Form1$'
    sleep 2
    stop_with TERM
    "$check" "$out/run.csv" $hz $((2 * hz))
    ;;
  exists)
    echo "precious" >"$out/run.csv"
    status=0
    "$capmon" --simulate --record "$out/run.csv" >"$out/capmon.log" 2>&1 || status=$?
    [ "$status" -eq 2 ] || fail "existing file: exit $status, expected 2"
    grep -q "exists; give --record-overwrite" "$out/capmon.log" || fail "no clear message"
    [ "$(cat "$out/run.csv")" = precious ] || fail "the existing file was changed"
    status=0
    "$capmon" --simulate --record /dev/full --record-overwrite >"$out/full.log" 2>&1 ||
      status=$?
    [ "$status" -eq 2 ] || fail "a file that takes no header: exit $status, expected 2"
    grep -q "can not write to /dev/full: No space left on device" "$out/full.log" ||
      fail "no clear message for a file that takes no header"
    start "$out/stdout.log" --record "$out/run.csv" --record-overwrite
    wait_window '^Form1$'
    sleep 1
    stop_with TERM
    "$check" "$out/run.csv" $hz $hz
    ;;
  full)
    (ulimit -f 64 && exec "$capmon" --simulate=$hz --record "$out/run.csv") \
      >"$out/stdout.log" 2>"$out/capmon.log" &
    app=$!
    wait_window '^Form1$'
    wait_window '^capmon$'
    sleep 1
    import -window root "$out/screen.png"
    kill -0 "$app" || fail "capmon ended when recording failed"
    [ "$(grep -c 'stopped' "$out/capmon.log")" -eq 1 ] || fail "not told exactly once"
    grep -q "recording to $out/run.csv stopped: File too large" "$out/capmon.log" ||
      fail "no clear message"
    [ "$(stat -c %s "$out/run.csv")" -le 65536 ] || fail "the file grew past the limit"
    stop_with TERM
    "$check" "$out/run.csv" $hz 100
    ;;
  gone)
    mkfifo "$out/pipe"
    head -c 1000 <"$out/pipe" >"$out/head.log" &
    start "$out/pipe" --record -
    wait_window '^Form1$'
    wait_window '^capmon$'
    sleep 1
    kill -0 "$app" || fail "capmon ended when its reader went away"
    [ "$(grep -c 'stopped' "$out/capmon.log")" -eq 1 ] || fail "not told exactly once"
    grep -q "recording to standard output stopped: Broken pipe" "$out/capmon.log" ||
      fail "no clear message"
    stop_with TERM
    ;;
  second)
    mkfifo "$out/pipe"
    exec 3<>"$out/pipe" # holds the pipe open and never reads it
    start "$out/pipe" --record -
    wait_window '^Form1$'
    sleep 1
    kill -TERM "$app"
    sleep 2
    kill -0 "$app" 2>/dev/null || fail "capmon did not wait for its rows"
    grep -q "writing the rest of the recording" "$out/capmon.log" || fail "no notice while waiting"
    kill -TERM "$app"
    timeout 2 tail --pid="$app" -f /dev/null || fail "a second SIGTERM did not end capmon at once"
    status=0
    wait "$app" || status=$?
    app=
    [ "$status" -eq 143 ] || fail "ended with $status, expected 143 (SIGTERM)"
    ;;
  *) fail "unknown case" ;;
esac
echo "ok ($case)"
