#!/usr/bin/env bash
# Runs every benchmark in sequence (one at a time, so they do not disturb
# each other), in one private D-Bus session and X display.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
need_session "$@"

BUILD=$(pick_build_dir) || exit 1
export NIVO_BUILD_DIR=$BUILD
status=0
step() {
  echo
  echo "################ $*"
  "$@" || { echo "(failed: $*)"; status=1; }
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
step "$BENCH_DIR/tick_cpu.sh"
exit $status
