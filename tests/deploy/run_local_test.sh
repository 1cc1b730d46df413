#!/usr/bin/env bash
# deploy/run-local.sh as a club's operator uses it, on free loopback ports and a state
# folder of its own: the development secrets are refused; the generated settings are
# 0600; a hundred goals at once from one address pass the limits; kill -9 of an instance
# under signed writes: it is back within 2 s and no write sent after it died fails; a
# flood of refused requests grows the logs by little; the goals and votes are still
# there after a second start; reset deletes only when confirmed.
#
#   run_local_test.sh SERVICE-BINARY CONTENT-DIR [FLOOD-SECONDS]
set -euo pipefail
bin=${1:?terrace-service}
content=${2:?content folder}
flood=${3:-10}
src=${TERRACE_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
state=$(mktemp -d /tmp/terrace-deploy.XXXXXX)
runner=""
fail() { echo "FAIL: $*"; [ ! -f "$state/run.log" ] || tail -20 "$state/run.log"; exit 1; }
stop() {
  [ -n "$runner" ] || return 0
  kill -TERM "$runner" 2>/dev/null || true
  wait "$runner" 2>/dev/null || true
  runner=""
}
cleanup() { stop; rm -rf "$state"; }
trap cleanup EXIT

read -r -a ports <<<"$(python3 -c '
import socket
s = [socket.socket() for _ in range(7)]
for x in s: x.bind(("127.0.0.1", 0))
print(" ".join(str(x.getsockname()[1]) for x in s))')"
export TERRACE_DEPLOY_STATE=$state TERRACE_SERVICE_BIN=$bin TERRACE_CONTENT=$content
export TERRACE_HTTPS_PORT=${ports[0]} TERRACE_HTTP_PORT=${ports[1]} TERRACE_PG_PORT=${ports[2]}
export TERRACE_INSTANCE_PORTS="${ports[3]} ${ports[4]}" TERRACE_METRICS_PORTS="${ports[5]} ${ports[6]}"
front=https://127.0.0.1:${ports[0]}
settings=$state/settings/service.settings

start() {
  : >"$state/run.log"
  "$src/deploy/run-local.sh" "$@" >>"$state/run.log" 2>&1 &
  runner=$!
  for _ in $(seq 1 600); do
    grep -q "^deploy: running" "$state/run.log" && return 0
    kill -0 "$runner" 2>/dev/null || { runner=""; fail "run-local.sh stopped"; }
    sleep 0.1
  done
  fail "run-local.sh did not start"
}
db() {
  PGPASSWORD=$(sed -n 's/^TERRACE_DATABASE_PASSWORD=//p' "$settings") psql -X -tA -w -h 127.0.0.1 \
    -p "${ports[2]}" -U terrace_service -d terrace -c "$1"
}
load() { python3 "$src/tests/deploy/signed_load.py" "$front" "$settings" "$@"; }
count() { grep -c "\"status\": $2" "$1" || true; }

# 1. The development secrets are refused.
mkdir -p "$state/settings"
chmod 700 "$state/settings"
{ grep '^TERRACE_SECRET_' "$src/content/dev.settings"; echo TERRACE_DATABASE_PASSWORD=x; } >"$settings"
chmod 600 "$settings"
if "$src/deploy/run-local.sh" --check >"$state/refused.log" 2>&1; then fail "started with the development secrets"; fi
grep -q "public development secret" "$state/refused.log" || { cat "$state/refused.log"; fail "no clear message"; }
echo "ok: the development secrets are refused"
rm -f "$settings"

# 2. A first start makes its own settings, 0600; a hundred goals at once pass the limits.
start
[ "$(stat -c %a "$settings")" = 600 ] || fail "the settings file is $(stat -c %a "$settings"), not 600"
! grep -qf <(grep '^TERRACE_SECRET_' "$src/content/dev.settings") "$settings" || fail "development secrets in the settings"
load --kind both --count 120 --threads 8 --prefix first --out "$state/first.jsonl"
[ "$(count "$state/first.jsonl" 200)" = 120 ] || fail "writes refused: $(grep -v '"status": 200' "$state/first.jsonl" | head -3)"
load --kind goals --count 100 --threads 100 --prefix burst --out "$state/burst.jsonl"
[ "$(count "$state/burst.jsonl" 429)" = 0 ] || fail "$(count "$state/burst.jsonl" 429) of 100 parallel goals got 429"
[ "$(count "$state/burst.jsonl" 200)" = 100 ] || fail "parallel goals failed: $(grep -v '"status": 200' "$state/burst.jsonl" | head -3)"
echo "ok: settings 0600; 100 parallel goals from one address: all 200"

# 3. A flood of refused requests (429 at nginx, 401 at an instance) grows the logs by little.
cat >"$state/post.lua" <<'LUA'
wrk.method = "POST"
wrk.body = "{}"
wrk.headers["Content-Type"] = "application/json"
LUA
before=$(du -sb "$state/logs" | cut -f1)
wrk -t2 -c32 -d"${flood}s" "$front/penalty/leaderboard" >"$state/wrk-front.txt" 2>&1 &
w1=$!
wrk -t2 -c32 -d"${flood}s" -s "$state/post.lua" "http://127.0.0.1:${ports[4]}/penalty/score" >"$state/wrk-direct.txt" 2>&1 &
w2=$!
wait "$w1" "$w2"
sleep 1.5  # nginx's log buffer and the service's flush
after=$(du -sb "$state/logs" | cut -f1)
grown=$((after - before))
limit=$((50 * 1024 * 1024 * flood / 30))
echo "flood of ${flood} s: $(grep -h 'Requests/sec' "$state/wrk-front.txt" "$state/wrk-direct.txt" | tr -s ' ' | tr '\n' ' ')- logs grew $grown bytes (limit $limit)"
[ "$grown" -lt "$limit" ] || { du -ab "$state/logs"; fail "the logs grew $grown bytes"; }
grep -q "request log: [0-9]* lines dropped" "$state/logs/service-${ports[4]}.log" || fail "no count of dropped lines"
curl -s "http://127.0.0.1:${ports[6]}/metrics" | grep -q '^terrace_request_log_dropped_total [1-9]' || fail "no dropped count in the metrics"

# 4. Stopped and started again: every goal and vote is still there.
goals=$(db "SELECT COUNT(*) FROM penalty_goals")
votes=$(db "SELECT COUNT(*) FROM voting_votes")
stop
start
[ "$(db "SELECT COUNT(*) FROM penalty_goals")" = "$goals" ] || fail "goals lost over a restart"
[ "$(db "SELECT COUNT(*) FROM voting_votes")" = "$votes" ] || fail "votes lost over a restart"
[ "$(db "SELECT COUNT(*) FROM penalty_goals WHERE user_email LIKE 'first-%'")" = 60 ] || fail "the first goals are gone"
curl -sfk "$front/penalty/leaderboard" | grep -q '"Fan 0"' || fail "the first fan is not on the leaderboard"
echo "ok: $goals goals and $votes votes kept over a restart"
stop
TERRACE_STADIUM_NETWORKS=127.0.0.1/32 start

# 5. kill -9 under signed writes, a thousand a second from this machine's address, counted
# as a stadium's Wi-Fi (the per-address limits would refuse that many from one phone).
# First with the supervisor held for 2.5 s, so the instance stays down and every write
# meanwhile must go to the other one; then with the supervisor running, which starts the
# instance again within 2 s.
load --kind both --seconds 10 --threads 16 --rate 1000 --prefix kill --out "$state/kill.jsonl" &
loader=$!
supervisor=$(cat "$state/run/supervisor.pid")
wait_back() {  # prints when the instance answers again
  for _ in $(seq 1 400); do
    if curl -sf -o /dev/null --max-time 0.5 "http://127.0.0.1:${ports[3]}/healthz"; then date +%s.%N; return; fi
    sleep 0.01
  done
  fail "the killed instance did not come back"
}
sleep 1.5
kill -STOP "$supervisor"
kill -9 "$(cat "$state/run/instance-${ports[3]}.pid")"
held=$(date +%s.%N)
sleep 2.5
kill -CONT "$supervisor"
released=$(date +%s.%N)
back1=$(wait_back)
sleep 2.5
kill -9 "$(cat "$state/run/instance-${ports[3]}.pid")"
killed=$(date +%s.%N)
back2=$(wait_back)
wait "$loader"
python3 - "$held" "$released" "$back1" "$killed" "$back2" "$state/kill.jsonl" <<'PY' || fail "kill -9 under load"
import json, sys, collections
held, released, back1, killed, back2 = map(float, sys.argv[1:6])
lines = [json.loads(l) for l in open(sys.argv[6])]
# Sent 100 ms after a kill or later, while the instance was down: nginx cannot have
# passed them to the dead instance before it knew it gone.
down = [l for l in lines if held + 0.1 < l['t0'] < back1 or killed + 0.1 < l['t0'] < back2]
failed = [l for l in down if l['status'] != 200]
print('kill -9: %d writes, %s; down %.1f s with the supervisor held, then back %.3f s after it went on; '
      'killed again: back within %.3f s; %d writes sent while down, %d failed' % (
    len(lines), dict(collections.Counter(l['status'] for l in lines)), back1 - held, back1 - released,
    back2 - killed, len(down), len(failed)))
for l in lines:
    if l['status'] != 200:
        print('  %d sent %+.3f s from the first kill, %+.3f s from the second' % (l['status'], l['t0'] - held, l['t0'] - killed))
assert back2 - killed < 2.0 and back1 - released < 2.0, 'not back within 2 s'
assert len(down) > 1000, 'too few writes while it was down'
assert not failed, failed[:3]
PY
stop

# 6. reset deletes only when confirmed.
echo no | "$src/deploy/run-local.sh" reset >"$state/reset.log" 2>&1 && fail "reset went on without a confirmation"
[ -f "$settings" ] && [ -d "$state/pg/data" ] || fail "reset deleted without a confirmation"
"$src/deploy/run-local.sh" reset --yes >/dev/null
[ ! -e "$state" ] || fail "reset --yes left $state"
mkdir -p "$state"  # for the cleanup
echo "ok: reset asks, --yes deletes"
echo "run_local: passed"
