# A board whose product string is wrong brings the warning box; reports keep
# flowing into the memo and the chart while it is open.
source "$E2E_LIB"
source "$E2E_SRC/tests/e2e/guest/capmon-probe.sh"

e2e_gadget_create "Glimmerton" "Glimmerton Cap Sensor" "GCS-BAD"
e2e_start_xvfb
probe_start
e2e_gadget_plug >/dev/null

probe_wait 30 modal 1
[ "$(probe_get modal_text)" = "$PROBE_WARNING" ] || e2e_fail "the box says '$(probe_get modal_text)'"
probe_wait 5 alabel "Glimmerton Cap Sensor"

"$E2E_TOOLS/e2e_feed" --device "$(e2e_hidg)" --count 50 --rate 200 --expect "$E2E_OUT/want.txt"
probe_wait 30 memo_lines 51
probe_wait 5 series "50 50 50 50 50"
[ "$(probe_get modal)" = 1 ] || e2e_fail "the box closed by itself"

probe_cmd close-modal
probe_wait 10 modal 0
"$E2E_TOOLS/e2e_feed" --device "$(e2e_hidg)" --count 10 --first 50 --rate 200 >/dev/null
probe_wait 30 memo_lines 61
probe_quit
e2e_log "wrong board: warning shown, 50 reports handled while it was open"
