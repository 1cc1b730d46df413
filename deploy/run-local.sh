#!/usr/bin/env bash
# The club's deployment on one machine without systemd (a try, a small club): a
# PostgreSQL cluster, two terrace-service instances on it kept running by a small
# supervisor, and nginx in front with TLS, cached static content and per-client limits.
# (On a machine with systemd, deploy/systemd/ runs the same pieces; see the README.)
#
#   deploy/run-local.sh [--insecure-dev-secrets]        start; Ctrl-C (or SIGTERM) stops it all
#   deploy/run-local.sh --check [--insecure-dev-secrets] start, try each part, stop
#   deploy/run-local.sh reset [--yes]                   delete the data, settings and logs
#   deploy/run-local.sh backup                          a backup now (while it runs), into STATE/backups
#   deploy/run-local.sh restore BACKUP.dump             put a backup back (while it is stopped)
#
# Everything that must survive lives in the state folder (TERRACE_DEPLOY_STATE, default
# build/deploy-state): the database cluster, the generated settings (secrets and the
# database's passwords, readable by this user only), the TLS pair, logs and backups.
# Starts keep it; only `reset` deletes it, after asking (or with --yes).
#
# Settings: TERRACE_DEPLOY_STATE/deploy.conf (shell lines, see deploy/deploy.conf.example),
# or the same names in the environment: ports, the club's certificate, the limits.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
say() { echo "deploy: $*"; }

CHECK=0 RESET=0 YES=0 INSECURE=0 ACTION="" RESTORE_FILE=""
for arg in "$@"; do
  case "$arg" in
    --check) CHECK=1 ;;
    reset) RESET=1 ;;
    --yes) YES=1 ;;
    --insecure-dev-secrets) INSECURE=1 ;;
    backup) ACTION=backup ;;
    restore) ACTION=restore ;;
    -h|--help) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) if [ "${ACTION:-}" = restore ] && [ -z "${RESTORE_FILE:-}" ]; then RESTORE_FILE=$arg; else
         say "unknown argument: $arg (see --help)"; exit 2; fi ;;
  esac
done

STATE=${TERRACE_DEPLOY_STATE:-$ROOT/build/deploy-state}
[ -f "$STATE/deploy.conf" ] && . "$STATE/deploy.conf"
PRESET=${TERRACE_PRESET:-release}
BIN=${TERRACE_SERVICE_BIN:-$ROOT/build/$PRESET/apps/service/terrace-service}
CONTENT=${TERRACE_CONTENT:-$ROOT/build/$PRESET/content}
HTTPS_PORT=${TERRACE_HTTPS_PORT:-8443}
HTTP_PORT=${TERRACE_HTTP_PORT:-8080}
PG_PORT=${TERRACE_PG_PORT:-5544}
read -r -a INSTANCE_PORTS <<<"${TERRACE_INSTANCE_PORTS:-$((HTTPS_PORT + 11)) $((HTTPS_PORT + 12))}"
read -r -a METRICS_PORTS <<<"${TERRACE_METRICS_PORTS:-$((HTTPS_PORT + 21)) $((HTTPS_PORT + 22))}"
# Per client address (a carrier's NAT: a few hundred fans) and per stadium Wi-Fi address.
READ_RATE=${TERRACE_READ_RATE:-500} READ_BURST=${TERRACE_READ_BURST:-2000}
WRITE_RATE=${TERRACE_WRITE_RATE:-100} WRITE_BURST=${TERRACE_WRITE_BURST:-500}
CONN_LIMIT=${TERRACE_CONN_LIMIT:-1024}
STADIUM_NETWORKS=${TERRACE_STADIUM_NETWORKS:-}
STADIUM_READ_RATE=${TERRACE_STADIUM_READ_RATE:-10000} STADIUM_READ_BURST=${TERRACE_STADIUM_READ_BURST:-40000}
STADIUM_WRITE_RATE=${TERRACE_STADIUM_WRITE_RATE:-2000} STADIUM_WRITE_BURST=${TERRACE_STADIUM_WRITE_BURST:-10000}
STADIUM_CONN_LIMIT=${TERRACE_STADIUM_CONN_LIMIT:-20000}
BACKUP_DAYS=${TERRACE_BACKUP_DAYS:-14}

