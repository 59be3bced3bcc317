#!/usr/bin/env bash
# Runs every benchmark in sequence (one at a time, so they do not disturb
# each other), in one private D-Bus session and X display, then lists every
# goal with its ratio and whether it is met. tick_cpu.sh measures the
# 60-minute preset, the usual countdown.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
need_session "$@"

BUILD=$(pick_build_dir) || exit 1
export NIVO_BUILD_DIR=$BUILD
status=0
GOALS=$(mktemp /tmp/nivo-goals.XXXXXX)
trap 'rm -f "$GOALS"' EXIT
step() {
  echo
  echo "################ $*"
  "$@" 2>&1 | tee -a "$GOALS" || { echo "(failed: $*)"; status=1; }
}

if [[ -x "$BUILD/bench/tick_cost" ]]; then
  step "$BUILD/bench/tick_cost"
else
  echo "(tick_cost is not built in $BUILD)"
fi
step "$BENCH_DIR/page_size.sh"
step "$BENCH_DIR/startup_memory.sh"
step node "$BENCH_DIR/tick_drift.mjs"
step node "$BENCH_DIR/wayland_session.mjs"
step "$BENCH_DIR/tray_drift.sh"
step "$BENCH_DIR/tick_cpu.sh" -p 4
echo
echo "################ goals (load average now: $(cut -d' ' -f1-3 /proc/loadavg))"
grep -E '^goal' "$GOALS"
exit $status
