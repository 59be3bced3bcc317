#!/usr/bin/env bash
# Time from a second launch of nivo-timer to the first instance's hidden
# window being shown again, beside the first instance's own exec-to-first-
# paint time, in one run. Medians over RUNS hide-and-relaunch rounds.
#
#   bench/second_launch.sh [-n RUNS]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
need_session "$@"

RUNS=9
[[ ${1:-} == -n ]] && RUNS=$2
BUILD=$(pick_build_dir)
PROBE="$BUILD/bench/first_paint"
WM_DELETE=$BUILD/wm_delete
[[ -x $WM_DELETE ]] || WM_DELETE=$ROOT/build/test/wm_delete
[[ -x $PROBE && -x $WM_DELETE ]] || { echo "build the bench targets and the test tools first" >&2; exit 1; }

WORK=$(mktemp -d /tmp/nivo-second.XXXXXX)
home=$(fresh_home)
export XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" NO_AT_BRIDGE=1
"$PROBE" "$BUILD/nivo-timer" > "$WORK/probe.out" 2> "$WORK/app.log" &
probe=$!
trap 'kill "$pid" 2> /dev/null; wait "$probe" 2> /dev/null; rm -rf "$WORK"' EXIT
for _ in $(seq 800); do grep -q first_paint_ms "$WORK/probe.out" && break; sleep 0.05; done
line=$(cat "$WORK/probe.out")
pid=$(sed -n 's/^pid=\([0-9]*\).*/\1/p' <<< "$line")
first_paint=$(sed -n 's/.*first_paint_ms=//p' <<< "$line")
# The top-level window, not GTK's hidden group leader of the same name.
window=
for w in $(xdotool search --all --pid "$pid" --name '^nivo-timer$'); do
  [[ $(xwininfo -id "$w") == *"Width: 448"* ]] && window=$w
done
[[ -n $window ]] || { echo "no nivo-timer window found" >&2; exit 1; }

viewable() { [[ $(xwininfo -id "$window") == *IsViewable* ]]; }
now_ms() { date +%s.%N | awk '{ printf "%.1f", $1 * 1000 }'; }

times=()
for _ in $(seq "$RUNS"); do
  "$WM_DELETE" "$window" > /dev/null
  for _ in $(seq 200); do viewable || break; sleep 0.01; done
  start=$(now_ms)
  "$BUILD/nivo-timer" > /dev/null 2>&1
  until viewable; do sleep 0.002; done
  times+=("$(awk -v a="$start" -v b="$(now_ms)" 'BEGIN { printf "%.1f", b - a }')")
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
echo "fresh start to first paint:           ${first_paint} ms"
echo "second launch to window shown:        ${median} ms (median of $RUNS: ${times[*]})"
awk -v s="$median" -v f="$first_paint" 'BEGIN { printf "ratio:                                %.3f (goal: under 0.1)\n", s / f }'
