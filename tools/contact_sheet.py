#!/usr/bin/env python3
"""Renders the sprite sheet and the font into one PNG contact sheet.

    tools/contact_sheet.py [des.txt] [charset.txt] [out.png]

Defaults: data/des.txt, data/charset.txt, docs/contact-sheet.png. The files
are read the way the game reads them: sprite pixel characters 4 to 19 of each
line, '0' to '?' being colour_table indices; glyph rows as hexadecimal pairs
in characters 2 to 17. Python standard library only.
"""
import pathlib
import sys

from png import png_bytes

ROOT = pathlib.Path(__file__).resolve().parent.parent

COLOUR_TABLE = [0x00, 0x03, 0x1C, 0x3F, 0xE0, 0xF3, 0xF0, 0xFF,
                0x00, 0x03, 0x1C, 0x3F, 0xE0, 0xF3, 0xFC, 0xFF]
BACKGROUND = (0, 0, 0)
GRID = (48, 48, 64)
HALF_LINE = (96, 40, 40)  # marks sheet row 8: figures above, digits only below
LABEL = (150, 150, 170)


def rgb332(v):
    widen = lambda c: (c << 5) | (c << 2) | (c >> 1)
    return (widen((v >> 5) & 7), widen((v >> 2) & 7), (v & 3) * 85)


def read_sprites(path):
    lines = pathlib.Path(path).read_text().split("\n")
    sprites = []
    for s in range(40):
        rows = []
        for r in range(16):
            line = lines[s * 17 + r]
            rows.append([COLOUR_TABLE[ord(ch) - 48] if '0' <= ch <= '?' else 0 for ch in line[4:20]])
        sprites.append(rows)
    return sprites


def read_font(path):
    hexval = lambda ch: int(ch, 16) if ch in "0123456789ABCDEF" else 0
    glyphs = {}
    for code, line in zip(range(32, 128), pathlib.Path(path).read_text().split("\n")):
        glyphs[code] = [16 * hexval(line[2 + 2 * j]) + hexval(line[3 + 2 * j]) for j in range(8)]
    return glyphs


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [[BACKGROUND] * width for _ in range(height)]

    def block(self, x, y, w, h, colour):
        for yy in range(max(0, y), min(self.height, y + h)):
            row = self.pixels[yy]
            for xx in range(max(0, x), min(self.width, x + w)):
                row[xx] = colour

    def frame(self, x, y, w, h, colour):
        self.block(x, y, w, 1, colour)
        self.block(x, y + h - 1, w, 1, colour)
        self.block(x, y, 1, h, colour)
        self.block(x + w - 1, y, 1, h, colour)

    def text(self, glyphs, x, y, text, colour, scale=1):
        for i, ch in enumerate(text):
            rows = glyphs.get(ord(ch), [0] * 8)
            for r, bits in enumerate(rows):
                for c in range(8):
                    if bits & (128 >> c):
                        self.block(x + (8 * i + c) * scale, y + r * scale, scale, scale, colour)

    def png(self):
        return png_bytes(self.pixels)


def main():
    des = sys.argv[1] if len(sys.argv) > 1 else ROOT / "data" / "des.txt"
    charset = sys.argv[2] if len(sys.argv) > 2 else ROOT / "data" / "charset.txt"
    out = pathlib.Path(sys.argv[3] if len(sys.argv) > 3 else ROOT / "docs" / "contact-sheet.png")
    sprites, glyphs = read_sprites(des), read_font(charset)

    zoom, cell, columns = 4, 16 * 4 + 12, 10  # sprites: 16 x 16 cells at 4x
    sprite_rows = 4
    label_h = 12
    gzoom, gcell, gcolumns = 3, 8 * 3 + 4, 16  # glyphs: 8 x 8 at 3x
    margin = 8
    width = margin * 2 + columns * cell
    sprites_h = sprite_rows * (cell + label_h)
    glyphs_top = margin + sprites_h + margin
    samples_top = glyphs_top + 6 * gcell + margin
    samples = ["ZENTHARAX  <wave 3>  score 001234",
               "The quick brown fox jumps over the lazy dog.",
               "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~  0123456789"]
    height = samples_top + len(samples) * 20 + margin
    canvas = Canvas(width, height)

    for s, rows in enumerate(sprites):
        x0 = margin + (s % columns) * cell
        y0 = margin + (s // columns) * (cell + label_h)
        canvas.text(glyphs, x0 + 2, y0, f"{s}", LABEL)
        top = y0 + label_h
        canvas.frame(x0, top, 16 * zoom + 4, 16 * zoom + 4, GRID)
        canvas.block(x0 + 1, top + 2 + 8 * zoom, 16 * zoom + 2, 1, HALF_LINE)
        for r in range(16):
            for c in range(16):
                if rows[r][c]:
                    canvas.block(x0 + 2 + c * zoom, top + 2 + r * zoom, zoom, zoom, rgb332(rows[r][c]))

    for i, code in enumerate(range(32, 128)):
        x0 = margin + (i % gcolumns) * gcell
        y0 = glyphs_top + (i // gcolumns) * gcell
        canvas.frame(x0, y0, 8 * gzoom + 2, 8 * gzoom + 2, GRID)
        for r, bits in enumerate(glyphs[code]):
            for c in range(8):
                if bits & (128 >> c):
                    canvas.block(x0 + 1 + c * gzoom, y0 + 1 + r * gzoom, gzoom, gzoom, (255, 255, 255))

    for i, line in enumerate(samples):
        canvas.text(glyphs, margin, samples_top + i * 20, line, (255, 255, 255), scale=2)

    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(canvas.png())
    print(out)


if __name__ == "__main__":
    main()
