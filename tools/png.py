"""A PNG file from rows of RGB or RGBA pixels; Python standard library only."""
import struct
import zlib


def png_bytes(pixels):
    """pixels: rows of equal length, each pixel an (r, g, b) or (r, g, b, a) tuple."""
    height, width = len(pixels), len(pixels[0])
    channels = len(pixels[0][0])
    colour_type = {3: 2, 4: 6}[channels]
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in pixels)
    chunk = lambda kind, data: (struct.pack(">I", len(data)) + kind + data
                                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
