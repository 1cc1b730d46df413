#!/usr/bin/env bash
# deploy/backup.sh and deploy/restore.sh on both back ends: terrace-service takes signed
# goals and votes, a backup is made while it runs, the database is wiped, the backup is
# restored, and every row of every table reads back as it was; the service started again
# on the restored database serves the same leaderboard.
#
#   backup_restore.sh SERVICE-BINARY sqlite|postgres [POSTGRES-URL of the test cluster]
set -euo pipefail
bin=${1:?terrace-service}
backend=${2:?sqlite or postgres}
admin_url=${3:-}
src=${TERRACE_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
work=$(mktemp -d /tmp/terrace-backup.XXXXXX)
db_name=""
pid=""
cleanup() {
  [ -z "$pid" ] || { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
  [ -z "$db_name" ] || psql -X -q "$admin_url" -c "DROP DATABASE IF EXISTS $db_name WITH (FORCE)" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir -p "$work/content"
cat >"$work/service.settings" <<SETTINGS
TERRACE_SECRET_PENALTY=PenaltySecretPenaltySecretPenaltySecret1
TERRACE_SECRET_VOTING_READ=ReadSecretReadSecretReadSecretReadSecret
TERRACE_SECRET_VOTE=VoteSecretVoteSecretVoteSecretVoteSecret
TERRACE_SECRET_SEASON_VOTE=SeasonSecretSeasonSecretSeasonSecret1234
SETTINGS
# The vote needs the season seed with its open match.
mkdir -p "$work/content/service"
cp "$src/content/documents/service/voting_season.json" "$work/content/service/"

if [ "$backend" = sqlite ]; then
  where=$work/service.db
else
  db_name="backup_$(date +%s)_$$"
  psql -X -q "$admin_url" -c "CREATE DATABASE $db_name TEMPLATE template0" >/dev/null
  where=$(echo "$admin_url" | sed "s|/terrace?|/$db_name?|")
  export TERRACE_DATABASE_URL=$where
fi

start() {
  "$bin" --content "$work/content" --allow-invalid-content --db "$where" --listen 127.0.0.1:0 --metrics-listen off \
    --settings "$work/service.settings" >"$work/service.log" 2>&1 &
  pid=$!
  for _ in $(seq 1 300); do
    url=$(sed -n 's/^listening on //p' "$work/service.log")
    [ -n "$url" ] && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  cat "$work/service.log"
  fail "terrace-service did not start"
}
stop() { kill "$pid"; wait "$pid" || true; pid=""; }

# Every row of every table of the service, in a stable order.
rows() {
  if [ "$backend" = sqlite ]; then
    for t in $(sqlite3 "$where" "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"); do
      echo "== $t"
      sqlite3 "$where" "SELECT * FROM \"$t\"" | sort
    done
  else
    for t in $(psql -X -tA "$where" -c "SELECT tablename FROM pg_tables WHERE schemaname = 'public' ORDER BY 1"); do
      echo "== $t"
      psql -X -tA "$where" -c "SELECT * FROM \"$t\"" | sort
    done
  fi
}

start
python3 "$src/tests/deploy/signed_load.py" "$url" "$work/service.settings" --kind both --count 300 --threads 4 \
  --out "$work/load.jsonl"
[ "$(grep -c '"status": 200' "$work/load.jsonl")" = 300 ] || fail "not every write was taken: $(sort "$work/load.jsonl" | head -3)"
sleep 1.5  # the vote counts are folded once a second: the backup holds the folded ones too
# The backup is made while the service runs and writes.
python3 "$src/tests/deploy/signed_load.py" "$url" "$work/service.settings" --kind goals --count 40 --threads 2 \
  --prefix late --out "$work/late.jsonl" &
writer=$!
if [ "$backend" = sqlite ]; then
  backup=$("$src/deploy/backup.sh" --sqlite "$where" "$work/backups" 7)
else
  backup=$("$src/deploy/backup.sh" "$work/backups" 7)
fi
wait "$writer"
sleep 1.1  # documents are at most a second old
board=$(curl -sS --fail-with-body "$url/penalty/leaderboard") || { cat "$work/service.log"; fail "no leaderboard"; }
stop
before=$(rows)
goals=$(echo "$before" | sed -n '/^== penalty_goals$/,/^== /p' | grep -vc '^==' || true)
echo "rows before: $(echo "$before" | grep -vc '^==') ($goals goals)"
[ "$goals" = 190 ] || fail "the goals are not all in the database ($goals of 190)"
# The backup holds what was committed when it was made: every goal and vote of the first
# load at least. After the restore the database is that backup; the rows written after
# the backup began are left to the comparison below only if they made it in.

# An old backup is removed when a new one is made.
touch -d "10 days ago" "$work/backups/terrace-20000101T000000Z.$([ "$backend" = sqlite ] && echo sqlite || echo dump)"
if [ "$backend" = sqlite ]; then
  "$src/deploy/backup.sh" --sqlite "$where" "$work/backups" 7 >/dev/null
else
  "$src/deploy/backup.sh" "$work/backups" 7 >/dev/null
fi
[ ! -e "$work/backups/terrace-20000101T000000Z.dump" ] && [ ! -e "$work/backups/terrace-20000101T000000Z.sqlite" ] ||
  fail "a backup older than the days to keep was not removed"
# The second backup holds every row: restore that one, after wiping.
latest=$(ls -t "$work/backups"/terrace-* | head -1)

if [ "$backend" = sqlite ]; then
  rm -f "$where" "$where-wal" "$where-shm"
  "$src/deploy/restore.sh" --sqlite "$latest" "$where"
else
  psql -X -q "$admin_url" -c "DROP DATABASE $db_name WITH (FORCE)" -c "CREATE DATABASE $db_name TEMPLATE template0" >/dev/null
  [ -z "$(psql -X -tA "$where" -c "SELECT tablename FROM pg_tables WHERE schemaname = 'public'")" ] || fail "not wiped"
  "$src/deploy/restore.sh" "$latest"
fi
after=$(rows)
[ "$before" = "$after" ] || { diff <(echo "$before") <(echo "$after") | head -20; fail "the restored rows differ"; }
echo "every row read back: $(echo "$after" | grep -vc '^==') rows in $(echo "$after" | grep -c '^==') tables"

# The first backup (made under writes) restores a consistent database too: each of the
# first load's writes is in it.
if [ "$backend" = sqlite ]; then
  "$src/deploy/restore.sh" --sqlite "$backup" "$where"
  n=$(sqlite3 "$where" "SELECT COUNT(*) FROM penalty_goals WHERE user_email LIKE 'fan-%'")
else
  "$src/deploy/restore.sh" "$backup"
  n=$(psql -X -tA "$where" -c "SELECT COUNT(*) FROM penalty_goals WHERE user_email LIKE 'fan-%'")
fi
[ "$n" = 150 ] || fail "the backup made while writing lost goals ($n of 150)"
if [ "$backend" = sqlite ]; then "$src/deploy/restore.sh" --sqlite "$latest" "$where"; else "$src/deploy/restore.sh" "$latest"; fi

start
again=$(curl -sS --fail-with-body "$url/penalty/leaderboard") || { cat "$work/service.log"; fail "no leaderboard after the restore"; }
stop
[ -n "$board" ] && [ "$board" = "$again" ] || { echo "before: $board"; echo "after:  $again"; fail "the leaderboard differs after the restore"; }
echo "backup_restore ($backend): passed"
