#!/usr/bin/env bash
# Times mirelka-gazetteer against a shell pipeline doing the same job, side by side, on
# a GeoNames dump of 1 GiB made by repeating the real cities500.txt:
#
#   bench/gazetteer_compare.sh [-B BUILD_DIR] [-r RUNS] [-s MEBIBYTES]
#
# The pipeline: `awk -F'\t'` picks and formats the columns (name field, coordinates in
# whole minutes, CR LF), `iconv -t CP437//TRANSLIT` converts, `sort -u` sorts and drops
# repeated lines (byte order: no phone-book order, and no asciiname fall-back). Each runs
# RUNS times (3) with a warm page cache; the best wall time is shown with its peak RSS
# (GNU time; for the pipeline, each stage's and their sum, since the stages run at once).
# cities500.txt comes from scripts/fetch-cities500.sh; the dump is kept in
# /tmp/mirelka-gazetteer-bench for later runs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=build
runs=3
size_mib=1024
while getopts "B:r:s:h" opt; do
  case $opt in
    B) build=$OPTARG ;;
    r) runs=$OPTARG ;;
    s) size_mib=$OPTARG ;;
    *) sed -n '2,15p' "$0"; exit 2 ;;
  esac
done
tool=$(realpath "$build/tools/gazetteer/mirelka-gazetteer")
[[ -x $tool ]] || { echo "missing $tool: build it in $build" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "GNU time (/usr/bin/time, Debian package time) is needed" >&2; exit 1; }
cities=$(bash "$root/scripts/fetch-cities500.sh")

dir=/tmp/mirelka-gazetteer-bench
mkdir -p "$dir"
dump=$dir/dump-${size_mib}MiB.txt
want=$((size_mib << 20))
if [[ ! -f $dump ]]; then
  echo "writing $dump"
  # Whole copies, then the next copy's lines up to the size: no cut line at the end.
  copies=$((want / $(stat -c %s "$cities")))
  { for ((i = 0; i < copies; i++)); do cat "$cities"; done
    head -c $((want - copies * $(stat -c %s "$cities"))) "$cities" | sed '$d'; } >"$dump.part"
  mv "$dump.part" "$dump"
fi
cat "$dump" >/dev/null  # warm the page cache

pipeline=$dir/pipeline.sh
cat >"$pipeline" <<'PIPE'
#!/usr/bin/env bash
# $1 dump, $2 output, $3 directory for each stage's time figures
set -euo pipefail
export LC_ALL=C.UTF-8
/usr/bin/time -f '%e %M' -o "$3/awk" awk -F'\t' '
  function angle(v, width, pos, neg,   m, h) {
    m = int((v < 0 ? -v : v) * 60 + 0.5)
    h = (v < 0 && m > 0) ? neg : pos
    return sprintf("%*d\xc2\xb0%02d'"'"' %s", width, int(m / 60), m % 60, h)
  }
  { printf "%-40s %s %s\r\n", $2, angle($5, 2, "N", "S"), angle($6, 3, "E", "W") }' "$1" |
  /usr/bin/time -f '%e %M' -o "$3/iconv" iconv -f UTF-8 -t CP437//TRANSLIT |
  LC_ALL=C /usr/bin/time -f '%e %M' -o "$3/sort" sort -u >"$2"
PIPE

# Prints "seconds peak_rss_kib [stage rss...]" for the best of $runs runs.
measure_tool() {
  local best= best_rss=
  for ((i = 0; i < runs; i++)); do
    (cd "$dir" && /usr/bin/time -f '%e %M' -o "$dir/tool.time" "$tool" geonames -o tool.### "$dump" 2>/dev/null)
    read -r s rss <"$dir/tool.time"
    if [[ -z $best ]] || awk -v a="$s" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$s; best_rss=$rss; fi
  done
  echo "$best $best_rss"
}
measure_pipeline() {
  local best= best_rss= stages=
  for ((i = 0; i < runs; i++)); do
    local start end
    start=$(date +%s.%N)
    bash "$pipeline" "$dump" "$dir/pipeline.out" "$dir"
    end=$(date +%s.%N)
    s=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')
    if [[ -z $best ]] || awk -v a="$s" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$s
      stages="awk $(cut -d' ' -f2 "$dir/awk") KiB, iconv $(cut -d' ' -f2 "$dir/iconv") KiB, sort $(cut -d' ' -f2 "$dir/sort") KiB"
      best_rss=$(($(cut -d' ' -f2 "$dir/awk") + $(cut -d' ' -f2 "$dir/iconv") + $(cut -d' ' -f2 "$dir/sort")))
    fi
  done
  echo "$best $best_rss $stages"
}

read -r tool_s tool_rss < <(measure_tool)
read -r pipe_s pipe_rss pipe_stages < <(measure_pipeline)

echo
echo "dump: $dump, $(stat -c %s "$dump") bytes, $(wc -l <"$dump") rows; best of $runs runs"
echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) CPUs; load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-18s %9s %12s %9s\n' "" seconds "peak RSS" lines
printf '%-18s %9s %8s KiB %9s\n' mirelka-gazetteer "$tool_s" "$tool_rss" "$(($(wc -l <"$dir/tool.###")))"
printf '%-18s %9s %8s KiB %9s  (%s)\n' "awk|iconv|sort -u" "$pipe_s" "$pipe_rss" "$(wc -l <"$dir/pipeline.out")" "$pipe_stages"
awk -v a="$pipe_s" -v b="$tool_s" 'BEGIN { printf "mirelka-gazetteer is %.1f times as fast\n", a / b }'
