#!/usr/bin/env bash
# Match day: fans cast signed votes on the one open match of the sample season while a
# few read the match list and the leaderboards, against 1, 2 and 4 terrace-service
# instances on one PostgreSQL (a throwaway cluster, fsync on) behind an nginx front made
# like deploy/nginx.conf.template (plain HTTP on loopback, without the per-client limits:
# every fan here shares one address). Then:
#   - the peak: fans as fast as the instances answer, straight to the instances (votes
#     stored per second, medians of TERRACE_MATCH_DAY_RUNS runs with their spread; then
#     the same for signed penalty goals), also one instance on SQLite;
#   - the kill run: two instances behind the front, one killed with SIGKILL halfway;
#     every vote answered 200 must be stored afterwards.
# Prints votes stored/s, p50/p99, answers by status, deadlocks in PostgreSQL's log, and
# the acknowledged votes missing after the kill run. Like every benchmark it never fails.
#
#   bench/match_day.sh [TERRACE_SERVICE [CONTENT_DIR]]
#   TERRACE_MATCH_DAY_FANS (20000), TERRACE_MATCH_DAY_SECONDS (60: the fans' minute),
#   TERRACE_MATCH_DAY_PEAK_FANS (100000), TERRACE_MATCH_DAY_CONNECTIONS (64),
#   TERRACE_MATCH_DAY_RUNS (3), TERRACE_MATCH_DAY_INSTANCES ("1 2 4").
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BIN=${1:-$ROOT/build/release/apps/service/terrace-service}
CONTENT=${2:-$ROOT/build/release/content}
CLIENT=$(dirname "$BIN")/../../bench/terrace-match-day-client
FANS=${TERRACE_MATCH_DAY_FANS:-20000}
MINUTE=${TERRACE_MATCH_DAY_SECONDS:-60}
PEAK_FANS=${TERRACE_MATCH_DAY_PEAK_FANS:-100000}
CONNECTIONS=${TERRACE_MATCH_DAY_CONNECTIONS:-64}
RUNS=${TERRACE_MATCH_DAY_RUNS:-3}
INSTANCES=${TERRACE_MATCH_DAY_INSTANCES:-1 2 4}
SECRET=BenchVoteSecretBenchVoteSecretBenchVote1
SEED=$CONTENT/service/voting_season.json

note() { echo "match_day: $*"; }
for tool in python3; do
  command -v "$tool" >/dev/null || { note "$tool is missing; skipped"; exit 0; }
done
[ -x "$BIN" ] || { note "no terrace-service at $BIN; skipped"; exit 0; }
[ -x "$CLIENT" ] || { note "no terrace-match-day-client at $CLIENT; skipped"; exit 0; }
[ -f "$SEED" ] || { note "no voting season at $SEED; skipped"; exit 0; }
PG_BIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -n "$PG_BIN" ] || { note "PostgreSQL is not installed (./dev setup); skipped"; exit 0; }
HAVE_NGINX=1
command -v nginx >/dev/null || { HAVE_NGINX=0; note "nginx is missing: the fans reach the instances directly"; }
ulimit -n 65536 2>/dev/null || true

# The open match and its candidates, as the service will see them.
read -r TARGET CANDIDATES <<<"$(python3 - "$SEED" <<'PY'
import json, sys, time
seed = json.load(open(sys.argv[1]))
hours = (time.time() % 86400) / 3600
squad = {p["id"]: p for p in seed.get("squad", [])}
for m in seed.get("matches", []):
    if m.get("startHours", 0) <= hours <= m.get("endHours", 0):
        ids = [i for i in m.get("players", []) if squad.get(i, {}).get("enabled", True) and squad.get(i, {}).get("name")]
        print(m["targetName"], ",".join(ids))
        break
PY
)"
[ -n "${TARGET:-}" ] || { note "no match of $SEED is open now; skipped"; exit 0; }

