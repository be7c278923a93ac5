#!/usr/bin/env python3
"""Checks that every include in src/ points down a layer, never up or sideways.

The folders of src/ are layers, bottom first. A file may include its own
folder and any folder on a lower layer; rooms that share a layer know nothing
of each other. Prints each offending include and exits 1.

  tools/check_layers.py            check
  tools/check_layers.py --graph    the include count between folders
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
]
RANK = {room: rank for rank, rooms in enumerate(LAYERS) for room in rooms}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"', re.MULTILINE)


def includes(src):
    """(from folder, to folder, file) for every include between folders."""
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        room = path.relative_to(src).parts[0]
        for target in INCLUDE.findall(path.read_text()):
            yield room, target, path


def main():
    src = Path(__file__).resolve().parent.parent / "src"
    found = list(includes(src))
    if "--graph" in sys.argv[1:]:
        for (room, target), n in sorted(Counter((a, b) for a, b, _ in found if a != b).items()):
            print(f"{room:>8} -> {target:<8} {n}")
        return 0
    bad = 0
    for room, target, path in found:
        if room == target:
            continue
        if room not in RANK or target not in RANK:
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
