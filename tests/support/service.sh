# Sourced by the binary tests that run terrace-service on a loopback port.

# wait_for_url LOG: prints the address the service wrote to LOG ("listening on URL"),
# waiting up to 10 s; prints nothing when it did not start.
wait_for_url() {
  local url=""
  for _ in $(seq 1 100); do
    url=$(sed -n 's/^listening on //p' "$1" | head -1)
    [ -n "$url" ] && break
    sleep 0.1
  done
  printf '%s' "$url"
}

# free_service_url SERVICE CONTENT SETTINGS WORKDIR: an address on a loopback port that
# the service answered on once and nobody listens on now (it picks a free port and is
# stopped), for a test that starts the service there later. Prints nothing (and the
# service's log to standard error) when it did not start.
free_service_url() {
  local service=$1 content=$2 settings=$3 work=$4
  "$service" --content "$content" --db "$work/probe.db" --listen 127.0.0.1:0 --settings "$settings" \
    >"$work/probe.log" 2>&1 &
  local pid=$!
  local url
  url=$(wait_for_url "$work/probe.log")
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  [ -n "$url" ] || cat "$work/probe.log" >&2
  printf '%s' "$url"
}
