#!/usr/bin/env python3
"""Writes the demo's own art that is not drawn by the forge: the emerald's inventory icon
(forge/content/icons/emerald.png, 40 x 30). Run from the repository root; the files it writes
are checked in, so only a change to this script needs a run."""
import struct
import sys
import zlib
from pathlib import Path


def write_png(path, width, height, rgba_rows):
    """An RGBA PNG, 8 bits a channel, no filtering."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + bytes(row) for row in rgba_rows)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    Path(path).parent.mkdir(parents=True, exist_ok=True)
    Path(path).write_bytes(png)


def emerald_icon():
    """A cut emerald on the inventory's dark blue: an octagon of four greens, lit from the top
    left, with a white glint. Few colours, so the icon sheet's palette keeps them exactly."""
    w, h = 40, 30
    ground, rim = (16, 16, 44, 255), (70, 80, 140, 255)
    dark, mid, light, table, glint = (8, 96, 56, 255), (24, 150, 88, 255), (72, 200, 128, 255), (136, 232, 176, 255), (248, 248, 248, 255)
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            c = (0, 0, 0, 0)
            if 2 <= x < 38 and 2 <= y < 28:
                c = rim if x in (2, 37) or y in (2, 27) else ground
            # The stone: |dx| + |dy| within an octagon around (20, 15).
            dx, dy = x - 19.5, y - 14.5
            if abs(dx) <= 12 and abs(dy) <= 9 and abs(dx) + abs(dy) <= 16:
                if abs(dx) <= 6 and abs(dy) <= 4:
                    c = table
                elif dx + dy < 0:
                    c = light if dy < 0 else mid
                else:
                    c = mid if dy < 0 else dark
            if (x, y) in ((15, 12), (16, 12), (15, 13)):
                c = glint
            row.extend(c)
        rows.append(row)
    return w, h, rows


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(".")
    w, h, rows = emerald_icon()
    write_png(root / "forge/content/icons/emerald.png", w, h, rows)


if __name__ == "__main__":
    main()
