#!/usr/bin/env bash
# Runs the real program on a virtual X display: it must start, show live data
# from the simulated board, close on a window-manager close and exit with 0.
# Usage: program_under_xvfb.sh CAPMON WM_CLOSE OUTDIR
set -euo pipefail
capmon=$1 wm_close=$2 out=$3
mkdir -p "$out"

display=":$((100 + RANDOM % 800))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb=$!
cleanup() { kill "$xvfb" 2>/dev/null || true; [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true; }
trap cleanup EXIT
export DISPLAY=$display
unset QT_QPA_PLATFORM
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

"$capmon" --simulate=500 >"$out/capmon.log" 2>&1 &
app=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Form1$' | head -n1)
[ -n "$window" ] || { echo "no Form1 window"; cat "$out/capmon.log"; exit 1; }
sleep 3
import -window "$window" "$out/window.png"

colours=$(convert "$out/window.png" -crop 590x258+188+68 +repage -unique-colors txt:- | tr 'a-f' 'A-F')
for c in FF0000 008000 FFFF00 0000FF; do
  grep -q "#$c" <<<"$colours" || { echo "chart shows no #$c series"; exit 1; }
done
memo_colours=$(convert "$out/window.png" -crop 180x250+2+72 +repage -unique-colors txt:- | wc -l)
[ "$memo_colours" -gt 4 ] || { echo "memo shows no text"; exit 1; }
labels=$(convert "$out/window.png" -crop 300x60+211+4 +repage -unique-colors txt:- | wc -l)
[ "$labels" -gt 4 ] || { echo "labels show no text"; exit 1; }

"$wm_close" "$window"
status=0
timeout 10 tail --pid="$app" -f /dev/null || { echo "capmon did not exit after close"; exit 1; }
wait "$app" || status=$?
app=
[ "$status" -eq 0 ] || { echo "capmon exited with $status"; cat "$out/capmon.log"; exit 1; }
echo "capmon ran, showed data and exited 0"
