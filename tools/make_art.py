#!/usr/bin/env python3
"""Writes data/des.txt, data/charset.txt and the window icon from the drawings below.

The drawings are the source of the game's art; the data files are what
the game reads. Run it after changing a drawing:  tools/make_art.py

The icon goes to data/icon.bmp (32 x 32, black is transparent), which the
game sets as its window icon, and to data/icons/hicolor/NxN/apps/zentharax.png
at the desktop's usual sizes: a 16 x 16 drawing and a 32 x 32 one, each
only ever enlarged by whole numbers. The browser build's home-screen icons,
data/icons/web/icon-N.png, are the 32 x 32 drawing on black space, with a
margin that a phone's round or squircle mask leaves whole.
"""
import pathlib
import struct

from png import png_bytes

ROOT = pathlib.Path(__file__).resolve().parent.parent

# Drawing letters to sheet pixel characters (colour_table indices).
# The figures use the upper half of the table, where the kinds' colours live.
PIXEL = {
    '.': '0',  # transparent
    'B': '1',  # blue
    'O': '6',  # orange
    'G': ':',  # green
    'C': ';',  # cyan
    'R': '<',  # red
    'M': '=',  # magenta
    'Y': '>',  # yellow
    'W': '?',  # white
}

BLANK = ["." * 16] * 8


def rows(*lines, top=0):
    """An 8-row, 16-column figure; `top` blank rows come first."""
    figure = ["." * 16] * top + list(lines)
    figure += ["." * 16] * (8 - len(figure))
    assert len(figure) == 8 and all(len(r) == 16 for r in figure), figure
    return figure


def mirrored(figure):
    return [r[::-1] for r in figure]


# Ship, nose to the right; the frames differ only in the exhaust flame.
SHIP_BODY = [
    "................",
    "..WW............",
    "..WWW.....CC....",
    "..WWWWWWWWCCC...",
    "..WWWWWWWWWWWWWW",
    "..WBBBBWWWWWWW..",
    "..WWW...........",
    "................",
]
FLAMES = [
    {(4, 1): 'O'},
    {(4, 0): 'O', (4, 1): 'Y', (3, 1): 'O', (5, 1): 'O'},
    {(4, 0): 'R', (4, 1): 'Y', (3, 0): 'R', (5, 0): 'R'},
]


def with_pixels(figure, pixels):
    out = [list(r) for r in figure]
    for (y, x), letter in pixels.items():
        out[y][x] = letter
    return ["".join(r) for r in out]


SHIP_RIGHT = [with_pixels(SHIP_BODY, flame) for flame in FLAMES]
SHIP_LEFT = [mirrored(f) for f in SHIP_RIGHT]

# Abductor: a green dome with a ring of lights and three grabbing claws.
ABDUCTOR_TOP = [
    "......GGGG......",
    "....GGWGGWGG....",
    "..GGGGGGGGGGGG..",
]
ABDUCTOR_RING = "GGGGGGGGGGGGGGG"
ABDUCTOR_LEGS = [
    ["..GGGGGGGGGGGG..", "...G...GG...G...", "..G....GG....G..", ".GG...G..G...GG."],
    ["..GGGGGGGGGGGG..", "...G...GG...G...", "...G...GG...G...", "..GG..G..G..GG.."],
    ["..GGGGGGGGGGGG..", "...G...GG...G...", "..G....GG....G..", "..G...GGGG...G.."],
]


def abductor(frame):
    ring = list("." + ABDUCTOR_RING)
    for x in range(1 + frame, 16, 3):
        ring[x] = 'Y'
    ring = "".join(ring)
    return rows(*ABDUCTOR_TOP, ring, *ABDUCTOR_LEGS[frame])


