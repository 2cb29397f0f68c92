# As a user who is not root, with the project's udev rule installed: the
# board's node is given to the user's group and capmon reads it.
source "$E2E_LIB"
source "$E2E_SRC/tests/e2e/guest/capmon-probe.sh"

[ "$(e2e_as_user id -u)" != 0 ] || e2e_fail "the test user is root"
cmp -s "$E2E_SRC/packaging/70-capmon.rules" /run/udev/rules.d/70-capmon.rules ||
  e2e_fail "the guest does not run with packaging/70-capmon.rules"

e2e_gadget_create "Glimmerton" "$PROBE_PRODUCT" "GCS-USER"
node=$(e2e_gadget_plug)
stat -c '%G %a' "$node" >"$E2E_OUT/node-access.txt"
[ "$(cat "$E2E_OUT/node-access.txt")" = "plugdev 660" ] ||
  e2e_fail "$node is $(cat "$E2E_OUT/node-access.txt"), expected plugdev 660"

e2e_start_xvfb
probe_start
probe_wait 30 alabel "$PROBE_PRODUCT"
"$E2E_TOOLS/e2e_feed" --device "$(e2e_hidg)" --count 30 --rate 200 >/dev/null
probe_wait 30 memo_lines 31
probe_quit
if grep -q "70-capmon.rules" "$E2E_OUT/user/capmon.out"; then
  e2e_fail "capmon reported a permission problem"
fi
e2e_log "user $(e2e_as_user id -un) read the board through the udev rule"
