#!/usr/bin/env bash
# Two fans on one match, each with their own terrace-host and terrace-player (their own
# data folder, hence their own identity) against one terrace-service. The second fan
# votes first; then, while its player stays open, the first fan votes for another
# player; the second fan's next match list (after a return to the club app) shows the
# changed percentages on its card. A third host on the second fan's data folder is
# refused while that fan's host runs.
# Usage: two_fans_one_match.sh SERVICE HOST PLAYER REGION_DIFF CONTENT SETTINGS SCRIPTS WORKDIR
set -u
# shellcheck source=../support/service.sh
. "$(dirname "$0")/../support/service.sh"
service=$1 host=$2 player=$3 region_diff=$4 content=$5 settings=$6 scripts=$7 work=$8
rm -rf "$work" && mkdir -p "$work"
cd "$work" || exit 1

# The sample content with a season of one open match and no votes yet, so that the
# percentages go from 100 to 50. Hard links: no copy of the pictures.
cp -al "$content" content 2>/dev/null || cp -r "$content" content
rm -f content/service/voting_season.json
cat >content/service/voting_season.json <<'SEED'
{
  "positions": {"GK": {"es": "Portero", "en": "Goalkeeper", "ca": "Porter", "eu": "Atezaina"},
                "DF": {"es": "Defensa", "en": "Defender", "ca": "Defensa", "eu": "Atzelaria"},
                "FW": {"es": "Delantero", "en": "Forward", "ca": "Davanter", "eu": "Aurrelaria"}},
  "squad": [
    {"id": "1", "name": "Iker Salvatierra", "number": "1", "position": "GK", "image": "{{SERVICE_URL}}/kzq/shared/Unity/Motm/headshots/01.png"},
    {"id": "2", "name": "Dani Ferrán", "number": "2", "position": "DF", "image": "{{SERVICE_URL}}/kzq/shared/Unity/Motm/headshots/02.png"},
    {"id": "7", "name": "Hugo Marín", "number": "7", "position": "FW", "image": "{{SERVICE_URL}}/kzq/shared/Unity/Motm/headshots/07.png"},
    {"id": "9", "name": "Unai Goikoetxea", "number": "9", "position": "FW", "image": "{{SERVICE_URL}}/kzq/shared/Unity/Motm/headshots/09.png"}
  ],
  "matches": [
    {"targetName": "J09", "gameId": "9", "homeTeam": "DMV", "awayTeam": "TAR", "title": {"es": "Jornada 9", "en": "Matchday 9", "ca": "Jornada 9", "eu": "9. jardunaldia"},
     "startHours": -24, "endHours": 48, "players": ["1", "2", "7", "9"]}
  ],
  "season": []
}
SEED

"$service" --content content --db service.db --listen 127.0.0.1:0 --settings "$settings" >service.log 2>&1 &
service_pid=$!
host_b=""
trap 'kill "$service_pid" 2>/dev/null; [ -n "$host_b" ] && kill "$host_b" 2>/dev/null; wait 2>/dev/null' EXIT
url=$(wait_for_url service.log)
[ -n "$url" ] || { cat service.log; echo "FAIL: the service did not start"; exit 1; }

export TERRACE_PLAYER="$player"
for fan in fan-a fan-b; do
  # Live mode on the open match; the instructions were seen on an earlier visit.
  "$host" --data "$fan" prefs set game_mode int 0 &&
    "$host" --data "$fan" prefs set current_game string J09 &&
    "$host" --data "$fan" prefs set tutorial_complete int 0 || { echo "FAIL: cannot write $fan's keys"; exit 1; }
done
open_vote() {  # FAN SCRIPT [host options]
  local fan=$1 script=$2
  shift 2
  "$host" --data "$fan" open voting --service "$url" --settings "$settings" --headless --script "$scripts/$script" "$@"
}
fail=0
choice() { sed -n 's/^Setting J09 to //p' "$1" | tail -1; }

