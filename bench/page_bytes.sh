#!/usr/bin/env bash
# Bytes written to the terminal per page change, in each colour mode: runs the lookup on
# the sample gazetteer with k keys typed one at a time (each at its own page-full prompt)
# and compares the output of k and k+3 keys; the first paint is reported too.
#
# usage: bench/page_bytes.sh [BINARY] [SEARCH_TEXT]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
binary="$(realpath "${1:-$root/build/app/mirelka}")"
text="${2:-berg}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# Output of a run in mode `mode` in which `keys` keys arrive one by one, each after the
# screen settled.
run_with_keys() {
  local mode=$1 keys=$2
  (for ((i = 0; i < keys; i++)); do sleep 0.3; printf ' '; done; sleep 0.3) |
    (cd "$root/sample" && LANG=C.UTF-8 MIRELKA_COLOURS=$mode "$binary" "$text" >"$out/run$keys")
  stat -c %s "$out/run$keys"
}

printf '%-6s %12s %16s\n' mode "first page" "per page change"
for mode in exact 256 16 none; do
  first=$(run_with_keys "$mode" 0)
  one=$(run_with_keys "$mode" 1)
  four=$(run_with_keys "$mode" 4)
  printf '%-6s %12d %16d\n' "$mode" "$first" "$(((four - one) / 3))"
done
