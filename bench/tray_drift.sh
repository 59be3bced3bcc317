#!/usr/bin/env bash
# Tick drift as the tray shows it: starts the 60-minute preset, hides the
# window with its hot key (the usual way a countdown runs) and notes the bus
# time of each "XAyatanaNewLabel" signal the tray icon sends for a new title;
# prints the mean period and the lag it implies per hour of countdown.
#
#   bench/tray_drift.sh [-s SECONDS]     (default 120)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
need_session "$@"

WINDOW_S=120
while [[ $# -gt 0 ]]; do
  case $1 in
    -s) WINDOW_S=$2; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
BUILD=$(pick_build_dir)
WORK=$(mktemp -d /tmp/nivo-tray-drift.XXXXXX)
HOME_DIR=$(fresh_home)
APP= MONITOR=
cleanup() {
  [[ -n $MONITOR ]] && kill "$MONITOR" 2> /dev/null
  [[ -n $APP ]] && kill "$APP" 2> /dev/null
  rm -rf "$WORK" "$HOME_DIR"
}
trap cleanup EXIT

env XDG_DATA_HOME="$HOME_DIR/data" XDG_CONFIG_HOME="$HOME_DIR/config" XDG_CACHE_HOME="$HOME_DIR/cache" \
  NO_AT_BRIDGE=1 NIVO_TICK_MS= "$BUILD/nivo-timer" > "$WORK/app.log" 2>&1 &
APP=$!
w=
for _ in $(seq 200); do
  w=$(xdotool search --onlyvisible --name '^nivo-timer$' 2> /dev/null | tail -n1) && [[ -n $w ]] && break
  sleep 0.1
done
[[ -n $w ]] || { echo "no nivo-timer window" >&2; exit 1; }
sleep 2
dbus-monitor --session "type='signal',member='XAyatanaNewLabel'" > "$WORK/signals" 2> /dev/null &
MONITOR=$!
sleep 1
xdotool windowfocus --sync "$w"
xdotool key ctrl+4
sleep 1
xdotool key super+e
echo "recording the tray's titles for ${WINDOW_S}s, window hidden..."
sleep "$WINDOW_S"
# "signal time=1765890000.123456 sender=..." then the title as its first string.
awk '/^signal time=/ { split($2, t, "="); when = t[2]; next }
     when != "" && /string "[0-9]+:[0-9]+"/ { print when; when = "" }' "$WORK/signals" > "$WORK/times"
n=$(wc -l < "$WORK/times")
[[ $n -ge 10 ]] || { echo "only $n title changes seen" >&2; exit 1; }
# The first title is the start's, not a tick. The period is the slope of a
# least-squares line through the ticks' times: a single late signal (the
# machine is shared) moves it far less than it moves last minus first.
awk 'NR > 1 { k = NR - 2; t = $1 - base; if (NR == 2) { base = $1; t = 0 }
              n++; sx += k; sy += t; sxx += k * k; sxy += k * t }
  END { mean = (n * sxy - sx * sy) / (n * sxx - sx * sx); lag = (mean - 1) * 3600
        printf "%d ticks, mean period %.4f ms\n", n, mean * 1000
        printf "goal: tick drift from the tray'"'"'s titles, s per hour: %.2f (at most 0.5): %s\n", lag,
               (lag <= 0.5 ? "met" : "not met") }' "$WORK/times"