work=$(mktemp -d /tmp/terrace-match-day.XXXXXX)
chmod 755 "$work"
pids=()
NGINX_PID=""
stop_services() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  pids=()
  if [ -n "$NGINX_PID" ]; then kill "$NGINX_PID" 2>/dev/null; wait "$NGINX_PID" 2>/dev/null; NGINX_PID=""; fi
}
cleanup() {
  stop_services
  "$ROOT/tests/service/postgres_cluster.sh" stop "$work/pg" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

"$ROOT/tests/service/postgres_cluster.sh" start "$work/pg" >/dev/null ||
  { note "the PostgreSQL cluster did not start"; exit 0; }
PSQL=("$PG_BIN/psql" -X -q -A -t -h "$work/pg" -U terrace)
printf 'TERRACE_SECRET_VOTE=%s\nTERRACE_SECRET_VOTING_READ=%s\nTERRACE_SECRET_PENALTY=%s\n' \
  "$SECRET" "$SECRET" "$SECRET" >"$work/service.settings"

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_port() {
  for _ in $(seq 1 200); do
    python3 -c "import socket,sys; socket.create_connection(('127.0.0.1',$1),0.2)" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

run_id=0
new_database() {  # -> a fresh database's URL
  run_id=$((run_id + 1))
  "${PSQL[@]}" -d terrace -c "CREATE DATABASE md_$run_id" >/dev/null
  DB_NAME=md_$run_id
  DB_URL="postgresql:///md_$run_id?host=$work/pg&user=terrace"
}

PORTS=()
start_instances() {  # COUNT DB
  PORTS=()
  for i in $(seq 1 "$1"); do
    local port
    port=$(free_port)
    "$BIN" --content "$CONTENT" --db "$2" --listen "127.0.0.1:$port" --settings "$work/service.settings" \
      >"$work/service-$run_id-$i.log" 2>&1 &
    pids+=($!)
    PORTS+=("$port")
  done
  for port in "${PORTS[@]}"; do
    wait_port "$port" || { note "an instance did not start: $(tail -3 "$work"/service-$run_id-*.log)"; return 1; }
  done
  # The tables and the seed, once, before the fans come.
  python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:${PORTS[0]}/motm/targets').read()" 2>/dev/null
}

FRONT_PORT=""
start_front() {  # the deploy front's proxying, in front of PORTS
  FRONT_PORT=$(free_port)
  mkdir -p "$work/nginx/tmp"
  local upstreams=""
  for port in "${PORTS[@]}"; do upstreams+="    server 127.0.0.1:$port max_fails=3 fail_timeout=5s;"$'\n'; done
  {
    [ "$(id -u)" -eq 0 ] && echo "user root;"
    cat <<CONF
worker_processes 4;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log error;
events { worker_connections 16384; }
http {
  access_log off;
  keepalive_timeout 65s; keepalive_requests 1000000;
  client_max_body_size 8k;
  client_body_temp_path $work/nginx/tmp/body; proxy_temp_path $work/nginx/tmp/proxy;
  fastcgi_temp_path $work/nginx/tmp/fcgi; uwsgi_temp_path $work/nginx/tmp/uwsgi; scgi_temp_path $work/nginx/tmp/scgi;
  upstream terrace {
$upstreams    keepalive 128;
  }
  server {
    listen 127.0.0.1:$FRONT_PORT backlog=4096;
    proxy_http_version 1.1;
    proxy_set_header Connection "";
    proxy_connect_timeout 2s;
    proxy_read_timeout 10s;
    # As in the deploy front: a write goes to another instance only when it could not be
    # sent to the first (connection refused), never once sent.
    proxy_next_upstream error timeout;
    location / { proxy_pass http://terrace; }
  }
}
CONF
  } >"$work/nginx/nginx.conf"
  nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" 2>"$work/nginx/start.err" &
  NGINX_PID=$!
  wait_port "$FRONT_PORT" || { note "nginx did not start: $(cat "$work/nginx/start.err")"; return 1; }
}

field() { echo "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; }
stored_votes() { "${PSQL[@]}" -d "$DB_NAME" -c "SELECT COUNT(*) FROM voting_votes WHERE target_name = '$TARGET'"; }
deadlocks() { "${PSQL[@]}" -d "$DB_NAME" -c "SELECT deadlocks FROM pg_stat_database WHERE datname = current_database()"; }

client() {  # PORTS(comma) FANS SECONDS FIRST [ACKED]
  "$CLIENT" --host 127.0.0.1 --port "$1" --secret "$SECRET" --target "$TARGET" --candidates "$CANDIDATES" \
    --fans "$2" --seconds "$3" --first "$4" --connections "$CONNECTIONS" --readers 4 ${5:+--acked "$5"} \
    --goals "${GOALS:-0}"
}
stored_goals() { "${PSQL[@]}" -d "$DB_NAME" -c "SELECT COUNT(*) FROM penalty_goals"; }

median_spread() {  # VALUES... -> "median (min-max)"
  printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { printf "%.0f (%.0f-%.0f)", v[int((NR + 1) / 2)], v[1], v[NR] }'
}

printf '\nmatch day on %s: match %s, candidates %s; %s connections; PostgreSQL %s\n' "$CONTENT" "$TARGET" \
  "$CANDIDATES" "$CONNECTIONS" "$("$PG_BIN/postgres" --version | awk '{print $3}')"

# 1. The fans' minute: FANS votes spread over MINUTE seconds, through the front.
printf '\n== %s fans within %ss, through the front (%s)\n' "$FANS" "$MINUTE" \
  "$([ "$HAVE_NGINX" -eq 1 ] && echo nginx || echo "none: direct")"
printf '%-10s %10s %10s %10s %10s %10s %9s  %s\n' instances stored/s "p50 ms" "p99 ms" "read p50" "read p99" deadlocks answers
for n in $INSTANCES; do
  new_database
  start_instances "$n" "$DB_URL" || { stop_services; continue; }
  target=$(IFS=,; echo "${PORTS[*]}")
  if [ "$HAVE_NGINX" -eq 1 ]; then start_front && target=$FRONT_PORT; fi
  out=$(client "$target" "$FANS" "$MINUTE" 0)
  stored=$(stored_votes)
  printf '%-10s %10.0f %10s %10s %10s %10s %9s  votes %s; reads %s\n' "$n" \
    "$(awk -v s="$stored" -v e="$(field "$out" elapsed)" 'BEGIN { print s / e }')" \
    "$(field "$out" vote_p50_ms)" "$(field "$out" vote_p99_ms)" "$(field "$out" read_p50_ms)" \
    "$(field "$out" read_p99_ms)" "$(deadlocks)" "$(field "$out" vote_statuses)" "$(field "$out" read_statuses)"
  stop_services
done

# 2. The peak: as fast as the instances answer, straight to them.
printf '\n== the peak: %s fans as fast as they are answered, straight to the instances; %s runs\n' \
  "$PEAK_FANS" "$RUNS"
printf '%-22s %-22s %10s %10s %9s  %s\n' "" "stored/s median (range)" "p50 ms" "p99 ms" deadlocks "answers (last run)"
declare -A PEAK GOALS_PEAK
for n in $INSTANCES; do
  rates=()
  new_database
  start_instances "$n" "$DB_URL" || { stop_services; continue; }
  for r in $(seq 1 "$RUNS"); do
    before=$(stored_votes)
    out=$(client "$(IFS=,; echo "${PORTS[*]}")" "$PEAK_FANS" 0 $((r * 10000000)))
    after=$(stored_votes)
    rates+=("$(awk -v s="$((after - before))" -v e="$(field "$out" elapsed)" 'BEGIN { print s / e }')")
  done
  PEAK[$n]=$(printf '%s\n' "${rates[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  printf '%-22s %-22s %10s %10s %9s  votes %s\n' "PostgreSQL, $n inst." "$(median_spread "${rates[@]}")" \
    "$(field "$out" vote_p50_ms)" "$(field "$out" vote_p99_ms)" "$(deadlocks)" "$(field "$out" vote_statuses)"
  # Goals: one game a fan, the same way.
  rates=()
  for r in $(seq 1 "$RUNS"); do
    before=$(stored_goals)
    out=$(GOALS=1 client "$(IFS=,; echo "${PORTS[*]}")" "$PEAK_FANS" 0 $((r * 10000000)))
    after=$(stored_goals)
    rates+=("$(awk -v s="$((after - before))" -v e="$(field "$out" elapsed)" 'BEGIN { print s / e }')")
  done
  GOALS_PEAK[$n]=$(printf '%s\n' "${rates[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  printf '%-22s %-22s %10s %10s %9s  goals %s\n' "  goals" "$(median_spread "${rates[@]}")" \
    "$(field "$out" vote_p50_ms)" "$(field "$out" vote_p99_ms)" "$(deadlocks)" "$(field "$out" vote_statuses)"
  stop_services
done
# One instance on SQLite, for comparison.
rates=()
start_instances 1 "$work/match-day.db" && {
  for r in $(seq 1 "$RUNS"); do
    before=$(python3 -c "import sqlite3; print(sqlite3.connect('$work/match-day.db').execute('select count(*) from voting_votes').fetchone()[0])")
    out=$(client "${PORTS[0]}" "$PEAK_FANS" 0 $((r * 10000000)))
    after=$(python3 -c "import sqlite3; print(sqlite3.connect('$work/match-day.db').execute('select count(*) from voting_votes').fetchone()[0])")
    rates+=("$(awk -v s="$((after - before))" -v e="$(field "$out" elapsed)" 'BEGIN { print s / e }')")
  done
  printf '%-22s %-22s %10s %10s %9s  votes %s\n' "SQLite, 1 inst." "$(median_spread "${rates[@]}")" \
    "$(field "$out" vote_p50_ms)" "$(field "$out" vote_p99_ms)" "-" "$(field "$out" vote_statuses)"
}
stop_services
for n in $INSTANCES; do
  [ "$n" = 1 ] || [ -z "${PEAK[1]:-}" ] || [ -z "${PEAK[$n]:-}" ] ||
    printf 'ratio %s instances / 1: votes %.2f, goals %.2f\n' "$n" \
      "$(awk -v a="${PEAK[$n]}" -v b="${PEAK[1]}" 'BEGIN { print a / b }')" \
      "$(awk -v a="${GOALS_PEAK[$n]:-0}" -v b="${GOALS_PEAK[1]:-1}" 'BEGIN { print a / b }')"
done

# 3. The kill run: two instances behind the front, one killed halfway through the minute.
printf '\n== kill run: 2 instances, %s fans within %ss, one instance killed (SIGKILL) after %ss\n' "$FANS" "$MINUTE" \
  "$((MINUTE / 2))"
new_database
if start_instances 2 "$DB_URL"; then
  target=$(IFS=,; echo "${PORTS[*]}")
  if [ "$HAVE_NGINX" -eq 1 ]; then start_front && target=$FRONT_PORT; fi
  client "$target" "$FANS" "$MINUTE" 0 "$work/acked.txt" >"$work/kill.out" &
  client_pid=$!
  sleep "$((MINUTE / 2))"
  { kill -9 "${pids[0]}"; wait "${pids[0]}"; } 2>/dev/null
  wait "$client_pid"
  out=$(cat "$work/kill.out")
  "${PSQL[@]}" -d "$DB_NAME" -c "SELECT user_email FROM voting_votes WHERE target_name = '$TARGET'" | sort >"$work/stored.txt"
  sort "$work/acked.txt" >"$work/acked.sorted"
  missing=$(comm -23 "$work/acked.sorted" "$work/stored.txt" | wc -l)
  printf 'acknowledged %s, stored %s, acknowledged but missing: %s\n' "$(wc -l <"$work/acked.sorted")" \
    "$(wc -l <"$work/stored.txt")" "$missing"
  printf 'failed votes as the fans saw them: %s (%s%%); p50 %s ms, p99 %s ms; answers %s; deadlocks %s\n' \
    "$(field "$out" failed)" "$(field "$out" failed_pct)" "$(field "$out" vote_p50_ms)" "$(field "$out" vote_p99_ms)" \
    "$(field "$out" vote_statuses)" "$(deadlocks)"
fi
stop_services
printf 'deadlocks in PostgreSQL'"'"'s log over every run: %s\n' "$(grep -c 'deadlock detected' "$work/pg/server.log" 2>/dev/null)"
exit 0
