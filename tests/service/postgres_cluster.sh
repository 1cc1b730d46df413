#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the service's tests: `start DIR` creates it in DIR
# (listening on a Unix socket in DIR only, no TCP) and creates the role and database
# "terrace"; `stop DIR` stops it and removes DIR. initdb refuses to run as root, so as
# root the cluster belongs to the postgres user.
set -euo pipefail
action=${1:?start or stop}
dir=${2:?a folder for the cluster}
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -n "$bin" ] || { echo "postgres_cluster: no PostgreSQL server installed (./dev setup installs it)"; exit 1; }

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case "$action" in
  start)
    if [ -f "$dir/data/postmaster.pid" ]; then as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true; fi
    rm -rf "$dir"
    mkdir -p "$dir"
    [ "$(id -u)" -ne 0 ] || chown postgres "$dir"
    as_owner "$bin/initdb" -D "$dir/data" -A trust -U terrace -E UTF8 --no-sync >"$dir/initdb.log" 2>&1 ||
      { cat "$dir/initdb.log"; exit 1; }
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
      -o "-c listen_addresses='' -k $dir -c max_connections=300 -c fsync=on" start >/dev/null ||
      { cat "$dir/server.log"; exit 1; }
    as_owner "$bin/createdb" -h "$dir" -U terrace terrace
    echo "postgres_cluster: running on $dir"
    ;;
  stop)
    if [ -d "$dir/data" ]; then as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null || true; fi
    rm -rf "$dir"
    ;;
  *) echo "usage: postgres_cluster.sh start|stop DIR"; exit 2 ;;
esac
