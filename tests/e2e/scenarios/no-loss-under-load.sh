# Every core of the guest busy while the board sends 10,000 reports at
# 2,000/s, five runs in a row: capmon's reading path (the HID library and the
# device event handler, capmon_e2e_libread) must get every report, in order.
# Plain hidapi (e2e_hidread) reads the same node in the same run as the
# yardstick: what it misses the kernel dropped for everyone.
#
# E2E_NOLOSS_RUNS and E2E_NOLOSS_COUNT change the runs and reports per run.
source "$E2E_LIB"

driver=$E2E_BUILD/tests/e2e/capmon_e2e_libread
[ -x "$driver" ] || e2e_fail "$driver is not built"
runs=${E2E_NOLOSS_RUNS:-5}
count=${E2E_NOLOSS_COUNT:-10000}
rate=2000

e2e_gadget_create "Glimmerton" "Glimmerton Cap. Sensor" "NL-0001"
e2e_gadget_plug >/dev/null

load_pids=()
stop_load() {
  local pid
  for pid in "${load_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${load_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  load_pids=()
}
trap stop_load EXIT

# "received missing" of the lines in GOT against those in WANT. (The guest
# has no /dev/fd, so no process substitution.)
score() {
  local got=$1 want=$2
  sort "$got" >"$got.sorted"
  sort "$want" >"$want.sorted"
  printf '%s %s\n' "$(wc -l <"$got")" "$(comm -13 "$got.sorted" "$want.sorted" | wc -l)"
}

failed=0
summary=
for run in $(seq "$runs"); do
  out=$E2E_OUT/user/run$run
  e2e_as_user mkdir -p "$out"
  e2e_as_user_bg "$driver" --count "$count" --ready "$out/lib.ready" --timeout-ms 5000 \
    >"$out/lib.txt" 2>"$out/lib.err"
  lib_pid=$E2E_BG_PID
  e2e_as_user_bg "$E2E_TOOLS/e2e_hidread" --count "$count" --ready "$out/hid.ready" \
    --timeout-ms 5000 >"$out/hid.txt" 2>"$out/hid.err"
  hid_pid=$E2E_BG_PID
  e2e_wait 30 test -e "$out/lib.ready" || e2e_fail "run $run: capmon's library did not open the board"
  e2e_wait 30 test -e "$out/hid.ready" || e2e_fail "run $run: hidapi did not open the board"

  # Every core busy for the whole run, beside the readers and the feeder.
  for _ in $(seq "$(nproc)"); do
    bash -c 'while :; do :; done' &
    load_pids+=($!)
  done
  start=$SECONDS
  "$E2E_TOOLS/e2e_feed" --device "$(e2e_hidg)" --count "$count" --first $(((run - 1) * count)) \
    --rate "$rate" --expect "$out/want.txt"
  fed=$((SECONDS - start))
  lib_status=0 hid_status=0
  wait "$lib_pid" || lib_status=$?
  wait "$hid_pid" || hid_status=$?
  stop_load

  read -r lib_got lib_missing <<<"$(score "$out/lib.txt" "$out/want.txt")"
  read -r hid_got hid_missing <<<"$(score "$out/hid.txt" "$out/want.txt")"
  line="run $run: fed $count in ${fed}s; capmon library $lib_got lines, $lib_missing missing;"
  line+=" plain hidapi $hid_got lines, $hid_missing missing"
  e2e_log "$line"
  summary+="$line"$'\n'
  if [ "$lib_status" -ne 0 ] || ! diff -q "$out/want.txt" "$out/lib.txt" >/dev/null; then
    e2e_log "run $run: capmon's library lost or changed reports ($(cat "$out/lib.err" | tr '\n' ' '))"
    failed=1
  fi
done
printf '%s' "$summary" >"$E2E_OUT/summary.txt"
[ "$failed" -eq 0 ] || e2e_fail "capmon's library did not get every report (summary.txt)"
e2e_log "no loss under load: $runs runs of $count reports, every one received in order"
