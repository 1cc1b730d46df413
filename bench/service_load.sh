#!/usr/bin/env bash
# Load benchmark: terrace-service against nginx serving the same content folder on
# loopback, measured with wrk. A document and a picture at 64 and 1024 connections, then
# signed goal writes at 64 connections (SQLite, every one a fresh signature). Prints a
# table with the ratios; like every benchmark it never fails.
#
#   bench/service_load.sh [TERRACE_SERVICE [CONTENT_DIR]]
#   TERRACE_BENCH_SECONDS (default 5) sets each run's length.
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BIN=${1:-$ROOT/build/release/apps/service/terrace-service}
CONTENT=${2:-$ROOT/build/release/content}
SECONDS_EACH=${TERRACE_BENCH_SECONDS:-5}
THREADS=${TERRACE_BENCH_THREADS:-4}
DOCUMENT=/kzq/shared/penaltygame/config_QMB.json
PICTURE=/kzq/shared/penaltygame/img/gameover_bg.png
SECRET=BenchPenaltySecretBenchPenaltySecret0001

note() { echo "service_load: $*"; }
for tool in wrk nginx python3; do
  command -v "$tool" >/dev/null || { note "$tool is missing (./dev setup installs it); skipped"; exit 0; }
done
[ -x "$BIN" ] || { note "no terrace-service at $BIN; skipped"; exit 0; }
[ -f "$CONTENT$DOCUMENT" ] || { note "no content at $CONTENT; skipped"; exit 0; }
ulimit -n 65536 2>/dev/null || ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

