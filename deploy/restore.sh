#!/usr/bin/env bash
# Puts a backup made by deploy/backup.sh back. Stop the service's instances first (a
# running one would write beside the restore); start them again after, and they find
# their tables at the version the backup has (and bring them up to date if older).
#
#   deploy/restore.sh BACKUP.dump                PostgreSQL: into TERRACE_DATABASE_URL; every
#                                                table of the backup replaces the one there
#   deploy/restore.sh --sqlite BACKUP.sqlite FILE   the SQLite file FILE (replaced whole)
set -euo pipefail
say() { echo "restore: $*" >&2; }
if [ "${1:-}" = "--sqlite" ]; then
  backup=${2:?usage: restore.sh --sqlite BACKUP FILE}
  target=${3:?usage: restore.sh --sqlite BACKUP FILE}
  [ "$(sqlite3 "$backup" 'PRAGMA integrity_check')" = ok ] || { say "$backup does not check"; exit 1; }
  # Through the backup API too, into the file itself, so that its journal stays consistent.
  sqlite3 "$target" ".timeout 10000" ".restore '$backup'"
  say "restored $target from $backup"
  exit 0
fi
backup=${1:?usage: restore.sh BACKUP.dump | restore.sh --sqlite BACKUP FILE}
url=${TERRACE_DATABASE_URL:?set TERRACE_DATABASE_URL to the database to restore into}
pg_restore --list "$backup" >/dev/null || { say "$backup is not a backup pg_restore reads"; exit 1; }
# Every entry but the schemas themselves: the service's role owns its schema and may not
# make one (the deployment made it), so the tables are replaced inside it. One
# transaction: either every table comes back or nothing changes.
list=$(mktemp)
trap 'rm -f "$list"' EXIT
pg_restore --list "$backup" | grep -v ' SCHEMA - ' >"$list"
pg_restore --clean --if-exists --no-owner --no-privileges --single-transaction --exit-on-error \
  --use-list="$list" --dbname="$url" "$backup"
say "restored $(pg_restore --list "$backup" | grep -c ' TABLE DATA ') tables from $backup"
