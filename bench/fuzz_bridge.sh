#!/usr/bin/env bash
# Runs the bridge fuzzer for as long as asked and prints its figures: runs,
# crashes and coverage. Usage: bench/fuzz_bridge.sh [seconds, default 600]
# Builds build/fuzz with clang first if needed. The checked-in corpus is
# only read; what the run finds goes to a temporary folder.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
seconds=${1:-600}

build="$ROOT/build/fuzz"
if [[ ! -x "$build/fuzz/fuzz_bridge" ]]; then
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$build" -G Ninja -DNIVO_FUZZ=ON -DNIVO_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target fuzz_bridge >/dev/null

work=$(mktemp -d /tmp/nivo-fuzz.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/crashes"
log="$work/log"
# -fork keeps going past a crash so the run reports how many there were.
"$build/fuzz/fuzz_bridge" -max_total_time="$seconds" -max_len=1024 -fork=1 -ignore_crashes=1 \
  -artifact_prefix="$work/crashes/" "$work/corpus" "$ROOT/fuzz/corpus/bridge" >"$log" 2>&1 || true

total=$(grep -oE '#[0-9]+' "$log" | tail -n 1 | tr -d '#' || echo 0)
cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -n 1 | grep -oE '[0-9]+' || echo "n/a")
ft=$(grep -oE 'ft: [0-9]+' "$log" | tail -n 1 | grep -oE '[0-9]+' || echo "n/a")
crashes=$(find "$work/crashes" -type f | wc -l)
echo "fuzz_bridge: ${seconds} s, runs ${total:-0} ($(( ${total:-0} / seconds )) per second), crashes ${crashes}, coverage ${cov} edges, ${ft} features"
if [[ "$crashes" -gt 0 ]]; then
  keep="$ROOT/build/fuzz/crashes"
  mkdir -p "$keep" && cp "$work/crashes/"* "$keep/"
  echo "crashing inputs kept in $keep"
  exit 1
fi
