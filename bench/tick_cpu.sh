#!/usr/bin/env bash
# Cost of a running countdown.
# (a) page work per tick in the real web view (tick_work.mjs, 60 ticks);
# (b) CPU of the whole process tree (host + WebKit helpers: run time from
#     schedstat) over 20 s of a running countdown (the 5-minute preset unless
#     -p says otherwise), as % of one core, with the window shown and then
#     hidden (nivo-timer by its hot key), beside GNOME Clocks running its own
#     5-minute timer (GTK 4 with GSK_RENDERER=cairo; its window unmapped for
#     the hidden row), and both idle before their countdowns start; and
#     beside engine_floor, a bare WebKitGTK view set up like ours whose page
#     updates a copy of the clock and bar by itself: the engine's own share.
#     Each process's share and its wake-ups a second (times its threads were
#     put on a CPU) come with it. Runs alternate between the programs;
#     figures are medians.
# (c) with -t, what each thread did in the last shown and hidden windows of
#     nivo-timer and in the last window of engine_floor.
#
#   bench/tick_cpu.sh [-n RUNS] [-s SECONDS] [-p PRESET] [-t] [--no-work]
#     (defaults 3, 20, 1; --no-work skips (a)); the hidden window starts 15 s
#     after the window went (HIDDEN_SETTLE_S below)
#
# PRESET is nivo-timer's preset row, 1 to 4 (5, 15, 30, 60 minutes; the bar
# moves once every 3, 9, 18, 36 s); engine_floor counts down the same length.
#
# Needs xdotool, and gnome-clocks for the comparison (bench/setup installs it).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
need_session "$@"

RUNS=3
WINDOW_S=20
# A countdown spends minutes hidden; for some seconds after its window goes, a
# web engine is still tidying up (our web process: about 0.06 % of a core 2 s
# after hiding, 0.01 % after 15 s, nothing after 20 s). Both programs get the
# same wait before the hidden window is measured.
HIDDEN_SETTLE_S=15
PRESET=1
THREADS=no
WORK_TOO=yes
while [[ $# -gt 0 ]]; do
  case $1 in
    -n) RUNS=$2; shift 2 ;;
    -s) WINDOW_S=$2; shift 2 ;;
    -p) PRESET=$2; shift 2 ;;
    -t) THREADS=yes; shift ;;
    --no-work) WORK_TOO=no; shift ;;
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

if [[ $WORK_TOO == yes ]]; then
  echo "== (a) page work per tick"
  node "$BENCH_DIR/tick_work.mjs" 60
  echo
fi

