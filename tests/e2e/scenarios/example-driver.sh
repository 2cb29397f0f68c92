# Template for a scenario that puts a driver program on the board: copy this
# file, name the copy for what it proves, and replace the stand-in driver.
#
# A driver is a test program built with the project (so it links capmon's
# own libraries) that runs the code under test against the real HID stack
# and writes what it observed to a file, for instance the memo's lines. It
# runs as the unprivileged test user on an X display, as capmon would on a
# desktop; the scenario, as root, plays the board: it plugs the gadget in,
# feeds it known reports and unplugs it, then compares the driver's output
# with what the feeder says the reports must give.
#
# Every scenario in tests/e2e/scenarios/ runs in a guest of its own under
# `make e2e`; one alone: tests/e2e/run-guest tests/e2e/scenarios/NAME.sh.
# The environment is described in tests/e2e/README.md.
source "$E2E_LIB"

# The driver goes here. E2E_BUILD is the project's build folder (build/dev
# unless `run-guest --build` says otherwise), e.g.
#   driver=$E2E_BUILD/tests/e2e/capmon_e2e_driver
# Until a real driver exists, the hidapi reader stands in for one: it opens
# the board and writes one log line per report, which is what a driver
# built on capmon's libraries writes from the memo.
driver=$E2E_TOOLS/e2e_hidread
[ -x "$driver" ] || e2e_fail "$driver is not built"
reports=50

# The board as capmon expects it. Other strings or ids give the other cases
# (a wrong product name, another vendor) without touching the gadget code.
e2e_gadget_create "Glimmerton" "Glimmerton Cap. Sensor" "EX-0042"
e2e_gadget_plug >/dev/null

# Xvfb as the test user; DISPLAY reaches the driver through e2e_as_user.
e2e_start_xvfb

# The driver signals that it has the board open by creating a file; reports
# fed before then would still arrive (the gadget holds one), but a driver
# that never opens the board would only show up as the feeder's timeout.
ready=$E2E_OUT/user/driver.ready
e2e_as_user_bg "$driver" --count "$reports" --ready "$ready" >"$E2E_OUT/user/driver.out"
driver_pid=$E2E_BG_PID
e2e_wait 30 test -e "$ready" || e2e_fail "the driver did not open the board"

# Known reports in, the lines they must give out (report id 0 in front).
# --from FILE feeds hand-written reports instead of the numbered pattern.
"$E2E_TOOLS/e2e_feed" --device "$(e2e_hidg)" --count "$reports" --rate 100 \
  --expect "$E2E_OUT/driver.want"

wait "$driver_pid" || e2e_fail "the driver failed"
diff -u "$E2E_OUT/driver.want" "$E2E_OUT/user/driver.out" >"$E2E_OUT/driver.diff" ||
  e2e_fail "the driver's lines differ from the reports sent (driver.diff)"

# Unplugging while the driver runs is how a detach is tested; here the
# driver has finished, so this only tidies up.
e2e_gadget_unplug
e2e_stop_xvfb
e2e_log "example: the driver saw all $reports reports"
