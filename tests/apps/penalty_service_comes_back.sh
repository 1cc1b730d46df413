#!/usr/bin/env bash
# The penalty game opened while the club's service is down, through terrace-host in the
# shipped player: the fan sees the error with its retry, a retry while the service is
# still down fails again, the service starts, the next retry reaches the menu, and the
# back key on the menu hands the player back to the club app. Screenshots of the error
# and the menu are left in WORKDIR to be looked at.
# Usage: penalty_service_comes_back.sh SERVICE HOST PLAYER CONTENT SETTINGS SCRIPT WORKDIR
set -u
# shellcheck source=../support/service.sh
. "$(dirname "$0")/../support/service.sh"
service=$1 host=$2 player=$3 content=$4 settings=$5 script=$6 work=$7
rm -rf "$work" && mkdir -p "$work/data"
# A free port: nothing listens there until the test starts the service on it.
url=$(free_service_url "$service" "$content" "$settings" "$work")
[ -n "$url" ] || { echo "FAIL: the service did not start"; exit 1; }
port=${url##*:}
service_pid=""
cleanup() {
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
  [ -n "${host_pid:-}" ] && kill "$host_pid" 2>/dev/null && wait "$host_pid" 2>/dev/null
}
trap cleanup EXIT
sed "s|@WORK@|$work|g" "$script" >"$work/tour.script"

TERRACE_PLAYER="$player" "$host" --data "$work/data" open penalty --service "$url" --settings "$settings" \
  --headless --script "$work/tour.script" >"$work/host.log" 2>&1 &
host_pid=$!
# The first attempt and the first retry both fail while nothing listens.
for _ in $(seq 1 600); do
  [ "$(grep -c "Couldn't connect to server" "$work/host.log")" -ge 2 ] && break
  sleep 0.05
done
"$service" --content "$content" --db "$work/service.db" --listen "127.0.0.1:$port" --settings "$settings" \
  >"$work/service.log" 2>&1 &
service_pid=$!
wait "$host_pid"
rc=$?
host_pid=""
grep -E '^host:|Retrying the start|Showing the main menu|Couldn.t connect' "$work/host.log"
fail=0
[ $rc -eq 0 ] || { echo "FAIL: terrace-host exited with $rc"; fail=1; }
[ "$(grep -c "Couldn't connect to server" "$work/host.log")" -ge 2 ] ||
  { echo "FAIL: the start did not fail twice while the service was down"; fail=1; }
# The log keeps the request's own words; the menu comes after a retry, without a restart.
sed -n '/Retrying the start/,$p' "$work/host.log" | grep -q "^Showing the main menu" ||
  { echo "FAIL: no menu after a retry"; fail=1; }
[ "$(grep -c "host: started" "$work/host.log")" -eq 1 ] || { echo "FAIL: the player was started again"; fail=1; }
sed -n '/^Showing the main menu/,$p' "$work/host.log" |
  grep -q "host: quitUnityActivity on com.quillon.kzqmvp.UnityDispatcherActivity" ||
  { echo "FAIL: the back key on the menu did not hand the player back"; fail=1; }
for shot in penalty-error.png penalty-menu.png; do
  [ -s "$work/$shot" ] || { echo "FAIL: no $shot"; fail=1; }
done
[ $fail -eq 0 ] || { tail -40 "$work/host.log"; exit 1; }
echo "PASS: the penalty game came back with the service and left from the menu"
