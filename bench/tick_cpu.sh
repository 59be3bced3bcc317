#!/usr/bin/env bash
# Cost of a running countdown.
# (a) page work per tick in the real web view (tick_work.mjs, 60 ticks);
# (b) CPU of the whole process tree (host + WebKit helpers: run time from
#     schedstat) over 20 s of a running countdown (the 5-minute preset unless
#     -p says otherwise), as % of one core, beside GNOME Clocks running its
#     own 5-minute timer (GTK 4 with
#     GSK_RENDERER=cairo), and both idle before their countdowns start; and
#     beside engine_floor, a bare WebKitGTK view set up like ours whose page
#     updates a copy of the clock and bar by itself: the engine's own share.
#     Runs alternate between the programs; figures are medians.
#
#   bench/tick_cpu.sh [-n RUNS] [-s SECONDS] [-p PRESET]   (defaults 3, 20, 1)
#
# PRESET is nivo-timer's preset row, 1 to 4 (5, 15, 30, 60 minutes; the bar
# moves once every 3, 9, 18, 36 s); engine_floor counts down the same length.
#
# Needs xdotool, and gnome-clocks for the comparison (apt-get install gnome-clocks).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
need_session "$@"

RUNS=3
WINDOW_S=20
PRESET=1
while [[ $# -gt 0 ]]; do
  case $1 in
    -n) RUNS=$2; shift 2 ;;
    -s) WINDOW_S=$2; shift 2 ;;
    -p) PRESET=$2; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
case $PRESET in
  1) MINUTES=5 ;; 2) MINUTES=15 ;; 3) MINUTES=30 ;; 4) MINUTES=60 ;;
  *) echo "-p takes a preset row from 1 to 4" >&2; exit 2 ;;
esac
BUILD=$(pick_build_dir)
export NIVO_BUILD_DIR=$BUILD
WORK=$(mktemp -d /tmp/nivo-tick-cpu.XXXXXX)
APP=
cleanup() { [[ -n $APP ]] && kill "$APP" 2> /dev/null; rm -rf "$WORK"; }
trap cleanup EXIT

echo "== (a) page work per tick"
node "$BENCH_DIR/tick_work.mjs" 60
echo

# CPU of $APP's tree over WINDOW_S seconds, as % of one core; the share of
# each process goes to $WORK/by_process.
cpu_percent() {
  tree_cpu_by_process "$APP" > "$WORK/cpu0"
  sleep "$WINDOW_S"
  tree_cpu_by_process "$APP" > "$WORK/cpu1"
  # A thread that ends inside the window takes its time with it: a process's
  # share never counts below zero.
  awk -v s="$WINDOW_S" -v out="$WORK/by_process" '
    NR == FNR { before[$1] = $3; next }
    $1 in before { d = $3 - before[$1]; if (d < 0) d = 0; total += d; part = part sprintf(" %s=%.3f", $2, d / 1e9 / s * 100) }
    END { printf "%.3f", total / 1e9 / s * 100; print substr(part, 2) > out }' "$WORK/cpu0" "$WORK/cpu1"
}

# "yes" when the window's picture changes within 1.5 s (the countdown is running).
changing() {
  local a b
  a=$(import -window "$1" png:- 2> /dev/null | md5sum)
  sleep 1.5
  b=$(import -window "$1" png:- 2> /dev/null | md5sum)
  [[ $a != "$b" ]] && echo yes || echo no
}

wait_window() {  # wait_window <name regex>
  local w
  for _ in $(seq 200); do
    w=$(xdotool search --onlyvisible --name "$1" 2> /dev/null | tail -n1) && [[ -n $w ]] && { echo "$w"; return; }
    sleep 0.1
  done
  echo "no window named $1" >&2
  return 1
}

stop_app() {
  local tree p
  tree=$(tree_pids "$APP")
  kill "$APP" 2> /dev/null || true
  wait "$APP" 2> /dev/null || true
  for _ in $(seq 50); do
    local alive=0
    for p in $tree; do kill -0 "$p" 2> /dev/null && alive=1; done
    [[ $alive == 0 ]] && break
    sleep 0.1
  done
  APP=
  sleep 1
}

