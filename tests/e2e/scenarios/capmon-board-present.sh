# The board is already plugged in when capmon starts: its strings are shown
# and its reports are logged and plotted.
source "$E2E_LIB"
source "$E2E_SRC/tests/e2e/guest/capmon-probe.sh"

e2e_gadget_create "Glimmerton" "$PROBE_PRODUCT" "GCS-0001"
e2e_gadget_plug >/dev/null
e2e_start_xvfb
probe_start

probe_wait 30 alabel "$PROBE_PRODUCT"
probe_wait 5 blabel "GCS-0001"
probe_wait 5 clabel "Glimmerton"
[ "$(probe_get modal)" = 0 ] || e2e_fail "the right board brought the warning"

"$E2E_TOOLS/e2e_feed" --device "$(e2e_hidg)" --count 100 --rate 200 --expect "$E2E_OUT/want.txt"
probe_wait 30 memo_lines 101
probe_wait 5 series "100 100 100 100 100"
probe_cmd dump
tail -n +2 "$PROBE_DIR/memo.txt" | diff -u "$E2E_OUT/want.txt" - >"$E2E_OUT/memo.diff" ||
  e2e_fail "memo lines differ from the reports (memo.diff)"
probe_expect_series "$E2E_OUT/want.txt"
probe_quit
e2e_log "board present at start: strings shown, 100 reports logged and plotted"
