#!/usr/bin/env bash
# Face paint as the club app runs it: terrace-service on a free port, terrace-host opening
# face paint in the shipped terrace-player with a script.
#  1. No team chosen: the team picker, a team, its camera screen, the second design, the
#     shutter and share; passes when the host printed the share with the team's hashtags.
#  2. The team chosen but the service away at the start: the warning, then the service on
#     the same port again; passes when the camera screen came up in the same run.
# Usage: facepaint_tour.sh SERVICE HOST PLAYER CONTENT SETTINGS SCRIPTDIR WORKDIR
set -u
# shellcheck source=../support/service.sh
. "$(dirname "$0")/../support/service.sh"
service=$1 host=$2 player=$3 content=$4 settings=$5 scripts=$6 work=$7
rm -rf "$work" && mkdir -p "$work/data" "$work/data2"
service_pid=""
stop_service() { [ -n "$service_pid" ] && { kill "$service_pid" 2>/dev/null; wait "$service_pid" 2>/dev/null; }; service_pid=""; }
trap stop_service EXIT
# start_service LISTEN LOG: starts the service and sets started_url to its URL ("" when
# it did not start). Not in a subshell: the EXIT trap stops the service it leaves.
start_service() {
  "$service" --content "$content" --db "$work/service.db" --listen "$1" --settings "$settings" >"$2" 2>&1 &
  service_pid=$!
  started_url=$(wait_for_url "$2")
}
start_service 127.0.0.1:0 "$work/service.log"
url=$started_url
[ -n "$url" ] || { cat "$work/service.log"; echo "FAIL: the service did not start"; exit 1; }
fail=0

TERRACE_PLAYER="$player" XDG_PICTURES_DIR="$work/Pictures" "$host" --data "$work/data" open facepaint \
  --service "$url" --settings "$settings" --headless --script "$scripts/facepaint_tour.script" >"$work/tour.log" 2>&1
rc=$?
grep '^host:' "$work/tour.log"
[ $rc -eq 0 ] || { echo "FAIL: terrace-host exited with $rc"; fail=1; }
grep -q 'opening the team picker' "$work/tour.log" || { echo "FAIL: no team picker"; fail=1; }
grep -q "host: sharePicture on com.terrace.player.PlayerActivity \"$work/Pictures/facepaint.png\" \"#marisma #FacePaint #CFM" \
  "$work/tour.log" || { echo "FAIL: the photo was not shared through the host"; fail=1; }
[ -s "$work/Pictures/facepaint.png" ] || { echo "FAIL: no photo in the pictures folder"; fail=1; }
[ $fail -eq 0 ] || { tail -60 "$work/tour.log"; exit 1; }

# The same team, the service away: a port it answered on once, with nobody there while
# the player starts (a service that never took a connection leaves the port free at once).
stop_service
start_service 127.0.0.1:0 "$work/service-port.log"
away=$started_url
[ -n "$away" ] || { cat "$work/service-port.log"; echo "FAIL: no free port"; exit 1; }
stop_service
url=$away
TERRACE_PLAYER="$player" "$host" --data "$work/data2" prefs set facepaint_url string \
  "$url/wvo/Unity/Marvela/UnityAssetBundles/marisma/" >/dev/null
TERRACE_PLAYER="$player" "$host" --data "$work/data2" open facepaint --service "$url" --settings "$settings" \
  --headless --script "$scripts/facepaint_service_returns.script" >"$work/returns.log" 2>&1 &
host_pid=$!
sleep 8
start_service "${url#http://}" "$work/service2.log"
again=$started_url
[ -n "$again" ] || { cat "$work/service2.log"; echo "FAIL: the service did not start again"; kill "$host_pid"; exit 1; }
wait "$host_pid"
rc=$?
[ $rc -eq 0 ] || { echo "FAIL: terrace-host exited with $rc"; fail=1; }
grep -q "doesn't exist: " "$work/returns.log" || { echo "FAIL: the service was not away"; fail=1; }
grep -q 'The team.s bundle location answers again' "$work/returns.log" || { echo "FAIL: no recovery"; fail=1; }
grep -q 'Face paint camera screen ready with 3 designs' "$work/returns.log" ||
  { echo "FAIL: the camera screen did not come up"; fail=1; }
[ $fail -eq 0 ] || { tail -60 "$work/returns.log"; exit 1; }
echo "PASS: face paint shared through the host and came back with the service"
