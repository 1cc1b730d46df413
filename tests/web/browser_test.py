#!/usr/bin/env python3
"""The browser's player as a fan meets it: terrace-service serves the club and the player
under /play/; headless Chromium (touch, a phone's viewport) opens the club's page, which
opens the penalty game. The menu must come up with every picture and look as the desktop
player's does; a tap on play and a swipe must score a goal that the service stores with a
valid signature; what the player saved must still be there after the page reloads. Then a
fan opens the match vote and votes: the service stores that one vote.

  browser_test.py --service BIN --host BIN --content DIR --play DIR --settings FILE

Exits 77 (skipped) when the browser's player has not been built or Chromium is missing."""

import argparse
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devtools import Browser  # noqa: E402
from png import grid_difference, read_png  # noqa: E402

SKIP = 77
# A season with one open match and no votes yet, so the fan's vote is the only one.
SEASON = """{
  "positions": {"GK": {"es": "Portero", "en": "Goalkeeper", "ca": "Porter", "eu": "Atezaina"},
                "DF": {"es": "Defensa", "en": "Defender", "ca": "Defensa", "eu": "Atzelaria"},
                "FW": {"es": "Delantero", "en": "Forward", "ca": "Davanter", "eu": "Aurrelaria"}},
  "squad": [
    {"id": "1", "name": "Iker Salvatierra", "number": "1", "position": "GK", "image": "{{SERVICE_URL}}/kzq/shared/Unity/Motm/headshots/01.png"},
    {"id": "2", "name": "Dani Ferr\u00e1n", "number": "2", "position": "DF", "image": "{{SERVICE_URL}}/kzq/shared/Unity/Motm/headshots/02.png"},
    {"id": "7", "name": "Hugo Mar\u00edn", "number": "7", "position": "FW", "image": "{{SERVICE_URL}}/kzq/shared/Unity/Motm/headshots/07.png"},
    {"id": "9", "name": "Unai Goikoetxea", "number": "9", "position": "FW", "image": "{{SERVICE_URL}}/kzq/shared/Unity/Motm/headshots/09.png"}
  ],
  "matches": [
    {"targetName": "J09", "gameId": "9", "homeTeam": "DMV", "awayTeam": "TAR",
     "title": {"es": "Jornada 9", "en": "Matchday 9", "ca": "Jornada 9", "eu": "9. jardunaldia"},
     "startHours": -24, "endHours": 48, "players": ["1", "2", "7", "9"]}
  ],
  "season": []
}
"""
# Live mode on the open match, the instructions seen on an earlier visit.
VOTE_KEYS = "game_mode:i:0,current_game:s:J09,tutorial_complete:i:0"
PHONE = (540, 960)  # the page's phone frame, CSS pixels
MENU_LINES = ["Showing the main menu", "Downloaded All Images"]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def club_content(args, folder):
    """The sample club with the one-match season (hard links: no copy of the pictures)."""
    content = os.path.join(folder, "content")
    if subprocess.run(["cp", "-al", args.content, content], capture_output=True).returncode != 0:
        shutil.copytree(args.content, content)
    seed = os.path.join(content, "service", "voting_season.json")
    os.remove(seed)
    with open(seed, "w") as out:
        out.write(SEASON)
    return content


def start_service(args, folder):
    log = open(os.path.join(folder, "service.log"), "w+")
    process = subprocess.Popen([args.service, "--content", club_content(args, folder), "--web-player", args.play,
                                "--db", os.path.join(folder, "service.db"), "--listen", "127.0.0.1:0",
                                "--settings", args.settings], stdout=log, stderr=subprocess.STDOUT)
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        log.seek(0)
        found = re.search(r"listening on (http://\S+)", log.read())
        if found:
            return process, found.group(1), log
        if process.poll() is not None:
            log.seek(0)
            raise Failure("the service did not start:\n" + log.read()[-2000:])
        time.sleep(0.1)
    raise Failure("the service did not say where it listens")