# Hunter: a magenta mask with glaring eyes and a snapping jaw of fangs.
HUNTER_TOP = [
    "....MMMMMMMM....",
    "..MMMMMMMMMMMM..",
    ".MMWWMMMMMMWWMM.",
    "MMMRWWMMMMWWRMMM",
    "MMMMMMMMMMMMMMMM",
]
HUNTER_JAWS = [
    [".MM.M.M..M.M.MM.", "..M.M.M..M.M.M..", "....M......M...."],
    [".MMMMMMMMMMMMMM.", "..M.M.M..M.M.M..", "................"],
    [".MM.M.M..M.M.MM.", "................", "..M.M.M..M.M.M.."],
]


def hunter(frame):
    return rows(*HUNTER_TOP, *HUNTER_JAWS[frame])


# Minelayer: a red diamond hull, lights chasing round its rim and a glowing
# hatch underneath.
def minelayer(frame):
    rim = list("RRRRRRRRRRRRRRRR")
    for x in range(frame, 16, 3):
        rim[x] = 'O'
    hatch = [".......OO.......", ".......YY.......", "......O..O......"][frame]
    return rows(
        ".......RR.......",
        ".....RRRRRR.....",
        "...RRRRRRRRRR...",
        "".join(rim),
        "...RRRRRRRRRR...",
        ".....RRRRRR.....",
        ".......RR.......",
        hatch,
    )


# Cluster: a white spiked pod whose spikes turn and whose core pulses.
CLUSTERS = [
    [
        ".......W........",
        "..W...WWW...W...",
        "...WWWWWWWWW....",
        ".WWWWWWRWWWWWW..",
        "...WWWWWWWWW....",
        "..W...WWW...W...",
        ".......W........",
    ],
    [
        "....W.....W.....",
        ".....W.W.W......",
        "..WWWWWWWWWWW...",
        "W..WWWWOWWWW..W.",
        "..WWWWWWWWWWW...",
        ".....W.W.W......",
        "....W.....W.....",
    ],
    [
        ".......W........",
        ".W....WWW....W..",
        "..WWWWWWWWWWW...",
        "..WWWWWYWWWWW...",
        "..WWWWWWWWWWW...",
        ".W....WWW....W..",
        ".......W........",
    ],
]

# Splinter: a small red shard spinning; drawn over rows 1 to 5 only.
SPLINTERS = [
    [
        "...R.......R....",
        "....RR...RR.....",
        "......RWR.......",
        "....RR...RR.....",
        "...R.......R....",
    ],
    [
        "...R...R...R....",
        ".....R.R.R......",
        "..RRRRRWRRRRR...",
        ".....R.R.R......",
        "...R...R...R....",
    ],
    [
        ".......R........",
        "...RR..R..RR....",
        ".....RRWRR......",
        "...RR..R..RR....",
        ".......R........",
    ],
]

# Harrier: a yellow bat beating its wings; drawn over rows 1 to 5 only.
HARRIERS = [
    [
        "YY............YY",
        ".YYY...YY...YYY.",
        "..YYYYYRRYYYYY..",
        "......YYYY......",
        "................",
    ],
    [
        "................",
        ".......YY.......",
        "YYYYYYYRRYYYYYYY",
        ".YYY..YYYY..YYY.",
        "................",
    ],
    [
        "................",
        ".......YY.......",
        "..YYYYYRRYYYYY..",
        ".YYY..YYYY..YYY.",
        "YY............YY",
    ],
]

# Colonist: a small cyan walker; frame 0 stands still and is also the icon of
# the end-of-wave bonus count.
COLONIST_TOP = [
    ".......CC.......",
    ".......CC.......",
    "......CCCC......",
]
COLONISTS = [
    [".....C.CC.C.....", ".......CC.......", "......C..C......", "......C..C......", ".....CC..CC....."],
    ["......CCCC......", ".......CC.......", "......C..C......", ".....C....C.....", "....CC.....C...."],
    ["......CCC.......", ".......CC.......", ".......CC.......", ".......C.C......", "......CC..C....."],
]

# Rescue awards: the points in figures, flashing through three colours.
AWARD_DIGITS = {
    '2': [".##.", "#..#", "..#.", ".#..", "#...", "####"],
    '5': ["####", "#...", "###.", "...#", "#..#", ".##."],
    '0': [".##.", "#..#", "#..#", "#..#", "#..#", ".##."],
}


