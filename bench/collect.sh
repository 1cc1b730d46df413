#!/usr/bin/env bash
# Runs every benchmark (the binaries in BUILD/bench and the scripts beside this file) and
# ends with one summary table. Every benchmark prints, among its other output, one line
# per figure that is held to a budget or a floor:
#   name figure budget ratio
# (whitespace between the four; the name has no spaces and carries the unit; budget and
# ratio "-" for a figure without a budget; a budget of 0, as for allocations per frame,
# has ratio "-"). A figure over its budget is marked "over". Those lines are collected, with the
# figures the binaries note without a budget (bench_summary.h's Summarize), into the
# table. Face tracking runs pinned to one core (taskset), so its times are per core.
#
#   bench/collect.sh BUILD_DIR [Google Benchmark options...]
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${1:-$ROOT/build/release}
shift || true
out=$(mktemp -d /tmp/terrace-bench-collect.XXXXXX)
trap 'rm -rf "$out"' EXIT
export TERRACE_BENCH_SUMMARY="$out/figures.tsv"
: >"$TERRACE_BENCH_SUMMARY"
# The core face tracking is pinned to: the last one, away from the first that the system
# favours (TERRACE_BENCH_CORE picks another).
core=${TERRACE_BENCH_CORE:-$(($(nproc) - 1))}

found=0
for b in "$BUILD"/bench/*_bench; do
  [ -x "$b" ] || continue
  found=1
  name=$(basename "$b")
  echo "== $name"
  pin=()
  case "$name" in
    *face_tracking*) command -v taskset >/dev/null && pin=(taskset -c "$core") ;;
  esac
  "${pin[@]}" "$b" --benchmark_min_time=0.2 --benchmark_color=false "$@" 2>&1 | tee "$out/$name.txt"
done
[ "$found" -eq 1 ] || echo "bench: no benchmarks built in $BUILD/bench"

# The scripts: each prints its own figures (and budget lines) and never fails.
run_script() {
  local name=$1
  shift
  echo "== $name"
  "$@" 2>&1 | tee "$out/$name.txt"
}
run_script scene_memory "$ROOT/bench/scene_memory.sh" "$BUILD"
run_script service_load "$ROOT/bench/service_load.sh" "$BUILD/apps/service/terrace-service" "$BUILD/content"
run_script match_day "$ROOT/bench/match_day.sh" "$BUILD/apps/service/terrace-service" "$BUILD/content"
run_script leaderboard_load "$ROOT/bench/leaderboard_load.sh" "$BUILD/apps/service/terrace-service"

echo
echo "== summary"
# Lines of four fields, the last three numbers (or "-"): the budgeted figures.
awk '
  function number(s) { return s == "-" || s ~ /^-?[0-9]+(\.[0-9]+)?([eE][-+]?[0-9]+)?$/ }
  NF == 4 && $1 ~ /^[A-Za-z][A-Za-z0-9_.:\/+-]*$/ && number($2) && number($3) && number($4) {
    budget = $3
    ratio = (budget == "-" || budget + 0 == 0) ? "-" : sprintf("%.2f", $2 / $3)
    mark = (budget != "-" && $2 + 0 > $3 + 0) ? "  over" : ""
    if (!($1 in seen)) order[++n] = $1
    seen[$1] = sprintf("%-58s %12s %12s %8s%s", $1, $2, budget, ratio, mark)
  }
  END {
    printf "%-58s %12s %12s %8s\n", "figure", "measured", "budget", "ratio"
    for (i = 1; i <= n; ++i) print seen[order[i]]
  }' "$out"/*.txt
# Figures without a budget, as the binaries noted them.
if [ -s "$TERRACE_BENCH_SUMMARY" ]; then
  awk -F'\t' '{ printf "%-58s %25s %12s %8s\n", $1 ": " $2, $3, "-", "-" }' "$TERRACE_BENCH_SUMMARY"
fi
exit 0
