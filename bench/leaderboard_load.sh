#!/usr/bin/env bash
# Leaderboards with many stored games: one terrace-service instance on a throwaway
# PostgreSQL holding TERRACE_LEADERBOARD_SESSIONS games (default 1,000,000, one a fan),
# 64 connections reading the penalty leaderboards under wrk while a few fans send signed
# goals at a steady pace. Prints the reads' rate and p50/p99, the goals' p50/p99 and the
# service's RSS every few seconds. Like every benchmark it never fails.
#
#   bench/leaderboard_load.sh [TERRACE_SERVICE]
#   TERRACE_LEADERBOARD_SESSIONS (1000000), TERRACE_LEADERBOARD_SECONDS (30).
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BIN=${1:-$ROOT/build/release/apps/service/terrace-service}
CLIENT=$(dirname "$BIN")/../../bench/terrace-match-day-client
SESSIONS=${TERRACE_LEADERBOARD_SESSIONS:-1000000}
SECONDS_RUN=${TERRACE_LEADERBOARD_SECONDS:-30}
SECRET=BenchPenaltySecretBenchPenaltySecret0001

note() { echo "leaderboard_load: $*"; }
for tool in wrk python3; do command -v "$tool" >/dev/null || { note "$tool is missing; skipped"; exit 0; }; done
[ -x "$BIN" ] && [ -x "$CLIENT" ] || { note "build the release preset first; skipped"; exit 0; }
PG_BIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -n "$PG_BIN" ] || { note "PostgreSQL is not installed; skipped"; exit 0; }

work=$(mktemp -d /tmp/terrace-leaderboard.XXXXXX)
chmod 755 "$work"
SERVICE_PID=""
cleanup() {
  [ -n "$SERVICE_PID" ] && { kill "$SERVICE_PID"; wait "$SERVICE_PID"; } 2>/dev/null
  "$ROOT/tests/service/postgres_cluster.sh" stop "$work/pg" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
"$ROOT/tests/service/postgres_cluster.sh" start "$work/pg" >/dev/null || { note "no PostgreSQL cluster"; exit 0; }
PSQL=("$PG_BIN/psql" -X -q -A -t -h "$work/pg" -U terrace -d terrace)
printf 'TERRACE_SECRET_PENALTY=%s\n' "$SECRET" >"$work/service.settings"
mkdir -p "$work/content"
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
"$BIN" --content "$work/content" --db "postgresql:///terrace?host=$work/pg&user=terrace" --listen "127.0.0.1:$PORT" \
  --settings "$work/service.settings" >/dev/null 2>"$work/service.err" &
SERVICE_PID=$!
for _ in $(seq 1 100); do curl -s -o /dev/null "http://127.0.0.1:$PORT/penalty/leaderboard" && break; sleep 0.1; done

# The games, through the goals table and its triggers as the service would store them.
start=$(date +%s)
"${PSQL[@]}" -c "INSERT INTO penalty_goals (target_name, user_name, user_email, session_id, score, ticket, created_at)
  SELECT 'marisma_penaltis_2024', 'Fan ' || i, 'fan' || i || '@example.com', 'g-' || i, 1 + (i::bigint * 7919) % 40, 't',
         extract(epoch FROM now())::bigint - (i % 86400) FROM generate_series(1, $SESSIONS) AS i" ||
  { note "could not store the games"; exit 0; }
"${PSQL[@]}" -c "VACUUM ANALYZE" >/dev/null
printf '\nleaderboards over %s stored games (filled in %s s)\n' "$SESSIONS" "$(($(date +%s) - start))"

rss() { awk '/VmRSS/ { printf "%d", $2 / 1024 }' "/proc/$SERVICE_PID/status"; }
cat >"$work/boards.lua" <<'LUA'
local paths = {"/penalty/leaderboard", "/penalty/leaderboard_monthly"}
local n = 0
function request()
  n = n + 1
  return wrk.format("GET", paths[n % 2 + 1])
end
LUA
( while kill -0 "$SERVICE_PID" 2>/dev/null; do echo "$(rss)"; sleep 5; done ) >"$work/rss.txt" &
sampler=$!
"$CLIENT" --port "$PORT" --secret "$SECRET" --target none --candidates none --goals 1 --connections 4 --readers 0 \
  --fans $((SECONDS_RUN * 100)) --seconds "$SECONDS_RUN" --first $((SESSIONS + 1)) >"$work/goals.out" &
goals=$!
wrk -t4 -c64 -d"${SECONDS_RUN}s" --timeout 2s --latency -s "$work/boards.lua" "http://127.0.0.1:$PORT" >"$work/wrk.out" 2>&1
wait "$goals"
kill "$sampler" 2>/dev/null
field() { tr ' ' '\n' <"$1" | sed -n "s/^$2=//p"; }
printf 'reads: %s/s, p50 %s, p99 %s, non-2xx %s, socket errors %s\n' \
  "$(awk '/Requests\/sec:/ {print $2}' "$work/wrk.out")" "$(awk '$1 == "50%" {print $2}' "$work/wrk.out")" \
  "$(awk '$1 == "99%" {print $2}' "$work/wrk.out")" \
  "$(sed -n 's/.*Non-2xx or 3xx responses: \([0-9]*\).*/\1/p' "$work/wrk.out" | grep . || echo 0)" \
  "$(sed -n 's/.*Socket errors: \(.*\)/\1/p' "$work/wrk.out" | grep . || echo none)"
printf 'signed goals meanwhile: %s, p50 %s ms, p99 %s ms\n' "$(field "$work/goals.out" vote_statuses)" \
  "$(field "$work/goals.out" vote_p50_ms)" "$(field "$work/goals.out" vote_p99_ms)"
printf 'service RSS every 5 s (MB): %s\n' "$(tr '\n' ' ' <"$work/rss.txt")"
exit 0
