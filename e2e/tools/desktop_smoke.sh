#!/bin/bash
# Tray, hot key and close button of the real program, without WebDriver.
# Run inside a private session and display:
#   scripts/with-session --private e2e/tools/desktop_smoke.sh <build dir>
set -u
B=${1:?usage: desktop_smoke.sh <build dir>}
WORK=$(mktemp -d)
trap 'kill $APP $WATCHER 2>/dev/null; rm -rf "$WORK"' EXIT
failures=0

mkfifo "$WORK/watcher.in"
"$B/sni_watcher" < "$WORK/watcher.in" > "$WORK/watcher.out" 2>&1 & WATCHER=$!
exec 3> "$WORK/watcher.in"
for _ in $(seq 100); do grep -q '^ready' "$WORK/watcher.out" && break; sleep 0.05; done
"$B/nivo-timer" > "$WORK/app.log" 2>&1 & APP=$!

# One watcher command; its reply line.
ask() {
  local before; before=$(wc -l < "$WORK/watcher.out")
  echo "$1" >&3
  for _ in $(seq 200); do
    [ "$(wc -l < "$WORK/watcher.out")" -gt "$before" ] && break
    sleep 0.05
  done
  tail -n1 "$WORK/watcher.out"
}
check() {  # check <what> <expected> <actual>
  if [ "$2" = "$3" ]; then echo "ok   $1"; else echo "FAIL $1: expected '$2', got '$3'"; failures=$((failures + 1)); fi
}
visible() { xdotool search --onlyvisible --name '^nivo-timer$' 2>/dev/null | wc -l; }
settle() { sleep 0.5; }

check "tray registers" ok "$(ask 'wait-item 15000' | cut -d' ' -f1)"
check "tray id" "ok nivo-timer" "$(ask 'get Id')"
check "no title at start" "ok " "$(ask 'get XAyatanaLabel')"
check "icon is 32x32 ARGB" "ok 32x32 4096" "$(ask pixmap | cut -d' ' -f1-3)"
for _ in $(seq 100); do [ "$(visible)" = 1 ] && break; sleep 0.1; done
check "window shown at start" 1 "$(visible)"

xdotool key super+e; settle
check "Super+E hides" 0 "$(visible)"
xdotool key super+e; settle
check "Super+E shows" 1 "$(visible)"
check "Super+E focuses" "$(xdotool search --onlyvisible --name '^nivo-timer$')" "$(xdotool getwindowfocus 2>/dev/null)"
xdotool key ctrl+e super+shift+e e; settle
check "other chords do nothing" 1 "$(visible)"
xdotool keydown super+e; sleep 1.5; xdotool keyup e keyup super; settle
check "a held Super+E toggles once" 0 "$(visible)"
xdotool key Num_Lock super+e Num_Lock; settle
check "Super+E works with Num Lock on" 1 "$(visible)"

"$B/wm_delete" > /dev/null; settle
check "close button hides" 0 "$(visible)"
check "process survives close" 0 "$(kill -0 $APP; echo $?)"
ask context-menu > /dev/null; ask secondary-activate > /dev/null; settle
check "right and middle clicks do nothing" 0 "$(visible)"
ask activate > /dev/null; settle
check "left click shows" 1 "$(visible)"
check "left click focuses" "$(xdotool search --onlyvisible --name '^nivo-timer$')" "$(xdotool getwindowfocus 2>/dev/null)"

out=$(timeout 30 "$B/nivo-timer" 2>&1); code=$?
check "second instance exits 101" 101 "$code"
case "$out" in *"Failed to setup app: the key combination Super+E is already taken by another program"*) check "second instance names the taken key" 1 1 ;;
  *) check "second instance names the taken key" "…already taken…" "$out" ;; esac

echo quit >&3
[ "$failures" = 0 ] && echo "all passed" || echo "$failures failed"
exit $((failures > 0))