PG=$STATE/pg
SECRETS=$STATE/settings
SETTINGS=$SECRETS/service.settings
LOGS=$STATE/logs
RUN=$STATE/run  # pids, nginx's temporary files and cache: made again at each start
PG_BIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)

as_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }

running_pid() {  # the supervisor of a deployment running on this state folder, if any
  local pid
  pid=$(cat "$STATE/run/supervisor.pid" 2>/dev/null) || return 1
  kill -0 "$pid" 2>/dev/null && echo "$pid"
}

if [ "$RESET" -eq 1 ]; then
  if pid=$(running_pid); then say "the deployment on $STATE is running (pid $pid); stop it first"; exit 1; fi
  [ -d "$STATE" ] || { say "nothing to reset: $STATE does not exist"; exit 0; }
  if [ "$YES" -ne 1 ]; then
    echo "deploy: this deletes $STATE: the database (every goal and vote), the settings with the"
    echo "deploy: signing secrets, the logs and the backups kept there. Type 'delete' to go on:"
    read -r answer || answer=""
    [ "$answer" = "delete" ] || { say "nothing deleted"; exit 1; }
  fi
  if [ -f "$PG/data/postmaster.pid" ]; then as_pg "$PG_BIN/pg_ctl" -D "$PG/data" -m fast -w stop >/dev/null 2>&1 || true; fi
  rm -rf "$STATE"
  say "deleted $STATE"
  exit 0
fi

# Backups of the running deployment, and a restore into the stopped one.
service_db() {  # COMMAND...: with the service role's URL and password
  TERRACE_DATABASE_URL="postgresql://terrace_service@127.0.0.1:$PG_PORT/terrace" \
    PGPASSWORD=$(sed -n 's/^TERRACE_DATABASE_PASSWORD=//p' "$SETTINGS") "$@"
}
if [ "$ACTION" = backup ]; then
  running_pid >/dev/null || { say "start the deployment first (the backup is taken while it runs)"; exit 1; }
  service_db "$ROOT/deploy/backup.sh" "$STATE/backups" "$BACKUP_DAYS" 2>>"$LOGS/backup.log"
  exit
fi
if [ "$ACTION" = restore ]; then
  [ -f "$RESTORE_FILE" ] || { say "usage: run-local.sh restore BACKUP.dump"; exit 2; }
  if pid=$(running_pid); then say "the deployment is running (pid $pid); stop it first"; exit 1; fi
  as_pg "$PG_BIN/pg_ctl" -D "$PG/data" -l "$LOGS/postgresql.log" -w -t 60 \
    -o "-c listen_addresses=127.0.0.1 -p $PG_PORT -k $PG" start >/dev/null
  status=0
  service_db "$ROOT/deploy/restore.sh" "$RESTORE_FILE" || status=$?
  as_pg "$PG_BIN/pg_ctl" -D "$PG/data" -m fast -w stop >/dev/null
  exit "$status"
fi

[ -x "$BIN" ] || { say "build first: TERRACE_PRESET=$PRESET ./dev build"; exit 1; }
[ -n "$PG_BIN" ] || { say "PostgreSQL is not installed (./dev setup)"; exit 1; }
command -v nginx >/dev/null || { say "nginx is not installed (./dev setup)"; exit 1; }
if pid=$(running_pid); then say "already running on $STATE (pid $pid)"; exit 1; fi

umask 077
mkdir -p "$STATE" "$SECRETS" "$LOGS" "$STATE/backups" "$STATE/tls"
chmod 755 "$STATE"  # the database's own user passes through to its folder
chmod 700 "$SECRETS"
chmod 711 "$LOGS"  # the database's user writes its own log there, nobody lists it
touch "$LOGS/postgresql.log"
[ "$(id -u)" -ne 0 ] || chown postgres "$LOGS/postgresql.log"
rm -rf "$RUN"
mkdir -p "$RUN/tmp" "$RUN/cache"

# --- Settings: made once, kept -----------------------------------------------------------
secret() { openssl rand -base64 60 | tr -dc 'A-Za-z0-9' | head -c 40; }
if [ ! -f "$SETTINGS" ]; then
  {
    echo "# Made by deploy/run-local.sh at the first start; keep it, and keep it private."
    echo "# The player apps of this club sign with the same four secrets."
    for key in PENALTY VOTING_READ VOTE SEASON_VOTE; do echo "TERRACE_SECRET_$key=$(secret)"; done
    echo "TERRACE_DATABASE_PASSWORD=$(secret)"
  } >"$SETTINGS.new"
  chmod 600 "$SETTINGS.new"
  mv "$SETTINGS.new" "$SETTINGS"
  say "settings made: $SETTINGS (0600)"
