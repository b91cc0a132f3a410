#!/usr/bin/env bash
# A short lookup's whole run, start-up included, against grep on the sample gazetteer:
# `mirelka bonn` (output to /dev/null, in LANG=C.UTF-8) and `LC_ALL=C grep -i bonn GEO.###`,
# each run alone under `perf stat` (its wall time, CPU time and page faults), the commands
# taking turns run by run, so that a busy spell of a shared machine falls on every command
# alike. Printed: each command's median per run and its ratio to grep's. -m adds another
# build of the program (the one before a change) to the same turns.
#
#   bench/startup.sh [-B BUILD_DIR] [-n RUNS] [-m OTHER_MIRELKA]...
set -euo pipefail

build=build
runs=1000
others=()
while getopts "B:n:m:h" opt; do
  case $opt in
    B) build=$OPTARG ;;
    n) runs=$OPTARG ;;
    m) others+=("$(realpath "$OPTARG")") ;;
    *) sed -n '2,9p' "$0"; exit 2 ;;
  esac
done
root=$(cd "$(dirname "$0")/.." && pwd)
mirelka=$(realpath "$build/app/mirelka")
command -v perf >/dev/null || { echo "perf is needed (linux-perf)" >&2; exit 1; }
cd "$root/sample"

# Each command with the environment it runs in, set for perf, which starts it (an `env` in
# the command itself would be counted too).
labels=("grep -i bonn" "mirelka bonn")
environments=("LC_ALL=C" "LANG=C.UTF-8 LC_ALL= LC_CTYPE=")
commands=("grep -i bonn GEO.###" "$mirelka bonn")
for other in "${others[@]}"; do
  labels+=("$other bonn")
  environments+=("${environments[1]}")
  commands+=("$other bonn")
done

samples=$(mktemp)
trap 'rm -f "$samples"' EXIT
for ((run = 0; run < runs; run++)); do
  for i in "${!commands[@]}"; do
    # shellcheck disable=SC2086  # the environment and the command are split into words
    env ${environments[$i]} perf stat -x, -e duration_time,task-clock,page-faults \
      ${commands[$i]} 2>&1 >/dev/null </dev/null | awk -F, -v i="$i" '
        $3 == "duration_time" {wall = $1 / 1e6}
        $3 == "task-clock" {cpu = $1}
        $3 == "page-faults" {faults = $1}
        END {print i, wall, cpu, faults}' >>"$samples"
  done
done

echo "load average after the runs: $(cut -d' ' -f1-3 /proc/loadavg); $runs runs each, medians"
echo
echo "| sample gazetteer | wall ms | vs grep | CPU ms | vs grep | page faults |"
echo "|---|---:|---:|---:|---:|---:|"
median() {  # $1: the command's index, $2: the column
  awk -v i="$1" -v c="$2" '$1 == i {print $c}' "$samples" | sort -g |
    awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'
}
grep_wall=$(median 0 2)
grep_cpu=$(median 0 3)
for i in "${!commands[@]}"; do
  awk -v l="${labels[$i]}" -v w="$(median "$i" 2)" -v c="$(median "$i" 3)" \
    -v f="$(median "$i" 4)" -v gw="$grep_wall" -v gc="$grep_cpu" \
    'BEGIN {printf "| %s | %.2f | %.2f | %.2f | %.2f | %d |\n", l, w, w / gw, c, c / gc, f}'
done
