#!/usr/bin/env python3
"""Writes the skins of the world objects' models (each model's textureset
names one): stone for the boulders and the outcrop, bark and needles for
the pine, cut wood for the stump and the bucket, mud and rice for the
paddy, straw for the rice bundle, cloth for the gathering flag, a pale
glow and the blue-white of a lightning bolt. Every face of a model's box, cylinder or sphere maps the whole image,
so each skin is an even surface with a little grain and a darker rim.

Every texel comes from a seeded noise function, so running it again gives
the same files:  python3 make_object_skins.py
The game build compiles them into the game folder's Models.
"""
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "buildings"))
from make_building_models import png  # noqa: E402

SIZE = 32


def noise(seed, cells=4):
    """Tileable value noise, 0..1, of `cells` lattice cells across SIZE."""
    rnd = random.Random(seed)
    lattice = [[rnd.random() for _ in range(cells)] for _ in range(cells)]

    def at(x, y):
        fx, fy = x * cells / SIZE, y * cells / SIZE
        x0, y0 = int(fx) % cells, int(fy) % cells
        x1, y1 = (x0 + 1) % cells, (y0 + 1) % cells
        tx, ty = fx - int(fx), fy - int(fy)
        tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
        top = lattice[y0][x0] * (1 - tx) + lattice[y0][x1] * tx
        bottom = lattice[y1][x0] * (1 - tx) + lattice[y1][x1] * tx
        return top * (1 - ty) + bottom * ty
    return at


def surface(seed, base, grain=0.25, rim=0.75, stripes=None):
    """A skin of colour `base`, varied by two octaves of noise; a darker
    rim of two texels; `stripes` (period, colour) lays bands across y."""
    coarse, fine = noise(seed, 4), noise(seed + 1, 16)
    pixels = []
    for y in range(SIZE):
        for x in range(SIZE):
            colour = base
            if stripes is not None and (y // stripes[0]) % 2 == 1:
                colour = stripes[1]
            k = 1.0 + grain * (coarse(x, y) - 0.5) + grain * 0.6 * (fine(x, y) - 0.5)
            if x < 2 or y < 2 or x >= SIZE - 2 or y >= SIZE - 2:
                k *= rim
            pixels.append(tuple(max(0, min(255, int(c * k))) for c in colour))
    return pixels


SKINS = {
    "boulder": (11, (138, 132, 124), 0.45, 0.8, None),
    "outcrop": (12, (112, 106, 100), 0.5, 0.8, None),
    "pine": (13, (52, 98, 48), 0.4, 0.7, (8, (96, 70, 44))),
    "stump": (14, (120, 88, 56), 0.35, 0.7, (4, (150, 116, 78))),
    "bucket": (15, (132, 96, 60), 0.3, 0.65, (8, (90, 90, 96))),
    "rice_paddy": (16, (104, 82, 58), 0.3, 0.7, (4, (96, 150, 60))),
    "rice_bundle": (17, (206, 180, 102), 0.3, 0.8, None),
    "gather_flag": (18, (196, 60, 48), 0.15, 0.8, None),
    "glow": (19, (250, 236, 170), 0.1, 1.0, None),
    "bolt": (20, (205, 222, 255), 0.15, 0.9, None),
}


def main():
    for name, (seed, base, grain, rim, stripes) in sorted(SKINS.items()):
        png(os.path.join(HERE, name + ".png"), SIZE, SIZE, surface(seed, base, grain, rim, stripes))


if __name__ == "__main__":
    main()
