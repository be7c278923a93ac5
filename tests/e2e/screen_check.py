#!/usr/bin/env python3
"""Pixel checks of the game's screenshots against what the font file says.

Usage (a screenshot is any picture ImageMagick reads, the game's 320 x 240
or a whole multiple of it; CHARSET is charset.txt):
  screen_check.py text SHOT CHARSET COL ROW TEXT [R,G,B]
      the cells from (COL, ROW) show TEXT: glyph pixels in the colour
      (white by default), the others black
  screen_check.py gone SHOT CHARSET COL ROW TEXT
      not one of those cells shows its character
  screen_check.py shown SHOT CHARSET COL ROW TEXT
      at least one of those cells shows its character (the game may draw
      over the others)
  screen_check.py title SHOT CHARSET
      rows 8 to 23: "ZENTHARAX" in yellow, each glyph row twice, from cell
      14, on red in rows 8 to 22 and black in row 23
  screen_check.py same SHOT1 SHOT2 FIRST_ROW LAST_ROW
      the two pictures agree in those rows
  screen_check.py differs SHOT1 SHOT2 FIRST_ROW LAST_ROW
      the two pictures disagree somewhere in those rows
  screen_check.py pixels SHOT X,Y=R,G,B|X,Y!=R,G,B...
      each pixel is (=) or is not (!=) that colour
  screen_check.py size SHOT WIDTHxHEIGHT
      the picture has that size
  screen_check.py crisp SHOT SCALE LEFT TOP WIDTH HEIGHT
      the area of WIDTH x HEIGHT picture pixels from (LEFT, TOP) is made of
      SCALE x SCALE blocks of one colour each (a whole-number enlargement
      with nearest pixels: no blending, no uneven rows or columns), and is
      not all one colour
  screen_check.py beam SHOT FIRST_ROW LAST_ROW FIRST_COL LENGTH
      one of those rows has LENGTH or more pixels of one colour, not black,
      from FIRST_COL on: a laser beam (it has gaps and one colour a frame)
Each prints what differs and exits 1 when the check fails.
"""
import subprocess
import sys

WHITE = (255, 255, 255)
YELLOW = (255, 255, 0)
RED = (255, 0, 0)
BLACK = (0, 0, 0)


