#!/bin/sh
# Waits until URL answers 200 (an instance's /readyz), at most SECONDS; exit 1 after that.
#   deploy/wait-ready.sh URL [SECONDS]
url=${1:?usage: wait-ready.sh URL [SECONDS]}
tries=$(( ${2:-30} * 10 ))
while [ "$tries" -gt 0 ]; do
  curl -fs -o /dev/null --max-time 1 "$url" && exit 0
  tries=$((tries - 1))
  sleep 0.1
done
echo "wait-ready: $url did not answer in time" >&2
exit 1
