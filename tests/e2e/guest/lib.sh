# Helpers for end-to-end scenarios; sourced by a scenario inside the guest:
#   source "$E2E_LIB"
#
# The session has already set: E2E_SRC (the source tree, same path as on the
# host), E2E_BUILD (the project's build folder, for drivers), E2E_TOOLS (the
# e2e tools' build folder), E2E_OUT (writable, read by
# the host afterwards; E2E_OUT/user belongs to the test user), E2E_USER (an
# unprivileged user in group plugdev), E2E_HOME and E2E_RUNTIME_DIR (the
# user's tmpfs home and XDG runtime folder). udevd runs with the board's rule.
#
# The gadget: a USB device made by configfs on the dummy host controller, so
# the guest's own USB host stack enumerates it like a plugged-in board.
# Writing one report to its /dev/hidgN delivers one input report on the host
# side's /dev/hidrawN.

set -euo pipefail

E2E_GADGET=/sys/kernel/config/usb_gadget/capmon_e2e
E2E_VID=0x0cbc
E2E_PID=0x0123
# Bytes of one input (and output) report, without a report id: the
# descriptor below has no report ids, so hidraw hands these bytes over as
# they are and capmon puts the report id 0 in front.
E2E_REPORT_BYTES=16

e2e_log() { printf 'e2e: %s\n' "$*" >&2; }
e2e_fail() {
  printf 'e2e: FAIL: %s\n' "$*" >&2
  exit 1
}

# e2e_wait SECONDS COMMAND...: runs COMMAND every 50 ms until it succeeds;
# fails after SECONDS. Counted in time, not tries: under TCG one try that
# starts a program costs about 0.1 s.
e2e_wait() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# Vendor-defined usage page; one input and one output report of 16 bytes,
# no report id.
e2e_report_descriptor() {
  printf '\x06\x00\xff' # Usage Page (Vendor Defined 0xFF00)
  printf '\x09\x01'     # Usage (0x01)
  printf '\xa1\x01'     # Collection (Application)
  printf '\x15\x00'     #   Logical Minimum (0)
  printf '\x26\xff\x00' #   Logical Maximum (255)
  printf '\x75\x08'     #   Report Size (8)
  printf '\x95\x10'     #   Report Count (16)
  printf '\x09\x01'     #   Usage (0x01)
  printf '\x81\x02'     #   Input (Data, Variable, Absolute)
  printf '\x95\x10'     #   Report Count (16)
  printf '\x09\x01'     #   Usage (0x01)
  printf '\x91\x02'     #   Output (Data, Variable, Absolute)
  printf '\xc0'         # End Collection
}

# e2e_gadget_create MANUFACTURER PRODUCT SERIAL [VENDOR_ID PRODUCT_ID]
# Describes the board in configfs without plugging it in. Strings are UTF-8;
# the gadget sends them as UTF-16 string descriptors, as a real board does.
e2e_gadget_create() {
  local manufacturer=$1 product=$2 serial=$3 vid=${4:-$E2E_VID} pid=${5:-$E2E_PID}
  [ ! -e "$E2E_GADGET" ] || e2e_fail "the gadget exists already"
  mkdir "$E2E_GADGET"
  printf '%s' "$vid" >"$E2E_GADGET/idVendor"
  printf '%s' "$pid" >"$E2E_GADGET/idProduct"
  printf '0x0100' >"$E2E_GADGET/bcdDevice"
  printf '0x0200' >"$E2E_GADGET/bcdUSB"
  mkdir "$E2E_GADGET/strings/0x409"
  printf '%s' "$manufacturer" >"$E2E_GADGET/strings/0x409/manufacturer"
  printf '%s' "$product" >"$E2E_GADGET/strings/0x409/product"
  printf '%s' "$serial" >"$E2E_GADGET/strings/0x409/serialnumber"

  local fn=$E2E_GADGET/functions/hid.usb0
  mkdir "$fn"
  printf '0' >"$fn/protocol"
  printf '0' >"$fn/subclass"
  printf '%d' "$E2E_REPORT_BYTES" >"$fn/report_length"
  # The attribute takes the descriptor in one write; each further write
  # would replace it.
  local desc
  desc=$(mktemp)
  e2e_report_descriptor >"$desc"
  cat "$desc" >"$fn/report_desc"
  rm -f "$desc"

  local config=$E2E_GADGET/configs/c.1
  mkdir "$config"
  mkdir "$config/strings/0x409"
  printf 'HID' >"$config/strings/0x409/configuration"
  printf '100' >"$config/MaxPower"
  ln -s "$fn" "$config/"
}

# e2e_gadget_remove: unplugs and deletes the gadget, so that a scenario can
# create another one (other strings or ids).
e2e_gadget_remove() {
  [ -e "$E2E_GADGET" ] || return 0
  e2e_gadget_unplug
  rm -f "$E2E_GADGET/configs/c.1/hid.usb0"
  rmdir "$E2E_GADGET/configs/c.1/strings/0x409" "$E2E_GADGET/configs/c.1"
  rmdir "$E2E_GADGET/functions/hid.usb0"
  rmdir "$E2E_GADGET/strings/0x409"
  rmdir "$E2E_GADGET"
}