def load(path):
    """(width, height, rows of (r, g, b)) of a picture; a window that shows
    the game scaled up by a whole factor is read back at 320 x 240."""
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True, capture_output=True, text=True).stdout
    width, height = (int(v) for v in size.split())
    scale = []
    if width > 320 and width % 320 == 0 and height == width // 320 * 240:
        width, height, scale = 320, 240, ["-sample", "320x240"]
    pixels = subprocess.run(["convert", path, *scale, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    rows = [[tuple(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)] for y in range(height)]
    return width, height, rows


def load_font(path):
    """Glyph bits per character code: 8 rows of 8 booleans, left pixel first."""
    def digit(ch):
        return "0123456789ABCDEF".find(ch) if ch in "0123456789ABCDEF" else 0

    font = {}
    with open(path, "rb") as f:
        lines = f.read().decode("latin-1").splitlines()
    for code in range(32, 128):
        line = lines[code - 32] if code - 32 < len(lines) else ""
        line = line.ljust(18, "0")
        rows = []
        for j in range(8):
            value = 16 * digit(line[2 + 2 * j]) + digit(line[3 + 2 * j])
            rows.append([bool(value & (128 >> k)) for k in range(8)])
        font[code] = rows
    return font


def colour(text):
    return tuple(int(v) for v in text.split(","))


def cell_errors(rows, font, col, row, ch, fg):
    errors = []
    for r in range(8):
        for c in range(8):
            x, y = col * 8 + c, row * 8 + r
            want = fg if font[ord(ch)][r][c] else BLACK
            if rows[y][x] != want:
                errors.append(f"({x},{y}) is {rows[y][x]}, not {want}")
    return errors


def check_text(shot, charset, col, row, text, fg=WHITE):
    _, _, rows = load(shot)
    font = load_font(charset)
    errors = []
    for i, ch in enumerate(text):
        errors += cell_errors(rows, font, col + i, row, ch, fg)
    return errors


def check_gone(shot, charset, col, row, text):
    _, _, rows = load(shot)
    font = load_font(charset)
    return [f"cell {col + i} still shows {ch!r}" for i, ch in enumerate(text)
            if ch != " " and not cell_errors(rows, font, col + i, row, ch, WHITE)]


def check_shown(shot, charset, col, row, text):
    _, _, rows = load(shot)
    font = load_font(charset)
    if any(ch != " " and not cell_errors(rows, font, col + i, row, ch, WHITE) for i, ch in enumerate(text)):
        return []
    return [f"no cell from ({col}, {row}) shows its character of {text!r}"]


def check_title(shot, charset):
    _, _, rows = load(shot)
    font = load_font(charset)
    title = "ZENTHARAX"
    errors = []
    for y in range(8, 24):
        for x in range(320):
            cell = x // 8 - 14
            letter = 0 <= cell < len(title) and font[ord(title[cell])][(y - 8) // 2][x % 8]
            want = YELLOW if letter else (RED if y <= 22 else BLACK)
            if rows[y][x] != want:
                errors.append(f"({x},{y}) is {rows[y][x]}, not {want}")
    if not any(font[ord(ch)][r][c] for ch in title for r in range(8) for c in range(8)):
        errors.append("the font has no pixels for the title")
    return errors


def check_same(shot1, shot2, first, last):
    _, _, a = load(shot1)
    _, _, b = load(shot2)
    return [f"({x},{y}) {a[y][x]} against {b[y][x]}" for y in range(first, last + 1) for x in range(len(a[y]))
            if a[y][x] != b[y][x]]


def check_differs(shot1, shot2, first, last):
    return [] if check_same(shot1, shot2, first, last) else [f"rows {first} to {last} are the same"]


def check_pixels(shot, conditions):
    _, _, rows = load(shot)
    errors = []
    for condition in conditions:
        where, negated, want = condition.partition("!=") if "!=" in condition else condition.partition("=")
        x, y = (int(v) for v in where.split(","))
        want = colour(want)
        if (rows[y][x] == want) == (negated == "!="):
            errors.append(f"({x},{y}) is {rows[y][x]}, {'expected anything but' if negated == '!=' else 'not'} {want}")
    return errors


def check_size(shot, size):
    width, height = (int(v) for v in subprocess.run(["identify", "-format", "%w %h", shot], check=True,
                                                     capture_output=True, text=True).stdout.split())
    return [] if f"{width}x{height}" == size else [f"the picture is {width}x{height}, not {size}"]


def check_crisp(shot, scale, left, top, width, height):
    size = subprocess.run(["identify", "-format", "%w %h", shot], check=True, capture_output=True, text=True).stdout
    shot_width, shot_height = (int(v) for v in size.split())
    if left + width * scale > shot_width or top + height * scale > shot_height:
        return [f"a {width * scale}x{height * scale} area at ({left},{top}) is outside the {shot_width}x{shot_height} picture"]
    pixels = subprocess.run(["convert", shot, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout
    at = lambda x, y: pixels[(y * shot_width + x) * 3:(y * shot_width + x) * 3 + 3]
    errors = []
    for y in range(top, top + height * scale):
        for x in range(left, left + width * scale):
            block = at(left + (x - left) // scale * scale, top + (y - top) // scale * scale)
            if at(x, y) != block:
                errors.append(f"({x},{y}) is {tuple(at(x, y))}, not its block's {tuple(block)}")
    if not errors and len({at(x, y) for y in range(top, top + height * scale, scale)
                           for x in range(left, left + width * scale, scale)}) < 2:
        errors.append("the area is all one colour")
    return errors


def check_beam(shot, first, last, first_col, length):
    _, _, rows = load(shot)
    best = 0
    for y in range(first, last + 1):
        counts = {}
        for pixel in rows[y][first_col:]:
            if pixel != BLACK:
                counts[pixel] = counts.get(pixel, 0) + 1
        best = max([best, *counts.values()])
    return [] if best >= length else [f"no beam: at most {best} pixels of one colour in a row, not {length}"]


def main(argv):
    command, args = argv[1], argv[2:]
    if command == "text":
        errors = check_text(args[0], args[1], int(args[2]), int(args[3]), args[4], *(colour(a) for a in args[5:6]))
    elif command == "gone":
        errors = check_gone(args[0], args[1], int(args[2]), int(args[3]), args[4])
    elif command == "shown":
        errors = check_shown(args[0], args[1], int(args[2]), int(args[3]), args[4])
    elif command == "title":
        errors = check_title(args[0], args[1])
    elif command == "same":
        errors = check_same(args[0], args[1], int(args[2]), int(args[3]))
    elif command == "differs":
        errors = check_differs(args[0], args[1], int(args[2]), int(args[3]))
    elif command == "size":
        errors = check_size(args[0], args[1])
    elif command == "pixels":
        errors = check_pixels(args[0], args[1:])
    elif command == "crisp":
        errors = check_crisp(args[0], *(int(a) for a in args[1:6]))
    elif command == "beam":
        errors = check_beam(args[0], *(int(a) for a in args[1:5]))
    else:
        sys.exit(f"unknown check {command}")
    for e in errors[:10]:
        print(e)
    if errors:
        print(f"{len(errors)} pixels differ" if command in ("text", "title", "same", "pixels", "crisp") else "")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
