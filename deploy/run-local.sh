#!/usr/bin/env bash
# The club's deployment on one machine, on loopback, for a try: a PostgreSQL cluster, two
# terrace-service instances on it, and nginx in front with TLS (a self-signed certificate
# made here), cached static content and per-client limits.
#
#   deploy/run-local.sh [--check]   (--check: start, try each part, stop)
#
# Ports: TERRACE_HTTPS_PORT (default 8443), the instances on the two after 8443+10;
# PostgreSQL on a Unix socket in the run folder and 127.0.0.1:TERRACE_PG_PORT (5544).
# Everything lives in build/deploy-run; Ctrl-C stops it all.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
CHECK=0
[ "${1:-}" = "--check" ] && CHECK=1
PRESET=${TERRACE_PRESET:-release}
BIN=$ROOT/build/$PRESET/apps/service/terrace-service
CONTENT=$ROOT/build/$PRESET/content
HTTPS_PORT=${TERRACE_HTTPS_PORT:-8443}
PG_PORT=${TERRACE_PG_PORT:-5544}
PORT_A=$((HTTPS_PORT + 11))
PORT_B=$((HTTPS_PORT + 12))
RUN=$ROOT/build/deploy-run
PG_BIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)

say() { echo "deploy: $*"; }
[ -x "$BIN" ] || { say "build first: TERRACE_PRESET=$PRESET ./dev build"; exit 1; }
[ -n "$PG_BIN" ] || { say "PostgreSQL is not installed (./dev setup)"; exit 1; }
command -v nginx >/dev/null || { say "nginx is not installed (./dev setup)"; exit 1; }

as_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }

pids=()
stop_all() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -f "$RUN/nginx.pid" ] && kill "$(cat "$RUN/nginx.pid")" 2>/dev/null || true
  [ -d "$RUN/pg/data" ] && as_pg "$PG_BIN/pg_ctl" -D "$RUN/pg/data" -m fast -w stop >/dev/null 2>&1 || true
  wait 2>/dev/null || true
}
trap stop_all EXIT

rm -rf "$RUN"
mkdir -p "$RUN/tls" "$RUN/tmp" "$RUN/cache" "$RUN/pg"

# TLS: a self-signed certificate for loopback (a club uses its own, see the README).
openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=localhost" \
  -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
  -keyout "$RUN/tls/key.pem" -out "$RUN/tls/cert.pem" 2>/dev/null
say "certificate: $RUN/tls/cert.pem"

# PostgreSQL: one database both instances share.
[ "$(id -u)" -ne 0 ] || chown postgres "$RUN/pg"
as_pg "$PG_BIN/initdb" -D "$RUN/pg/data" -A trust -U terrace -E UTF8 >"$RUN/pg/initdb.log" 2>&1
as_pg "$PG_BIN/pg_ctl" -D "$RUN/pg/data" -l "$RUN/pg/server.log" -w \
  -o "-c listen_addresses=127.0.0.1 -p $PG_PORT -k $RUN/pg -c max_connections=100" start >/dev/null
as_pg "$PG_BIN/createdb" -h 127.0.0.1 -p "$PG_PORT" -U terrace terrace
DB_URL="postgresql://terrace@127.0.0.1:$PG_PORT/terrace"
say "database: $DB_URL"

# The signing secrets: the development settings of the sample club.
SETTINGS=$ROOT/content/dev.settings
PUBLIC=https://127.0.0.1:$HTTPS_PORT
for port in $PORT_A $PORT_B; do
  "$BIN" --content "$CONTENT" --db "$DB_URL" --listen "127.0.0.1:$port" --public-url "$PUBLIC" \
    --settings "$SETTINGS" >"$RUN/service-$port.log" 2>&1 &
  pids+=($!)
done
for port in $PORT_A $PORT_B; do
  for _ in $(seq 1 100); do grep -q "^listening on" "$RUN/service-$port.log" && break; sleep 0.05; done
  grep -q "^listening on" "$RUN/service-$port.log" || { cat "$RUN/service-$port.log"; say "an instance did not start"; exit 1; }
done
say "instances: 127.0.0.1:$PORT_A and 127.0.0.1:$PORT_B"

upstreams=$(printf '    server 127.0.0.1:%s max_fails=3 fail_timeout=5s;\n' "$PORT_A" "$PORT_B")
user_line=""
[ "$(id -u)" -eq 0 ] && user_line="user root;"
python3 - "$ROOT/deploy/nginx.conf.template" "$RUN/nginx.conf" <<PY
import sys
text = open(sys.argv[1]).read()
for k, v in {"@RUN@": "$RUN", "@LISTEN@": "127.0.0.1", "@HTTPS_PORT@": "$HTTPS_PORT",
             "@USER_LINE@": "$user_line", "@UPSTREAMS@": """$upstreams"""}.items():
    text = text.replace(k, v)
open(sys.argv[2], "w").write(text)
PY
nginx -p "$RUN" -c "$RUN/nginx.conf" -t -q
nginx -p "$RUN" -c "$RUN/nginx.conf"
for _ in $(seq 1 100); do [ -f "$RUN/nginx.pid" ] && break; sleep 0.05; done
say "front: $PUBLIC (self-signed: curl -k, or trust $RUN/tls/cert.pem)"

if [ "$CHECK" -eq 1 ]; then
  fail=0
  try() {  # WHAT EXPECTED-STATUS CURL-ARGS...
    local what=$1 want=$2
    shift 2
    local got
    got=$(curl -sk -o "$RUN/answer" -w '%{http_code}' "$@")
    if [ "$got" = "$want" ]; then say "ok   $what ($got)"; else say "FAIL $what: $got, wanted $want"; fail=1; fi
  }
  try "a document through TLS" 200 "$PUBLIC/kzq/shared/penaltygame/config_QMB.json"
  grep -q "$PUBLIC" "$RUN/answer" && say "ok   the document names the public address" ||
    { say "FAIL the document does not name $PUBLIC"; fail=1; }
  try "a picture" 200 "$PUBLIC/kzq/shared/penaltygame/img/pitch.jpg"
  curl -sk -D "$RUN/headers" -o /dev/null "$PUBLIC/kzq/shared/penaltygame/img/pitch.jpg"
  grep -qi "X-Cache: HIT" "$RUN/headers" && say "ok   the second fetch came from nginx's cache" ||
    { say "FAIL the picture was not cached"; fail=1; }
  try "the leaderboard from either instance" 200 "$PUBLIC/penalty/leaderboard"
  try "a body over the limit" 413 -X POST -H "Content-Type: application/json" --data-binary @"$CONTENT/kzq/shared/penaltygame/img/pitch.jpg" "$PUBLIC/penalty/score"
  try "an unsigned goal" 401 -X POST -H "Content-Type: application/json" -d '{}' "$PUBLIC/penalty/score"
  for port in $PORT_A $PORT_B; do
    try "instance $port directly" 200 "http://127.0.0.1:$port/penalty/leaderboard_monthly"
  done
  [ "$fail" -eq 0 ] && say "check passed" || say "check FAILED"
  exit "$fail"
fi
say "running; Ctrl-C stops everything"
wait
