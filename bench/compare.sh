#!/usr/bin/env bash
# Times the gazetteer scan against grep and ripgrep on one generated file, side by side.
#
#   bench/compare.sh [-s MEBIBYTES] [-t TEXT] [-B BUILD_DIR] [-m MIRELKA] [-r RUNS]
#
# The file (1024 MiB by default) is written once to /tmp/mirelka-bench/GEO.### by
# make_gazetteer and kept for later runs of the same size. Each tool runs RUNS times (3)
# with a warm page cache; the best wall time and its peak resident memory are shown.
# The program itself is timed as `mirelka TEXT </dev/null >/dev/null` in the file's
# directory when a probe run on a tiny gazetteer ends cleanly; scan_driver (the same
# reader and matcher without the screen) is timed as well.
set -euo pipefail

size_mib=1024
text=quakenbr
build=build
mirelka=
runs=3
while getopts "s:t:B:m:r:h" opt; do
  case $opt in
    s) size_mib=$OPTARG ;;
    t) text=$OPTARG ;;
    B) build=$OPTARG ;;
    m) mirelka=$OPTARG ;;
    r) runs=$OPTARG ;;
    *) sed -n '2,12p' "$0"; exit 2 ;;
  esac
done
mirelka=${mirelka:-$build/app/mirelka}

for tool in "$build/bench/make_gazetteer" "$build/bench/scan_driver"; do
  [[ -x $tool ]] || { echo "missing $tool: build the bench targets in $build" >&2; exit 1; }
done
make_gazetteer=$(realpath "$build/bench/make_gazetteer")
scan_driver=$(realpath "$build/bench/scan_driver")

dir=/tmp/mirelka-bench
mkdir -p "$dir"
file=$dir/GEO.###
want=$((size_mib << 20))
if [[ ! -f $file ]] || (($(stat -c %s "$file") < want)) || (($(stat -c %s "$file") > want + (1 << 20))); then
  echo "writing $file ($size_mib MiB)"
  "$make_gazetteer" "$file" "$size_mib"
fi
cat "$file" >/dev/null  # warm the page cache

# Whether the program runs to its end here: a tiny gazetteer, no terminal, no keys.
mirelka_works=no
if [[ -x $mirelka ]]; then
  mirelka=$(realpath "$mirelka")
  probe=$(mktemp -d)
  printf 'Quakenbr\x81ck   52.40\xf8N   7.57\xf8E\r\nBonn\r\n' >"$probe/GEO.###"
  if (cd "$probe" && timeout 10 "$mirelka" quakenbr </dev/null >/dev/null 2>&1); then
    mirelka_works=yes
  fi
  rm -rf "$probe"
fi

# Prints "seconds max_rss_kib count" for the best of $runs runs of the command.
measure() {
  local best_time= best_rss= count= out
  for ((i = 0; i < runs; i++)); do
    out=$(cd "$dir" && { /usr/bin/time -f '%e %M' "$@" 2>/tmp/mirelka-bench/time.txt; } || true)
    read -r t rss < <(tail -1 /tmp/mirelka-bench/time.txt)
    count=${out:-"-"}
    if [[ -z $best_time ]] || awk -v a="$t" -v b="$best_time" 'BEGIN { exit !(a < b) }'; then
      best_time=$t
      best_rss=$rss
    fi
  done
  echo "$best_time $best_rss $count"
}

declare -A seconds rss counts
names=(grep rg scan_driver)
read -r seconds[grep] rss[grep] counts[grep] < <(measure env LC_ALL=C grep -c -F -i "$text" GEO.###)
read -r seconds[rg] rss[rg] counts[rg] < <(measure rg -c -F -i "$text" GEO.###)
read -r seconds[scan_driver] rss[scan_driver] counts[scan_driver] < <(measure "$scan_driver" "$text")
if [[ $mirelka_works == yes ]]; then
  names+=(mirelka)
  read -r seconds[mirelka] rss[mirelka] counts[mirelka] < <(measure sh -c \
    'exec "$0" "$1" </dev/null >/dev/null' "$mirelka" "$text")
  counts[mirelka]="(screen)"
fi

echo
echo "file: $file, $(stat -c %s "$file") bytes; search text: $text; best of $runs runs"
echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) CPUs"
[[ $mirelka_works == yes ]] || echo "mirelka: not timed ($mirelka does not run to its end here)"
printf '%-12s %9s %9s %9s %12s %8s\n' tool seconds "vs grep" "vs rg" "peak RSS" matches
for name in "${names[@]}"; do
  printf '%-12s %9s %9s %9s %9s KiB %8s\n' "$name" "${seconds[$name]}" \
    "$(awk -v a="${seconds[$name]}" -v b="${seconds[grep]}" 'BEGIN { printf "%.2f", a / b }')" \
    "$(awk -v a="${seconds[$name]}" -v b="${seconds[rg]}" 'BEGIN { printf "%.2f", a / b }')" \
    "${rss[$name]}" "${counts[$name]}"
done
