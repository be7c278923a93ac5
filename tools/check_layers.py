#!/usr/bin/env python3
"""Checks that every include in src/ and in the programs beside it (sim/,
server/, net/) points down a layer, never up or sideways.

The folders of src/ are layers, bottom first, and the programs built on the
game, the simulator (sim/), the score server (server/) and the network
helper (net/), are the top one. A file may include its own folder and any
folder on a lower layer; rooms that share a layer know nothing of each
other, and nothing includes a program's own files but the program itself.
Prints each offending include and exits 1.

  tools/check_layers.py            check
  tools/check_layers.py --graph    the include count between folders
  tools/check_layers.py --root DIR check the tree at DIR instead
"""
import re
import sys
from collections import Counter
from pathlib import Path

LAYERS = [
    ["platform", "parsing"],
    ["state", "net"],
    ["gfx", "sound", "input"],
    ["world"],
    ["enemies"],
    ["ship"],
    ["screens"],
    ["replay"],
    ["scores"],
    ["app"],
    ["sim/", "server/", "net/"],
]
# The programs' folders beside src/; their files are the rooms "NAME/", apart
# from src/'s folders of the same name.
PROGRAMS = ["sim", "server", "net"]
RANK = {room: rank for rank, rooms in enumerate(LAYERS) for room in rooms}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"', re.MULTILINE)
# A path that climbs out of its folder would pass for the folder's own.
CLIMBING = re.compile(r'^\s*#\s*include\s+"[^"]*\.\./', re.MULTILINE)


def includes(root):
    """(from folder, to folder, file) for every include between folders."""
    places = [(root / "src", None)] + [(root / program, program) for program in PROGRAMS]
    for top, program in places:
        for path in sorted(top.rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            room = program + "/" if program else path.relative_to(top).parts[0]
            text = path.read_text()
            for target in INCLUDE.findall(text):
                yield room, target, path
            if CLIMBING.search(text):
                yield room, "..", path


def main():
    args = sys.argv[1:]
    root = Path(args[args.index("--root") + 1]) if "--root" in args else Path(__file__).resolve().parent.parent
    found = list(includes(root))
    if "--graph" in args:
        for (room, target), n in sorted(Counter((a, b) for a, b, _ in found if a != b and b != "..").items()):
            print(f"{room:>8} -> {target:<8} {n}")
        return 0
    bad = 0
    for room, target, path in found:
        if room == target:
            continue
        if target == "..":
            print(f"{path}: an include that climbs out of its folder with '..'")
            bad += 1
        elif target in PROGRAMS and target not in RANK:
            print(f"{path}: includes the program {target}/, whose files are its own")
            bad += 1
        elif room not in RANK or target not in RANK:
            print(f"{path}: folder '{room if room not in RANK else target}' has no layer")
            bad += 1
        elif RANK[target] >= RANK[room]:
            print(f"{path}: includes {target}/, which is not below {room}/")
            bad += 1
    if bad:
        print(f"{bad} include(s) against the layers (bottom first): "
              + " < ".join("/".join(rooms) for rooms in LAYERS))
        return 1
    print("layers: every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
