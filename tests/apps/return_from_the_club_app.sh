#!/usr/bin/env bash
# The club app opens a feature, gets the player back, and shows it again with another
# request (from_unity = 1) while the start scene is still running: the player logs its
# re-entry and the flag is back at -1 afterwards.
# Usage: return_from_the_club_app.sh HOST PLAYER SCRIPT WORKDIR
set -u
host=$1 player=$2 script=$3 work=$4
rm -rf "$work" && mkdir -p "$work"
TERRACE_PLAYER="$player" "$host" --data "$work" open voting --then penalty --headless --script "$script" \
  >"$work/host.log" 2>&1
rc=$?
grep -E '^host:|Calling Loading screen from Unity' "$work/host.log"
flag=$("$host" --data "$work" prefs get from_unity)
fail=0
[ $rc -eq 0 ] || { echo "FAIL: terrace-host exited with $rc"; fail=1; }
grep -q "host: open penalty again: scene_id=7, from_unity=1" "$work/host.log" ||
  { echo "FAIL: the host did not show the player again"; fail=1; }
grep -q "host: started" <(grep -A1000 "open penalty again" "$work/host.log") &&
  { echo "FAIL: the player was started again instead of shown again"; fail=1; }
grep -q "^Calling Loading screen from Unity" "$work/host.log" ||
  { echo "FAIL: the re-entry was not handled"; fail=1; }
[ "$flag" = "-1" ] || { echo "FAIL: from_unity is $flag after the re-entry"; fail=1; }
[ $fail -eq 0 ] || { tail -30 "$work/host.log"; exit 1; }
echo "PASS: re-entry handled, from_unity back at -1"