def desktop_menu(args, url, folder):
    """The desktop player's penalty menu through terrace-host, and its log."""
    script = os.path.join(folder, "desktop.script")
    shot = os.path.join(folder, "desktop-menu.png")
    with open(script, "w") as out:
        out.write(f"at 4.0 screenshot {shot}\nat 4.2 quit\n")
    run = subprocess.run([args.host, "--data", os.path.join(folder, "desktop"), "open", "penalty",
                          "--user", "ana.ruiz@example.org", "Ana", "Ruiz", "--locale", "es-ES", "--service", url,
                          "--headless", "--script", script, "--settings", args.settings],
                         capture_output=True, text=True, timeout=120,
                         env=dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy"))
    check(os.path.exists(shot), "the desktop player wrote no menu picture:\n" + run.stdout[-2000:] + run.stderr[-2000:])
    return shot, run.stdout


def locate(browser, name):
    at = browser.evaluate(f"document.getElementById('player').contentWindow.terracePlayerModule.terraceLocate({name!r})")
    check(at is not None, f"no {name} on the player's screen")
    return at


def screen_to_page(browser, x, y):
    return browser.evaluate(
        f"document.getElementById('player').contentWindow.terracePlayerModule.terraceScreenToPage({x}, {y})")


def stored_keys(browser):
    text = browser.evaluate("document.getElementById('player').contentWindow.terracePlayerModule"
                            ".FS.readFile('/terrace/prefs', {encoding: 'utf8'})")
    keys = {}
    for line in (text or "").splitlines():
        parts = line.split("\t")
        if len(parts) == 3 and not line.startswith("#"):
            keys[parts[1]] = parts[2]
    return keys


def rows(database, table):
    try:
        with sqlite3.connect(f"file:{database}?mode=ro", uri=True) as db:
            return db.execute(f"SELECT COUNT(*) FROM {table}").fetchone()[0]
    except sqlite3.OperationalError:  # not made yet: the service makes its tables on first use
        return 0


def wait_for_ui(browser, name, timeout=60):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        at = browser.evaluate("document.getElementById('player').contentWindow.terracePlayerModule"
                              f".terraceLocate({name!r})")
        if at:
            return at
        browser.pump(0.25)
    raise Failure(f"no {name} on the player's screen within {timeout} s; the page said {browser.console[-15:]}")


def vote(args, url, folder, service_log):
    """A fan's vote on the open match: the vote and its confirmation tapped, stored once."""
    browser = Browser(args.chromium, width=1100, height=PHONE[1])
    try:
        browser.open(url + "/play/host.html?feature=voting&keys=" + VOTE_KEYS)
        browser.wait_for_console("Downloaded All Images", timeout=90)
        browser.pump(6.0)  # the wheel settles and the onboarding goes
        at = locate(browser, "voteButton")
        browser.tap(*at)
        browser.pump(0.6)  # the confirmation comes up
        browser.screenshot(os.path.join(folder, "browser-vote-tapped.png"), clip=(0, 0) + PHONE)
        print(f"vote button at {at}")
        browser.tap(*wait_for_ui(browser, "confirmVoteButton", timeout=10))
        deadline = time.monotonic() + 30
        while rows(os.path.join(folder, "service.db"), "voting_votes") == 0 and time.monotonic() < deadline:
            browser.pump(0.5)
        browser.pump(2.0)
        browser.screenshot(os.path.join(folder, "browser-voted.png"), clip=(0, 0) + PHONE)
        service_log.seek(0)
        posts = re.findall(r"POST /motm/score (\d+)", service_log.read())
        check(posts == ["200"], f"the vote's submissions: {posts}; the page said {browser.console[-20:]}")
        votes = rows(os.path.join(folder, "service.db"), "voting_votes")
        check(votes == 1, f"the service stored {votes} votes, not one")
        print("vote stored once with a valid signature")
    finally:
        browser.close()


def goals_stored(database):
    return rows(database, "penalty_goals")


def main():
    parser = argparse.ArgumentParser()
    for option in ("--service", "--host", "--content", "--play", "--settings"):
        parser.add_argument(option, required=True)
    parser.add_argument("--chromium", default="chromium")
    parser.add_argument("--keep", help="a folder to keep the pictures and logs in")
    args = parser.parse_args()
    if not os.path.exists(os.path.join(args.play, "terrace-web.wasm")):
        print(f"skipped: no browser's player in {args.play} (./dev web builds it)")
        return SKIP
    if not shutil.which(args.chromium):
        print("skipped: no Chromium (./dev web installs it)")
        return SKIP

    folder = args.keep or tempfile.mkdtemp(prefix="terrace-web-test-")
    os.makedirs(folder, exist_ok=True)
    service, url, service_log = start_service(args, folder)
    browser = None
    try:
        reference, desktop_log = desktop_menu(args, url, folder)
        for line in MENU_LINES:
            check(line in desktop_log, f"the desktop player did not log {line!r}")

        browser = Browser(args.chromium, width=1100, height=PHONE[1])
        browser.open(url + "/play/host.html?feature=penalty")
        started = time.monotonic()
        for line in MENU_LINES:
            browser.wait_for_console(line, timeout=90)
        print(f"menu with every picture {time.monotonic() - started:.2f} s after the page opened")
        browser.pump(1.0)
        shot = os.path.join(folder, "browser-menu.png")
        browser.screenshot(shot, clip=(0, 0) + PHONE)
        difference = grid_difference(read_png(reference), read_png(shot))
        print(f"menu against the desktop player's: mean grid difference {difference:.1f} of 255")
        check(difference < 16, f"the browser's menu does not look like the desktop's ({difference:.1f}); see {folder}")

        # A tap on play and a shot at goal, through the browser's touch events.
        before = len(browser.console)
        x, y = locate(browser, "playButton")
        browser.tap(x, y)
        browser.pump(2.5)
        x0, y0 = screen_to_page(browser, 540, 330)
        x1, y1 = screen_to_page(browser, 560, 800)
        browser.swipe(x0, y0, x1, y1, seconds=0.12, steps=6)
        deadline = time.monotonic() + 30
        while goals_stored(os.path.join(folder, "service.db")) == 0 and time.monotonic() < deadline:
            browser.pump(0.5)
        browser.screenshot(os.path.join(folder, "browser-goal.png"), clip=(0, 0) + PHONE)
        service_log.seek(0)
        posts = re.findall(r"POST /penalty/score (\d+)", service_log.read())
        check(posts and all(status == "200" for status in posts),
              f"the goal's submission was not accepted: {posts}; the page said {browser.console[before:][-20:]}")
        check(goals_stored(os.path.join(folder, "service.db")) >= 1, "the service stored no goal")
        print(f"goal stored with a valid signature ({len(posts)} submission(s), all 200)")

        # What the player saved is still there after a reload (IndexedDB).
        browser.pump(1.5)
        saved = stored_keys(browser)
        check(saved, "the player saved no preference")
        browser.evaluate("document.getElementById('player').contentWindow.location.reload()")
        mark = len(browser.console)
        browser.wait_for_console(MENU_LINES[0], timeout=90, start=mark)
        again = stored_keys(browser)
        lost = {k: v for k, v in saved.items() if again.get(k) != v}
        check(not lost, f"keys lost or changed by a reload: {lost}")
        print(f"{len(saved)} preference keys survived a reload of the page")
        browser.close()
        browser = None

        vote(args, url, folder, service_log)
        return 0
    except Failure as failure:
        print("FAILED: " + str(failure))
        if browser:
            print("last lines of the page:\n  " + "\n  ".join(browser.console[-25:]))
        return 1
    finally:
        if browser:
            browser.close()
        service.terminate()
        try:
            service.wait(timeout=10)
        except subprocess.TimeoutExpired:
            service.kill()
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