# e2e_hidg: the gadget side's character device, which takes input reports.
e2e_hidg() {
  local devnum
  devnum=$(cat "$E2E_GADGET/functions/hid.usb0/dev")
  local node
  for node in /dev/hidg*; do
    [ -c "$node" ] || continue
    if [ "$(stat -c '%t:%T' "$node" | { IFS=: read -r ma mi; printf '%d:%d' "0x$ma" "0x$mi"; })" = "$devnum" ]; then
      printf '%s\n' "$node"
      return 0
    fi
  done
  return 1
}

# e2e_hidraw_nodes [VENDOR_ID PRODUCT_ID]: the host side's hidraw nodes of
# USB HID devices with these ids, one per line (none while unplugged).
e2e_hidraw_nodes() {
  local vid=${1:-$E2E_VID} pid=${2:-$E2E_PID}
  local want d line
  printf -v want 'HID_ID=0003:%08X:%08X' "$vid" "$pid"
  # Only shell built-ins: this runs in wait loops.
  for d in /sys/class/hidraw/hidraw*; do
    [ -e "$d/device/uevent" ] || continue
    while IFS= read -r line; do
      if [ "$line" = "$want" ]; then
        printf '/dev/%s\n' "${d##*/}"
        break
      fi
    done <"$d/device/uevent"
  done
}

_e2e_hidraw_ready() {
  local nodes
  nodes=$(e2e_hidraw_nodes)
  [ -n "$nodes" ] && [ -c "${nodes%%$'\n'*}" ]
}

_e2e_hidraw_gone() { [ -z "$(e2e_hidraw_nodes)" ]; }

# e2e_gadget_plug: connects the board to the dummy host controller, waits
# until its hidraw node exists and udev has applied the rules, and prints it.
e2e_gadget_plug() {
  local udc
  udc=$(ls /sys/class/udc | head -n1)
  [ -n "$udc" ] || e2e_fail "no USB device controller (dummy_hcd not loaded?)"
  printf '%s' "$udc" >"$E2E_GADGET/UDC"
  e2e_wait 30 _e2e_hidraw_ready || e2e_fail "no hidraw node for the board after plugging in"
  udevadm settle --timeout=30 || e2e_fail "udev did not settle after plugging in"
  e2e_hidraw_nodes | head -n1
}

# e2e_gadget_unplug: disconnects the board and waits until its hidraw node
# and udev's handling of the removal are done.
e2e_gadget_unplug() {
  [ -n "$(cat "$E2E_GADGET/UDC" 2>/dev/null)" ] || return 0
  printf '\n' >"$E2E_GADGET/UDC"
  e2e_wait 30 _e2e_hidraw_gone || e2e_fail "the board's hidraw node stayed after unplugging"
  udevadm settle --timeout=30 || e2e_fail "udev did not settle after unplugging"
}

# e2e_as_user COMMAND...: runs COMMAND as the unprivileged test user (groups
# from the account files, so plugdev), with a clean desktop-like environment.
# DISPLAY and QT_QPA_PLATFORM pass through when set.
e2e_as_user() {
  _e2e_user_prefix
  "${_e2e_prefix[@]}" "$@"
}

# e2e_as_user_bg COMMAND...: the same in the background; E2E_BG_PID is the
# command's own process (for kill and wait). Redirections of the call apply
# to the command. Backgrounding e2e_as_user itself would give the pid of a
# subshell, and killing that leaves the command running.
e2e_as_user_bg() {
  _e2e_user_prefix
  "${_e2e_prefix[@]}" "$@" &
  E2E_BG_PID=$!
}

_e2e_user_prefix() {
  _e2e_prefix=(
    setpriv --reuid="$E2E_USER" --regid="$E2E_USER" --init-groups --inh-caps=-all
    env -i PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8
    HOME="$E2E_HOME" USER="$E2E_USER" LOGNAME="$E2E_USER" SHELL=/bin/bash
    XDG_RUNTIME_DIR="$E2E_RUNTIME_DIR" XDG_CACHE_HOME="$E2E_HOME/.cache"
    E2E_SRC="$E2E_SRC" E2E_BUILD="$E2E_BUILD" E2E_TOOLS="$E2E_TOOLS" E2E_OUT="$E2E_OUT"
  )
  [ -z "${DISPLAY:-}" ] || _e2e_prefix+=("DISPLAY=$DISPLAY")
  [ -z "${QT_QPA_PLATFORM:-}" ] || _e2e_prefix+=("QT_QPA_PLATFORM=$QT_QPA_PLATFORM")
}

# e2e_start_xvfb [DISPLAY_NUMBER]: starts an X server as the test user and
# exports DISPLAY once it accepts clients. Xvfb's compiled keymaps fall back
# to /tmp, which the read-only root needs.
e2e_start_xvfb() {
  local n=${1:-99}
  e2e_as_user_bg Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset \
    >"$E2E_OUT/xvfb.log" 2>&1
  E2E_XVFB_PID=$E2E_BG_PID
  e2e_wait 30 test -S "/tmp/.X11-unix/X$n" || e2e_fail "Xvfb did not start (see xvfb.log)"
  export DISPLAY=":$n"
}

e2e_stop_xvfb() {
  [ -n "${E2E_XVFB_PID:-}" ] || return 0
  kill "$E2E_XVFB_PID" 2>/dev/null || true
  wait "$E2E_XVFB_PID" 2>/dev/null || true
  E2E_XVFB_PID=
}