# One run of nivo-timer: "<idle %> <countdown %> <running?>".
run_nivo() {
  local home w idle busy ok
  home=$(fresh_home)
  env XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    NO_AT_BRIDGE=1 "$BUILD/nivo-timer" > "$WORK/nivo.log" 2>&1 &
  APP=$!
  w=$(wait_window '^nivo-timer$')
  sleep 3
  idle=$(cpu_percent)
  xdotool windowfocus --sync "$w"
  xdotool key "ctrl+$PRESET"  # the chosen focus preset
  sleep 2
  busy=$(cpu_percent)
  ok=$(changing "$w")
  stop_app
  rm -rf "$home"
  echo "$idle $busy $ok ($(cat "$WORK/by_process"))"
}

# One run of GNOME Clocks: the Timer tab, the "5 m" preset, start.
run_clocks() {
  local home w idle busy ok
  home=$(fresh_home)
  env XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    GSETTINGS_BACKEND=memory GSK_RENDERER=cairo NO_AT_BRIDGE=1 gnome-clocks > "$WORK/clocks.log" 2>&1 &
  APP=$!
  w=$(wait_window '^Clocks$')
  sleep 3
  idle=$(cpu_percent)
  # Positions in its default 870 × 690 window.
  xdotool mousemove --window "$w" 627 27 click 1
  sleep 0.7
  xdotool mousemove --window "$w" 559 241 click 1
  sleep 0.5
  xdotool mousemove --window "$w" 435 541 click 1
  xdotool mousemove 1270 1010  # away, so no hover effect repaints
  sleep 2
  busy=$(cpu_percent)
  ok=$(changing "$w")
  stop_app
  rm -rf "$home"
  echo "$idle $busy $ok"
}

# One run of engine_floor: its page counts down as soon as it loads.
run_floor() {
  local w idle busy ok
  "$BUILD/bench/engine_floor" --minutes "$MINUTES" > "$WORK/floor.log" 2>&1 &
  APP=$!
  w=$(wait_window '^engine_floor$')
  sleep 5
  busy=$(cpu_percent)
  ok=$(changing "$w")
  stop_app
  echo "- $busy $ok ($(cat "$WORK/by_process"))"
}

have_floor=yes
[[ -x $BUILD/bench/engine_floor ]] || have_floor=no
have_clocks=yes
command -v gnome-clocks > /dev/null || have_clocks=no
echo "== (b) CPU of the process tree, % of one core over ${WINDOW_S}s"
for ((r = 1; r <= RUNS; r++)); do
  line=$(run_nivo); echo "nivo-timer $line" >> "$WORK/results"; echo "run $r nivo-timer: idle/countdown %/running (countdown % by process) $line"
  if [[ $have_floor == yes ]]; then
    line=$(run_floor); echo "engine-floor $line" >> "$WORK/results"; echo "run $r engine floor: countdown %/running (by process) $line"
  fi
  if [[ $have_clocks == yes ]]; then
    line=$(run_clocks); echo "gnome-clocks $line" >> "$WORK/results"; echo "run $r gnome-clocks: idle/countdown/running $line"
  fi
done

col() { awk -v l="$1" -v c="$2" '$1 == l { print $c }' "$WORK/results" | median; }
echo
echo "medians of $RUNS runs (machine shared with other jobs):"
printf '%-14s %10s %14s\n' program "idle %" "countdown %"
printf '%-14s %10s %14s\n' nivo-timer "$(col nivo-timer 2)" "$(col nivo-timer 3)"
[[ $have_floor == yes ]] && printf '%-14s %10s %14s\n' engine-floor - "$(col engine-floor 3)"
[[ $have_clocks == yes ]] && printf '%-14s %10s %14s\n' gnome-clocks "$(col gnome-clocks 2)" "$(col gnome-clocks 3)"
[[ $have_clocks == no ]] && echo "gnome-clocks is not installed: no comparison"
echo "goal: countdown <= 0.6 % of one core and no more than GNOME Clocks"
