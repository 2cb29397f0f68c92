#!/usr/bin/env bash
# capmon started as on a machine without the board and outside a login
# session (no XDG_RUNTIME_DIR): its terminal must say once what it waits for,
# and nothing else; Qt's runtime folder is made private to the user.
# umockdev-run gives it an empty device tree, so a board plugged into the
# machine running the tests does not count.
# Usage: first-start.sh CAPMON UMOCKDEV_RUN OUT_DIR
set -euo pipefail
capmon=$1 umockdev_run=$2 out=$3
rm -rf "$out"
mkdir -p "$out/tmp"

# The preloaded umockdev library comes before AddressSanitizer's runtime.
export ASAN_OPTIONS="verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
env -u XDG_RUNTIME_DIR TMPDIR="$out/tmp" QT_QPA_PLATFORM=offscreen \
  "$umockdev_run" -- "$capmon" >"$out/stdout" 2>"$out/stderr" &
app=$!
trap 'kill "$app" 2>/dev/null || true' EXIT

expected="capmon: waiting for a board 0cbc:0123"
for _ in $(seq 200); do
  grep -qF "$expected" "$out/stderr" && break
  kill -0 "$app" 2>/dev/null || break
  sleep 0.1
done
sleep 1 # long enough for a second line to show, if one came
kill -0 "$app" 2>/dev/null || { echo "capmon ended early:"; cat "$out/stderr"; exit 1; }
kill "$app"
wait "$app" 2>/dev/null || true
trap - EXIT

if [ "$(cat "$out/stderr")" != "$expected" ]; then
  echo "capmon's terminal was not just '$expected':"
  cat "$out/stderr"
  exit 1
fi
[ ! -s "$out/stdout" ] || { echo "capmon wrote to stdout:"; cat "$out/stdout"; exit 1; }
runtime=$(find "$out/tmp" -mindepth 1 -maxdepth 1 -name 'runtime-*')
[ -n "$runtime" ] || { echo "no runtime folder in TMPDIR"; exit 1; }
mode=$(stat -c %a "$runtime")
[ "$mode" = 700 ] || { echo "$runtime has mode $mode, not 700"; exit 1; }
echo "capmon said '$expected' once and nothing else; $runtime is private"
