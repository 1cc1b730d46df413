#!/usr/bin/env bash
# The stadium tour as the club app runs it, through terrace-host and the shipped player,
# with the club's service down when the portal opens and started about five seconds later
# on the address the host gave the player. Passes when the portal said it could not reach
# the club, loaded the tour once the service was back (no restart), and every hotspot
# panel the tour opened was closed by its one tap on the close control and stayed closed.
# Usage: portal_tour.sh SERVICE HOST PLAYER CONTENT SETTINGS SCRIPT WORKDIR
set -u
# shellcheck source=../support/service.sh
. "$(dirname "$0")/../support/service.sh"
service=$1 host=$2 player=$3 content=$4 settings=$5 script=$6 work=$7
rm -rf "$work" && mkdir -p "$work/data"
# A free loopback port, closed again: nothing answers on it until the service starts again.
url=$(free_service_url "$service" "$content" "$settings" "$work")
[ -n "$url" ] || { echo "FAIL: no free port"; exit 1; }
port=${url##*:}
sed "s|@WORK@|$work|g" "$script" >"$work/tour.script"

service_pid=""
trap '[ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null; wait 2>/dev/null' EXIT
TERRACE_PLAYER="$player" "$host" --data "$work/data" open portal --service "$url" --settings "$settings" \
  --headless --script "$work/tour.script" >"$work/host.log" 2>&1 &
host_pid=$!
sleep 5
"$service" --content "$content" --db "$work/service.db" --listen "127.0.0.1:$port" --settings "$settings" \
  >"$work/service.log" 2>&1 &
service_pid=$!
wait "$host_pid"
rc=$?

fail=0
[ $rc -eq 0 ] || { echo "FAIL: terrace-host exited with $rc"; fail=1; }
grep -q "listening on $url" "$work/service.log" || { echo "FAIL: the service did not start on $url"; fail=1; }
grep -q "^\[PortalMediator\] no connection" "$work/host.log" ||
  { echo "FAIL: the portal did not say it could not reach the club"; fail=1; }
grep -q "^Downloaded All Images" "$work/host.log" || { echo "FAIL: the tour never loaded"; fail=1; }
grep -q "^\[OnboardingScreen\] OnClickNext" "$work/host.log" || { echo "FAIL: the onboarding did not end"; fail=1; }
opened=$(grep -c "^\[HotspotController\] opened hotspot" "$work/host.log")
closed=$(grep -c "^\[HotspotController\] closed the hotspot panel" "$work/host.log")
echo "panels opened: $opened, closed: $closed"
[ "$opened" -eq 3 ] || { echo "FAIL: the tour opened $opened panels, not 3"; fail=1; }
[ "$closed" -eq "$opened" ] || { echo "FAIL: $closed of $opened panels closed"; fail=1; }
# Nothing opened again after a close: the log alternates open, close.
pattern=$(grep -E "^\[HotspotController\] (opened|closed)" "$work/host.log" | sed 's/ hotspot [0-9]*$//' | uniq -c |
  awk '$1 != 1' | wc -l)
[ "$pattern" -eq 0 ] || { echo "FAIL: a panel opened twice in a row (reopened by its close tap)"; fail=1; }
for shot in no-service panel-1 panel-2 panel-3 end; do
  [ -s "$work/$shot.png" ] || { echo "FAIL: no screenshot $shot.png"; fail=1; }
done
[ $fail -eq 0 ] || { grep -E "^\[|WWW|^host:" "$work/host.log" | tail -40; exit 1; }
echo "PASS: the tour loaded once the service was back and every panel closed with one tap"
