# capmon --record on the real stack: the file gets the header at once, the
# board's attach with its real strings, one row per report of 1,000 (the
# report column is each report's bytes, in order), the detach on unplug, and
# SIGTERM ends capmon with exit 0 and the file complete.
source "$E2E_LIB"

csv=$E2E_OUT/user/run.csv
e2e_gadget_create "Glimmerton" "Glimmerton Cap. Sensor" "GCS-REC"
e2e_start_xvfb
e2e_as_user_bg "$E2E_BUILD/src/ui/capmon" --record "$csv" >"$E2E_OUT/user/capmon.out" 2>&1
pid=$E2E_BG_PID
e2e_wait 30 test -s "$csv" || e2e_fail "capmon wrote no header"
sleep 2

e2e_gadget_plug >/dev/null
e2e_wait 30 grep -q '^# attached' "$csv" || e2e_fail "no attach row"
"$E2E_TOOLS/e2e_feed" --device "$(e2e_hidg)" --count 1000 --rate 500 --expect "$E2E_OUT/want.txt"
rows() { [ "$(grep -vc '^#' "$csv")" -eq 1001 ]; }
e2e_wait 30 rows || e2e_fail "$(grep -vc '^#' "$csv") lines of rows and header, expected 1001"
e2e_gadget_unplug
e2e_wait 10 grep -q '^# detached' "$csv" || e2e_fail "no detach row"

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || e2e_fail "capmon exited with $status after SIGTERM"

{
  echo "time_s,series1,series2,series3,series4,series5,report"
  echo "# attached Glimmerton Cap. Sensor GCS-REC"
  sed 's/ > //; s/ //g' "$E2E_OUT/want.txt"
  echo "# detached"
} >"$E2E_OUT/want.csv"
awk -F, '/^#/ || NR == 1 { print; next } { print $7 }' "$csv" | diff -u "$E2E_OUT/want.csv" - \
  >"$E2E_OUT/record.diff" || e2e_fail "the recording differs from the reports (record.diff)"
awk -F, 'NR > 2 && !/^#/ { if ($1 + 0 < last) bad = 1; last = $1 + 0; n++ }
  END { exit bad || n != 1000 }' "$csv" || e2e_fail "times go back"
e2e_log "recorded 1000 reports in order between the attach and detach rows"
