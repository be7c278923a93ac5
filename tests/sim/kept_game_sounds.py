#!/usr/bin/env python3
"""Games the simulator's bot plays and keeps in the hall of fame, watched in
the simulator: each replay ends on its recorded fingerprints (the sound
starts' among them), starts voices above level 0, and starts exactly what the
whole run started over the same polls, the polls counted from the game's own
start. A game begun over what the last one left sounding opens with it.

usage: kept_game_sounds.py path/to/zentharax-sim
"""

import os
import re
import subprocess
import sys
import tempfile

PASSES = 16000


def starts(output):
    """The --sounds lines: (poll, what was started)."""
    found = []
    for line in output.splitlines():
        if line.startswith("poll "):
            _, poll, what = line.split(" ", 2)
            found.append((int(poll), what))
    return found


def where_in_run(whole, game, polls, skip_first=False):
    """The run's poll at which the game's starts are the run's over its polls,
    the game's first start fixing it; None if nowhere."""
    first_poll, first_what = game[0]
    skip = 1 if skip_first else 0
    for begin in (poll - first_poll for poll, what in whole if what == first_what and poll >= first_poll):
        if [(p - begin, w) for p, w in whole if begin + skip <= p < begin + polls] == game:
            return begin
    return None


def fields(what):
    """'voice 0 level 2 frequency 14 ...' as {'voice': 0.0, 'level': 2.0, ...}."""
    words = what.split()
    return {words[i]: float(words[i + 1]) for i in range(0, len(words) - 1, 2) if words[i] != "sample"}


def went_on(whole, begin, what):
    """Whether the run's last start of that voice (or sample) up to the game's
    beginning went on into what it opened with: the same sweep, no louder,
    no longer; a sample's same last entry."""
    kind = what.split()[0]
    earlier = [w for p, w in whole if p <= begin and w.split()[0] == kind
               and (kind == "sample" or w.split()[1] == what.split()[1])]
    if not earlier:
        return False
    last, now = earlier[-1].split(), what.split()
    if kind == "sample":
        pos, length, now_pos, now_length = int(last[2]), int(last[4]), int(now[2]), int(now[4])
        return now_pos >= pos and now_pos + now_length == pos + length
    started, carried = fields(earlier[-1]), fields(what)
    return (started["decay"] == carried["decay"] and started["slide"] == carried["slide"]
            and 0 < carried["level"] <= started["level"] and 0 < carried["duration"] <= started["duration"])


def main():
    sim = sys.argv[1]
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, XDG_DATA_HOME=home)
        run = subprocess.run([sim, "--bot", "--passes", str(PASSES), "--keep-scores", "--sounds"],
                             env=env, capture_output=True, text=True, check=True)
        whole = starts(run.stdout)
        kept_dir = os.path.join(home, "zentharax")
        replays = sorted(f for f in os.listdir(kept_dir) if f.endswith(".replay"))
        if len(replays) < 2:
            sys.exit(f"kept_game_sounds: {len(replays)} games kept in {PASSES} passes, expected 2 or more")
        games_over_sounds = 0
        for name in replays:
            watched = subprocess.run([sim, "--replay", os.path.join(kept_dir, name), "--sounds"],
                                     env=env, capture_output=True, text=True)
            if watched.returncode != 0:
                sys.exit(f"kept_game_sounds: {name}: status {watched.returncode}: {watched.stderr.strip()}")
            ended = re.search(r"the replay ended on its recorded fingerprints, (\d+) polls: .* starts [0-9a-f]{16}$",
                              watched.stdout, re.M)
            if not ended:
                sys.exit(f"kept_game_sounds: {name}: no line of the fingerprints it ended on")
            polls = int(ended.group(1))
            game = starts(watched.stdout)
            if not any(" level " in what and int(what.split()[3]) > 0 for _, what in game):
                sys.exit(f"kept_game_sounds: {name}: no voice started above level 0")
            begin = where_in_run(whole, game, polls)
            if begin is None:
                # Begun in a pass (Space after a game over): what the last
                # game left sounding opens it before its first pass, then
                # come its own starts; the run's starts in the pass before
                # are in that opening if they still sound.
                carried = [what for poll, what in game if poll == 0]
                begin = where_in_run(whole, [(p, w) for p, w in game if p > 0], polls, skip_first=True)
                if not carried or begin is None:
                    sys.exit(f"kept_game_sounds: {name}: its {len(game)} sound starts are not those of the run")
                for what in carried:
                    if not went_on(whole, begin, what):
                        sys.exit(f"kept_game_sounds: {name}: it opens with {what!r}, which nothing in the run left sounding")
                games_over_sounds += 1
            print(f"{name}: {polls} polls, {len(game)} sound starts as in the run")
        if games_over_sounds == 0:
            sys.exit("kept_game_sounds: no game began over sounds the last one left")


main()
