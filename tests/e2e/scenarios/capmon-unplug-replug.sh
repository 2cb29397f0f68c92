# Unplugging mid-stream puts "Good Bye .." into ALabel and keeps the other
# labels; capmon goes on. Plugged in again, reports flow after the next
# change event.
source "$E2E_LIB"
source "$E2E_SRC/tests/e2e/guest/capmon-probe.sh"

e2e_gadget_create "Glimmerton" "$PROBE_PRODUCT" "GCS-0002"
e2e_gadget_plug >/dev/null
e2e_start_xvfb
probe_start
probe_wait 30 alabel "$PROBE_PRODUCT"

# A stream the unplug interrupts: the feeder fails once the board is gone.
"$E2E_TOOLS/e2e_feed" --device "$(e2e_hidg)" --count 100000 --rate 200 \
  >"$E2E_OUT/feed1.out" 2>&1 &
feeder=$!
e2e_wait 30 probe_above memo_lines 50 || e2e_fail "no reports before the unplug"
e2e_gadget_unplug
wait "$feeder" || true

probe_wait 30 alabel "Good Bye .."
[ "$(probe_get blabel)" = GCS-0002 ] || e2e_fail "BLabel changed on unplug"
[ "$(probe_get clabel)" = Glimmerton ] || e2e_fail "CLabel changed on unplug"
lines=$(probe_get memo_lines)
sleep 1
probe_alive || e2e_fail "capmon ended after the unplug"
[ "$(probe_get memo_lines)" = "$lines" ] || e2e_fail "lines kept coming after the unplug"

e2e_gadget_plug >/dev/null
probe_wait 30 alabel "$PROBE_PRODUCT"
"$E2E_TOOLS/e2e_feed" --device "$(e2e_hidg)" --count 20 --rate 200 --expect "$E2E_OUT/want.txt"
probe_wait 30 memo_lines $((lines + 20))
probe_cmd dump
tail -n 20 "$PROBE_DIR/memo.txt" | diff -u "$E2E_OUT/want.txt" - >"$E2E_OUT/memo.diff" ||
  e2e_fail "lines after the replug differ from the reports (memo.diff)"
probe_quit
e2e_log "unplug mid-stream: Good Bye shown after $lines lines; replugged, 20 more reports"