def award(points, colour):
    lines = []
    for y in range(6):
        line = "." + ".".join(AWARD_DIGITS[d][y] for d in points) + "."
        lines.append(line.replace('#', colour))
    return rows(*lines, top=1)


# Status-line digits, 8 x 8 each, in white so that the score colour shows
# through exactly. They sit in the quadrants of sprites 35 to 37.
STATUS_DIGITS = [
    [".####.", "##..##", "##..##", "##..##", "##..##", "##..##", ".####."],
    ["..##..", ".###..", "..##..", "..##..", "..##..", "..##..", ".####."],
    [".####.", "##..##", "....##", "..###.", ".##...", "##....", "######"],
    [".####.", "##..##", "....##", "..###.", "....##", "##..##", ".####."],
    ["...##.", "..###.", ".####.", "##.##.", "######", "...##.", "...##."],
    ["######", "##....", "#####.", "....##", "....##", "##..##", ".####."],
    ["..###.", ".##...", "##....", "#####.", "##..##", "##..##", ".####."],
    ["######", "....##", "...##.", "..##..", ".##...", ".##...", ".##..."],
    [".####.", "##..##", "##..##", ".####.", "##..##", "##..##", ".####."],
    [".####.", "##..##", "##..##", ".#####", "....##", "...##.", ".###.."],
]


def digit_quadrant(d):
    cell = ["." + r.replace('#', 'W') + "." for r in STATUS_DIGITS[d]] + ["........"]
    return cell


def digit_sprite(first):
    """A 16 x 16 sprite holding digits first .. first + 3 in its quadrants."""
    quads = [digit_quadrant(d) if d <= 9 else ["........"] * 8 for d in range(first, first + 4)]
    top = [quads[0][y] + quads[1][y] for y in range(8)]
    bottom = [quads[2][y] + quads[3][y] for y in range(8)]
    return top + bottom


SPRITES = (
    [("blank: the ship while destroyed or in hyperspace", BLANK), ("unused", BLANK)]
    + [(f"ship facing right, frame {i}", f) for i, f in enumerate(SHIP_RIGHT)]
    + [(f"ship facing left, frame {i}", f) for i, f in enumerate(SHIP_LEFT)]
    + [(f"abductor, frame {i}", abductor(i)) for i in range(3)]
    + [(f"hunter, frame {i}", hunter(i)) for i in range(3)]
    + [(f"minelayer, frame {i}", minelayer(i)) for i in range(3)]
    + [(f"cluster, frame {i}", rows(*f)) for i, f in enumerate(CLUSTERS)]
    + [(f"splinter, frame {i}", rows(*f, top=1)) for i, f in enumerate(SPLINTERS)]
    + [(f"harrier, frame {i}", rows(*f, top=1)) for i, f in enumerate(HARRIERS)]
    + [(f"colonist, frame {i}", COLONIST_TOP + f) for i, f in enumerate(COLONISTS)]
    + [(f"award 250, frame {i}", award("250", c)) for i, c in enumerate("YOW")]
    + [(f"award 500, frame {i}", award("500", c)) for i, c in enumerate("CWM")]
    + [(f"digits {d} to {min(d + 3, 9)}", digit_sprite(d)) for d in (0, 4, 8)]
    + [("unused", BLANK), ("unused", BLANK)]
)


def write_sprites():
    assert len(SPRITES) == 40
    out = []
    for number, (name, figure) in enumerate(SPRITES):
        sheet_rows = figure if len(figure) == 16 else figure + ["." * 16] * 8
        for y, row in enumerate(sheet_rows):
            assert len(row) == 16, (name, row)
            out.append(f"{number:02d}{y:X} " + "".join(PIXEL[ch] for ch in row))
        out.append(f"--- {number:02d} {name}")
    (ROOT / "data" / "des.txt").write_text("\n".join(out) + "\n")


