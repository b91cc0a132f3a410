#!/usr/bin/env bash
# A short lookup's whole run, start-up included, against grep on the sample gazetteer:
# `mirelka bonn` (output to /dev/null, in LANG=C.UTF-8) and `LC_ALL=C grep -i bonn GEO.###`,
# each under `perf stat -r RUNS`, the commands taking turns for ROUNDS rounds (so that a busy
# spell of a shared machine falls on every command alike). Printed: the median over the
# rounds of each command's mean wall time, CPU time (task-clock) and page faults as perf
# reports them, and the wall and CPU time's ratio to grep's. -m adds another build of the program (the one before
# a change) to the same rounds.
#
#   bench/startup.sh [-B BUILD_DIR] [-r ROUNDS] [-n RUNS] [-m OTHER_MIRELKA]...
set -euo pipefail

build=build
rounds=9
runs=200
others=()
while getopts "B:r:n:m:h" opt; do
  case $opt in
    B) build=$OPTARG ;;
    r) rounds=$OPTARG ;;
    n) runs=$OPTARG ;;
    m) others+=("$(realpath "$OPTARG")") ;;
    *) sed -n '2,10p' "$0"; exit 2 ;;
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

declare -A wall cpu faults
stat_once() {  # $1: the command's index; appends its means to the lists
  local report
  # shellcheck disable=SC2086  # the environment and the command are split into words
  report=$(env ${environments[$1]} perf stat -e task-clock,page-faults -r "$runs" \
    ${commands[$1]} 2>&1 >/dev/null </dev/null)
  cpu[$1]+="$(awk '/msec task-clock/ {print $1}' <<<"$report") "
  faults[$1]+="$(awk '/page-faults/ {gsub(",", "", $1); print $1}' <<<"$report") "
  wall[$1]+="$(awk '/seconds time elapsed/ {printf "%.4f", $1 * 1000}' <<<"$report") "
}
for ((round = 0; round < rounds; round++)); do
  for i in "${!commands[@]}"; do
    stat_once "$i"
  done
done
median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

echo "load average after the runs: $(cut -d' ' -f1-3 /proc/loadavg); $rounds rounds of $runs runs, medians"
echo
echo "| sample gazetteer | wall ms | vs grep | CPU ms | vs grep | page faults |"
echo "|---|---:|---:|---:|---:|---:|"
grep_wall=$(median "${wall[0]}")
grep_cpu=$(median "${cpu[0]}")
for i in "${!commands[@]}"; do
  w=$(median "${wall[$i]}")
  c=$(median "${cpu[$i]}")
  f=$(median "${faults[$i]}")
  awk -v l="${labels[$i]}" -v w="$w" -v c="$c" -v f="$f" -v gw="$grep_wall" -v gc="$grep_cpu" \
    'BEGIN {printf "| %s | %.2f | %.2f | %.2f | %.2f | %d |\n", l, w, w / gw, c, c / gc, f}'
done
