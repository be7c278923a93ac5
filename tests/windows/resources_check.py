#!/usr/bin/env python3
"""Checks what resource_probe.exe read from the game's exe, as Windows reads it:
  resources_check.py PROBE_OUTPUT ICONS_DIR VERSION
the version numbers and strings, the manifest's settings (no elevation,
DPI aware, UTF-8 code page), and the icon at each size pixel for pixel the
game's own picture of that size in ICONS_DIR (a hicolor tree)."""
import struct
import sys
import xml.etree.ElementTree as ET
import zlib

ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
SETTINGS = {
    "dpiAware": ("{http://schemas.microsoft.com/SMI/2005/WindowsSettings}", "true/pm"),
    "dpiAwareness": ("{http://schemas.microsoft.com/SMI/2016/WindowsSettings}", "PerMonitorV2, PerMonitor"),
    "activeCodePage": ("{http://schemas.microsoft.com/SMI/2019/WindowsSettings}", "UTF-8"),
}


def png_rgba(path):
    """Rows of RRGGBBAA words from an 8-bit RGBA PNG as tools/png.py writes them (no filters)."""
    data = open(path, "rb").read()
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert (depth, colour, interlace) == (8, 6, 0), f"{path}: not plain 8-bit RGBA"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw, stride, rows = zlib.decompress(idat), 4 * width, []
    for y in range(height):
        start = y * (stride + 1)
        assert raw[start] == 0, f"{path}: row {y} is filtered, which this reader does not undo"
        line = raw[start + 1:start + 1 + stride]
        rows.append(" ".join(line[x:x + 4].hex() for x in range(0, stride, 4)))
    return rows


def main():
    probe_path, icons, version = sys.argv[1:4]
    lines = open(probe_path, encoding="utf-8").read().split("\n")
    failures = []

    def expect(what, got, wanted):
        if got != wanted:
            failures.append(f"{what}: {got!r}, not {wanted!r}")

    fields = dict(line.split(" ", 1) for line in lines if " " in line and not line.startswith(("icon", "<", " ")))
    expect("file version", fields.get("version"), version + ".0")
    expect("product version", fields.get("ProductVersion"), version)
    expect("product name", fields.get("ProductName"), "ZENTHARAX")
    expect("file name", fields.get("OriginalFilename"), "zentharax.exe")

    if "manifest" not in lines:
        failures.append("no manifest")
    else:
        text = "\n".join(lines[lines.index("manifest") + 1:lines.index("end of manifest")])
        root = ET.fromstring(text.strip("\0\n"))
        level = root.find(f"{ASM_V3}trustInfo/{ASM_V3}security/{ASM_V3}requestedPrivileges/{ASM_V3}requestedExecutionLevel")
        expect("execution level", None if level is None else level.get("level"), "asInvoker")
        for name, (space, wanted) in SETTINGS.items():
            found = root.find(f"{ASM_V3}application/{ASM_V3}windowsSettings/{space}{name}")
            expect(name, None if found is None else found.text, wanted)

    for size in (16, 32, 48, 256):
        header = f"icon {size}"
        if header not in lines:
            failures.append(f"no {size} x {size} icon: {[l for l in lines if l.startswith(header)]}")
            continue
        start = lines.index(header) + 1
        got, wanted = lines[start:start + size], png_rgba(f"{icons}/{size}x{size}/apps/zentharax.png")
        differing = [y for y in range(size) if got[y] != wanted[y]]
        if differing:
            y = differing[0]
            failures.append(f"the {size} x {size} icon differs from the picture in {len(differing)} rows, first row {y}:"
                            f"\n  {got[y][:80]}\n  {wanted[y][:80]}")

    for failure in failures:
        print(f"FAIL: resources: {failure}", file=sys.stderr)
    if failures:
        sys.exit(1)
    print(f"ok: version {version}, the manifest, the icon at 16, 32, 48 and 256 as drawn")


if __name__ == "__main__":
    main()
