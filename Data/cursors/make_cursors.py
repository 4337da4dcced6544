#!/usr/bin/env python3
"""Writes the cursors' original sheet, Cursors.png (128 x 32, four 32 x 32
arrows with alpha, one per clan set: Dragon, Serpent, Lotus, Wolf), one
cell-animation description per arrow in uvas/ and one cursor description
per arrow beside this script.

    python3 make_cursors.py
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CELL = 32
SETS = [("Dragon", (210, 50, 35)), ("Serpent", (50, 160, 80)), ("Lotus", (235, 130, 180)), ("Wolf", (120, 140, 180))]


def inside_arrow(x, y):
    """An arrow pointing up-left: a triangle head and a short tail."""
    if x <= y and x + y // 2 <= 20 and y <= 24:
        return True
    return 8 <= y <= 27 and abs((y - 8) - x) <= 2 and x >= 6


def pixel(x, y):
    k, cx = x // CELL, x % CELL
    colour = SETS[k][1]
    if inside_arrow(cx, y):
        edge = not all(inside_arrow(cx + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1))
        return (20, 15, 10, 255) if edge else colour + (255,)
    return (0, 0, 0, 0)


def write_png(path, width, height):
    raw = b"".join(b"\x00" + bytes(c for x in range(width) for c in pixel(x, y)) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main():
    write_png(os.path.join(HERE, "Cursors.png"), CELL * len(SETS), CELL)
    for k, (clan, _) in enumerate(SETS):
        with open(os.path.join(HERE, "uvas", clan + "_Arrow.txt"), "w") as f:
            f.write("# %s_Arrow.uva: cell %d of Cursors.png; one field a line, in the order\n" % (clan, k))
            f.write("# the texture writer's --uva mode takes them.\n")
            for field, value in [("version", 3), ("frames", 1), ("columns", 1), ("playmode", 0), ("duration", 0),
                                 ("startmode", 0), ("orientation", 0), ("texture", "Cursors.tga"),
                                 ("firstu", k / len(SETS)), ("firstv", 0.0), ("cellwidth", 1 / len(SETS)),
                                 ("cellheight", 1.0)]:
                f.write("%s=%s\n" % (field, value))
        with open(os.path.join(HERE, clan + "_Arrow.txt"), "w") as f:
            f.write("# %s_Arrow.cur: the %s set's arrow; size as fractions of the screen, the\n" % (clan, clan))
            f.write("# hotspot at the tip (fractions of the cursor), its cell animation.\n")
            for field, value in [("width", 0.04), ("height", 0.0533), ("hotspotx", 0.0), ("hotspoty", 0.0),
                                 ("animation", clan + "_Arrow.uva")]:
                f.write("%s=%s\n" % (field, value))


if __name__ == "__main__":
    main()