fi
[ -f "$SECRETS/pg-admin.password" ] || { secret >"$SECRETS/pg-admin.password"; chmod 600 "$SECRETS/pg-admin.password"; }

# The secrets the service is started with: this deployment's own, or, told so, the
# public development ones (never for fans: anyone can sign with them).
SERVICE_SETTINGS=$SETTINGS
if [ "$INSECURE" -eq 1 ]; then
  SERVICE_SETTINGS=$RUN/insecure.settings
  { grep '^TERRACE_SECRET_' "$ROOT/content/dev.settings"; grep '^TERRACE_DATABASE_PASSWORD=' "$SETTINGS"; } >"$SERVICE_SETTINGS"
  chmod 600 "$SERVICE_SETTINGS"
  say "WARNING: started with the public development secrets (--insecure-dev-secrets): anyone can sign goals and votes"
else
  TERRACE_INSECURE_DEV_SECRETS=0 "$ROOT/deploy/check-secrets.sh" "$SERVICE_SETTINGS" || exit 1
fi
DB_PASSWORD=$(sed -n 's/^TERRACE_DATABASE_PASSWORD=//p' "$SETTINGS")

# --- TLS: the club's pair, or a self-signed one made once ----------------------------------
TLS_CERT=${TERRACE_TLS_CERT:-$STATE/tls/cert.pem}
TLS_KEY=${TERRACE_TLS_KEY:-$STATE/tls/key.pem}
if [ -z "${TERRACE_TLS_CERT:-}" ] && [ ! -f "$TLS_CERT" ]; then
  openssl req -x509 -newkey rsa:2048 -nodes -days 825 -subj "/CN=localhost" \
    -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" -keyout "$TLS_KEY" -out "$TLS_CERT" 2>/dev/null
  say "self-signed certificate made: $TLS_CERT (set TERRACE_TLS_CERT and TERRACE_TLS_KEY for the club's own)"
fi
[ -r "$TLS_CERT" ] && [ -r "$TLS_KEY" ] || { say "cannot read the certificate $TLS_CERT or its key $TLS_KEY"; exit 1; }

# --- PostgreSQL: made once with password (SCRAM) authentication ----------------------------
pg_started=0
stop_pg() { [ "$pg_started" -eq 1 ] && as_pg "$PG_BIN/pg_ctl" -D "$PG/data" -m fast -w stop >/dev/null 2>&1 || true; }
admin_sql() {  # SQL as the cluster's owner, over TCP with its password
  PGPASSWORD=$(cat "$SECRETS/pg-admin.password") psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$PG_PORT" \
    -U terrace_admin "$@"
}
if [ ! -f "$PG/data/PG_VERSION" ]; then
  rm -rf "$PG"
  mkdir -p "$PG"
  [ "$(id -u)" -ne 0 ] || chown postgres "$PG"
  # initdb reads the owner's password from a file the database's user can read, for a moment.
  cp "$SECRETS/pg-admin.password" "$PG/pwfile"
  [ "$(id -u)" -ne 0 ] || chown postgres "$PG/pwfile"
  as_pg "$PG_BIN/initdb" -D "$PG/data" -U terrace_admin --pwfile="$PG/pwfile" -E UTF8 \
    --auth-local=scram-sha-256 --auth-host=scram-sha-256 >"$PG/initdb.log" 2>&1 ||
    { rm -f "$PG/pwfile"; cat "$PG/initdb.log"; say "initdb failed"; exit 1; }
  rm -f "$PG/pwfile"
fi
as_pg "$PG_BIN/pg_ctl" -D "$PG/data" -l "$LOGS/postgresql.log" -w -t 60 \
  -o "-c listen_addresses=127.0.0.1 -p $PG_PORT -k $PG -c max_connections=100 -c password_encryption=scram-sha-256" \
  start >/dev/null || { tail -20 "$LOGS/postgresql.log"; say "PostgreSQL did not start"; exit 1; }
