#!/usr/bin/env bash
# Downloads and verifies a 20 MiB signed archive from a local HTTPS server:
# the updater's own code (update_fetch) beside curl + minisign -V doing the
# same, each run several times; prints the best wall time and the peak
# memory of each and their ratios.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=$(pick_build_dir)
[[ -x "$build/bench/update_fetch" ]] || cmake --build "$build" --target update_fetch >/dev/null
runs=${RUNS:-5}
work=$(mktemp -d /tmp/nivo-bench-update.XXXXXX)
server=""
cleanup() { [[ -n "$server" ]] && kill "$server" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
cd "$work"

head -c $((20 << 20)) /dev/urandom > update.tar.gz
minisign -G -W -p key.pub -s key.sec >/dev/null
minisign -S -s key.sec -m update.tar.gz -x update.tar.gz.minisig -t bench >/dev/null
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 -subj /CN=127.0.0.1 \
  -addext subjectAltName=IP:127.0.0.1 -keyout tls.key -out tls.crt 2>/dev/null
port=$((20000 + RANDOM % 20000))
openssl s_server -quiet -WWW -accept "$port" -cert tls.crt -key tls.key >/dev/null 2>&1 &
server=$!
url="https://127.0.0.1:$port/update.tar.gz"
for _ in $(seq 50); do curl -sf --cacert tls.crt -o /dev/null "$url" && break; sleep 0.1; done

pubkey=$(base64 -w0 key.pub)
signature=$(base64 -w0 update.tar.gz.minisig)
# Best wall seconds and largest peak RSS (KiB) over the runs of one command.
measure() {
  local best="" peak=0 t m
  for _ in $(seq "$runs"); do
    /usr/bin/time -f '%e %M' -o time.txt "$@" >/dev/null
    read -r t m < time.txt
    if [[ -z "$best" ]] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
    (( m > peak )) && peak=$m
  done
  echo "$best $peak"
}
read -r host_s host_kb < <(measure "$build/bench/update_fetch" "$url" "$pubkey" "$signature" "$work/tls.crt")
read -r tools_s tools_kb < <(measure bash -c \
  "curl -sf --cacert tls.crt -o fetched.tar.gz '$url' && minisign -Vq -p key.pub -m fetched.tar.gz -x update.tar.gz.minisig")
# minisign -V runs after curl, so the pair's peak is the larger of the two; /usr/bin/time reports the largest child.
printf 'download + verify of 20 MiB over HTTPS on 127.0.0.1, best of %d\n' "$runs"
printf '  updater (update_fetch):  %6.2f s  %7d KiB peak\n' "$host_s" "$host_kb"
printf '  curl + minisign -V:      %6.2f s  %7d KiB peak\n' "$tools_s" "$tools_kb"
awk -v a="$host_s" -v b="$tools_s" -v c="$host_kb" -v d="$tools_kb" \
  'BEGIN { printf "  ratio updater / tools:   time %.2f  memory %.2f\n", (b > 0 ? a / b : 0), c / d }'
