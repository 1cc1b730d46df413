#!/usr/bin/env bash
# Refuses a terrace-service settings file that is not fit for fans: readable by others
# than its owner, a signing secret missing or not 40 letters and digits, or one of the
# public development secrets of content/dev.settings (also when set in the environment,
# which wins over the file). TERRACE_INSECURE_DEV_SECRETS=1 lets the development ones
# through with a warning, for a try on one's own machine.
#
#   deploy/check-secrets.sh SETTINGS-FILE      (exit 0: fit; 1: refused, with the reason)
set -euo pipefail
file=${1:?usage: check-secrets.sh SETTINGS-FILE}
say() { echo "deploy: $*" >&2; }
# The development values are public: they are in the repository for the sample club.
DEV_SECRETS=(
  bmi8ORL4kjbhQKLulmSDmWBprZyRDpYffvjDMkxz
  AW0A7FNNXqZfWTk0zsHy7DwOP2XynBcE4725sfwa
  pPZPWT0jvsjv8zNccdX2hyinCnSlQ5KDv674D6Gh
  dqgMoNKfpeVVScEuYjm9iE6uqkIAC7L8EGkebNma
)
[ -f "$file" ] || { say "no settings file at $file"; exit 1; }
mode=$(stat -c %a "$file")
if [ $((8#$mode & 8#077)) -ne 0 ]; then
  say "$file is readable by others (mode $mode); chmod 600 it: it holds the signing secrets"
  exit 1
fi
refused=0
for key in TERRACE_SECRET_PENALTY TERRACE_SECRET_VOTING_READ TERRACE_SECRET_VOTE TERRACE_SECRET_SEASON_VOTE; do
  value=$(sed -n "s/^$key=//p" "$file" | tail -1)
  [ -z "${!key:-}" ] || value=${!key}
  if ! [[ "$value" =~ ^[A-Za-z0-9]{40}$ ]]; then
    say "$key is missing or not 40 letters and digits in $file"
    refused=1
    continue
  fi
  for dev in "${DEV_SECRETS[@]}"; do
    if [ "$value" = "$dev" ]; then
      if [ "${TERRACE_INSECURE_DEV_SECRETS:-0}" = 1 ]; then
        say "WARNING: $key is the public development secret (allowed by --insecure-dev-secrets)"
      else
        say "$key in $file is the public development secret of content/dev.settings: anyone could sign"
        say "goals and votes with it. Give the deployment its own secrets (delete the file and run-local.sh"
        say "makes new ones), or start with --insecure-dev-secrets for a try on this machine only."
        refused=1
      fi
    fi
  done
done
exit "$refused"
