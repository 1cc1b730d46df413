#!/usr/bin/env bash
# Where the signed votes' rate across instances goes on one machine: terrace-service
# instances on one throwaway PostgreSQL, the fans' client straight to them (no front), the
# CPU each process used during each run (cores busy: instances, PostgreSQL's processes,
# the client, and the whole machine, whoever else runs on it). Then the same load on a
# fixed share of the cores (taskset): one instance on N cores against two on N/2 each
# and four on N/4 each, PostgreSQL and the client on cores of their own, which is how one
# box tells whether the instances scale or the machine is what is full. Medians of
# TERRACE_SCALING_RUNS runs with their range. Like every benchmark it never fails.
#
#   bench/instance_scaling.sh [TERRACE_SERVICE [CONTENT_DIR]]
#   TERRACE_SCALING_FANS (60000 a run), TERRACE_SCALING_RUNS (3), TERRACE_SCALING_CORES
#   (4: N), TERRACE_SCALING_CONNECTIONS (64), TERRACE_SCALING_PG_LOG (a file to keep
#   PostgreSQL's log in), TERRACE_SCALING_COUNTS ("1 2 4": the instance counts).
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BIN=${1:-$ROOT/build/release/apps/service/terrace-service}
CONTENT=${2:-$ROOT/build/release/content}
CLIENT=$(dirname "$BIN")/../../bench/terrace-match-day-client
FANS=${TERRACE_SCALING_FANS:-60000}
RUNS=${TERRACE_SCALING_RUNS:-3}
N=${TERRACE_SCALING_CORES:-4}
CONNECTIONS=${TERRACE_SCALING_CONNECTIONS:-64}
SECRET=BenchVoteSecretBenchVoteSecretBenchVote1
SEED=$CONTENT/service/voting_season.json
CORES=$(nproc)

note() { echo "instance_scaling: $*"; }
for tool in python3 taskset; do command -v "$tool" >/dev/null || { note "$tool is missing; skipped"; exit 0; }; done
[ -x "$BIN" ] && [ -x "$CLIENT" ] || { note "build the release preset first; skipped"; exit 0; }
[ -f "$SEED" ] || { note "no voting season at $SEED; skipped"; exit 0; }
PG_BIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -n "$PG_BIN" ] || { note "PostgreSQL is not installed; skipped"; exit 0; }
ulimit -n 65536 2>/dev/null || true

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

