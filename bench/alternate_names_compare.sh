#!/usr/bin/env bash
# Times mirelka-gazetteer on cities500.txt with and without names from an alternate-names
# table, side by side, and with the inputs zipped:
#
#   bench/alternate_names_compare.sh [-B BUILD_DIR] [-r RUNS] [-m MILLIONS_OF_ROWS]
#
# The table is made by repeating the rows of the converter's test table (16 rows for seven
# cities: names in de, en, it, pl and cs, a colloquial, a historic, a link and an airport
# code) with other geonameids: the first blocks take the ids of cities500.txt in turn, so
# that every place kept has names in the table, the rest ids that no place has, as most
# rows of GeoNames' own table (18 million rows, some 1.5 % of them for the places of
# cities500.txt). The runs are interleaved, RUNS times (5) each, with a warm page cache;
# the median wall time is shown with the median CPU time (user and system; steadier than the
# wall time on a busy machine) and peak RSS (GNU time). cities500.txt comes from
# scripts/fetch-cities500.sh; the table is kept in /tmp/mirelka-gazetteer-bench.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=build
runs=5
millions=10
while getopts "B:r:m:h" opt; do
  case $opt in
    B) build=$OPTARG ;;
    r) runs=$OPTARG ;;
    m) millions=$OPTARG ;;
    *) sed -n '2,15p' "$0"; exit 2 ;;
  esac
done
tool=$(realpath "$build/tools/gazetteer/mirelka-gazetteer")
[[ -x $tool ]] || { echo "missing $tool: build it in $build" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "GNU time (/usr/bin/time, Debian package time) is needed" >&2; exit 1; }
cities=$(bash "$root/scripts/fetch-cities500.sh")

dir=/tmp/mirelka-gazetteer-bench
mkdir -p "$dir"
table=$dir/alternate-names-${millions}M.txt
if [[ ! -f $table ]]; then
  echo "writing $table"
  cut -f1 "$cities" | awk -v rows=$((millions * 1000000)) '
    { ids[n++] = $1 }
    END {
      split("en Munich 1 0 0 0|de Minga 0 0 1 0|link https://de.wikipedia.org/wiki/M%C3%BCnchen 0 0 0 0|" \
            "de München 1 0 0 0|de Vindobona 0 0 0 1|de Wien 1 0 0 0|cs Praha 1 0 0 0|de Prag 1 0 0 0|" \
            "de Rom 1 0 0 0|it Milano 1 0 0 0|de Mailand 1 0 0 0|pl Warszawa 1 0 0 0|" \
            "de Warschau 1 0 0 0|iata PEK 0 0 0 0|de Peking 1 0 0 0|de Beijing 0 1 0 0", row, "|")
      # The seven cities of the rows: 0 Munich, 1 Vienna, 2 Prague, 3 Rome, 4 Milan, 5 Warsaw, 6 Beijing.
      split("0 0 0 0 1 1 2 2 3 4 4 5 5 6 6 6", city, " ")
      out = 0
      for (block = 0; out < rows; block++) {
        for (r = 1; r <= 16 && out < rows; r++) {
          slot = block * 7 + city[r]
          id = slot < n ? ids[slot] : 100000000 + slot
          split(row[r], f, " ")
          printf "%d\t%d\t%s\t%s\t%s\t%s\t%s\t%s\t\t\n", ++out, id, f[1], f[2],
                 f[3] == 1 ? "1" : "", f[4] == 1 ? "1" : "", f[5] == 1 ? "1" : "", f[6] == 1 ? "1" : ""
        }
      }
    }' >"$table.part"
  mv "$table.part" "$table"
fi
for f in "$cities" "$table"; do
  zip=$dir/$(basename "${f%.txt}").zip
  [[ -f $zip ]] || python3 -c 'import sys, zipfile, os
with zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED) as z: z.write(sys.argv[1], os.path.basename(sys.argv[1]))' "$f" "$zip"
done
cities_zip=$dir/cities500.zip
table_zip=$dir/$(basename "${table%.txt}").zip
cat "$cities" "$table" "$cities_zip" "$table_zip" >/dev/null  # warm the page cache

names=(plain plain-zip named named-keep zipped)
declare -A args=(
  [plain]="geonames -o bench.### $cities"
  [plain-zip]="geonames -o bench.### $cities_zip"
  [named]="geonames --language de --alternate-names $table -o bench.### $cities"
  [named-keep]="geonames --language de --alternate-names $table --keep-names -o bench.### $cities"
  [zipped]="geonames --language de --alternate-names $table_zip -o bench.### $cities_zip"
)
declare -A times cpu rss lines
for ((i = 0; i < runs; i++)); do
  for name in "${names[@]}"; do
    # shellcheck disable=SC2086
    (cd "$dir" && /usr/bin/time -f '%e %M %U %S' -o "$dir/tool.time" "$tool" ${args[$name]} 2>/dev/null)
    read -r s kib user system <"$dir/tool.time"
    times[$name]+="$s "
    cpu[$name]+="$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }') "
    rss[$name]+="$kib "
    lines[$name]=$(($(wc -l <"$dir/bench.###")))
  done
done
median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo
echo "dump: $cities, $(wc -l <"$cities") rows; table: $table, $(stat -c %s "$table") bytes, $(wc -l <"$table") rows"
echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) CPUs; load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "median of $runs interleaved runs (all runs: seconds / KiB)"
printf '%-12s %9s %9s %12s %9s   %s\n' "" seconds "CPU s" "peak RSS" lines "runs"
for name in "${names[@]}"; do
  printf '%-12s %9s %9s %8s KiB %9s   %s/ %s\n' "$name" "$(median <<<"${times[$name]}")" \
    "$(median <<<"${cpu[$name]}")" "$(median <<<"${rss[$name]}")" "${lines[$name]}" \
    "${times[$name]}" "${rss[$name]}"
done
