#!/usr/bin/env python3
"""Writes the world's original textures into this folder as PNG files:
the four ground types of the "Meadow" set (grass, dirt, rock, sand), the
animated water atlas (6 x 6 cells of a rippled surface) and the sky.

Every texel comes from a seeded noise function, so running it again gives
the same files:  python3 make_world_textures.py
"""
import math
import os
import sys
import random

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import pngfile  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(path, width, height, pixel):
    def clamped(x, y):
        return tuple(max(0, min(255, int(c))) for c in pixel(x, y))

    pngfile.write_function(path, width, height, clamped)


def value_noise(seed, size, cells):
    """Tileable value noise of `cells` lattice cells across a size x size image."""
    rnd = random.Random(seed)
    lattice = [[rnd.random() for _ in range(cells)] for _ in range(cells)]

    def at(x, y):
        fx, fy = x * cells / size, y * cells / size
        ix, iy = int(fx), int(fy)
        tx, ty = fx - ix, fy - iy
        tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
        a = lattice[iy % cells][ix % cells]
        b = lattice[iy % cells][(ix + 1) % cells]
        c = lattice[(iy + 1) % cells][ix % cells]
        d = lattice[(iy + 1) % cells][(ix + 1) % cells]
        return (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty

    return at


def ground(name, seed, base, spread, grain):
    size = 64
    coarse = value_noise(seed, size, 4)
    fine = value_noise(seed + 1, size, 16)
    rnd = random.Random(seed + 2)
    speck = [[rnd.random() for _ in range(size)] for _ in range(size)]

    def pixel(x, y):
        n = 0.6 * coarse(x, y) + 0.4 * fine(x, y) - 0.5
        s = (speck[y][x] - 0.5) * grain
        return tuple(base[k] + spread[k] * n + s for k in range(3))

    write_png(os.path.join(HERE, name), size, size, pixel)


def water():
    size, cell, step, first = 256, 40, 42, 3

    def pixel(x, y):
        cx, cy = (x - first) // step, (y - first) // step
        frame = (cy * 6 + cx) % 36 if 0 <= cx < 6 and 0 <= cy < 6 else 0
        phase = 2 * math.pi * frame / 36
        u, v = ((x - first) % step) / cell, ((y - first) % step) / cell
        w = math.sin(2 * math.pi * (u + v) + phase) + 0.6 * math.sin(2 * math.pi * (2 * u - v) - phase)
        return (40 + 12 * w, 92 + 16 * w, 150 + 20 * w)

    write_png(os.path.join(HERE, "Water.png"), size, size, pixel)


def sky():
    size = 64
    clouds = value_noise(77, size, 8)

    def pixel(x, y):
        t = y / (size - 1)
        c = max(0.0, clouds(x, y) - 0.55) * 2.2
        base = (120 + 60 * t, 160 + 50 * t, 215 + 30 * t)
        return tuple(b + (245 - b) * c for b in base)

    write_png(os.path.join(HERE, "Sky.png"), size, size, pixel)


if __name__ == "__main__":
    ground("grass_a01.png", 11, (64, 118, 50), (40, 50, 24), 18)
    ground("dirt_a01.png", 23, (120, 100, 70), (50, 40, 30), 22)
    ground("rock_a01.png", 37, (132, 132, 128), (70, 70, 66), 30)
    ground("sand_a01.png", 41, (204, 184, 130), (36, 32, 24), 14)
    water()
    sky()