pg_started=1
trap stop_pg EXIT
if [ "$(admin_sql -d postgres -tAc "SELECT 1 FROM pg_roles WHERE rolname = 'terrace_service'")" != 1 ]; then
  # The service's role owns its schema and nothing else: no superuser, no new databases
  # or roles, no connection to the other databases, nothing in the public schema.
  admin_sql -d postgres <<SQL
CREATE ROLE terrace_service LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION CONNECTION LIMIT 64
  PASSWORD '$DB_PASSWORD';
CREATE DATABASE terrace OWNER terrace_admin ENCODING 'UTF8';
REVOKE ALL ON DATABASE postgres FROM PUBLIC;
REVOKE ALL ON DATABASE template1 FROM PUBLIC;
SQL
  admin_sql -d terrace <<SQL
REVOKE ALL ON DATABASE terrace FROM PUBLIC;
GRANT CONNECT ON DATABASE terrace TO terrace_service;
REVOKE ALL ON SCHEMA public FROM PUBLIC;
CREATE SCHEMA terrace AUTHORIZATION terrace_service;
ALTER ROLE terrace_service IN DATABASE terrace SET search_path = terrace;
SQL
  say "database made: terrace, role terrace_service (password authentication)"
fi
DB_URL="postgresql://terrace_service@127.0.0.1:$PG_PORT/terrace"
say "database: $DB_URL"

# --- The instances, under a supervisor that starts a dead one again at once ----------------
PUBLIC=https://127.0.0.1:$HTTPS_PORT
[ "$HTTPS_PORT" = 443 ] && PUBLIC=https://127.0.0.1
start_instance() {  # INDEX
  local port=${INSTANCE_PORTS[$1]} metrics=${METRICS_PORTS[$1]}
  echo "--- $(date -u +%FT%TZ) start" >>"$LOGS/service-$port.log"
  "$BIN" --content "$CONTENT" --db "$DB_URL" --listen "127.0.0.1:$port" --metrics-listen "127.0.0.1:$metrics" \
    --content-check-memo "$RUN/content-checked" \
    --public-url "$PUBLIC" --settings "$SERVICE_SETTINGS" >>"$LOGS/service-$port.log" 2>&1 &
  echo $! >"$RUN/instance-$port.pid"
  pids[$1]=$!
  started[$1]=$(date +%s)
}
supervise() {
  local stopping=0 dead="" i rounds=0 tick=""
  declare -a pids started
  trap 'stopping=1' TERM
  for i in "${!INSTANCE_PORTS[@]}"; do start_instance "$i"; done
  while [ "$stopping" -eq 0 ]; do
    # Wakes the moment an instance ends, and once a second (the tick) for the logs.
    [ -n "$tick" ] || { sleep 1 & tick=$!; }
    dead=""
    wait -n -p dead "${pids[@]}" "$tick" 2>/dev/null || true
    [ "$stopping" -eq 0 ] || break
    if [ "$dead" = "$tick" ]; then
      tick=""
      if command -v logrotate >/dev/null && [ $((++rounds % 60)) -eq 0 ]; then
        logrotate -s "$RUN/logrotate.state" "$RUN/logrotate.conf" >>"$LOGS/supervisor.log" 2>&1 || true
      fi
      continue
    fi
    for i in "${!INSTANCE_PORTS[@]}"; do
      if [ "${pids[$i]}" = "$dead" ]; then
        # One that ends as soon as it starts (a database away, a bad setting) is started
        # again once a second, not in a tight loop.
        [ $(($(date +%s) - started[$i])) -ge 2 ] || sleep 1
        echo "deploy: $(date -u +%FT%T.%3NZ) instance ${INSTANCE_PORTS[$i]} ended; starting it again" >>"$LOGS/supervisor.log"
        start_instance "$i"
      fi
    done
  done
  for i in "${!INSTANCE_PORTS[@]}"; do kill -TERM "${pids[$i]}" 2>/dev/null || true; done
  [ -z "$tick" ] || kill "$tick" 2>/dev/null || true
  wait
}

sed -e "s|@LOGS@|$LOGS|g" -e "s|@RUN@|$RUN|g" -e "s|@NGINX_PID@|$RUN/nginx.pid|g" \
  "$ROOT/deploy/logrotate.conf.template" >"$RUN/logrotate.conf"

