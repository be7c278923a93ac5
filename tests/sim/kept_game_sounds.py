#!/usr/bin/env python3
"""Games the simulator's bot plays and keeps in the hall of fame, watched in
the simulator: each replay ends on its recorded fingerprints (the sound
starts' among them), starts voices above level 0, and starts exactly what the
whole run started over the same polls, the polls counted from the game's own
start.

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
            # The game's first start in the run fixes where the game began; the
            # first game's new-game notes came before its first pass, and are
            # left out of both.
            first_poll, first_what = game[0]
            matches = [poll - first_poll for poll, what in whole if what == first_what and poll >= first_poll]
            if not any(
                    [(p - begin, w) for p, w in whole if begin + first_poll <= p < begin + polls] == game
                    for begin in matches):
                sys.exit(f"kept_game_sounds: {name}: its {len(game)} sound starts are not those of the run")
            print(f"{name}: {polls} polls, {len(game)} sound starts as in the run")


main()
