#!/usr/bin/env bash
# Runs the fuzzers for as long as asked and prints their figures: runs,
# crashes and coverage. Usage: bench/fuzz.sh [seconds each, default 600] [names...]
# (names: bridge, settings, manifest; default all three). Builds build/fuzz
# with clang first if needed. The checked-in corpora are only read; what a
# run finds goes to a temporary folder.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
seconds=${1:-600}
shift || true
names=("$@")
[[ ${#names[@]} -gt 0 ]] || names=(bridge settings manifest)

build="$ROOT/build/fuzz"
if [[ ! -f "$build/build.ninja" ]]; then
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$build" -G Ninja -DNIVO_FUZZ=ON -DNIVO_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target "${names[@]/#/fuzz_}" >/dev/null

status=0
for name in "${names[@]}"; do
  work=$(mktemp -d /tmp/nivo-fuzz.XXXXXX)
  mkdir -p "$work/corpus" "$work/crashes"
  log="$work/log"
  # -fork keeps going past a crash so the run reports how many there were;
  # -max_len lets inputs nest past the readers' depth limit.
  "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -max_len=4096 -fork=1 -ignore_crashes=1 \
    -artifact_prefix="$work/crashes/" "$work/corpus" "$ROOT/fuzz/corpus/$name" >"$log" 2>&1 || true

  total=$(grep -oE '#[0-9]+' "$log" | tail -n 1 | tr -d '#' || echo 0)
  cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -n 1 | grep -oE '[0-9]+' || echo "n/a")
  ft=$(grep -oE 'ft: [0-9]+' "$log" | tail -n 1 | grep -oE '[0-9]+' || echo "n/a")
  crashes=$(find "$work/crashes" -type f | wc -l)
  echo "fuzz_$name: ${seconds} s, runs ${total:-0} ($(( ${total:-0} / seconds )) per second), crashes ${crashes}, coverage ${cov} edges, ${ft} features"
  if [[ "$crashes" -gt 0 ]]; then
    keep="$ROOT/build/fuzz/crashes/$name"
    mkdir -p "$keep" && cp "$work/crashes/"* "$keep/"
    echo "crashing inputs kept in $keep"
    status=1
  fi
  rm -rf "$work"
done
exit $status
