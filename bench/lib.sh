# Shared helpers for the benchmark scripts (sourced, not run).

BENCH_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
ROOT=$(cd "$BENCH_DIR/.." && pwd)

# Re-runs the calling script with a display and a D-Bus session bus, private
# ones where the desktop has none (scripts/with-session): the program
# registers a tray icon and needs both.
need_session() {
  if [[ -z "${NIVO_SESSION_DISPLAY:-}" ]]; then
    exec "$ROOT/scripts/with-session" "$0" "$@"
  fi
}

# The build to measure: $NIVO_BUILD_DIR, else the release build, else the test build.
pick_build_dir() {
  local d
  for d in "${NIVO_BUILD_DIR:-}" "$ROOT/build/release" "$ROOT/build/test"; do
    [[ -n "$d" && -x "$d/nivo-timer" ]] && { echo "$d"; return; }
  done
  echo "no nivo-timer build found; build one first" >&2
  return 1
}

# A process and all its descendants (WebKit's web, network and GPU processes).
tree_pids() {
  ps -e -o pid=,ppid= | awk -v root="$1" '
    { parent[$1] = $2; pids[NR] = $1 }
    END {
      keep[root] = 1; print root
      do {
        added = 0
        for (i in pids) { p = pids[i]
          if (!(p in keep) && (parent[p] in keep)) { keep[p] = 1; print p; added = 1 } }
      } while (added)
    }'
}

# "<pss kB> <private dirty kB>" summed over a process tree, from smaps_rollup.
# PSS splits shared library pages among every process that maps them, so it
# moves when other WebKit programs run on the machine; private dirty memory
# (heaps, JIT, buffers) does not, which makes it the steadier comparison.
tree_memory_kb() {
  local pid pss=0 priv=0 a b
  for pid in $(tree_pids "$1"); do
    read -r a b < <(awk '/^Pss:/ { p = $2 } /^Private_Dirty:/ { u += $2 } END { print p + 0, u + 0 }' \
      "/proc/$pid/smaps_rollup" 2> /dev/null) || continue
    pss=$((pss + a)); priv=$((priv + b))
  done
  echo "$pss $priv"
}

# "<name>=<pss kB>" for each process of a tree, largest first.
tree_memory_breakdown() {
  local pid
  for pid in $(tree_pids "$1"); do
    awk -v n="$(cat "/proc/$pid/comm" 2> /dev/null)" '/^Pss:/ { print $2, n }' "/proc/$pid/smaps_rollup" 2> /dev/null
  done | sort -rn | awk '{ printf "%s%s=%.0fMiB", (NR > 1 ? " " : ""), $2, $1 / 1024 }'
}

# "<pid> <process name> <tid> <thread name> <cpu ns> <times run>" for each
# live thread of a tree, from schedstat: run time and the number of times the
# thread was put on a CPU, which for a thread that sleeps between bits of
# work is its wake-ups.
tree_threads() {
  local pid task
  for pid in $(tree_pids "$1"); do
    local pname
    pname=$(cat "/proc/$pid/comm" 2> /dev/null) || continue
    for task in /proc/"$pid"/task/*; do
      read -r ns _ runs < "$task/schedstat" 2> /dev/null || continue
      printf '%s %s %s %s %s %s\n' "$pid" "${pname// /_}" "${task##*/}" \
        "$(tr ' ' '_' < "$task/comm" 2> /dev/null)" "$ns" "$runs"
    done
  done
}

# "<pid> <name> <cpu ns> <times run>" for each process of a tree, summed
# over its live threads (utime and stime count whole 10 ms clock ticks, too
# coarse for a program that is idle most of a second).
tree_cpu_by_process() {
  tree_threads "$1" | awk '{ name[$1] = $2; ns[$1] += $5; runs[$1] += $6 }
    END { for (p in ns) print p, name[p], ns[p], runs[p] }'
}

# Median of the numbers on standard input, one a line.
median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "n/a"; else if (NR % 2) print v[(NR + 1) / 2];
                   else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Fresh XDG folders so that no run reuses another's caches; prints the root.
fresh_home() {
  local home
  home=$(mktemp -d /tmp/nivo-bench.XXXXXX)
  mkdir -p "$home/data" "$home/config" "$home/cache"
  echo "$home"
}
