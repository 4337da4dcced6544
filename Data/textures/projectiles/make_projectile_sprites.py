#!/usr/bin/env python3
"""Writes the projectile sprites: the sheet Projectile_Sprites.png (256 x 64,
8 x 2 cells of 32 x 32, with alpha) and one cell-animation description per
sprite in uvas/ (Proj_<name>.uva), which the Data_Projectiles rows name
(C4). The sheet is also the texture of the sprites' material
(Data_Materials row 200, "Textures\\Projectiles\\Projectile_Sprites.tga").

Each sprite lies along its cell's vertical, its head at the top: the
projectile's flight runs up the cell.

    python3 make_projectile_sprites.py
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "models", "buildings"))
from make_building_models import png  # noqa: E402
CELL, COLUMNS, ROWS = 32, 8, 2
W, H = CELL * COLUMNS, CELL * ROWS


def blob(cx, cy, r, colour, soft=0.0):
    """A disc at (cx, cy) in cell pixels, its rim softened over `soft`."""
    def paint(x, y):
        d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
        if d > r:
            return None
        a = 1.0 if soft <= 0.0 or d < r - soft else (r - d) / soft
        return colour + (int(255 * a),)
    return paint


def rect(x0, y0, x1, y1, colour):
    def paint(x, y):
        return colour + (255,) if x0 <= x < x1 and y0 <= y < y1 else None
    return paint


def tri(ax, ay, bx, by, cx, cy, colour):
    def paint(x, y):
        px, py = x + 0.5, y + 0.5
        d1 = (px - bx) * (ay - by) - (ax - bx) * (py - by)
        d2 = (px - cx) * (by - cy) - (bx - cx) * (py - cy)
        d3 = (px - ax) * (cy - ay) - (cx - ax) * (py - ay)
        neg = d1 < 0 or d2 < 0 or d3 < 0
        pos = d1 > 0 or d2 > 0 or d3 > 0
        return colour + (255,) if not (neg and pos) else None
    return paint


SHAFT, HEAD, FLETCH = (200, 170, 110), (90, 90, 100), (230, 230, 220)
BOLT, GLOW = (150, 110, 70), (250, 240, 170)

# Cell -> (name, layers drawn in order; later ones cover earlier ones).
SPRITES = {
    0: ("Arrow", [rect(15, 5, 17, 29, SHAFT), tri(16, 0, 11, 8, 21, 8, HEAD),
                  tri(15, 24, 10, 31, 15, 29, FLETCH), tri(17, 24, 22, 31, 17, 29, FLETCH)]),
    1: ("Bolt", [blob(16, 8, 7, GLOW, 4.0), rect(14, 6, 18, 30, BOLT), tri(16, 1, 11, 9, 21, 9, HEAD)]),
    2: ("Seeker", [blob(16, 10, 10, (190, 120, 240), 6.0), rect(14, 8, 18, 30, BOLT),
                   tri(16, 2, 11, 10, 21, 10, (230, 200, 255))]),
    3: ("FirePot0", [blob(16, 20, 9, (120, 70, 40)), rect(13, 8, 19, 12, (90, 50, 30)),
                     tri(16, 0, 11, 10, 21, 10, (255, 150, 30)), blob(16, 7, 3, (255, 230, 120))]),
    4: ("FirePot1", [blob(16, 20, 9, (120, 70, 40)), rect(13, 8, 19, 12, (90, 50, 30)),
                     tri(14, 1, 10, 10, 20, 10, (255, 110, 20)), blob(15, 6, 3, (255, 220, 90))]),
    5: ("Stone", [blob(16, 16, 11, (120, 118, 112), 1.5), blob(13, 12, 4, (160, 158, 150), 2.0)]),
    6: ("Shard", [tri(16, 3, 6, 26, 25, 22, (140, 130, 118)), tri(16, 3, 25, 22, 20, 10, (110, 102, 94))]),
    7: ("Ember", [blob(16, 16, 9, (255, 120, 20), 5.0), blob(16, 16, 4, (255, 230, 140), 2.0)]),
    8: ("Puff", [blob(16, 16, 14, (210, 210, 205), 10.0)]),
    9: ("Float", [rect(15, 2, 17, 18, (80, 60, 40)), blob(16, 22, 8, (210, 50, 35), 1.0)]),
    10: ("Fragment", [tri(16, 6, 9, 24, 22, 26, (70, 60, 55))]),
    11: ("Runner", [blob(16, 12, 8, (120, 220, 120), 5.0), rect(15, 6, 17, 30, (60, 140, 60)),
                    tri(16, 1, 12, 8, 20, 8, (200, 255, 200))]),
    12: ("SmokingBolt", [blob(16, 25, 7, (90, 90, 95), 5.0), rect(14, 6, 18, 28, BOLT),
                         tri(16, 1, 11, 9, 21, 9, HEAD)]),
}

# Sprite name -> (cells, seconds a cell, play mode 1 loop).
ANIMATIONS = {
    "Arrow": ([0], 0), "Bolt": ([1], 0), "Seeker": ([2], 0), "FirePot": ([3, 4], 0.15), "Stone": ([5], 0),
    "Shard": ([6], 0), "Ember": ([7], 0), "Puff": ([8], 0), "Float": ([9], 0), "Fragment": ([10], 0),
    "Runner": ([11], 0), "SmokingBolt": ([12], 0),
}


def main():
    pixels = [(0, 0, 0, 0)] * (W * H)
    for cell, (_, layers) in SPRITES.items():
        ox, oy = (cell % COLUMNS) * CELL, (cell // COLUMNS) * CELL
        for y in range(CELL):
            for x in range(CELL):
                for paint in layers:
                    c = paint(x, y)
                    if c is not None and c[3] > 0:
                        pixels[(oy + y) * W + ox + x] = c
    png(os.path.join(HERE, "Projectile_Sprites.png"), W, H, pixels)
    os.makedirs(os.path.join(HERE, "uvas"), exist_ok=True)
    for name, (cells, duration) in ANIMATIONS.items():
        first = cells[0]
        u, v = (first % COLUMNS) / COLUMNS, (first // COLUMNS) / ROWS
        text = (f"# Proj_{name}.uva: cells {', '.join(map(str, cells))} of Projectile_Sprites.png; "
                "written by make_projectile_sprites.py.\n"
                f"version=3\nframes={len(cells)}\ncolumns={len(cells)}\nplaymode={1 if len(cells) > 1 else 0}\n"
                f"duration={duration:g}\nstartmode=0\norientation=0\ntexture=Projectile_Sprites.tga\n"
                f"firstu={u:.6g}\nfirstv={v:.6g}\ncellwidth={1 / COLUMNS:.6g}\ncellheight={1 / ROWS:.6g}\n")
        with open(os.path.join(HERE, "uvas", f"Proj_{name}.txt"), "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