work=$(mktemp -d /tmp/terrace-bench.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_port() {
  for _ in $(seq 1 200); do
    python3 -c "import socket,sys; socket.create_connection(('127.0.0.1',$1),0.2)" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

# terrace-service, its request log to /dev/null.
SERVICE_PORT=$(free_port)
printf 'TERRACE_SECRET_PENALTY=%s\n' "$SECRET" >"$work/service.settings"
"$BIN" --content "$CONTENT" --db "$work/bench.db" --listen "127.0.0.1:$SERVICE_PORT" \
  --settings "$work/service.settings" >/dev/null 2>"$work/service.err" &
pids+=($!)

# nginx on the same folder: its usual production settings, no access log.
NGINX_PORT=$(free_port)
mkdir -p "$work/nginx/tmp"
{
  [ "$(id -u)" -eq 0 ] && echo "user root;"
  cat <<CONF
worker_processes auto;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log warn;
events { worker_connections 8192; }
http {
  access_log off;
  sendfile on; tcp_nopush on; tcp_nodelay on;
  keepalive_requests 1000000; keepalive_timeout 60s;
  open_file_cache max=1000 inactive=60s;
  types { application/json json; image/png png; image/jpeg jpg; }
  default_type application/octet-stream;
  client_body_temp_path $work/nginx/tmp/body; proxy_temp_path $work/nginx/tmp/proxy;
  fastcgi_temp_path $work/nginx/tmp/fcgi; uwsgi_temp_path $work/nginx/tmp/uwsgi; scgi_temp_path $work/nginx/tmp/scgi;
  server { listen 127.0.0.1:$NGINX_PORT backlog=4096; root $CONTENT; }
}
CONF
} >"$work/nginx/nginx.conf"
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" 2>"$work/nginx/start.err" &
pids+=($!)

wait_port "$SERVICE_PORT" || { note "terrace-service did not start: $(cat "$work/service.err")"; exit 0; }
wait_port "$NGINX_PORT" || { note "nginx did not start: $(cat "$work/nginx/start.err")"; exit 0; }

# wrk's figures: requests/s, p99 in ms, time-outs and other socket errors, non-2xx answers.
run_wrk() {  # CONNECTIONS URL [SCRIPT]
  local out
  local script=()
  [ -n "${3:-}" ] && script=(-s "$3")
  out=$(wrk -t"$THREADS" -c"$1" -d"${SECONDS_EACH}s" --timeout 2s --latency "${script[@]}" "$2" 2>&1)
  local rps p99 timeouts errors bad
  rps=$(echo "$out" | awk '/Requests\/sec:/ {print $2}')
  p99=$(echo "$out" | awk '$1 == "99%" {v=$2; if (v ~ /us$/) {sub(/us/,"",v); v=v/1000} else if (v ~ /ms$/) {sub(/ms/,"",v)} else if (v ~ /s$/) {sub(/s/,"",v); v=v*1000}; printf "%.2f", v}')
  timeouts=$(echo "$out" | sed -n 's/.*timeout \([0-9]*\).*/\1/p')
  errors=$(echo "$out" | sed -n 's/.*Socket errors: connect \([0-9]*\), read \([0-9]*\), write \([0-9]*\).*/\1+\2+\3/p')
  bad=$(echo "$out" | sed -n 's/.*Non-2xx or 3xx responses: \([0-9]*\).*/\1/p')
  echo "${rps:-0} ${p99:-?} ${timeouts:-0} $(( ${errors:-0} )) ${bad:-0}"
}

# Signed goals: fresh signatures made ahead of the run, split between wrk's threads.
make_goals() {  # COUNT FILE
  python3 - "$1" "$2" "$SECRET" <<'PY'
import hashlib, sys, time
count, path, secret = int(sys.argv[1]), sys.argv[2], sys.argv[3]
ts = str(int(time.time()))
with open(path, "w") as out:
    for i in range(count):
        name, email, session, score, target = "Fan %d" % (i % 997), "fan%d@example.com" % (i % 997), "bench-%d" % i, "1", "marisma_penaltis_2024"
        sign = hashlib.sha512((name + email + session + score + target + secret + ts).encode()).hexdigest()
        body = '{"user": {"userName":"%s","userEmail":"%s","sessionId":"%s","score":{"score":"%s","targetName":"%s"}}}' % (name, email, session, score, target)
        out.write("/penalty/score?ts=%s&sign=%s\t%s\n" % (ts, sign, body))
PY
}
cat >"$work/goals.lua" <<LUA
local counter = 0
function setup(thread)
  thread:set("id", counter)
  counter = counter + 1
end
function init(args)
  requests, index = {}, 0
  local i = 0
  for line in io.lines("$work/goals.txt") do
    if i % $THREADS == id then
      local tab = line:find("\t")
      requests[#requests + 1] = wrk.format("POST", line:sub(1, tab - 1),
        {["Content-Type"] = "application/json", ["X-Quillon-Ticket"] = "bench"}, line:sub(tab + 1))
    end
    i = i + 1
  end
end
function request()
  -- Past the end the same requests go again: replays, which the service refuses (409).
  index = index % #requests + 1
  return requests[index]
end
LUA

printf '\nterrace-service vs nginx on %s, wrk -t%s, %ss a run (p99 in ms)\n' "$CONTENT" "$THREADS" "$SECONDS_EACH"
printf '%-28s %12s %12s %8s %10s %10s %s\n' case service/s nginx/s ratio "p99 svc" "p99 nginx" "service timeouts/errors/non-2xx"
for what in document picture; do
  path=$DOCUMENT
  [ "$what" = picture ] && path=$PICTURE
  for c in 64 1024; do
    read -r s_rps s_p99 s_to s_err s_bad <<<"$(run_wrk "$c" "http://127.0.0.1:$SERVICE_PORT$path")"
    read -r n_rps n_p99 _ _ _ <<<"$(run_wrk "$c" "http://127.0.0.1:$NGINX_PORT$path")"
    ratio=$(awk -v a="$s_rps" -v b="$n_rps" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
    printf '%-28s %12.0f %12.0f %8s %10s %10s %s/%s/%s\n' "$what, $c connections" "$s_rps" "$n_rps" "$ratio" \
      "$s_p99" "$n_p99" "$s_to" "$s_err" "$s_bad"
  done
done
make_goals $((120000 * SECONDS_EACH)) "$work/goals.txt"
read -r g_rps g_p99 g_to g_err g_bad <<<"$(run_wrk 64 "http://127.0.0.1:$SERVICE_PORT" "$work/goals.lua")"
sleep 0.2
stored=$(python3 -c "import sqlite3; print(sqlite3.connect('$work/bench.db').execute('select count(*) from penalty_goals').fetchone()[0])" 2>/dev/null || echo 0)
# What counts is what was stored: answers to replays (past the prepared requests) are not writes.
writes=$(awk -v n="$stored" -v s="$SECONDS_EACH" 'BEGIN { printf "%.0f", n / s }')
printf '%-28s %12s %12s %8s %10s %10s %s/%s/%s (%s goals stored; %s answers/s)\n' "signed writes, 64 conns" "$writes" "-" "-" \
  "$g_p99" "-" "$g_to" "$g_err" "$g_bad" "$stored" "$g_rps"
exit 0