supervise &
SUPERVISOR=$!
echo "$SUPERVISOR" >"$RUN/supervisor.pid"
stop_all() {
  [ -f "$RUN/nginx.pid" ] && kill "$(cat "$RUN/nginx.pid")" 2>/dev/null || true
  kill -TERM "$SUPERVISOR" 2>/dev/null || true
  wait "$SUPERVISOR" 2>/dev/null || true
  rm -f "$RUN/supervisor.pid"
  stop_pg
}
trap stop_all EXIT
trap 'exit 0' TERM INT
for port in "${INSTANCE_PORTS[@]}"; do
  ok=0
  for _ in $(seq 1 200); do
    curl -sf -o /dev/null --max-time 1 "http://127.0.0.1:$port/readyz" && { ok=1; break; }
    sleep 0.1
  done
  [ "$ok" -eq 1 ] || { tail -20 "$LOGS/service-$port.log"; say "the instance on $port did not become ready"; exit 1; }
done
say "instances: ${INSTANCE_PORTS[*]/#/127.0.0.1:} (metrics: ${METRICS_PORTS[*]/#/127.0.0.1:})"

# --- nginx -----------------------------------------------------------------------------------
upstreams=$(for port in "${INSTANCE_PORTS[@]}"; do printf '    server 127.0.0.1:%s max_fails=1 fail_timeout=2s;\\n' "$port"; done)
stadium=$(for net in $STADIUM_NETWORKS; do printf '    %s 1;\\n' "$net"; done)
suffix=":$HTTPS_PORT"
[ "$HTTPS_PORT" = 443 ] && suffix=""
user_line=""
[ "$(id -u)" -eq 0 ] && user_line="user root;"
sed -e "s|@RUN@|$RUN|g" -e "s|@LOGS@|$LOGS|g" -e "s|@LISTEN@|127.0.0.1|g" \
  -e "s|@HTTPS_PORT@|$HTTPS_PORT|g" -e "s|@HTTP_PORT@|$HTTP_PORT|g" -e "s|@HTTPS_SUFFIX@|$suffix|g" \
  -e "s|@USER_LINE@|$user_line|g" -e "s|@TLS_CERT@|$TLS_CERT|g" -e "s|@TLS_KEY@|$TLS_KEY|g" \
  -e "s|@READ_RATE@|$READ_RATE|g" -e "s|@READ_BURST@|$READ_BURST|g" \
  -e "s|@WRITE_RATE@|$WRITE_RATE|g" -e "s|@WRITE_BURST@|$WRITE_BURST|g" -e "s|@CONN_LIMIT@|$CONN_LIMIT|g" \
  -e "s|@STADIUM_READ_RATE@|$STADIUM_READ_RATE|g" -e "s|@STADIUM_READ_BURST@|$STADIUM_READ_BURST|g" \
  -e "s|@STADIUM_WRITE_RATE@|$STADIUM_WRITE_RATE|g" -e "s|@STADIUM_WRITE_BURST@|$STADIUM_WRITE_BURST|g" \
  -e "s|@STADIUM_CONN_LIMIT@|$STADIUM_CONN_LIMIT|g" \
  -e "s|@UPSTREAMS@|$upstreams|g" -e "s|@STADIUM_NETWORKS@|$stadium|g" \
  "$ROOT/deploy/nginx.conf.template" >"$RUN/nginx.conf"
nginx -p "$RUN" -c "$RUN/nginx.conf" -t -q
nginx -p "$RUN" -c "$RUN/nginx.conf"
for _ in $(seq 1 100); do [ -f "$RUN/nginx.pid" ] && break; sleep 0.05; done
say "front: $PUBLIC (http://127.0.0.1:$HTTP_PORT redirects there; self-signed unless TERRACE_TLS_CERT: curl -k)"
say "backups: deploy/run-local.sh backup (into $STATE/backups, kept $BACKUP_DAYS days)"