work=$(mktemp -d /tmp/terrace-scaling.XXXXXX)
chmod 755 "$work"
pids=()
stop_instances() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  pids=()
}
cleanup() {
  stop_instances
  "$ROOT/tests/service/postgres_cluster.sh" stop "$work/pg" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
"$ROOT/tests/service/postgres_cluster.sh" start "$work/pg" >/dev/null || { note "no PostgreSQL cluster"; exit 0; }
POSTMASTER=$(head -1 "$work/pg/data/postmaster.pid")
PSQL=("$PG_BIN/psql" -X -q -A -t -h "$work/pg" -U terrace)
printf 'TERRACE_SECRET_VOTE=%s\nTERRACE_SECRET_VOTING_READ=%s\n' "$SECRET" "$SECRET" >"$work/service.settings"

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_port() {
  for _ in $(seq 1 200); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1',$1),0.2)" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}
ticks() {  # PIDS... -> their CPU time so far, in clock ticks
  local sum=0 t
  for p in "$@"; do
    t=$(awk '{print $14 + $15}' "/proc/$p/stat" 2>/dev/null) && sum=$((sum + t))
  done
  echo "$sum"
}
pg_pids() { echo "$POSTMASTER $(pgrep -P "$POSTMASTER" | tr '\n' ' ')"; }
machine() { awk '/^cpu / { print $2 + $3 + $4 + $7 + $8 + $9, $5 + $6 }' /proc/stat; }  # busy idle
HZ=$(getconf CLK_TCK)

run_id=0
PORTS=()
start_instances() {  # COUNT CPULIST-or-"" [CPULIST...]: one list per instance
  local count=$1
  shift
  run_id=$((run_id + 1))
  "${PSQL[@]}" -d terrace -c "CREATE DATABASE s_$run_id" >/dev/null
  DB_NAME=s_$run_id
  PORTS=()
  for i in $(seq 1 "$count"); do
    local port pin=()
    port=$(free_port)
    [ -n "${1:-}" ] && pin=(taskset -c "$1")
    shift || true
    "${pin[@]}" "$BIN" --content "$CONTENT" --db "postgresql:///s_$run_id?host=$work/pg&user=terrace" \
      --listen "127.0.0.1:$port" --settings "$work/service.settings" >/dev/null 2>"$work/service-$run_id-$i.err" &
    pids+=($!)
    PORTS+=("$port")
  done
  for port in "${PORTS[@]}"; do wait_port "$port" || { note "an instance did not start"; return 1; }; done
  python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:${PORTS[0]}/motm/targets').read()" 2>/dev/null
}
stored_votes() { "${PSQL[@]}" -d "$DB_NAME" -c "SELECT COUNT(*) FROM voting_votes WHERE target_name = '$TARGET'"; }
field() { echo "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; }
median_spread() {
  printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { printf "%.0f (%.0f-%.0f)", v[int((NR + 1) / 2)], v[1], v[NR] }'
}

# RUNS runs against the instances up; prints the votes' rate and the cores each side used.
measure() {  # LABEL CLIENT-CPULIST-or-""
  local label=$1 pin=() rates=() cpu_i=() cpu_pg=() cpu_c=() cpu_m=()
  [ -n "$2" ] && pin=(taskset -c "$2")
  for r in $(seq 1 "$RUNS"); do
    local before after i0 p0 m0 i1 p1 m1 out t0 t1 cpid
    before=$(stored_votes)
    i0=$(ticks "${pids[@]}"); p0=$(ticks $(pg_pids)); read -r m0 _ <<<"$(machine)"
    t0=$(date +%s.%N)
    "${pin[@]}" "$CLIENT" --host 127.0.0.1 --port "$(IFS=,; echo "${PORTS[*]}")" --secret "$SECRET" --target "$TARGET" \
      --candidates "$CANDIDATES" --fans "$FANS" --seconds 0 --first $((run_id * 100000000 + r * 1000000)) \
      --connections "$CONNECTIONS" --readers 0 >"$work/client.out" &
    cpid=$!
    wait "$cpid"
    t1=$(date +%s.%N)
    out=$(cat "$work/client.out")
    i1=$(ticks "${pids[@]}"); p1=$(ticks $(pg_pids)); read -r m1 _ <<<"$(machine)"
    after=$(stored_votes)
    local secs
    secs=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')
    rates+=("$(awk -v s="$((after - before))" -v e="$(field "$out" elapsed)" 'BEGIN { print s / e }')")
    cpu_i+=("$(awk -v t="$((i1 - i0))" -v s="$secs" -v h="$HZ" 'BEGIN { printf "%.1f", t / h / s }')")
    cpu_pg+=("$(awk -v t="$((p1 - p0))" -v s="$secs" -v h="$HZ" 'BEGIN { printf "%.1f", t / h / s }')")
    cpu_c+=("$(awk -v t="$(field "$out" cpu_s)" -v s="$(field "$out" elapsed)" 'BEGIN { printf "%.1f", t / s }')")
    cpu_m+=("$(awk -v t="$((m1 - m0))" -v s="$secs" -v h="$HZ" 'BEGIN { printf "%.1f", t / h / s }')")
  done
  printf '%-34s %-22s %8s %8s %8s %8s   %s\n' "$label" "$(median_spread "${rates[@]}")" \
    "$(printf '%s\n' "${cpu_i[@]}" | sort -n | sed -n "$(((RUNS + 1) / 2))p")" \
    "$(printf '%s\n' "${cpu_pg[@]}" | sort -n | sed -n "$(((RUNS + 1) / 2))p")" \
    "$(printf '%s\n' "${cpu_c[@]}" | sort -n | sed -n "$(((RUNS + 1) / 2))p")" \
    "$(printf '%s\n' "${cpu_m[@]}" | sort -n | sed -n "$(((RUNS + 1) / 2))p")" "$(field "$out" vote_statuses)"
  LAST_RATE=$(printf '%s\n' "${rates[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
}

printf '\ninstance scaling: %s fans a run, %s runs, %s connections, %s cores on this machine, PostgreSQL %s\n' \
  "$FANS" "$RUNS" "$CONNECTIONS" "$CORES" "$("$PG_BIN/postgres" --version | awk '{print $3}')"
printf 'cores busy during the runs (medians): the instances, PostgreSQL, the client, the whole machine\n'
printf '%-34s %-22s %8s %8s %8s %8s   %s\n' "" "votes/s median (range)" instances postgres client machine "answers (last run)"

# 1. Unpinned: everything shares the machine (and whatever else runs on it).
declare -A FREE
COUNTS=${TERRACE_SCALING_COUNTS:-1 2 4}
for n in $COUNTS; do
  start_instances "$n" || { stop_instances; continue; }
  measure "$n instance(s), unpinned" ""
  FREE[$n]=$LAST_RATE
  stop_instances
done

# 2. Pinned: the instances share N cores; PostgreSQL and the client have cores of their own.
if [ "$CORES" -ge $((N + 4)) ]; then
  pg_cores="$N-$(( N + (CORES - N) / 2 - 1 ))"
  client_cores="$(( N + (CORES - N) / 2 ))-$((CORES - 1))"
  taskset -a -pc "$pg_cores" "$POSTMASTER" >/dev/null
  declare -A PINNED
  for n in $COUNTS; do
    [ $((N % n)) -eq 0 ] || continue
    per=$((N / n))
    lists=()
    for i in $(seq 0 $((n - 1))); do lists+=("$((i * per))-$((i * per + per - 1))"); done
    start_instances "$n" "${lists[@]}" || { stop_instances; continue; }
    # Backends started for these instances inherit the postmaster's cores.
    measure "$n on $per core(s) each (of $N)" "$client_cores"
    PINNED[$n]=$LAST_RATE
    stop_instances
  done
  printf 'pinned: PostgreSQL on cores %s, the client on %s\n' "$pg_cores" "$client_cores"
  for n in 2 4; do
    [ -n "${PINNED[$n]:-}" ] && [ -n "${PINNED[1]:-}" ] &&
      printf 'pinned, %s instances on the cores of one: %.2f of its rate\n' "$n" \
        "$(awk -v a="${PINNED[$n]}" -v b="${PINNED[1]}" 'BEGIN { print a / b }')"
  done
else
  note "fewer than $((N + 4)) cores: no pinned runs"
fi
for n in 2 4; do
  [ -n "${FREE[$n]:-}" ] && [ -n "${FREE[1]:-}" ] &&
    printf 'unpinned, %s instances / 1: %.2f\n' "$n" "$(awk -v a="${FREE[$n]}" -v b="${FREE[1]}" 'BEGIN { print a / b }')"
done
printf 'deadlocks in PostgreSQL'"'"'s log: %s\n' "$(grep -c 'deadlock detected' "$work/pg/server.log" 2>/dev/null)"
[ -n "${TERRACE_SCALING_PG_LOG:-}" ] && cp "$work/pg/server.log" "$TERRACE_SCALING_PG_LOG"
exit 0