# The font: 5 columns wide, placed in pixel columns 1 to 5 of the 8 x 8 cell.
# Capitals and figures stand on rows 0 to 6; lower case has its x-height on
# rows 2 to 6 and descends into row 7.
GLYPHS = {
    ' ': [],
    '!': ["..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."],
    '"': [".#.#.", ".#.#.", ".#.#."],
    '#': [".#.#.", ".#.#.", "#####", ".#.#.", "#####", ".#.#.", ".#.#."],
    '$': ["..#..", ".####", "#.#..", ".###.", "..#.#", "####.", "..#.."],
    '%': ["##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##"],
    '&': [".##..", "#..#.", "#.#..", ".#...", "#.#.#", "#..#.", ".##.#"],
    "'": ["..#..", "..#..", ".#..."],
    '(': ["...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#."],
    ')': [".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#..."],
    '*': [".....", "..#..", "#.#.#", ".###.", "#.#.#", "..#..", "....."],
    '+': [".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."],
    ',': [".....", ".....", ".....", ".....", ".....", ".....", "..#..", ".#..."],
    '-': [".....", ".....", ".....", "#####"],
    '.': [".....", ".....", ".....", ".....", ".....", ".....", "..#.."],
    '/': ["....#", "....#", "...#.", "..#..", ".#...", "#....", "#...."],
    '0': [".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."],
    '1': ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    '2': [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    '3': [".###.", "#...#", "....#", "..##.", "....#", "#...#", ".###."],
    '4': ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    '5': ["#####", "#....", "####.", "....#", "....#", "#...#", ".###."],
    '6': ["..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."],
    '7': ["#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."],
    '8': [".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."],
    '9': [".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."],
    ':': [".....", ".....", "..#..", ".....", ".....", ".....", "..#.."],
    ';': [".....", ".....", "..#..", ".....", ".....", ".....", "..#..", ".#..."],
    '<': ["...#.", "..#..", ".#...", "#....", ".#...", "..#..", "...#."],
    '=': [".....", ".....", "#####", ".....", "#####"],
    '>': [".#...", "..#..", "...#.", "....#", "...#.", "..#..", ".#..."],
    '?': [".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."],
    '@': [".###.", "#...#", "#.###", "#.#.#", "#.###", "#....", ".####"],
    'A': [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    'B': ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    'C': [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    'D': ["###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."],
    'E': ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    'F': ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    'G': [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"],
    'H': ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    'I': [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    'J': ["..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."],
    'K': ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    'L': ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    'M': ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    'N': ["#...#", "##..#", "##..#", "#.#.#", "#..##", "#..##", "#...#"],
    'O': [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    'P': ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    'Q': [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    'R': ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    'S': [".###.", "#...#", "#....", ".###.", "....#", "#...#", ".###."],
    'T': ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    'U': ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    'V': ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    'W': ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"],
    'X': ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    'Y': ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    'Z': ["#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"],
    '[': [".###.", ".#...", ".#...", ".#...", ".#...", ".#...", ".###."],
    '\\': ["#....", "#....", ".#...", "..#..", "...#.", "....#", "....#"],
    ']': [".###.", "...#.", "...#.", "...#.", "...#.", "...#.", ".###."],
    '^': ["..#..", ".#.#.", "#...#"],
    '_': [".....", ".....", ".....", ".....", ".....", ".....", ".....", "#####"],
    '`': [".#...", "..#.."],
    'a': [".....", ".....", ".###.", "....#", ".####", "#...#", ".####"],
    'b': ["#....", "#....", "####.", "#...#", "#...#", "#...#", "####."],
    'c': [".....", ".....", ".###.", "#....", "#....", "#....", ".###."],
    'd': ["....#", "....#", ".####", "#...#", "#...#", "#...#", ".####"],
    'e': [".....", ".....", ".###.", "#...#", "#####", "#....", ".###."],
    'f': ["..##.", ".#...", ".#...", "###..", ".#...", ".#...", ".#..."],
    'g': [".....", ".....", ".####", "#...#", "#...#", ".####", "....#", ".###."],
    'h': ["#....", "#....", "####.", "#...#", "#...#", "#...#", "#...#"],
    'i': ["..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."],
    'j': ["...#.", ".....", "..##.", "...#.", "...#.", "...#.", "#..#.", ".##.."],
    'k': ["#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#."],
    'l': [".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    'm': [".....", ".....", "##.#.", "#.#.#", "#.#.#", "#.#.#", "#...#"],
    'n': [".....", ".....", "####.", "#...#", "#...#", "#...#", "#...#"],
    'o': [".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."],
    'p': [".....", ".....", "####.", "#...#", "#...#", "####.", "#....", "#...."],
    'q': [".....", ".....", ".####", "#...#", "#...#", ".####", "....#", "....#"],
    'r': [".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."],
    's': [".....", ".....", ".####", "#....", ".###.", "....#", "####."],
    't': [".#...", ".#...", "###..", ".#...", ".#...", ".#..#", "..##."],
    'u': [".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"],
    'v': [".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    'w': [".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#."],
    'x': [".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"],
    'y': [".....", ".....", "#...#", "#...#", "#...#", ".####", "....#", ".###."],
    'z': [".....", ".....", "#####", "...#.", "..#..", ".#...", "#####"],
    '{': ["...##", "..#..", "..#..", ".#...", "..#..", "..#..", "...##"],
    '|': ["..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    '}': ["##...", "..#..", "..#..", "...#.", "..#..", "..#..", "##..."],
    '~': [".....", ".....", ".#...", "#.#.#", "...#."],
    '\x7f': ["#.#.#", ".#.#.", "#.#.#", ".#.#.", "#.#.#", ".#.#.", "#.#.#", ".#.#."],
}


def write_font():
    out = []
    for code in range(32, 128):
        glyph = GLYPHS[chr(code)]
        glyph = glyph + ["....."] * (8 - len(glyph))
        assert len(glyph) == 8 and all(len(r) == 5 for r in glyph), chr(code)
        # Characters 0 and 1 are ignored by the game: a label for the reader.
        label = chr(code) if code < 127 else '.'
        hex_rows = "".join(f"{int('0' + r.replace('#', '1').replace('.', '0') + '00', 2):02X}" for r in glyph)
        out.append(f"{label} {hex_rows}  {code}")
    (ROOT / "data" / "charset.txt").write_text("\n".join(out) + "\n")


# The icon: the ship, twice the sprite's size and with its flame, over the
# planet's red mountains and a few stars.
ICON_TERRAIN = [
    "...........RR...................",
    "..........RRRR..................",
    ".........RR..RR..........RR.....",
    "........RR....RR........RRRR....",
    "..RR...RR......RR......RR..RR...",
    ".RRRR.RR........RR....RR....RR..",
    "RR..RRR..........RR..RR......RR.",
    "R.................RRRR........RR",
]
ICON_STARS = {(2, 5): 'W', (4, 20): 'C', (1, 27): 'G', (5, 29): 'W', (0, 13): 'C'}
# The small icon, drawn for 16 x 16 rather than shrunk: the ship as the game
# shows it, pixel for pixel, over a one-pixel ridge with two peaks.
SMALL_ICON_TERRAIN = [
    "..........R.....",
    ".........R.R....",
    "...R....R...R...",
    "..R.R..R.....R..",
    ".R...RR.......R.",
    "R..............R",
]
SMALL_ICON_STARS = {(0, 12): 'C', (1, 3): 'W'}
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
HOME_SCREEN_ICON_SIZES = (192, 512)
COLOUR_TABLE = [0x00, 0x03, 0x1C, 0x3F, 0xE0, 0xF3, 0xF0, 0xFF,
                0x00, 0x03, 0x1C, 0x3F, 0xE0, 0xF3, 0xFC, 0xFF]


def icon_drawing():
    """32 rows of 32 drawing letters."""
    picture = [["."] * 32 for _ in range(32)]
    for (y, x), letter in ICON_STARS.items():
        picture[y][x] = letter
    for y, row in enumerate(SHIP_RIGHT[1]):
        for x, letter in enumerate(row):
            if letter != ".":
                for dy in (0, 1):
                    picture[7 + 2 * y + dy][2 * x] = picture[7 + 2 * y + dy][2 * x + 1] = letter
    for y, row in enumerate(ICON_TERRAIN):
        picture[24 + y] = list(row)
    return ["".join(r) for r in picture]


def small_icon_drawing():
    """16 rows of 16 drawing letters."""
    picture = [["."] * 16 for _ in range(16)]
    for (y, x), letter in SMALL_ICON_STARS.items():
        picture[y][x] = letter
    for y, row in enumerate(SHIP_RIGHT[1][1:7]):  # the ship's rows without the blank ones
        for x, letter in enumerate(row):
            if letter != ".":
                picture[3 + y][x] = letter
    for y, row in enumerate(SMALL_ICON_TERRAIN):
        picture[10 + y] = list(row)
    return ["".join(r) for r in picture]


def rgb332(v):
    widen = lambda c: (c << 5) | (c << 2) | (c >> 1)
    return (widen((v >> 5) & 7), widen((v >> 2) & 7), (v & 3) * 85)


def rgba(drawing):
    """A drawing as rows of (r, g, b, a), in the colours the game shows."""
    colour = lambda letter: rgb332(COLOUR_TABLE[ord(PIXEL[letter]) - ord('0')]) + (255,)
    return [[(0, 0, 0, 0) if ch == "." else colour(ch) for ch in row] for row in drawing]


def icon_at(size):
    """The icon at size x size, crisp: of the two drawings, the one that a
    whole-number enlargement brings nearest the size (the larger drawing on
    a tie), centred on transparent pixels where it falls short."""
    drawings = [rgba(icon_drawing()), rgba(small_icon_drawing())]
    pixels, scale = max(((d, size // len(d)) for d in drawings if len(d) <= size),
                        key=lambda ds: (len(ds[0]) * ds[1], len(ds[0])))
    margin = (size - len(pixels) * scale) // 2
    clear = (0, 0, 0, 0)
    out = [[clear] * size for _ in range(size)]
    for y in range(len(pixels) * scale):
        for x in range(len(pixels) * scale):
            out[margin + y][margin + x] = pixels[y // scale][x // scale]
    return out


def home_screen_icon_at(size):
    """The icon for a phone's home screen: opaque (a launcher puts a
    transparent icon on white, where the white ship would vanish), the
    drawing enlarged by whole numbers to about two thirds of the size."""
    drawing = rgba(icon_drawing())
    scale = size * 2 // 3 // len(drawing)
    margin = (size - len(drawing) * scale) // 2
    out = [[(0, 0, 0, 255)] * size for _ in range(size)]
    for y in range(len(drawing) * scale):
        for x in range(len(drawing) * scale):
            pixel = drawing[y // scale][x // scale]
            if pixel[3]:
                out[margin + y][margin + x] = pixel
    return out


def bmp_bytes(pixels):
    """An uncompressed 24-bit BMP; transparent pixels are black."""
    height, width = len(pixels), len(pixels[0])
    stride = (3 * width + 3) // 4 * 4
    body = b""
    for row in reversed(pixels):  # BMP rows go bottom up
        line = b"".join(bytes((b, g, r)) if a else b"\0\0\0" for r, g, b, a in row)
        body += line + b"\0" * (stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(body), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    return header + info + body


def write_icon():
    (ROOT / "data" / "icon.bmp").write_bytes(bmp_bytes(icon_at(32)))
    for size in ICON_SIZES:
        path = ROOT / "data" / "icons" / "hicolor" / f"{size}x{size}" / "apps" / "zentharax.png"
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(png_bytes(icon_at(size)))
    for size in HOME_SCREEN_ICON_SIZES:
        path = ROOT / "data" / "icons" / "web" / f"icon-{size}.png"
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(png_bytes(home_screen_icon_at(size)))


if __name__ == "__main__":
    write_sprites()
    write_font()
    write_icon()
