#!/usr/bin/env bash
# A backup of the game service's database, kept for N days:
#
#   deploy/backup.sh DIR [DAYS]                  PostgreSQL: TERRACE_DATABASE_URL (a libpq URL;
#                                                the password from PGPASSWORD or ~/.pgpass)
#   deploy/backup.sh --sqlite FILE DIR [DAYS]    an SQLite file, while the service runs
#
# PostgreSQL: pg_dump's custom format (compressed, restored with deploy/restore.sh, one
# table at a time if need be), a consistent snapshot taken without stopping the service.
# SQLite: the online backup API (sqlite3's .backup), a consistent copy while the service
# writes. The file is written under a temporary name and renamed once complete, so a
# failed backup never looks like a good one; backups older than DAYS (default 14) go.
# Prints the path of the new backup.
set -euo pipefail
say() { echo "backup: $*" >&2; }
sqlite=""
if [ "${1:-}" = "--sqlite" ]; then
  sqlite=${2:?usage: backup.sh --sqlite FILE DIR [DAYS]}
  shift 2
fi
dir=${1:?usage: backup.sh DIR [DAYS] | backup.sh --sqlite FILE DIR [DAYS]}
days=${2:-14}
[[ "$days" =~ ^[1-9][0-9]*$ ]] || { say "DAYS must be a whole number of days, 1 or more"; exit 2; }
umask 077
mkdir -p "$dir"
stamp=$(date -u +%Y%m%dT%H%M%SZ)
if [ -n "$sqlite" ]; then
  [ -f "$sqlite" ] || { say "no database at $sqlite"; exit 1; }
  out=$dir/terrace-$stamp.sqlite
  sqlite3 "$sqlite" ".timeout 10000" ".backup '$out.part'"
  [ "$(sqlite3 "$out.part" 'PRAGMA integrity_check')" = ok ] || { rm -f "$out.part"; say "the copy does not check"; exit 1; }
  pattern='terrace-*.sqlite'
else
  url=${TERRACE_DATABASE_URL:?set TERRACE_DATABASE_URL to the database to back up}
  out=$dir/terrace-$stamp.dump
  pg_dump --format=custom --no-owner --no-privileges --file="$out.part" "$url"
  pg_restore --list "$out.part" >/dev/null || { rm -f "$out.part"; say "the dump does not read back"; exit 1; }
  pattern='terrace-*.dump'
fi
mv "$out.part" "$out"
find "$dir" -maxdepth 1 -name "$pattern" -type f -mtime +"$((days - 1))" ! -path "$out" -print -delete |
  sed 's/^/backup: removed old /' >&2
say "made $out ($(stat -c %s "$out") bytes)"
echo "$out"
