# Proves the end-to-end pipeline before any program is put on it: the gadget
# board enumerates on the guest's USB host side with the board's ids and
# strings, udev's rule gives the plugdev user (and only that user) the
# hidraw node, every report written on the gadget side is read back through
# hidapi in order, unplugging and plugging in again works, and a Qt Widgets
# program renders under Xvfb and offscreen.
#
# Run: tests/e2e/run-guest tests/e2e/scenarios/smoke.sh (or: make e2e)
source "$E2E_LIB"

feed=$E2E_TOOLS/e2e_feed
hidread=$E2E_TOOLS/e2e_hidread
qtprobe=$E2E_TOOLS/e2e_qtprobe
for tool in "$feed" "$hidread" "$qtprobe"; do
  [ -x "$tool" ] || e2e_fail "$tool is not built"
done

manufacturer="Glimmerton Électronique"
product="Glimmerton Cap. Sensor"
serial="E2E-0001"

# read_back NAME COUNT FIRST RATE: the test user reads COUNT reports through
# hidapi while the gadget sends pattern reports FIRST.. at RATE per second;
# what arrives must be exactly what was sent, in order.
read_back() {
  local name=$1 count=$2 first=$3 rate=$4
  local ready=$E2E_OUT/user/$name.ready got=$E2E_OUT/user/$name.got want=$E2E_OUT/$name.want
  e2e_as_user_bg "$hidread" --count "$count" --timeout-ms 20000 --ready "$ready" >"$got"
  local reader=$E2E_BG_PID
  e2e_wait 20 test -e "$ready" || e2e_fail "$name: the reader did not open the board"
  "$feed" --device "$(e2e_hidg)" --count "$count" --first "$first" --rate "$rate" --expect "$want" ||
    e2e_fail "$name: feeding failed"
  wait "$reader" || e2e_fail "$name: the reader failed"
  diff -u "$want" "$got" >"$E2E_OUT/$name.diff" ||
    e2e_fail "$name: reports differ from what was sent (see $name.diff)"
  e2e_log "$name: $count reports read back unchanged"
}

e2e_gadget_create "$manufacturer" "$product" "$serial"
node=$(e2e_gadget_plug)
e2e_log "board plugged in as $node"

# What the kernel read from the string descriptors, and what a udev rule
# matches on (udevadm leaves out values that are not plain ASCII).
usb=$(readlink -f "/sys/class/hidraw/${node#/dev/}/device/../..")
for pair in "manufacturer=$manufacturer" "product=$product" "serial=$serial"; do
  [ "$(cat "$usb/${pair%%=*}")" = "${pair#*=}" ] ||
    e2e_fail "$usb/${pair%%=*} is '$(cat "$usb/${pair%%=*}")', not '${pair#*=}'"
done
udevadm info --attribute-walk --name="$node" >"$E2E_OUT/attributes.txt"
for attr in 'ATTRS{idVendor}=="0cbc"' 'ATTRS{idProduct}=="0123"' \
  "ATTRS{product}==\"$product\"" "ATTRS{serial}==\"$serial\""; do
  grep -qF "$attr" "$E2E_OUT/attributes.txt" || e2e_fail "udev does not see $attr (attributes.txt)"
done
[ "$(stat -c '%G %a' "$node")" = "plugdev 660" ] ||
  e2e_fail "$node is $(stat -c '%U:%G %a' "$node"), not group plugdev mode 660"

# hidapi's enumeration, as the user: the strings arrive as UTF-16 and come
# out as they went in.
e2e_as_user "$hidread" --list >"$E2E_OUT/list.txt" || e2e_fail "hidapi finds no board"
for line in "  manufacturer=$manufacturer" "  product=$product" "  serial=$serial"; do
  grep -qxF "$line" "$E2E_OUT/list.txt" || e2e_fail "hidapi does not give '$line' (list.txt)"
done

# The rule is what grants access: a user outside plugdev cannot open it.
if setpriv --reuid=65534 --regid=65534 --clear-groups "$hidread" --count 1 --timeout-ms 100 \
  >/dev/null 2>"$E2E_OUT/nobody.txt"; then
  e2e_fail "a user outside plugdev could read the board"
fi
grep -q 'cannot open' "$E2E_OUT/nobody.txt" || e2e_fail "unexpected failure for nobody (nobody.txt)"

read_back paced 200 0 200
read_back burst 1000 200 0

# Hotplug as a program sees it: udev's events (after the rules ran) reach
# an unprivileged monitor.
e2e_as_user_bg udevadm monitor --udev --subsystem-match=hidraw >"$E2E_OUT/user/monitor.txt"
monitor=$E2E_BG_PID
e2e_wait 10 grep -q 'monitor will print' "$E2E_OUT/user/monitor.txt" ||
  e2e_fail "udevadm monitor did not start"

e2e_gadget_unplug
[ -z "$(e2e_hidraw_nodes)" ] || e2e_fail "hidraw node left after unplugging"
if e2e_as_user "$hidread" --list >/dev/null; then
  e2e_fail "hidapi still lists the board after unplugging"
fi
e2e_log "board unplugged"

node=$(e2e_gadget_plug)
e2e_log "board plugged in again as $node"
for event in remove add; do
  e2e_wait 10 grep -qE "^UDEV .* $event .*/hidraw/${node#/dev/} \(hidraw\)" "$E2E_OUT/user/monitor.txt" ||
    e2e_fail "the monitor saw no $event of ${node#/dev/} (user/monitor.txt)"
done
kill "$monitor"
wait "$monitor" 2>/dev/null || true
read_back replugged 100 1200 0

QT_QPA_PLATFORM=offscreen e2e_as_user "$qtprobe" >"$E2E_OUT/qt-offscreen.txt" ||
  e2e_fail "Qt program failed offscreen"
e2e_start_xvfb
QT_QPA_PLATFORM=xcb e2e_as_user "$qtprobe" >"$E2E_OUT/qt-xcb.txt" ||
  e2e_fail "Qt program failed under Xvfb"
e2e_stop_xvfb
e2e_log "Qt: $(cat "$E2E_OUT/qt-offscreen.txt"); $(cat "$E2E_OUT/qt-xcb.txt")"

e2e_gadget_remove
# The monitor was stopped before: it must not have seen this removal.
[ "$(grep -cE '^UDEV +\[' "$E2E_OUT/user/monitor.txt")" -eq 2 ] ||
  e2e_fail "the monitor kept running after kill (user/monitor.txt)"
e2e_log "smoke: all checks passed"
