#!/usr/bin/env bash
# The penalty game as the club app runs it: terrace-service on a free port, terrace-host
# opening the penalty game in the shipped terrace-player with a script. Passes when the
# host heard the contest page opened and the share card shared, and the card (a 1080x1080
# PNG) is in the pictures folder.
# Usage: penalty_share_and_contest.sh SERVICE HOST PLAYER CONTENT SETTINGS SCRIPT WORKDIR
set -u
# shellcheck source=../support/service.sh
. "$(dirname "$0")/../support/service.sh"
service=$1 host=$2 player=$3 content=$4 settings=$5 script=$6 work=$7
rm -rf "$work" && mkdir -p "$work/data"
"$service" --content "$content" --db "$work/service.db" --listen 127.0.0.1:0 --settings "$settings" \
  >"$work/service.log" 2>&1 &
service_pid=$!
trap 'kill "$service_pid" 2>/dev/null; wait "$service_pid" 2>/dev/null' EXIT
url=$(wait_for_url "$work/service.log")
[ -n "$url" ] || { cat "$work/service.log"; echo "FAIL: the service did not start"; exit 1; }

TERRACE_PLAYER="$player" XDG_PICTURES_DIR="$work/Pictures" "$host" --data "$work/data" open penalty \
  --service "$url" --settings "$settings" --headless --script "$script" >"$work/host.log" 2>&1
rc=$?
grep '^host:' "$work/host.log"
fail=0
[ $rc -eq 0 ] || { echo "FAIL: terrace-host exited with $rc"; fail=1; }
grep -q "host: openURL on com.terrace.player.PlayerActivity \"$url/kzq/shared/club/concurso.html\"" "$work/host.log" ||
  { echo "FAIL: the contest page was not opened through the host"; fail=1; }
grep -q "host: sharePicture on com.terrace.player.PlayerActivity \"$work/Pictures/penalty-score.png\"" "$work/host.log" ||
  { echo "FAIL: the share card was not shared through the host"; fail=1; }
card="$work/Pictures/penalty-score.png"
if [ -f "$card" ]; then
  # The PNG signature, then the IHDR's width and height (big-endian, bytes 16 to 23).
  signature=$(od -An -tx1 -N8 "$card" | tr -d ' \n')
  size=$(od -An -tu1 -j16 -N8 "$card" | tr -s ' ' | sed 's/^ //')
  [ "$signature" = "89504e470d0a1a0a" ] || { echo "FAIL: the card is not a PNG"; fail=1; }
  [ "$size" = "0 0 4 56 0 0 4 56" ] || { echo "FAIL: the card is not 1080x1080 ($size)"; fail=1; }
else
  echo "FAIL: no share card in the pictures folder"; fail=1
fi
[ $fail -eq 0 ] || { tail -40 "$work/host.log"; exit 1; }
echo "PASS: contest page opened, share card in the pictures folder"
