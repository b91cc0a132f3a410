#!/usr/bin/env bash
# Whole processes side by side in one run, against the machine's floor: for a generated
# gazetteer of SIZE MiB in the page cache, each command runs once per round, the rounds
# interleaved (so that a busy spell of a shared machine falls on every command alike), and
# the median wall time of the rounds is printed with its ratio to `rg -c`:
#   - rg -c -F -i TEXT, LC_ALL=C grep -c -F -i TEXT,
#   - the floor (lf_floor: the file mapped, its LF counted) on 1 and FLOOR_THREADS threads,
#   - mirelka TEXT with MIRELKA_THREADS 1, 2, 4, 8 and unset (the default),
#   for a text that matches nothing (xyzzyq) and for `e`, which matches most lines (then
#   also rg writing the lines; every output goes to /dev/null but grep's, which goes to a
#   file: GNU grep stops at the first match when its output is /dev/null);
#   - the matcher's worst case (a file as large of lines of 254 a's and a b, searched for
#   255 a's) on each thread count, against xyzzyq searched in the same file on as many (the
#   same bytes in the page cache: how a file was written decides the size of its pages
#   there, and with it the cost of mapping them);
#   - the sample gazetteer (sample/GEO.###): mirelka bonn against LC_ALL=C grep -i bonn.
# Then the peak resident memory and the largest private memory (RssAnon) seen of each
# mirelka run.
#
#   bench/side_by_side.sh [-B BUILD_DIR] [-s MEBIBYTES] [-r ROUNDS] [-f FLOOR_THREADS]
set -euo pipefail

build=build
size=1024
rounds=11
floor_threads=8
while getopts "B:s:r:f:h" opt; do
  case $opt in
    B) build=$OPTARG ;;
    s) size=$OPTARG ;;
    r) rounds=$OPTARG ;;
    f) floor_threads=$OPTARG ;;
    *) sed -n '2,18p' "$0"; exit 2 ;;
  esac
done
root=$(cd "$(dirname "$0")/.." && pwd)
mirelka=$(realpath "$build/app/mirelka")
floor=$(realpath "$build/bench/lf_floor")
make_gazetteer=$(realpath "$build/bench/make_gazetteer")
for tool in "$mirelka" "$floor" "$make_gazetteer" "$(command -v rg)"; do
  [[ -x $tool ]] || { echo "missing $tool" >&2; exit 1; }
done

