#!/usr/bin/env bash
# Start-up time (exec to the window's first non-blank paint) and idle memory
# (PSS over the process and its WebKit helpers, 5 s after first paint) of
# nivo-timer beside a bare GTK + WebKitGTK window. Runs alternate between the
# programs, after one discarded warm-up each; figures are medians.
#
#   bench/startup_memory.sh [-n RUNS] [--also LABEL=BINARY]...
#
# --also adds another nivo-timer binary (a local variant build, say) to the
# memory and start-up table. The build measured is $NIVO_BUILD_DIR, else
# build/release, else build/test; bare_window and first_paint come from it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
need_session "$@"

RUNS=5
IDLE_S=5
declare -a LABELS BINARIES
while [[ $# -gt 0 ]]; do
  case $1 in
    -n) RUNS=$2; shift 2 ;;
    --also) LABELS+=("${2%%=*}"); BINARIES+=("${2#*=}"); shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
BUILD=$(pick_build_dir)
PROBE="$BUILD/bench/first_paint"
[[ -x "$PROBE" && -x "$BUILD/bench/bare_window" ]] || { echo "build the bench targets in $BUILD first" >&2; exit 1; }
LABELS=(nivo-timer bare "${LABELS[@]}")
BINARIES=("$BUILD/nivo-timer" "$BUILD/bench/bare_window" "${BINARIES[@]}")

WORK=$(mktemp -d /tmp/nivo-startup.XXXXXX)
trap 'rm -rf "$WORK"' EXIT

# One run: "<first paint ms> <pss kB> <private dirty kB> <window mapped ms> <breakdown>".
measure() {
  local bin=$1 home out probe pid line mem tree alive p
  home=$(fresh_home)
  out="$WORK/probe.out"
  : > "$out"
  # The a11y bridge would start (or time out on) the accessibility bus in
  # one program and not the other; both run without it, as the tests do.
  env XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    NO_AT_BRIDGE=1 "$PROBE" "$bin" > "$out" 2> "$WORK/app.log" &
  probe=$!
  for _ in $(seq 800); do grep -q first_paint_ms "$out" && break; sleep 0.05; done
  line=$(cat "$out")
  pid=$(sed -n 's/^pid=\([0-9]*\).*/\1/p' <<< "$line")
  sleep "$IDLE_S"
  mem=$(tree_memory_kb "$pid")
  echo "$(sed -n 's/.*first_paint_ms=//p' <<< "$line") $mem $(sed -n 's/.*map_ms=\([^ ]*\).*/\1/p' <<< "$line")" \
    "$(tree_memory_breakdown "$pid")"
  tree=$(tree_pids "$pid")
  kill "$pid" 2> /dev/null || true
  wait "$probe" 2> /dev/null || true
  # Let the helpers go before the next program starts.
  for _ in $(seq 50); do
    alive=0
    for p in $tree; do kill -0 "$p" 2> /dev/null && alive=1; done
    [[ $alive == 0 ]] && break
    sleep 0.1
  done
  rm -rf "$home"
  sleep 1
}

echo "warm-up (discarded)..."
for bin in "${BINARIES[@]}"; do measure "$bin" > /dev/null; done

for ((r = 1; r <= RUNS; r++)); do
  for i in "${!BINARIES[@]}"; do
    result=$(measure "${BINARIES[$i]}")
    echo "${LABELS[$i]} $result" >> "$WORK/results"
    echo "run $r ${LABELS[$i]}: $result"
  done
done

col() { awk -v l="$1" -v c="$2" '$1 == l { print $c }' "$WORK/results" | median; }
echo
echo "medians of $RUNS runs (idle memory read ${IDLE_S}s after first paint; machine shared with other jobs):"
printf '%-22s %16s %12s %14s %16s\n' program "first paint ms" "(mapped ms)" "PSS MiB" "priv. dirty MiB"
for l in "${LABELS[@]}"; do
  printf '%-22s %16s %12s %14s %16s\n' "$l" "$(col "$l" 2)" "$(col "$l" 5)" \
    "$(awk -v k="$(col "$l" 3)" 'BEGIN { printf "%.1f", k / 1024 }')" \
    "$(awk -v k="$(col "$l" 4)" 'BEGIN { printf "%.1f", k / 1024 }')"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
start_ratio=$(ratio "$(col nivo-timer 2)" "$(col bare 2)")
mem_ratio=$(ratio "$(col nivo-timer 3)" "$(col bare 3)")
verdict() { awk -v r="$1" -v g="$2" 'BEGIN { print (r + 0 <= g + 0 ? "met" : "not met") }'; }
echo "goal: start-up, nivo-timer / bare window: $start_ratio (at most 0.90): $(verdict "$start_ratio" 0.90)"
echo "goal: idle memory (PSS), nivo-timer / bare window: $mem_ratio (at most 0.80): $(verdict "$mem_ratio" 0.80)"
echo "private dirty nivo/bare: $(ratio "$(col nivo-timer 4)" "$(col bare 4)")"
echo "by process (last run): nivo-timer $(awk '$1 == "nivo-timer"' "$WORK/results" | tail -n1 | cut -d" " -f6-);" \
  "bare $(awk '$1 == "bare"' "$WORK/results" | tail -n1 | cut -d" " -f6-)"
for ((i = 2; i < ${#LABELS[@]}; i++)); do
  echo "${LABELS[$i]}/bare: start-up $(ratio "$(col "${LABELS[$i]}" 2)" "$(col bare 2)"), memory $(ratio "$(col "${LABELS[$i]}" 3)" "$(col bare 3)")"
done
