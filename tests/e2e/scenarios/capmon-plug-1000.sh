# The board is plugged in after capmon started; 1,000 reports with known
# bytes give exactly 1,000 new memo lines, each the expected line, in order,
# and 1,000 points in every series with the expected values.
source "$E2E_LIB"
source "$E2E_SRC/tests/e2e/guest/capmon-probe.sh"

e2e_gadget_create "Glimmerton" "$PROBE_PRODUCT" "GCS-1000"
e2e_start_xvfb
probe_start
sleep 1
[ "$(probe_get alabel)" = ALabel ] || e2e_fail "a label changed before the board was plugged in"
[ "$(probe_get memo_lines)" = 1 ] || e2e_fail "the memo changed before the board was plugged in"

e2e_gadget_plug >/dev/null
probe_wait 30 alabel "$PROBE_PRODUCT"
probe_wait 5 blabel "GCS-1000"

"$E2E_TOOLS/e2e_feed" --device "$(e2e_hidg)" --count 1000 --rate 500 --expect "$E2E_OUT/want.txt"
probe_wait 60 memo_lines 1001
probe_wait 5 series "1000 1000 1000 1000 1000"
probe_cmd dump
[ "$(head -n 1 "$PROBE_DIR/memo.txt")" = Memo1 ] || e2e_fail "the first memo line is not Memo1"
tail -n +2 "$PROBE_DIR/memo.txt" | diff -u "$E2E_OUT/want.txt" - >"$E2E_OUT/memo.diff" ||
  e2e_fail "memo lines differ from the reports (memo.diff)"
awk 'length($0) != 52 { bad = 1 } END { exit bad }' "$E2E_OUT/want.txt" ||
  e2e_fail "a line is not 52 characters long"
probe_expect_series "$E2E_OUT/want.txt"
probe_quit
e2e_log "plugged after start: 1000 reports, 1000 exact lines and points"
