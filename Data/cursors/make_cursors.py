#!/usr/bin/env python3
"""Writes the cursors' original sheet, Cursors.png (160 x 128 with alpha:
one row of five 32 x 32 cells per clan set, Dragon, Serpent, Lotus and Wolf),
one cell-animation description per cell in uvas/ and one cursor description
per cell beside this script:

    Arrow   the plain arrow (every cursor id that names no other);
    Attack  a blade: a melee attack on what is under the cursor (ids 1..4);
    Shoot   a ring with cross hairs: a ranged attack (ids 5..8);
    Move    four arrow heads around a point: a move (id 24);
    NoPath  a barred ring: the place cannot be reached (id 25).

Data_Cursors names the files per id.

    python3 make_cursors.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import pngfile  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
CELL = 32
SETS = [("Dragon", (210, 50, 35)), ("Serpent", (50, 160, 80)), ("Lotus", (235, 130, 180)), ("Wolf", (120, 140, 180))]
# (name, hotspot x, hotspot y as fractions of the cursor)
CELLS = [("Arrow", 0.0, 0.0), ("Attack", 0.0, 0.0), ("Shoot", 0.5, 0.5), ("Move", 0.5, 0.5), ("NoPath", 0.5, 0.5)]


def inside_arrow(x, y):
    """An arrow pointing up-left: a triangle head and a short tail."""
    if x <= y and x + y // 2 <= 20 and y <= 24:
        return True
    return 8 <= y <= 27 and abs((y - 8) - x) <= 2 and x >= 6


def inside_attack(x, y):
    """A blade from the top-left tip down to a cross guard and a grip."""
    if 0 <= x <= 21 and 0 <= y <= 21 and abs(x - y) <= 3:
        return True
    if abs((x - 21) + (y - 21)) <= 1 and 16 <= x <= 26 and 16 <= y <= 26:
        return True
    return 22 <= x <= 29 and 22 <= y <= 29 and abs(x - y) <= 1


def ring(x, y, r_in, r_out):
    d2 = (x - 15.5) ** 2 + (y - 15.5) ** 2
    return r_in * r_in <= d2 <= r_out * r_out


def inside_shoot(x, y):
    """A ring with four cross hairs and an open middle."""
    if ring(x, y, 9, 12):
        return True
    return (14 <= x <= 17 and (2 <= y <= 11 or 20 <= y <= 29)) or (14 <= y <= 17 and (2 <= x <= 11 or 20 <= x <= 29))


def inside_move(x, y):
    """Four arrow heads pointing out from a small square."""
    if 13 <= x <= 18 and 13 <= y <= 18:
        return True
    for (ax, ay) in ((x, y), (y, x), (x, 31 - y), (31 - y, x)):
        # a head pointing up whose tip is at (15.5, 1)
        if 1 <= ay <= 9 and abs(ax - 15.5) <= (ay - 1) * 0.8 + 0.5:
            return True
    return False


def inside_nopath(x, y):
    """A ring crossed by a bar from top-left to bottom-right."""
    if ring(x, y, 10, 14):
        return True
    return abs(x - y) <= 2 and ring(x, y, 0, 12)


SHAPES = [inside_arrow, inside_attack, inside_shoot, inside_move, inside_nopath]


def pixel(x, y):
    cell, cx = x // CELL, x % CELL
    k, cy = y // CELL, y % CELL
    colour = SETS[k][1]
    shape = SHAPES[cell]
    if shape(cx, cy):
        edge = not all(shape(cx + dx, cy + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1))
        return (20, 15, 10, 255) if edge else colour + (255,)
    return (0, 0, 0, 0)


def write_png(path, width, height):
    pngfile.write_function(path, width, height, pixel)


def main():
    write_png(os.path.join(HERE, "Cursors.png"), CELL * len(CELLS), CELL * len(SETS))
    for k, (clan, _) in enumerate(SETS):
        for c, (cell, hx, hy) in enumerate(CELLS):
            name = clan + "_" + cell
            with open(os.path.join(HERE, "uvas", name + ".txt"), "w") as f:
                f.write("# %s.uva: cell %d of row %d of Cursors.png; one field a line, in the\n" % (name, c, k))
                f.write("# order the texture writer's --uva mode takes them.\n")
                for field, value in [("version", 3), ("frames", 1), ("columns", 1), ("playmode", 0), ("duration", 0),
                                     ("startmode", 0), ("orientation", 0), ("texture", "Cursors.tga"),
                                     ("firstu", c / len(CELLS)), ("firstv", k / len(SETS)),
                                     ("cellwidth", 1 / len(CELLS)), ("cellheight", 1 / len(SETS))]:
                    f.write("%s=%s\n" % (field, value))
            with open(os.path.join(HERE, name + ".txt"), "w") as f:
                f.write("# %s.cur: the %s set's %s cursor; size as fractions of the screen,\n" % (name, clan, cell))
                f.write("# the hotspot (fractions of the cursor), its cell animation.\n")
                for field, value in [("width", 0.04), ("height", 0.0533), ("hotspotx", hx), ("hotspoty", hy),
                                     ("animation", name + ".uva")]:
                    f.write("%s=%s\n" % (field, value))


if __name__ == "__main__":
    main()
