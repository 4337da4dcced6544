#!/usr/bin/env python3
"""Writes the sheet of small interface sprites, Control_Sprites.png (256 x 32,
8 cells of 32 x 32 with alpha), and one cell-animation description per sprite
in sprites/ (<Name>.txt), which the screens name with
"Uvas\\Console\\<Name>.uva".

Cells, in order: 0 the Yin token (an ivory coin with a dark pip), 1 the Yang
token (a charcoal coin with a light pip), 2 a slider's track (a groove across
the cell on clear ground), 3 a slider's knob (an upright light plate with a
ridge), 4 the knob while it is dragged (brighter). The sprites are light and
neutral: a screen's control colour tints them.

    python3 make_control_sprites.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import pngfile  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
W, H, CELL = 256, 32, 32
NAMES = ["Token_Yin", "Token_Yang", "Slider_Track", "Slider_Knob", "Slider_KnobHeld"]
SAMPLES = 4  # per axis, for soft edges


def coin(x, y, face, rim, pip, pip_y):
    """A round token: face colour, a rim ring and a pip above or below the
    middle; alpha from the covered share of the pixel."""
    inside = ring = dot = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            px, py = x + (sx + 0.5) / SAMPLES - 16, y + (sy + 0.5) / SAMPLES - 16
            d = math.hypot(px, py)
            if d <= 14.5:
                inside += 1
                if d >= 12.0:
                    ring += 1
                elif math.hypot(px, py - pip_y) <= 4.5:
                    dot += 1
    if inside == 0:
        return (0, 0, 0, 0)
    face_share = inside - ring - dot
    colour = [(face[i] * face_share + rim[i] * ring + pip[i] * dot) // inside for i in range(3)]
    # A little light from the upper left.
    shade = 1.08 - 0.16 * (x + y) / (2 * CELL)
    colour = [max(0, min(255, int(c * shade))) for c in colour]
    return tuple(colour) + (255 * inside // (SAMPLES * SAMPLES),)


def track(x, y):
    if 12 <= y <= 19:
        edge = y in (12, 19)
        return (110, 110, 110, 255) if edge else (190, 190, 190, 255)
    return (0, 0, 0, 0)


def knob(x, y, held):
    if not (5 <= x <= 26 and 1 <= y <= 30):
        return (0, 0, 0, 0)
    # Rounded corners.
    cx = min(x - 5, 26 - x)
    cy = min(y - 1, 30 - y)
    if cx + cy < 2:
        return (0, 0, 0, 0)
    rim = cx == 0 or cy == 0 or cx + cy == 2
    if rim:
        return (255, 255, 255, 255) if held else (120, 120, 120, 255)
    if x in (15, 16) and 6 <= y <= 25:
        return (150, 150, 150, 255)  # the ridge
    base = 255 if held else 230
    shade = 1.0 - 0.25 * (y - 1) / 29
    v = int(base * shade)
    return (v, v, v, 255)


def cell_pixel(k, x, y):
    if k == 0:
        return coin(x, y, (236, 230, 214), (70, 64, 58), (40, 36, 32), -5.5)
    if k == 1:
        return coin(x, y, (44, 40, 38), (214, 208, 196), (236, 232, 222), 5.5)
    if k == 2:
        return track(x, y)
    if k in (3, 4):
        return knob(x, y, k == 4)
    return (0, 0, 0, 0)


def write_png(path):
    pngfile.write_function(path, W, H, lambda x, y: cell_pixel(x // CELL, x % CELL, y))


def main():
    write_png(os.path.join(HERE, "Control_Sprites.png"))
    folder = os.path.join(HERE, "sprites")
    os.makedirs(folder, exist_ok=True)
    for k, name in enumerate(NAMES):
        with open(os.path.join(folder, name + ".txt"), "w") as f:
            f.write("# %s.uva: cell %d of Control_Sprites.png; written by make_control_sprites.py.\n" % (name, k))
            for field, value in [("version", 3), ("frames", 1), ("columns", 1), ("playmode", 0),
                                 ("duration", 0), ("startmode", 0), ("orientation", 0),
                                 ("texture", "Control_Sprites.tga"), ("firstu", k * CELL / W), ("firstv", 0),
                                 ("cellwidth", CELL / W), ("cellheight", 1)]:
                f.write("%s=%s\n" % (field, value))


if __name__ == "__main__":
    main()
