#!/usr/bin/env bash
# Peak memory per scene as a fan meets it: terrace-host opens the feature on the sample
# club (terrace-service on loopback), an input script walks to the scene and quits there,
# and the whole player process's peak RSS (GNU time's maximum resident set of the host and
# the player it starts) is the figure. Each scene headless (the null renderer, as the
# headless player runs) and drawn (the scene's frame drawn off-screen with GL, as a window
# shows it), the median of three runs. Prints one line a figure for bench/collect.sh:
#   memory.SCENE.MODE.peak_rss_MiB FIGURE BUDGET RATIO
# and the same above the start scene (what the scene itself adds, whatever the process
# start costs). Face paint's budget is its landmark model plus 40 MiB. Never fails.
#
#   bench/scene_memory.sh [BUILD_DIR]      (default build/release)
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${1:-$ROOT/build/release}
SERVICE=$BUILD/apps/service/terrace-service
HOST=$BUILD/apps/host/terrace-host
CONTENT=$BUILD/content
SETTINGS=$ROOT/content/dev.settings
RUNS=${TERRACE_BENCH_MEMORY_RUNS:-3}

note() { echo "scene_memory: $*"; }
[ -x /usr/bin/time ] || { note "GNU time is missing; skipped"; exit 0; }
for b in "$SERVICE" "$HOST"; do [ -x "$b" ] || { note "no $b; skipped"; exit 0; }; done

work=$(mktemp -d /tmp/terrace-bench-memory.XXXXXX)
service_pid=""
cleanup() {
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=../tests/support/service.sh
. "$ROOT/tests/support/service.sh"
"$SERVICE" --content "$CONTENT" --db "$work/service.db" --listen 127.0.0.1:0 --settings "$SETTINGS" \
  >"$work/service.log" 2>&1 &
service_pid=$!
url=$(wait_for_url "$work/service.log")
[ -n "$url" ] || { note "the service did not start"; cat "$work/service.log"; exit 0; }

# The scripts: each walks to its scene as the demo does and quits there.
script_start='at 0.3 quit'
script_penalty='at 4.0 quit'
script_voting='at 8.2 tap VoteNow
at 12.0 tap exitInstructionButton
at 13.6 swipe 540 1300 540 900 0.3
at 14.2 quit'
script_portal='at 6.2 tap nextButton
at 7.6 turn 0 -12 0.6
at 8.2 walk 0 0 0.3 1.2
at 9.4 turn 30 0 1
at 10.4 turn -50 0 1.4
at 11.8 turn 20 0 0.6
at 12.6 turn 0 12 0.5
at 13.2 tap generateButton
at 14.0 walk 0 0 -1.6 1.2
at 16.2 walk 0 0 4.2 4
at 21.0 quit'
script_facepaint='at 3.5 tap MarvelaBrontavelButton
at 3.8 tap DivisionContinue
at 6.2 tap marisma
at 6.8 tap MarvelaBrontavelContinue
at 11.8 quit'

# scene feature script budget_MiB
scenes=(
  "start penalty script_start 30"
  "penalty_menu penalty script_penalty 80"
  "voting_wheel voting script_voting 70"
  "portal_inside portal script_portal 120"
  "facepaint_design facepaint script_facepaint face"
)

# run SCENE FEATURE SCRIPTVAR MODE N: one run; prints the peak RSS in KiB.
run() {
  local scene=$1 feature=$2 var=$3 mode=$4 n=$5
  local dir="$work/$scene-$mode-$n"
  mkdir -p "$dir/data"
  local script="${!var}"
  if [ "$mode" = drawn ]; then
    # The last frame drawn before the quit: GL off-screen holds every picture it shows.
    local last
    last=$(printf '%s\n' "$script" | tail -1 | awk '{ print $2 }')
    script=$(printf '%s\n' "$script" | sed '$d'; echo "at $(awk -v t="$last" 'BEGIN { print t - 0.1 }') screenshot $dir/shot.png"; echo "at $last quit")
  fi
  printf '%s\n' "$script" >"$dir/scene.script"
  [ "$feature" = facepaint ] && "$HOST" --data "$dir/data" prefs delete facepaint_url >/dev/null 2>&1
  SDL_AUDIODRIVER=dummy /usr/bin/time -f %M -o "$dir/rss" "$HOST" --data "$dir/data" open "$feature" --service "$url" \
    --settings "$SETTINGS" --headless --script "$dir/scene.script" >"$dir/log" 2>&1
  cat "$dir/rss" 2>/dev/null | tail -1
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'; }

# What dlib's landmark model takes once loaded (face paint's budget is it plus 40 MiB).
landmark=""
if [ -x "$BUILD/bench/terrace_face_tracking_bench" ]; then
  landmark=$("$BUILD/bench/terrace_face_tracking_bench" --benchmark_filter=BM_LandmarkModelMemory 2>/dev/null |
    sed -n 's/.*landmark_model_MiB=\([0-9.]*\).*/\1/p' | tail -1)
fi

declare -A figure
for mode in headless drawn; do
  for entry in "${scenes[@]}"; do
    read -r scene feature var budget <<<"$entry"
    # The runs of one scene at once: each is its own fan (data folder) and process.
    pids=()
    for n in $(seq 1 "$RUNS"); do
      run "$scene" "$feature" "$var" "$mode" "$n" >"$work/$scene-$mode-$n.kib" &
      pids+=($!)
    done
    wait "${pids[@]}"
    kib=$(cat "$work/$scene-$mode-"*.kib | median)
    [ -n "$kib" ] || { note "$scene ($mode) did not run"; continue; }
    mib=$(awk -v k="$kib" 'BEGIN { printf "%.1f", k / 1024 }')
    figure[$scene-$mode]=$mib
    if [ "$budget" = face ]; then
      [ -n "$landmark" ] || { echo "memory.$scene.$mode.peak_rss_MiB $mib - -"; continue; }
      budget=$(awk -v l="$landmark" 'BEGIN { printf "%.1f", l + 40 }')
    fi
    ratio=$(awk -v f="$mib" -v b="$budget" 'BEGIN { printf "%.2f", f / b }')
    echo "memory.$scene.$mode.peak_rss_MiB $mib $budget $ratio"
    if [ "$scene" != start ] && [ -n "${figure[start-$mode]:-}" ]; then
      above=$(awk -v f="$mib" -v s="${figure[start-$mode]}" 'BEGIN { printf "%.1f", f - s }')
      above_budget=$(awk -v b="$budget" 'BEGIN { printf "%.1f", b - 30 }')
      echo "memory.$scene.$mode.above_start_MiB $above $above_budget $(awk -v f="$above" -v b="$above_budget" 'BEGIN { printf "%.2f", f / b }')"
    fi
  done
done
[ -n "$landmark" ] && echo "memory.landmark_model_MiB $landmark - -"
exit 0
