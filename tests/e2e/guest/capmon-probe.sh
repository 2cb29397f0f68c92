# Helpers for scenarios that run capmon itself (through capmon_e2e_probe, the
# real program plus a window onto what it shows). Source after $E2E_LIB.

CAPMON_PROBE=${CAPMON_PROBE:-$E2E_BUILD/tests/e2e/capmon_e2e_probe}
PROBE_DIR=$E2E_OUT/user/probe
PROBE_PRODUCT="Glimmerton Cap. Sensor"
PROBE_WARNING="The USB interface board is not correct"

# Starts capmon as the test user on the X display; waits for its first state.
probe_start() {
  [ -x "$CAPMON_PROBE" ] || e2e_fail "$CAPMON_PROBE is not built"
  e2e_as_user mkdir -p "$PROBE_DIR"
  e2e_as_user_bg "$CAPMON_PROBE" "$PROBE_DIR" >"$E2E_OUT/user/capmon.out" 2>&1
  PROBE_PID=$E2E_BG_PID
  e2e_wait 30 test -s "$PROBE_DIR/state" || e2e_fail "capmon did not start"
}

# The value of one key of the state capmon last wrote. The file is replaced
# by a rename, which the shared folder may show as a moment without it.
probe_get() {
  local try
  for try in 1 2 3 4 5; do
    sed -n "s/^$1=//p" "$PROBE_DIR/state" 2>/dev/null && return 0
    sleep 0.05
  done
  return 0
}

probe_alive() { kill -0 "$PROBE_PID" 2>/dev/null; }

# probe_above KEY N: the key's value is a number above N.
probe_above() {
  local got
  got=$(probe_get "$1")
  [ -n "$got" ] && [ "$got" -gt "$2" ]
}

# probe_wait SECONDS KEY VALUE: until the key has that value.
probe_wait() {
  local seconds=$1 key=$2 want=$3 got
  local deadline=$((SECONDS + seconds))
  while [ $SECONDS -lt $deadline ]; do
    got=$(probe_get "$key")
    [ "$got" = "$want" ] && return 0
    probe_alive || e2e_fail "capmon ended while waiting for $key=$want"
    sleep 0.1
  done
  e2e_fail "$key is '$(probe_get "$key")' after ${seconds}s, expected '$want'"
}

# Carries out a command (dump, close-modal, quit) and waits until it is done.
probe_cmd() {
  local before
  before=$(probe_get commands)
  printf '%s\n' "$1" >"$PROBE_DIR/cmd.tmp"
  chown "$E2E_USER" "$PROBE_DIR/cmd.tmp"
  mv "$PROBE_DIR/cmd.tmp" "$PROBE_DIR/cmd"
  [ "$1" = quit ] && return 0
  probe_wait 20 commands $((before + 1))
}

# Closes capmon's window and checks that it exited with 0.
probe_quit() {
  probe_cmd quit
  local status=0
  wait "$PROBE_PID" || status=$?
  [ "$status" -eq 0 ] || e2e_fail "capmon exited with $status"
}

# probe_expect_series WANT_LINES: the five series hold exactly the channel
# values of those log lines, in order (pairs 3-4, 5-6, 7-8, 9-10 on series 1
# to 4 and 11-12 on series 0).
probe_expect_series() {
  awk '
    function hex(s,   i, v) { v = 0; for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789ABCDEF", substr(s, i, 1)) - 1; return v }
    { v[1] = v[1] sep hex($5 $6); v[2] = v[2] sep hex($7 $8); v[3] = v[3] sep hex($9 $10)
      v[4] = v[4] sep hex($11 $12); v[0] = v[0] sep hex($13 $14); sep = " " }
    END { for (s = 0; s < 5; s++) print v[s] }' "$1" >"$E2E_OUT/series.want"
  diff -q "$E2E_OUT/series.want" "$PROBE_DIR/series.txt" >/dev/null ||
    e2e_fail "the series differ from the reports sent (series.want, user/probe/series.txt)"
}