# CPU of $APP's tree over WINDOW_S seconds: "<% of one core> <wake-ups/s>";
# each process's share as name=%/wake-ups goes to $WORK/by_process, and each
# thread's to $WORK/by_thread.
cpu_percent() {
  tree_threads "$APP" > "$WORK/cpu0"
  sleep "$WINDOW_S"
  tree_threads "$APP" > "$WORK/cpu1"
  # A thread that ends inside the window takes its time with it, and one
  # that starts inside it counts from zero.
  awk -v s="$WINDOW_S" -v procs="$WORK/by_process" -v threads="$WORK/by_thread" '
    NR == FNR { ns[$3] = $5; runs[$3] = $6; next }
    { d = $5 - ns[$3]; w = $6 - runs[$3]; if (d < 0 || w < 0) { d = 0; w = 0 }
      name[$1] = $2; pd[$1] += d; pw[$1] += w; total += d; wakes += w
      if (d > 0) printf "%s %s %.3f %.2f\n", $2, $4, d / 1e9 / s * 100, w / s > threads }
    END { printf "%.3f %.1f\n", total / 1e9 / s * 100, wakes / s
          for (p in pd) part = part sprintf(" %s=%.3f/%.1f", name[p], pd[p] / 1e9 / s * 100, pw[p] / s)
          print substr(part, 2) > procs }' "$WORK/cpu0" "$WORK/cpu1"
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

# One run of nivo-timer: "<idle %> <idle wake-ups/s> <shown %> <shown
# wake-ups/s> <hidden %> <hidden wake-ups/s> <running?> (by process, shown)
# (by process, hidden)".
run_nivo() {
  local home w idle shown hidden ok split_shown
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
  shown=$(cpu_percent)
  split_shown=$(cat "$WORK/by_process")
  [[ $THREADS == yes ]] && cp "$WORK/by_thread" "$WORK/nivo_threads_shown"
  ok=$(changing "$w")
  xdotool key super+e  # the hot key hides the window, as a user would
  wait_unmapped "$w"
  sleep "$HIDDEN_SETTLE_S"
  hidden=$(cpu_percent)
  [[ $THREADS == yes ]] && cp "$WORK/by_thread" "$WORK/nivo_threads"
  stop_app
  rm -rf "$home"
  echo "$idle $shown $hidden $ok ($split_shown) ($(cat "$WORK/by_process"))"
}

wait_unmapped() {
  for _ in $(seq 100); do
    xwininfo -id "$1" 2> /dev/null | grep -q 'Map State: IsViewable' || return 0
    sleep 0.1
  done
  echo "window $1 is still shown" >&2
  return 1
}

# One run of GNOME Clocks: the Timer tab, the "5 m" preset, start; then its
# window unmapped. Fields as run_nivo's.
run_clocks() {
  local home w idle shown hidden ok split_shown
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
  shown=$(cpu_percent)
  split_shown=$(cat "$WORK/by_process")
  ok=$(changing "$w")
  xdotool windowunmap --sync "$w"
  sleep "$HIDDEN_SETTLE_S"
  hidden=$(cpu_percent)
  stop_app
  rm -rf "$home"
  echo "$idle $shown $hidden $ok ($split_shown) ($(cat "$WORK/by_process"))"
}

# One run of engine_floor: its page counts down as soon as it loads. Fields
# as run_nivo's, with "-" where it has no figure.
run_floor() {
  local w shown ok
  "$BUILD/bench/engine_floor" --minutes "$MINUTES" > "$WORK/floor.log" 2>&1 &
  APP=$!
  w=$(wait_window '^engine_floor$')
  sleep 5
  shown=$(cpu_percent)
  [[ $THREADS == yes ]] && cp "$WORK/by_thread" "$WORK/floor_threads"
  ok=$(changing "$w")
  stop_app
  echo "- - $shown - - $ok ($(cat "$WORK/by_process")) ()"
}

have_floor=yes
[[ -x $BUILD/bench/engine_floor ]] || have_floor=no
have_clocks=yes
command -v gnome-clocks > /dev/null || have_clocks=no
echo "== (b) CPU of the process tree, % of one core over ${WINDOW_S}s, and wake-ups a second"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((r = 1; r <= RUNS; r++)); do
  line=$(run_nivo); echo "nivo-timer $line" >> "$WORK/results"; echo "run $r nivo-timer: $line"
  if [[ $have_floor == yes ]]; then
    line=$(run_floor); echo "engine-floor $line" >> "$WORK/results"; echo "run $r engine-floor: $line"
  fi
  if [[ $have_clocks == yes ]]; then
    line=$(run_clocks); echo "gnome-clocks $line" >> "$WORK/results"; echo "run $r gnome-clocks: $line"
  fi
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "(fields: idle % and wake-ups/s, shown countdown % and wake-ups/s, hidden countdown % and wake-ups/s,"
echo " running?, then name=%/wake-ups per process shown, and hidden)"

col() { awk -v l="$1" -v c="$2" '$1 == l && $c != "-" { print $c }' "$WORK/results" | median; }
# The median share of each process of program $1 in its split number $2 (1 shown, 2 hidden).
process_split() {
  awk -v l="$1" -v k="$2" '$1 == l {
      n = split($0, parts, /[()]/); text = parts[2 * k]; m = split(text, f, " ")
      for (i = 1; i <= m; i++) { split(f[i], kv, "[=/]"); print kv[1], kv[2], kv[3] } }' "$WORK/results" |
    sort -k1,1 | awk '{ c[$1] = c[$1] " " $2; w[$1] = w[$1] " " $3 }
      END { for (p in c) print p, c[p], "|", w[p] }' |
    while read -r name rest; do
      printf ' %s=%s%%/%s' "$name" "$(tr ' ' '\n' <<< "${rest%%|*}" | grep . | median)" \
        "$(tr ' ' '\n' <<< "${rest#*|}" | grep . | median)"
    done
}
echo
echo "medians of $RUNS runs (% of one core / wake-ups a second; preset $PRESET, ${MINUTES} min):"
printf '%-14s %14s %16s %16s\n' program "idle" "shown countdown" "hidden countdown"
row() {
  printf '%-14s %14s %16s %16s\n' "$1" "$(col "$1" 2)/$(col "$1" 3)" "$(col "$1" 4)/$(col "$1" 5)" \
    "$(col "$1" 6)/$(col "$1" 7)"
}
row nivo-timer
[[ $have_floor == yes ]] && row engine-floor
[[ $have_clocks == yes ]] && row gnome-clocks
echo "nivo-timer by process, shown:$(process_split nivo-timer 1)"
echo "nivo-timer by process, hidden:$(process_split nivo-timer 2)"
[[ $have_clocks == yes ]] && echo "gnome-clocks hidden:$(process_split gnome-clocks 2)"
[[ $have_floor == yes ]] && echo "engine-floor by process:$(process_split engine-floor 1)"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b + 0 > 0) printf "%.2f", a / b; else print "n/a" }'; }
verdict() { awk -v r="$1" -v g="$2" 'BEGIN { if (r == "n/a") print "not measured"; else print (r + 0 <= g + 0 ? "met" : "not met") }'; }
goal() {  # goal <text> <ratio> <at most>
  echo "goal: $1: $2 (at most $3): $(verdict "$2" "$3")"
}
if [[ $have_clocks == yes ]]; then
  r=$(ratio "$(col nivo-timer 6)" "$(col gnome-clocks 6)")
  goal "hidden countdown, nivo-timer / GNOME Clocks unmapped" "$r" 1
  r=$(ratio "$(col nivo-timer 4)" "$(col gnome-clocks 4)")
  goal "shown countdown, nivo-timer / GNOME Clocks" "$r" 2
  [[ $have_floor == yes ]] && goal "shown countdown, engine_floor / GNOME Clocks" \
    "$(ratio "$(col engine-floor 4)" "$(col gnome-clocks 4)")" 2
else
  echo "gnome-clocks is not installed (bench/setup installs it): no comparison"
fi
[[ $have_floor == yes ]] && goal "shown countdown, nivo-timer / engine_floor" \
  "$(ratio "$(col nivo-timer 4)" "$(col engine-floor 4)")" 1

if [[ $THREADS == yes ]]; then
  threads() {  # threads <title> <file>
    [[ -s $2 ]] || return 0
    echo
    echo "== (c) $1 (% of one core, wake-ups a second)"
    sort -k3,3gr "$2" | awk '{ printf "%-22s %-24s %8s %8s\n", $1, $2, $3, $4 }'
  }
  threads "nivo-timer's threads in the last shown window" "$WORK/nivo_threads_shown"
  threads "nivo-timer's threads in the last hidden window" "$WORK/nivo_threads"
  threads "engine_floor's threads in its last window" "$WORK/floor_threads"
fi
