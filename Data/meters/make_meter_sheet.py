#!/usr/bin/env python3
"""Writes the meters' original sheet, Console_Meters.png (256 x 128, 8 x 4
cells of 32 x 32 with alpha), and one cell-animation description per meter
image beside it.

Cells, in order: 0 small bar frame, 1 large bar frame, 2 bar fill (plain
white: the vertex colour shows through), 3-6 the selection brackets of the
Dragon, Serpent, Lotus and Wolf clans (a clan colour with a light rim), 7-16
the group digits 1..9 and 0 (white glyphs on clear ground).

    python3 make_meter_sheet.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import pngfile  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
W, H, CELL, COLUMNS = 256, 128, 32, 8

# 5 x 7 digit glyphs, one string per row, '#' = ink.
DIGITS = {
    "0": [" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "],
    "1": ["  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "2": [" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"],
    "3": ["#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "],
    "4": ["   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "],
    "5": ["#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "],
    "6": ["  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "],
    "7": ["#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "],
    "8": [" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "],
    "9": [" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "],
}
CLANS = [(200, 40, 30), (40, 150, 70), (230, 120, 170), (110, 130, 170)]
NAMES = (["Console_Meter_Small", "Console_Meter_Large", "Console_Meter_Full"] +
         ["Console_%s_Corner" % c for c in "DSLW"] +
         ["Console_Group_%s" % d for d in "1234567890"])


def cell_pixel(k, x, y):
    """RGBA of pixel (x, y) of cell k."""
    if k < 3:
        rim = x in (0, CELL - 1) or y in (0, CELL - 1)
        return (235, 235, 235, 255) if (rim and k < 2) else (255, 255, 255, 255)
    if k < 7:
        r, g, b = CLANS[k - 3]
        rim = x < 3 or y < 3 or x > CELL - 4 or y > CELL - 4
        return (min(255, r + 60), min(255, g + 60), min(255, b + 60), 255) if rim else (r, g, b, 255)
    glyph = DIGITS["1234567890"[k - 7]]
    gx, gy = (x - 6) // 4, (y - 2) // 4
    if 0 <= gx < 5 and 0 <= gy < 7 and glyph[gy][gx] == "#":
        return (255, 255, 255, 255)
    return (0, 0, 0, 0)


def pixel(x, y):
    k = (y // CELL) * COLUMNS + x // CELL
    if k >= len(NAMES):
        return (0, 0, 0, 0)
    return cell_pixel(k, x % CELL, y % CELL)


def write_png(path):
    pngfile.write_function(path, W, H, pixel)


def main():
    write_png(os.path.join(HERE, "Console_Meters.png"))
    for k, name in enumerate(NAMES):
        col, row = k % COLUMNS, k // COLUMNS
        with open(os.path.join(HERE, name + ".txt"), "w") as f:
            f.write("# %s.uva: cell %d of Console_Meters.png; one field a line, in the\n" % (name, k))
            f.write("# order the texture writer's --uva mode takes them.\n")
            for field, value in [("version", 3), ("frames", 1), ("columns", 1), ("playmode", 0),
                                 ("duration", 0), ("startmode", 0), ("orientation", 0),
                                 ("texture", "Console_Meters.tga"), ("firstu", col / COLUMNS),
                                 ("firstv", row / (H // CELL)), ("cellwidth", 1 / COLUMNS),
                                 ("cellheight", 1 / (H // CELL))]:
                f.write("%s=%s\n" % (field, value))


if __name__ == "__main__":
    main()