# The second fan votes first.
open_vote fan-b fan_votes.script >fan-b-votes.log 2>&1 || { echo "FAIL: the second fan's first visit failed"; fail=1; }
grep -q "^Request Complete" fan-b-votes.log || { echo "FAIL: the second fan's vote was not accepted"; fail=1; }
[ $fail -eq 0 ] || { tail -30 fan-b-votes.log; exit 1; }

# The second fan opens the vote again and keeps it open, leaving for the club app once
# and coming back; the first fan votes while it is open.
open_vote fan-b fan_watches.script --then voting >fan-b-watches.log 2>&1 &
host_b=$!
for _ in $(seq 1 300); do
  [ -f before-again.png ] && break
  kill -0 "$host_b" 2>/dev/null || break
  sleep 0.1
done
[ -f before-again.png ] || { tail -30 fan-b-watches.log; echo "FAIL: the second fan's player showed nothing"; exit 1; }
# Another club app on the second fan's folder is turned away; the fan's host goes on.
"$host" --data fan-b open voting --headless --seconds 1 >intruder.log 2>&1
intruder=$?
[ $intruder -eq 1 ] && grep -q "another terrace-host is running on the data folder" intruder.log ||
  { cat intruder.log; echo "FAIL: a second host on the same data folder was not refused (exit $intruder)"; fail=1; }
open_vote fan-a fan_votes_another.script >fan-a.log 2>&1 || { echo "FAIL: the first fan's visit failed"; fail=1; }
grep -q "^Request Complete" fan-a.log || { echo "FAIL: the first fan's vote was not accepted"; fail=1; }
wait "$host_b"
rc_b=$?
host_b=""
grep -E '^host:' fan-b-watches.log

[ $rc_b -eq 0 ] || { echo "FAIL: the second fan's host exited with $rc_b"; fail=1; }
grep -q "host: open voting again: scene_id=3, from_unity=1" fan-b-watches.log ||
  { echo "FAIL: the second fan did not come back to the vote"; fail=1; }
first=$(choice fan-a.log) second=$(choice fan-b-votes.log)
echo "the second fan voted for $second, the first for $first"
[ -n "$first" ] && [ "$first" != "$second" ] || { echo "FAIL: the fans did not vote for two players"; fail=1; }
# The order the service saw: the first fan's vote before the second fan's last match list.
last_vote=$(grep -n '^POST /motm/score 200' service.log | tail -1 | cut -d: -f1)
last_list=$(grep -n '^GET /motm/targets 200' service.log | tail -1 | cut -d: -f1)
votes=$(grep -c '^POST /motm/score 200' service.log)
[ "$votes" = "2" ] || { echo "FAIL: the service accepted $votes votes, not 2"; fail=1; }
[ -n "$last_vote" ] && [ -n "$last_list" ] && [ "$last_list" -gt "$last_vote" ] ||
  { echo "FAIL: the second fan's last match list came before the first fan's vote (a slow machine?)"; fail=1; }

# The percentage on the card in the frame (the second fan's own choice), under its photo
# (x y width height in the 1080 x 1920 screenshot; it moves with the voting wheel's layout):
# the same within each visit, changed between them.
region="160 1410 180 85"
diff_of() { "$region_diff" "$1" "$2" $region | cut -d' ' -f1; }
for pair in "before.png before-again.png" "after.png after-again.png"; do
  set -- $pair
  [ -f "$1" ] && [ -f "$2" ] || { echo "FAIL: missing screenshot $1 or $2"; fail=1; continue; }
  [ "$(diff_of "$1" "$2")" = "0" ] || { echo "FAIL: the percentage was still moving in $1"; fail=1; }
done
if [ -f before.png ] && [ -f after.png ]; then
  changed=$(diff_of before.png after.png)
  echo "the percentage's pixels that changed: $changed"
  [ "${changed:-0}" -gt 0 ] || { echo "FAIL: the second fan's percentages did not change"; fail=1; }
fi
[ $fail -eq 0 ] || { tail -30 fan-b-watches.log; exit 1; }
echo "PASS: the second fan saw the first fan's vote in its percentages"
