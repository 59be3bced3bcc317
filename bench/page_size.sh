#!/usr/bin/env bash
# Size of the embedded page after Brotli, beside a bare React page built with
# the same Vite config as the floor. Prints figures; asserts nothing.
#
#   bench/page_size.sh            build ui/ into a temporary folder and measure it
#   bench/page_size.sh DIST_DIR   measure an existing Vite output folder
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
UI="$ROOT/ui"
VITE="$UI/node_modules/.bin/vite"
GOAL_KIB=95
[[ -x "$VITE" ]] || { echo "run 'npm ci' in $UI first" >&2; exit 1; }

WORK=$(mktemp -d /tmp/nivo-page-size.XXXXXX)
trap 'rm -rf "$WORK"' EXIT

if [[ $# -ge 1 ]]; then
  PAGE_DIST=$(cd "$1" && pwd)
else
  PAGE_DIST="$WORK/page"
  (cd "$UI" && "$VITE" build --outDir "$PAGE_DIST" --emptyOutDir --logLevel warn)
fi

# The floor: React rendering one line, nothing else, same config and target.
FLOOR="$WORK/floor"
mkdir -p "$FLOOR/src"
ln -s "$UI/node_modules" "$FLOOR/node_modules"
cp "$UI/vite.config.ts" "$FLOOR/"
echo '{ "private": true, "type": "module" }' > "$FLOOR/package.json"
cat > "$FLOOR/index.html" <<'HTML'
<!doctype html>
<html lang="en"><head><meta charset="UTF-8" /><title>floor</title></head>
<body><div id="root"></div><script type="module" src="/src/main.tsx"></script></body></html>
HTML
cat > "$FLOOR/src/main.tsx" <<'TSX'
import { createRoot } from 'react-dom/client';
createRoot(document.getElementById('root')!).render(<p>hello</p>);
TSX
(cd "$FLOOR" && "$VITE" build --outDir "$FLOOR/dist" --emptyOutDir --logLevel warn)

# Brotli at the highest quality; the brotli tool when present, else node's zlib.
brotli_size() {
  if command -v brotli > /dev/null; then
    brotli -c -q 11 "$1" | wc -c
  else
    node -e 'const z=require("zlib"),f=require("fs");
      process.stdout.write(String(z.brotliCompressSync(f.readFileSync(process.argv[1]),
        {params:{[z.constants.BROTLI_PARAM_QUALITY]:11}}).length))' "$1"
  fi
}

# Sums raw and Brotli bytes of one kind of file (js or css) under a dist folder.
sizes() {
  local dir=$1 ext=$2 raw=0 br=0 file
  while IFS= read -r -d '' file; do
    raw=$((raw + $(wc -c < "$file")))
    br=$((br + $(brotli_size "$file")))
  done < <(find "$dir" -type f -name "*.$ext" -print0)
  echo "$raw $br"
}

kib() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1024 }'; }

read -r page_js_raw page_js_br < <(sizes "$PAGE_DIST" js)
read -r page_css_raw page_css_br < <(sizes "$PAGE_DIST" css)
read -r floor_js_raw floor_js_br < <(sizes "$FLOOR/dist" js)
read -r floor_css_raw floor_css_br < <(sizes "$FLOOR/dist" css)
page_total=$((page_js_br + page_css_br))
floor_total=$((floor_js_br + floor_css_br))

printf '%-22s %14s %14s %14s\n' "KiB (raw / brotli)" "page" "react floor" "page - floor"
printf '%-22s %6s / %5s %6s / %5s %14s\n' "JS" \
  "$(kib "$page_js_raw")" "$(kib "$page_js_br")" \
  "$(kib "$floor_js_raw")" "$(kib "$floor_js_br")" "$(kib $((page_js_br - floor_js_br)))"
printf '%-22s %6s / %5s %6s / %5s %14s\n' "CSS" \
  "$(kib "$page_css_raw")" "$(kib "$page_css_br")" \
  "$(kib "$floor_css_raw")" "$(kib "$floor_css_br")" "$(kib $((page_css_br - floor_css_br)))"
printf '%-22s %14s %14s %14s\n' "total after brotli" \
  "$(kib "$page_total")" "$(kib "$floor_total")" "$(kib $((page_total - floor_total)))"
printf 'goal: under %s KiB total after brotli (page: %s KiB)\n' "$GOAL_KIB" "$(kib "$page_total")"
