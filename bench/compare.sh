#!/usr/bin/env bash
# Times the gazetteer search against grep and ripgrep, whole processes side by side.
#
#   bench/compare.sh [-s "MEBIBYTES..."] [-B BUILD_DIR] [-m MIRELKA] [-r RUNS] [-t "THREADS..."]
#
# For each file size (1024 and 4096 MiB by default) a gazetteer is written once by
# make_gazetteer to /tmp/mirelka-bench/SIZE/GEO.### and kept for later runs. With a warm
# page cache each search runs RUNS times (5) under hyperfine, and the best wall time is
# shown with the peak resident memory of one more run (/usr/bin/time):
#   - texts that match nothing, of rare letters and of common letters, and a rare place
#     (10 lines of 1 GiB): `LC_ALL=C grep -c -F -i`, `rg -c -F -i`, and
#     `mirelka TEXT </dev/null` (its plain output, the matching lines) with
#     MIRELKA_THREADS set to each of THREADS ("1 2 4 8" by default) and unset (the
#     default), each writing to a file;
#   - a text that matches often, its lines written to a file by each tool;
#   - the worst case for the matcher: lines of 254 a's and a b, searched for 255 a's, in a
#     file of the first size (/tmp/mirelka-bench/adversarial), against the rare text.
# Prints Markdown tables. The machine's load is printed before and after: on a shared
# machine repeat the run and keep the best.
set -euo pipefail

sizes="1024 4096"
build=build
mirelka=
runs=5
thread_counts="1 2 4 8"
while getopts "s:B:m:r:t:h" opt; do
  case $opt in
    s) sizes=$OPTARG ;;
    B) build=$OPTARG ;;
    m) mirelka=$OPTARG ;;
    r) runs=$OPTARG ;;
    t) thread_counts=$OPTARG ;;
    *) sed -n '2,19p' "$0"; exit 2 ;;
  esac
done
mirelka=$(realpath "${mirelka:-$build/app/mirelka}")
make_gazetteer=$(realpath "$build/bench/make_gazetteer")
for tool in "$mirelka" "$make_gazetteer" "$(command -v rg)" "$(command -v hyperfine)"; do
  [[ -x $tool ]] || { echo "missing $tool" >&2; exit 1; }
done

root=/tmp/mirelka-bench
rare=xyzzyq           # rare letters, in no line
common=steinerne      # common letters, in no line
few=quakenbr          # one line in 2,000,000
often=berg            # about one line in twenty
adversarial_text=$(printf 'a%.0s' $(seq 255))

# Writes the gazetteer of $1 MiB once; prints its directory.
gazetteer() {
  local dir=$root/$1 want=$(($1 << 20))
  mkdir -p "$dir"
  if [[ ! -f $dir/GEO.### ]] || (($(stat -c %s "$dir/GEO.###") < want)); then
    "$make_gazetteer" "$dir/GEO.###" "$1" >&2
  fi
  echo "$dir"
}

adversarial() {
  local dir=$root/adversarial want=$(($1 << 20))
  mkdir -p "$dir"
  if [[ ! -f $dir/GEO.### ]] || (($(stat -c %s "$dir/GEO.###") != want)); then
    yes "$(printf 'a%.0s' $(seq 254))b"$'\r' | head -c "$want" >"$dir/GEO.###"
  fi
  echo "$dir"
}

# Prints "best_seconds peak_rss_kib" for the command, run in directory $1.
measure() {
  local dir=$1
  shift
  local json
  json=$(mktemp)
  (cd "$dir" && hyperfine -N -w 1 -r "$runs" -i --export-json "$json" -- "$(printf '%q ' "$@")" >/dev/null 2>&1)
  local best
  best=$(python3 -c 'import json,sys; print("%.3f" % min(json.load(open(sys.argv[1]))["results"][0]["times"]))' "$json")
  rm -f "$json"
  local rss
  rss=$(cd "$dir" && { /usr/bin/time -f '%M' "$@" >/dev/null 2>/tmp/mirelka-bench/rss.txt || true; } && tail -1 /tmp/mirelka-bench/rss.txt)
  echo "$best $rss"
}

# One table row per tool for the text $2 in directory $1, the output going to $3.
rows() {
  local dir=$1 text=$2 out=$3 base=
  printf '| %-16s | %8s | %6s | %12s |\n' tool "wall s" "vs rg" "peak RSS KiB"
  printf '|%s|%s|%s|%s|\n' "------------------" "---------:" "-------:" "-------------:"
  # Counts, or with $4 the lines. (Never to /dev/null: GNU grep then stops at the first
  # match, as -q does.)
  local grep_args=(-c -F -i) rg_args=(-c -F -i)
  [[ ${4:-} != lines ]] || { grep_args=(-F -i); rg_args=(-F -i); }
  local r_grep r_rg
  r_grep=$(measure "$dir" sh -c 'LC_ALL=C exec grep "$@" GEO.### >'"$out" grep "${grep_args[@]}" "$text")
  r_rg=$(measure "$dir" sh -c 'exec rg "$@" GEO.### >'"$out" rg "${rg_args[@]}" "$text")
  base=${r_rg%% *}
  for entry in "grep|$r_grep" "rg|$r_rg"; do
    local name=${entry%%|*} result=${entry#*|}
    printf '| %-16s | %8s | %6s | %12s |\n' "$name" "${result%% *}" \
      "$(awk -v a="${result%% *}" -v b="$base" 'BEGIN { printf "%.2f", a / b }')" "${result##* }"
  done
  for t in $thread_counts default; do
    local env_args=(env -u MIRELKA_THREADS)
    [[ $t == default ]] || env_args=(env "MIRELKA_THREADS=$t")
    local result
    result=$(measure "$dir" sh -c 'exec "$@" </dev/null >'"$out" mirelka "${env_args[@]}" "$mirelka" "$text")
    printf '| %-16s | %8s | %6s | %12s |\n' "mirelka, $t" "${result%% *}" \
      "$(awk -v a="${result%% *}" -v b="$base" 'BEGIN { printf "%.2f", a / b }')" "${result##* }"
  done
}

echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) CPUs;" \
  "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "best of $runs runs (hyperfine), peak RSS of one more run; page cache warm"
first_size=${sizes%% *}
for size in $sizes; do
  dir=$(gazetteer "$size")
  cat "$dir/GEO.###" >/dev/null
  echo
  echo "### $size MiB ($(stat -c %s "$dir/GEO.###") bytes)"
  for entry in "rare letters|$rare" "common letters|$common" "a rare place|$few"; do
    echo
    echo "text \"${entry#*|}\" (${entry%%|*}; $(cd "$dir" && rg -c -F -i "${entry#*|}" GEO.### || echo 0) lines):"
    echo
    rows "$dir" "${entry#*|}" "$root/count.txt"
  done
  echo
  echo "text \"$often\" (matches often; lines written to a file, $(cd "$dir" && rg -c -F -i "$often" GEO.###) lines):"
  echo
  rows "$dir" "$often" "$root/out.txt" lines
done

dir=$(adversarial "$first_size")
cat "$dir/GEO.###" >/dev/null
echo
echo "### worst case for the matcher: $first_size MiB of 254 a's and a b per line, 255 a's searched"
echo
rows "$dir" "$adversarial_text" "$root/count.txt"
echo
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