if [ "$CHECK" -eq 1 ]; then
  fail=0
  try() {  # WHAT EXPECTED-STATUS CURL-ARGS...
    local what=$1 want=$2
    shift 2
    local got
    got=$(curl -sk -o "$RUN/answer" -w '%{http_code}' "$@")
    if [ "$got" = "$want" ]; then say "ok   $what ($got)"; else say "FAIL $what: $got, wanted $want"; fail=1; fi
  }
  check() {  # WHAT COMMAND...
    local what=$1
    shift
    if "$@" >/dev/null 2>&1; then say "ok   $what"; else say "FAIL $what"; fail=1; fi
  }
  try "a document through TLS" 200 "$PUBLIC/kzq/shared/penaltygame/config_QMB.json"
  check "the document names the public address" grep -q "$PUBLIC" "$RUN/answer"
  try "a picture" 200 "$PUBLIC/kzq/shared/penaltygame/img/pitch.jpg"
  curl -sk -D "$RUN/headers" -o /dev/null "$PUBLIC/kzq/shared/penaltygame/img/pitch.jpg"
  check "the second fetch came from nginx's cache" grep -qi "X-Cache: HIT" "$RUN/headers"
  check "HSTS on the content" grep -qi "Strict-Transport-Security: max-age=31536000" "$RUN/headers"
  check "nginx does not name its version" grep -qix $'server: nginx\r' "$RUN/headers"
  try "the leaderboard from either instance" 200 "$PUBLIC/penalty/leaderboard"
  curl -sk -D "$RUN/headers" -o /dev/null "$PUBLIC/penalty/leaderboard"
  check "HSTS on the routes" grep -qi "Strict-Transport-Security" "$RUN/headers"
  try "plain HTTP redirects to TLS" 301 "http://127.0.0.1:$HTTP_PORT/penalty/leaderboard"
  check "to the TLS address" grep -q "^Location: https://127.0.0.1$suffix/penalty/leaderboard" \
    <(curl -s -D - -o /dev/null "http://127.0.0.1:$HTTP_PORT/penalty/leaderboard" | tr -d '\r')
  try "a body over the limit" 413 -X POST -H "Content-Type: application/json" --data-binary @"$CONTENT/kzq/shared/penaltygame/img/pitch.jpg" "$PUBLIC/penalty/score"
  try "an unsigned goal" 401 -X POST -H "Content-Type: application/json" -d '{}' "$PUBLIC/penalty/score"
  try "no metrics for fans" 404 "$PUBLIC/metrics"
  try "the readiness check from this machine" 200 "$PUBLIC/readyz"
  for i in "${!INSTANCE_PORTS[@]}"; do
    try "instance ${INSTANCE_PORTS[$i]} ready" 200 "http://127.0.0.1:${INSTANCE_PORTS[$i]}/readyz"
    try "instance ${INSTANCE_PORTS[$i]} metrics on loopback" 200 "http://127.0.0.1:${METRICS_PORTS[$i]}/metrics"
    check "its request counter" grep -q '^terrace_http_requests_total{route="/readyz",status="200"}' "$RUN/answer"
  done
  check "the settings file is 0600" test "$(stat -c %a "$SETTINGS")" = 600
  check "no password, no connection" bash -c "! PGPASSWORD= psql -X -w -h 127.0.0.1 -p $PG_PORT -U terrace_service -d terrace -c 'SELECT 1'"
  check "the service's role writes its own tables" env PGPASSWORD="$DB_PASSWORD" psql -X -q -w -v ON_ERROR_STOP=1 \
    -h 127.0.0.1 -p "$PG_PORT" -U terrace_service -d terrace -c "SELECT COUNT(*) FROM penalty_goals"
  check "and nothing in the public schema" bash -c "! PGPASSWORD='$DB_PASSWORD' psql -X -q -w -v ON_ERROR_STOP=1 \
    -h 127.0.0.1 -p $PG_PORT -U terrace_service -d terrace -c 'CREATE TABLE public.intruder (x int)'"
  check "nor in another database" bash -c "! PGPASSWORD='$DB_PASSWORD' psql -X -q -w -h 127.0.0.1 -p $PG_PORT \
    -U terrace_service -d postgres -c 'SELECT 1'"
  check "the logrotate rules read" logrotate -d -s "$RUN/logrotate.check" "$RUN/logrotate.conf"
  [ "$fail" -eq 0 ] && say "check passed" || say "check FAILED"
  exit "$fail"
fi
say "running (state: $STATE); Ctrl-C stops everything"
while kill -0 "$SUPERVISOR" 2>/dev/null; do sleep 1; done
