#!/usr/bin/env python3
"""Writes the Windows icon (.ico) from the game's own icon pictures.

  tools/windows/make_ico.py ICONS_DIR OUT.ico

ICONS_DIR is a hicolor tree (data/icons/hicolor): each NxN/apps/zentharax.png
becomes one image of the icon, as PNG, which Windows reads at every size
since Vista. The PNGs must be square RGBA of at most 256 x 256.
"""
import pathlib
import struct
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_size(data, name):
    """Width and height from the header of an 8-bit RGBA PNG."""
    if data[:8] != PNG_SIGNATURE or data[12:16] != b"IHDR":
        raise SystemExit(f"make_ico: {name} is not a PNG")
    width, height, depth, colour_type = struct.unpack(">IIBB", data[16:26])
    if (depth, colour_type) != (8, 6):
        raise SystemExit(f"make_ico: {name} is not 8-bit RGBA")
    if width != height or not 1 <= width <= 256:
        raise SystemExit(f"make_ico: {name} is {width} x {height}, not square up to 256")
    return width


def ico_bytes(pngs):
    """An ICONDIR, one ICONDIRENTRY per picture, then the pictures; 256 is
    written as 0, as the format has it."""
    header = struct.pack("<HHH", 0, 1, len(pngs))
    offset = len(header) + 16 * len(pngs)
    entries, images = b"", b""
    for size, data in pngs:
        side = size % 256
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        images += data
        offset += len(data)
    return header + entries + images


def main():
    if len(sys.argv) != 3:
        raise SystemExit("usage: make_ico.py ICONS_DIR OUT.ico")
    pngs = []
    for path in pathlib.Path(sys.argv[1]).glob("*/apps/zentharax.png"):
        data = path.read_bytes()
        pngs.append((png_size(data, path), data))
    if not pngs:
        raise SystemExit(f"make_ico: no */apps/zentharax.png in {sys.argv[1]}")
    pathlib.Path(sys.argv[2]).write_bytes(ico_bytes(sorted(pngs)))


if __name__ == "__main__":
    main()
