#!/usr/bin/env bash
# Memory per report of the real program: runs capmon with its simulated board
# on a virtual X display, samples its resident size and fits a line.
# Usage: bench/rss-slope.sh [RATE [SECONDS [CAPMON]]]   (default 20000 180)
set -euo pipefail
rate=${1:-20000}
seconds=${2:-180}
capmon=${3:-build/release/src/ui/capmon}
[ -x "$capmon" ] || { echo "rss-slope: $capmon is not built (cmake --build --preset release)" >&2; exit 1; }
if [ -z "${RSS_SLOPE_INNER:-}" ]; then
  exec env RSS_SLOPE_INNER=1 xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$rate" "$seconds" "$capmon"
fi
unset QT_QPA_PLATFORM
"$capmon" --simulate="$rate" >/dev/null 2>&1 &
app=$!
trap 'kill "$app" 2>/dev/null || true' EXIT
sleep 5  # start-up is not the steady state
start=$(date +%s.%N)
samples=$(for _ in $(seq 0 10 "$seconds"); do
  echo "$(date +%s.%N) $(awk '/VmRSS/ {print $2}' "/proc/$app/status")"
  sleep 10
done)
echo "$samples" | awk -v start="$start" -v rate="$rate" '
  { x = $1 - start; y = $2 * 1024; n++; sx += x; sy += y; sxx += x * x; sxy += x * y }
  END {
    slope = (n * sxy - sx * sy) / (n * sxx - sx * sx)
    printf "%d samples over %.0f s at %d reports/s: %.1f bytes per report\n", n, x, rate, slope / rate
  }'