dir=/tmp/mirelka-bench/$size
mkdir -p "$dir"
if [[ ! -f $dir/GEO.### ]] || (($(stat -c %s "$dir/GEO.###") < size << 20)); then
  "$make_gazetteer" "$dir/GEO.###" "$size" >&2
fi
cat "$dir/GEO.###" >/dev/null  # into the page cache

# Wall microseconds of one run of the command, its output to /dev/null (grep's to a file:
# on /dev/null it stops at the first match).
out=$(mktemp)
trap 'rm -f "$out"' EXIT
run_ms() {
  local start end sink=/dev/null
  [[ $* == *grep* ]] && sink=$out
  start=$(date +%s%N)
  "$@" >"$sink" 2>&1 </dev/null || true
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}

declare -A times
names=()
add() { names+=("$1"); }
run_all() {  # $1: the label prefix; the commands are in the array `commands`
  local round name
  for ((round = 0; round < rounds; round++)); do
    for name in "${!commands[@]}"; do
      times[$name]+="$(eval "run_ms ${commands[$name]}") "
    done
  done
}
median() { tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{a[NR] = $1} END {printf "%.1f", a[int((NR + 1) / 2)] / 1000}'; }

table() {  # $1: title; $2: the name of the reference command; then the names in order
  local title=$1 reference=$2 ref_ms name ms
  shift 2
  ref_ms=$(median "${times[$reference]}")
  echo
  echo "| $title | ms | vs ${reference%%@*} |"
  echo "|---|---:|---:|"
  for name in "$@"; do
    ms=$(median "${times[$name]}")
    echo "| ${name%%@*} | $ms | $(awk -v a="$ms" -v b="$ref_ms" 'BEGIN {printf "%.2f", a / b}') |"
  done
}

cd "$dir"
declare -A commands
for text in xyzzyq e; do
  commands=(
    ["rg -c@$text"]="rg -c -F -i $text GEO.###"
    ["grep -c@$text"]="env LC_ALL=C grep -c -F -i $text GEO.###"
    ["floor, 1 thread@$text"]="$floor GEO.### 1"
    ["floor, $floor_threads threads@$text"]="$floor GEO.### $floor_threads"
    ["mirelka, 1 thread@$text"]="env MIRELKA_THREADS=1 $mirelka $text"
    ["mirelka, 2 threads@$text"]="env MIRELKA_THREADS=2 $mirelka $text"
    ["mirelka, 4 threads@$text"]="env MIRELKA_THREADS=4 $mirelka $text"
    ["mirelka, 8 threads@$text"]="env MIRELKA_THREADS=8 $mirelka $text"
    ["mirelka, default threads@$text"]="$mirelka $text"
  )
  [[ $text == e ]] && commands["rg writing the lines@$text"]="rg -F -i $text GEO.###"
  run_all
done
echo "load average before the tables: $(cut -d' ' -f1-3 /proc/loadavg); $rounds rounds, medians"
for text in xyzzyq e; do
  order=("rg -c@$text")
  [[ $text == e ]] && order+=("rg writing the lines@$text")
  order+=("grep -c@$text" "floor, 1 thread@$text" "floor, $floor_threads threads@$text"
          "mirelka, 1 thread@$text" "mirelka, 2 threads@$text" "mirelka, 4 threads@$text"
          "mirelka, 8 threads@$text" "mirelka, default threads@$text")
  table "$size MiB, \`$text\`" "rg -c@$text" "${order[@]}"
done

# The matcher's worst case, each thread count against its own time for xyzzyq in the same
# file.
worst_dir=/tmp/mirelka-bench/adversarial-$size
mkdir -p "$worst_dir"
if [[ ! -f $worst_dir/GEO.### ]] || (($(stat -c %s "$worst_dir/GEO.###") != size << 20)); then
  # `yes` ends by SIGPIPE once head has its bytes.
  yes "$(printf 'a%.0s' $(seq 254))b"$'\r' | head -c $((size << 20)) >"$worst_dir/GEO.###" || true
fi
cat "$worst_dir/GEO.###" >/dev/null
worst_text=$(printf 'a%.0s' $(seq 255))
cd "$worst_dir"
commands=(
  ["mirelka, 1 thread@worst"]="env MIRELKA_THREADS=1 $mirelka $worst_text"
  ["mirelka, 2 threads@worst"]="env MIRELKA_THREADS=2 $mirelka $worst_text"
  ["mirelka, 4 threads@worst"]="env MIRELKA_THREADS=4 $mirelka $worst_text"
  ["mirelka, 8 threads@worst"]="env MIRELKA_THREADS=8 $mirelka $worst_text"
  ["mirelka, default threads@worst"]="$mirelka $worst_text"
  ["mirelka, 1 thread@worst-rare"]="env MIRELKA_THREADS=1 $mirelka xyzzyq"
  ["mirelka, 2 threads@worst-rare"]="env MIRELKA_THREADS=2 $mirelka xyzzyq"
  ["mirelka, 4 threads@worst-rare"]="env MIRELKA_THREADS=4 $mirelka xyzzyq"
  ["mirelka, 8 threads@worst-rare"]="env MIRELKA_THREADS=8 $mirelka xyzzyq"
  ["mirelka, default threads@worst-rare"]="$mirelka xyzzyq"
)
run_all
echo
echo "| $size MiB of 254 a's and a b per line | 255 a's, ms | xyzzyq, ms | ratio |"
echo "|---|---:|---:|---:|"
for threads in "1 thread" "2 threads" "4 threads" "8 threads" "default threads"; do
  ms=$(median "${times[mirelka, $threads@worst]}")
  rare_ms=$(median "${times[mirelka, $threads@worst-rare]}")
  echo "| mirelka, $threads | $ms | $rare_ms | $(awk -v a="$ms" -v b="$rare_ms" 'BEGIN {printf "%.2f", a / b}') |"
done

cd "$root/sample"
commands=(
  ["grep -i bonn@sample"]="env LC_ALL=C grep -i bonn GEO.###"
  ["mirelka bonn@sample"]="$mirelka bonn"
)
rounds=$((rounds * 20)) run_all
table "sample gazetteer, \`bonn\`" "grep -i bonn@sample" "grep -i bonn@sample" "mirelka bonn@sample"

# Peak RSS and the largest RssAnon seen (polled every 2 ms) of one run each.
memory() {
  local pid anon=0 hwm=0 status a h
  "$@" >/dev/null </dev/null &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    if status=$(cat "/proc/$pid/status" 2>/dev/null); then
      a=$(awk '/^RssAnon/ {print $2}' <<<"$status")
      h=$(awk '/^VmHWM/ {print $2}' <<<"$status")
      [[ -n $a ]] && ((a > anon)) && anon=$a
      [[ -n $h ]] && ((h > hwm)) && hwm=$h
    fi
    sleep 0.002
  done
  wait "$pid" || true
  echo "$((hwm / 1024)) MiB | $((anon / 1024)) MiB"
}
cd "$dir"
echo
echo "| mirelka, $size MiB | peak RSS | RssAnon |"
echo "|---|---:|---:|"
for text in xyzzyq e worst; do
  run_in=$dir
  [[ $text == worst ]] && run_in=$worst_dir
  for threads in 1 2 4 8 default; do
    search=$text
    [[ $text == worst ]] && search=$worst_text
    if [[ $threads == default ]]; then
      echo "| \`$text\`, default threads | $(cd "$run_in" && memory "$mirelka" "$search") |"
    else
      echo "| \`$text\`, $threads threads | $(cd "$run_in" && MIRELKA_THREADS=$threads memory "$mirelka" "$search") |"
    fi
  done
done
